/*
 * Loads documents with pugixml under one fixed set of options and serialises them back as UTF-8.
 * Raw bytes without a byte-order mark whose declaration names a Western 8-bit encoding are
 * converted to UTF-8 first; everything else goes to pugixml as it is. Every load passes through
 * Checked, which requires exactly one root element and no text outside it, and resets the document
 * on any failure. SerializeXml rewrites the declared encoding to match its output. IsValidXmlName
 * and SanitizeXmlText check names and clean values before they are stored.
 */
#include "support/xml/XmlParse.h"

#include "support/text/Text.h"

#include <cstdint>

namespace rvxml {

namespace {

// ASCII is UTF-8 as it stands: most names and texts need no decoding to know.
bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whitespace text and the declaration are kept so a saved file looks like the
// one that was read. Fragment mode keeps text outside the root element, which
// lets CheckStructure refuse it instead of pugixml skipping it silently.
constexpr unsigned kParseOptions =
    pugi::parse_full | pugi::parse_ws_pcdata | pugi::parse_fragment;

// An empty string counts as blank.
bool IsBlankText(const char* s) {
  for (; *s != '\0'; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  }
  return true;
}

// Always returns false, so callers can return its result directly.
bool SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// Only top-level nodes are examined; comments, processing instructions and the declaration are
// ignored. "<a/><b/>" fails with "more than one root element", and "x<a/>" fails with "text
// outside the root element".
bool CheckStructure(const pugi::xml_document& doc, std::string* error) {
  int elements = 0;
  for (const pugi::xml_node n : doc.children()) {
    switch (n.type()) {
      case pugi::node_element:
        ++elements;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        if (!IsBlankText(n.value())) return SetError(error, "text outside the root element");
        break;
      default:
        break;
    }
  }
  if (elements == 0) return SetError(error, "no root element");
  if (elements > 1) return SetError(error, "more than one root element");
  return true;
}

bool Checked(pugi::xml_document& doc, const pugi::xml_parse_result& result, std::string* error) {
  // Both failures reset the document, so a caller never sees a partial tree; the offset is
  // pugixml's position in the input.
  if (!result) {
    doc.reset();
    return SetError(error, textutil::Format("%s at offset %lld", result.description(),
                                            static_cast<long long>(result.offset)));
  }
  if (!CheckStructure(doc, error)) {
    doc.reset();
    return false;
  }
  return true;
}

bool Parse(pugi::xml_document& doc, const void* data, std::size_t size, pugi::xml_encoding encoding,
           std::string* error, unsigned options = kParseOptions) {
  return Checked(doc, doc.load_buffer(data, size, options, encoding), error);
}

bool HasByteOrderMark(std::string_view b) {
  // The byte-order marks of UTF-8, UTF-16 LE and UTF-16 BE.
  return b.starts_with("\xEF\xBB\xBF") || b.starts_with("\xFF\xFE") || b.starts_with("\xFE\xFF");
}

// The encoding named by an 8-bit declaration, lower case; empty when none.
std::string DeclaredEncoding(std::string_view b) {
  // The declaration must come first, with nothing before "<?xml".
  if (!b.starts_with("<?xml")) return {};
  const std::size_t end = b.find("?>");
  if (end == std::string_view::npos) return {};
  const std::string_view decl = b.substr(0, end);
  // The value is whatever lies between the first quote after "encoding" and the matching quote,
  // lower-cased. For example, encoding="ISO-8859-1" gives "iso-8859-1".
  std::size_t pos = decl.find("encoding");
  if (pos == std::string_view::npos) return {};
  pos = decl.find_first_of("'\"", pos);
  if (pos == std::string_view::npos) return {};
  const std::size_t close = decl.find(decl[pos], pos + 1);
  if (close == std::string_view::npos) return {};
  return textutil::ToLowerAscii(decl.substr(pos + 1, close - pos - 1));
}

bool IsWestern8Bit(const std::string& encoding) {
  return encoding == "windows-1252" || encoding == "cp1252" || encoding == "iso-8859-1" ||
         encoding == "iso_8859-1" || encoding == "latin1" || encoding == "latin-1";
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

} // namespace

bool ParseXmlBytes(pugi::xml_document& doc, std::string_view bytes, std::string* error,
                   bool keepWhitespace) {
  // Clearing parse_ws_pcdata drops text nodes that hold only whitespace.
  const unsigned options = keepWhitespace ? kParseOptions : kParseOptions & ~pugi::parse_ws_pcdata;
  if (!HasByteOrderMark(bytes) && IsWestern8Bit(DeclaredEncoding(bytes))) {
    // Latin-1 and Windows-1252 both go through Cp1252ToUtf8. load_buffer copies its input, so the
    // temporary string may end when this returns.
    const std::string utf8 = textutil::Cp1252ToUtf8(bytes);
    return Parse(doc, utf8.data(), utf8.size(), pugi::encoding_utf8, error, options);
  }
  return Parse(doc, bytes.data(), bytes.size(), pugi::encoding_auto, error, options);
}

bool ParseXmlBuffer(pugi::xml_document& doc, char* data, std::size_t size, std::string* error,
                    bool keepWhitespace) {
  const std::string_view bytes(data, size);
  if (!HasByteOrderMark(bytes) && IsWestern8Bit(DeclaredEncoding(bytes))) {
    const bool ok = ParseXmlBytes(doc, bytes, error, keepWhitespace);
    // The converting path parses a copy, so the caller's buffer is freed here with pugixml's own
    // deallocator, keeping the ownership rule of the in-place path.
    pugi::get_memory_deallocation_function()(data);
    return ok;
  }
  const unsigned options = keepWhitespace ? kParseOptions : kParseOptions & ~pugi::parse_ws_pcdata;
  // load_buffer_inplace_own hands data to the document, whether or not the parse succeeds.
  return Checked(doc, doc.load_buffer_inplace_own(data, size, options, pugi::encoding_auto), error);
}

bool ParseXmlUtf8(pugi::xml_document& doc, std::string_view text, std::string* error) {
  // Forcing encoding_utf8 makes the declaration's encoding irrelevant; the default options keep
  // whitespace.
  return Parse(doc, text.data(), text.size(), pugi::encoding_utf8, error);
}

std::string SerializeXml(pugi::xml_document& doc) {
  for (pugi::xml_node n : doc.children()) {
    if (n.type() != pugi::node_declaration) continue;
    pugi::xml_attribute encoding = n.attribute("encoding");
    // Only the declaration's encoding value changes; "utf-8" in any letter case is left as it is.
    if (encoding && !textutil::EqualsNoCase(encoding.value(), "UTF-8")) encoding.set_value("UTF-8");
  }
  StringWriter writer;
  // format_no_declaration stops pugixml from adding a second declaration, because the parsed one
  // is saved as an ordinary node. format_raw adds no indentation, so the kept whitespace nodes
  // reproduce the original layout.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.text);
}

bool IsValidXmlName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A colon is allowed anywhere, even first. A leading digit, '-' or '.' makes the name invalid,
    // as in "1a".
    const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
                       c >= 0x80;
    const bool inner = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!(i == 0 ? start : inner)) return false;
  }
  // Bytes from 0x80 up pass the character test and are then required to form valid UTF-8.
  return IsAscii(name) || textutil::IsValidUtf8(name);
}

bool SanitizeXmlText(std::string_view in, bool keepLineBreaks, std::string& out) {
  bool suspect = false;
  for (const char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool lineBreak = c == '\t' || c == '\n' || c == '\r';
    // 0xEF also leads many valid characters. Those only take the slow path, which then finds
    // nothing to change.
    if ((c < 0x20 && !(keepLineBreaks && lineBreak)) || c == 0xEF) {  // 0xEF leads U+FFFE and U+FFFF
      suspect = true;
      break;
    }
  }
  if (!suspect && (IsAscii(in) || textutil::IsValidUtf8(in))) {
    out.assign(in);
    return false;
  }
  std::u16string units = textutil::Utf8ToUtf16(in);
  bool changed = !textutil::IsValidUtf8(in);
  for (char16_t& u : units) {
    // Units below 0x20 and U+FFFE/U+FFFF are never halves of surrogate pairs, so checking single
    // UTF-16 units is exact.
    if (u < 0x20) {
      if (keepLineBreaks && (u == u'\t' || u == u'\n' || u == u'\r')) continue;
      u = u' ';
      changed = true;
    } else if (u == 0xFFFE || u == 0xFFFF) {
      u = 0xFFFD;
      changed = true;
    }
  }
  // Unchanged text keeps its original bytes rather than being re-encoded. For example, "a\tb" with
  // keepLineBreaks false gives "a b" and returns true.
  out = changed ? textutil::Utf16ToUtf8(units) : std::string(in);
  return changed;
}

} // namespace rvxml
