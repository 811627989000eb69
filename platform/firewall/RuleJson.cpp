/*
 * Reads and writes the firewall's rule files as JSON through json-c, and derives rule names.
 * ParseAuthorizedApp accepts only an allow rule on process.path. AuthorizedAppToJson emits the
 * complete rule, with stamps from TimeStamp. RuleNameFor builds a name stem with AppendSlug.
 * FwResultFromErrno turns errno values into the failing codes that the rules folder returns.
 */
#include "platform/firewall/Firewall.h"

#include <json-c/json.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform::firewall {
namespace {

// Nesting limit handed to the tokener; text nested deeper fails the parse.
constexpr int kMaxJsonDepth = 16;
constexpr std::size_t kMaxRuleNameStem = 100;

// Lets a unique_ptr drop the json-c reference it owns, so every early return frees the tree.
struct JsonPut {
  void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

struct TokenerFree {
  void operator()(json_tokener* tokener) const { json_tokener_free(tokener); }
};

// Null when the key is missing or is not a string, so callers can compare the result without
// checking the type again.
const char* StringField(json_object* object, const char* key) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || !json_object_is_type(value, json_type_string))
    return nullptr;
  return json_object_get_string(value);
}

// The daemon's own stamp form: local time with nanoseconds and a "+hh:mm" offset.
std::string TimeStamp(std::time_t now) {
  struct tm local{};
  // A time that localtime_r cannot convert gets a fixed epoch stamp rather than an empty one.
  if (localtime_r(&now, &local) == nullptr) return "1970-01-01T00:00:00.000000000Z";
  char date[40];
  char zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);  // "+0100"
  std::string stamp = std::string(date) + ".000000000";
  // Any zone text other than five characters, such as none known, falls back to "Z".
  if (std::string_view(zone).size() == 5)
    stamp += std::string(zone, 3) + ":" + std::string(zone + 3, 2);
  else
    stamp += "Z";
  return stamp;
}

// Keeps ASCII letters and digits, lower-cased, and turns each run of other bytes into a single
// dash, never a leading or trailing one. For example, "My App 2.0" becomes "my-app-2-0". Stops
// once out holds kMaxRuleNameStem characters.
void AppendSlug(std::string& out, std::string_view text) {
  bool pendingDash = false;
  for (unsigned char c : text) {
    if (out.size() >= kMaxRuleNameStem) break;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (!keep) {
      // A dash is owed only when something precedes it, so leading separators vanish.
      pendingDash = !out.empty();
      continue;
    }
    if (pendingDash) out += '-';
    pendingDash = false;
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
}

} // namespace

FwResult FwResultFromErrno(int error) {
  // errno 0 is reported as EIO so the code still names a real error.
  if (error == 0) error = EIO;
  // Only the low 16 bits survive: ENOENT gives 0x80070002, which is negative, so FwFailed holds.
  return static_cast<FwResult>(0x80070000u | (static_cast<unsigned>(error) & 0xFFFFu));
}

bool ParseAuthorizedApp(std::string_view json, AuthorizedApp& out) {
  std::unique_ptr<json_tokener, TokenerFree> tokener(json_tokener_new_ex(kMaxJsonDepth));
  // json_tokener_parse_ex takes an int length, so larger input is rejected before the cast.
  if (!tokener || json.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  JsonPtr root(json_tokener_parse_ex(tokener.get(), json.data(), static_cast<int>(json.size())));
  // A null root or any tokener error, including text that ends mid-object, means the text is not a
  // rule.
  if (!root || json_tokener_get_error(tokener.get()) != json_tokener_success) return false;
  // Only whitespace may follow the object.
  for (std::size_t i = json_tokener_get_parse_end(tokener.get()); i < json.size(); ++i) {
    const char c = json[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  if (!json_object_is_type(root.get(), json_type_object)) return false;

  const char* action = StringField(root.get(), "action");
  json_object* op = nullptr;
  // Anything but action "allow" with an object "operator" is rejected, so deny rules for the same
  // path never show up in the list.
  if (action == nullptr || std::string_view(action) != "allow" ||
      !json_object_object_get_ex(root.get(), "operator", &op) || !json_object_is_type(op, json_type_object))
    return false;
  const char* type = StringField(op, "type");
  const char* operand = StringField(op, "operand");
  json_object* data = nullptr;
  if (type == nullptr || std::string_view(type) != "simple" || operand == nullptr ||
      std::string_view(operand) != "process.path" || !json_object_object_get_ex(op, "data", &data) ||
      !json_object_is_type(data, json_type_string) || json_object_get_string_len(data) == 0)
    return false;

  // Copied with its stored length so the whole path is taken rather than stopping at an embedded
  // NUL.
  out.imagePath.assign(json_object_get_string(data), static_cast<std::size_t>(json_object_get_string_len(data)));
  const char* description = StringField(root.get(), "description");
  // A rule without a description still counts; its friendly name is then empty.
  out.friendlyName = description != nullptr ? description : "";
  json_object* enabled = nullptr;
  // The daemon treats a missing flag as false.
  out.enabled = json_object_object_get_ex(root.get(), "enabled", &enabled) &&
                json_object_is_type(enabled, json_type_boolean) && json_object_get_boolean(enabled);
  return true;
}

std::string AuthorizedAppToJson(const AuthorizedApp& app, std::time_t now) {
  const std::string stamp = TimeStamp(now);
  // root owns the whole tree: each json_object_object_add hands the child's reference to its
  // parent, so only root is released.
  JsonPtr root(json_object_new_object());
  json_object* r = root.get();
  json_object_object_add(r, "created", json_object_new_string(stamp.c_str()));
  json_object_object_add(r, "updated", json_object_new_string(stamp.c_str()));
  // The name is written as given; Add sets ruleName before calling this.
  json_object_object_add(r, "name", json_object_new_string_len(app.ruleName.data(), static_cast<int>(app.ruleName.size())));
  json_object_object_add(r, "description",
                         json_object_new_string_len(app.friendlyName.data(), static_cast<int>(app.friendlyName.size())));
  json_object_object_add(r, "enabled", json_object_new_boolean(app.enabled));
  json_object_object_add(r, "precedence", json_object_new_boolean(1));
  json_object_object_add(r, "nolog", json_object_new_boolean(0));
  json_object_object_add(r, "action", json_object_new_string("allow"));
  json_object_object_add(r, "duration", json_object_new_string("always"));
  json_object* op = json_object_new_object();
  json_object_object_add(op, "type", json_object_new_string("simple"));
  json_object_object_add(op, "operand", json_object_new_string("process.path"));
  // Paths on Linux differ by case, so the match is exact.
  json_object_object_add(op, "sensitive", json_object_new_boolean(1));
  json_object_object_add(op, "data", json_object_new_string_len(app.imagePath.data(), static_cast<int>(app.imagePath.size())));
  json_object_object_add(op, "list", json_object_new_array());
  json_object_object_add(r, "operator", op);
  // The text is copied out before root frees the buffer json-c returns. NOSLASHESCAPE keeps "/" in
  // paths unescaped.
  std::string text = json_object_to_json_string_ext(r, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE);
  text += '\n';
  return text;
}

// Example: an empty friendly name and path "/usr/bin/Foo" give "allow-foo"; when neither holds a
// letter or digit, the result is "allow-application".
std::string RuleNameFor(std::string_view friendlyName, std::string_view imagePath) {
  std::string stem;
  AppendSlug(stem, friendlyName);
  if (stem.empty()) {
    const std::size_t slash = imagePath.find_last_of('/');
    AppendSlug(stem, slash == std::string_view::npos ? imagePath : imagePath.substr(slash + 1));
  }
  if (stem.empty()) stem = "application";
  return "allow-" + stem;
}

} // namespace platform::firewall
