/*
 * Keeps the guide's station names, each with a folded form, and ranks them against a channel name.
 * A name contained in the channel's folded name scores by the length difference. Any other name
 * scores by edit distance and is dropped when less than half alike. LoadGuide feeds broadcaster
 * names from the guide XML through AddName, which ignores empty and repeated names.
 */
#include "tools/lumo-channelmap/StationSuggestions.h"

#include "support/text/Text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <set>

namespace {

// Letters and digits only, lower case: "ORF eins HD" and "orf-eins" come close.
std::u32string Fold(const std::string& utf8) {
  std::u32string out;
  const std::u16string text = textutil::Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A UTF-16 surrogate pair is joined into one code point, so a character beyond U+FFFF counts
    // once in the distance.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    // Latin-1 capitals U+00C0 to U+00DE move to their small letters. U+00D7 is the multiplication
    // sign and stays as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;  // Latin-1 capitals
    const bool ascii = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // Everything from U+00C0 up is kept, so non-Latin letters survive. Spaces, punctuation and the
    // Latin-1 symbols below U+00C0 are dropped.
    if (ascii || c >= 0xC0) out.push_back(c);
  }
  return out;
}

// Edit distance computed in a single row, where diagonal holds the previous row's value at j-1.
// For example, "zdf" to "zdfneo" is 3 insertions.
std::size_t Distance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

} // namespace

bool StationSuggestions::LoadGuide(const std::string& path) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return false;
  for (const pugi::xml_node row : doc.child("channelguide").children("broadcaster")) {
    AddName(row.attribute("name").value());
  }
  return true;
}

void StationSuggestions::AddName(const std::string& name) {
  if (name.empty() || !m_known.insert(name).second) return;
  m_names.push_back({name, Fold(name)});
}

std::vector<std::string> StationSuggestions::Closest(const std::string& channelName, std::size_t count) const {
  const std::u32string folded = Fold(channelName);
  struct Scored {
    std::size_t distance;
    std::size_t order;
  };
  std::vector<Scored> scored;
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    const std::u32string& candidate = m_names[i].folded;
    if (candidate.empty() || folded.empty()) continue;
    // A guide name inside the channel's name ("ZDF" in "ZDF Regional") is close
    // without measuring.
    std::size_t distance = folded.size() - candidate.size();
    // A contained name skips the measuring: "zdf" in "zdfregional" gives 11-3 = 8. A measured pair
    // such as "ard" and "zdf" has distance 2, and since 2*2 > 3 it is dropped.
    if (candidate.size() > folded.size() || folded.find(candidate) == std::u32string::npos) {
      distance = Distance(folded, candidate);
      if (distance * 2 > std::max(folded.size(), candidate.size())) continue;  // less than half alike
    }
    scored.push_back({distance, i});
  }
  // The stable sort keeps the guide's order among names at the same distance.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.distance < b.distance; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < scored.size() && names.size() < count; ++i) names.push_back(m_names[scored[i].order].name);
  return names;
}
