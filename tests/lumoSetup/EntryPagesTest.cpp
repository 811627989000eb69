// The start of the wizard: intro, page 1.0, the target page and the proxy dialog,
// walked through the real sheet with the embedded service.
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "WizardTestSupport.h"
#include "lumoSetup/CPageProxy.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "ui/Ids.h"

using namespace wizardtest;
namespace uit = ui::testing;

namespace {

// Each test gets a fresh environment and a counting service. The counters inits, targets and
// closes are read after Run returns.
class EntryPagesTest : public ::testing::Test {
protected:
  Environment env;
  CountingService service;
};

// Collects the country combo's item texts in list order.
std::vector<std::string> ListEntries(const CPageTargets& page) {
  std::vector<std::string> entries;
  const ui::ComboBox list = page.Combo(IDC_TARGETS_COUNTRY);
  for (int i = 0; i < list.GetCount(); ++i) {
    entries.push_back(list.GetItemText(i));
  }
  return entries;
}

// Used only after the targets have loaded, when the page has made a selection.
std::string SelectedCountry(const CPageTargets& page) {
  const ui::ComboBox list = page.Combo(IDC_TARGETS_COUNTRY);
  return list.GetItemText(list.GetCurSel());
}

// Walks intro, 1.0, targets, back to 1.0 with an existing account, targets again, then page 2.1.
// The service must open once, on leaving the intro. The targets must be fetched once for the
// sheet's life. The chosen country's website must end up in szTarget.
TEST_F(EntryPagesTest, WalksForwardAndBackWithoutLoadingTargetsTwice) {
  Wizard w;
  w.Run([&] {
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGEINTRO);
    EXPECT_FALSE(w.ButtonShown(ui::kIdWizBack));
    // On the intro, Back is hidden and Back() reports failure.
    EXPECT_FALSE(w.Back());
    // The intro text: the product name and the four paragraphs, localised.
    const std::string intro = Text(w.sheet.m_PageIntro, IDC_INTRO_TEXT);
    // rfind at position 0 checks that the text begins with a newline followed by the product line.
    EXPECT_EQ(intro.rfind("\nPalisade supports the lumo", 0), 0u) << intro;
    EXPECT_NE(intro.find("\n\nClick Next to continue."), std::string::npos);
    // The service opens when the intro is left, before any page asks it anything.
    EXPECT_EQ(service.inits, 0);

    ASSERT_TRUE(w.Next());
    EXPECT_EQ(service.inits, 1);
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE10);
    // Back stays hidden on page 1.0 as well, so the intro cannot be reached again.
    EXPECT_FALSE(w.ButtonShown(ui::kIdWizBack));
    EXPECT_TRUE(w.sheet.m_Page10.IsItemChecked(IDC_PAGE10_RADIO_NEW));
    EXPECT_EQ(Text(w.sheet.m_Page10, IDC_PAGE10_RADIO_LATER), "No, I will use lumo &later.");

    // Without a click page 1.0 goes on as "create new account".
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGETARGETS);
    EXPECT_TRUE(w.sheet.m_bNewAccount);
    EXPECT_TRUE(w.ButtonShown(ui::kIdWizBack));
    EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizNext));  // until the targets are in
    ASSERT_TRUE(w.WaitForTargets());
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizNext));
    EXPECT_EQ(ListEntries(w.sheet.m_PageTargets),
              (std::vector<std::string>{"at", "ch", "de", "es", "fr", "it", "nl", "uk"}));
    // With no preferred country, the first entry of the sorted list, "at", supplies the website.
    EXPECT_EQ(w.sheet.m_PageTargets.m_strHomeWebsite, "at.lumo.example");  // en_US prefers none

    ASSERT_TRUE(w.Back());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE10);
    ASSERT_TRUE(uit::Click(w.sheet.m_Page10, IDC_PAGE10_RADIO_EXISTING));
    ASSERT_TRUE(w.Next());
    EXPECT_FALSE(w.sheet.m_bNewAccount);
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizNext));  // loaded once for the sheet's life
    // Index 2 in the sorted list is "de".
    ASSERT_TRUE(uit::SelectComboItem(w.sheet.m_PageTargets, IDC_TARGETS_COUNTRY, 2));
    EXPECT_EQ(Text(w.sheet.m_PageTargets, IDC_TARGETS_HOMEWEBSITE), "de.lumo.example");
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE21);
    EXPECT_EQ(textutil::BufferToUtf8(w.sheet.m_LumoSettings.szTarget, LUMO_TEXT_CHARS), "de.lumo.example");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.targets, 1);
  EXPECT_EQ(service.inits, 1);
  EXPECT_EQ(service.closes, 0);  // only the close box closes the library
  EXPECT_EQ(textutil::BufferToUtf8(w.sheet.m_LumoSettings.szProduct, LUMO_TEXT_CHARS), "55");
}

// Choosing "later" on page 1.0 ends Run with 0, with no service call and no settings file.
TEST_F(EntryPagesTest, LaterEndsTheWizardWithoutServiceCallsOrSettings) {
  Wizard w;
  const int result = w.Run([&] {
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(uit::Click(w.sheet.m_Page10, IDC_PAGE10_RADIO_LATER));
    EXPECT_EQ(w.sheet.m_Page10.m_nChoice, IDC_PAGE10_RADIO_LATER);
    // The result is not checked because this Next ends the sheet.
    w.Next();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(service.ServiceCalls(), 0);
  EXPECT_FALSE(std::filesystem::exists(env.IniPath()));
}

TEST_F(EntryPagesTest, EveryPassThroughPage10TakesTheSystemProxyAgain) {
  Wizard w;
  w.Run([&] {
    EXPECT_EQ(ProxyOf(w.sheet), "0.0.0.0");
    ::setenv("http_proxy", "http://proxy.example:3128", 1);
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    EXPECT_EQ(ProxyOf(w.sheet), "proxy.example:3128");
    EXPECT_EQ(w.sheet.m_LumoSettings.bProxyEnabled, 1);

    // A proxy set by hand does not survive the next pass forward either.
    textutil::CopyBounded(w.sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, "10.0.0.1:8080");
    ::unsetenv("http_proxy");
    ASSERT_TRUE(w.Back());
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(ProxyOf(w.sheet), "");
    EXPECT_EQ(w.sheet.m_LumoSettings.bProxyEnabled, 1);
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// Targets given out of order must list as ch, de, nl. Each locale preselects its own country, and
// a locale with no preference gets the first sorted entry, ch. The preselection fills the website
// field and, after Next, szTarget.
TEST_F(EntryPagesTest, TargetsSortedWithTheLocalesCountryPreselected) {
  ::setenv("LUMO_SERVICE_DATA",
           env.MakeServiceData({{"de", "de.example"}, {"ch", "ch.example"}, {"nl", "nl.example"}}).c_str(), 1);
  struct Case {
    const char* locale;
    const char* selected;
  };
  // 0x0407, 0x0413, and 0x0411 which prefers no country.
  for (const Case& c : {Case{"de_DE.UTF-8", "de"}, Case{"nl_NL.UTF-8", "nl"}, Case{"ja_JP.UTF-8", "ch"}}) {
    SCOPED_TRACE(c.locale);
    ::setenv("LC_ALL", c.locale, 1);
    Wizard w;
    w.Run([&] {
      ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
      ASSERT_TRUE(w.WaitForTargets());
      EXPECT_EQ(ListEntries(w.sheet.m_PageTargets), (std::vector<std::string>{"ch", "de", "nl"}));
      EXPECT_EQ(SelectedCountry(w.sheet.m_PageTargets), c.selected);
      EXPECT_EQ(Text(w.sheet.m_PageTargets, IDC_TARGETS_HOMEWEBSITE), std::string(c.selected) + ".example");
      ASSERT_TRUE(w.Next());
      EXPECT_EQ(textutil::BufferToUtf8(w.sheet.m_LumoSettings.szTarget, LUMO_TEXT_CHARS),
                std::string(c.selected) + ".example");
      w.Cancel();
    });
    EXPECT_FALSE(w.timedOut);
  }
}

// With "de" listed twice, the German locale preselects the website of the later entry.
TEST_F(EntryPagesTest, ATwiceListedCountryPreselectsTheLaterTarget) {
  ::setenv("LUMO_SERVICE_DATA",
           env.MakeServiceData({{"de", "first.example"}, {"at", "at.example"}, {"de", "second.example"}}).c_str(),
           1);
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.WaitForTargets());
    EXPECT_EQ(w.sheet.m_PageTargets.m_strHomeWebsite, "second.example");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// The service is given 30 targets but reports 45. The page keeps the reported count yet lists only
// 30 entries.
TEST_F(EntryPagesTest, NeverReadsMoreTargetsThanThePageHolds) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 30; ++i) {
    // i/26 picks the first letter and i%26 the second, giving aa to az and then ba to bd, so all
    // 30 codes are distinct.
    many.emplace_back(std::string{char('a' + i / 26), char('a' + i % 26)}, "site" + std::to_string(i));
  }
  ::setenv("LUMO_SERVICE_DATA", env.MakeServiceData(many).c_str(), 1);
  service.adjustCount = [](std::int32_t* count) { *count = 45; };  // a library claiming more than it was given
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.WaitForTargets());
    EXPECT_EQ(w.sheet.m_PageTargets.m_iNbOfTargets, 45);
    EXPECT_EQ(ListEntries(w.sheet.m_PageTargets).size(), 30u);
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// In each failure, the error text must be the service's own string for that code in language
// 0x0409. The proxy button may appear only for the no-connection code, and Next must stay
// disabled. Back clears the text, and the next visit queries again.
TEST_F(EntryPagesTest, FailingQueryShowsTheServiceTextAndOffersProxyOnlyForConnectionCodes) {
  struct Case {
    const char* name;
    const char* variable;
    std::string value;
    bool proxyOffered;
    std::uint32_t code;
  };
  const Case cases[] = {
      // Nothing listens there: the no-connection code.
      {"no connection", "LUMO_SERVICE_URL", "http://127.0.0.1:9/", true, RVEPG_ERR_NO_CONNECTION},
      // A service without its data: another failure, no proxy to change.
      {"no data", "LUMO_SERVICE_DATA", env.Root() + "/missing", false, RVEPG_ERR_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv(c.variable, c.value.c_str(), 1);
    // Each case starts with the library closed.
    RVEPG_CloseLumo();
    Wizard w;
    w.Run([&] {
      ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
      EXPECT_FALSE(w.WaitForTargets());
      const std::string error = Text(w.sheet.m_PageTargets, IDC_TARGETS_ERROR);
      char16_t expected[RVEPG_ERROR_TEXT_CHARS] = {};
      RVEPG_GetErrorString(c.code, 0x0409, expected, RVEPG_ERROR_TEXT_CHARS);
      EXPECT_EQ(error, textutil::Utf16ToUtf8(expected));
      EXPECT_EQ(w.sheet.m_PageTargets.IsItemVisible(IDC_TARGETS_PROXY), c.proxyOffered) << error;
      EXPECT_FALSE(w.ButtonEnabled(ui::kIdWizNext));
      // Back clears the text; the next visit tries again.
      ASSERT_TRUE(w.Back());
      EXPECT_EQ(Text(w.sheet.m_PageTargets, IDC_TARGETS_ERROR), "");
      ASSERT_TRUE(w.Next());
      EXPECT_FALSE(w.WaitForTargets());
      w.Cancel();
    });
    EXPECT_FALSE(w.timedOut);
    ::unsetenv(c.variable);
  }
  // Two cases, each loading on two visits: 2 × 2 = 4 queries.
  EXPECT_EQ(service.targets, 4);
}

TEST_F(EntryPagesTest, ConnectionErrorTextComesFromTheServiceInTheUsersLanguage) {
  ::setenv("LUMO_SERVICE_URL", "http://127.0.0.1:9/", 1);
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    EXPECT_FALSE(w.WaitForTargets());
    char16_t expected[RVEPG_ERROR_TEXT_CHARS] = {};
    RVEPG_GetErrorString(RVEPG_ERR_NO_CONNECTION, 0x0409, expected, RVEPG_ERROR_TEXT_CHARS);
    EXPECT_EQ(Text(w.sheet.m_PageTargets, IDC_TARGETS_ERROR), textutil::Utf16ToUtf8(expected));
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// A proxy the library cannot read is not bypassed: the page says so and offers
// the proxy settings, though the service itself is out of reach anyway.
TEST_F(EntryPagesTest, UnusableProxyShowsItsOwnTextAndOffersTheProxySettings) {
  ::setenv("LUMO_SERVICE_URL", "http://127.0.0.1:9/", 1);
  ::setenv("http_proxy", "http://proxy_one.example:3128", 1);
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    // The system proxy is taken without its scheme before the load fails.
    EXPECT_EQ(ProxyOf(w.sheet), "proxy_one.example:3128");
    EXPECT_FALSE(w.WaitForTargets());
    char16_t expected[RVEPG_ERROR_TEXT_CHARS] = {};
    RVEPG_GetErrorString(RVEPG_ERR_PROXY_INVALID, 0x0409, expected, RVEPG_ERROR_TEXT_CHARS);
    EXPECT_EQ(Text(w.sheet.m_PageTargets, IDC_TARGETS_ERROR), textutil::Utf16ToUtf8(expected));
    EXPECT_TRUE(w.sheet.m_PageTargets.IsItemVisible(IDC_TARGETS_PROXY));
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  ::unsetenv("http_proxy");
}

// In page debug mode, the targets page enables Next at once with an empty list and shows the proxy
// button, and the caption is the debug one. Next leads to page 2.0 with szTarget left empty, and
// no service call is made.
TEST_F(EntryPagesTest, PageDebugModeWalksWithoutServiceCalls) {
  Wizard w("DEBUG VERSION");
  w.sheet.m_bDbgPages = true;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    EXPECT_TRUE(w.ButtonEnabled(ui::kIdWizNext));
    EXPECT_TRUE(w.sheet.m_PageTargets.IsItemVisible(IDC_TARGETS_PROXY));
    EXPECT_EQ(w.sheet.m_PageTargets.Combo(IDC_TARGETS_COUNTRY).GetCount(), 0);
    EXPECT_EQ(w.sheet.GetWindowText(), "DEBUG VERSION");
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    EXPECT_EQ(textutil::BufferToUtf8(w.sheet.m_LumoSettings.szTarget, LUMO_TEXT_CHARS), "");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.ServiceCalls(), 0);
}

// The proxy dialog, opened from the target page's button.
class ProxyDialogTest : public EntryPagesTest {
protected:
  // Opens the dialog on `proxy`, runs `script` in it; the dialog's result.
  int RunDialog(Wizard& w, const std::string& proxy, const std::function<void(CPageProxy&)>& script) {
    // The string goes into the sheet's own buffer first, because the dialog works on that buffer
    // and ProxyOf reads it afterwards.
    textutil::CopyBounded(w.sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, proxy);
    CPageProxy dialog(w.sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, &w.sheet.m_PageTargets);
    const uit::ModalRun run = uit::RunModal(dialog, [&] { script(dialog); });
    EXPECT_FALSE(run.timedOut);
    return run.result;
  }
};

TEST_F(ProxyDialogTest, ShowsTheProxyAndWritesTheEditedOneBack) {
  Wizard w;
  w.sheet.m_bDbgPages = true;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    const int result = RunDialog(w, "anna:secret@10.0.0.1:8080", [&](CPageProxy& d) {
      EXPECT_EQ(d.GetWindowText(), "Proxy Settings");
      EXPECT_TRUE(d.IsItemChecked(IDC_PAGEPROXY_CHK_PROXY));
      EXPECT_TRUE(d.IsItemVisible(IDC_PAGEPROXY_IP));
      EXPECT_FALSE(d.IsItemVisible(IDC_PAGEPROXY_IP_TEXT));
      EXPECT_EQ(Text(d, IDC_PAGEPROXY_IP), "10.0.0.1");
      EXPECT_EQ(Text(d, IDC_PAGEPROXY_PORT), "8080");
      EXPECT_EQ(Text(d, IDC_PAGEPROXY_USER), "anna");
      EXPECT_EQ(Text(d, IDC_PAGEPROXY_PASSWORD), "secret");

      ASSERT_TRUE(uit::TypeText(d, IDC_PAGEPROXY_IP, "192.168.1.20"));
      EXPECT_EQ(d.m_strIP, "192  .  168  .  001  .  020");
      ASSERT_TRUE(uit::TypeText(d, IDC_PAGEPROXY_PORT, "3128"));
      // Unticked, the address shows as read-only text and the fields rest.
      ASSERT_TRUE(uit::Click(d, IDC_PAGEPROXY_CHK_PROXY));
      EXPECT_TRUE(d.IsItemVisible(IDC_PAGEPROXY_IP_TEXT));
      EXPECT_EQ(Text(d, IDC_PAGEPROXY_IP_TEXT), "192  .  168  .  001  .  020");
      EXPECT_FALSE(d.IsItemEnabled(IDC_PAGEPROXY_PORT));
      EXPECT_EQ(textutil::Utf16ToUtf8(d.m_szProxy), "");
      ASSERT_TRUE(uit::Click(d, IDC_PAGEPROXY_CHK_PROXY));
      EXPECT_EQ(textutil::Utf16ToUtf8(d.m_szProxy), "anna:secret@192.168.1.20:3128");
      uit::Click(d, ui::kIdOk);
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(ProxyOf(w.sheet), "anna:secret@192.168.1.20:3128");

    // Cancel keeps the string; OK without "use proxy" empties it.
    EXPECT_EQ(RunDialog(w, "10.1.2.3", [](CPageProxy& d) {
      ASSERT_TRUE(uit::TypeText(d, IDC_PAGEPROXY_PORT, "99"));
      uit::Click(d, ui::kIdCancel);
    }), ui::kIdCancel);
    EXPECT_EQ(ProxyOf(w.sheet), "10.1.2.3");
    EXPECT_EQ(RunDialog(w, "10.1.2.3", [](CPageProxy& d) {
      ASSERT_TRUE(uit::Click(d, IDC_PAGEPROXY_CHK_PROXY));
      uit::Click(d, ui::kIdOk);
    }), ui::kIdOk);
    EXPECT_EQ(ProxyOf(w.sheet), "");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// An empty port gives the bare address with no colon. A port of 70000 keeps the dialog open, names
// the field in the text and moves the focus there; so does a user name the settings file cannot
// keep. The port is corrected before the user-name row, so that row fails on the name alone.
TEST_F(ProxyDialogTest, AnEmptyPortIsNoPortAndAFieldThatCannotBeUsedIsNamed) {
  Wizard w;
  w.sheet.m_bDbgPages = true;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    EXPECT_EQ(RunDialog(w, "10.0.0.1:8080", [](CPageProxy& d) {
      ASSERT_TRUE(uit::TypeText(d, IDC_PAGEPROXY_PORT, ""));
      uit::Click(d, ui::kIdOk);
    }), ui::kIdOk);
    EXPECT_EQ(ProxyOf(w.sheet), "10.0.0.1");

    // A port out of range, then a user name the settings file cannot keep: the
    // dialog stays and names the field, which gets the focus.
    EXPECT_EQ(RunDialog(w, "10.0.0.1:8080", [](CPageProxy& d) {
      struct Row { int field; const char* text; const char* label; };
      const Row rows[] = {{IDC_PAGEPROXY_PORT, "70000", "Port"}, {IDC_PAGEPROXY_USER, "\xC5\x82ukasz", "User name"}};
      for (const Row& row : rows) {
        ASSERT_TRUE(uit::TypeText(d, row.field, row.text));
        ASSERT_TRUE(uit::Click(d, ui::kIdOk));
        // IsCreated being true shows that OK did not close the dialog.
        EXPECT_TRUE(d.IsCreated());
        EXPECT_EQ(Text(d, IDC_PAGEPROXY_TEXT), FormatText(LoadString(IDS_PROXY_FIELD_INVALID), row.label));
        EXPECT_EQ(d.Widget()->focusWidget(), d.Control(row.field));
        if (row.field == IDC_PAGEPROXY_PORT) {
          ASSERT_TRUE(uit::TypeText(d, row.field, "3128"));
        }
      }
      uit::Click(d, ui::kIdCancel);
    }), ui::kIdCancel);
    EXPECT_EQ(ProxyOf(w.sheet), "10.0.0.1:8080");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// A host name, or a string too long for the fields, opens with the tick cleared and the user field
// empty. Cancel leaves the string unchanged.
TEST_F(ProxyDialogTest, OpensUntickedOnAHostNameOrAStringTooLongForIt) {
  Wizard w;
  w.sheet.m_bDbgPages = true;
  const std::string longProxy = std::string(120, 'u') + ":pw@10.0.0.1:80";  // 135 characters
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    for (const std::string& proxy : {std::string("proxy.example:3128"), longProxy}) {
      SCOPED_TRACE(proxy);
      RunDialog(w, proxy, [](CPageProxy& d) {
        EXPECT_FALSE(d.IsItemChecked(IDC_PAGEPROXY_CHK_PROXY));
        EXPECT_EQ(Text(d, IDC_PAGEPROXY_USER), "");
        uit::Click(d, ui::kIdCancel);
      });
      EXPECT_EQ(ProxyOf(w.sheet), proxy);
    }
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// After a failed load, the proxy button is shown. Pressing it opens the dialog, the handler
// confirms it with OK, and a second targets query must follow.
TEST_F(ProxyDialogTest, OkAfterAFailedLoadLoadsAgainWithTheNewProxy) {
  ::setenv("LUMO_SERVICE_URL", "http://127.0.0.1:9/", 1);
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    EXPECT_FALSE(w.WaitForTargets());
    ASSERT_TRUE(w.sheet.m_PageTargets.IsItemVisible(IDC_TARGETS_PROXY));
    // The handler is registered before the click because the dialog runs modally, and the click
    // returns only once it has closed.
    uit::OnNextModal([](QWidget* dialog) {
      auto* ok = dialog->findChild<QAbstractButton*>(QString::number(ui::kIdOk));
      ASSERT_NE(ok, nullptr);
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(uit::Click(w.sheet.m_PageTargets, IDC_TARGETS_PROXY));
    // WaitFor polls until the second query has been counted.
    uit::WaitFor([&] { return service.targets == 2; });
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(service.targets, 2);
}

} // namespace
