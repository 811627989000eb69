// The whole road of a run, from the intro to Finish: what lands in the TV
// application's settings file and the message a running TV application gets,
// through the embedded service and through lumo-serviced over the network.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "WizardTestSupport.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "platform/folders/Folders.h"
#include "platform/profile/Profile.h"
#include "platform/winmsg/WinMsg.h"
#include "server/ServerProcess.h"
#include "settings/CSettingsContainer.h"
#include "support/text/Text.h"

using namespace wizardtest;
namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace {

// Chooses whether SetUp starts a separate server process or the service runs inside the test.
enum class Way { Embedded, Network };

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the file byte for byte, so CRLF endings survive; a missing file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Stored(const std::string& ini, const char* key) {
  // "<missing>" tells an absent key apart from a key stored with an empty value.
  return platform::profile::GetValue(ini, "lumo_Settings", key).value_or("<missing>");
}

class WizardRoadTest : public ::testing::TestWithParam<Way> {
protected:
  void SetUp() override {
    // env is built before SetUp and has already cleared LUMO_SERVICE_URL and the proxy variables,
    // so only the variable set here applies. The server keeps its store inside the test's
    // temporary root.
    if (GetParam() == Way::Network) {
      std::string error;
      ASSERT_TRUE(m_server.Start(platform::folders::ExecutableFolder() + "/lumo-serviced",
                                 {"--store", env.Root() + "/server.sqlite"}, error))
          << error;
      ::setenv("LUMO_SERVICE_URL", m_server.Url().c_str(), 1);
    } else {
      // Only the embedded way may take the desktop's proxy: the network way would use it.
      ::setenv("http_proxy", "http://proxy.example:3128", 1);
    }
  }
  void TearDown() override {
    // The service is closed before the server is stopped, and a running server must exit with
    // status 0.
    RVEPG_CloseLumo();
    if (m_server.Running()) {
      EXPECT_EQ(m_server.Stop(), 0);
    }
  }

  // Embedded runs store http_proxy without its scheme, "proxy.example:3128"; network runs store an
  // empty proxy.
  std::string ExpectedProxy() const { return GetParam() == Way::Network ? "" : "proxy.example:3128"; }

  // Checks the settings file after Finish.
  void ExpectStored(const std::string& login, const std::string& password, const std::string& target) {
    const std::string ini = env.IniPath();
    EXPECT_EQ(Stored(ini, "LogIn"), login);
    EXPECT_EQ(Stored(ini, "Product"), "55");
    EXPECT_EQ(Stored(ini, "Target"), target);
    EXPECT_EQ(Stored(ini, "Enable proxy"), "1");
    EXPECT_EQ(Stored(ini, "Enable"), "1");
    // Secrets are scrambled in the file, and read back as they were.
    for (const auto& [key, value] : platform::profile::GetSection(ini, "lumo_Settings")) {
      EXPECT_EQ(value.find(password), std::string::npos) << key;
    }
    // Reads the settings back through the program's own container, which must return the password
    // as typed.
    CSettingsContainer stored(0, 1);
    const LUMO_SETTINGS& block = stored.Settings().lumo.settings;
    EXPECT_EQ(textutil::BufferToUtf8(block.szPassword, LUMO_TEXT_CHARS), password);
    EXPECT_EQ(textutil::BufferToUtf8(block.szProxy, LUMO_TEXT_CHARS), ExpectedProxy());
    // The Proxy key is written even when the proxy is empty.
    EXPECT_NE(Stored(ini, "Proxy"), "<missing>");
    // What the file held before stays.
    EXPECT_EQ(platform::profile::GetValue(ini, "Display window", "Overscan").value_or(""), "7");
    EXPECT_EQ(platform::profile::GetValue(ini, "Kept by others", "Note").value_or(""), "untouched");
  }

  void WriteSettingsFile() {
    fs::create_directories(fs::path(env.IniPath()).parent_path());
    // Seeds two unrelated sections that ExpectStored checks after Finish.
    std::ofstream(env.IniPath()) << "[Display window]\nOverscan=7\n[Kept by others]\nNote=untouched\n";
  }

  Environment env;
  CountingService service;
  serviced::ServerProcess m_server;
};

TEST_P(WizardRoadTest, ExistingAccountIsStoredAndTheTvApplicationTold) {
  ASSERT_EQ(CreateAccountInService("jonas", "secret-1"), 0u);
  WriteSettingsFile();
  // The listener is opened before the wizard runs, so the message sent at Finish is not missed.
  platform::winmsg::WindowMessageListener tvApplication(DvrName());
  ASSERT_TRUE(tvApplication.IsOpen());

  Wizard w;
  const int result = w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_EXISTING));
    ASSERT_TRUE(w.WaitForTargets());
    // Item 1 leads to the target "ch.lumo.example" that ExpectStored checks.
    ASSERT_TRUE(uit::SelectComboItem(w.sheet.m_PageTargets, IDC_TARGETS_COUNTRY, 1));  // "ch"
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "jonas"}, {IDC_PAGE21_PASSWORD, "secret-1"}}));
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE31);
    EXPECT_EQ(Text(w.sheet.m_Page31, IDC_PAGE31_LOGIN), "jonas");
    EXPECT_EQ(Text(w.sheet.m_Page31, IDC_PAGE31_VALID), w.sheet.m_strValidUntil);
    // The page must show a real validity date, not the placeholder for an unknown period.
    EXPECT_NE(w.sheet.m_strValidUntil, LoadString(IDS_PERIOD_UNKNOWN));
    ASSERT_TRUE(w.Finish());
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(result, ui::kIdWizFinish);
  ExpectStored("jonas", "secret-1", "ch.lumo.example");

  platform::winmsg::Message message;
  // Waits up to 5000 ms for one message and compares its raw number and both parameters.
  ASSERT_TRUE(tvApplication.Receive(message, 5000));
  EXPECT_EQ(message.message, 0x81F5u);
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(message.lParam, 0);
}

TEST_P(WizardRoadTest, NewAccountIsStoredAndTheTvApplicationTold) {
  WriteSettingsFile();
  platform::winmsg::WindowMessageListener tvApplication(DvrName());
  ASSERT_TRUE(tvApplication.IsOpen());

  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.Type({{IDC_PAGE20_LOGIN, "mia"},
                        {IDC_PAGE20_PASSWORD, "secret-2"},
                        {IDC_PAGE20_PASSWORD2, "secret-2"},
                        {IDC_PAGE20_EMAIL, "mia@example.org"}}));
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE30);
    // Finish is enabled only after account creation completes, so the test polls for it.
    ASSERT_TRUE(uit::WaitFor([&] { return w.ButtonEnabled(ui::kIdWizFinish); }));
    ASSERT_TRUE(w.Finish());
  });
  EXPECT_FALSE(w.timedOut);
  ExpectStored("mia", "secret-2", "at.lumo.example");

  platform::winmsg::Message message;
  ASSERT_TRUE(tvApplication.Receive(message, 5000));
  EXPECT_EQ(message.message, 0x81F5u);
}

INSTANTIATE_TEST_SUITE_P(BothWays, WizardRoadTest, ::testing::Values(Way::Embedded, Way::Network),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           // Names the two instances so failures read as Embedded or Network.
                           return way.param == Way::Embedded ? "Embedded" : "Network";
                         });

// Leaving the wizard anywhere but through Finish writes nothing.
class LeavingWithoutFinishTest : public ::testing::Test {
protected:
  Environment env;
  CountingService service;
};

TEST_F(LeavingWithoutFinishTest, CancelOrCloseOnEveryPageLeavesTheSettingsFileAsItWas) {
  ASSERT_EQ(CreateAccountInService("jonas", "secret-1"), 0u);
  struct Case {
    const char* page;
    std::function<bool(Wizard&)> walk;  // to the page
  };
  // Each case walks to one page; run once with a file present and once without, that gives
  // fourteen runs.
  const Case cases[] = {
      {"intro", [](Wizard&) { return true; }},
      {"1.0", [](Wizard& w) { return w.Next(); }},
      {"targets", [](Wizard& w) { return w.ToTargets(IDC_PAGE10_RADIO_NEW) && w.WaitForTargets(); }},
      {"2.0", [](Wizard& w) { return w.ToAccountPage(IDC_PAGE10_RADIO_NEW); }},
      {"2.1", [](Wizard& w) { return w.ToAccountPage(IDC_PAGE10_RADIO_EXISTING); }},
      {"3.0", [](Wizard& w) {
         return w.ToAccountPage(IDC_PAGE10_RADIO_NEW) &&
                w.Type({{IDC_PAGE20_LOGIN, "new-" + std::to_string(::getpid())},
                        {IDC_PAGE20_PASSWORD, "secret-3"},
                        {IDC_PAGE20_PASSWORD2, "secret-3"},
                        {IDC_PAGE20_EMAIL, "x@example.org"}}) &&
                w.Next() && uit::WaitFor([&] { return w.ButtonEnabled(ui::kIdWizFinish); });
       }},
      {"3.1", [](Wizard& w) {
         return w.ToAccountPage(IDC_PAGE10_RADIO_EXISTING) &&
                w.Type({{IDC_PAGE21_LOGIN, "jonas"}, {IDC_PAGE21_PASSWORD, "secret-1"}}) && w.Next() &&
                w.ActiveTemplate() == IDD_PAGE31;
       }},
  };
  const std::string ini = env.IniPath();
  const std::string before = "; kept as it is\r\n[lumo_Settings]\r\nLogIn=somebody\r\nEnable=0\r\n";
  for (bool fileExists : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.page) + (fileExists ? ", file present" : ", no file"));
      // Removed before every case, so the no-file pass starts clean and the present-file pass
      // starts from exactly before.
      fs::remove(ini);
      if (fileExists) {
        fs::create_directories(fs::path(ini).parent_path());
        std::ofstream(ini, std::ios::binary) << before;
      }
      Wizard w;
      w.Run([&] {
        ASSERT_TRUE(c.walk(w));
        // Where Cancel is hidden (a confirmed account), the close box is the way out.
        if (!w.Cancel()) {
          w.sheet.Widget()->close();
        }
      });
      EXPECT_FALSE(w.timedOut);
      // The sheet must be closed whichever way out was taken.
      EXPECT_FALSE(w.sheet.IsCreated());
      if (fileExists) {
        // The file must match byte for byte, including its comment line and CRLF endings.
        EXPECT_EQ(ReadFile(ini), before);
      } else {
        EXPECT_FALSE(fs::exists(ini));
      }
    }
  }
}

} // namespace
