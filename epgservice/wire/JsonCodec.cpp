/*
 * Parses a wire body into one owned json-c object, then reads or builds its members. ParseObject
 * checks the size, nesting depth, strict syntax, UTF-8 and trailing text before it hands back the
 * root. JsonReader takes typed members from that object and keeps only the first failure, so a
 * caller can read every field and check Ok() once at the end. JsonWriter adds members to an object
 * it does not own. Each child it creates belongs to its parent, so releasing the root through
 * JsonPtr releases the whole tree.
 */
#include "epgservice/wire/JsonCodec.h"

#include <json-c/json.h>

#include <climits>
#include <limits>

namespace epgservice::wire {
namespace {

// Our objects nest two levels (answer, list, row); a little room beyond that.
constexpr int kMaxDepth = 8;

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

void JsonDeleter::operator()(json_object* object) const { json_object_put(object); }

JsonPtr ParseObject(std::string_view body, std::string& error) {
  // json-c takes the length as an int, so a longer body could not pass through the cast below.
  if (body.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "body too large";
    return nullptr;
  }
  // The unique_ptr frees the tokener on every return path; the depth limit turns nesting beyond
  // kMaxDepth into a parse failure.
  std::unique_ptr<json_tokener, void (*)(json_tokener*)> tokener(json_tokener_new_ex(kMaxDepth), json_tokener_free);
  if (!tokener) {
    error = "out of memory";
    return nullptr;
  }
  // Trailing characters are allowed so that the tokener stops after the first value. The loop
  // below then accepts only white space: "{} \n" passes, "{}x" fails.
  json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8 |
                                            JSON_TOKENER_ALLOW_TRAILING_CHARS);
  JsonPtr root(json_tokener_parse_ex(tokener.get(), body.data(), static_cast<int>(body.size())));
  if (!root) {
    const json_tokener_error failure = json_tokener_get_error(tokener.get());
    // json_tokener_continue means the body ended inside the value, as with "{\"a\":".
    error = failure == json_tokener_continue ? std::string("incomplete JSON")
                                             : std::string("not JSON: ") + json_tokener_error_desc(failure);
    return nullptr;
  }
  // The parse end is the offset just past the value that was read.
  for (std::size_t i = json_tokener_get_parse_end(tokener.get()); i < body.size(); ++i) {
    if (!IsJsonSpace(body[i])) {
      error = "text after the JSON object";
      return nullptr;
    }
  }
  // A well-formed top-level array, text or number is still refused here.
  if (!json_object_is_type(root.get(), json_type_object)) {
    error = "not a JSON object";
    return nullptr;
  }
  return root;
}

std::string Serialise(json_object* object) {
  return json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

// A later error never replaces the first, so Error() names the field that broke first.
void JsonReader::Fail(std::string error) {
  if (m_error.empty()) m_error = std::move(error);
}

json_object* JsonReader::Member(const char* key, bool required) {
  // Once any read has failed, later reads return null and leave their outputs as they were.
  if (!Ok()) return nullptr;
  json_object* value = nullptr;
  if (!json_object_object_get_ex(m_object, key, &value)) {
    if (required) Fail(std::string("\"") + key + "\" missing");
    return nullptr;
  }
  // json-c holds null as a null pointer: present, but no value of any type.
  if (!value) Fail(std::string("\"") + key + "\" is null");
  return value;
}

void JsonReader::Text(const char* key, std::string& out) {
  json_object* value = Member(key, true);
  if (!value) return;
  if (!json_object_is_type(value, json_type_string)) return Fail(std::string("\"") + key + "\" is not a text");
  // Assigning with the length keeps embedded NUL characters, which the C string alone would cut
  // short.
  out.assign(json_object_get_string(value), static_cast<std::size_t>(json_object_get_string_len(value)));
}

void JsonReader::OptionalText(const char* key, std::string& out) {
  // Clearing first makes an absent key give "" rather than what out held before.
  out.clear();
  json_object* value = Member(key, false);
  if (!value) return;
  if (!json_object_is_type(value, json_type_string)) return Fail(std::string("\"") + key + "\" is not a text");
  out.assign(json_object_get_string(value), static_cast<std::size_t>(json_object_get_string_len(value)));
}

bool JsonReader::Integer(const char* key, std::int64_t min, std::int64_t max, std::int64_t& out) {
  json_object* value = Member(key, true);
  if (!value) return false;
  // json-c stores a number written with a fraction or exponent, such as 3.0, as a double, so it is
  // refused here.
  if (!json_object_is_type(value, json_type_int)) {
    Fail(std::string("\"") + key + "\" is not a whole number");
    return false;
  }
  // json-c keeps numbers above the signed range as unsigned; they are out of every range here.
  const std::int64_t number = json_object_get_int64(value);
  // For 9223372036854775808, get_int64 clamps to INT64_MAX while get_uint64 returns the larger
  // true value. This test catches that case, which the min/max check alone would let through.
  const bool unsignedHuge = number == std::numeric_limits<std::int64_t>::max() && json_object_get_uint64(value) >
                                                                                      static_cast<std::uint64_t>(number);
  if (unsignedHuge || number < min || number > max) {
    Fail(std::string("\"") + key + "\" is out of range");
    return false;
  }
  out = number;
  return true;
}

void JsonReader::Number(const char* key, std::uint16_t& out) {
  std::int64_t number = 0;
  // On failure out keeps its previous value and only the error is recorded.
  if (Integer(key, 0, 0xFFFF, number)) out = static_cast<std::uint16_t>(number);
}

void JsonReader::Number(const char* key, std::uint32_t& out) {
  std::int64_t number = 0;
  if (Integer(key, 0, 0xFFFFFFFFLL, number)) out = static_cast<std::uint32_t>(number);
}

void JsonReader::Number(const char* key, std::int64_t& out) {
  std::int64_t number = 0;
  if (Integer(key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), number)) {
    out = number;
  }
}

json_object* JsonReader::Object(const char* key) {
  json_object* value = Member(key, true);
  // A null or absent member has already failed in Member and returns null here too.
  if (value && !json_object_is_type(value, json_type_object)) {
    Fail(std::string("\"") + key + "\" is not an object");
    return nullptr;
  }
  return value;
}

json_object* JsonReader::Array(const char* key) {
  json_object* value = Member(key, true);
  if (value && !json_object_is_type(value, json_type_array)) {
    Fail(std::string("\"") + key + "\" is not a list");
    return nullptr;
  }
  return value;
}

void JsonWriter::Text(const char* key, const std::string& value) {
  // json_object_object_add replaces any earlier member of the same key, and m_object takes the new
  // string.
  json_object_object_add(m_object, key, json_object_new_string_len(value.data(), static_cast<int>(value.size())));
}

void JsonWriter::OptionalText(const char* key, const std::string& value) {
  // An empty text is left out, which the reading side's OptionalText turns back into "".
  if (!value.empty()) Text(key, value);
}

void JsonWriter::Number(const char* key, std::int64_t value) {
  json_object_object_add(m_object, key, json_object_new_int64(value));
}

json_object* JsonWriter::Object(const char* key) {
  json_object* child = json_object_new_object();
  json_object_object_add(m_object, key, child);
  return child;
}

json_object* JsonWriter::Array(const char* key) {
  json_object* child = json_object_new_array();
  json_object_object_add(m_object, key, child);
  return child;
}

// The caller owns the new root through the returned JsonPtr.
JsonPtr NewObject() { return JsonPtr(json_object_new_object()); }

// The array owns the new object, so the returned pointer is valid only while the array lives.
json_object* AppendObject(json_object* array) {
  json_object* child = json_object_new_object();
  json_object_array_add(array, child);
  return child;
}

} // namespace epgservice::wire
