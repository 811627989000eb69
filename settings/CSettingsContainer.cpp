/*
 * Builds, loads and saves the container's settings records, all driven by one key table.
 * Construction fills m_Defaults from the fixed table defaults plus values taken from the
 * environment, picks the INI path, then reads the file and validates it or copies the defaults.
 * ReadSettings reads every row through one batch into m_Settings and snapshots the result in
 * m_Loaded. SaveSettings compares m_Settings with that snapshot, queues only changed or missing
 * keys in a batch, and commits them once, and only if every write succeeded. A file found damaged
 * while reading is moved aside before any save or reset replaces it.
 */
#include "settings/CSettingsContainer.h"

#include "platform/files/Files.h"
#include "platform/folders/Folders.h"
#include "platform/profile/Profile.h"
#include "settings/SettingsGeometry.h"
#include "settings/SettingsKeyTable.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::profile::Batch;

// Joined to the guide folder in FillDefaults to give the database path.
constexpr const char* kDatabaseFile = "rvdvbepg21.db";
constexpr std::int32_t kMHzProfile1 = 2000;  // below: profile 2
constexpr std::int32_t kMHzProfile0 = 2500;  // below: profile 1, else 0

// An empty path short-circuits before stat; a failed stat (missing or inaccessible) also gives
// false.
bool IsDirectory(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The table gives only an untyped field address, so ints are copied byte-wise rather than
// dereferenced as int32_t.
void SetInt(void* field, std::int32_t value) { std::memcpy(field, &value, sizeof(value)); }
std::int32_t GetInt(const void* field) {
  std::int32_t value;
  std::memcpy(&value, field, sizeof(value));
  return value;
}
// Truncates to the row's capacity.
void SetText(void* field, const RVSettingsKey& row, std::string_view utf8) {
  textutil::CopyBounded(static_cast<char16_t*>(field), row.Capacity(), utf8);
}

// The program folder wins; e.g. an empty program folder and an executable folder "/opt/rv" give
// "/opt/rv/Profiles".
std::string ProfileFolder(const CSettingsEnvironment& env) {
  return (env.strProgramFolder.empty() ? env.strExecutableFolder : env.strProgramFolder) + "/Profiles";
}

// 720 x 540 at top 50, centred horizontally; a desktop spanning 0..1920 gives {600, 50, 1320,
// 590}. A desktop narrower than 720 puts the left edge before desk.left.
RV_RECT DisplayWindowDefault(const CSettingsEnvironment& env) {
  const RV_RECT desk = RV_DesktopRect(env.screen);
  const std::int32_t left = desk.left + (desk.right - desk.left - 720) / 2;
  return RV_RECT{left, 50, left + 720, 50 + 540};
}

// 401 x 195, centred, 10 below the display window; on a 0..1920 desktop left is 1519 / 2 = 759 and
// top 590 + 10, giving {759, 600, 1160, 795}.
RV_RECT ControlWindowDefault(const CSettingsEnvironment& env) {
  const RV_RECT desk = RV_DesktopRect(env.screen);
  const std::int32_t left = desk.left + (desk.right - desk.left - 401) / 2;
  const std::int32_t top = DisplayWindowDefault(env).bottom + 10;
  return RV_RECT{left, top, left + 401, top + 195};
}

} // namespace

CSettingsContainer::CSettingsContainer(int saveOnDestroy, int loadFromFile)
    : CSettingsContainer(saveOnDestroy, loadFromFile, CSettingsEnvironment::FromSystem()) {}

CSettingsContainer::CSettingsContainer(int saveOnDestroy, int loadFromFile, CSettingsEnvironment environment)
    : m_Environment(std::move(environment)) {
  // A base-class member, so it is set in the body and not in the initialiser list.
  m_bSaveOnDestroy = saveOnDestroy;
  Construct(loadFromFile);
}

void CSettingsContainer::Construct(int loadFromFile) {
  // Both records are copied over whole below: the defaults by FillDefaults, the
  // settings from the defaults.
  SetDefaults();
  // The environment's path wins; otherwise GetIniFilePath is asked, and on failure the path stays
  // empty, which makes SaveSettings return 0.
  std::string path = m_Environment.strIniPath;
  if (path.empty() && !GetIniFilePath(path, true)) path.clear();
  SetIniPath(std::move(path));
  // Only exactly 1 loads; any other value, 0 or not, takes the defaults branch.
  if (loadFromFile == 1) {
    TracePrint(5, RVDEBUG_CTX_SETTINGS, "%s() - Loading settings from %s\n", "CSettingsContainer::CSettingsContainer",
               m_szIniPath.c_str());
    LoadSettings();
  } else {
    TracePrint(5, RVDEBUG_CTX_SETTINGS, "%s() - Using default settings\n", "CSettingsContainer::CSettingsContainer");
    // m_Loaded and m_bLoaded stay untouched here, so the first save writes every key.
    std::memcpy(&m_Settings, &m_Defaults, sizeof(m_Settings));
  }
}

CSettingsContainer::~CSettingsContainer() {
  // Only exactly 1 saves; the result of the save is ignored and the flag is cleared after it.
  if (m_bSaveOnDestroy == 1) {
    SaveSettings();
    m_bSaveOnDestroy = 0;
  }
}

// Categories 0, 1 and 2 have their own skin; any other value, negative included, gets "Default".
const char* CSettingsContainer::DefaultSkinForCategory(std::int32_t category) {
  switch (category) {
    case 0: return "DefaultBasic";
    case 1: return "DefaultClassic";
    case 2: return "DefaultPremium";
    default: return "Default";
  }
}

int CSettingsContainer::SetDefaults() {
  FillDefaults(m_Defaults);
  return 1;
}

int CSettingsContainer::SetLiveDefaults() {
  FillDefaults(m_Settings);
  return 1;
}

namespace {

// The defaults that do not depend on the system, made once.
const RV_SETTINGS& FixedDefaults() {
  // Built once on first call and never freed; the record is zeroed first, so rect rows and any
  // field not in the table stay zero until FillDefaults or a read fills them.
  static const RV_SETTINGS* fixed = [] {
    auto* record = new RV_SETTINGS;
    std::memset(record, 0, sizeof(*record));
    for (const RVSettingsKey& row : RV_SettingsKeys()) {
      void* field = RV_KeyField(*record, row);
      switch (row.type) {
        case RVKeyType::Int:
        case RVKeyType::Bool: SetInt(field, row.defInt); break;
        // Any non-zero table default becomes 1.
        case RVKeyType::ByteBool: *static_cast<std::uint8_t*>(field) = row.defInt != 0 ? 1 : 0; break;
        case RVKeyType::Text:
        case RVKeyType::Scrambled:
          textutil::CopyBounded(static_cast<char16_t*>(field), row.Capacity(), std::u16string_view(row.defText));
          break;
        case RVKeyType::Rect: break;
      }
    }
    return record;
  }();
  return *fixed;
}

} // namespace

void CSettingsContainer::FillDefaults(RV_SETTINGS& record) {
  using S = RVSysDefault;
  const CSettingsEnvironment& env = m_Environment;
  // The fixed defaults are copied first; only rows with a system default are overwritten after it.
  std::memcpy(&record, &FixedDefaults(), sizeof(record));
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    if (row.sys == S::None) continue;
    void* field = RV_KeyField(record, row);
    switch (row.sys) {
      case S::None: break;
      case S::SkinForCategory: SetText(field, row, DefaultSkinForCategory(env.iOemCategory)); break;
      case S::UILanguage: SetInt(field, env.wUILanguage); break;
      case S::AffinityMask: SetInt(field, static_cast<std::int32_t>(env.dwAffinityMask)); break;
      // A geo id of zero or below falls back to 244.
      case S::GeoId: SetInt(field, env.iGeoId > 0 ? env.iGeoId : 244); break;
      // Reads the value already in the record, that is iStreamLanguage1's default: 2057 there
      // gives 1031, anything else gives 2057, so the two never match.
      case S::StreamLanguage2: SetInt(field, record.main.iStreamLanguage1 == 2057 ? 1031 : 2057); break;
      // The rect cases write the named fields directly rather than through the row's field
      // address.
      case S::ControlWindowRect: record.controlWindow.rcWindow = ControlWindowDefault(env); break;
      case S::DisplayWindowRect: record.displayWindow.rcWindow = DisplayWindowDefault(env); break;
      case S::Frame: SetInt(field, env.bWindows61OrLater ? 1 : 0); break;
      case S::AspectRatioHorz:
      case S::AspectRatioVert: {
        int horz = 4, vert = 3;
        // Both aspect rows use the first monitor's size; with no monitors they stay 4:3.
        if (!env.screen.monitors.empty()) {
          const RV_RECT& rc = env.screen.monitors.front().rcMonitor;
          RV_AspectRatioFromResolution(rc.right - rc.left, rc.bottom - rc.top, &horz, &vert);
        }
        SetInt(field, row.sys == S::AspectRatioHorz ? horz : vert);
        break;
      }
      case S::SystemProxy: {
        const RV_SYSTEM_PROXY& proxy = env.systemProxy;
        const std::string host = textutil::BufferToUtf8(proxy.szHost, RV_PROXY_HOST_CAPACITY);
        // Only bFound exactly 1 gives "host:port", e.g. host "proxy" and port 8080 give
        // "proxy:8080"; otherwise the text is empty.
        SetText(field, row, proxy.bFound == 1 ? textutil::Format("%s:%d", host.c_str(), proxy.iPort) : "");
        break;
      }
      case S::SystemProxyEnabled: *static_cast<std::uint8_t*>(field) = env.systemProxy.bFound == 1 ? 1 : 0; break;
      case S::PatchPmt: SetInt(field, env.wUILanguage == 1040 ? 1 : 0); break;
      case S::DocumentsFolder: SetText(field, row, env.strDocumentsFolder); break;
      case S::Details: SetInt(field, env.bWindowsVersion60 ? 0 : 1); break;
      case S::WmvProfile: SetText(field, row, ProfileFolder(env) + "/WM7_3000.prx"); break;
      case S::EnableOtherRecordFormats: SetInt(field, env.iOemCategory == 1 ? 1 : 0); break;
      case S::WmaProfile: SetText(field, row, ProfileFolder(env) + "/WMPRO10_192.prx"); break;
      case S::PicturesFolder: SetText(field, row, env.strPicturesFolder); break;
      case S::MmsProfile: SetText(field, row, ProfileFolder(env) + "/VC1_00500.prx"); break;
      case S::AurelServiceName: SetText(field, row, "PSD: " + env.strComputerName); break;
      case S::MpegCurProfile: {
        // Widened before comparing; e.g. 1800 MHz gives 2, 2200 gives 1, 2500 and above give 0.
        const auto mhz = static_cast<std::int64_t>(env.dwProcessorMHz);
        SetInt(field, mhz < kMHzProfile1 ? 2 : mhz < kMHzProfile0 ? 1 : 0);
        break;
      }
      case S::TelnetUser: SetText(field, row, env.strTelnetUser); break;
      case S::TelnetPassword: SetText(field, row, env.strTelnetPassword); break;
    }
  }
  // Not a key: where the guide database lies.
  if (!env.strEpgDatabaseFolder.empty()) {
    // All users' guide database: every user reads it.
    if (!platform::folders::CreateFolderTree(env.strEpgDatabaseFolder, 0755))
      TracePrint(3, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::SetDefaults() - cannot create %s\n",
                 env.strEpgDatabaseFolder.c_str());
    // The path is stored even when the folder could not be created, truncated to RV_SETTINGS_PATH.
    textutil::CopyBounded(record.dvbEpgDb.szDatabasePath, RV_SETTINGS_PATH,
                          env.strEpgDatabaseFolder + "/" + kDatabaseFile);
  }
}

// The key text comes from the given record. In ReadSettings that record is still being filled in
// table order, so a login or user field gives its file value only when its row comes before the
// secret's; otherwise its default is used.
std::u16string CSettingsContainer::ScrambleKeyText(const RV_SETTINGS& record, const RVSettingsKey& row) const {
  switch (row.scrambleKey) {
    case RVScrambleKey::LumoLogin:
      return std::u16string(textutil::BufferView(record.lumo.settings.szLogin, RV_SETTINGS_TEXT));
    case RVScrambleKey::AurelUser: return std::u16string(textutil::BufferView(record.aurel.szUser, RV_SETTINGS_TEXT));
    case RVScrambleKey::ProxyKey: return textutil::Utf8ToUtf16(m_Environment.strProxyScrambleKey);
    case RVScrambleKey::None: break;
  }
  // Rows without a scramble key get an empty key text.
  return {};
}

void CSettingsContainer::ReadSettings() {
  // Starting from the defaults lets every missing or unreadable key keep its default.
  std::memcpy(&m_Settings, &m_Defaults, sizeof(m_Settings));
  m_strLoadProblem.clear();
  // A damaged file is still read; the kept message later makes a save or reset move the file aside
  // instead of overwriting it.
  if (const std::optional<std::string> damage = platform::profile::FindDamage(m_szIniPath)) {
    m_strLoadProblem = m_szIniPath + ": " + *damage;
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::ReadSettings() - %s; only what could be read of it is used\n",
               m_strLoadProblem.c_str());
  }
  // The file is read once into the batch; every key below is looked up in it.
  const Batch batch(m_szIniPath);
  // The table lists keys section by section: each section is looked up once.
  std::optional<IniSection> ini;
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    // Save-only rows are never read, and skin rows keep their default while skins are off.
    if (row.Has(RV_KEY_SAVE_ONLY) || (row.Has(RV_KEY_SKIN) && !SkinsEnabled())) continue;
    // A new lookup happens only when the section changes, so a section repeated later in the table
    // is simply looked up again.
    if (!ini || ini->name != row.section) ini.emplace(batch, row.section);
    void* field = RV_KeyField(m_Settings, row);
    const void* def = RV_KeyField(m_Defaults, row);
    switch (row.type) {
      case RVKeyType::Text:
        ReadString(*ini, row.key, static_cast<const char16_t*>(def), static_cast<char16_t*>(field),
                   row.Capacity());
        break;
      case RVKeyType::Scrambled: {
        const std::u16string keyText = ScrambleKeyText(m_Settings, row);
        ReadScrambledString(*ini, row.key, static_cast<const char16_t*>(def), keyText.c_str(),
                            static_cast<char16_t*>(field), row.Capacity());
        break;
      }
      case RVKeyType::Int: ReadInt(*ini, row.key, GetInt(def), static_cast<std::int32_t*>(field)); break;
      case RVKeyType::Bool: ReadBool(*ini, row.key, GetInt(def), static_cast<std::int32_t*>(field)); break;
      case RVKeyType::ByteBool:
        ReadByteBool(*ini, row.key, *static_cast<const std::uint8_t*>(def),
                     static_cast<std::uint8_t*>(field));
        break;
      case RVKeyType::Rect:
        ReadRect(*ini, row.key, static_cast<const RV_RECT*>(def), static_cast<RV_RECT*>(field));
        break;
    }
    // Folder rows whose value (read or default) is not an existing directory are replaced by a
    // folder chosen in the order of the comment below.
    if (row.readRule != RVReadRule::None) {
      auto* text = static_cast<char16_t*>(field);
      if (!IsDirectory(textutil::BufferToUtf8(text, row.Capacity()))) {
        // The user's folder (made when missing), else documents, else the program's folder.
        std::string first = row.readRule == RVReadRule::VideosFolder ? m_Environment.strVideosFolder
                                                                     : m_Environment.strPicturesFolder;
        // Only the videos rule asks GetVideosFolder; an empty pictures folder falls straight
        // through to the documents or executable folder.
        if (first.empty() && row.readRule == RVReadRule::VideosFolder) GetVideosFolder(first);
        std::string folder = m_Environment.strExecutableFolder;
        if (!first.empty() && platform::folders::CreateFolderTree(first, 0700)) folder = first;
        else if (IsDirectory(m_Environment.strDocumentsFolder)) folder = m_Environment.strDocumentsFolder;
        SetText(field, row, folder);
      }
    }
  }
  // The snapshot is taken before LoadSettings validates, so any correction made by validation
  // differs from m_Loaded and is written by the next save.
  std::memcpy(&m_Loaded, &m_Settings, sizeof(m_Loaded));
  m_bLoaded = true;
  const RV_SETTINGS_AUDIOVIDEO& av = m_Settings.audioVideo;
  if (av.bPatchPmt) TracePrint(7, RVDEBUG_CTX_SETTINGS, "Patching PMT is enabled\n");
  if (av.iPatchPcrLevel) TracePrint(7, RVDEBUG_CTX_SETTINGS, "Patching PCR is enabled (%d)\n", av.iPatchPcrLevel);
  if (av.bPatchAdaptionField) TracePrint(7, RVDEBUG_CTX_SETTINGS, "Patching Adaption Field is enabled\n");
}

// Always 1: damage or missing keys only change LoadProblem and the values read.
int CSettingsContainer::LoadSettings() {
  CRVTraceFunction trace(6, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::LoadSettings", m_szIniPath.c_str());
  ReadSettings();
  ValidateSettings(&m_Settings, 1);
  return 1;
}

bool CSettingsContainer::KeyChanged(const Batch& ini, const RVSettingsKey& row) const {
  // A key that is never read has no loaded value to compare with: every save writes it.
  if (!m_bLoaded || row.Has(RV_KEY_SAVE_ONLY)) return true;
  const void* now = RV_KeyField(m_Settings, row);
  const void* then = RV_KeyField(m_Loaded, row);
  if (row.type == RVKeyType::Text || row.type == RVKeyType::Scrambled) {
    if (textutil::BufferView(static_cast<const char16_t*>(now), row.Capacity()) !=
        textutil::BufferView(static_cast<const char16_t*>(then), row.Capacity()))
      return true;
    // The same secret under another key text reads differently.
    if (row.type == RVKeyType::Scrambled && ScrambleKeyText(m_Settings, row) != ScrambleKeyText(m_Loaded, row))
      return true;
  } else if (std::memcmp(now, then, row.size) != 0) {
    return true;
  }
  // An unchanged value still counts as changed when the file lacks the key, so the save adds it; a
  // rect needs all four parts, e.g. only ".bottom" missing gives true.
  if (row.type != RVKeyType::Rect) return !ini.Find(row.section, row.key).has_value();
  for (const char* part : {".left", ".top", ".right", ".bottom"}) {
    if (!ini.Find(row.section, row.key + part).has_value()) return true;
  }
  return false;
}

bool CSettingsContainer::MoveDamagedFileAside() {
  // A missing path or a non-file such as a directory is not moved, and the save or reset stops.
  if (!platform::files::IsRegularFile(m_szIniPath)) {
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::SaveSettings() - %s; not replaced\n",
               m_strLoadProblem.c_str());
    return false;
  }
  // Tries "<path>.damaged", then ".damaged.2" up to ".damaged.100", skipping names that exist.
  for (int n = 1; n <= 100; ++n) {
    std::string kept = m_szIniPath + ".damaged";
    if (n > 1) kept += "." + std::to_string(n);
    if (platform::files::Exists(kept)) continue;
    // link + unlink: never over a copy that appeared meanwhile.
    if (link(m_szIniPath.c_str(), kept.c_str()) != 0 || unlink(m_szIniPath.c_str()) != 0) break;
    TracePrint(3, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::SaveSettings() - %s; kept as %s\n",
               m_strLoadProblem.c_str(), kept.c_str());
    m_strKeptCopy = std::move(kept);
    m_strLoadProblem.clear();
    // Clearing the problem lets the save go on; clearing m_bLoaded makes it write every key into
    // the new file.
    m_bLoaded = false;  // nothing of it is in the file now
    return true;
  }
  TracePrint(2, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::SaveSettings() - %s; cannot keep a copy, not replaced\n",
             m_strLoadProblem.c_str());
  return false;
}

int CSettingsContainer::SaveSettings() {
  if (m_szIniPath.empty()) return 0;
  // A damaged file must be moved aside first; if that fails nothing is written.
  if (!m_strLoadProblem.empty() && !MoveDamagedFileAside()) return 0;
  // Its false result is only traced and does not stop the save.
  PrepareIniForWrite(m_szIniPath);
  Batch ini(m_szIniPath);
  int ok = 1;
  // Written only when the file's value is not already "2"; as with every write here, it waits for
  // the commit.
  if (ini.GetString("Main", "INI file version") != "2") ok &= WriteString(ini, "Main", "INI file version", u"2");
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    // Load-only rows are never written, and skin rows are left in the file while skins are off.
    if (row.Has(RV_KEY_LOAD_ONLY) || (row.Has(RV_KEY_SKIN) && !SkinsEnabled())) continue;
    if (!KeyChanged(ini, row)) continue;
    const void* field = RV_KeyField(m_Settings, row);
    switch (row.type) {
      case RVKeyType::Text:
      case RVKeyType::Scrambled: {
        // Bounded: a record filled by hand need not be terminated.
        const std::u16string value(textutil::BufferView(static_cast<const char16_t*>(field), row.Capacity()));
        // A failed write clears ok, but the loop goes on; nothing reaches the file before the
        // commit.
        if (row.type == RVKeyType::Text) ok &= WriteString(ini, row.section, row.key, value.c_str());
        else
          ok &= WriteScrambledString(ini, row.section, row.key, value.c_str(),
                                     ScrambleKeyText(m_Settings, row).c_str());
        break;
      }
      case RVKeyType::Int: ok &= WriteInt(ini, row.section, row.key, GetInt(field)); break;
      case RVKeyType::Bool: ok &= WriteBool(ini, row.section, row.key, GetInt(field)); break;
      case RVKeyType::ByteBool:
        ok &= WriteByteBool(ini, row.section, row.key, *static_cast<const std::uint8_t*>(field));
        break;
      case RVKeyType::Rect: {
        RV_RECT rc;
        std::memcpy(&rc, field, sizeof(rc));
        ok &= WriteRect(ini, row.section, row.key, rc);
        break;
      }
    }
  }
  // The batch is dropped uncommitted, so the file and m_Loaded stay as they were.
  if (ok != 1) {
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::SaveSettings() - %s not changed: a value cannot be stored\n",
               m_szIniPath.c_str());
    return 0;
  }
  // Nothing to write and the file exists: success without a commit. A missing file is committed
  // even with no changes, so it gets created.
  if (ini.PendingChanges() == 0 && platform::files::Exists(m_szIniPath)) return 1;
  if (CommitIni(ini) != 1) return 0;
  // After a commit the snapshot matches the file, so the next save writes only later changes.
  std::memcpy(&m_Loaded, &m_Settings, sizeof(m_Loaded));
  m_bLoaded = true;
  return 1;
}

void CSettingsContainer::Reset() {
  TracePrint(5, RVDEBUG_CTX_SETTINGS, "Reset Settings to Default\n");
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    // Only rows flagged for reset go back to their defaults; the others keep their live values.
    if (row.Has(RV_KEY_RESET)) std::memcpy(RV_KeyField(m_Settings, row), RV_KeyField(m_Defaults, row), row.size);
  }
  TracePrint(5, RVDEBUG_CTX_SETTINGS, "Delete INI-File\n");
  bool deleted = true;
  // A damaged file is moved aside rather than deleted; with no path or no file, deletion counts as
  // success.
  if (!m_strLoadProblem.empty()) deleted = MoveDamagedFileAside();
  else if (!m_szIniPath.empty() && platform::files::Exists(m_szIniPath))
    deleted = platform::files::DeleteFile(m_szIniPath);
  m_bLoaded = false;  // the file is gone: the next save writes every key
  if (deleted) TracePrint(5, RVDEBUG_CTX_SETTINGS, "Delete INI-File %s\n", "success");
  else TracePrint(2, RVDEBUG_CTX_SETTINGS, "Delete INI-File %s\n", "FAIL");
}
