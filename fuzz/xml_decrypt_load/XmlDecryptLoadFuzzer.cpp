// OEM.xml arrives from the installation folder and may be anything: a damaged
// cipher, a plain file, a hostile document. The first byte picks what the
// rest is: raw file bytes for the decrypt-and-load path, or a plaintext that is
// encrypted first, so the parser and the OEM reading see real documents too.
#include "settings/CSettingsOem.h"
#include "support/xml/CBlowFish.h"
#include "support/xml/CRVXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void LoadLikeThePrograms(std::string_view cipher) {
  std::string text;
  if (!CBlowFish::DecryptText(RV_XmlDefaultKey(), cipher, text)) return;
  const RVXmlDocument doc = CRVXml::LoadXmlText(text);
  if (!doc) return;
  CSettingsOem oem("");
  if (oem.LoadFromDocument(doc) == 1) {
    const OEM_SETTINGS& s = oem.GetSettings();
    if (s.iLumoMode != 1 || s.iFileBrowserMode != 2) std::abort();
    if (s.strCompanyShort.size() > 4 * 127 || s.strHomepage.size() > 4 * 255) std::abort();
  }
  // What was read must be written back in a form that reads again.
  std::string saved;
  if (!CRVXml::GetXmlText(doc, saved) || !CRVXml::LoadXmlText(saved)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      LoadLikeThePrograms(rest);
      break;
    case 1: {
      std::string cipher;
      if (CBlowFish::EncryptText(RV_XmlDefaultKey(), rest, cipher)) LoadLikeThePrograms(cipher);
      break;
    }
    default:
      // A plain file's bytes, with encoding detection.
      if (const RVXmlDocument doc = CRVXml::LoadXmlData(rest)) {
        std::string saved;
        if (!CRVXml::GetXmlText(doc, saved) || !CRVXml::LoadXmlText(saved)) std::abort();
      }
      break;
  }
  return 0;
}
