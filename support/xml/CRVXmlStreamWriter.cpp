/*
 * Streams an XML document as text into a buffer that is either written to an atomic file in chunks
 * or kept in memory for Text(). Callers open with OpenFile or OpenText, emit markup in document
 * order (Start, attributes, CloseStart or CloseEmpty, children, End, and Raw for anything else),
 * and finish with Commit. Start and Attribute only append; Raw and End also check the flush size,
 * so a chunk is cut only after one of those. The first write failure is latched in m_failed, with
 * its message kept in m_error; later chunks are dropped, and Commit reports the failure.
 */
#include "support/xml/CRVXmlStreamWriter.h"

#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "support/xml/XmlParse.h"

#include <charconv>

namespace {

// The buffer goes to the file once it holds this many bytes, so memory stays near 256 KiB however
// large the document grows.
constexpr std::size_t kFlushBytes = 256 * 1024;
constexpr std::size_t kValueCapacity = 256;  // 255 characters, as SetPropString

// As the parser writes attribute values: "&", "<" and the quote, not ">".
void AppendEscaped(std::string& out, std::string_view text) {
  // Copies each run of characters that need no escaping in one append, with plain marking where
  // the current run begins. For "a&b", the run "a" goes out at the '&', then "&amp;", and the
  // loop's final append adds "b".
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '"': entity = "&quot;"; break;
      // This continue belongs to the for loop, so an ordinary character only extends the current
      // run.
      default: continue;
    }
    out.append(text.substr(plain, i - plain));
    out.append(entity);
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

} // namespace

bool CRVXmlStreamWriter::OpenFile(const std::string& path, std::string* error) {
  m_buffer.clear();
  // The extra 4096 bytes leave room for the append that crosses the flush size without a
  // reallocation.
  m_buffer.reserve(kFlushBytes + 4096);
  m_failed = false;
  m_toFile = true;
  return m_file.Open(path, 0666, error);
}

void CRVXmlStreamWriter::OpenText() {
  m_buffer.clear();
  m_failed = false;
  m_toFile = false;
}

void CRVXmlStreamWriter::FlushIfFull() {
  // In memory mode nothing is ever flushed: the whole document stays in m_buffer for Text().
  if (!m_toFile || m_buffer.size() < kFlushBytes) return;
  // The buffer is emptied even after a failure, which keeps memory bounded; the message waits in
  // m_error for Commit.
  if (!m_failed && !m_file.Write(m_buffer, &m_error)) m_failed = true;
  m_buffer.clear();
}

void CRVXmlStreamWriter::Raw(std::string_view markup) {
  m_buffer.append(markup);
  FlushIfFull();
}

void CRVXmlStreamWriter::Start(const char* name) {
  m_buffer += '<';
  m_buffer += name;
}

void CRVXmlStreamWriter::Attribute(const char* name, std::string_view value) {
  m_buffer += ' ';
  m_buffer += name;
  m_buffer += "=\"";
  // Plain short ASCII needs neither a cut nor cleaning: most values are.
  bool plain = value.size() < kValueCapacity;
  for (std::size_t i = 0; plain && i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    plain = c >= 0x20 && c < 0x80;
  }
  if (plain) {
    AppendEscaped(m_buffer, value);
  } else {
    const std::string cut =
        value.size() < kValueCapacity ? std::string(value) : textutil::TruncateToCapacity(value, kValueCapacity);
    std::string clean;
    // keepLineBreaks is false, so tab, line feed and carriage return also become blanks. When
    // anything changed, the value is traced as it was before cleaning.
    if (rvxml::SanitizeXmlText(cut, false, clean)) {
      TracePrint(3, RVDEBUG_CTX_ALL, "CRVXml::SetPropString() replaced invalid characters for %s = %s\n", name,
                 cut.c_str());
    }
    AppendEscaped(m_buffer, clean);
  }
  m_buffer += '"';
}

void CRVXmlStreamWriter::Attribute(const char* name, std::int32_t value) {
  // 12 bytes hold the longest int32 text, "-2147483648" (11 characters); no terminator is needed
  // because append takes the end pointer.
  char text[12];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  m_buffer += ' ';
  m_buffer += name;
  m_buffer += "=\"";
  m_buffer.append(text, end);
  m_buffer += '"';
}

void CRVXmlStreamWriter::AttributeUInt64(const char* name, std::uint64_t value) {
  // 21 bytes hold the 20 digits of the largest uint64, 18446744073709551615.
  char text[21];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  m_buffer += ' ';
  m_buffer += name;
  m_buffer += "=\"";
  m_buffer.append(text, end);
  m_buffer += '"';
}

void CRVXmlStreamWriter::End(const char* name) {
  m_buffer += "</";
  m_buffer += name;
  m_buffer += '>';
  FlushIfFull();
}

bool CRVXmlStreamWriter::Commit(std::string* error) {
  if (!m_toFile) return true;
  // The remaining chunk is written before the file is committed, and any failure, earlier or now,
  // aborts it. In file mode the buffer ends up empty, so Text() holds the document only after
  // OpenText.
  if (!m_failed && !m_buffer.empty() && !m_file.Write(m_buffer, &m_error)) m_failed = true;
  m_buffer.clear();
  if (!m_failed && !m_file.Commit(&m_error)) m_failed = true;
  if (m_failed) {
    m_file.Abort();
    if (error != nullptr) *error = m_error;
  }
  return !m_failed;
}
