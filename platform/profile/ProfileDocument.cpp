/*
 * Parses INI text into Lines kept verbatim: a preamble before the first header, then Sections with
 * their bodies. Serialize writes them back byte for byte. Lookups go through two NameIndex hash
 * tables of case-folded hashes. One holds the first section of each name, the other the first
 * occurrence of each key within it. Set edits or inserts a single line and updates the indexes in
 * place. Delete and DeleteSection erase lines and rebuild both indexes with Reindex.
 */
#include "platform/profile/ProfileDocument.h"

#include "support/text/Text.h"

#include <cstring>

namespace platform::profile {
namespace {


std::string_view Unquote(std::string_view value) {
  // One pair is stripped only when both ends hold the same quote: "\"a\"" gives a, while "\"a'"
  // and a lone quote stay as they are.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// "[name]" with the name between the "[" and the last "]".
bool ParseHeader(std::string_view trimmed, std::string& name) {
  if (trimmed.empty() || trimmed.front() != '[') return false;
  // Because rfind is used, "[a]b]" names the section a]b, and any text after the last ']' is
  // ignored.
  const std::size_t close = trimmed.rfind(']');
  if (close == std::string_view::npos) return false;
  name = std::string(Document::Trim(trimmed.substr(1, close - 1)));
  return true;
}

// Names are compared and hashed eight bytes at a time, folded to ASCII lower
// case in a register: a lookup neither allocates nor lowers a copy.
std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// The last n < 8 bytes, zero-padded, in fixed-size pieces (a copy of variable
// length would be a library call).
std::uint64_t LoadTail(const char* p, std::size_t n) {
  std::uint64_t word = 0;
  std::size_t at = 0;
  // For n = 7, pieces of 4, 2 and 1 bytes are loaded at offsets 0, 4 and 6. Unread bytes stay
  // zero, so two equal tails of the same length give equal words.
  if (n & 4) {
    std::uint32_t piece;
    std::memcpy(&piece, p, 4);
    word = piece;
    at = 4;
  }
  if (n & 2) {
    std::uint16_t piece;
    std::memcpy(&piece, p + at, 2);
    word |= static_cast<std::uint64_t>(piece) << (at * 8);
    at += 2;
  }
  if (n & 1) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[at])) << (at * 8);
  return word;
}

std::uint64_t FoldAscii(std::uint64_t word) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  // Works on each byte with no carry into the next: low7 is at most 0x7F, and adding 0x3F or 0x25
  // stays below 0x100.
  const std::uint64_t low7 = word & ~kHigh;
  const std::uint64_t atLeastA = low7 + 0x3f3f3f3f3f3f3f3fULL;  // high bit set from 'A'
  const std::uint64_t aboveZ = low7 + 0x2525252525252525ULL;    // high bit set after 'Z'
  // A byte is folded only when it is 'A' to 'Z' and its own high bit was clear, so bytes of
  // multi-byte UTF-8 characters never change. For 'A' (0x41): 0x41+0x3F = 0x80 sets the bit,
  // 0x41+0x25 = 0x66 does not, and 0x80 shifted right by two is 0x20, which turns 0x41 into 0x61.
  const std::uint64_t upper = atLeastA & ~aboveZ & ~word & kHigh;
  return word | (upper >> 2);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Sizes must match first, so the zero padding of tails cannot make "a" equal "a" followed by a
  // NUL.
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8)
    if (FoldAscii(Load8(a.data() + i)) != FoldAscii(Load8(b.data() + i))) return false;
  return i == a.size() || FoldAscii(LoadTail(a.data() + i, a.size() - i)) == FoldAscii(LoadTail(b.data() + i, a.size() - i));
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
  return hash ^ (hash >> 29);
}

std::uint64_t HashInto(std::uint64_t hash, std::string_view part) {
  std::size_t i = 0;
  for (; i + 8 <= part.size(); i += 8) hash = Mix(hash, FoldAscii(Load8(part.data() + i)));
  if (i < part.size()) hash = Mix(hash, FoldAscii(LoadTail(part.data() + i, part.size() - i)));
  return Mix(hash, part.size());  // "ab" + "c" and "a" + "bc" differ
}

} // namespace

void NameIndex::Clear() {
  m_slots.clear();
  m_used = 0;
}

std::uint64_t NameIndex::Hash(std::string_view section) { return HashInto(0xcbf29ce484222325ULL, section); }

// The key hash continues from the section hash. A SectionRef's stored hash therefore lets
// Find(SectionRef, key) hash only the key.
std::uint64_t NameIndex::Hash(std::string_view section, std::string_view key) {
  return HashKey(Hash(section), key);
}

std::uint64_t NameIndex::HashKey(std::uint64_t sectionHash, std::string_view key) { return HashInto(sectionHash, key); }

// Open addressing with linear probing. The table stays at most half full: it grows before the
// insert that would pass that, for example from 16 to 32 slots when the ninth entry arrives.
// Insert does not look for an existing entry; Reindex and Set look the name up first.
void NameIndex::Insert(std::uint64_t hash, std::uint32_t first, std::uint32_t second) {
  if ((m_used + 1) * 2 > m_slots.size()) Grow();
  const std::size_t mask = m_slots.size() - 1;
  std::size_t i = hash & mask;
  while (m_slots[i].first != kEmpty) i = (i + 1) & mask;
  m_slots[i] = Slot{hash, first, second};
  ++m_used;
}

void NameIndex::Grow() {
  std::vector<Slot> old = std::move(m_slots);
  // Sizes stay powers of two (16, 32, ...), so hash & mask picks a slot. After Clear the table
  // starts again at 16.
  m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, kEmpty, 0});
  const std::size_t mask = m_slots.size() - 1;
  // Re-inserted in table order; each probe chain keeps its relative order, so
  // the first inserted of equal names is still found first.
  for (const Slot& slot : old) {
    if (slot.first == kEmpty) continue;
    std::size_t i = slot.hash & mask;
    while (m_slots[i].first != kEmpty) i = (i + 1) & mask;
    m_slots[i] = slot;
  }
}

// Strips spaces, tabs, CR, VT and FF from both ends: "\t a b \r" gives "a b".
std::string_view Document::Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t first = 0, last = s.size();
  while (first < last && blank(s[first])) ++first;
  while (last > first && blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// A name or value that holds a line break, or a name that would read back as
// another kind of line, would let one setting rewrite others.
bool Document::IsValidSectionName(std::string_view name) {
  name = Trim(name);
  return !name.empty() && name.find_first_of("\r\n]") == std::string_view::npos;
}

// A key "a=b" with value c would be written as a=b=c and read back as key a with value b=c. A key
// starting with '[', ';' or '#' would read back as a header or a comment.
bool Document::IsValidKeyName(std::string_view name) {
  name = Trim(name);
  return !name.empty() && name.find_first_of("\r\n=") == std::string_view::npos && name.front() != '[' &&
         name.front() != ';' && name.front() != '#';
}

// Quotes and outer blanks are allowed but do not survive: a value "\"x\"" is written as given and
// reads back as x, and " x " reads back as x.
bool Document::IsValidValue(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

Document::Line Document::MakeLine(std::string text, Eol eol) {
  Line line;
  line.text = std::move(text);
  line.eol = eol;
  const std::string_view all(line.text);
  const std::string_view trimmed = Trim(all);
  // Blank lines, comments and header-like lines, such as an unclosed "[abc", stay non-key lines
  // whose text is only copied through.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.front() == '[') return line;
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return line;
  const std::string_view key = Trim(trimmed.substr(0, eq));
  // A line with nothing before '=' is not a key. Offsets are 32-bit, so a line longer than
  // 0xFFFFFFFF bytes also stays plain text.
  if (key.empty() || all.size() > 0xFFFFFFFFu) return line;
  const std::string_view value = Unquote(Trim(trimmed.substr(eq + 1)));
  line.isKey = true;
  // Offsets rather than views, so they stay valid when the Line is moved or copied.
  line.keyPos = static_cast<std::uint32_t>(key.data() - all.data());
  line.keyLength = static_cast<std::uint32_t>(key.size());
  line.valuePos = static_cast<std::uint32_t>(value.data() - all.data());
  line.valueLength = static_cast<std::uint32_t>(value.size());
  return line;
}

void Document::Reindex() {
  m_sectionIndex.Clear();
  m_keyIndex.Clear();
  for (std::size_t si = 0; si < m_sections.size(); ++si) {
    Section& section = m_sections[si];
    // afterLastKey ends up one past the section's last key line, or 0 when the section has no
    // keys.
    section.afterLastKey = 0;
    for (std::size_t i = 0; i < section.body.size(); ++i)
      if (section.body[i].isKey) section.afterLastKey = i + 1;
    // FindSection consults the index being built, so it finds a name only when an earlier section
    // of that name was already inserted. Keys of later duplicate sections are never indexed.
    if (FindSection(section.name) != std::string_view::npos) continue;  // a later duplicate
    m_sectionIndex.Insert(NameIndex::Hash(section.name), static_cast<std::uint32_t>(si), 0);
    for (std::size_t i = 0; i < section.body.size(); ++i) {
      const Line& line = section.body[i];
      // In the same way, only the first occurrence of each key in the section is indexed.
      if (line.isKey && !FindKey(section.name, line.Key()))
        m_keyIndex.Insert(NameIndex::Hash(section.name, line.Key()), static_cast<std::uint32_t>(si),
                          static_cast<std::uint32_t>(i));
    }
  }
}

Document Document::Parse(std::string_view text, Encoding encoding) {
  Document doc;
  doc.m_encoding = encoding;
  bool eolChosen = false;
  while (!text.empty()) {
    // Splits on '\n' only, and a '\r' just before it makes a CRLF end. "a\r\nb" gives line a
    // ending in CrLf and line b with no end. A text that ends in '\n' yields no extra empty line.
    std::size_t nl = text.find('\n');
    std::string_view body = text.substr(0, nl);
    Eol eol = Eol::None;
    if (nl != std::string_view::npos) {
      eol = Eol::Lf;
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        eol = Eol::CrLf;
      }
      if (!eolChosen) {
        doc.m_eol = eol;  // new lines follow the file's own line ends
        eolChosen = true;
      }
      text.remove_prefix(nl + 1);
    } else {
      text = {};
    }
    std::string name;
    // The header keeps its untrimmed text so that Serialize reproduces it. Lines before any header
    // go to the preamble.
    if (ParseHeader(Trim(body), name)) {
      Section section;
      section.header.text = std::string(body);
      section.header.eol = eol;
      section.name = std::move(name);
      doc.m_sections.push_back(std::move(section));
      continue;
    }
    Line line = MakeLine(std::string(body), eol);
    if (doc.m_sections.empty()) doc.m_preamble.push_back(std::move(line));
    else doc.m_sections.back().body.push_back(std::move(line));
  }
  doc.Reindex();
  return doc;
}

// Writes each line's text followed by its own end, so Serialize after Parse gives back the
// original bytes, mixed line ends included.
std::string Document::Serialize() const {
  std::string out;
  auto put = [&out](const Line& line) {
    out += line.text;
    if (line.eol == Eol::Lf) out += '\n';
    else if (line.eol == Eol::CrLf) out += "\r\n";
  };
  for (const Line& line : m_preamble) put(line);
  for (const Section& s : m_sections) {
    put(s.header);
    for (const Line& line : s.body) put(line);
  }
  return out;
}

std::size_t Document::FindSection(std::string_view name) const {
  name = Trim(name);
  const NameIndex::Slot* slot = m_sectionIndex.Find(
      NameIndex::Hash(name), [&](const NameIndex::Slot& s) { return EqualsNoCase(m_sections[s.first].name, name); });
  return slot == nullptr ? std::string_view::npos : slot->first;
}

std::optional<Document::Position> Document::FindKey(std::string_view section, std::string_view key) const {
  section = Trim(section);
  key = Trim(key);
  const NameIndex::Slot* slot =
      m_keyIndex.Find(NameIndex::Hash(section, key), [&](const NameIndex::Slot& s) {
        // Both names are compared, because different section and key pairs can share a hash.
        return EqualsNoCase(m_sections[s.first].body[s.second].Key(), key) &&
               EqualsNoCase(m_sections[s.first].name, section);
      });
  if (slot == nullptr) return std::nullopt;
  return Position{slot->first, slot->second};
}

std::optional<std::string_view> Document::Find(std::string_view section, std::string_view key) const {
  const auto pos = FindKey(section, key);
  if (!pos) return std::nullopt;
  return m_sections[pos->section].body[pos->line].Value();
}

SectionRef Document::FindSectionRef(std::string_view section) const {
  section = Trim(section);
  SectionRef ref;
  ref.hash = NameIndex::Hash(section);
  const NameIndex::Slot* slot = m_sectionIndex.Find(
      ref.hash, [&](const NameIndex::Slot& s) { return EqualsNoCase(m_sections[s.first].name, section); });
  if (slot != nullptr) ref.index = slot->first;
  return ref;
}

// The key index holds the first section of each name only, so the section's
// position stands for its name.
std::optional<std::string_view> Document::Find(const SectionRef& section, std::string_view key) const {
  // Both the default index of -1 and an index past the end give nothing.
  if (section.index >= m_sections.size()) return std::nullopt;
  key = Trim(key);
  const NameIndex::Slot* slot = m_keyIndex.Find(NameIndex::HashKey(section.hash, key), [&](const NameIndex::Slot& s) {
    return s.first == section.index && EqualsNoCase(m_sections[s.first].body[s.second].Key(), key);
  });
  if (slot == nullptr) return std::nullopt;
  return m_sections[slot->first].body[slot->second].Value();
}

std::vector<std::string> Document::SectionNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < m_sections.size(); ++i)
    if (FindSection(m_sections[i].name) == i) names.push_back(m_sections[i].name);
  return names;
}

std::vector<std::pair<std::string, std::string>> Document::SectionEntries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::size_t si = FindSection(section);
  if (si == std::string_view::npos) return entries;
  const Section& s = m_sections[si];
  for (std::size_t i = 0; i < s.body.size(); ++i) {
    const Line& line = s.body[i];
    if (!line.isKey) continue;
    const auto pos = FindKey(s.name, line.Key());
    // Later duplicates are skipped: for lines a=1 then A=2, only (a, 1) is returned.
    if (pos && pos->line == i) entries.emplace_back(line.Key(), line.Value());
  }
  return entries;
}

void Document::EnsureLastLineEnds() {
  Line* last = nullptr;
  if (!m_sections.empty()) {
    Section& s = m_sections.back();
    last = s.body.empty() ? &s.header : &s.body.back();
  } else if (!m_preamble.empty()) {
    last = &m_preamble.back();
  }
  // Without this, a new header appended after a last line "x=1" with no line end would join it as
  // "x=1[s]".
  if (last != nullptr && last->eol == Eol::None) last->eol = m_eol;
}

void Document::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (const auto pos = FindKey(section, key)) {
    Line& line = m_sections[pos->section].body[pos->line];
    // The key keeps its spelling in the file.
    std::string text;
    text.reserve(line.keyLength + 1 + value.size());
    text.append(line.Key()).append(1, '=').append(value);
    // The whole line is rewritten as key=value. Indentation, blanks around '=', quotes and
    // anything after the value are dropped, but the line end stays. The line's indexed position
    // does not change, so no reindex is needed.
    line = MakeLine(std::move(text), line.eol);
    return;
  }
  std::size_t si = FindSection(section);
  if (si == std::string_view::npos) {
    EnsureLastLineEnds();
    Section fresh;
    fresh.header.text = "[" + std::string(section) + "]";
    fresh.header.eol = m_eol;
    fresh.name = std::string(section);
    m_sections.push_back(std::move(fresh));
    si = m_sections.size() - 1;
    // The new section is last, so indexing it directly moves no existing position.
    m_sectionIndex.Insert(NameIndex::Hash(section), static_cast<std::uint32_t>(si), 0);
  }
  Section& s = m_sections[si];
  // Appended after the section's last key, so comments and blank lines that
  // end the section stay in front of the next one.
  if (s.afterLastKey == s.body.size()) {
    Line& previous = s.body.empty() ? s.header : s.body.back();
    if (previous.eol == Eol::None) previous.eol = m_eol;
  }
  s.body.insert(s.body.begin() + static_cast<std::ptrdiff_t>(s.afterLastKey),
                MakeLine(std::string(key) + "=" + std::string(value), m_eol));
  // Lines after the insertion point are no keys, so no indexed position moves.
  m_keyIndex.Insert(NameIndex::Hash(s.name, key), static_cast<std::uint32_t>(si),
                    static_cast<std::uint32_t>(s.afterLastKey));
  ++s.afterLastKey;
}

bool Document::Delete(std::string_view section, std::string_view key) {
  const auto pos = FindKey(section, key);
  if (!pos) return false;
  std::vector<Line>& body = m_sections[pos->section].body;
  body.erase(body.begin() + static_cast<std::ptrdiff_t>(pos->line));
  Reindex();  // a later duplicate of the key becomes the first match
  return true;
}

bool Document::DeleteSection(std::string_view section) {
  const std::size_t si = FindSection(section);
  if (si == std::string_view::npos) return false;
  // Only the first section of the name is removed. After Reindex, a later section of the same name
  // becomes the one found.
  m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(si));
  Reindex();
  return true;
}

} // namespace platform::profile
