// The user-interface language: texts by number from the language files beside
// the program (INI files with one section "Strings") or from the program's
// built-in string tables, with English and the neutral language as fallbacks.
// A text that only a fallback has is reported in the trace log. Used from the
// user-interface thread only.
#pragma once

#include "support/localize/RVStringTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

struct RVLanguageRow {
  std::uint16_t languageId;
  const char* fileName;
};
constexpr std::size_t RV_LANGUAGE_COUNT = 37;
// Row 0 is the neutral language.
std::span<const RVLanguageRow, RV_LANGUAGE_COUNT> RV_LanguageTable();
// The C runtime's name of a language, by its primary language ("german", ...).
const char* RV_CRuntimeLocaleName(std::uint16_t languageId);

// A window whose texts can be set by control id. The dialog framework
// implements it; children are walked from the first to the last.
class IRVLocalizableWindow {
public:
  virtual ~IRVLocalizableWindow() = default;
  virtual bool IsWindow() const = 0;
  virtual void SetWindowText(const std::string& text) = 0;
  virtual int GetChildCount() const = 0;
  virtual int GetChildId(int index) const = 0;
  virtual void SetChildText(int index, const std::string& text) = 0;
};

// What the localiser takes from its surroundings; CRVLocalizeSetup::FromSystem()
// asks the system (the executable's folder, the thread locale, the user's UI
// language, the program's and the framework's string tables).
struct CRVLocalizeSetup {
  std::string programFolder;
  std::uint16_t threadLanguageId = 0;  // 0: the thread has no locale of its own
  std::uint16_t userDefaultUILanguageId = 0;
  HRVMODULE module = nullptr;                // null: the program's own tables
  std::vector<HRVMODULE> frameworkModules;   // for ids from 0xE000, in this order
  bool registerFileType = true;

  static CRVLocalizeSetup FromSystem();
};

class CRVLocalizeBase {
public:
  CRVLocalizeBase();
  explicit CRVLocalizeBase(const CRVLocalizeSetup& setup);
  virtual ~CRVLocalizeBase();
  CRVLocalizeBase(const CRVLocalizeBase&) = delete;
  CRVLocalizeBase& operator=(const CRVLocalizeBase&) = delete;

  // Makes the language current for the thread and the C runtime; empties the cache.
  virtual void SetLanguage(std::uint16_t languageId);
  // Where texts come from: the string tables (null: the program's) and a prefix
  // put before every language file name (32 characters at most).
  virtual void SetModule(HRVMODULE module, const char* filePrefix);

  // The text, or "" when no source has it.
  std::string GetString(std::uint32_t id);
  // Into a buffer of `capacity` characters (cut there); 1 when found.
  int GetString(std::uint32_t id, char16_t* buffer, std::size_t capacity = 1024);
  std::uint16_t GetLanguageId() const { return m_wLanguageId; }
  std::uint16_t GetUserDefaultUILanguageId() const { return m_wUserDefaultUILanguage; }

  // The window's title from titleId (unless 0) and every child's text from its
  // control id plus the id offset; a child without a text keeps its own.
  void LocalizeDialog(IRVLocalizableWindow* window, std::uint32_t titleId);

  // 0 file, file fallback; 1 resource, resource fallback; 2 (default) file,
  // resource, file fallback, resource fallback; 3 resource, file, resource
  // fallback, file fallback.
  void SetSourceOrder(int order);
  void SetIdOffset(int offset) { m_iIdOffset = offset; }
  // Bit 0: the row's language file exists; bit 1: the string tables have the language.
  std::uint32_t GetAvailability(std::size_t row) const { return row < m_dwAvailable.size() ? m_dwAvailable[row] : 0; }

protected:
  void ScanAvailability();
  bool IsAvailable(std::uint16_t languageId) const;

private:
  enum class Source { File, Resource, FileFallback, ResourceFallback };
  bool Lookup(Source source, std::uint32_t id, std::string& text) const;
  bool ReadFromFile(const std::string& fileName, std::uint32_t id, std::string& text) const;
  bool ReadFromResources(std::uint16_t languageId, std::uint32_t id, std::string& text) const;
  bool ReadFromFramework(std::uint32_t id, std::string& text) const;
  std::string LanguageFilePath(const char* fileName) const;
  HRVMODULE Module() const;

  std::string m_strProgramFolder;
  std::uint16_t m_wLanguageId = 0;
  std::uint16_t m_wUserDefaultUILanguage = 0;
  HRVMODULE m_hModule = nullptr;
  std::string m_strFilePrefix;
  int m_iSourceOrder = 2;
  std::array<std::uint32_t, RV_LANGUAGE_COUNT> m_dwAvailable{};
  int m_iIdOffset = 0;
  std::map<std::uint32_t, std::string> m_Cache;
  std::vector<HRVMODULE> m_FrameworkModules;
};

// One entry of the language menu; the command id is the language id.
struct CRVLanguageMenuItem {
  std::uint16_t languageId;
  std::string name;  // the language's own name, first letter upper case
  bool checked;
};

class CRVLocalize : public CRVLocalizeBase {
public:
  CRVLocalize();
  explicit CRVLocalize(const CRVLocalizeSetup& setup);
  ~CRVLocalize() override;

  void SetLanguage(std::uint16_t languageId) override;
  void SetModule(HRVMODULE module, const char* filePrefix) override;

  // Every available language except the neutral one, in table order.
  const std::vector<CRVLanguageMenuItem>& GetLanguageMenu() const;

private:
  void FillLanguageMenu() const;
  void CheckLanguageMenu() const;

  // Filled on first use: the native names cost locale data that a program
  // which never shows the menu should not load at start.
  mutable std::vector<CRVLanguageMenuItem> m_LanguageMenu;
  mutable bool m_bLanguageMenuFilled = false;
};

// The language's own name (for example "Deutsch"; with the region where the
// table has the language twice), first letter upper case; ""
// when the system knows no name for it.
std::string RV_NativeLanguageName(std::uint16_t languageId);

// The program's localiser, made on first use from the system's settings.
CRVLocalize& RV_GetLocalizer();
