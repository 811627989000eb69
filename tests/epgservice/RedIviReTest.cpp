// The wizard's calls through the C interface, on both ways.
#include "tests/epgservice/ServiceTestSupport.h"

#include "support/trace/RVTrace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <set>
#include <thread>
#include <vector>

using namespace servicetest;

namespace {

// 365 days in seconds, without a leap day.
constexpr std::int64_t kYear = 365LL * 24 * 60 * 60;

// The buffer is 8 units longer than the largest capacity and filled with '#'; only the first
// capacity units are zeroed. Every unit past capacity must still be '#' after the call, so any
// write beyond the stated capacity fails. The result is decoded only up to capacity.
std::string ErrorString(std::uint32_t code, std::uint16_t language, int capacity = RVEPG_ERROR_TEXT_CHARS) {
  std::vector<char16_t> buffer(RVEPG_ERROR_TEXT_CHARS + 8, u'#');
  std::fill(buffer.begin(), buffer.begin() + capacity, u'\0');
  EXPECT_EQ(RVEPG_OK, RVEPG_GetErrorString(code, language, buffer.data(), capacity));
  for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i) {
    EXPECT_EQ(u'#', buffer[i]) << "written past the capacity at " << i;
  }
  return textutil::BufferToUtf8(buffer.data(), static_cast<std::size_t>(capacity));
}

std::uint32_t Period(std::int64_t& validUntil) { return RVEPG_GetServicePeriod(&validUntil); }

// Embedded, and network against a lumo-serviced on the same store.
class WizardCalls : public BothWaysTest {};
INSTANTIATE_TEST_SUITE_P(Ways, WizardCalls, ::testing::Values(Way::Embedded, Way::Network), WayName);

// What the environment of the library's own process decides, and texts that
// never reach the service.
class EmbeddedCalls : public LibraryTest {};

TEST_P(WizardCalls, TargetsOnePerCountryWithinTheCapacity) {
  // The test sets up the library state before listing targets.
  ASSERT_EQ(RVEPG_OK, RVEPG_InitLumo());
  // The 40 entries are poisoned with 0xAB so that any entry written past count shows up.
  std::vector<LUMO_TARGET> targets(40);
  std::memset(targets.data(), 0xAB, targets.size() * sizeof(LUMO_TARGET));
  // count is in and out: it goes in as the capacity and comes back as the number of entries
  // written.
  int32_t count = RVEPG_MAX_TARGETS;
  ASSERT_EQ(RVEPG_OK, RVEPG_GetTargetSystems(MakeSettings("", ""), targets.data(), &count));
  ASSERT_EQ(8, count);
  std::vector<std::string> countries;
  for (int i = 0; i < count; ++i) {
    countries.push_back(textutil::BufferToUtf8(targets[i].szCountry, LUMO_COUNTRY_CHARS));
    const std::string site = textutil::BufferToUtf8(targets[i].szHomeWebsite, LUMO_TEXT_CHARS);
    EXPECT_EQ(countries.back() + ".lumo.example", site);
  }
  // There are eight targets, one per country, in country order, and each home website is the
  // country code followed by the domain.
  EXPECT_EQ((std::vector<std::string>{"at", "ch", "de", "es", "fr", "it", "nl", "uk"}), countries);
  const auto* untouched = reinterpret_cast<const unsigned char*>(&targets[count]);
  for (std::size_t i = 0; i < (targets.size() - count) * sizeof(LUMO_TARGET); ++i) ASSERT_EQ(0xAB, untouched[i]);

  // A smaller capacity is filled and never passed.
  std::memset(targets.data(), 0xAB, targets.size() * sizeof(LUMO_TARGET));
  // With capacity 3, exactly three entries are written and the fourth keeps its poison byte.
  count = 3;
  ASSERT_EQ(RVEPG_OK, RVEPG_GetTargetSystems(MakeSettings("", ""), targets.data(), &count));
  EXPECT_EQ(3, count);
  EXPECT_EQ(0xAB, reinterpret_cast<const unsigned char*>(&targets[3])[0]);

  // A negative capacity and a null count are both refused.
  count = -1;
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, RVEPG_GetTargetSystems(MakeSettings("", ""), targets.data(), &count));
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, RVEPG_GetTargetSystems(MakeSettings("", ""), targets.data(), nullptr));
}

TEST_P(WizardCalls, CreateOpensASessionWithAFreeYear) {
  // With no session yet, the period query answers RVEPG_ERR_NOT_LOGGED_IN.
  std::int64_t validUntil = 0;
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, Period(validUntil));
  const std::int64_t before = std::time(nullptr);
  ASSERT_EQ(RVEPG_OK, Create(MakeSettings("Anna", "secret-1", "anna@mail.example")));
  ASSERT_EQ(RVEPG_OK, Period(validUntil));
  // The exact second of creation is unknown here, so the period end is bounded by the clock read
  // before creation and after it, each plus kYear.
  EXPECT_GE(validUntil, before + kYear);
  EXPECT_LE(validUntil, std::time(nullptr) + kYear);
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, RVEPG_GetServicePeriod(nullptr));
}

// Creating a login that exists: the right password opens the session (the
// wizard then checks the period and logs in), a wrong one opens none.
TEST_P(WizardCalls, CreateAgainAnswersExistsAndOpensASessionOnlyForTheRightPassword) {
  ASSERT_EQ(RVEPG_OK, Create(MakeSettings("Anna", "secret-1", "anna@mail.example")));
  std::int64_t first = 0;
  ASSERT_EQ(RVEPG_OK, Period(first));
  // CloseLumo drops the session that creation opened.
  RVEPG_CloseLumo();

  // The login and e-mail differ from the first creation, in case and in address, and the login is
  // still taken as the same account.
  ASSERT_EQ(RVEPG_ERR_ACCOUNT_EXISTS, Create(MakeSettings("ANNA", "secret-1", "other@mail.example")));
  std::int64_t validUntil = 0;
  ASSERT_EQ(RVEPG_OK, Period(validUntil));
  // The reopened session sees the same period end, so answering exists grants no new period.
  EXPECT_EQ(first, validUntil);
  ASSERT_EQ(RVEPG_OK, RVEPG_InitLumo());
  // The session opened by the create call is still open, so a further login answers
  // already-logged-in.
  EXPECT_EQ(RVEPG_ERR_ALREADY_LOGGED_IN, Login(MakeSettings("anna", "secret-1")));
  EXPECT_EQ(RVEPG_OK, Period(validUntil));

  EXPECT_EQ(RVEPG_ERR_ACCOUNT_EXISTS, Create(MakeSettings("Anna", "wrong-pass", "anna@mail.example")));
  // The wrong password ends the session that was already open, not only the new one it asked for.
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, Period(validUntil));
}

TEST_P(WizardCalls, LoginRightAndWrong) {
  ASSERT_EQ(RVEPG_OK, Create(MakeSettings("Bernd Müller", "geheim-42", "bernd@mail.example")));
  // Closing the library ends the session, so the next period query must fail.
  RVEPG_CloseLumo();
  std::int64_t validUntil = 0;
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, Period(validUntil));

  // The login matches without case, including the non-ASCII letter.
  EXPECT_EQ(RVEPG_OK, Login(MakeSettings("BERND MÜLLER", "geheim-42")));
  EXPECT_EQ(RVEPG_OK, Period(validUntil));
  EXPECT_EQ(RVEPG_ERR_ALREADY_LOGGED_IN, Login(MakeSettings("bernd müller", "geheim-42")));

  // A failed login ends the open session: it belongs to the last credentials given.
  EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, Login(MakeSettings("Bernd Müller", "Geheim-42")));
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, Period(validUntil));
  EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, Login(MakeSettings("nobody", "geheim-42")));
  // An empty login is refused as invalid in form. An empty password with a known login is only a
  // failed login.
  EXPECT_EQ(RVEPG_ERR_LOGIN_INVALID, Login(MakeSettings("", "")));
  EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, Login(MakeSettings("Bernd Müller", "")));
}

TEST_P(WizardCalls, RefusedCreationsStoreNothing) {
  struct Case {
    const char* what;
    LUMO_SETTINGS settings;
    std::uint32_t code;
  };
  // Each case must be refused with its own code.
  const Case cases[] = {
      {"no e-mail", MakeSettings("carla", "secret-1", ""), RVEPG_ERR_EMAIL_MISSING},
      {"e-mail without domain", MakeSettings("carla", "secret-1", "carla@"), RVEPG_ERR_EMAIL_INVALID},
      {"e-mail with blank", MakeSettings("carla", "secret-1", "car la@mail.example"), RVEPG_ERR_EMAIL_INVALID},
      {"short password", MakeSettings("carla", "12345", "carla@mail.example"), RVEPG_ERR_PASSWORD_INVALID},
      {"empty login", MakeSettings("", "secret-1", "carla@mail.example"), RVEPG_ERR_LOGIN_INVALID},
      {"login with tab", MakeSettings("car\tla", "secret-1", "carla@mail.example"), RVEPG_ERR_LOGIN_INVALID},
      {"unknown target", MakeSettings("carla", "secret-1", "carla@mail.example", "xx.lumo.example"),
       RVEPG_ERR_UNKNOWN_TARGET},
      {"empty target", MakeSettings("carla", "secret-1", "carla@mail.example", ""), RVEPG_ERR_UNKNOWN_TARGET},
      {"no product", MakeSettings("carla", "secret-1", "carla@mail.example", "de.lumo.example", ""),
       RVEPG_ERR_PRODUCT_INVALID},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, Create(c.settings)) << c.what;
  // An explicit account key that does not match is refused, and a null key is an invalid argument.
  EXPECT_EQ(RVEPG_ERR_ACCOUNT_KEY,
            RVEPG_CreateLumoAccount(MakeSettings("carla", "secret-1", "carla@mail.example"), u"LUMO-0000-0000-0000-0000"));
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT,
            RVEPG_CreateLumoAccount(MakeSettings("carla", "secret-1", "carla@mail.example"), nullptr));
  // The failed login proves that none of the refused creations stored an account.
  EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, Login(MakeSettings("carla", "secret-1")));
  // The target compares without case, as host names do.
  EXPECT_EQ(RVEPG_OK, Create(MakeSettings("carla", "secret-1", "carla@mail.example", "DE.Lumo.Example")));
}

// Filling every unit of szLogin leaves no terminator. Create and Login both answer TEXT_TOO_LONG
// for it.
TEST_P(WizardCalls, FieldsThatOverrunOrAreNotUtf16AreRefused) {
  LUMO_SETTINGS full = MakeSettings("dora", "secret-1", "dora@mail.example");
  std::fill(std::begin(full.szLogin), std::end(full.szLogin), u'x');
  EXPECT_EQ(RVEPG_ERR_TEXT_TOO_LONG, Create(full));
  EXPECT_EQ(RVEPG_ERR_TEXT_TOO_LONG, Login(full));

  // 255 units plus the terminator fit, the same limit CheckFieldText applies.
  LUMO_SETTINGS longest = MakeSettings(std::string(255, 'x'), "secret-1", "dora@mail.example");
  EXPECT_EQ(RVEPG_OK, Create(longest));

  LUMO_SETTINGS surrogate = MakeSettings("dora", "secret-1", "dora@mail.example");
  // A lone surrogate in the password, and a lone trailing surrogate in the proxy below, make the
  // text invalid UTF-16.
  surrogate.szPassword[3] = 0xD800;  // a lead surrogate followed by another letter
  EXPECT_EQ(RVEPG_ERR_TEXT_INVALID, Create(surrogate));
  LUMO_SETTINGS badProxy = MakeSettings("dora", "secret-1");
  badProxy.szProxy[0] = 0xDC00;
  int32_t count = RVEPG_MAX_TARGETS;
  LUMO_TARGET targets[RVEPG_MAX_TARGETS];
  EXPECT_EQ(RVEPG_ERR_TEXT_INVALID, RVEPG_GetTargetSystems(badProxy, targets, &count));
  // A failed target listing sets count to 0 rather than leaving the capacity in place.
  EXPECT_EQ(0, count);

  // 300 units exceed the key's limit.
  const std::u16string longKey(300, u'K');
  EXPECT_EQ(RVEPG_ERR_TEXT_TOO_LONG, RVEPG_CreateLumoAccount(MakeSettings("dora2", "secret-1", "d@mail.example"),
                                                              longKey.c_str()));
}

// With LUMO_ACCOUNT_KEY set, the key the creation helper passes is refused, and the value from the
// environment is accepted.
TEST_F(EmbeddedCalls, AccountKeyIsASetting) {
  setenv("LUMO_ACCOUNT_KEY", "TEST-KEY1-TEST-KEY2-TEST", 1);
  const LUMO_SETTINGS settings = MakeSettings("emil", "secret-1", "emil@mail.example");
  EXPECT_EQ(RVEPG_ERR_ACCOUNT_KEY, Create(settings));
  EXPECT_EQ(RVEPG_OK, RVEPG_CreateLumoAccount(settings, u"TEST-KEY1-TEST-KEY2-TEST"));
}

TEST_P(WizardCalls, AccountsOutliveTheLibraryAndTheStoreIsPrivate) {
  ASSERT_EQ(RVEPG_OK, Create(MakeSettings("frieda", "secret-1", "frieda@mail.example")));
  // The account must survive closing and reopening the library.
  RVEPG_CloseLumo();
  ASSERT_EQ(RVEPG_OK, RVEPG_InitLumo());
  EXPECT_EQ(RVEPG_OK, Login(MakeSettings("frieda", "secret-1")));
  struct stat info {};
  ASSERT_EQ(0, stat(m_home.StorePath().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  // The write-ahead log file beside the store must be as private as the store itself.
  ASSERT_EQ(0, stat((m_home.StorePath() + "-wal").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(EmbeddedCalls, UnusableStoreOrDataGiveTheirCodes) {
  // No file can be made under /dev/null, so both init and create answer RVEPG_ERR_STORE.
  setenv("LUMO_SERVICE_STORE", "/dev/null/service.sqlite", 1);
  EXPECT_EQ(RVEPG_ERR_STORE, RVEPG_InitLumo());
  EXPECT_EQ(RVEPG_ERR_STORE, Create(MakeSettings("gustav", "secret-1", "g@mail.example")));
  RVEPG_CloseLumo();

  setenv("LUMO_SERVICE_STORE", m_home.StorePath().c_str(), 1);
  // The data folder is pointed at the test home root. Init and the target listing then answer
  // RVEPG_ERR_DATA, and count is zeroed again.
  setenv("LUMO_SERVICE_DATA", m_home.Root().c_str(), 1);
  EXPECT_EQ(RVEPG_ERR_DATA, RVEPG_InitLumo());
  int32_t count = RVEPG_MAX_TARGETS;
  LUMO_TARGET targets[RVEPG_MAX_TARGETS];
  EXPECT_EQ(RVEPG_ERR_DATA, RVEPG_GetTargetSystems(MakeSettings("", ""), targets, &count));
  EXPECT_EQ(0, count);
}

// One call at a time: callers on several threads share one library state, and
// one thread may close the library while others use it.
TEST_P(WizardCalls, CallsFromManyThreadsAreSerialised) {
  ASSERT_EQ(RVEPG_OK, Create(MakeSettings("ines", "secret-1", "ines@mail.example")));
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  // Four threads run 100 rounds each, and two of them close the library after every round. Login
  // may answer OK or already-logged-in, and the period query may find no session. The station
  // database lookup must always give station 1; any other result counts as unexpected.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        const std::uint32_t login = Login(MakeSettings("ines", "secret-1"));
        std::int64_t validUntil = 0;
        const std::uint32_t period = Period(validUntil);
        std::uint16_t station = 0;
        const std::uint32_t lookup = RVEPG_GetLumoID_by_VBI_Params(0x0DC1, 0, 0, 0, &station, 1);
        if ((login != RVEPG_OK && login != RVEPG_ERR_ALREADY_LOGGED_IN) ||
            (period != RVEPG_OK && period != RVEPG_ERR_NOT_LOGGED_IN) || lookup != RVEPG_OK || station != 1) {
          ++unexpected;
        }
        if (t < 2) RVEPG_CloseLumo();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, unexpected.load());
}

TEST_F(EmbeddedCalls, ErrorTextsInEveryShippedLanguage) {
  struct Case {
    std::uint32_t code;
    std::uint16_t language;
    const char* text;
  };
  // Several language codes share a text, and one code falls back to English, as the cases show. An
  // unknown code is written in its language with the code as eight hex digits.
  const Case cases[] = {
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x0407, "Die beiden Kennwörter stimmen nicht überein."},
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x0C07, "Die beiden Kennwörter stimmen nicht überein."},
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x0409, "The two passwords are not the same."},
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x040C, "Les deux mots de passe ne sont pas identiques."},
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x080C, "Les deux mots de passe ne sont pas identiques."},
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x0C0A, "Las dos contraseñas no coinciden."},
      {RVEPG_ERR_LOGIN_FAILED, 0x0407, "Der Anmeldename oder das Kennwort ist falsch."},
      {RVEPG_ERR_LOGIN_FAILED, 0x040A, "El usuario o la contraseña no son correctos."},
      {RVEPG_ERR_PASSWORDS_DIFFER, 0x0410, "The two passwords are not the same."},  // Italian: English
      {RVEPG_ERR_ACCOUNT_EXISTS, 0x0409, "This login name is already taken. Please choose another one."},
      {RVEPG_ERR_NO_CONNECTION, 0x0407,
       "Keine Verbindung zum lumo-Dienst. Bitte prüfen Sie Ihre Internetverbindung und die Proxy-Einstellungen."},
      {0x12345678, 0x0409, "Unknown error (0x12345678)."},
      {0x12345678, 0x0407, "Unbekannter Fehler (0x12345678)."},
      {0x12345678, 0x040C, "Erreur inconnue (0x12345678)."},
      {0x12345678, 0x0C0A, "Error desconocido (0x12345678)."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, ErrorString(c.code, c.language)) << std::hex << c.code;

  // A short buffer gets the start of the text, terminated, and nothing beyond it.
  EXPECT_EQ("The two p", ErrorString(RVEPG_ERR_PASSWORDS_DIFFER, 0x0409, 10));
  // A null buffer is an invalid argument.
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, RVEPG_GetErrorString(0, 0x0409, nullptr, 260));

  // The returned text is compared as a std::u16string, which requires it to be NUL-terminated.
  const char16_t* description = RVEPG_GetEPGDLL_Err_DescriptionWSTR(RVEPG_ERR_NOT_LOGGED_IN);
  ASSERT_NE(nullptr, description);
  EXPECT_EQ(u"You are not logged in to the lumo service.", std::u16string(description));
}

// None of the 28 codes may fall into the unknown-code text in English. Each language's text must
// differ from the English one. The German texts must avoid the loan word that "Passw" matches.
TEST_F(EmbeddedCalls, EveryDeclaredCodeHasItsOwnText) {
  const std::uint32_t codes[] = {
      RVEPG_ERR_INVALID_ARGUMENT, RVEPG_ERR_INTERNAL, RVEPG_ERR_STORE, RVEPG_ERR_DATA, RVEPG_ERR_LOGIN_FAILED,
      RVEPG_ERR_NOT_LOGGED_IN, RVEPG_ERR_ALREADY_LOGGED_IN, RVEPG_ERR_LOGIN_INVALID, RVEPG_ERR_PASSWORD_INVALID,
      RVEPG_ERR_EMAIL_MISSING, RVEPG_ERR_EMAIL_INVALID, RVEPG_ERR_TEXT_TOO_LONG, RVEPG_ERR_TEXT_INVALID,
      RVEPG_ERR_UNKNOWN_TARGET, RVEPG_ERR_PRODUCT_INVALID, RVEPG_ERR_ACCOUNT_EXISTS, RVEPG_ERR_ACCOUNT_KEY,
      RVEPG_ERR_PASSWORDS_DIFFER, RVEPG_ERR_CANNOT_RESOLVE, RVEPG_ERR_NO_CONNECTION, RVEPG_ERR_PROXY_AUTH,
      RVEPG_ERR_TOO_MANY_ATTEMPTS, RVEPG_ERR_PROXY_INVALID, RVEPG_ERR_SERVER, RVEPG_ERR_STATION_NOT_FOUND, RVEPG_ERR_NO_CHANNELGUIDE, RVEPG_ERR_FOLDER,
      RVEPG_INFO_CHANNELGUIDE_CURRENT};
  std::set<std::string> english, german, french, spanish;
  for (std::uint32_t code : codes) {
    const std::string en = ErrorString(code, 0x0409);
    const std::string de = ErrorString(code, 0x0407);
    const std::string fr = ErrorString(code, 0x040C);
    const std::string es = ErrorString(code, 0x0C0A);
    EXPECT_EQ(std::string::npos, en.find("Unknown error")) << std::hex << code;
    // Each language its own text (so none fell back to English), German with one word for it.
    EXPECT_NE(en, de) << std::hex << code;
    EXPECT_NE(en, fr) << std::hex << code;
    EXPECT_NE(en, es) << std::hex << code;
    EXPECT_EQ(std::string::npos, de.find("Passw")) << de;
    english.insert(en);
    german.insert(de);
    french.insert(fr);
    spanish.insert(es);
  }
  // Each set must be as large as the code list, so no two codes share a text within one language.
  EXPECT_EQ(std::size(codes), french.size());
  EXPECT_EQ(std::size(codes), spanish.size());
  EXPECT_EQ(std::size(codes), english.size());
  EXPECT_EQ(std::size(codes), german.size());
}

} // namespace

// The library traces through the program's own trace set-up: its failure lines land
// in the log file the program initialised, not in a trace state of its own.
TEST_F(EmbeddedCalls, FailuresReachTheCallersLog) {
  // The pid in the suffix keeps this trace set-up apart from other test processes that run at the
  // same time.
  setenv("RV_TRACE_SHM_SUFFIX", ("redivire_" + std::to_string(getpid())).c_str(), 1);
  const std::string log = m_home.Root() + "/caller.log";
  // The program itself starts tracing into caller.log, and the library's failure lines are
  // expected in that file.
  ASSERT_EQ(1, TraceInitEx(1, RVDEBUG_OUT_FILE, log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1));
  std::int64_t validUntil = 0;
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, RVEPG_GetServicePeriod(&validUntil));
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, RVEPG_DownloadChannelguide(0));
  // Tracing for this thread ends and the suffix is removed before the log is read.
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  unsetenv("RV_TRACE_SHM_SUFFIX");

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // The expected line names the failing call and gives the code as eight upper-case hex digits.
  // The period query fails too, but only the download's line is checked.
  EXPECT_NE(text.str().find(textutil::Format("RVEPG_DownloadChannelguide() - FAILED with 0x%08X",
                                             RVEPG_ERR_NOT_LOGGED_IN)),
            std::string::npos)
      << text.str();
}
