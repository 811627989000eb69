/*
 * Derives and checks salted PBKDF2-HMAC-SHA256 hashes with nettle. MakePasswordHash draws a
 * 16-byte salt from getrandom and stores it with the iteration count and a 32-byte hash.
 * VerifyPassword repeats the derivation with those values and compares the results with
 * memeql_sec, which SecureEquals also uses.
 */
#include "epgservice/PasswordHash.h"

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <cerrno>

namespace epgservice {
namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;

void Derive(std::string_view password, const std::vector<std::uint8_t>& salt,
            std::uint32_t iterations, std::uint8_t* out) {
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()),
                     iterations, salt.size(), salt.data(), kHashSize, out);
}

} // namespace

bool RandomBytes(void* buffer, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  // getrandom may fill less than it was asked for, so the loop advances by each returned count
  // until size reaches 0. An interrupted call is retried; any other error fails.
  while (size > 0) {
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MakePasswordHash(std::string_view password, std::uint32_t iterations, PasswordHash& out) {
  out.salt.assign(kSaltSize, 0);
  if (!RandomBytes(out.salt.data(), out.salt.size())) return false;
  out.iterations = iterations;
  out.hash.assign(kHashSize, 0);
  Derive(password, out.salt, iterations, out.hash.data());
  return true;
}

bool VerifyPassword(std::string_view password, const PasswordHash& stored) {
  // A record with the wrong hash length, no salt or 0 iterations is refused before any derivation
  // runs.
  if (stored.hash.size() != kHashSize || stored.salt.empty() || stored.iterations == 0) return false;
  std::uint8_t computed[kHashSize];
  Derive(password, stored.salt, stored.iterations, computed);
  return memeql_sec(computed, stored.hash.data(), kHashSize) != 0;
}

void BurnPasswordHash(std::string_view password, std::uint32_t iterations) {
  static const std::vector<std::uint8_t> kSalt(kSaltSize, 0x5A);
  std::uint8_t computed[kHashSize];
  // The result is thrown away; only the time spent counts.
  Derive(password, kSalt, iterations, computed);
}

bool SecureEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Two empty views are equal without calling memeql_sec.
  return a.empty() || memeql_sec(a.data(), b.data(), a.size()) != 0;
}

std::string RandomToken() {
  std::uint8_t bytes[16];
  if (!RandomBytes(bytes, sizeof bytes)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(32);
  for (std::uint8_t b : bytes) {
    // The high nibble comes first, so the byte 0xA7 becomes "a7".
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0xF]);
  }
  return token;
}

} // namespace epgservice
