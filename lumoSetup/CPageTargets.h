// The target page: the service's target systems by country, the chosen one's
// home web site, and the way to the proxy settings when the service cannot be
// reached.
#pragma once

#include <string>

#include "lumoSetup/CPageBase.h"

class CPageTargets : public CPageBase {
public:
  CPageTargets();

  static constexpr int kMaxTargets = RVEPG_MAX_TARGETS;

  LUMO_TARGET m_Targets[kMaxTargets];
  int m_iNbOfTargets = 0;
  bool m_bTargetsLoaded = false;
  std::string m_strHomeWebsite;

  // The country code preferred for a user locale id, "" when there is none.
  static const char* PreferredCountry(std::uint32_t localeId);

protected:
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnSetActive() override;
  void OnTimer(int number) override;
  void OnChange(int id) override;
  bool OnCommand(int id) override;
  int OnWizardNext() override;
  int OnWizardBack() override;

private:
  void LoadTargets();
  void ShowSelectedTarget();
};
