// The engine's own rules: text checks, data documents, sessions, the store.
#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceDataReader.h"
#include "epgservice/ServiceEngine.h"
#include "epgservice/TextRules.h"
#include "tests/epgservice/ServiceTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace epgservice;
using servicetest::TempHome;

namespace {

// Resolves the folder of the service's data documents under the build's bin folder. It falls back
// to the working directory when ctest has not set LUMO_TEST_BINARY_DIR.
std::string DataFolder() {
  const char* binary = std::getenv("LUMO_TEST_BINARY_DIR");
  return std::string(binary ? binary : ".") + "/bin/service";
}

// Each pair is an address and whether IsPlausibleEmail must accept it. Non-ASCII letters pass on
// both sides of the @. The refused ones cover missing parts, a doubled @, dots at an edge or
// doubled, a domain with no dot or with a leading hyphen or a trailing dot, a numeric host, an
// underscore, a blank, a line break and angle brackets.
TEST(TextRules, PlausibleEmail) {
  const std::pair<const char*, bool> cases[] = {
      {"anna@mail.example", true},      {"a.b+c@sub.mail.example", true}, {"jürgen@müller.example", true},
      {"", false},                      {"anna", false},                  {"anna@", false},
      {"@mail.example", false},         {"anna@example", false},          {"anna@@mail.example", false},
      {"an na@mail.example", false},    {"anna.@mail.example", false},    {".anna@mail.example", false},
      {"an..na@mail.example", false},   {"anna@mail..example", false},    {"anna@-mail.example", false},
      {"anna@mail.example.", false},    {"anna@10.0.0.1", false},         {"anna@mail_x.example", false},
      {"anna\n@mail.example", false},   {"<anna>@mail.example", false},
  };
  // Streaming the address into the failure message shows which case broke.
  for (const auto& [email, plausible] : cases) EXPECT_EQ(plausible, IsPlausibleEmail(email)) << email;
  // Both parts are well-formed but the address runs to 269 characters (60 + 1 + 200 + 8), so its
  // length alone must be enough to refuse it.
  EXPECT_FALSE(IsPlausibleEmail(std::string(60, 'a') + "@" + std::string(200, 'b') + ".example"));
}

// LoginKey folds case, including ß to SS, and folds compatibility forms such as full-width
// letters. It keeps a trailing blank and diacritics, so those two pairs must stay distinct.
TEST(TextRules, LoginsCompareWithoutCaseOrCompatibilityForms) {
  EXPECT_EQ(LoginKey("Müller"), LoginKey("MÜLLER"));
  EXPECT_EQ(LoginKey("Straße"), LoginKey("STRASSE"));
  EXPECT_EQ(LoginKey("anna"), LoginKey("ＡＮＮＡ"));  // full-width letters
  EXPECT_NE(LoginKey("anna"), LoginKey("anna "));
  EXPECT_NE(LoginKey("Muller"), LoginKey("Müller"));
}

// The limit is 255 UTF-16 units, not bytes or characters. 255 ASCII bytes pass and 256 fail. 128
// copies of a four-byte emoji are only 128 characters, yet they are 256 units and fail.
TEST(TextRules, FieldCapacityCountsUtf16Units) {
  EXPECT_EQ(RVEPG_OK, CheckFieldText(std::string(255, 'x')));
  EXPECT_EQ(RVEPG_ERR_TEXT_TOO_LONG, CheckFieldText(std::string(256, 'x')));
  std::string emoji;  // U+1F600 needs two UTF-16 units
  for (int i = 0; i < 128; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(RVEPG_ERR_TEXT_TOO_LONG, CheckFieldText(emoji));
  // The string ends on a lone two-byte lead byte. Malformed UTF-8 is refused as invalid rather
  // than measured.
  EXPECT_EQ(RVEPG_ERR_TEXT_INVALID, CheckFieldText("bad \xC3"));
  // The explicit length 10 keeps the NUL inside the std::string, so the check sees an embedded NUL
  // instead of a shorter text.
  EXPECT_EQ(RVEPG_ERR_TEXT_INVALID, CheckFieldText(std::string("nul\0inside", 10)));
}

// Two of the seven rows are read, one of them nested inside another element, so rows are found at
// any depth. Only three of the five dropped rows count in report.skipped, so not every dropped row
// is reported as a skip. 65536 is one past the 16-bit range and 0x10 is a hex form.
TEST(DataDocuments, BroadcasterRowsAreCheckedOneByOne) {
  const char* xml = R"(<broadcasters>
      <broadcaster id="1" name="One" country="DE" lumoID="10" cni1="3521" serviceID="5" transponderID="6" originalNetworkID="1"/>
      <broadcaster id="2" name="No station" lumoID="-1"/>
      <broadcaster id="3" name="Missing station"/>
      <group><broadcaster id="4" name="Nested" lumoID="11" cni2="18690"/></group>
      <broadcaster id="5" name="Too big" lumoID="12" cni1="65536"/>
      <broadcaster id="6" name="Not a number" lumoID="13" serviceID="0x10"/>
      <broadcaster id="7" name="Bad id" lumoID="70000"/>
    </broadcasters>)";
  std::vector<StationRow> rows;
  ReadReport report;
  ASSERT_TRUE(ReadBroadcasterTable(xml, rows, report));
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("One", rows[0].name);
  // The document's cni1 attribute lands in the vpsCni field.
  EXPECT_EQ(3521, rows[0].vpsCni);
  EXPECT_EQ(5, rows[0].sid);
  EXPECT_EQ(6, rows[0].tsid);
  EXPECT_EQ(1, rows[0].onid);
  EXPECT_EQ("Nested", rows[1].name);
  EXPECT_EQ(3u, report.skipped);

  // A truncated document fails the whole read and fills report.error, unlike a bad row, which is
  // only skipped. The report from the first read is reused here.
  EXPECT_FALSE(ReadBroadcasterTable("<broadcasters><broadcaster", rows, report));
  EXPECT_FALSE(report.error.empty());
}

// WriteChannelGuide must escape the ampersand, angle brackets and quotes in name and satName so
// that ReadBroadcasterTable returns them unchanged. The second row sets only lumoId and name, so
// the defaults of a StationRow must survive the writer too. ChannelGuideCountry gives back the
// country handed to the writer.
TEST(DataDocuments, ChannelGuideSurvivesItsOwnRoundTrip) {
  std::vector<StationRow> rows(2);
  rows[0] = StationRow{7, 100, "Ä & <B>", "ab", "DE", 1, 2, 3, 4, "sat \"x\"", "prov", 1, 2, 3};
  rows[1].lumoId = 101;
  rows[1].name = "Second";
  const std::string document = WriteChannelGuide("de", rows);
  EXPECT_EQ("de", ChannelGuideCountry(document));
  std::vector<StationRow> back;
  ReadReport report;
  ASSERT_TRUE(ReadBroadcasterTable(document, back, report));
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ(rows[0].name, back[0].name);
  EXPECT_EQ(rows[0].satName, back[0].satName);
  EXPECT_EQ(rows[0].wstX26, back[0].wstX26);
  EXPECT_EQ(rows[0].tsid, back[0].tsid);
  EXPECT_EQ(101, back[1].lumoId);
}

// Of six targets only the first is kept and the other five count as skipped. They cover an
// upper-case country, a three-letter country, a URL in place of a host name, a host already used
// for another country, and a missing homeWebsite.
TEST(DataDocuments, TargetsNeedACountryAndAHostName) {
  const char* xml = R"(<targets>
      <target country="de" homeWebsite="de.lumo.example"/>
      <target country="DE" homeWebsite="upper.lumo.example"/>
      <target country="deu" homeWebsite="three.lumo.example"/>
      <target country="at" homeWebsite="http://at.lumo.example/"/>
      <target country="at" homeWebsite="de.lumo.example"/>
      <target country="ch"/>
    </targets>)";
  std::vector<Target> targets;
  ReadReport report;
  ASSERT_TRUE(ReadTargets(xml, targets, report));
  ASSERT_EQ(1u, targets.size());
  EXPECT_EQ("de.lumo.example", targets[0].homeWebsite);
  EXPECT_EQ(5u, report.skipped);
}

// Each test gets a fresh TempHome store and an engine whose clock reads the atomic now, so a test
// moves time by adding to now. passwordIterations is set to the minimum to keep hashing quick.
class Engine : public ::testing::Test {
protected:
  void SetUp() override {
    config.storePath = home.StorePath();
    config.dataFolder = DataFolder();
    config.accountKey = "KEY";
    config.passwordIterations = kMinPasswordIterations;
    // The lambda reads now through this on every call, so later changes are seen. engine is
    // declared after now and is destroyed first, so the clock never outlives the field it reads.
    config.clock = [this] { return now.load(); };
    ASSERT_EQ(RVEPG_OK, ServiceEngine::Create(config, engine));
  }
  // Every fixture account uses the same password, product "55", the de target and the account key
  // "KEY", which matches config.accountKey. Only the login and the e-mail derived from it differ.
  CreateAccountRequest Request(const std::string& login) {
    return CreateAccountRequest{login, "secret-1", "55", "de.lumo.example", login + "@mail.example", "KEY"};
  }

  TempHome home;
  std::atomic<std::int64_t> now{1'700'000'000};
  EngineConfig config;
  std::unique_ptr<ServiceEngine> engine;
};

// The account is created at 1 700 000 000. At +23 h the period end is creation plus
// freePeriodSeconds, so the period counts from creation. At +46 h the session, idle for 23 h,
// still works. At +71 h, idle for 25 h, it is closed, so expiry follows idle time and not age.
TEST_F(Engine, PeriodStartsAtCreationAndSessionsExpireWhenIdle) {
  const SessionResult created = engine->CreateAccount(Request("hanna"));
  ASSERT_EQ(RVEPG_OK, created.code);
  now += 23 * 3600;
  PeriodResult period = engine->GetServicePeriod(created.sessionToken);
  ASSERT_EQ(RVEPG_OK, period.code);
  EXPECT_EQ(1'700'000'000 + config.freePeriodSeconds, period.validUntil);
  now += 23 * 3600;  // used an hour ago: still open
  EXPECT_EQ(RVEPG_OK, engine->GetServicePeriod(created.sessionToken).code);
  now += 25 * 3600;
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, engine->GetServicePeriod(created.sessionToken).code);
  // An empty token and a token that was never issued get the same answer as an expired one.
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, engine->GetServicePeriod("").code);
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, engine->GetChannelGuide("forged").code);
}

TEST_F(Engine, LogoutEndsTheSessionAndALoginToAnotherAccountEndsTheOldOne) {
  const SessionResult ida = engine->CreateAccount(Request("ida"));
  const SessionResult jan = engine->CreateAccount(Request("jan"));
  ASSERT_EQ(RVEPG_OK, jan.code);
  // After Logout the account itself stays usable: the same login succeeds again below.
  engine->Logout(jan.sessionToken);
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, engine->GetServicePeriod(jan.sessionToken).code);

  // The request carries the first account's token as the caller's current session. Logging in to
  // the second account ends that session and returns a new token.
  const SessionResult switched = engine->Login(LoginRequest{"jan", "secret-1", "55", "", ida.sessionToken});
  ASSERT_EQ(RVEPG_OK, switched.code);
  EXPECT_NE(ida.sessionToken, switched.sessionToken);
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, engine->GetServicePeriod(ida.sessionToken).code);
}

// Accounts hashed with an older iteration count are hashed again when their
// password is right, and until then cost as much to check as an unknown login.
TEST_F(Engine, OldHashesAreRenewedAndCostLikeUnknownLogins) {
  ASSERT_EQ(RVEPG_OK, engine->CreateAccount(Request("olga")).code);
  // The engine restarts with a higher iteration count, so the hash stored at
  // kMinPasswordIterations is now older than the configured count.
  engine.reset();
  config.passwordIterations = 300000;
  ASSERT_EQ(RVEPG_OK, ServiceEngine::Create(config, engine));
  // A separate AccountStore on the same path reads the records directly, without going through the
  // engine.
  const std::unique_ptr<AccountStore> store = AccountStore::Open(config.storePath);
  ASSERT_TRUE(store);
  AccountRecord record;

  // Three wrong-password logins are timed and the middle value is kept, so one slow or fast run
  // does not decide the result.
  const auto medianMs = [this](const std::string& login) {
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, engine->Login(LoginRequest{login, "wrong-1", "55", "", ""}).code);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[1];
  };
  const double oldAccount = medianMs("olga");
  const double unknown = medianMs("nobody");
  // The bound is loose, half the time of an unknown login, to leave room for timing noise between
  // runs.
  EXPECT_GT(oldAccount, unknown / 2) << oldAccount << " ms against " << unknown << " ms";
  ASSERT_EQ(AccountStore::Outcome::Done, store->FindByLoginKey(LoginKey("olga"), record));
  EXPECT_EQ(kMinPasswordIterations, record.password.iterations) << "a wrong password renewed the hash";

  // Only a right password renews the hash to 300000. The second login then checks that the renewed
  // hash still verifies.
  ASSERT_EQ(RVEPG_OK, engine->Login(LoginRequest{"olga", "secret-1", "55", "", ""}).code);
  ASSERT_EQ(AccountStore::Outcome::Done, store->FindByLoginKey(LoginKey("olga"), record));
  EXPECT_EQ(300000u, record.password.iterations);
  EXPECT_EQ(RVEPG_OK, engine->Login(LoginRequest{"olga", "secret-1", "55", "", ""}).code);
}

// Many callers creating at once: one account per login, none lost.
TEST_F(Engine, ConcurrentCreationsOfOneLoginMakeOneAccount) {
  // The second engine runs on the same store, so uniqueness must hold across engines and not only
  // within one.
  std::unique_ptr<ServiceEngine> second;  // another process's engine on the same store
  ASSERT_EQ(RVEPG_OK, ServiceEngine::Create(config, second));
  // Eight threads try the shared login ten times each: 80 attempts give exactly 1 creation and 79
  // exists answers. Each thread also creates ten logins of its own, so 80 distinct accounts plus
  // the shared one make 81.
  std::atomic<int> created{0}, exists{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      ServiceEngine& e = (t % 2) ? *second : *engine;
      for (int i = 0; i < 10; ++i) {
        const std::uint32_t same = e.CreateAccount(Request("same")).code;
        (same == RVEPG_OK ? created : same == RVEPG_ERR_ACCOUNT_EXISTS ? exists : other)++;
        // A creation of a unique login that fails in any way counts as other.
        if (e.CreateAccount(Request("user" + std::to_string(t) + "-" + std::to_string(i))).code != RVEPG_OK) other++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(1, created.load());
  EXPECT_EQ(79, exists.load());
  EXPECT_EQ(0, other.load());
  EXPECT_EQ(81, engine->AccountCount());
}

TEST_F(Engine, AnOpenStoreIsTightenedToTheOwner) {
  // The store's mode is loosened to 0644 while no engine holds it open. Opening it again must set
  // it back to 0600.
  engine.reset();
  ASSERT_EQ(0, chmod(home.StorePath().c_str(), 0644));
  ASSERT_EQ(RVEPG_OK, ServiceEngine::Create(config, engine));
  struct stat info {};
  ASSERT_EQ(0, stat(home.StorePath().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(Engine, AStoreThatIsNotADatabaseIsRefused) {
  // The file is replaced with 4096 bytes of text. The temporary ofstream on the next line closes
  // at the end of its statement, so the file is complete before Create reads it.
  engine.reset();
  { std::ofstream(home.StorePath(), std::ios::trunc) << std::string(4096, 'x'); }
  EXPECT_EQ(RVEPG_ERR_STORE, ServiceEngine::Create(config, engine));
  // A refused store leaves the output pointer null, so no half-made engine is handed out.
  EXPECT_EQ(nullptr, engine);
}

} // namespace
