// Whole-file Blowfish encryption of XML text: CBC with a zero IV, big-endian block
// halves, key bytes cut to 56. The plaintext is Windows-1252 text ended by a zero
// byte and zero-padded to the block size; there is no header or length field.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CBlowFish {
public:
  // Longest text (in Windows-1252 characters) that an encrypted file may carry.
  static constexpr std::size_t kMaxTextLength = 1024000 - 1;

  // The UTF-8 text of an encrypted file, or none.
  static std::optional<std::string> DecryptFile2Bstr(const char* path, const char* key);
  // 1 when the file was written, else 0.
  static int EncryptBstr2File(const char* key, const char* text, const char* path);

  // The same conversions without files. Keys and texts are UTF-8.
  static bool EncryptText(std::string_view key, std::string_view text, std::string& cipher);
  static bool DecryptText(std::string_view key, std::string_view cipher, std::string& text);
};

// The key used when a caller gives none: $RV_XML_DEFAULT_KEY when set and not
// empty, else the built-in key.
std::string RV_XmlDefaultKey();
// Whether a key is the default key (the comparison ignores case).
bool RV_IsDefaultXmlKey(std::string_view key);
