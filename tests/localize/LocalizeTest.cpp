/*
 * Tests CRVLocalizeBase and CRVLocalize: how the language is chosen from the thread locale, how
 * texts are looked up in .lng files and string tables and which fallbacks are traced as "NOT
 * LOCALIZED", how values are unescaped, what the cache keeps, how dialogs and the language menu
 * are filled, and the built-in language table. Each fixture test gets a temporary program folder
 * for .lng files and a trace log whose text is searched to count warnings. Setup builds a
 * CRVLocalizeSetup for that folder with the framework tables and no file-type registration. The
 * last test runs a default-constructed CRVLocalize on new threads against the shipped files.
 */
#include "support/localize/RVLocalize.h"

#include "support/trace/RVTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A module without tables, so only files and framework tables can answer.
const RVStringModule kNoTables = {"empty", nullptr, 0};

const RVStringResource kGermanTexts[] = {{10, "res10-de"}, {12, "res12-de"}};
const RVStringResource kNeutralTexts[] = {{13, "res13-neutral"}};
const RVStringResource kUsTexts[] = {{11, "res11-us"}, {20, "res20-us"}, {1000, "Yes"}};
// Text 12 exists only in the German table and 11 and 20 only in the US table, so the tests can
// tell from which table and language an answer came; 0x0000 is the neutral table.
const RVStringTable kTables[] = {
    {0x0407, kGermanTexts, std::size(kGermanTexts)},
    {0x0000, kNeutralTexts, std::size(kNeutralTexts)},
    {0x0409, kUsTexts, std::size(kUsTexts)},
};
const RVStringModule kTestModule = {"test", kTables, std::size(kTables)};

// A module with resources only for UK English, which makes 0x0809 available without a file.
const RVStringResource kUkTexts[] = {{0x66, "probe"}};
const RVStringTable kUkTables[] = {{0x0809, kUkTexts, std::size(kUkTexts)}};
const RVStringModule kUkModule = {"uk", kUkTables, std::size(kUkTables)};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search restarts one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t CountOccurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class LocalizeTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/localize_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    m_log = m_dir / "trace.log";
    // Trace output goes to m_log, so the tests can read the warnings that localization writes.
    ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 7, RVDEBUG_CTX_ALL, 1, 1), 1);
  }
  void TearDown() override {
    // The trace of this thread is ended before the folder with its log file is removed.
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    fs::remove_all(m_dir);
  }

  void WriteLng(const std::string& name, const std::string& strings) {
    // Each file gets a comment line and the [Strings] header before the given lines, in binary
    // mode so the text is written unchanged.
    std::ofstream(m_dir / name, std::ios::binary) << "; test texts\n[Strings]\n" << strings;
  }
  // The user's default UI language is fixed at 0x0409, so a case without a thread locale falls
  // back to US English. registerFileType is false so no test writes a MIME registration.
  CRVLocalizeSetup Setup(std::uint16_t threadLanguage, HRVMODULE module = &kNoTables) const {
    CRVLocalizeSetup setup;
    setup.programFolder = m_dir;
    setup.threadLanguageId = threadLanguage;
    setup.userDefaultUILanguageId = 0x0409;
    setup.module = module;
    setup.frameworkModules = {RV_FrameworkStringModule()};
    setup.registerFileType = false;
    return setup;
  }
  std::string Log() const { return ReadFile(m_log); }

  fs::path m_dir;
  fs::path m_log;
};

TEST_F(LocalizeTest, ChoosesTheLanguageFromTheThreadLocale) {
  struct Case {
    std::uint16_t thread;
    std::vector<std::string> files;
    HRVMODULE module;
    std::uint16_t expected;
  } cases[] = {
      {0x0C07, {"German.lng"}, &kNoTables, 0x0407},    // German (Austria) -> German
      {0x0C07, {}, &kNoTables, 0x0407},
      {0x0C09, {"English.lng"}, &kNoTables, 0x0809},   // English (Australia) -> UK with its file
      {0x0C09, {}, &kUkModule, 0x0809},                // ... or with UK resources
      {0x0C09, {}, &kTestModule, 0x0409},              // ... else US
      {0x0409, {"English.lng"}, &kNoTables, 0x0809},   // US without anything of its own
      {0x0409, {}, &kTestModule, 0x0409},              // US resources count
      {0x0813, {}, &kNoTables, 0x0413},                // Dutch (Belgium): the Dutch row
      {0x040C, {"French.lng"}, &kNoTables, 0x040C},
      {0x080C, {}, &kNoTables, 0x040C},
      {0x0411, {}, &kNoTables, 0x0411},                // in the table but nothing there: stays
      {0x041E, {}, &kNoTables, 0x041E},                // not in the table at all: stays
      {0x0000, {"German.lng"}, &kNoTables, 0x0409},    // no thread locale: the user's UI language
  };
  for (const Case& c : cases) {
    // Language files of the previous case are removed first, so each case sees only its own files.
    for (const auto& entry : fs::directory_iterator(m_dir))
      if (entry.path().extension() == ".lng") fs::remove(entry.path());
    for (const std::string& file : c.files) WriteLng(file, "1=x\n");
    CRVLocalizeBase localize(Setup(c.thread, c.module));
    EXPECT_EQ(localize.GetLanguageId(), c.expected) << std::hex << c.thread;
  }
}

// German lacks 1001, so the English file answers and the fallback is traced once although asked
// twice. An id found nowhere returns an empty string and is not traced, so the log holds exactly
// one warning.
TEST_F(LocalizeTest, TextOnlyInEnglishIsTracedOnceAsNotLocalized) {
  WriteLng("German.lng", "1000=Ja\n");
  WriteLng("English.lng", "1000=Yes\n1001=Only English\n");
  CRVLocalizeBase localize(Setup(0x0407));
  ASSERT_EQ(localize.GetLanguageId(), 0x0407);

  EXPECT_EQ(localize.GetString(1000), "Ja");
  EXPECT_EQ(localize.GetString(1001), "Only English");
  EXPECT_EQ(localize.GetString(1001), "Only English");
  EXPECT_EQ(localize.GetString(4242), "");  // nowhere: empty, not reported
  const std::string log = Log();
  EXPECT_EQ(CountOccurrences(log, "NOT LOCALIZED"), 1u) << log;
  EXPECT_EQ(CountOccurrences(log, "WRN "), 1u) << log;
  EXPECT_NE(log.find("RVLOC: GERMAN.LNG string NOT LOCALIZED: 'Only English'"), std::string::npos) << log;

  // A language outside the table reads English.lng and reports itself as unknown.
  localize.SetLanguage(0x041E);
  // For 0x041E English.lng is the language's own file, so asking for 1001 again adds no warning.
  EXPECT_EQ(localize.GetString(1001), "Only English");
  EXPECT_EQ(CountOccurrences(Log(), "NOT LOCALIZED"), 1u);
  // Neutral.lng is written after construction and still found, so files are read when a text is
  // asked for; a neutral answer is traced under UNKNOWN.
  WriteLng("Neutral.lng", "7=neutral\n");
  EXPECT_EQ(localize.GetString(7), "neutral");
  EXPECT_NE(Log().find("RVLOC: UNKNOWN string NOT LOCALIZED: 'neutral'"), std::string::npos);
}

// 0x451 is 1105, 0x452 is 1106 and 0x455 is 1109. A decimal key beats a hex key of the same number
// unless its value is empty, in which case the hex entry answers.
TEST_F(LocalizeTest, ValuesAreUnescapedInPlaceAndHexKeysFound) {
  WriteLng("German.lng",
           "1105=decimal wins\n0x451=hex loses\n"
           "0x452=Word\\nNext\n"
           "1107=a\\tb\\\\n\\q\n"
           "1108=\"  quoted  \"\n"
           "1109=\n0x455=empty decimal falls through\n");
  CRVLocalizeBase localize(Setup(0x0407));
  EXPECT_EQ(localize.GetString(1105), "decimal wins");
  const std::string word = localize.GetString(1106);
  // Each escape is undone in place: the backslash becomes a space and the next character becomes
  // the control character, so the length stays the same.
  EXPECT_EQ(word, "Word \nNext");
  EXPECT_EQ(word.size(), std::string("Word\\nNext").size());
  // In a\tb\\n\q the tab and the backslash are unescaped with a space before each, while the n
  // after them and the unknown \q stay as written.
  EXPECT_EQ(localize.GetString(1107), "a \tb \\n\\q");
  // Surrounding quotes are stripped while the spaces inside them are kept.
  EXPECT_EQ(localize.GetString(1108), "  quoted  ");
  EXPECT_EQ(localize.GetString(1109), "empty decimal falls through");
}

// CRVLocalize keeps texts it has looked up. Removing or rewriting the file changes nothing until
// SetLanguage, even to the same language, drops them.
TEST_F(LocalizeTest, CacheServesRepeatsUntilLanguageOrModuleChanges) {
  WriteLng("German.lng", "1000=first\n");
  CRVLocalize localize(Setup(0x0407));
  EXPECT_EQ(localize.GetString(1000), "first");
  fs::remove(m_dir / "German.lng");  // a file read now would fail
  EXPECT_EQ(localize.GetString(1000), "first");

  WriteLng("German.lng", "1000=second\n");
  EXPECT_EQ(localize.GetString(1000), "first");
  localize.SetLanguage(0x0407);
  EXPECT_EQ(localize.GetString(1000), "second");

  WriteLng("lumo_German.lng", "1000=prefixed\n");
  // SetModule with a prefix drops the cache too and reads files named with that prefix.
  localize.SetModule(&kNoTables, "lumo_");
  EXPECT_EQ(localize.GetString(1000), "prefixed");
}

// As the cases show, order 0 answers only from files and order 1 only from resources, which is why
// 13 and 14 come back empty there. Orders 2 and 3 use both, the own language before English;
// within a language 2 prefers the file and 3 the resource. Any answer not from the German sources
// is traced once.
TEST_F(LocalizeTest, SourceOrdersDecideBetweenFilesAndResources) {
  WriteLng("German.lng", "10=file10-de\n");
  WriteLng("English.lng", "11=file11-en\n12=file12-en\n");
  WriteLng("Neutral.lng", "14=file14-neutral\n");
  struct Case {
    int order;
    std::uint32_t id;
    const char* expected;
    bool reported;
  } cases[] = {
      {0, 10, "file10-de", false},       {1, 10, "res10-de", false},
      {2, 10, "file10-de", false},       {3, 10, "res10-de", false},
      {0, 11, "file11-en", true},        {1, 11, "res11-us", true},
      {2, 11, "file11-en", true},        {3, 11, "res11-us", true},
      {0, 12, "file12-en", true},        {1, 12, "res12-de", false},
      {2, 12, "res12-de", false},        {3, 12, "res12-de", false},
      {1, 13, "res13-neutral", true},    {0, 13, "", false},
      {2, 14, "file14-neutral", true},   {1, 14, "", false},
  };
  for (const Case& c : cases) {
    CRVLocalizeBase localize(Setup(0x0407, &kTestModule));
    localize.SetSourceOrder(c.order);
    const std::size_t before = CountOccurrences(Log(), "NOT LOCALIZED");
    EXPECT_EQ(localize.GetString(c.id), c.expected) << "order " << c.order << " id " << c.id;
    EXPECT_EQ(CountOccurrences(Log(), "NOT LOCALIZED") - before, c.reported ? 1u : 0u)
        << "order " << c.order << " id " << c.id;
  }
}

// For UK English a text from the US resources is not traced as a fallback.
TEST_F(LocalizeTest, UkEnglishUsesUsResourcesWithoutReport) {
  WriteLng("English.lng", "1=x\n");
  CRVLocalizeBase localize(Setup(0x0809, &kTestModule));
  ASSERT_EQ(localize.GetLanguageId(), 0x0809);
  localize.SetSourceOrder(1);
  EXPECT_EQ(localize.GetString(20), "res20-us");
  EXPECT_EQ(Log().find("NOT LOCALIZED"), std::string::npos);
}

// Framework ids are answered from the framework tables: German gives the German Cancel and the
// Austrian locale the German Next. 0x0411 gets English, and an id missing from the tables gives an
// empty string.
TEST_F(LocalizeTest, FrameworkIdsComeFromTheFrameworkTables) {
  WriteLng("German.lng", "57345=from the file\n");
  CRVLocalizeBase localize(Setup(0x0407));
  EXPECT_EQ(localize.GetString(RV_IDS_FRAMEWORK_CANCEL), "Abbrechen");
  localize.SetLanguage(0x0411);
  EXPECT_EQ(localize.GetString(RV_IDS_FRAMEWORK_CANCEL), "Cancel");
  localize.SetLanguage(0x0C07);
  EXPECT_EQ(localize.GetString(RV_IDS_FRAMEWORK_NEXT), "&Weiter >");
  EXPECT_EQ(localize.GetString(0xE0FF), "");
}

// The buffer form converts UTF-8 to UTF-16 and cuts to size minus one characters plus a
// terminator, so five letters come back as three. It returns 1 when found, and 0 with an empty
// buffer when not.
TEST_F(LocalizeTest, BufferFormCutsAndSaysWhetherFound) {
  WriteLng("German.lng", "1=\xC3\x84rger\n");
  CRVLocalizeBase localize(Setup(0x0407));
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(localize.GetString(1, buffer, 4), 1);
  EXPECT_EQ(std::u16string(buffer), u"\u00C4rg");
  EXPECT_EQ(localize.GetString(2, buffer, 4), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

// Keeps the texts it is given in its fields, so the test can read what LocalizeDialog set.
class FakeWindow : public IRVLocalizableWindow {
public:
  bool exists = true;
  std::string title = "_title";
  std::vector<std::pair<int, std::string>> children;

  bool IsWindow() const override { return exists; }
  void SetWindowText(const std::string& text) override { title = text; }
  int GetChildCount() const override { return static_cast<int>(children.size()); }
  int GetChildId(int index) const override { return children[static_cast<std::size_t>(index)].first; }
  void SetChildText(int index, const std::string& text) override {
    children[static_cast<std::size_t>(index)].second = text;
  }
};

// The title comes from the dialog id and each child's text from its control id. A child whose id
// has no text, or whose id is -1, keeps its template text.
TEST_F(LocalizeTest, LocalizeDialogSetsTextsByControlId) {
  WriteLng("German.lng", "133=Proxy-Einstellungen\n1000=Ja\n1001=Ja, aber\n2000=verschoben\n");
  CRVLocalizeBase localize(Setup(0x0407));
  FakeWindow window;
  window.children = {{1000, "_Yes"}, {1005, ""}, {-1, "_static"}, {1001, "_Yes, but"}};
  localize.LocalizeDialog(&window, 133);
  EXPECT_EQ(window.title, "Proxy-Einstellungen");
  EXPECT_EQ(window.children[0].second, "Ja");
  EXPECT_EQ(window.children[1].second, "");  // no text: the template's stays
  EXPECT_EQ(window.children[2].second, "_static");
  EXPECT_EQ(window.children[3].second, "Ja, aber");

  FakeWindow shifted;
  shifted.children = {{1000, "_Yes"}};
  // With an offset of 1000 the child with id 1000 gets text 2000, while dialog id 0 leaves the
  // title alone even though text 1000 exists.
  localize.SetIdOffset(1000);
  localize.LocalizeDialog(&shifted, 0);
  EXPECT_EQ(shifted.title, "_title");
  EXPECT_EQ(shifted.children[0].second, "verschoben");

  FakeWindow gone;
  gone.exists = false;
  gone.children = {{1000, "_Yes"}};
  // A window that no longer exists, or a null pointer, is left alone without failing.
  localize.LocalizeDialog(&gone, 133);
  localize.LocalizeDialog(nullptr, 133);
  EXPECT_EQ(gone.title, "_title");
  EXPECT_EQ(gone.children[0].second, "_Yes");
}

TEST_F(LocalizeTest, LanguageMenuListsAvailableLanguagesWithTheCurrentChecked) {
  WriteLng("German.lng", "1=x\n");
  WriteLng("French.lng", "1=x\n");
  WriteLng("Neutral.lng", "1=x\n");
  CRVLocalize localize(Setup(0x0407, &kUkModule));
  // Offered are languages with a file or resources of the module: German and French by their
  // files, UK English by kUkModule. The neutral file adds no row.
  const auto& menu = localize.GetLanguageMenu();
  ASSERT_EQ(menu.size(), 3u);  // the neutral row is never offered
  EXPECT_EQ(menu[0].languageId, 0x0407);
  EXPECT_EQ(menu[0].name, "Deutsch");
  EXPECT_TRUE(menu[0].checked);
  EXPECT_EQ(menu[1].languageId, 0x0809);
  EXPECT_EQ(menu[1].name, "English (United Kingdom)");  // two English rows: the region tells them apart
  EXPECT_EQ(menu[2].languageId, 0x040C);
  EXPECT_EQ(menu[2].name, "Fran\xC3\xA7" "ais");  // first letter upper case
  EXPECT_EQ(localize.GetAvailability(3), 1u);
  EXPECT_EQ(localize.GetAvailability(5), 2u);

  // A language switch moves the check mark to the new row.
  localize.SetLanguage(0x040C);
  EXPECT_FALSE(localize.GetLanguageMenu()[0].checked);
  EXPECT_TRUE(localize.GetLanguageMenu()[2].checked);

  // A new module and prefix are scanned again.
  WriteLng("x_Czech.lng", "1=x\n");
  // SetModule scans again: with the new prefix only x_Czech.lng counts, and the module has no
  // resources.
  localize.SetModule(&kNoTables, "x_");
  ASSERT_EQ(localize.GetLanguageMenu().size(), 1u);
  EXPECT_EQ(localize.GetLanguageMenu()[0].languageId, 0x0405);
}

TEST_F(LocalizeTest, LanguageMenuMadeLateShowsTheStateOfThatMoment) {
  WriteLng("German.lng", "1=x\n");
  WriteLng("French.lng", "1=x\n");
  CRVLocalize localize(Setup(0x0407, &kUkModule));
  // The menu is first built after the switch and must mark only French, not the language at
  // construction.
  localize.SetLanguage(0x040C);  // before the menu was ever asked for
  std::vector<std::uint16_t> checked;
  for (const CRVLanguageMenuItem& item : localize.GetLanguageMenu())
    if (item.checked) checked.push_back(item.languageId);
  EXPECT_EQ(checked, std::vector<std::uint16_t>{0x040C});
}

// The table has 37 rows with unique ids, neutral first. The runtime locale name of a regional
// variant is that of its language, and an id outside the table, here 0x041E, gets "english".
TEST(LanguageTable, HasTheThirtySevenRowsAndRuntimeNames) {
  const auto table = RV_LanguageTable();
  EXPECT_EQ(table[0].languageId, 0x0000);
  EXPECT_STREQ(table[3].fileName, "German.lng");
  EXPECT_STREQ(table[5].fileName, "English.lng");
  EXPECT_STREQ(table[36].fileName, "Korean.lng");
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].languageId, table[j].languageId);

  struct Case {
    std::uint16_t id;
    const char* name;
  } cases[] = {{0x0407, "german"}, {0x0C07, "german"}, {0x0809, "english"}, {0x041E, "english"},
               {0x0404, "chinese-traditional_taiwan.950"}, {0x0804, "chinese-simplified_pr-china.936"},
               {0x0423, "belarusian"}, {0x042A, "vietnamese"}};
  for (const Case& c : cases) EXPECT_STREQ(RV_CRuntimeLocaleName(c.id), c.name) << std::hex << c.id;
}

// The whole chain as the wizard runs it: the user's locale, the shipped files
// beside the program, the built-in English texts.
TEST(LocalizeFromSystem, FollowsTheUsersLanguageWithTheShippedFiles) {
  // The XDG folders are moved into a temporary root, and LANGUAGE, LC_MESSAGES and LANG are unset,
  // so only LC_ALL set by run decides the user's language.
  char tmpl[] = "/tmp/localize_system_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
    setenv(name, (root / name).c_str(), 1);
  unsetenv("LANGUAGE");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");

  struct Seen {
    std::uint16_t language = 0;
    std::string text;
    std::vector<std::uint16_t> menu;
  };
  // A new thread starts with the user's language as its locale.
  auto run = [](const char* locale) {
    setenv("LC_ALL", locale, 1);
    Seen seen;
    // The thread is joined before returning, so seen is filled and its by-reference capture stays
    // valid.
    std::thread([&] {
      CRVLocalize localize;
      seen.language = localize.GetLanguageId();
      seen.text = localize.GetString(1008);
      for (const CRVLanguageMenuItem& item : localize.GetLanguageMenu()) seen.menu.push_back(item.languageId);
    }).join();
    return seen;
  };

  const Seen austrian = run("de_AT.UTF-8");
  // German (Austria) is read as German, the menu lists the rows of the shipped files, and a
  // default setup registers the file type in XDG_DATA_HOME.
  EXPECT_EQ(austrian.language, 0x0407);
  EXPECT_EQ(austrian.text, "M\xC3\xB6" "chten Sie lumo verwenden?");
  EXPECT_EQ(austrian.menu, (std::vector<std::uint16_t>{0x0407, 0x0809, 0x0409, 0x040A, 0x040C}));
  EXPECT_TRUE(fs::exists(root / "XDG_DATA_HOME/mime/packages" / "ruvo-language-file.xml"));

  const Seen japanese = run("ja_JP.UTF-8");
  // Japanese has no shipped file, so the id stays 0x0411 while the texts come from the built-in
  // English table.
  EXPECT_EQ(japanese.language, 0x0411);
  EXPECT_EQ(japanese.text, "Do you want to use lumo?");

  unsetenv("LC_ALL");
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) unsetenv(name);
  fs::remove_all(root);
}

} // namespace
