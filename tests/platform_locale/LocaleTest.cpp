/*
 * Tests platform::locale. It maps POSIX locale names to numeric language ids and back, and derives
 * the user's UI language, locale id and geo id from LANGUAGE, LC_ALL, LC_MESSAGES and LANG. It
 * also checks per-thread locales and picks a C runtime locale from a language name. LocaleEnv
 * clears the four variables before and after each test, so rows and tests do not leak settings
 * into each other.
 */
#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <thread>

using namespace platform::locale;

namespace {

// The order must match the row fields in the environment test, since values[i] is set under
// kVars[i].
const char* const kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

class LocaleEnv : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* v : kVars) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : kVars) unsetenv(v);
  }
};

TEST(Locale, PosixNamesToLanguageIdsAndBack) {
  struct Row { const char* posix; LangId id; };
  // The codeset (.UTF-8, .utf8) and @euro are ignored, but @latin picks its own id. Language
  // without country picks the language's default id. C, POSIX, empty, unknown, a three-letter
  // country and digits give 0.
  const Row rows[] = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07},      {"de_CH.utf8", 0x0807}, {"de", 0x0407},
      {"en_GB.UTF-8", 0x0809}, {"en_AU", 0x0C09},      {"en", 0x0409},         {"fr_FR@euro", 0x040C},
      {"pt_PT", 0x0816},       {"nl", 0x0413},         {"zh_TW.UTF-8", 0x0404}, {"nb_NO", 0x0414},
      {"sr_RS@latin", 0x241A}, {"C", 0},               {"C.UTF-8", 0},          {"POSIX", 0},
      {"", 0},                 {"x", 0},               {"de_DEU", 0},           {"12_34", 0},
  };
  for (const Row& row : rows) EXPECT_EQ(LanguageIdFromPosix(row.posix), row.id) << row.posix;

  EXPECT_EQ(PosixFromLanguageId(0x0C07), "de_AT");
  EXPECT_EQ(PosixFromLanguageId(0x0809), "en_GB");
  EXPECT_EQ(PosixFromLanguageId(0), "");
  EXPECT_EQ(NativeLanguageName(0x0407), "Deutsch");
  EXPECT_EQ(NativeLanguageName(0x040C), "fran\xC3\xA7" "ais");
  EXPECT_EQ(NativeLanguageName(0), "");
}

TEST_F(LocaleEnv, UserLanguageAndLocaleFromTheEnvironment) {
  struct Row {
    const char *language, *lcAll, *lcMessages, *lang;
    LangId ui;
    Lcid lcid;
    int geo;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG, for both the UI language and the locale
  // id. LANGUAGE changes only the UI language, takes its first usable entry, and is ignored under
  // a C locale. The geo id comes from the locale's country and is -1 when there is none. For
  // example, "nl:de" with en_US gives UI 0x0413, lcid 0x0409 and geo 244.
  const Row rows[] = {
      {nullptr, nullptr, nullptr, nullptr, 0x0409, 0x0409, -1},
      {nullptr, nullptr, nullptr, "de_AT.UTF-8", 0x0C07, 0x0C07, 14},
      {nullptr, nullptr, "en_GB.UTF-8", "de_DE.UTF-8", 0x0809, 0x0809, 242},
      {nullptr, "fr_CH.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", 0x100C, 0x100C, 223},
      {"nl:de", nullptr, nullptr, "en_US.UTF-8", 0x0413, 0x0409, 244},
      {"xx:de_AT", nullptr, nullptr, "en_US.UTF-8", 0x0C07, 0x0409, 244},  // first usable entry
      {"de", nullptr, nullptr, "C.UTF-8", 0x0409, 0x0409, -1},              // LANGUAGE needs a locale
      {nullptr, nullptr, nullptr, "de", 0x0407, 0x0407, -1},                 // no country, no nation
  };
  for (const Row& row : rows) {
    const char* values[] = {row.language, row.lcAll, row.lcMessages, row.lang};
    for (int i = 0; i < 4; ++i) {
      if (values[i] != nullptr) setenv(kVars[i], values[i], 1);
      else unsetenv(kVars[i]);
    }
    // The trace is labelled by LANG only, so rows that share a LANG are told apart by their
    // position.
    SCOPED_TRACE(row.lang ? row.lang : "(no LANG)");
    EXPECT_EQ(GetUserDefaultUILanguage(), row.ui);
    EXPECT_EQ(GetUserDefaultLCID(), row.lcid);
    EXPECT_EQ(GetUserGeoID(), row.geo);
  }
  EXPECT_EQ(GeoIdFromCountry("de"), 94);
  EXPECT_EQ(GeoIdFromCountry("US"), 244);
  EXPECT_EQ(GeoIdFromCountry("QQ"), -1);
}

TEST_F(LocaleEnv, ThreadLocaleStartsAsTheUserLanguageAndIsPerThread) {
  setenv("LANG", "de_AT.UTF-8", 1);
  // A new thread starts from LANG's id, 0x0C07. Setting 0 or 0x12345 must fail and keep the last
  // value set.
  std::thread([] {
    EXPECT_EQ(GetThreadLocale(), 0x0C07u);
    EXPECT_TRUE(SetThreadLocale(0x0809));
    EXPECT_EQ(GetThreadLocale(), 0x0809u);
    EXPECT_FALSE(SetThreadLocale(0));
    EXPECT_FALSE(SetThreadLocale(0x12345));
    EXPECT_EQ(GetThreadLocale(), 0x0809u);
  }).join();
  // The change made by the first thread must not be seen by a new one.
  std::thread([] { EXPECT_EQ(GetThreadLocale(), 0x0C07u); }).join();  // another thread is untouched
}

TEST(Locale, RuntimeLocaleByLanguageName) {
  // Candidates come in the order UTF-8, utf8, then without a codeset. English names, names in the
  // style "Chinese-Traditional_Taiwan.950", bare codes and POSIX names are all accepted; unknown
  // names give none.
  EXPECT_EQ(CRuntimeLocaleCandidates("german"),
            (std::vector<std::string>{"de_DE.UTF-8", "de_DE.utf8", "de_DE"}));
  EXPECT_EQ(CRuntimeLocaleCandidates("Chinese-Traditional_Taiwan.950").front(), "zh_TW.UTF-8");
  EXPECT_EQ(CRuntimeLocaleCandidates("english").front(), "en_US.UTF-8");
  EXPECT_EQ(CRuntimeLocaleCandidates("fr").front(), "fr_FR.UTF-8");
  EXPECT_EQ(CRuntimeLocaleCandidates("de_AT").front(), "de_AT.UTF-8");
  EXPECT_TRUE(CRuntimeLocaleCandidates("klingonese").empty());

  // No installed locale of that language: C.UTF-8, and the runtime agrees.
  EXPECT_EQ(SetCRuntimeLocale("klingonese"), "C.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
  // An installed one is taken when present (C.UTF-8 is on every system we run on).
  const std::string set = SetCRuntimeLocale("german");
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), set.c_str());
  EXPECT_TRUE(set.rfind("de_DE", 0) == 0 || set == "C.UTF-8") << set;
  // Puts the process back on the "C" locale so later tests are not affected by this one.
  std::setlocale(LC_ALL, "C");
}

} // namespace
