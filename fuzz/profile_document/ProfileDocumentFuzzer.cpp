// Any bytes as an INI file: decoding, parsing and writing back must not fail,
// an unchanged document must write back the text it was read from, and edits
// must leave a document that reads back what was written.
#include "platform/profile/ProfileDocument.h"

#include <cstdlib>
#include <string>

using namespace platform::profile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Encoding encoding;
  const std::string text = Decode(bytes, encoding);
  Document doc = Document::Parse(text, encoding);
  if (doc.Serialize() != text) std::abort();
  (void)Encode(text, encoding);

  for (const std::string& section : doc.SectionNames()) {
    for (const auto& [key, value] : doc.SectionEntries(section)) {
      const auto found = doc.Find(section, key);
      if (!found || *found != value) std::abort();
      // Names differing in ASCII case only, and a section looked up once, find the same.
      std::string upper = section, lower = key;
      for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      const auto folded = doc.Find(doc.FindSectionRef(upper), lower);
      if (!folded || *folded != value || doc.Find(upper, lower) != found) std::abort();
    }
  }
  // Edits keyed by slices of the input itself.
  const std::string_view name = std::string_view(text).substr(0, 12);
  if (Document::IsValidSectionName(name) && Document::IsValidKeyName(name)) {
    doc.Set(name, name, "v");
    auto v = doc.Find(name, name);
    if (!v || *v != "v") std::abort();
    Document again = Document::Parse(doc.Serialize(), encoding);
    v = again.Find(name, name);
    if (!v || *v != "v") std::abort();
    doc.Delete(name, name);
    doc.DeleteSection(name);
  }
  return 0;
}
