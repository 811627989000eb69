// lumo-settings: shows, changes, checks and resets the TV application's
// settings file the way the programs themselves load, validate and save it.
#include "settings/CSettingsContainer.h"
#include "settings/ScrambledText.h"
#include "settings/SettingsKeyTable.h"
#include "settings/SettingsValueText.h"
#include "support/text/Text.h"
#include "tools/common/ToolCli.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumo::tools::kExitFailure;
using lumo::tools::kExitOk;

constexpr const char* kTool = "lumo-settings";

constexpr const char* kDescription =
    "Reads and changes the TV application's settings file (an INI file in the user's settings folder) "
    "exactly as the programs do: every key with its default, loaded, validated against its range and "
    "saved in one go. Only the keys a command changes are written, so other programs' changes survive.";

constexpr const char* kFooter =
    R"TXT(Window positions are left,top,right,bottom: "set" takes KEY "Window" with such a
VALUE, or one of "Window.left" ... "Window.bottom". When validation repairs the
value given to "set", the repaired value is saved and reported (exit status 1).
"validate" lists every key whose stored value validation would repair, as
"Section/Key: stored -> repaired", "(adjusted)" marking changes that do not make
the file invalid, and exits 1 when it lists any. A settings file that cannot be
read (a folder, random bytes, a cut file) gives a warning and exit status 1; a
command that saves moves it aside to "<file>.damaged" first.

Exit status: 0 success, 1 failure (unknown key, unusable value, file not written,
value repaired, something to repair, damaged file), 2 wrong usage.)TXT";

// args[0] is the command's name, followed by its positional arguments in the order main pushes
// them: SECTION for show, SECTION KEY for get, and SECTION KEY VALUE for set.
struct Options {
  std::optional<std::string> ini;
  bool reveal = false;
  std::vector<std::string> args;  // the command and its arguments
};

// Starts from the system's environment and replaces only the INI path, and only when --ini was
// given.
CSettingsEnvironment Environment(const Options& options) {
  CSettingsEnvironment env = CSettingsEnvironment::FromSystem();
  if (options.ini) env.strIniPath = *options.ini;
  return env;
}

// Without --reveal the value goes through RV_SettingsValueShown, which the --reveal help says
// shows passwords as ********; with it, the full stored text is used.
std::string Shown(const RV_SETTINGS& record, const RVSettingsKey& row, bool reveal) {
  return reveal ? RV_SettingsValueText(record, row) : RV_SettingsValueShown(record, row);
}

// A key is written only when it is not load-only, and a skin key only when the container has skins
// enabled; Set refuses every other key before changing anything.
bool Saved(const CSettingsContainer& container, const RVSettingsKey& row) {
  return !row.Has(RV_KEY_LOAD_ONLY) && (!row.Has(RV_KEY_SKIN) || container.SkinsEnabled());
}

// FORMAT takes up to two %s, filled from A and B; B defaults to empty, so a one-%s format simply
// ignores it. Returning kExitFailure lets callers write "return Fail(...)".
int Fail(const char* format, const std::string& a, const std::string& b = {}) {
  std::fprintf(stderr, "lumo-settings: ");
  std::fprintf(stderr, format, a.c_str(), b.c_str());
  std::fprintf(stderr, "\n");
  return kExitFailure;
}

// A file that did not read as a settings file: said once, and the exit status
// tells it even when the command itself went well.
int Checked(const CSettingsContainer& container, int status) {
  // The kept copy is checked first, so when the damaged file was moved aside only that warning is
  // printed and not the load problem as well; either case turns any STATUS into failure.
  if (!container.KeptCopy().empty()) {
    lumo::tools::PrintWarning(kTool, "the damaged file was kept as " + container.KeptCopy());
    return kExitFailure;
  }
  if (!container.LoadProblem().empty()) {
    lumo::tools::PrintWarning(kTool, container.LoadProblem() + "; only what could be read of it was used");
    return kExitFailure;
  }
  return status;
}

// Validate passes 0 and calls ReadSettings itself; here the second argument is 1 and there is no
// separate read before Settings() is printed.
int Show(const Options& options) {
  CSettingsContainer container(0, 1, Environment(options));
  // args has two entries only when main pushed a non-empty SECTION, so an empty "only" means every
  // section is printed.
  const std::string only = options.args.size() == 2 ? options.args[1] : std::string();
  std::string section;
  bool any = false;
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    // Sections are matched without regard to case. A header is printed each time a row's section
    // differs from the previous row's, so each group of adjacent rows of one section shares one
    // header.
    if (!only.empty() && !textutil::EqualsNoCase(row.section, only)) continue;
    if (row.section != section) {
      // A blank line goes before every header except the first.
      std::printf("%s[%s]\n", section.empty() ? "" : "\n", row.section.c_str());
      section = row.section;
    }
    std::printf("%s = %s\n", row.key.c_str(), Shown(container.Settings(), row, options.reveal).c_str());
    any = true;
  }
  // "any" stays false only when no row passed the filter (or the table is empty), and that is
  // reported as an unknown section.
  if (!any) return Fail("no section '%s'", only);
  return Checked(container, kExitOk);
}

// A key of the table, or a part of a window position ("Window.left").
struct KeyRef {
  const RVSettingsKey* row = nullptr;
  // -1 means the whole key; 0 to 3 select left, top, right or bottom of a Rect key.
  int rectPart = -1;  // 0 left ... 3 bottom
};

KeyRef FindKey(const std::string& section, const std::string& key) {
  KeyRef ref;
  // The exact name is tried first, so a real key whose name happens to end in ".left" is never
  // taken as part of a rectangle.
  ref.row = RV_FindSettingsKey(section, key);
  if (ref.row != nullptr) return ref;
  static const char* const kParts[] = {".left", ".top", ".right", ".bottom"};
  for (int part = 0; part < 4; ++part) {
    const std::string suffix = kParts[part];
    // The key must be longer than the suffix, so ".left" alone never looks up an empty key name;
    // the suffix is compared without regard to case.
    if (key.size() <= suffix.size() || !textutil::EqualsNoCase(key.substr(key.size() - suffix.size()), suffix))
      continue;
    const RVSettingsKey* row = RV_FindSettingsKey(section, key.substr(0, key.size() - suffix.size()));
    // Only a Rect key accepts a part: "Window.top" gives part 1 of "Window", while the same suffix
    // on a key of another type falls through to the not-found result.
    if (row != nullptr && row->type == RVKeyType::Rect) return KeyRef{row, part};
  }
  return ref;
}

std::string RefText(const RV_SETTINGS& record, const KeyRef& ref, bool reveal) {
  std::string text = Shown(record, *ref.row, reveal);
  if (ref.rectPart < 0) return text;
  // Drops one leading field per step: for "10,20,300,400" and part 2, two erasures leave
  // "300,400", and the substr below gives "300".
  for (int i = 0; i < ref.rectPart; ++i) text.erase(0, text.find(',') + 1);
  return text.substr(0, text.find(','));
}

int Get(const Options& options) {
  // The key is resolved before the container exists, so an unknown key fails without the settings
  // file being touched.
  const KeyRef ref = FindKey(options.args[1], options.args[2]);
  if (ref.row == nullptr) return Fail("no key '%s/%s'", options.args[1], options.args[2]);
  CSettingsContainer container(0, 1, Environment(options));
  std::printf("%s\n", RefText(container.Settings(), ref, options.reveal).c_str());
  return Checked(container, kExitOk);
}

int Set(const Options& options) {
  const std::string& value = options.args[3];
  const KeyRef ref = FindKey(options.args[1], options.args[2]);
  if (ref.row == nullptr) return Fail("no key '%s/%s'", options.args[1], options.args[2]);
  const RVSettingsKey& row = *ref.row;
  const std::string name = row.section + "/" + row.key;
  CSettingsContainer container(0, 1, Environment(options));
  // The refusal comes after the container is built, because whether a skin key is saved depends on
  // the container's SkinsEnabled().
  if (!Saved(container, row)) return Fail("%s is read by the programs but never saved", name);

  RV_SETTINGS& settings = container.Settings();
  std::string text = value;
  if (ref.rectPart >= 0) {
    // One part of the rectangle: the other three as they are.
    std::string parts[4];
    // The unmasked text is split, so the three untouched parts keep their real values. For
    // "10,20,300,400", each pass takes the text up to the next comma and erases through it, giving
    // "10", "20", "300" and "400"; a missing field stays empty.
    std::string current = RV_SettingsValueText(settings, row);
    for (std::string& part : parts) {
      part = current.substr(0, current.find(','));
      current.erase(0, current.find(',') == std::string::npos ? current.size() : current.find(',') + 1);
    }
    parts[ref.rectPart] = value;
    // Setting "Window.right" to 500 on that example gives "10,20,500,400", which is then parsed
    // like a whole value.
    text = parts[0] + "," + parts[1] + "," + parts[2] + "," + parts[3];
  }
  std::string error;
  // A value the key cannot take fails here with the parser's error, before validation and before
  // anything is saved.
  if (!RV_SetSettingsValueText(settings, row, text, error)) return Fail("%s: %s", name, error);
  if (row.type == RVKeyType::Scrambled) {
    std::string hex;
    // A scrambled key is trial-scrambled with the key text that the container derives for it; the
    // hex output is discarded, since only whether scrambling works matters, and on failure nothing
    // is saved.
    const RVScrambleResult result = RV_ScrambleText(RV_SettingsValueText(settings, row),
                                                    textutil::Utf16ToUtf8(container.ScrambleKeyText(settings, row)), hex);
    // An empty scramble key means the value it depends on is unset, and the message names that
    // value according to the row's scrambleKey.
    if (result == RVScrambleResult::EmptyKey)
      return Fail("%s cannot be stored: %s", name,
                  row.scrambleKey == RVScrambleKey::LumoLogin ? "set lumo_Settings/LogIn first"
                                                              : "set Aurel/User first");
    if (result != RVScrambleResult::Ok) return Fail("%s cannot be stored: %s", name, RV_ScrambleResultText(result));
  }

  std::vector<RVSettingsChange> changes;
  container.ValidateSettings(&settings, 1, &changes);
  if (!container.LoadProblem().empty()) lumo::tools::PrintWarning(kTool, container.LoadProblem());
  std::string path;
  // The path is fetched before the save so that a failed write can name the file.
  container.GetIniPath(path);
  // SaveSettings reports success as 1; anything else leaves the command failed.
  if (container.SaveSettings() != 1) return Fail("%s could not be written", path);
  // A damaged file was moved aside before the save: said, and status 1.
  const int status = Checked(container, kExitOk);
  for (const RVSettingsChange& change : changes) {
    // Only a repair of the key being set is reported; repairs that validation made to other keys
    // are saved without a message.
    if (change.key != &row) continue;
    std::printf("%s: %s %s; stored %s\n", name.c_str(), change.before.c_str(),
                change.bFailure ? "is not allowed" : "was adjusted", change.after.c_str());
    // The repaired value has already been saved; exit status 1 only tells the caller that it
    // differs from what was given.
    return kExitFailure;
  }
  // Prints the value as it stands after validation, masked unless --reveal, and only the chosen
  // part for a window position.
  std::printf("%s = %s\n", name.c_str(), RefText(settings, ref, options.reveal).c_str());
  return status;
}

int Validate(const Options& options) {
  // The container is built with 0 and read explicitly; nothing in this command calls SaveSettings,
  // so the file is never written.
  CSettingsContainer container(0, 0, Environment(options));
  container.ReadSettings();
  std::vector<RVSettingsChange> changes;
  container.ValidateSettings(&container.Settings(), 1, &changes);
  for (const RVSettingsChange& change : changes) {
    const RVSettingsKey& row = *change.key;
    // A secret row hides both its stored and its repaired value unless --reveal is given, so a
    // repair never leaks the password.
    const bool hide = row.Has(RV_KEY_SECRET) && !options.reveal;
    std::printf("%s/%s: %s -> %s%s\n", row.section.c_str(), row.key.c_str(), hide ? "********" : change.before.c_str(),
                hide ? "********" : change.after.c_str(), change.bFailure ? "" : " (adjusted)");
  }
  // Exit 1 when validation would change anything, and also through Checked when the file was
  // damaged.
  return Checked(container, changes.empty() ? kExitOk : kExitFailure);
}

int Reset(const Options& options) {
  CSettingsContainer container(0, 1, Environment(options));
  std::string path;
  container.GetIniPath(path);
  // Taken before Reset, so the warning names the problem found when the file was loaded.
  const std::string problem = container.LoadProblem();
  container.Reset();
  // The reset is saved even when the file was damaged; the damage is reported only after a
  // successful write.
  if (container.SaveSettings() != 1) return Fail("%s could not be written", path);
  std::printf("reset %s\n", path.c_str());
  if (!problem.empty()) {
    lumo::tools::PrintWarning(kTool, problem + (container.KeptCopy().empty() ? std::string()
                                                                           : "; kept as " + container.KeptCopy()));
    // A successful reset of a file that did not load cleanly still exits 1, as Checked does for
    // the other commands.
    return kExitFailure;
  }
  return kExitOk;
}

int Path(const Options& options) {
  CSettingsEnvironment env = Environment(options);
  // No container is built, so the file is neither read nor created; a --ini path is printed
  // exactly as given.
  std::string path = env.strIniPath;
  if (path.empty() && !GetIniFilePath(path, false)) return Fail("%s", "no settings folder");
  std::printf("%s\n", path.c_str());
  return kExitOk;
}

} // namespace

// A path the programs could not use whole is refused, never cut.
std::string CheckIniPath(const std::string& path) {
  // An empty return accepts the path as a CLI11 validator; any other text is the error shown for
  // --ini.
  if (path.empty()) return "FILE must not be empty";
  // Length is counted in UTF-16 units, and at most RV_SETTINGS_PATH - 1 are accepted: a path of
  // exactly RV_SETTINGS_PATH units is refused.
  if (textutil::Utf16Length(path) >= RV_SETTINGS_PATH)
    return "FILE is too long: a settings path has at most " + std::to_string(RV_SETTINGS_PATH - 1) + " characters";
  return {};
}

int main(int argc, char** argv) {
  CLI::App app(kDescription);
  lumo::tools::SetupApp(app, kTool);
  app.footer(kFooter);
  app.fallthrough();  // the options may follow the command
  app.require_subcommand(1);

  Options options;
  app.add_option("--ini", options.ini, "Work on FILE instead of the settings file")
      ->option_text("FILE")
      ->check(CLI::Validator(CheckIniPath, "FILE", "settings path"));
  app.add_flag("--reveal", options.reveal,
               "Show passwords (show, get); otherwise they appear as ******** and a proxy's password is hidden");

  // The subcommands share these strings; only one subcommand can be parsed, so they never hold
  // values from two commands.
  std::string section, key, value;
  CLI::App* show = app.add_subcommand(
      "show", "[SECTION]: every key after loading and validation, as \"[Section]\" and \"Key = value\" lines");
  show->add_option("SECTION", section, "Only this section");
  CLI::App* get = app.add_subcommand("get", "SECTION KEY: one value after loading and validation");
  CLI::App* set = app.add_subcommand("set", "SECTION KEY VALUE: load, change one key, validate and save");
  for (CLI::App* command : {get, set}) {
    command->add_option("SECTION", section, "Section name")->required();
    command->add_option("KEY", key, "Key name")->required();
  }
  set->add_option("VALUE", value, "The new value")->required();
  CLI::App* validate =
      app.add_subcommand("validate", "List every key whose stored value validation repairs; changes nothing");
  CLI::App* reset = app.add_subcommand(
      "reset", "Put the reset sections back to their defaults and delete the file, then save what is kept "
               "(EPG query history, Telnet, streaming, external tools, LNB, ...)");
  CLI::App* path = app.add_subcommand("path", "Print the settings file's path");
  CLI::App* help = app.add_subcommand("help", "Print this text");

  if (const std::optional<int> done = lumo::tools::ParseArgs(app, argc, argv)) return *done;
  if (help->parsed()) {
    // app.help() would describe the selected subcommand, "help" itself.
    std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(), stdout);
    return kExitOk;
  }
  // require_subcommand(1) leaves exactly one parsed subcommand once parsing succeeds, and help has
  // already been handled.
  CLI::App* command = app.get_subcommands().front();
  options.args = {command->get_name()};
  if (command == show && !section.empty()) options.args.push_back(section);
  if (command == get) options.args.insert(options.args.end(), {section, key});
  if (command == set) options.args.insert(options.args.end(), {section, key, value});
  if (command == show) return Show(options);
  if (command == get) return Get(options);
  if (command == set) return Set(options);
  if (command == validate) return Validate(options);
  if (command == reset) return Reset(options);
  if (command == path) return Path(options);
  // Reached only by a parsed subcommand that has no branch above.
  return kExitFailure;
}
