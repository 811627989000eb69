/*
 * Loads the service's target systems shortly after the page is shown, lists them by country,
 * preselects the country for the user's locale and shows the chosen target's home web site.
 * OnSetActive arms TIMER_LOAD_TARGETS unless the targets are already loaded or debug pages are on,
 * and OnTimer turns that into one LoadTargets call, which asks the sheet's GetTargetSystems under
 * a delayed progress dialog. On failure the error text is shown, and for the three network errors
 * the proxy button appears; OK in the proxy dialog arms the timer again for another try. Next
 * copies the shown home web site into the sheet's target and picks the new-account or
 * existing-account page.
 */
#include "lumoSetup/CPageTargets.h"

#include <algorithm>
#include <cstring>

#include "lumoSetup/CPageProxy.h"
#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "platform/locale/Locale.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

namespace {

// The load starts this many milliseconds after activation or after the proxy dialog closes with
// OK, not inside those handlers themselves.
constexpr int kLoadDelayMs = 100;

// Maps the low 16 bits of the user locale id to a country code that LoadTargets compares with each
// target's szCountry text.
struct PreferredCountryRow {
  std::uint32_t localeId;
  const char* country;
};

// Searched in order and the first match wins; several ids may share one country code.
constexpr PreferredCountryRow kPreferredCountries[] = {
    {0x0407, "de"}, {0x0C07, "at"}, {0x0807, "ch"}, {0x0810, "ch"}, {0x100C, "ch"}, {0x0809, "uk"},
    {0x040A, "es"}, {0x0C0A, "es"}, {0x040C, "fr"}, {0x0410, "it"}, {0x0413, "nl"},
};

// Only these codes reveal the proxy button; any other failure shows only its error text.
bool OffersProxy(std::uint32_t code) {
  return code == RVEPG_ERR_NO_CONNECTION || code == RVEPG_ERR_CANNOT_RESOLVE || code == RVEPG_ERR_PROXY_INVALID;
}

} // namespace

// Slots the service does not fill stay all zero.
CPageTargets::CPageTargets() : CPageBase(IDD_PAGETARGETS) { std::memset(m_Targets, 0, sizeof m_Targets); }

// Returns "" rather than null, so LoadTargets can build a std::string from it; "" means no
// preselection.
const char* CPageTargets::PreferredCountry(std::uint32_t localeId) {
  for (const PreferredCountryRow& row : kPreferredCountries) {
    if (row.localeId == localeId) {
      return row.country;
    }
  }
  return "";
}

void CPageTargets::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_TARGETS_HOMEWEBSITE, m_strHomeWebsite); }

bool CPageTargets::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPageTargets::OnSetActive()\n");
  m_pSheet->EnableItem(ui::kIdWizBack, true);
  m_pSheet->ShowItem(ui::kIdWizBack, true);
  // With debug pages, Next and the proxy button are available at once and no load is armed.
  if (m_pSheet->m_bDbgPages) {
    m_pSheet->EnableItem(ui::kIdWizNext, true);
    ShowItem(IDC_TARGETS_PROXY, true);
  } else if (m_bTargetsLoaded) {
    m_pSheet->EnableItem(ui::kIdWizNext, true);
  } else {
    // Next stays disabled until LoadTargets succeeds.
    m_pSheet->EnableItem(ui::kIdWizNext, false);
    SetTimer(TIMER_LOAD_TARGETS, kLoadDelayMs);
  }
  return CPageBase::OnSetActive();
}

void CPageTargets::OnTimer(int number) {
  if (number == TIMER_LOAD_TARGETS) {
    // Killed first so that each arming causes a single load.
    KillTimer(TIMER_LOAD_TARGETS);
    LoadTargets();
  }
}

void CPageTargets::LoadTargets() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: Try to get targets for lumo.\n");
  std::uint32_t result = 0;
  // In: the array's capacity. Out: the number of targets delivered.
  m_iNbOfTargets = kMaxTargets;
  StartDelayedProgress(IDS_PROGRESS_TARGETS,
                       [&] { result = m_pSheet->GetTargetSystems(m_Targets, &m_iNbOfTargets); });
  TracePrint(5, RVDEBUG_CTX_WIZARD, "m_iNbOfTargets=%d\n", m_iNbOfTargets);

  if (result != 0) {
    const std::string text = GetErrorText(result);
    TracePrint(2, RVDEBUG_CTX_WIZARD, "lumo setup wizard: Could not get targets for lumo.\n");
    TracePrint(2, RVDEBUG_CTX_WIZARD, "%s\n", text.c_str());
    // Next stays disabled from OnSetActive, so the page cannot be left forward without targets.
    m_bTargetsLoaded = false;
    SetDlgItemText(IDC_TARGETS_ERROR, text);
    if (OffersProxy(result)) {
      TracePrint(5, RVDEBUG_CTX_WIZARD,
                 "lumo setup wizard: Enable proxy button to change network settings.\n");
      ShowItem(IDC_TARGETS_PROXY, true);
      SetItemFocus(IDC_TARGETS_PROXY);
    }
    return;
  }

  TracePrint(5, RVDEBUG_CTX_WIZARD, "successfully loaded lumo targets\n");
  m_bTargetsLoaded = true;
  SetDlgItemText(IDC_TARGETS_ERROR, "");
  const ui::ComboBox list = Combo(IDC_TARGETS_COUNTRY);
  EnableItem(IDC_TARGETS_COUNTRY, true);
  list.ResetContent();

  // Never more than the array holds, whatever count came back.
  const int count = std::clamp(m_iNbOfTargets, 0, kMaxTargets);
  if (count > 0) {
    const std::string preferred =
        PreferredCountry(platform::locale::GetUserDefaultLCID() & 0xFFFF);
    int remembered = -1;
    for (int i = 0; i < count; ++i) {
      const std::string country = textutil::BufferToUtf8(m_Targets[i].szCountry, LUMO_COUNTRY_CHARS);
      const int entry = list.AddString(country);
      // The entry's position may differ from i, so the item data keeps the array index that
      // ShowSelectedTarget and the preselection search go by.
      list.SetItemData(entry, i);
      // If several targets carry the preferred country, the last one is remembered.
      if (!preferred.empty() && country == preferred) {
        remembered = i;
      }
    }
    // The first entry is the default when no target matches the preferred country.
    list.SetCurSel(0);
    if (remembered >= 0) {
      for (int entry = 0; entry < list.GetCount(); ++entry) {
        if (list.GetItemData(entry) == remembered) {
          list.SetCurSel(entry);
          break;
        }
      }
    }
    ShowSelectedTarget();
  }
  m_pSheet->EnableItem(ui::kIdWizNext, true);
  SetItemFocus(IDC_TARGETS_COUNTRY);  // the page's first field, now that it can be used
}

void CPageTargets::ShowSelectedTarget() {
  const ui::ComboBox list = Combo(IDC_TARGETS_COUNTRY);
  const std::intptr_t index = list.GetItemData(list.GetCurSel());
  // An index outside 0 to count-1 leaves the home web site field as it was.
  if (index < 0 || index >= std::min(m_iNbOfTargets, kMaxTargets)) {
    return;
  }
  m_strHomeWebsite = textutil::BufferToUtf8(m_Targets[index].szHomeWebsite, LUMO_TEXT_CHARS);
  SetDlgItemText(IDC_TARGETS_HOMEWEBSITE, m_strHomeWebsite);
}

void CPageTargets::OnChange(int id) {
  if (id == IDC_TARGETS_COUNTRY) {
    ShowSelectedTarget();
  }
}

bool CPageTargets::OnCommand(int id) {
  if (id != IDC_TARGETS_PROXY) {
    return CPageBase::OnCommand(id);
  }
  // The dialog writes the sheet's szProxy, which GetTargetSystems passes to the service with the
  // rest of m_LumoSettings.
  CPageProxy dialog(m_pSheet->m_LumoSettings.szProxy, LUMO_TEXT_CHARS, this);
  // A retry is armed only after OK, only while no targets are loaded and not in debug mode.
  if (dialog.DoModal() == ui::kIdOk && !m_bTargetsLoaded && !m_pSheet->m_bDbgPages) {
    SetTimer(TIMER_LOAD_TARGETS, kLoadDelayMs);
  }
  return true;
}

int CPageTargets::OnWizardNext() {
  // The home web site text becomes the block's target, cut to LUMO_TEXT_CHARS.
  textutil::CopyBounded(m_pSheet->m_LumoSettings.szTarget, LUMO_TEXT_CHARS, m_strHomeWebsite);
  return m_pSheet->m_bNewAccount ? IDD_PAGE20 : IDD_PAGE21;
}

int CPageTargets::OnWizardBack() {
  // The previous page finds Next enabled even if this page left it disabled after a failed load.
  m_pSheet->EnableItem(ui::kIdWizNext, true);
  SetDlgItemText(IDC_TARGETS_ERROR, "");
  return IDD_PAGE10;
}
