// Page 2.0: create a new lumo account.
#pragma once

#include <string>

#include "lumoSetup/CPageBase.h"

class CPage20 : public CPageBase {
public:
  CPage20();

  std::string m_strLogin;
  std::string m_strPassword;
  std::string m_strPassword2;
  std::string m_strEmail;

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
