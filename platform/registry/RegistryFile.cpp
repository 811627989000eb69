/*
 * Parses the text of a hive file into maps of key paths to named values, where key paths and value
 * names compare without case. ParseHiveText reads the text line by line and drops a BOM, blank
 * lines, comments and a header on the first line. A bracketed line opens a key whose path
 * NormaliseKeyPath cleans. Each later line goes to ParseValueLine, which reads a name and either a
 * quoted string (via TakeQuoted) or a dword (via ParseDword). A line that fails any check adds to
 * skippedLines and the parse goes on.
 */
#include "platform/registry/RegistryFile.h"

#include "support/text/Text.h"

#include <cctype>

namespace platform::registry {
namespace {

// Strips spaces and tabs at both ends but a carriage return only at the end, so CRLF files read
// like LF files.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A quoted string at the start of s; s is advanced past the closing quote.
bool TakeQuoted(std::string_view& s, std::string& out) {
  if (s.empty() || s.front() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= s.size()) return false;
      const char next = s[++i];
      if (next != '\\' && next != '"') return false;
      out += next;
      continue;
    }
    out += c;
  }
  return false;
}

bool ParseDword(std::string_view digits, std::uint32_t& out) {
  // At most eight hex digits, so the value always fits 32 bits: "ffffffff" gives 4294967295, and a
  // ninth digit is refused.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  out = value;
  return true;
}

bool ParseValueLine(std::string_view line, std::string& name, Value& value) {
  // @ stands for the key's default value, which is stored under the empty name.
  if (!line.empty() && line.front() == '@') {
    name.clear();
    line.remove_prefix(1);
  } else if (!TakeQuoted(line, name)) {
    return false;
  }
  line = Trim(line);
  if (line.empty() || line.front() != '=') return false;
  line = Trim(line.substr(1));
  if (!line.empty() && line.front() == '"') {
    value.type = ValueType::String;
    if (!TakeQuoted(line, value.text)) return false;
    // Nothing but blanks may follow the closing quote, and the text must be valid UTF-8.
    return Trim(line).empty() && textutil::IsValidUtf8(value.text);
  }
  constexpr std::string_view kDword = "dword:";
  // The prefix matches without case, and the size check demands at least one character after it;
  // "DWORD:1f" gives 31.
  if (line.size() > kDword.size() && textutil::EqualsNoCase(line.substr(0, kDword.size()), kDword)) {
    value.type = ValueType::Dword;
    return ParseDword(line.substr(kDword.size()), value.dword);
  }
  return false;
}

} // namespace

// Keys and value names order without case, so "Software\Foo" and "SOFTWARE\foo" find the same
// entry.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return textutil::CompareNoCase(a, b) < 0;
}

std::string NormaliseKeyPath(std::string_view path) {
  std::string out;
  for (char c : path) {
    // Drops leading and repeated backslashes, and the last step drops a trailing one: "\A\\B\"
    // becomes "A\B".
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

HiveData ParseHiveText(std::string_view text) {
  HiveData hive;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string currentKey;
  bool inKey = false;
  bool first = true;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    // The last line may lack a newline; npos then consumes the rest of the text.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    const bool wasFirst = first;
    first = false;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // Only the very first line can be a header. If that line is blank or a comment, a header line
    // after it is counted as skipped.
    if (wasFirst && (line.substr(0, 8) == "REGEDIT4" || line.substr(0, 16) == "Windows Registry")) continue;
    if (line.front() == '[') {
      // A bad header line still closes the previous key, so the value lines after it are skipped
      // rather than added to the earlier key.
      inKey = false;
      if (line.back() != ']' || line.size() < 3) {
        ++hive.skippedLines;
        continue;
      }
      currentKey = NormaliseKeyPath(line.substr(1, line.size() - 2));
      if (currentKey.empty() || !textutil::IsValidUtf8(currentKey)) {
        ++hive.skippedLines;
        continue;
      }
      inKey = true;
      // Creates the key even when it gets no values, so KeyExists reports an empty section.
      hive.keys[currentKey];
      continue;
    }
    std::string name;
    Value value;
    // Value lines before any valid key header are skipped.
    if (!inKey || !ParseValueLine(line, name, value)) {
      ++hive.skippedLines;
      continue;
    }
    // The first definition of a value wins, as with the key names.
    hive.keys[currentKey].emplace(std::move(name), std::move(value));
  }
  return hive;
}

} // namespace platform::registry
