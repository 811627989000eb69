// The application firewall's list of authorised programs, as the rule files of
// the desktop's application firewall daemon: one JSON file "<name>.json" per
// program in the rules folder, an "allow" rule on the operand "process.path".
// No rules folder means no firewall. Files are written in place with one write,
// because the daemon reloads a rule when its file is modified, not when a new
// file is renamed over it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace platform::firewall {

// HRESULT-style results: 0 succeeded, negative failed. System failures carry
// the errno value in the low word of 0x8007xxxx.
using FwResult = std::int32_t;
constexpr FwResult kFwOk = 0;
constexpr FwResult kFwInvalidPointer = static_cast<FwResult>(0x80004003);
FwResult FwResultFromErrno(int error);
constexpr bool FwFailed(FwResult result) { return result < 0; }

// $RV_OPENSNITCH_RULES, else /etc/opensnitchd/rules.
std::string DefaultRulesFolder();

// One authorised program.
struct AuthorizedApp {
  std::string imagePath;     // the rule's process path, compared exactly
  std::string friendlyName;  // kept in the rule's description
  bool enabled = true;
  std::string ruleName;      // file name without ".json"; derived on Add when empty
};

// True when the text is a rule that authorises a program: action "allow" on a
// simple operator with operand "process.path" and a path. ruleName is left alone.
bool ParseAuthorizedApp(std::string_view json, AuthorizedApp& out);
// The rule file text for an app (precedence on, duration "always"); `now` gives
// the created/updated stamps.
std::string AuthorizedAppToJson(const AuthorizedApp& app, std::time_t now);
// A rule name made of lower-case ASCII letters, digits and "-" from the friendly
// name (the executable's name when that gives nothing), prefixed "allow-".
std::string RuleNameFor(std::string_view friendlyName, std::string_view imagePath);

// The rules folder. Every call works on the folder as it is now; nothing is cached.
class RulesFolder {
public:
  explicit RulesFolder(std::string folder);
  const std::string& Path() const { return m_strFolder; }

  FwResult Probe() const;        // exists and is a directory
  FwResult CheckAccess() const;  // may be read and searched
  FwResult OpenListing() const;  // can be listed now

  // Every authorised program, ordered by rule name. Unreadable or foreign rule
  // files are skipped.
  FwResult Enumerate(std::vector<AuthorizedApp>& out) const;
  // The rule for exactly this path; an enabled one wins over disabled ones.
  // Not found: FwResultFromErrno(ENOENT).
  FwResult Item(std::string_view imagePath, AuthorizedApp& out) const;
  // Writes the rule file. A file of the derived name that holds this very path
  // is replaced (as adding an existing program updates its entry); any other
  // file of that name is kept and the new rule gets a numbered name.
  // `written` receives the rule name used.
  FwResult Add(const AuthorizedApp& app, std::string* written = nullptr);
  // Deletes every rule file that authorises exactly this path.
  // None: FwResultFromErrno(ENOENT).
  FwResult Remove(std::string_view imagePath);

private:
  std::string FileOf(const std::string& ruleName) const;
  FwResult ReadRule(const std::string& ruleName, AuthorizedApp& out) const;

  std::string m_strFolder;
};

} // namespace platform::firewall
