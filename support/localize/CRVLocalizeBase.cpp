/*
 * Implements CRVLocalizeBase string lookup from per-language .lng files, program string resources
 * and framework modules, caching each found string by id. The constructor scans which languages
 * are available before picking the starting language. It tries the exact row, then a row of the
 * same primary language, then a per-language default. GetString tries the sources in one of four
 * orders chosen by SetSourceOrder, and Lookup maps each source to a file read or a resource read.
 * SetLanguage and SetModule empty the cache because they change what a lookup would find.
 * LocalizeDialog applies the strings to a window's title and its children.
 */
#include "support/localize/RVLocalize.h"

#include "platform/profile/Profile.h"
#include "support/localize/LanguageFileType.h"
#include "support/localize/LocalizeSystem.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <sys/stat.h>

namespace {

// Ids from this value up are looked up only in framework modules, never in files or program
// resources.
constexpr std::uint32_t kFrameworkIds = 0xE000;
constexpr std::size_t kPrefixChars = 32;
constexpr std::size_t kResourceChars = 1024;  // at most 1023 characters
constexpr const char* kEnglishFile = "English.lng";
constexpr const char* kNeutralFile = "Neutral.lng";

// Tried after the current language when resources fall back.
constexpr std::uint16_t kResourceFallbacks[] = {0x0809, 0x0409, 0x0000, 0x0400, 0x0800, 0x0407};
// Ids whose presence marks a language as held by the string tables.
constexpr std::uint32_t kProbeIds[] = {0x65, 0x66, 1000, 0x8000};

// Keeps the low 10 bits, so 0x0809 and 0x0409 both give 0x09.
std::uint16_t PrimaryLanguage(std::uint16_t languageId) { return languageId & 0x3FF; }

int RowOf(std::uint16_t languageId) {
  const auto table = RV_LanguageTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].languageId == languageId) return static_cast<int>(i);
  return -1;
}

// Returns the first match in table order, so the order of RV_LanguageTable decides which regional
// row wins.
int RowOfPrimary(std::uint16_t languageId) {
  const auto table = RV_LanguageTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (PrimaryLanguage(table[i].languageId) == PrimaryLanguage(languageId)) return static_cast<int>(i);
  return -1;
}

// The table's file for the language: its own row, else the first of its
// primary language; null when the table has neither.
const char* TableFileName(std::uint16_t languageId) {
  int row = RowOf(languageId);
  if (row < 0) row = RowOfPrimary(languageId);
  return row < 0 ? nullptr : RV_LanguageTable()[static_cast<std::size_t>(row)].fileName;
}

bool FileExists(const std::string& path) {
  // Only regular files count; a directory with the file's name is not a language file.
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "\n", "\t" and "\\" become a blank and that character, so the text keeps its length.
void UnescapeInPlace(std::string& text) {
  // Each pair is handled once, and the index skips its second character. So a backslash,
  // backslash, 'n' becomes a blank, a backslash and a plain 'n'. Other escapes stay as they are.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const char next = text[i + 1];
    const char replacement = next == 'n' ? '\n' : next == 't' ? '\t' : next == '\\' ? '\\' : '\0';
    if (replacement == '\0') continue;
    text[i] = ' ';
    text[i + 1] = replacement;
    ++i;
  }
}

} // namespace

CRVLocalizeSetup CRVLocalizeSetup::FromSystem() {
  CRVLocalizeSetup setup;
  setup.programFolder = localize_system::ProgramFolder();
  setup.threadLanguageId = localize_system::ThreadLanguageId();
  setup.userDefaultUILanguageId = localize_system::UserDefaultUILanguageId();
  setup.frameworkModules = {RV_FrameworkStringModule()};
  return setup;
}

CRVLocalizeBase::CRVLocalizeBase() : CRVLocalizeBase(CRVLocalizeSetup::FromSystem()) {}

CRVLocalizeBase::CRVLocalizeBase(const CRVLocalizeSetup& setup)
    : m_strProgramFolder(setup.programFolder),
      m_wUserDefaultUILanguage(setup.userDefaultUILanguageId),
      m_hModule(setup.module),
      m_FrameworkModules(setup.frameworkModules) {
  // A thread language of 0 means unset, so the user's default UI language is used.
  std::uint16_t language = setup.threadLanguageId != 0 ? setup.threadLanguageId : m_wUserDefaultUILanguage;
  // This must come before choosing, because the availability checks below read m_dwAvailable.
  ScanAvailability();

  int row = RowOf(language);
  if (row < 0) {
    row = RowOfPrimary(language);
    // A language without an exact row takes the id of the first row of its primary language.
    if (row >= 0) language = RV_LanguageTable()[static_cast<std::size_t>(row)].languageId;
  }
  // With no row, or nothing available, a per-primary default is tried. choose keeps the current
  // language when the table lacks the candidate, and primaries not listed keep it unchanged.
  if (row < 0 || m_dwAvailable[static_cast<std::size_t>(row)] == 0) {
    auto choose = [&](std::uint16_t candidate) {
      if (RowOf(candidate) >= 0) language = candidate;
    };
    switch (PrimaryLanguage(language)) {
    case 0x07: choose(0x0407); break;
    // 0x0809 is taken only when it is available. Otherwise 0x0409 is taken, even if it is not
    // available itself.
    case 0x09: choose(IsAvailable(0x0809) ? 0x0809 : 0x0409); break;
    case 0x0A: choose(0x040A); break;
    case 0x0C: choose(0x040C); break;
    case 0x10: choose(0x0410); break;
    case 0x13:
      if (IsAvailable(0x0413)) choose(0x0413);
      break;
    case 0x16: choose(0x0816); break;
    default: break;
    }
  }
  // The call is qualified, so only the base work runs here; during construction a derived override
  // could not run anyway.
  CRVLocalizeBase::SetLanguage(language);
  if (setup.registerFileType) RV_RegisterLanguageFileType();
}

CRVLocalizeBase::~CRVLocalizeBase() = default;

void CRVLocalizeBase::SetLanguage(std::uint16_t languageId) {
  m_wLanguageId = languageId;
  // Cached strings belong to the old language, so they are dropped.
  m_Cache.clear();
  localize_system::SetThreadLanguageId(languageId);
  localize_system::SetCRuntimeLocale(RV_CRuntimeLocaleName(languageId));
}

void CRVLocalizeBase::SetModule(HRVMODULE module, const char* filePrefix) {
  m_hModule = module;
  // The prefix goes in front of every language file name: prefix "App" reads
  // <folder>/AppEnglish.lng.
  m_strFilePrefix = textutil::TruncateToCapacity(filePrefix != nullptr ? filePrefix : "", kPrefixChars);
  m_Cache.clear();
  // What is available depends on both, and the language menu is built from it.
  ScanAvailability();
}

// Orders outside 0..3 become 2 (file, resource, file fallback, resource fallback), since the value
// indexes kOrders.
void CRVLocalizeBase::SetSourceOrder(int order) { m_iSourceOrder = order >= 0 && order <= 3 ? order : 2; }

HRVMODULE CRVLocalizeBase::Module() const { return m_hModule != nullptr ? m_hModule : RV_ProgramStringModule(); }

std::string CRVLocalizeBase::LanguageFilePath(const char* fileName) const {
  return m_strProgramFolder + "/" + m_strFilePrefix + fileName;
}

void CRVLocalizeBase::ScanAvailability() {
  const auto table = RV_LanguageTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Bit 1 means the language's file exists, and bit 2 means the module holds a string for any
    // probe id. 0 means unavailable.
    std::uint32_t bits = FileExists(LanguageFilePath(table[i].fileName)) ? 1 : 0;
    for (std::uint32_t id : kProbeIds)
      if (RV_FindStringResource(Module(), id, table[i].languageId) != nullptr) bits |= 2;
    m_dwAvailable[i] = bits;
  }
}

bool CRVLocalizeBase::IsAvailable(std::uint16_t languageId) const {
  const int row = RowOf(languageId);
  return row >= 0 && m_dwAvailable[static_cast<std::size_t>(row)] != 0;
}

bool CRVLocalizeBase::ReadFromFile(const std::string& fileName, std::uint32_t id, std::string& text) const {
  const std::string path = LanguageFilePath(fileName.c_str());
  if (!FileExists(path)) return false;
  // The key is tried in decimal, then in lower-case hex: id 101 tries "101", then "0x65". An empty
  // value counts as absent.
  for (const std::string& key : {std::to_string(id), textutil::Format("0x%x", id)}) {
    std::optional<std::string> value = platform::profile::GetValue(path, "Strings", key);
    if (value && !value->empty()) {
      text = std::move(*value);
      UnescapeInPlace(text);
      return true;
    }
  }
  return false;
}

bool CRVLocalizeBase::ReadFromResources(std::uint16_t languageId, std::uint32_t id, std::string& text) const {
  const char* found = RV_FindStringResource(Module(), id, languageId);
  if (found == nullptr || found[0] == '\0') return false;
  text = textutil::TruncateToCapacity(found, kResourceChars);
  return true;
}

// Like the system's plain string loading: the current language, then its
// primary language, then English, then whatever the module has.
bool CRVLocalizeBase::ReadFromFramework(std::uint32_t id, std::string& text) const {
  for (HRVMODULE module : m_FrameworkModules) {
    if (module == nullptr) continue;
    // For each module the order is: the current id, every table of the same primary language,
    // 0x0409, then every table. Repeated ids only cost a second lookup. The first module with a
    // non-empty string wins.
    std::vector<std::uint16_t> languages = {m_wLanguageId};
    for (std::size_t i = 0; i < module->count; ++i)
      if (PrimaryLanguage(module->tables[i].languageId) == PrimaryLanguage(m_wLanguageId))
        languages.push_back(module->tables[i].languageId);
    languages.push_back(0x0409);
    for (std::size_t i = 0; i < module->count; ++i) languages.push_back(module->tables[i].languageId);
    for (std::uint16_t language : languages) {
      const char* found = RV_FindStringResource(module, id, language);
      if (found != nullptr && found[0] != '\0') {
        text = textutil::TruncateToCapacity(found, kResourceChars);
        return true;
      }
    }
  }
  return false;
}

bool CRVLocalizeBase::Lookup(Source source, std::uint32_t id, std::string& text) const {
  const char* ownFile = TableFileName(m_wLanguageId);
  // A language without a table row reads the English file as its own, so FileFallback then tries
  // only the neutral file.
  const std::string current = ownFile != nullptr ? ownFile : kEnglishFile;
  switch (source) {
  case Source::File:
    return ReadFromFile(current, id, text);
  case Source::FileFallback:
    for (const char* fallback : {kEnglishFile, kNeutralFile})
      if (current != fallback && ReadFromFile(fallback, id, text)) return true;
    return false;
  case Source::Resource:
    return ReadFromResources(m_wLanguageId, id, text) ||
           (m_wLanguageId == 0x0809 && ReadFromResources(0x0409, id, text));
  case Source::ResourceFallback:
    for (std::uint16_t language : kResourceFallbacks)
      if (language != m_wLanguageId && ReadFromResources(language, id, text)) return true;
    return false;
  }
  return false;
}

std::string CRVLocalizeBase::GetString(std::uint32_t id) {
  // A cache hit skips both the lookup and the fallback trace. Only non-empty strings are cached,
  // so a missing id is searched again on every call.
  if (const auto cached = m_Cache.find(id); cached != m_Cache.end()) return cached->second;

  static constexpr Source kOrders[4][4] = {
      {Source::File, Source::FileFallback, Source::FileFallback, Source::FileFallback},
      {Source::Resource, Source::ResourceFallback, Source::ResourceFallback, Source::ResourceFallback},
      {Source::File, Source::Resource, Source::FileFallback, Source::ResourceFallback},
      {Source::Resource, Source::File, Source::ResourceFallback, Source::FileFallback},
  };
  std::string text;
  bool fromFallback = false;
  if (id < kFrameworkIds) {
    for (Source source : kOrders[m_iSourceOrder]) {
      if (Lookup(source, id, text)) {
        // Strings from a fallback source are traced below as not localized; framework strings
        // never are.
        fromFallback = source == Source::FileFallback || source == Source::ResourceFallback;
        break;
      }
    }
  } else {
    ReadFromFramework(id, text);
  }
  if (text.empty()) return {};

  if (fromFallback) {
    const char* ownFile = TableFileName(m_wLanguageId);
    TracePrint(3, RVDEBUG_CTX_ALL, "RVLOC: %s string NOT LOCALIZED: '%s'\n",
               ownFile != nullptr ? textutil::ToUpperAscii(ownFile).c_str() : "UNKNOWN", text.c_str());
  }
  m_Cache.emplace(id, text);
  return text;
}

int CRVLocalizeBase::GetString(std::uint32_t id, char16_t* buffer, std::size_t capacity) {
  // CopyBounded runs for an empty string too; the result is 1 only when the string is non-empty.
  if (buffer == nullptr || capacity == 0) return 0;
  const std::string text = GetString(id);
  textutil::CopyBounded(buffer, capacity, text);
  return text.empty() ? 0 : 1;
}

void CRVLocalizeBase::LocalizeDialog(IRVLocalizableWindow* window, std::uint32_t titleId) {
  if (window == nullptr || !window->IsWindow()) return;
  if (titleId != 0) {
    if (std::string title = GetString(titleId); !title.empty()) window->SetWindowText(title);
  }
  const int count = window->GetChildCount();
  for (int i = 0; i < count; ++i) {
    // The offset shifts control ids into string ids: with offset 1000, child id 5 reads string
    // 1005.
    const long long id = static_cast<long long>(window->GetChildId(i)) + m_iIdOffset;
    if (id <= 0 || id > 0xFFFFFFFFLL) continue;  // unnamed controls have no text of their own
    if (std::string text = GetString(static_cast<std::uint32_t>(id)); !text.empty()) window->SetChildText(i, text);
  }
}
