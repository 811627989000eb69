#include "support/xml/CBlowFish.h"

#include "platform/files/Files.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "support/xml/BlowfishCbc.h"

#include <cstdint>
#include <string.h>

namespace {

constexpr std::uint8_t kZeroIv[rvxml::kBlowfishBlock] = {};

std::string KeyBytes(std::string_view key) {
  std::string bytes = textutil::Utf8ToCp1252(key);
  if (bytes.size() > rvxml::kBlowfishMaxKey) bytes.resize(rvxml::kBlowfishMaxKey);
  return bytes;
}

std::size_t RoundUpToBlock(std::size_t n) {
  return (n + rvxml::kBlowfishBlock - 1) / rvxml::kBlowfishBlock * rvxml::kBlowfishBlock;
}

// The plaintext buffer: text, its zero and zero padding, at most the working
// buffer's size; so the longest file is kMaxTextLength + 1 bytes.
constexpr std::size_t kMaxFileLength = CBlowFish::kMaxTextLength + 1;

} // namespace

bool CBlowFish::EncryptText(std::string_view key, std::string_view text, std::string& cipher) {
  cipher.clear();
  std::string keyBytes = KeyBytes(key);
  if (keyBytes.empty()) {
    TracePrint(2, RVDEBUG_CTX_ALL, "CBlowFish::EncryptBstr2File() empty key - FAILED\n");
    return false;
  }
  std::string ansi = textutil::Utf8ToCp1252(text);
  if (ansi.size() > kMaxTextLength) {
    TracePrint(2, RVDEBUG_CTX_ALL,
               "CBlowFish::EncryptBstr2File() text of %zu characters is longer than %zu - FAILED\n",
               ansi.size(), kMaxTextLength);
    explicit_bzero(keyBytes.data(), keyBytes.size());
    return false;
  }
  if (textutil::Cp1252ToUtf8(ansi) != text) {
    TracePrint(3, RVDEBUG_CTX_ALL,
               "CBlowFish::EncryptBstr2File() characters outside Windows-1252 were replaced by '?'\n");
  }
  cipher = std::move(ansi);
  cipher.resize(RoundUpToBlock(cipher.size() + 1), '\0');
  rvxml::BlowfishCbc(keyBytes, kZeroIv, reinterpret_cast<std::uint8_t*>(cipher.data()),
                     cipher.size(), true);
  explicit_bzero(keyBytes.data(), keyBytes.size());
  return true;
}

bool CBlowFish::DecryptText(std::string_view key, std::string_view cipher, std::string& text) {
  text.clear();
  std::string keyBytes = KeyBytes(key);
  if (keyBytes.empty()) {
    TracePrint(2, RVDEBUG_CTX_ALL, "CBlowFish::DecryptFile2Bstr() empty key - FAILED\n");
    return false;
  }
  if (cipher.size() > kMaxFileLength) {
    TracePrint(2, RVDEBUG_CTX_ALL,
               "CBlowFish::DecryptFile2Bstr() %zu bytes are more than an encrypted file holds - FAILED\n",
               cipher.size());
    explicit_bzero(keyBytes.data(), keyBytes.size());
    return false;
  }
  // A file cut short is zero-filled to whole blocks, as the other side does.
  std::string plain(cipher);
  plain.resize(RoundUpToBlock(plain.size()), '\0');
  rvxml::BlowfishCbc(keyBytes, kZeroIv, reinterpret_cast<std::uint8_t*>(plain.data()),
                     plain.size(), false);
  explicit_bzero(keyBytes.data(), keyBytes.size());
  const std::size_t end = plain.find('\0');
  const std::size_t length = end == std::string::npos ? plain.size() : end;
  if (length > kMaxTextLength) {
    TracePrint(2, RVDEBUG_CTX_ALL,
               "CBlowFish::DecryptFile2Bstr() text is longer than %zu characters - FAILED\n",
               kMaxTextLength);
    explicit_bzero(plain.data(), plain.size());
    return false;
  }
  text = textutil::Cp1252ToUtf8(std::string_view(plain).substr(0, length));
  explicit_bzero(plain.data(), plain.size());
  return true;
}

std::optional<std::string> CBlowFish::DecryptFile2Bstr(const char* path, const char* key) {
  if (path == nullptr || key == nullptr) return std::nullopt;
  std::string cipher;
  std::string error;
  if (!platform::files::ReadFile(path, cipher, kMaxFileLength, &error)) {
    TracePrint(2, RVDEBUG_CTX_ALL, "CBlowFish::DecryptFile2Bstr() Read %s - FAILED (%s)\n", path,
               error.c_str());
    return std::nullopt;
  }
  std::string text;
  if (!DecryptText(key, cipher, text)) return std::nullopt;
  return text;
}

int CBlowFish::EncryptBstr2File(const char* key, const char* text, const char* path) {
  if (key == nullptr || text == nullptr || path == nullptr) return 0;
  std::string cipher;
  if (!EncryptText(key, text, cipher)) return 0;
  platform::files::FileAttributeGuard guard(path);
  std::string error;
  const bool written = platform::files::WriteFileAtomic(path, cipher, 0666, &error);
  guard.Release();
  if (!written) {
    TracePrint(2, RVDEBUG_CTX_ALL, "CBlowFish::EncryptBstr2File() Write %s - FAILED (%s)\n", path,
               error.c_str());
    return 0;
  }
  return 1;
}
