// Page 3.0: the new account and its confirmed service period; Finish stores.
#pragma once

#include <string>

#include "lumoSetup/CPageBase.h"

class CPage30 : public CPageBase {
public:
  CPage30();

  std::string m_strLogin;
  std::string m_strValidUntil;

protected:
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void OnTimer(int number) override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
};
