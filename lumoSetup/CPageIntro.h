// The intro page: what lumo brings, shown beside the watermark.
#pragma once

#include "lumoSetup/CPageBase.h"

class CPageIntro : public CPageBase {
public:
  CPageIntro();

protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
