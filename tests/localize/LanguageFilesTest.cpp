// The shipped language files, as the programs find them beside themselves.
#include "platform/profile/Profile.h"
#include "support/localize/RVStringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

// Every text the wizard looks up by number, and every control with a text of
// its own, per page and dialog.
const std::map<std::string, std::vector<std::uint32_t>> kWizardIds = {
    {"texts", {1, 2, 9, 100, 133, 900, 901, 902, 903, 904, 1105, 1150, 1151, 1152, 1153, 1154, 1155, 1156, 1157,
               1158, 1159, 1160, 1162, 1163, 1164, 12323, 12324, 12325}},
    {"intro", {900}},
    {"page 1.0", {1008, 1000, 1001, 1002}},
    {"targets", {1081, 1077, 1078, 1079, 1080, 1062}},
    {"proxy dialog", {1082, 1052, 1053, 1054, 1055, 1056, 1, 2}},
    {"page 2.0", {1011, 1012, 1013, 1095, 1015, 1076, 1097, 1098, 1066, 1067}},
    {"page 2.1", {1026, 1027, 1028, 1029, 1030, 1031, 1070, 1069}},
    {"page 3.0", {1093, 1094, 1096, 1105}},
    {"page 3.1", {1101, 1102, 1103, 1104, 1105}},
};
// Edits, lists, error fields and the progress bar: a text would replace what
// they show.
const std::vector<std::uint32_t> kControlsWithoutText = {1057, 1058, 1060, 1064, 1049, 1048, 1050, 1051,
                                                         1005, 1006, 1161, 1004, 1065, 1041, 1042, 1061,
                                                         1045, 1046, 1071, 1039, 1003, 1059};
// Texts formatted with the TV application's name.
const std::set<std::uint32_t> kFormatIds = {100, 900, 1105, 1162, 1164};

// The built programs and their language files are found under the bin subfolder of
// LUMO_TEST_BINARY_DIR, or of the current folder when that variable is unset.
std::string BinFolder() {
  const char* dir = std::getenv("LUMO_TEST_BINARY_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/bin";
}

// Keys of the Strings section are parsed with base 0, so both "1105" and "0x451" become numbers;
// std::stoul throws on a key that is not a number, which fails the test.
std::map<std::uint32_t, std::string> Texts(const std::string& file) {
  std::map<std::uint32_t, std::string> texts;
  for (const auto& [key, value] : platform::profile::GetSection(BinFolder() + "/" + file, "Strings"))
    texts[static_cast<std::uint32_t>(std::stoul(key, nullptr, 0))] = value;
  return texts;
}

// Undoes exactly three escapes, \n, \t and \\; any other backslash is kept with its next
// character, as is a trailing one. For the value a\tb\\n the result is a, a tab, b, a backslash
// and n.
std::string Decode(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && std::string("nt\\").find(value[i + 1]) != std::string::npos) {
      text += value[i + 1] == 'n' ? '\n' : value[i + 1] == 't' ? '\t' : '\\';
      ++i;
    } else {
      text += value[i];
    }
  }
  return text;
}

// Parameterized by the file name under the bin folder.
class LanguageFileTest : public ::testing::TestWithParam<const char*> {};

// Every listed wizard id must have a non-empty text, no id of kControlsWithoutText may have any
// entry, and no text may start with '_', which marks text left over from the templates.
TEST_P(LanguageFileTest, HasEveryWizardTextAndNoneForInputControls) {
  const auto texts = Texts(GetParam());
  ASSERT_FALSE(texts.empty()) << BinFolder() << "/" << GetParam();
  for (const auto& [where, ids] : kWizardIds)
    for (std::uint32_t id : ids) {
      const auto found = texts.find(id);
      EXPECT_TRUE(found != texts.end() && !found->second.empty()) << where << ": " << id;
    }
  for (std::uint32_t id : kControlsWithoutText) EXPECT_EQ(texts.count(id), 0u) << id;

  for (const auto& [id, text] : texts) {
    EXPECT_NE(text.front(), '_') << id << ": a template placeholder";
    const std::size_t percent = text.find('%');
    // For a formatted id the first '%' must begin "%s" and no other '%' may follow, so "%d" or a
    // second "%s" fails. Every other text must contain no '%' at all.
    if (kFormatIds.count(id) != 0) {
      EXPECT_TRUE(percent != std::string::npos && text.compare(percent, 2, "%s") == 0 &&
                  text.find('%', percent + 1) == std::string::npos)
          << id << " must take exactly one %s: " << text;
    } else {
      EXPECT_EQ(percent, std::string::npos) << id << " is not formatted: " << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest,
                         ::testing::Values("English.lng", "German.lng", "French.lng", "Spanish.lng"));

class TranslationTest : public ::testing::TestWithParam<const char*> {};

// Each English id must exist in the translation and differ from the English text, apart from the
// two ids that may read the same. The size check then catches ids present only in the translation.
TEST_P(TranslationTest, TranslatesWhatEnglishHas) {
  const auto english = Texts("English.lng");
  const auto translated = Texts(GetParam());
  const std::set<std::uint32_t> mayStayAlike = {1, 1054};  // "OK", "Port:"
  for (const auto& [id, text] : english) {
    ASSERT_EQ(translated.count(id), 1u) << id;
    if (mayStayAlike.count(id) == 0) {
      EXPECT_NE(translated.at(id), text) << id << " is not translated";
    }
  }
  EXPECT_EQ(translated.size(), english.size());
}

INSTANTIATE_TEST_SUITE_P(Shipped, TranslationTest, ::testing::Values("German.lng", "French.lng", "Spanish.lng"));

// The built-in US English table must hold every text of English.lng exactly, after Decode has
// turned its escapes into characters. The lookup of 1000 under 0x0407 must fail, so no German
// table is built in.
TEST(LanguageFiles, BuiltInTableIsTheEnglishFile) {
  const auto english = Texts("English.lng");
  for (const auto& [id, text] : english) {
    const char* builtIn = RV_FindStringResource(RV_ProgramStringModule(), id, 0x0409);
    ASSERT_NE(builtIn, nullptr) << id;
    EXPECT_EQ(builtIn, Decode(text)) << id;
  }
  EXPECT_EQ(RV_FindStringResource(RV_ProgramStringModule(), 1000, 0x0407), nullptr);
}

} // namespace
