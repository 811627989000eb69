// Page 3.1: the existing account and its service period; Finish stores.
#pragma once

#include <string>

#include "lumoSetup/CPageBase.h"

class CPage31 : public CPageBase {
public:
  CPage31();

  std::string m_strLogin;
  std::string m_strValidUntil;

protected:
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
};
