/*
 * Parses the JSON channel files with json-c and reads typed members from them. Parse strips a byte
 * order mark, runs one tokener over the whole text and turns every failure, including text after
 * the document, into a message with line and offset. RootArray builds on Parse to hand back one
 * named top-level array while the caller's JsonDocument keeps the tree alive. Text, HasText, Int
 * and Array all go through Member's key-and-type check, so a value of the wrong type reads as
 * missing.
 */
#include "channels/database/JsonValues.h"

#include "channels/database/RVChannelTypes.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <algorithm>

namespace jsonvalues {

JsonDocument Parse(const std::string& whole, const char* sourceName, std::string& error) {
  // Files start with a byte order mark; it is not part of the document.
  const std::string_view text = std::string_view(whole).substr(whole.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  json_tokener* tok = json_tokener_new();
  if (tok == nullptr) {
    error = std::string(sourceName) + ": out of memory";
    return nullptr;
  }
  // json-c takes an int length, so the size is capped at 0x7FFFFFFF.
  json_object* root = json_tokener_parse_ex(tok, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF)));
  json_tokener_error err = json_tokener_get_error(tok);
  // A text that ends inside the document leaves the tokener waiting for more; with no more to
  // come, that is reported as an early end.
  if (root == nullptr && err == json_tokener_continue) err = json_tokener_error_parse_eof;
  std::size_t offset = json_tokener_get_parse_end(tok);
  // A document followed by more than blanks is damaged, not complete.
  const std::size_t rest = text.find_first_not_of(" \t\r\n", std::min(offset, text.size()));
  const bool trailing = root != nullptr && err == json_tokener_success && rest != std::string::npos;
  if (trailing) offset = rest;
  if (root == nullptr || err != json_tokener_success || trailing) {
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
    error = textutil::Format("%s: line %zu, offset %zu: %s", sourceName, line, offset, trailing ? "unexpected text after the document" : json_tokener_error_desc(err));
    // The tree is released when only the trailing text was wrong.
    if (root != nullptr) json_object_put(root);
    json_tokener_free(tok);
    return nullptr;
  }
  json_tokener_free(tok);
  return JsonDocument(root);
}

json_object* Member(json_object* object, const char* key, json_type type) {
  json_object* value = nullptr;
  if (object == nullptr || !json_object_object_get_ex(object, key, &value)) return nullptr;
  return json_object_is_type(value, type) ? value : nullptr;
}

std::string_view Text(json_object* object, const char* key) {
  json_object* value = Member(object, key, json_type_string);
  if (value == nullptr) return {};
  // The view points into the string held by the document, so it is valid only while that document
  // is held; the length comes from json-c, so embedded NUL bytes are kept.
  return {json_object_get_string(value), static_cast<std::size_t>(json_object_get_string_len(value))};
}

bool HasText(json_object* object, const char* key) { return Member(object, key, json_type_string) != nullptr; }

std::int64_t Int(json_object* object, const char* key, std::int64_t missing) {
  json_object* value = Member(object, key, json_type_int);
  // A number written with a fraction or exponent is a double in json-c, so it reads as missing
  // here.
  return value != nullptr ? json_object_get_int64(value) : missing;
}

json_object* Array(json_object* object, const char* key) { return Member(object, key, json_type_array); }

json_object* RootArray(const std::string& text, const char* sourceName, const char* name, JsonDocument& root,
                       std::string& error, int& hr) {
  root = Parse(text, sourceName, error);
  if (root == nullptr) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "json_tokener_parse() FAILED for %s\n", sourceName);
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s\n", error.c_str());
    hr = RVCH_E_PARSE;
    return nullptr;
  }
  // On success hr is left untouched; when the array is missing, root still holds the parsed
  // document.
  json_object* array = Array(root.get(), name);
  if (array == nullptr) {
    error = textutil::Format("%s: no \"%s\" array", sourceName, name);
    hr = RVCH_E_FAIL;
  }
  return array;
}

} // namespace jsonvalues
