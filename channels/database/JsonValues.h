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
// The document's top-level array NAME, the document kept in ROOT. Null when the
// text does not parse (RVCH_E_PARSE in HR, traced) or has no such array
// (RVCH_E_FAIL); `error` says which and where.
json_object* RootArray(const std::string& text, const char* sourceName, const char* name, JsonDocument& root,
                       std::string& error, int& hr);

json_object* Member(json_object* object, const char* key, json_type type);
// The text (empty when missing).
std::string_view Text(json_object* object, const char* key);
bool HasText(json_object* object, const char* key);
std::int64_t Int(json_object* object, const char* key, std::int64_t missing = 0);
json_object* Array(json_object* object, const char* key);

} // namespace jsonvalues
