/*
 * A dialog for editing a proxy string. The constructor copies the caller's target buffer into
 * m_szProxy when it fits. OnInitDialog parses that text into address, port, user and password and
 * sets the "use proxy" check from whether parsing worked. The check handler rebuilds m_szProxy
 * from the fields or empties it, and changes in the address control are mirrored into a text copy.
 * OnOK validates the fields, checks that user and password can be scrambled, builds the proxy
 * string and writes it back to the target before closing; with the check off it writes an empty
 * string instead.
 */
#include "lumoSetup/CPageProxy.h"

#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardTemplates.h"
#include "lumoSetup/WizardText.h"
#include "settings/ProxyAndFolders.h"
#include "settings/ScrambledText.h"
#include "support/localize/RVLocalize.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/LocalizableWindow.h"

namespace {

constexpr std::size_t kCredentialChars = 128;
constexpr int kFieldIds[] = {IDC_PAGEPROXY_IP, IDC_PAGEPROXY_PORT, IDC_PAGEPROXY_USER, IDC_PAGEPROXY_PASSWORD};

struct FieldLabel {
  int field;
  int label;
};
constexpr FieldLabel kLabels[] = {{IDC_PAGEPROXY_IP, IDC_PAGEPROXY_IP_LABEL},
                                  {IDC_PAGEPROXY_PORT, IDC_PAGEPROXY_PORT_LABEL},
                                  {IDC_PAGEPROXY_USER, IDC_PAGEPROXY_USER_LABEL},
                                  {IDC_PAGEPROXY_PASSWORD, IDC_PAGEPROXY_PASSWORD_LABEL}};

// "80" gives true and 80, while "0" and "70000" fail the range check. "123456" is rejected by its
// length before stoi, so it cannot overflow, and "+80" or " 80" fail the digit test.
bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(text);
  return port >= 1 && port <= 65535;
}

// A label as the user reads it: no mnemonic mark, no colon.
std::string Plain(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An ampersand is dropped unless the next character is another ampersand. For example,
    // "&Port:" becomes "Port" and "A&&B" becomes "A&B".
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    out += text[i];
  }
  while (!out.empty() && (out.back() == ':' || out.back() == ' ')) out.pop_back();
  return out;
}

} // namespace

CPageProxy::CPageProxy(char16_t* target, std::size_t targetCapacity, ui::Window* parent)
    : ui::Dialog(IDD_PAGEPROXY, parent), m_pszTarget(target), m_nTargetCapacity(targetCapacity) {
  RegisterWizardTemplates();
  // A string that does not fit the working copy is not taken at all: cut, it
  // could name another proxy.
  if (target && targetCapacity > 0) {
    const std::u16string_view text = textutil::BufferView(target, targetCapacity);
    // Strictly less than kProxyChars leaves room for the terminator; a longer text leaves
    // m_szProxy untouched.
    if (text.size() < kProxyChars) {
      textutil::CopyBounded(m_szProxy, kProxyChars, text);
    }
  }
}

std::string CPageProxy::AddressText(std::uint32_t address) {
  // Each byte is zero-padded to three digits, so 0xC0A80001 gives "192  .  168  .  001  .  001".
  return textutil::Format("%3.3d  .  %3.3d  .  %3.3d  .  %3.3d", int((address >> 24) & 0xFF),
                          int((address >> 16) & 0xFF), int((address >> 8) & 0xFF), int(address & 0xFF));
}

void CPageProxy::DoDataExchange(ui::DataExchange& dx) {
  dx.IpAddress(IDC_PAGEPROXY_IP, m_dwIP);
  dx.Text(IDC_PAGEPROXY_IP_TEXT, m_strIP);
  // An empty port is no port; anything else must be one.
  std::string port = m_nPort > 0 ? std::to_string(m_nPort) : std::string();
  dx.Text(IDC_PAGEPROXY_PORT, port);
  if (dx.SaveAndValidate()) {
    int value = 0;
    // On a bad port, Fail marks the control and m_nPort keeps its old value; an empty field sets
    // m_nPort to 0.
    if (!port.empty() && !ParsePort(port, value)) dx.Fail(IDC_PAGEPROXY_PORT);
    else m_nPort = value;
  }
  dx.Text(IDC_PAGEPROXY_USER, m_strUser);
  dx.Text(IDC_PAGEPROXY_PASSWORD, m_strPassword);
}

bool CPageProxy::OnInitDialog() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: CPageProxy::OnInitDialog()\n");
  ui::Dialog::OnInitDialog();
  ui::LocalizableWindow texts(*this);
  RV_GetLocalizer().LocalizeDialog(&texts, 0);
  SetWindowText(LoadString(IDS_PROXY_TITLE));

  char16_t user[kCredentialChars] = {};
  char16_t password[kCredentialChars] = {};
  std::int32_t port = 0;
  // When parsing fails, the fields keep their values and the check is cleared.
  if (RV_StringToProxy(m_szProxy, &m_dwIP, &port, user, kCredentialChars, password, kCredentialChars)) {
    m_nPort = port;
    m_strUser = textutil::BufferToUtf8(user, kCredentialChars);
    m_strPassword = textutil::BufferToUtf8(password, kCredentialChars);
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: found proxy settings\n");
    CheckItem(IDC_PAGEPROXY_CHK_PROXY, true);
    UpdateData(false);
  } else {
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: could not find proxy settings\n");
    CheckItem(IDC_PAGEPROXY_CHK_PROXY, false);
  }
  // Applies the check's state to the controls and to m_szProxy right away.
  OnBnClickedPageproxyChkProxy();
  return true;
}

bool CPageProxy::OnCommand(int id) {
  if (id == IDC_PAGEPROXY_CHK_PROXY) {
    OnBnClickedPageproxyChkProxy();
    return true;
  }
  return ui::Dialog::OnCommand(id);
}

void CPageProxy::OnChange(int id) {
  if (id == IDC_PAGEPROXY_IP) {
    OnIpFieldChangedPageproxyIp();
  }
}

void CPageProxy::OnBnClickedPageproxyChkProxy() {
  // The fields are read first, so the rebuilt string uses what is on screen.
  UpdateData(true);
  const bool ticked = IsItemChecked(IDC_PAGEPROXY_CHK_PROXY);
  ShowItem(IDC_PAGEPROXY_IP, ticked);
  ShowItem(IDC_PAGEPROXY_IP_TEXT, !ticked);
  for (int id : kFieldIds) {
    EnableItem(id, ticked);
  }
  EnableItem(IDC_PAGEPROXY_IP_TEXT, !ticked);
  if (ticked) {
    const std::u16string user = textutil::Utf8ToUtf16(m_strUser);
    const std::u16string password = textutil::Utf8ToUtf16(m_strPassword);
    if (!RV_ProxyToString(m_dwIP, m_nPort, user.c_str(), password.c_str(), m_szProxy, kProxyChars)) {
      TracePrint(2, RVDEBUG_CTX_WIZARD, "%s invalid proxy settings \n", "CPageProxy::OnBnClickedPageproxyChkProxy");
      // The string is emptied on failure, so no partly built text stays behind.
      m_szProxy[0] = u'\0';
    }
  } else {
    m_szProxy[0] = u'\0';
  }
  UpdateData(false);
}

void CPageProxy::OnIpFieldChangedPageproxyIp() {
  UpdateData(true);
  Ip(IDC_PAGEPROXY_IP).GetAddress(m_dwIP);
  m_strIP = AddressText(m_dwIP);
  // Everything but the address control itself, which the user is typing in:
  // writing it back would fill its blank fields and move the caret.
  SetDlgItemText(IDC_PAGEPROXY_IP_TEXT, m_strIP);
}

void CPageProxy::ShowFieldError(int field) {
  std::string label;
  for (const FieldLabel& row : kLabels) {
    // When no row matches, the label stays empty and the message names no field.
    if (row.field == field) label = Plain(GetDlgItemText(row.label));
  }
  SetDlgItemText(IDC_PAGEPROXY_TEXT, FormatText(LoadString(IDS_PROXY_FIELD_INVALID), label));
  SetItemFocus(field);
}

void CPageProxy::OnOK() {
  // Without "use proxy" nothing of the fields is used.
  const bool ticked = IsItemChecked(IDC_PAGEPROXY_CHK_PROXY);
  // With the check off, a failed read only resets the port, because none of the fields is used.
  if (!UpdateData(true)) {
    if (ticked) {
      ShowFieldError(FailedControl());
      return;
    }
    m_nPort = 0;
  }
  char16_t text[kProxyChars] = {};
  if (ticked) {
    // The settings file keeps the proxy text scrambled in Windows-1252.
    for (const auto& [field, value] : {std::pair{IDC_PAGEPROXY_USER, &m_strUser},
                                       std::pair{IDC_PAGEPROXY_PASSWORD, &m_strPassword}}) {
      // User and password are checked one by one, so the message names the first field whose text
      // cannot be scrambled.
      if (!RV_CanScramble(*value)) {
        ShowFieldError(field);
        return;
      }
    }
    const std::u16string user = textutil::Utf8ToUtf16(m_strUser);
    const std::u16string password = textutil::Utf8ToUtf16(m_strPassword);
    if (!RV_ProxyToString(m_dwIP, m_nPort, user.c_str(), password.c_str(), text, kProxyChars)) {
      // Too long together, or a character the proxy text cannot carry.
      ShowFieldError(m_strPassword.empty() ? IDC_PAGEPROXY_USER : IDC_PAGEPROXY_PASSWORD);
      return;
    }
  }
  if (m_pszTarget && m_nTargetCapacity > 0) {
    // With the check off the target gets an empty string, which clears any proxy it held before.
    textutil::CopyBounded(m_pszTarget, m_nTargetCapacity, ticked ? std::u16string_view(text) : u"");
  }
  EndDialog(ui::kIdOk);
}
