// Salted slow password hashes (PBKDF2-HMAC-SHA256), constant-time compares and
// random tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace epgservice {

struct PasswordHash {
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
  std::uint32_t iterations = 0;
};

constexpr std::uint32_t kDefaultPasswordIterations = 100000;
constexpr std::uint32_t kMinPasswordIterations = 1000;
constexpr std::uint32_t kMaxPasswordIterations = 10000000;

// A new random salt and the hash of password; false when no random bytes.
bool MakePasswordHash(std::string_view password, std::uint32_t iterations, PasswordHash& out);
// Hashes with the stored salt and iterations and compares in constant time.
bool VerifyPassword(std::string_view password, const PasswordHash& stored);
// Costs as much as a verification, for answers that must not show whether a
// login exists.
void BurnPasswordHash(std::string_view password, std::uint32_t iterations);

// Compares without an early exit (time depends only on the lengths).
bool SecureEquals(std::string_view a, std::string_view b);
bool RandomBytes(void* buffer, std::size_t size);
// 128 random bits as 32 lower-case hex digits; "" when no random bytes.
std::string RandomToken();

} // namespace epgservice
