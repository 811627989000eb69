/*
 * Fetches localised texts from the process-wide localiser and fills the TV application's name from
 * the OEM settings into them, without any printf call.
 */
#include "lumoSetup/WizardText.h"

#include "settings/CSettingsOem.h"
#include "support/localize/RVLocalize.h"

std::string LoadString(unsigned id) { return RV_GetLocalizer().GetString(id); }

// For example, "%s of %s, 100%%" with "TV" gives "TV of %s, 100%", because only the first "%s" is
// replaced. A "%" at the end, or one before any other letter, is copied as it is.
std::string FormatText(std::string_view pattern, std::string_view argument) {
  std::string out;
  out.reserve(pattern.size() + argument.size());
  bool substituted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == 's' && !substituted) {
        out += argument;
        substituted = true;
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string LoadStringWithDvrName(unsigned id) { return FormatText(LoadString(id), DvrName()); }

std::string DvrName() { return RV_GetOemSettings().tvApp.strName; }
