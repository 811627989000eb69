// One INI file as lines, with an index for the Windows lookups (internal).
#pragma once

#include "platform/profile/ProfileEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::profile {

class Document {
public:
  // Parses UTF-8 text; `encoding` is what it will be written back as.
  static Document Parse(std::string_view text, Encoding encoding);

  Encoding GetEncoding() const { return m_encoding; }
  std::string Serialize() const;  // UTF-8 text

  const std::string* Find(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view section) const;

  // Names and values must already be valid (see IsValid...).
  void Set(std::string_view section, std::string_view key, std::string_view value);
  bool Delete(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  static std::string_view Trim(std::string_view s);
  static bool IsValidSectionName(std::string_view name);
  static bool IsValidKeyName(std::string_view name);
  static bool IsValidValue(std::string_view value);

private:
  struct Line {
    std::string text;  // as in the file, without the line end
    std::string eol;   // "\r\n", "\n" or "" (last line)
    // For key lines: the trimmed name and the value as read.
    std::string key;
    std::string value;
    bool isKey = false;
  };
  struct Section {
    Line header;
    std::string name;
    std::vector<Line> body;
    std::unordered_map<std::string, std::size_t> keys;  // lower-case name -> first body line
    std::size_t afterLastKey = 0;                        // insertion point for new keys
    void Reindex();
  };

  static Line MakeLine(std::string text, std::string eol);
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  void ReindexSections();
  const std::string& NewLineEnd() const { return m_eol; }
  void EnsureLastLineEnds();

  Encoding m_encoding = Encoding::Utf16Le;
  std::string m_eol = "\r\n";
  std::vector<Line> m_preamble;  // lines before the first section
  std::vector<Section> m_sections;
  std::unordered_map<std::string, std::size_t> m_sectionIndex;  // lower-case name -> first section
};

} // namespace platform::profile
