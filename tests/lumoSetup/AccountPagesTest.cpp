// Pages 2.0, 2.1, 3.0 and 3.1 on the real sheet with the embedded service.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "WizardTestSupport.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"

using namespace wizardtest;
namespace uit = ui::testing;

namespace {

// Each test creates an Environment and a CountingService before its wizard; the counters of the
// service (creations, logins, periods) are checked after Run returns.
class AccountPagesTest : public ::testing::Test {
protected:
  Environment env;
  CountingService service;

  // Asks the service for its US English text of a code, so expectations equal what a page shows;
  // the zeroed buffer gives an empty string if the call writes nothing.
  std::string ServiceText(std::uint32_t code) {
    char16_t text[RVEPG_ERROR_TEXT_CHARS] = {};
    RVEPG_GetErrorString(code, 0x0409, text, RVEPG_ERROR_TEXT_CHARS);
    return textutil::Utf16ToUtf8(text);
  }
};

// The page compares the two passwords itself, including case. On a mismatch it shows the service's
// text, disables Next and never calls the service, so creations stays 0.
TEST_F(AccountPagesTest, DifferentPasswordsShowTheServiceTextWithoutACall) {
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    CPage20& page = w.sheet.m_Page20;
    EXPECT_FALSE(page.IsItemVisible(IDC_PAGE20_ERROR_INTRO));
    ASSERT_TRUE(w.Type({{IDC_PAGE20_LOGIN, "anna"},
                        {IDC_PAGE20_PASSWORD, "secret-1"},
                        {IDC_PAGE20_PASSWORD2, "Secret-1"},  // differs in case only
                        {IDC_PAGE20_EMAIL, "anna@example.org"}}));
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    EXPECT_EQ(Text(page, IDC_PAGE20_ERROR), ServiceText(RVEPG_ERR_PASSWORDS_DIFFER));
    EXPECT_TRUE(page.IsItemVisible(IDC_PAGE20_ERROR_INTRO));
    EXPECT_TRUE(page.IsItemVisible(IDC_PAGE20_TRY_AGAIN));
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizNext));

    // Any edit clears the error and lets the user try again.
    ASSERT_TRUE(w.Type({{IDC_PAGE20_EMAIL, "anna@example.net"}}));
    EXPECT_EQ(Text(page, IDC_PAGE20_ERROR), "");
    EXPECT_FALSE(page.IsItemVisible(IDC_PAGE20_ERROR_INTRO));
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizNext));
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.creations, 0);
}

// The service rejects the empty login with LOGIN_INVALID; that counts as one creation call.
TEST_F(AccountPagesTest, RefusedCreationStaysWithTheServiceText) {
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    // Empty fields go to the service as they are; its answer decides.
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    EXPECT_EQ(Text(w.sheet.m_Page20, IDC_PAGE20_ERROR), ServiceText(RVEPG_ERR_LOGIN_INVALID));
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.creations, 1);
}

// Each case runs a new wizard against an account that already exists. A wrong password stays on
// page 2.0 with ACCOUNT_EXISTS and no valid service. The right one takes the account and goes to
// page 3.1 with a known period, Finish enabled, and Back and Cancel hidden.
TEST_F(AccountPagesTest, CreatingAnExistingAccountTakesItWhenThePasswordFits) {
  ASSERT_EQ(CreateAccountInService("jonas", "secret-1"), 0u);
  struct Case {
    const char* password;
    int page;
  };
  for (const Case& c : {Case{"wrong-one", IDD_PAGE20}, Case{"secret-1", IDD_PAGE31}}) {
    SCOPED_TRACE(c.password);
    Wizard w;
    w.Run([&] {
      ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
      ASSERT_TRUE(w.Type({{IDC_PAGE20_LOGIN, "jonas"},
                          {IDC_PAGE20_PASSWORD, c.password},
                          {IDC_PAGE20_PASSWORD2, c.password},
                          {IDC_PAGE20_EMAIL, "jonas@example.org"}}));
      ASSERT_TRUE(w.Next());
      EXPECT_EQ(w.ActiveTemplate(), c.page);
      if (c.page == IDD_PAGE20) {
        EXPECT_EQ(Text(w.sheet.m_Page20, IDC_PAGE20_ERROR), ServiceText(RVEPG_ERR_ACCOUNT_EXISTS));
        EXPECT_FALSE(w.sheet.m_bServiceValid);
      } else {
        EXPECT_TRUE(w.sheet.m_bServiceValid);
        EXPECT_EQ(Text(w.sheet.m_Page31, IDC_PAGE31_LOGIN), "jonas");
        EXPECT_FALSE(Text(w.sheet.m_Page31, IDC_PAGE31_VALID).empty());
        EXPECT_NE(Text(w.sheet.m_Page31, IDC_PAGE31_VALID), LoadString(IDS_PERIOD_UNKNOWN));
        EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizFinish));
        EXPECT_FALSE(w.ButtonShown(ui::kIdCancel));
        EXPECT_FALSE(w.ButtonShown(ui::kIdWizBack));
      }
      // Posting a system close ends Run for the next case.
      w.sheet.PostSystemClose();
    });
    EXPECT_FALSE(w.timedOut);
  }
}

// Next stays disabled on page 2.1 until the first edit. Setting m_bServiceValid by hand shows that
// a failed login keeps it, while the next edit clears it together with the error.
TEST_F(AccountPagesTest, LoginFailureShowsTheTextAndAnEditClearsIt) {
  ASSERT_EQ(CreateAccountInService("jonas", "secret-1"), 0u);
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_EXISTING));
    CPage21& page = w.sheet.m_Page21;
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizNext));  // until the first edit
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "jonas"}, {IDC_PAGE21_PASSWORD, "wrong-one"}}));
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizNext));
    w.sheet.m_bServiceValid = true;  // from an earlier pass: a failed login leaves it
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE21);
    EXPECT_EQ(Text(page, IDC_PAGE21_ERROR), ServiceText(RVEPG_ERR_LOGIN_FAILED));
    EXPECT_FALSE(page.IsItemVisible(IDC_PAGE21_NOTE));
    EXPECT_TRUE(page.IsItemVisible(IDC_PAGE21_ERROR_INTRO));
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizNext));
    EXPECT_TRUE(w.sheet.m_bServiceValid);

    ASSERT_TRUE(w.Type({{IDC_PAGE21_PASSWORD, "secret-1"}}));
    EXPECT_FALSE(w.sheet.m_bServiceValid);
    EXPECT_TRUE(page.IsItemVisible(IDC_PAGE21_NOTE));
    EXPECT_EQ(Text(page, IDC_PAGE21_ERROR), "");
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE31);
    w.sheet.PostSystemClose();
  });
  EXPECT_FALSE(w.timedOut);
  // The login folder is the per-user settings folder with "lumo".
  EXPECT_EQ(service.lastLoginFolder, env.Root() + "/config/Norvel/Palisade/lumo");
  // Only the successful login asks for the service period, so periods is 1.
  EXPECT_EQ(service.periods, 1);
}

TEST_F(AccountPagesTest, ALoginThatFindsItsSessionOpenCountsAsSuccess) {
  ASSERT_EQ(CreateAccountInService("jonas", "secret-1"), 0u);
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_EXISTING));
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "jonas"}, {IDC_PAGE21_PASSWORD, "secret-1"}}));
    // The same account is logged in already in this process.
    LUMO_SETTINGS same = w.sheet.m_LumoSettings;
    textutil::CopyBounded(same.szLogin, LUMO_TEXT_CHARS, "jonas");
    textutil::CopyBounded(same.szPassword, LUMO_TEXT_CHARS, "secret-1");
    // The first login succeeds and the second returns ALREADY_LOGGED_IN, which the page then meets
    // and treats as a success.
    ASSERT_EQ(RVEPG_LoginLumo(u"", same), 0u);
    ASSERT_EQ(RVEPG_LoginLumo(u"", same), RVEPG_ERR_ALREADY_LOGGED_IN);

    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE31);
    EXPECT_TRUE(w.sheet.m_bServiceValid);
    w.sheet.PostSystemClose();
  });
  EXPECT_FALSE(w.timedOut);
}

// After a successful creation page 3.0 queries the period on its own; until the query returns,
// Finish is disabled and Back and Cancel are shown, afterwards the reverse.
TEST_F(AccountPagesTest, NewAccountIsConfirmedOnPage30) {
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.Type({{IDC_PAGE20_LOGIN, "mia"},
                        {IDC_PAGE20_PASSWORD, "secret-2"},
                        {IDC_PAGE20_PASSWORD2, "secret-2"},
                        {IDC_PAGE20_EMAIL, "mia@example.org"}}));
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE30);
    // Until the page's own query returns: no Finish, a way back.
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizFinish));
    EXPECT_TRUE(w.ButtonShown(ui::kIdWizBack));
    EXPECT_TRUE(w.ButtonShown(ui::kIdCancel));
    EXPECT_FALSE(w.ButtonShown(ui::kIdWizNext));
    ASSERT_TRUE(uit::WaitFor([&] { return w.ButtonEnabled(ui::kIdWizFinish); }));
    EXPECT_FALSE(w.ButtonShown(ui::kIdWizBack));
    EXPECT_FALSE(w.ButtonShown(ui::kIdCancel));
    EXPECT_EQ(Text(w.sheet.m_Page30, IDC_PAGE30_LOGIN), "mia");
    EXPECT_EQ(Text(w.sheet.m_Page30, IDC_PAGE30_VALID), w.sheet.m_strValidUntil);
    // The period of the new account, about a year from now, as the locale writes it.
    std::int64_t validUntil = 0;
    ASSERT_EQ(RVEPG_GetServicePeriod(&validUntil), 0u);
    // The period must end more than 364 days from now, and the page must show it in the format of
    // FormatValidUntil.
    EXPECT_GT(validUntil, std::time(nullptr) + 364LL * 24 * 60 * 60);
    EXPECT_EQ(w.sheet.m_strValidUntil, Clumo_PropSheet::FormatValidUntil(validUntil));
    EXPECT_NE(Text(w.sheet.m_Page30, IDC_FINISH_TEXT).find("Palisade will use them"), std::string::npos);
    w.sheet.PostSystemClose();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.creations, 1);
  EXPECT_EQ(service.periods, 1);
}

TEST_F(AccountPagesTest, FailingPeriodQueryKeepsFinishDisabledAndBackClearsIt) {
  Wizard w;
  // With m_bDbgPages no account is created, and the error intro of page 2.0 is already visible on
  // entry.
  w.sheet.m_bDbgPages = true;  // no account is made, so the page's period query fails
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    EXPECT_TRUE(w.sheet.m_Page20.IsItemVisible(IDC_PAGE20_ERROR_INTRO));
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE30);
    ASSERT_TRUE(uit::WaitFor([&] { return service.periods == 1 && !Text(w.sheet.m_Page30, IDC_PAGE30_ERROR).empty(); }));
    EXPECT_EQ(Text(w.sheet.m_Page30, IDC_PAGE30_ERROR), ServiceText(RVEPG_ERR_NOT_LOGGED_IN));
    // A failed query sets the period text to IDS_PERIOD_UNKNOWN and shows NOT_LOGGED_IN; Back and
    // Cancel remain enabled.
    EXPECT_EQ(w.sheet.m_strValidUntil, LoadString(IDS_PERIOD_UNKNOWN));
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizFinish));
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizBack));
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdCancel));

    // Going back clears page 3.0's error and shows Next, Back and Cancel again, enabled, with
    // Finish hidden.
    ASSERT_TRUE(w.Back());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    EXPECT_EQ(Text(w.sheet.m_Page30, IDC_PAGE30_ERROR), "");
    EXPECT_FALSE(w.ButtonShown(ui::kIdWizFinish));
    for (int id : {ui::kIdWizNext, ui::kIdWizBack, ui::kIdCancel}) {
      EXPECT_TRUE(w.ButtonShown(id) && w.ButtonEnabled(id)) << id;
    }
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.creations, 0);
}

// A password or login with these characters is refused with IDS_CANNOT_STORE_CHARACTERS before any
// call, so creations and logins both stay 0.
TEST_F(AccountPagesTest, AnAccountTheSettingsCannotKeepIsRefusedBeforeTheService) {
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.Type({{IDC_PAGE20_LOGIN, "anna"},
                        {IDC_PAGE20_PASSWORD, "has\xC5\x82o-1"},
                        {IDC_PAGE20_PASSWORD2, "has\xC5\x82o-1"},
                        {IDC_PAGE20_EMAIL, "anna@example.org"}}));
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    EXPECT_EQ(Text(w.sheet.m_Page20, IDC_PAGE20_ERROR), LoadString(IDS_CANNOT_STORE_CHARACTERS));
    // Two steps back reach page 1.0; choosing an existing account then leads through the targets
    // page, which must finish loading, to page 2.1.
    ASSERT_TRUE(w.Back());
    ASSERT_TRUE(w.Back());
    ASSERT_TRUE(uit::Click(w.sheet.m_Page10, IDC_PAGE10_RADIO_EXISTING));
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.WaitForTargets());
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE21);
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "b\xC5\x82" "a\xC5\xBC" "ej"}, {IDC_PAGE21_PASSWORD, "secret-9"}}));
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE21);
    EXPECT_EQ(Text(w.sheet.m_Page21, IDC_PAGE21_ERROR), LoadString(IDS_CANNOT_STORE_CHARACTERS));
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.creations, 0);
  EXPECT_EQ(service.logins, 0);
}

TEST_F(AccountPagesTest, AFailedStoreOnFinishIsShownAndFinishCanBeTriedAgain) {
  ASSERT_EQ(CreateAccountInService("kept", "secret-k"), 0u);
  namespace fs = std::filesystem;
  // A folder at the settings file's path makes storing fail on Finish.
  fs::create_directories(env.IniPath());  // a folder where the settings file belongs
  Wizard w;
  const int result = w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_EXISTING));
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "kept"}, {IDC_PAGE21_PASSWORD, "secret-k"}}));
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(uit::WaitFor([&] { return w.ActiveTemplate() == IDD_PAGE31 && w.ButtonEnabled(ui::kIdWizFinish); }));
    // A failed store keeps page 3.1 open with IDS_STORE_FAILED; once the folder is gone a second
    // Finish succeeds, Run returns the Finish id and the file exists.
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE31);  // still open
    EXPECT_EQ(Text(w.sheet.m_Page31, IDC_FINISH_TEXT), LoadStringWithDvrName(IDS_STORE_FAILED));
    fs::remove(env.IniPath());
    ASSERT_TRUE(w.Finish());
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(result, ui::kIdWizFinish);
  EXPECT_TRUE(std::filesystem::is_regular_file(env.IniPath()));
}

// With m_bDbgPages no service call is made at all, Finish stays disabled, and page 3.1 shows the
// login of the latest pass together with the current m_strValidUntil.
TEST_F(AccountPagesTest, Page31ShowsTheLoginOfTheLastPass) {
  Wizard w;
  w.sheet.m_bDbgPages = true;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_EXISTING));
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizNext));
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "first"}, {IDC_PAGE21_PASSWORD, "pw-1"}}));
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE31);
    EXPECT_EQ(Text(w.sheet.m_Page31, IDC_PAGE31_LOGIN), "first");
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizFinish));  // not confirmed in this mode

    w.sheet.m_strValidUntil = "a later period";
    ASSERT_TRUE(w.Back());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE21);
    ASSERT_TRUE(w.Type({{IDC_PAGE21_LOGIN, "second"}}));
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(Text(w.sheet.m_Page31, IDC_PAGE31_LOGIN), "second");
    EXPECT_EQ(Text(w.sheet.m_Page31, IDC_PAGE31_VALID), "a later period");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.ServiceCalls(), 0);
}

} // namespace
