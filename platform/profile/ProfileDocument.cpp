#include "platform/profile/ProfileDocument.h"

#include "support/text/Text.h"

namespace platform::profile {
namespace {

std::string Lower(std::string_view s) { return textutil::ToLowerAscii(s); }

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// "[name]" with the name between the "[" and the last "]".
bool ParseHeader(std::string_view trimmed, std::string& name) {
  if (trimmed.empty() || trimmed.front() != '[') return false;
  const std::size_t close = trimmed.rfind(']');
  if (close == std::string_view::npos) return false;
  name = std::string(Document::Trim(trimmed.substr(1, close - 1)));
  return true;
}

} // namespace

std::string_view Document::Trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A name or value that holds a line break, or a name that would read back as
// another kind of line, would let one setting rewrite others.
bool Document::IsValidSectionName(std::string_view name) {
  name = Trim(name);
  return !name.empty() && name.find_first_of("\r\n]") == std::string_view::npos;
}

bool Document::IsValidKeyName(std::string_view name) {
  name = Trim(name);
  return !name.empty() && name.find_first_of("\r\n=") == std::string_view::npos && name.front() != '[' &&
         name.front() != ';' && name.front() != '#';
}

bool Document::IsValidValue(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

Document::Line Document::MakeLine(std::string text, std::string eol) {
  Line line;
  line.text = std::move(text);
  line.eol = std::move(eol);
  const std::string_view trimmed = Trim(line.text);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.front() == '[') return line;
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return line;
  const std::string_view key = Trim(trimmed.substr(0, eq));
  if (key.empty()) return line;
  line.isKey = true;
  line.key = std::string(key);
  line.value = std::string(Unquote(Trim(trimmed.substr(eq + 1))));
  return line;
}

void Document::Section::Reindex() {
  keys.clear();
  afterLastKey = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (!body[i].isKey) continue;
    keys.emplace(Lower(body[i].key), i);
    afterLastKey = i + 1;
  }
}

void Document::ReindexSections() {
  m_sectionIndex.clear();
  for (std::size_t i = 0; i < m_sections.size(); ++i) m_sectionIndex.emplace(Lower(m_sections[i].name), i);
}

Document Document::Parse(std::string_view text, Encoding encoding) {
  Document doc;
  doc.m_encoding = encoding;
  bool eolChosen = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view body = text.substr(0, nl);
    std::string eol;
    if (nl != std::string_view::npos) {
      eol = "\n";
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        eol = "\r\n";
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
    if (ParseHeader(Trim(body), name)) {
      Section section;
      section.header = Line{std::string(body), std::move(eol)};
      section.name = std::move(name);
      doc.m_sections.push_back(std::move(section));
      continue;
    }
    Line line = MakeLine(std::string(body), std::move(eol));
    if (doc.m_sections.empty()) doc.m_preamble.push_back(std::move(line));
    else doc.m_sections.back().body.push_back(std::move(line));
  }
  for (Section& s : doc.m_sections) s.Reindex();
  doc.ReindexSections();
  return doc;
}

std::string Document::Serialize() const {
  std::string out;
  auto put = [&out](const Line& line) {
    out += line.text;
    out += line.eol;
  };
  for (const Line& line : m_preamble) put(line);
  for (const Section& s : m_sections) {
    put(s.header);
    for (const Line& line : s.body) put(line);
  }
  return out;
}

const Document::Section* Document::FindSection(std::string_view name) const {
  const auto it = m_sectionIndex.find(Lower(Trim(name)));
  return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

Document::Section* Document::FindSection(std::string_view name) {
  return const_cast<Section*>(static_cast<const Document*>(this)->FindSection(name));
}

const std::string* Document::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return nullptr;
  const auto it = s->keys.find(Lower(Trim(key)));
  return it == s->keys.end() ? nullptr : &s->body[it->second].value;
}

std::vector<std::string> Document::SectionNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    const auto it = m_sectionIndex.find(Lower(m_sections[i].name));
    if (it != m_sectionIndex.end() && it->second == i) names.push_back(m_sections[i].name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> Document::SectionEntries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const Section* s = FindSection(section);
  if (s == nullptr) return entries;
  for (std::size_t i = 0; i < s->body.size(); ++i) {
    const Line& line = s->body[i];
    if (!line.isKey) continue;
    const auto it = s->keys.find(Lower(line.key));
    if (it != s->keys.end() && it->second == i) entries.emplace_back(line.key, line.value);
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
  if (last != nullptr && last->eol.empty()) last->eol = m_eol;
}

void Document::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  Section* s = FindSection(section);
  if (s == nullptr) {
    EnsureLastLineEnds();
    Section fresh;
    fresh.header = Line{"[" + std::string(section) + "]", m_eol};
    fresh.name = std::string(section);
    m_sections.push_back(std::move(fresh));
    ReindexSections();
    s = &m_sections.back();
  }
  if (const auto it = s->keys.find(Lower(key)); it != s->keys.end()) {
    Line& line = s->body[it->second];
    // The key keeps its spelling in the file.
    std::string text = line.key + "=" + std::string(value);
    line = MakeLine(std::move(text), std::move(line.eol));
    return;
  }
  // Appended after the section's last key, so comments and blank lines that
  // end the section stay in front of the next one.
  if (s->afterLastKey == s->body.size()) {
    if (s->body.empty()) {
      if (s->header.eol.empty()) s->header.eol = m_eol;
    } else if (s->body.back().eol.empty()) {
      s->body.back().eol = m_eol;
    }
  }
  Line line = MakeLine(std::string(key) + "=" + std::string(value), m_eol);
  s->body.insert(s->body.begin() + static_cast<std::ptrdiff_t>(s->afterLastKey), std::move(line));
  s->keys.emplace(Lower(key), s->afterLastKey);
  ++s->afterLastKey;
}

bool Document::Delete(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (s == nullptr) return false;
  const auto it = s->keys.find(Lower(Trim(key)));
  if (it == s->keys.end()) return false;
  s->body.erase(s->body.begin() + static_cast<std::ptrdiff_t>(it->second));
  s->Reindex();  // a later duplicate of the key becomes the first match
  return true;
}

bool Document::DeleteSection(std::string_view section) {
  const auto it = m_sectionIndex.find(Lower(Trim(section)));
  if (it == m_sectionIndex.end()) return false;
  m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(it->second));
  ReindexSections();
  return true;
}

} // namespace platform::profile
