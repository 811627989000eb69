// Page 2.1: log in with an existing lumo account.
#pragma once

#include <string>

#include "lumoSetup/CPageBase.h"

class CPage21 : public CPageBase {
public:
  CPage21();

  std::string m_strLogin;
  std::string m_strPassword;

  void ResetErrorDisplay();
  // Shows the error with the page's "try again" texts and keeps the page.
  int ShowError(const std::string& text);

protected:
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnSetActive() override;
  void OnChange(int id) override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
