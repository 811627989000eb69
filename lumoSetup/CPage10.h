// Page 1.0: create a new account, use an existing one, or use lumo later.
#pragma once

#include "lumoSetup/CPageBase.h"

class CPage10 : public CPageBase {
public:
  CPage10();

  // The control number of the chosen radio button.
  int m_nChoice;

protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
