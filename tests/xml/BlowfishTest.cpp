/*
 * Checks the Blowfish CBC primitive against fixed vectors and key-length rules, then the CBlowFish
 * text and file layers and the encrypted CRVXml documents built on it. FromHex and Cbc turn hex
 * rows into byte strings and run one raw encrypt or decrypt pass, so raw results can be set
 * against what the higher layers write. Those layers convert text and key to Windows-1252, add a
 * zero terminator, pad to whole 8-byte blocks, take a default key from an environment setting and
 * enforce a maximum text length. TraceCapture shows what they log, and ScopedEnv changes the
 * setting for one scope.
 */
#include "support/text/Text.h"
#include "support/xml/BlowfishCbc.h"
#include "support/xml/CBlowFish.h"
#include "support/xml/CRVXml.h"
#include "tests/xml/XmlTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

using xmltest::ReadBytes;
using xmltest::TempDir;
using xmltest::TraceCapture;
using xmltest::WriteBytes;

namespace {

// Two hex digits make one byte, so "0A1" gives the single byte 0x0A; the i + 1 < size test drops a
// trailing odd digit.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// data is taken by value and processed in place, so the caller's string is left as it was; every
// caller passes whole 8-byte blocks.
std::string Cbc(const std::string& key, const std::string& iv, std::string data, bool encrypt) {
  EXPECT_TRUE(rvxml::BlowfishCbc(key, reinterpret_cast<const std::uint8_t*>(iv.data()),
                                 reinterpret_cast<std::uint8_t*>(data.data()), data.size(), encrypt));
  return data;
}

// With a zero IV, results depend only on key and data.
const std::string kZeroIv(8, '\0');

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  // Only the pointer to the name is kept, so it must outlive this object; every use passes a
  // string literal.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value, 1);
  }
  // Restores the earlier value, or removes the variable if it had none.
  ~ScopedEnv() {
    if (m_old) ::setenv(m_name, m_old->c_str(), 1); else ::unsetenv(m_name);
  }

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

} // namespace

TEST(BlowFish, PublishedTestVectors) {
  struct Row { const char* key; const char* plain; const char* cipher; };
  const Row rows[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      // Variable key lengths: 1 and 3 bytes, and 24 bytes.
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
      {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
  };
  for (const auto& row : rows) {
    // One block in CBC with a zero IV is the plain block cipher.
    const std::string cipher = Cbc(FromHex(row.key), kZeroIv, FromHex(row.plain), true);
    EXPECT_EQ(cipher, FromHex(row.cipher)) << row.key;
    // Decrypting the result must give back the plain block.
    EXPECT_EQ(Cbc(FromHex(row.key), kZeroIv, cipher, false), FromHex(row.plain)) << row.key;
  }
  // The published CBC vector chains four blocks from a given IV.
  const std::string key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
  const std::string iv = FromHex("FEDCBA9876543210");
  // The 28-character text is padded with zero bytes to 32, four whole blocks.
  std::string data("7654321 Now is the time for ");
  data.resize(32, '\0');
  EXPECT_EQ(Cbc(key, iv, data, true),
            FromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"));
}

TEST(BlowFish, KeyIsCutTo56BytesAndAnEmptyKeyIsRefused) {
  const std::string block(8, 'x');
  std::string key60;
  for (int i = 0; i < 60; ++i) key60.push_back(static_cast<char>('A' + i % 26));
  // A 60-byte key encrypts like its first 56 bytes, while dropping the 56th byte changes the
  // result, so exactly 56 key bytes count.
  EXPECT_EQ(Cbc(key60, kZeroIv, block, true), Cbc(key60.substr(0, 56), kZeroIv, block, true));
  EXPECT_NE(Cbc(key60.substr(0, 56), kZeroIv, block, true), Cbc(key60.substr(0, 55), kZeroIv, block, true));

  std::string data(8, 'x');
  // An empty key is refused by the primitive and by both text calls.
  EXPECT_FALSE(rvxml::BlowfishCbc("", reinterpret_cast<const std::uint8_t*>(kZeroIv.data()),
                                  reinterpret_cast<std::uint8_t*>(data.data()), 8, true));
  std::string cipher;
  EXPECT_FALSE(CBlowFish::EncryptText("", "<r/>", cipher));
  EXPECT_FALSE(CBlowFish::DecryptText("", std::string(8, '\0'), cipher));
}

TEST(BlowFish, FileHoldsWindows1252TextZeroAndPadding) {
  TempDir dir;
  const std::string path = dir / "enc.xml";
  ASSERT_EQ(CBlowFish::EncryptBstr2File("Schl\xC3\xBC" "ssel", "<r v=\"\xC3\xBC\xE2\x82\xAC\"/>", path.c_str()), 1);
  const std::string cipher = ReadBytes(path);
  ASSERT_EQ(cipher.size(), 16u);  // 11 ANSI bytes + zero, padded to 16
  // The key is converted to Windows-1252 too; a raw decrypt with the converted key recovers the
  // stored bytes.
  const std::string plain = Cbc(textutil::Utf8ToCp1252("Schl\xC3\xBCssel"), kZeroIv, cipher, false);
  // After the 11 text bytes come the zero terminator and four padding bytes.
  EXPECT_EQ(plain, std::string("<r v=\"\xFC\x80\"/>\0\0\0\0\0", 16));

  // Reading back converts to UTF-8 again and stops at the zero terminator.
  const auto text = CBlowFish::DecryptFile2Bstr(path.c_str(), "Schl\xC3\xBC" "ssel");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "<r v=\"\xC3\xBC\xE2\x82\xAC\"/>");

  // A character Windows-1252 cannot hold is lost; that is said in the log.
  TraceCapture trace(dir);
  std::string cipher2, back;
  ASSERT_TRUE(CBlowFish::EncryptText("k", "<r v=\"\xC5\x91\"/>", cipher2));
  ASSERT_TRUE(CBlowFish::DecryptText("k", cipher2, back));
  EXPECT_EQ(back, "<r v=\"?\"/>");
  EXPECT_NE(trace.Text().find("characters outside Windows-1252 were replaced"), std::string::npos);
}

TEST(BlowFish, FileCutShortOfABlockIsZeroFilled) {
  TempDir dir;
  // Find a text whose ciphertext ends in a zero byte; without that byte the file
  // is 8n-1 long and must still decrypt to the same text.
  std::string text, cipher;
  // Tries up to 5000 texts until a ciphertext ends in zero; the assert below fails the test if
  // none does.
  for (int pad = 0; pad < 5000; ++pad) {
    text = "<r>" + std::to_string(pad) + "</r>";
    ASSERT_TRUE(CBlowFish::EncryptText("key", text, cipher));
    if (cipher.back() == '\0') break;
  }
  ASSERT_EQ(cipher.back(), '\0');
  const std::string path = dir / "short.xml";
  WriteBytes(path, cipher.substr(0, cipher.size() - 1));
  const auto decrypted = CBlowFish::DecryptFile2Bstr(path.c_str(), "key");
  ASSERT_TRUE(decrypted);
  EXPECT_EQ(*decrypted, text);
}

TEST(BlowFish, EncryptedDocumentRoundTripAndWrongKey) {
  TempDir dir;
  TraceCapture trace(dir);
  const std::string path = dir / "OEM.xml";
  RVXmlDocument doc = CRVXml::LoadXmlText("<?xml version=\"1.0\"?>\n<oem>\n\t<features/>\n</oem>\n");
  ASSERT_TRUE(CRVXml::SaveXmlFile(doc, path.c_str(), true, "Sesame-42"));
  std::string before;
  ASSERT_TRUE(CRVXml::GetXmlText(doc, before));

  // The selection path must also be found in the decrypted document.
  RVXmlDocument back = CRVXml::OpenXmlFile(path.c_str(), "oem/features", true, "Sesame-42");
  ASSERT_TRUE(back);
  std::string after;
  ASSERT_TRUE(CRVXml::GetXmlText(back, after));
  EXPECT_EQ(after, before);

  // A wrong key and a null key both fail to open the file.
  EXPECT_FALSE(CRVXml::OpenXmlFile(path.c_str(), "oem", true, "Sesame-43"));
  EXPECT_FALSE(CRVXml::OpenXmlFile(path.c_str(), "oem", true, nullptr));
  const std::string log = trace.Text();
  EXPECT_NE(log.find("CRVXml::OpenXmlFile() uses MS key"), std::string::npos);
  EXPECT_NE(log.find("CRVXml::OpenXmlFile() uses PSD key"), std::string::npos);
  EXPECT_NE(log.find("CRVXml::OpenXmlFile() FAILED in pXMLDoc->loadXML()"), std::string::npos);
  EXPECT_EQ(log.find("Sesame"), std::string::npos) << "a key reached the log";
}

TEST(BlowFish, DefaultKeyIsASettingComparedWithoutCase) {
  TempDir dir;
  const std::string builtIn = RV_XmlDefaultKey();
  // The comparison ignores case, so the upper-cased built-in key still counts as the default.
  EXPECT_EQ(builtIn.size(), 9u);
  EXPECT_TRUE(RV_IsDefaultXmlKey(textutil::ToUpperAscii(builtIn)));
  EXPECT_FALSE(RV_IsDefaultXmlKey("other"));

  const std::string path = dir / "OEM.xml";
  RVXmlDocument doc = CRVXml::LoadXmlText("<oem/>");
  // Without a key argument SaveXmlFile encrypts with the default key, so opening with the built-in
  // key works.
  ASSERT_TRUE(CRVXml::SaveXmlFile(doc, path.c_str(), true));
  EXPECT_TRUE(CRVXml::OpenXmlFile(path.c_str(), "oem", true, builtIn.c_str()));
  {
    ScopedEnv env("RV_XML_DEFAULT_KEY", "site-key");
    EXPECT_EQ(RV_XmlDefaultKey(), "site-key");
    // A non-empty setting replaces the built-in key, so the file saved with the built-in one no
    // longer opens with the default.
    EXPECT_FALSE(CRVXml::OpenXmlFile(path.c_str(), "oem", true));
  }
  {
    ScopedEnv env("RV_XML_DEFAULT_KEY", "");
    // An empty setting falls back to the built-in key.
    EXPECT_EQ(RV_XmlDefaultKey(), builtIn);
  }
}

TEST(BlowFish, LengthLimits) {
  TempDir dir;
  std::string cipher, text;
  const std::string longest(CBlowFish::kMaxTextLength, 'a');
  ASSERT_TRUE(CBlowFish::EncryptText("k", longest, cipher));
  // The longest text plus its zero terminator fills exactly 1024000 bytes once padded to blocks.
  EXPECT_EQ(cipher.size(), 1024000u);
  ASSERT_TRUE(CBlowFish::DecryptText("k", cipher, text));
  EXPECT_EQ(text.size(), longest.size());

  // One character more is refused.
  EXPECT_FALSE(CBlowFish::EncryptText("k", longest + "a", cipher));
  // Deciphered text with no zero byte in the whole buffer is too long as well.
  const std::string noZero = Cbc("k", kZeroIv, std::string(1024000, 'a'), true);
  EXPECT_FALSE(CBlowFish::DecryptText("k", noZero, text));
  const std::string path = dir / "huge.xml";
  // A file one block longer than the largest ciphertext is refused, as is a missing file.
  WriteBytes(path, std::string(1024008, 'x'));
  EXPECT_FALSE(CBlowFish::DecryptFile2Bstr(path.c_str(), "k"));
  EXPECT_FALSE(CBlowFish::DecryptFile2Bstr((dir / "missing").c_str(), "k"));
}
