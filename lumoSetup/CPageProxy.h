// The proxy settings dialog: edits a proxy string of the form
// [user:password@]a.b.c.d[:port].
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/Dialog.h"

class CPageProxy : public ui::Dialog {
public:
  static constexpr std::size_t kProxyChars = 128;

  // `target` (capacity `targetCapacity` characters) is read now and overwritten
  // when the dialog ends with OK.
  CPageProxy(char16_t* target, std::size_t targetCapacity, ui::Window* parent);

  // "010  .  000  .  000  .  001" for 10.0.0.1.
  static std::string AddressText(std::uint32_t address);

  std::uint32_t m_dwIP = 0;
  int m_nPort = 0;
  std::string m_strIP;
  std::string m_strUser;
  std::string m_strPassword;
  char16_t m_szProxy[kProxyChars] = {};
  char16_t* m_pszTarget;
  std::size_t m_nTargetCapacity;

protected:
  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(int id) override;
  void OnChange(int id) override;
  void OnOK() override;

  void OnBnClickedPageproxyChkProxy();
  // Says which field cannot be used (by its label) and puts the focus there.
  void ShowFieldError(int field);
  void OnIpFieldChangedPageproxyIp();
};
