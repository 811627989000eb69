/*
 * Implements CRVWindowsFirewall over platform::firewall::RulesFolder. Each step keeps its own
 * trace line, written by TraceStep with the step's FwResult. Initialize sets the three handles in
 * sequence to one shared folder. Every other method starts by checking m_pFwProfile, so nothing
 * happens without a successful Initialize. AuthorizeApplication may call RemoveApplication, then
 * IsApplicationAuthorized, and adds an entry only when no enabled one exists for the path.
 * AuthorizeThisProgram runs that whole cycle for the running executable.
 */
#include "support/firewall/CRVWindowsFirewall.h"

#include "platform/firewall/Firewall.h"
#include "platform/folders/Folders.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

using platform::firewall::AuthorizedApp;
using platform::firewall::FwFailed;
using platform::firewall::FwResult;
using platform::firewall::FwResultFromErrno;
using platform::firewall::kFwOk;
using platform::firewall::RulesFolder;

namespace {

// Friendly names are cut to this capacity before the UTF-8 check.
constexpr std::size_t kFriendlyNameChars = 512;

// One line per step, its result last: failures at level 2, the rest at level 5.
template <typename... Args>
FwResult TraceStep(FwResult hr, const char* format, Args... args) {
  // The result is passed as the last printf argument, so every format must end with its hr
  // conversion. For example, "Remove application (%s) hr = 0x%08X" prints the path, then hr.
  TracePrint(FwFailed(hr) ? 2 : 5, RVDEBUG_CTX_ALL, format, args..., static_cast<unsigned>(hr));
  return hr;
}

bool Missing(const char* text) { return text == nullptr || text[0] == '\0'; }

// The image path as a rule stores it. Linux paths are not cut to a Windows
// buffer: a path that does not fit is refused instead of naming another file.
FwResult CopyImagePath(const char* imagePath, std::string& out) {
  const std::string_view path(imagePath);
  // PATH_MAX includes the terminator, so a path of PATH_MAX characters or more is refused with
  // ENAMETOOLONG.
  if (path.size() >= PATH_MAX) return FwResultFromErrno(ENAMETOOLONG);
  out.assign(path);
  return kFwOk;
}

std::string_view FileNamePart(std::string_view path) {
  // Returns the text after the last '/'. A path without a slash is its own file name, and a path
  // ending in '/' gives an empty name.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

CRVWindowsFirewall::CRVWindowsFirewall() {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::CRVWindowsFirewall");
  // Nothing to set up per thread on Linux; the line keeps the log's shape.
  TraceStep(kFwOk, "Initialize COM hr = 0x%08X\n");
}

CRVWindowsFirewall::~CRVWindowsFirewall() {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::~CRVWindowsFirewall");
  Release();
}

bool CRVWindowsFirewall::Initialize() {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::Initialize");
  // The folder stays in a local until Probe succeeds, so a missing folder leaves every handle
  // empty.
  auto rules = std::make_shared<RulesFolder>(platform::firewall::DefaultRulesFolder());
  FwResult hr = TraceStep(rules->Probe(), "GET INTERFACE: Firewall settings manager hr = 0x%08X\n");
  if (!FwFailed(hr)) {
    m_pFwMgr = rules;
    hr = TraceStep(m_pFwMgr->CheckAccess(), "GET INTERFACE: Local firewall policy hr = 0x%08X\n");
  }
  // Each later handle refers to the same folder and is set only after the previous step passed. A
  // failing OpenListing leaves m_pFwProfile empty, and the other methods then treat the firewall
  // as absent.
  if (!FwFailed(hr)) {
    m_pFwPolicy = m_pFwMgr;
    hr = TraceStep(m_pFwPolicy->OpenListing(), "GET INTERFACE: Firewall profile hr = 0x%08X\n");
  }
  if (!FwFailed(hr)) m_pFwProfile = m_pFwPolicy;
  return !FwFailed(hr);
}

void CRVWindowsFirewall::Release() {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::Release");
  m_pFwMgr.reset();
  m_pFwPolicy.reset();
  m_pFwProfile.reset();
}

int CRVWindowsFirewall::IsApplicationAuthorized(const char* imagePath) {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::IsApplicationAuthorized");
  // 0 covers both "not authorised" and every failure, including a path the listing does not hold
  // (Item failing).
  if (Missing(imagePath) || !m_pFwProfile) return 0;

  FwResult hr = TraceStep(m_pFwProfile->OpenListing(),
                          "GET INTERFACE: Authorized application collection hr = 0x%08X\n");
  if (FwFailed(hr)) return 0;
  std::string path;
  hr = TraceStep(CopyImagePath(imagePath, path), "Allocate string buffer hr = 0x%08X\n");
  if (FwFailed(hr)) return 0;
  AuthorizedApp app;
  hr = TraceStep(m_pFwProfile->Item(path, app), "GET INTERFACE1: Application (%s) hr = 0x%08X\n", path.c_str());
  if (FwFailed(hr)) return 0;
  TraceStep(kFwOk, "Check if the application is authorized hr = 0x%08X\n");
  return app.enabled ? 1 : 0;
}

int CRVWindowsFirewall::RemoveApplication(const char* imagePath) {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::RemoveApplication");
  if (Missing(imagePath) || !m_pFwProfile) return 0;

  FwResult hr = TraceStep(m_pFwProfile->OpenListing(),
                          "GET INTERFACE: Authorized application collection hr = 0x%08X\n");
  // With arguments present, the result is 1 even when listing or enumeration fails. Failures of
  // single removals are only traced.
  if (FwFailed(hr)) return 1;
  std::vector<AuthorizedApp> apps;
  hr = TraceStep(m_pFwProfile->Enumerate(apps), "GET INTERFACE: IEnumVARIANT hr = 0x%08X\n");
  if (FwFailed(hr)) return 1;

  const std::string_view self(imagePath);
  const std::string_view selfName = FileNamePart(self);
  std::vector<std::string> stale;
  for (const AuthorizedApp& app : apps) {
    // An entry is kept as stale only when its file name matches and its full path differs, both
    // ignoring case. With self /opt/a/App, the entries /opt/b/app and /OPT/A/APP leave only
    // /opt/b/app to remove.
    if (!textutil::EqualsNoCase(FileNamePart(app.imagePath), selfName) ||
        textutil::EqualsNoCase(app.imagePath, self))
      continue;
    bool known = false;
    // Paths are compared exactly here, so each distinct stale path is removed once.
    for (const std::string& path : stale) known = known || path == app.imagePath;
    if (!known) stale.push_back(app.imagePath);
  }
  for (const std::string& path : stale)
    TraceStep(m_pFwProfile->Remove(path), "Remove application (%s) hr = 0x%08X\n", path.c_str());
  return 1;
}

bool CRVWindowsFirewall::AuthorizeApplication(const char* imagePath, const char* friendlyName, bool removeStale) {
  CRVTraceFunction trace(6, RVDEBUG_CTX_ALL, "CRVWindowsFirewall::AuthorizeApplication");
  if (Missing(imagePath) || Missing(friendlyName) || !m_pFwProfile) return false;
  if (removeStale) RemoveApplication(imagePath);
  // A disabled entry, or a failing lookup, falls through to Add.
  if (IsApplicationAuthorized(imagePath) == 1) return true;

  FwResult hr = TraceStep(m_pFwProfile->OpenListing(),
                          "GET INTERFACE: Authorized application collection hr = 0x%08X\n");
  if (FwFailed(hr)) return false;
  AuthorizedApp app;
  TraceStep(kFwOk, "GET INTERFACE2: Application hr = 0x%08X\n");

  std::string path;
  hr = TraceStep(CopyImagePath(imagePath, path), "Allocate string buffer (Filename) hr = 0x%08X\n");
  if (FwFailed(hr)) return false;
  // The daemon matches whole paths, so only an absolute one names the program.
  hr = TraceStep(path.front() == '/' ? kFwOk : FwResultFromErrno(EINVAL), "Set filename hr = 0x%08X\n");
  if (FwFailed(hr)) return false;
  app.imagePath = path;

  // The cut name must be valid UTF-8; an invalid one ends with EILSEQ and no entry is added.
  const std::string name = textutil::TruncateToCapacity(friendlyName, kFriendlyNameChars);
  TraceStep(kFwOk, "Allocate string buffer (Friendly name) hr = 0x%08X\n");
  hr = TraceStep(textutil::IsValidUtf8(name) ? kFwOk : FwResultFromErrno(EILSEQ), "Set friendly name hr = 0x%08X\n");
  if (FwFailed(hr)) return false;
  app.friendlyName = name;
  app.enabled = true;

  hr = TraceStep(m_pFwProfile->Add(app), "Add application to the firewall hr = 0x%08X\n");
  return !FwFailed(hr);
}

bool AuthorizeThisProgram(const char* productName, const char* suffix, bool removeStale) {
  if (Missing(productName)) return false;
  bool result = false;
  {
    // Release runs whether Initialize succeeded or not. The destructor calls it again, which only
    // resets handles that are already empty.
    CRVWindowsFirewall firewall;
    if (firewall.Initialize()) {
      const std::string imagePath = platform::folders::ExecutablePath();
      std::string friendlyName = productName;
      // Product "Viewer" with suffix "Beta" gives "Viewer Beta"; a null or empty suffix adds
      // nothing.
      if (!Missing(suffix)) friendlyName += std::string(" ") + suffix;
      result = firewall.AuthorizeApplication(imagePath.c_str(), friendlyName.c_str(), removeStale);
    }
    firewall.Release();
  }
  return result;
}
