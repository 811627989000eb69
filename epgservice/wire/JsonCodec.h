// Reading and writing the flat JSON objects of the wire protocol over json-c.
// Private to epg_wire.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct json_object;

namespace epgservice::wire {

struct JsonDeleter {
  void operator()(json_object* object) const;
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

// One JSON object and nothing else but white space, valid UTF-8, nested at most
// a few levels. Null with the reason in error otherwise.
JsonPtr ParseObject(std::string_view body, std::string& error);
std::string Serialise(json_object* object);

// Fills the fields a record's field list names; keeps the first failure.
class JsonReader {
public:
  explicit JsonReader(json_object* object) : m_object(object) {}

  void Text(const char* key, std::string& out);
  // Absent = ""; present but not a text is an error.
  void OptionalText(const char* key, std::string& out);
  void Number(const char* key, std::uint16_t& out);
  void Number(const char* key, std::uint32_t& out);
  void Number(const char* key, std::int64_t& out);
  // The member object or array under key, null (with an error) when absent or of another type.
  json_object* Object(const char* key);
  json_object* Array(const char* key);

  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  void Fail(std::string error);

private:
  json_object* Member(const char* key, bool required);
  bool Integer(const char* key, std::int64_t min, std::int64_t max, std::int64_t& out);

  json_object* m_object;
  std::string m_error;
};

class JsonWriter {
public:
  explicit JsonWriter(json_object* object) : m_object(object) {}

  void Text(const char* key, const std::string& value);
  void OptionalText(const char* key, const std::string& value);
  void Number(const char* key, std::int64_t value);
  // Adds an empty object or array under key and returns it (owned by this object).
  json_object* Object(const char* key);
  json_object* Array(const char* key);

private:
  json_object* m_object;
};

JsonPtr NewObject();
// Appends an empty object to array and returns it.
json_object* AppendObject(json_object* array);

} // namespace epgservice::wire
