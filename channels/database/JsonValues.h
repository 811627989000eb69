// Typed reads of json-c values: a missing key or a value of another type reads
// as missing.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace jsonvalues {

struct JsonPut {
  void operator()(json_object* o) const { json_object_put(o); }
};
using JsonDocument = std::unique_ptr<json_object, JsonPut>;

// Parses TEXT; on failure returns null and describes where in `error`.
JsonDocument Parse(const std::string& text, const char* sourceName, std::string& error);

json_object* Member(json_object* object, const char* key, json_type type);
// The text (empty when missing).
std::string_view Text(json_object* object, const char* key);
bool HasText(json_object* object, const char* key);
std::int64_t Int(json_object* object, const char* key, std::int64_t missing = 0);
json_object* Array(json_object* object, const char* key);

} // namespace jsonvalues
