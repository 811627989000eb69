// One INI file as lines, with an index for the Windows lookups (internal).
#pragma once

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileEncoding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

// An open-addressing index of names that compare without (ASCII) case. It
// stores only hashes and positions; the caller confirms a candidate against
// the names themselves, so a lookup neither allocates nor lowers a copy.
class NameIndex {
public:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t first;   // section
    std::uint32_t second;  // line (unused for sections)
  };
  void Clear();
  // Candidates with this hash, in insertion order of their probe chain.
  template <typename Match>
  const Slot* Find(std::uint64_t hash, Match&& match) const {
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = m_slots[i];
      if (slot.first == kEmpty) return nullptr;
      if (slot.hash == hash && match(slot)) return &slot;
    }
  }
  void Insert(std::uint64_t hash, std::uint32_t first, std::uint32_t second);

  static std::uint64_t Hash(std::string_view section);
  static std::uint64_t Hash(std::string_view section, std::string_view key);
  // The same as Hash(section, key) from Hash(section).
  static std::uint64_t HashKey(std::uint64_t sectionHash, std::string_view key);

private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  void Grow();
  std::vector<Slot> m_slots;
  std::size_t m_used = 0;
};

class Document {
public:
  // Parses UTF-8 text; `encoding` is what it will be written back as.
  static Document Parse(std::string_view text, Encoding encoding);

  Encoding GetEncoding() const { return m_encoding; }
  // The file bytes the document was read from (null for a new document);
  // copies share them.
  const std::string* Source() const { return m_source.get(); }
  void SetSource(std::shared_ptr<const std::string> bytes) { m_source = std::move(bytes); }
  std::string Serialize() const;  // UTF-8 text

  // The value (a view into the document, valid until it changes).
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  SectionRef FindSectionRef(std::string_view section) const;
  std::optional<std::string_view> Find(const SectionRef& section, std::string_view key) const;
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
  enum class Eol : std::uint8_t { None, Lf, CrLf };
  struct Line {
    std::string text;  // as in the file, without the line end
    // For key lines: where the trimmed name and the value as read lie in text.
    std::uint32_t keyPos = 0, keyLength = 0, valuePos = 0, valueLength = 0;
    Eol eol = Eol::None;
    bool isKey = false;
    std::string_view Key() const { return std::string_view(text).substr(keyPos, keyLength); }
    std::string_view Value() const { return std::string_view(text).substr(valuePos, valueLength); }
  };
  struct Section {
    Line header;
    std::string name;
    std::vector<Line> body;
    std::size_t afterLastKey = 0;  // insertion point for new keys
  };
  struct Position {
    std::size_t section;
    std::size_t line;
  };

  static Line MakeLine(std::string text, Eol eol);
  std::size_t FindSection(std::string_view name) const;  // npos when missing
  std::optional<Position> FindKey(std::string_view section, std::string_view key) const;
  void Reindex();
  void EnsureLastLineEnds();

  Encoding m_encoding = Encoding::Utf16Le;
  std::shared_ptr<const std::string> m_source;
  Eol m_eol = Eol::CrLf;
  std::vector<Line> m_preamble;  // lines before the first section
  std::vector<Section> m_sections;
  // The first section of each name, and the first key of each name in it:
  // lookups never see later duplicates.
  NameIndex m_sectionIndex;
  NameIndex m_keyIndex;
};

} // namespace platform::profile
