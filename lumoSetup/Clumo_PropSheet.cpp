#include "lumoSetup/Clumo_PropSheet.h"

#include <QIcon>
#include <QWidget>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lumoSetup/LumoService.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardHelp.h"
#include "lumoSetup/WizardTemplates.h"
#include "lumoSetup/WizardText.h"
#include "platform/folders/Folders.h"
#include "platform/winmsg/WinMsg.h"
#include "settings/CSettingsContainer.h"
#include "settings/ProxyAndFolders.h"
#include "settings/ScrambledText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

namespace {

constexpr char kBannerFile[] = "lumo_Wizard_Banner.bmp";
// The resource name carries the same number as IDB_HEADER.
constexpr char kHeaderBitmap[] = ":/lumoSetup/131.png";
constexpr char kProductIcon[] = ":/lumoSetup/lumo_Wizard.svg";
constexpr char16_t kProduct[] = u"55";
// The proxy text every new block starts with; CanStoreAccount checks it with the login and
// password.
constexpr char16_t kInitialProxy[] = u"0.0.0.0";
// FormatValidUntil cuts its text to this many characters.
constexpr std::size_t kValidUntilChars = 128;
// Each caption is the string whose number equals the button's id.
constexpr int kButtonIds[] = {ui::kIdWizBack, ui::kIdWizNext, ui::kIdWizFinish, ui::kIdCancel, ui::kIdHelp};

struct PageRow {
  CPageBase* page;
  bool headerTitle;
  unsigned subTitle;  // 0: none
};

} // namespace

// The header bitmap is compiled into the program (Qt resources may not be
// initialised inside a namespace).
static void InitBitmapResources() { Q_INIT_RESOURCE(lumoSetup_bitmaps); }

Clumo_PropSheet::Clumo_PropSheet(const std::string& caption, ui::Window* parent, int startPage)
    : ui::PropertySheet(caption, parent, startPage) {
  RegisterWizardTemplates();
  InitBitmapResources();
  // Zeroed first, so every field and character the wizard does not fill stays zero.
  std::memset(&m_LumoSettings, 0, sizeof m_LumoSettings);
  textutil::CopyBounded(m_LumoSettings.szProxy, LUMO_TEXT_CHARS, kInitialProxy);

  // The order of the sheet; the first page is shown first.
  const PageRow pages[] = {
      {&m_PageIntro, false, 0},
      {&m_Page10, true, 0},
      {&m_PageTargets, true, IDS_SUBTITLE_TARGETS},
      {&m_Page20, true, IDS_SUBTITLE_NEW},
      {&m_Page21, true, IDS_SUBTITLE_EXISTING},
      {&m_Page30, true, IDS_SUBTITLE_NEW},
      {&m_Page31, true, IDS_SUBTITLE_EXISTING},
  };
  const std::string headerTitle = LoadStringWithDvrName(IDS_HEADER_TITLE);
  for (const PageRow& row : pages) {
    CPageBase& page = *row.page;
    page.SetHasHelp(true);
    page.SetTitle(caption);
    // An empty header title for rows marked false, the intro page among them.
    page.SetHeaderTitle(row.headerTitle ? headerTitle : std::string());
    page.SetHeaderSubTitle(row.subTitle ? LoadString(row.subTitle) : std::string());
    AddPage(&page);
  }
  m_PageIntro.SetExterior(true);

  SetWatermark(platform::folders::ExecutableFolder() + "/" + kBannerFile);
  SetHeaderBitmap(kHeaderBitmap);
}

Clumo_PropSheet::~Clumo_PropSheet() = default;

bool Clumo_PropSheet::OnInitDialog() {
  // Cleared on each dialog start, so InitLumoOnce opens the library again if the sheet is shown
  // again.
  m_bLumoInitialised = false;
  textutil::CopyBounded(m_LumoSettings.szProduct, LUMO_TEXT_CHARS, kProduct);
  for (int id : kButtonIds) {
    SetDlgItemText(id, LoadString(static_cast<unsigned>(id)));
  }
  Widget()->setWindowIcon(QIcon(kProductIcon));
  return ui::PropertySheet::OnInitDialog();
}

void Clumo_PropSheet::InitLumoOnce() {
  // Only the first call after OnInitDialog reaches the library.
  if (m_bLumoInitialised) return;
  m_bLumoInitialised = true;
  LumoService().InitLumo();  // a failure shows on the calls that need the service
}

bool Clumo_PropSheet::OnCommand(int id) {
  if (id == ui::kCommandHelp) {
    OpenHelp();
    return true;
  }
  return ui::PropertySheet::OnCommand(id);
}

void Clumo_PropSheet::OnSystemClose() {
  ui::PropertySheet::OnSystemClose();
  // The library is closed after the sheet has handled the close.
  LumoService().CloseLumo();
}

std::uint32_t Clumo_PropSheet::GetTargetSystems(LUMO_TARGET* targets, int* count) {
  CRVTraceFunction trace(6, RVDEBUG_CTX_WIZARD, "Clumo_PropSheet::GetTargetSystems");
  // Copied through an int32_t because the service takes that type; the delivered count is written
  // back.
  std::int32_t n = *count;
  const std::uint32_t result = LumoService().GetTargetSystems(m_LumoSettings, targets, &n);
  *count = n;
  return result;
}

std::uint32_t Clumo_PropSheet::QueryServicePeriod(std::int64_t* validUntil) {
  return LumoService().GetServicePeriod(validUntil);
}

void Clumo_PropSheet::SetServicePeriod(std::uint32_t result, std::int64_t validUntil) {
  // A non-zero result gives the IDS_PERIOD_UNKNOWN text instead of a date.
  m_strValidUntil = result == 0 ? FormatValidUntil(validUntil) : LoadString(IDS_PERIOD_UNKNOWN);
}

std::uint32_t Clumo_PropSheet::GetServicePeriod() {
  std::int64_t validUntil = 0;
  const std::uint32_t result = QueryServicePeriod(&validUntil);
  SetServicePeriod(result, validUntil);
  return result;
}

std::string Clumo_PropSheet::FormatValidUntil(std::int64_t validUntil) {
  const std::time_t t = static_cast<std::time_t>(validUntil);
  std::tm local{};
  // A time that localtime_r cannot convert gives "".
  if (!localtime_r(&t, &local)) {
    return {};
  }
  char buffer[512];
  // strftime returns 0 when the text does not fit, which also gives "".
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%c", &local);
  std::string text(buffer, length);
  // A locale with a legacy encoding would hand us bytes that are not UTF-8.
  if (!textutil::IsValidUtf8(text)) {
    text = textutil::Cp1252ToUtf8(text);
  }
  return textutil::TruncateToCapacity(text, kValidUntilChars);
}

std::u16string Clumo_PropSheet::AccountKey() {
  const char* key = std::getenv("LUMO_ACCOUNT_KEY");
  // An empty LUMO_ACCOUNT_KEY counts as unset.
  return key && *key ? textutil::Utf8ToUtf16(key) : std::u16string(RVEPG_DEFAULT_ACCOUNT_KEY);
}

std::uint32_t Clumo_PropSheet::CreateAccount() {
  return LumoService().CreateLumoAccount(m_LumoSettings, AccountKey().c_str());
}

void Clumo_PropSheet::GetSystemProxyString(char16_t* out, int size) {
  // Null or a non-positive size writes nothing.
  if (!out || size <= 0) {
    return;
  }
  // Emptied first, so a missing or disabled proxy leaves "".
  out[0] = u'\0';
  RV_SYSTEM_PROXY proxy{};
  // Only a lookup that succeeds and sets bFound to exactly 1 gives text.
  if (GetSystemProxy(&proxy) && proxy.bFound == 1) {
    const std::string host = textutil::BufferToUtf8(proxy.szHost, RV_PROXY_HOST_CAPACITY);
    textutil::CopyBounded(out, static_cast<std::size_t>(size), textutil::Format("%s:%d", host.c_str(), proxy.iPort));
  }
}

bool Clumo_PropSheet::CanStoreAccount(const std::string& login, const std::string& password) const {
  return RV_CanScramble(login) && RV_CanScramble(password) &&
         RV_CanScramble(textutil::BufferToUtf8(m_LumoSettings.szProxy, LUMO_TEXT_CHARS));
}

bool Clumo_PropSheet::StoreSettings() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: store settings into NorvelDVR.ini.\n");
  // Loads the current file, so every other setting keeps its value.
  CSettingsContainer container(0, 1);
  RV_SETTINGS_LUMO& lumo = container.Settings().lumo;
  // The whole block replaces the stored one; the container's other settings keep their loaded
  // values.
  std::memcpy(&lumo.settings, &m_LumoSettings, sizeof m_LumoSettings);
  lumo.bEnable = 1;
  // Any result other than 1 counts as failure, and no message is posted.
  if (container.SaveSettings() != 1) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "lumo setup wizard: the settings could not be stored.\n");
    return false;
  }
  // Posted only when such a window exists; its absence still counts as success.
  if (const auto window = platform::winmsg::FindWindowByTitle(DvrName())) {
    platform::winmsg::PostMessage(*window, WM_LUMO_SETTINGS_CHANGED, 0, 0);
  }
  return true;
}
