/*
 * Finds the help file for the localizer's language next to the executable and opens it. Opening
 * goes through the opener set by SetHelpOpener, else the system's default program, and a failure
 * is traced and returned as false.
 */
#include "lumoSetup/WizardHelp.h"

#include <sys/stat.h>

#include <utility>

#include "platform/folders/Folders.h"
#include "support/localize/RVLocalize.h"
#include "support/trace/RVTrace.h"
#include "ui/Shell.h"

namespace {

struct LanguageCode {
  std::uint16_t id;
  const char* code;
};

constexpr LanguageCode kLanguageCodes[] = {
    {1025, "ara"}, {1026, "bul"}, {1027, "cat"}, {1028, "zho"}, {1029, "ces"}, {1030, "dan"},
    {1031, "deu"}, {1032, "ell"}, {1033, "eng"}, {1034, "esl"}, {1035, "fin"}, {1036, "fra"},
    {1037, "heb"}, {1038, "hun"}, {1040, "ita"}, {1041, "jpn"}, {1042, "kor"}, {1043, "nla"},
    {1044, "nor"}, {1045, "pol"}, {1048, "rum"}, {1049, "rus"}, {1050, "hrv"}, {1051, "slk"},
    {1053, "sve"}, {1055, "tur"}, {1057, "ind"}, {1059, "bel"}, {1060, "slv"}, {1061, "est"},
    {1062, "lav"}, {1063, "lit"}, {1066, "vie"}, {2052, "zho"}, {2057, "eng"}, {2070, "por"},
};

// Empty until SetHelpOpener gives it a value; OpenHelp tests it on each call.
HelpOpener& Opener() {
  static HelpOpener opener;
  return opener;
}

// Only a regular file counts; a directory with a matching name does not.
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

const char* GetLanguageCode(std::uint16_t languageId) {
  for (const LanguageCode& row : kLanguageCodes) {
    if (row.id == languageId) {
      return row.code;
    }
  }
  return nullptr;
}

std::string HelpFilePath(std::uint16_t languageId, const std::string& programPath) {
  std::string base = programPath;
  // The extension is dropped only when the last dot follows the last slash: "/opt/prog.bin" gives
  // "/opt/prog", while "/opt/a.d/prog" stays whole.
  const std::size_t slash = base.rfind('/');
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    base.erase(dot);
  }
  // The language itself, else its main form (Swiss German reads German), else English.
  const char* code = GetLanguageCode(languageId);
  // 2055 is not in the table; 2055 & 0x3FF is 7, and 0x400 | 7 is 1031, which is.
  if (code == nullptr) code = GetLanguageCode(static_cast<std::uint16_t>(0x0400 | (languageId & 0x3FF)));
  // Linux desktops have no viewer for compiled help; the pages ship as HTML.
  for (const char* candidate : {code, "eng"}) {
    if (candidate == nullptr) continue;
    for (const char* suffix : {".chm", ".html"}) {
      const std::string file = base + "_" + candidate + suffix;
      if (IsFile(file)) return file;
    }
  }
  // Returned even when no such file exists, so the opener fails and OpenHelp reports false.
  return base + "_eng.html";
}

bool OpenHelp() {
  const std::string file =
      HelpFilePath(RV_GetLocalizer().GetLanguageId(), platform::folders::ExecutablePath());
  const std::string folder = platform::folders::ExecutableFolder();
  const bool opened = Opener() ? Opener()(file, folder) : ui::OpenWithDefaultProgram(file, folder);
  if (!opened) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "OpenHelp() - could not open %s\n", file.c_str());
  }
  return opened;
}

// An opener that tests false brings back the system's default program.
void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }
