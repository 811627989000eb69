// lumo-settings: shows, changes, checks and resets the TV application's
// settings file the way the programs themselves load, validate and save it.
#include "settings/CSettingsContainer.h"
#include "settings/ScrambledText.h"
#include "settings/SettingsKeyTable.h"
#include "settings/SettingsValueText.h"
#include "support/text/Text.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

enum Exit {
  kOk = 0,
  kUsage = 1,
  kFailed = 2,    // unknown key, unusable value, file not written
  kRepaired = 3,  // set: validation changed the value given
  kInvalid = 4,   // validate: something would be repaired
};

constexpr const char* kHelp =
    R"HELP(Usage: lumo-settings [OPTIONS] COMMAND [ARGUMENTS]

Reads and changes the TV application's settings file (an INI file in the
user's settings folder) exactly as the programs do: every key with its
default, loaded, validated against its range and saved in one go.

Commands:
  show [SECTION]          Every key after loading and validation, as
                          "[Section]" and "Key = value" lines; only SECTION
                          when given. Window positions are left,top,right,bottom.
  get SECTION KEY         One value after loading and validation.
  set SECTION KEY VALUE   Load, change one key, validate and save. A window
                          position is KEY "Window" with VALUE left,top,right,
                          bottom, or one of "Window.left" ... "Window.bottom".
                          When validation repairs the value, the repaired
                          value is saved and reported (exit status 3).
  validate                List every key whose stored value validation
                          repairs, as "Section/Key: stored -> repaired";
                          "(adjusted)" marks changes that do not make the
                          file invalid. Changes nothing.
  reset                   Put the reset sections back to their defaults and
                          delete the file, then save what is kept (EPG query
                          history, Telnet, streaming, external tools, LNB, ...).
  path                    Print the settings file's path.
  help, --help, -h        Print this text.

Options:
  --ini FILE              Work on FILE instead of the settings file.
  --reveal                Show passwords (show, get); otherwise they appear
                          as ******** and a proxy's password is hidden.

Exit status: 0 done; 1 wrong usage; 2 unknown key, unusable value or the file
could not be written; 3 (set) the value was repaired; 4 (validate) something
would be repaired.
)HELP";

struct Options {
  std::optional<std::string> ini;
  bool reveal = false;
  std::vector<std::string> args;
};

CSettingsEnvironment Environment(const Options& options) {
  CSettingsEnvironment env = CSettingsEnvironment::FromSystem();
  if (options.ini) env.strIniPath = *options.ini;
  return env;
}

std::string Shown(const RV_SETTINGS& record, const RVSettingsKey& row, bool reveal) {
  return reveal ? RV_SettingsValueText(record, row) : RV_SettingsValueShown(record, row);
}

bool Saved(const CSettingsContainer& container, const RVSettingsKey& row) {
  return !row.Has(RV_KEY_LOAD_ONLY) && (!row.Has(RV_KEY_SKIN) || container.SkinsEnabled());
}

int Fail(const char* format, const std::string& a, const std::string& b = {}) {
  std::fprintf(stderr, "lumo-settings: ");
  std::fprintf(stderr, format, a.c_str(), b.c_str());
  std::fprintf(stderr, "\n");
  return kFailed;
}

int Show(const Options& options) {
  if (options.args.size() > 2) return kUsage;
  CSettingsContainer container(0, 1, Environment(options));
  const std::string only = options.args.size() == 2 ? options.args[1] : std::string();
  std::string section;
  bool any = false;
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    if (!only.empty() && !textutil::EqualsNoCase(row.section, only)) continue;
    if (row.section != section) {
      std::printf("%s[%s]\n", section.empty() ? "" : "\n", row.section.c_str());
      section = row.section;
    }
    std::printf("%s = %s\n", row.key.c_str(), Shown(container.Settings(), row, options.reveal).c_str());
    any = true;
  }
  if (!any) return Fail("no section '%s'", only);
  return kOk;
}

// A key of the table, or a part of a window position ("Window.left").
struct KeyRef {
  const RVSettingsKey* row = nullptr;
  int rectPart = -1;  // 0 left ... 3 bottom
};

KeyRef FindKey(const std::string& section, const std::string& key) {
  KeyRef ref;
  ref.row = RV_FindSettingsKey(section, key);
  if (ref.row != nullptr) return ref;
  static const char* const kParts[] = {".left", ".top", ".right", ".bottom"};
  for (int part = 0; part < 4; ++part) {
    const std::string suffix = kParts[part];
    if (key.size() <= suffix.size() || !textutil::EqualsNoCase(key.substr(key.size() - suffix.size()), suffix))
      continue;
    const RVSettingsKey* row = RV_FindSettingsKey(section, key.substr(0, key.size() - suffix.size()));
    if (row != nullptr && row->type == RVKeyType::Rect) return KeyRef{row, part};
  }
  return ref;
}

std::string RefText(const RV_SETTINGS& record, const KeyRef& ref, bool reveal) {
  std::string text = Shown(record, *ref.row, reveal);
  if (ref.rectPart < 0) return text;
  for (int i = 0; i < ref.rectPart; ++i) text.erase(0, text.find(',') + 1);
  return text.substr(0, text.find(','));
}

int Get(const Options& options) {
  if (options.args.size() != 3) return kUsage;
  const KeyRef ref = FindKey(options.args[1], options.args[2]);
  if (ref.row == nullptr) return Fail("no key '%s/%s'", options.args[1], options.args[2]);
  CSettingsContainer container(0, 1, Environment(options));
  std::printf("%s\n", RefText(container.Settings(), ref, options.reveal).c_str());
  return kOk;
}

int Set(const Options& options) {
  if (options.args.size() != 4) return kUsage;
  const std::string& value = options.args[3];
  const KeyRef ref = FindKey(options.args[1], options.args[2]);
  if (ref.row == nullptr) return Fail("no key '%s/%s'", options.args[1], options.args[2]);
  const RVSettingsKey& row = *ref.row;
  const std::string name = row.section + "/" + row.key;
  CSettingsContainer container(0, 1, Environment(options));
  if (!Saved(container, row)) return Fail("%s is read by the programs but never saved", name);

  RV_SETTINGS& settings = container.Settings();
  std::string text = value;
  if (ref.rectPart >= 0) {
    // One part of the rectangle: the other three as they are.
    std::string parts[4];
    std::string current = RV_SettingsValueText(settings, row);
    for (std::string& part : parts) {
      part = current.substr(0, current.find(','));
      current.erase(0, current.find(',') == std::string::npos ? current.size() : current.find(',') + 1);
    }
    parts[ref.rectPart] = value;
    text = parts[0] + "," + parts[1] + "," + parts[2] + "," + parts[3];
  }
  std::string error;
  if (!RV_SetSettingsValueText(settings, row, text, error)) return Fail("%s: %s", name, error);
  if (row.type == RVKeyType::Scrambled) {
    std::string hex;
    const RVScrambleResult result = RV_ScrambleText(RV_SettingsValueText(settings, row),
                                                    textutil::Utf16ToUtf8(container.ScrambleKeyText(settings, row)), hex);
    if (result == RVScrambleResult::EmptyKey)
      return Fail("%s cannot be stored: %s", name,
                  row.scrambleKey == RVScrambleKey::LumoLogin ? "set lumo_Settings/LogIn first"
                                                              : "set Aurel/User first");
    if (result != RVScrambleResult::Ok) return Fail("%s cannot be stored: %s", name, RV_ScrambleResultText(result));
  }

  std::vector<RVSettingsChange> changes;
  container.ValidateSettings(&settings, 1, &changes);
  if (container.SaveSettings() != 1) return Fail("%s could not be written", container.Environment().strIniPath);
  for (const RVSettingsChange& change : changes) {
    if (change.key != &row) continue;
    std::printf("%s: %s %s; stored %s\n", name.c_str(), change.before.c_str(),
                change.bFailure ? "is not allowed" : "was adjusted", change.after.c_str());
    return kRepaired;
  }
  std::printf("%s = %s\n", name.c_str(), RefText(settings, ref, options.reveal).c_str());
  return kOk;
}

int Validate(const Options& options) {
  if (options.args.size() != 1) return kUsage;
  CSettingsContainer container(0, 0, Environment(options));
  container.ReadSettings();
  std::vector<RVSettingsChange> changes;
  container.ValidateSettings(&container.Settings(), 1, &changes);
  for (const RVSettingsChange& change : changes) {
    const RVSettingsKey& row = *change.key;
    const bool hide = row.Has(RV_KEY_SECRET) && !options.reveal;
    std::printf("%s/%s: %s -> %s%s\n", row.section.c_str(), row.key.c_str(), hide ? "********" : change.before.c_str(),
                hide ? "********" : change.after.c_str(), change.bFailure ? "" : " (adjusted)");
  }
  return changes.empty() ? kOk : kInvalid;
}

int Reset(const Options& options) {
  if (options.args.size() != 1) return kUsage;
  CSettingsContainer container(0, 1, Environment(options));
  std::string path;
  container.GetIniPath(path);
  container.Reset();
  if (container.SaveSettings() != 1) return Fail("%s could not be written", path);
  std::printf("reset %s\n", path.c_str());
  return kOk;
}

int Path(const Options& options) {
  if (options.args.size() != 1) return kUsage;
  CSettingsEnvironment env = Environment(options);
  std::string path = env.strIniPath;
  if (path.empty() && !GetIniFilePath(path, false)) return Fail("%s", "no settings folder");
  std::printf("%s\n", path.c_str());
  return kOk;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ini") {
      if (++i >= argc || argv[i][0] == '\0') {
        std::fputs(kHelp, stderr);
        return kUsage;
      }
      options.ini = argv[i];
    } else if (arg == "--reveal") {
      options.reveal = true;
    } else {
      options.args.push_back(arg);
    }
  }
  if (options.args.empty()) {
    std::fputs(kHelp, stderr);
    return kUsage;
  }
  const std::string& command = options.args[0];
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  int result = kUsage;
  if (command == "show") result = Show(options);
  else if (command == "get") result = Get(options);
  else if (command == "set") result = Set(options);
  else if (command == "validate") result = Validate(options);
  else if (command == "reset") result = Reset(options);
  else if (command == "path") result = Path(options);
  if (result == kUsage) std::fputs(kHelp, stderr);
  return result;
}
