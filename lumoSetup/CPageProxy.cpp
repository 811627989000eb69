#include "lumoSetup/CPageProxy.h"

#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardTemplates.h"
#include "lumoSetup/WizardText.h"
#include "settings/ProxyAndFolders.h"
#include "support/localize/RVLocalize.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/LocalizableWindow.h"

namespace {

constexpr std::size_t kCredentialChars = 128;
constexpr int kFieldIds[] = {IDC_PAGEPROXY_IP, IDC_PAGEPROXY_PORT, IDC_PAGEPROXY_USER, IDC_PAGEPROXY_PASSWORD};

} // namespace

CPageProxy::CPageProxy(char16_t* target, std::size_t targetCapacity, ui::Window* parent)
    : ui::Dialog(IDD_PAGEPROXY, parent), m_pszTarget(target), m_nTargetCapacity(targetCapacity) {
  RegisterWizardTemplates();
  // A string that does not fit the working copy is not taken at all: cut, it
  // could name another proxy.
  if (target && targetCapacity > 0) {
    const std::u16string_view text = textutil::BufferView(target, targetCapacity);
    if (text.size() < kProxyChars) {
      textutil::CopyBounded(m_szProxy, kProxyChars, text);
    }
  }
}

std::string CPageProxy::AddressText(std::uint32_t address) {
  return textutil::Format("%3.3d  .  %3.3d  .  %3.3d  .  %3.3d", int((address >> 24) & 0xFF),
                          int((address >> 16) & 0xFF), int((address >> 8) & 0xFF), int(address & 0xFF));
}

void CPageProxy::DoDataExchange(ui::DataExchange& dx) {
  dx.IpAddress(IDC_PAGEPROXY_IP, m_dwIP);
  dx.Text(IDC_PAGEPROXY_IP_TEXT, m_strIP);
  dx.Text(IDC_PAGEPROXY_PORT, m_nPort);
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

void CPageProxy::OnOK() {
  if (!UpdateData(true)) {
    return;  // the control that holds no valid value has the focus
  }
  if (m_pszTarget && m_nTargetCapacity > 0) {
    char16_t text[kProxyChars] = {};
    bool written = false;
    // Without "use proxy" the string stays empty: no proxy.
    if (IsItemChecked(IDC_PAGEPROXY_CHK_PROXY)) {
      const std::u16string user = textutil::Utf8ToUtf16(m_strUser);
      const std::u16string password = textutil::Utf8ToUtf16(m_strPassword);
      written = RV_ProxyToString(m_dwIP, m_nPort, user.c_str(), password.c_str(), text, kProxyChars);
    }
    textutil::CopyBounded(m_pszTarget, m_nTargetCapacity, written ? std::u16string_view(text) : u"");
  }
  EndDialog(ui::kIdOk);
}
