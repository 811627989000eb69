/*
 * Each write call formats its piece straight into m_buffer. BeginPiece reserves the worst-case
 * size of the piece, writes the comma, line break and indentation it needs, and returns where the
 * body goes. The caller writes the body, and EndPiece records the new fill, adjusts the nesting
 * level and flushes once 64 KiB are waiting. Once m_bFailed is set every write is skipped, so a
 * failure anywhere shows up only in Close, which commits or aborts the file.
 */
#include "channels/database/CRVJsonWriter.h"

#include "support/trace/RVTrace.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Characters below 0x20, the quotation mark and the backslash need an escape.
constexpr auto kEscape = [] {
  // Built at compile time; bytes of 0x80 and above are not marked, so UTF-8 text passes through
  // unchanged.
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

// Writes the escape of C (one that kEscape marks) at P; returns the end.
char* PutEscape(char* p, unsigned char c) {
  *p++ = '\\';
  switch (c) {
    case '"': *p++ = '"'; break;
    case '\\': *p++ = '\\'; break;
    case '\n': *p++ = 'n'; break;
    case '\r': *p++ = 'r'; break;
    case '\t': *p++ = 't'; break;
    case '\b': *p++ = 'b'; break;
    case '\f': *p++ = 'f'; break;
    default: {
      static const char kDigits[] = "0123456789abcdef";
      *p++ = 'u';
      *p++ = '0';
      *p++ = '0';
      *p++ = kDigits[(c >> 4) & 0xF];
      *p++ = kDigits[c & 0xF];
    }
  }
  return p;
}

// The longest form of TEXT as a JSON string literal.
constexpr std::size_t QuotedBound(std::size_t size) { return 2 + 6 * size; }

}  // namespace

int CRVJsonWriter::CreateJsonFile(const char* fileName, int /*deleteExisting*/) {
  // State is reset first and m_bFailed stays true until the file opens, so after a null or empty
  // name or a failed open every write is a no-op and Close returns false.
  m_iUsed = 0;
  m_last = Piece::None;
  m_iLevel = 0;
  m_strError.clear();
  m_bFailed = true;
  if (fileName == nullptr || *fileName == 0) return 0;
  m_strFileName = fileName;
  // Normal permissions less the umask, never writable by others.
  if (!m_file.Open(fileName, 0666, &m_strError)) {
    TracePrint(2, RVDEBUG_CTX_ALL, "CreateJsonFile() CreateFile %s - FAIL (Error %d)\n", fileName, errno);
    return 0;
  }
  m_bFailed = false;
  if (m_buffer.size() < kBufferSize) m_buffer.resize(kBufferSize);
  std::memcpy(m_buffer.data(), "\xEF\xBB\xBF", 3);
  // The byte order mark sits in the buffer while m_last is still None, so the first piece follows
  // it with no line break.
  m_iUsed = 3;
  return 1;
}

void CRVJsonWriter::Flush() {
  if (m_iUsed == 0) return;
  // Once failed, nothing more reaches the file, but the buffered bytes are still dropped so
  // m_iUsed cannot keep growing.
  if (!m_bFailed && !m_file.Write(std::string_view(m_buffer.data(), m_iUsed), &m_strError)) {
    m_bFailed = true;
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVJsonWriter::Flush() - write to %s FAILED (%s)\n", m_strFileName.c_str(),
               m_strError.c_str());
  }
  m_iUsed = 0;
}

char* CRVJsonWriter::Reserve(std::size_t bytes) {
  // Flushing first may empty the buffer; a piece larger than the whole buffer then grows it. The
  // returned pointer holds only until the next Reserve, since a resize may move the storage.
  if (m_iUsed + bytes > m_buffer.size()) {
    Flush();
    if (bytes > m_buffer.size()) m_buffer.resize(bytes);
  }
  return m_buffer.data() + m_iUsed;
}

char* CRVJsonWriter::BeginPiece(Piece piece, std::size_t bodyBound) {
  // A comma goes in only when the previous piece completed an item and this one opens a new item:
  // a Value after a Value gets one, a Value after ObjectStart or a '}' after a Value does not.
  const bool afterItem = m_last == Piece::ObjectEnd || m_last == Piece::ArrayEnd || m_last == Piece::Value;
  const bool startsItem = piece == Piece::ObjectStart || piece == Piece::ArrayStart || piece == Piece::Value;
  // Closing pieces drop the level before indenting, so a '}' lines up with its '{'; a negative
  // level from unbalanced calls indents by zero.
  if (piece == Piece::ObjectEnd || piece == Piece::ArrayEnd) --m_iLevel;
  const std::size_t blanks = static_cast<std::size_t>(m_iLevel > 0 ? m_iLevel : 0) * 2;
  char* p = Reserve(2 + blanks + bodyBound);
  if (afterItem && startsItem) *p++ = ',';
  if (m_last != Piece::None) {
    *p++ = '\n';
    std::memset(p, ' ', blanks);
    p += blanks;
  }
  m_last = piece;
  return p;
}

void CRVJsonWriter::EndPiece(Piece piece, char* end) {
  m_iUsed = static_cast<std::size_t>(end - m_buffer.data());
  // Openers raise the level after their own line, so only the pieces inside them are indented two
  // blanks further.
  if (piece == Piece::ObjectStart || piece == Piece::ArrayStart) ++m_iLevel;
  // The check uses kBufferSize, not the buffer's size, so a buffer grown for a long piece is
  // flushed right after it.
  if (m_iUsed >= kBufferSize) Flush();
}

char* CRVJsonWriter::PutQuoted(char* p, std::string_view text) {
  *p++ = '"';
  const char* run = text.data();
  const char* const end = run + text.size();
  // Runs of bytes needing no escape are copied with one memcpy each; the loop stops only at marked
  // bytes.
  for (const char* c = run; c != end; ++c) {
    if (!kEscape[static_cast<unsigned char>(*c)]) continue;
    std::memcpy(p, run, static_cast<std::size_t>(c - run));
    p = PutEscape(p + (c - run), static_cast<unsigned char>(*c));
    run = c + 1;
  }
  std::memcpy(p, run, static_cast<std::size_t>(end - run));
  p += end - run;
  *p++ = '"';
  return p;
}

char* CRVJsonWriter::PutKey(char* p, std::string_view key) {
  *p++ = '"';
  std::memcpy(p, key.data(), key.size());
  p += key.size();
  std::memcpy(p, "\": ", 3);
  return p + 3;
}

void CRVJsonWriter::BeginObject() {
  if (m_bFailed) return;
  char* p = BeginPiece(Piece::ObjectStart, 1);
  *p++ = '{';
  EndPiece(Piece::ObjectStart, p);
}

void CRVJsonWriter::EndObject() {
  if (m_bFailed) return;
  char* p = BeginPiece(Piece::ObjectEnd, 1);
  *p++ = '}';
  EndPiece(Piece::ObjectEnd, p);
}

void CRVJsonWriter::BeginArray(std::string_view key) {
  if (m_bFailed) return;
  char* p = BeginPiece(Piece::ArrayStart, QuotedBound(key.size()) + 2);
  p = PutQuoted(p, key);
  *p++ = ':';
  *p++ = '[';
  EndPiece(Piece::ArrayStart, p);
}

void CRVJsonWriter::EndArray() {
  if (m_bFailed) return;
  char* p = BeginPiece(Piece::ArrayEnd, 1);
  *p++ = ']';
  EndPiece(Piece::ArrayEnd, p);
}

void CRVJsonWriter::WriteInt(std::string_view key, std::int64_t value, bool writeZero) {
  if (m_bFailed || (value == 0 && !writeZero)) return;
  // The longest int64 text, the minimum with its sign, is 20 characters, so 21 leaves room; zero
  // is skipped unless writeZero.
  constexpr std::size_t kDigits = 21;
  char* p = BeginPiece(Piece::Value, QuotedBound(key.size()) + 2 + kDigits);
  p = PutKey(p, key);
  p = std::to_chars(p, p + kDigits, value).ptr;
  EndPiece(Piece::Value, p);
}

void CRVJsonWriter::WriteHexKey(std::string_view key, std::uint64_t value, bool writeZero) {
  if (m_bFailed || (value == 0 && !writeZero)) return;
  static const char kDigits[] = "0123456789ABCDEF";
  char* p = BeginPiece(Piece::Value, QuotedBound(key.size()) + 20);
  p = PutKey(p, key);
  *p++ = '"';
  // Always sixteen uppercase hex digits in quotes, most significant first: 255 becomes
  // "00000000000000FF".
  for (int i = 0; i < 16; ++i) *p++ = kDigits[(value >> (60 - 4 * i)) & 0xF];
  *p++ = '"';
  EndPiece(Piece::Value, p);
}

void CRVJsonWriter::WriteText(std::string_view key, std::string_view value, bool writeEmpty) {
  if (m_bFailed || (value.empty() && !writeEmpty)) return;
  char* p = BeginPiece(Piece::Value, QuotedBound(key.size()) + 2 + QuotedBound(value.size()));
  p = PutKey(p, key);
  p = PutQuoted(p, value);
  EndPiece(Piece::Value, p);
}

bool CRVJsonWriter::Close() {
  // Anything still buffered is written before deciding; a failed writer aborts, so the old target
  // stays.
  Flush();
  if (m_bFailed) {
    m_file.Abort();
    return false;
  }
  // Setting the flag before Commit makes later writes no-ops and makes a second Close abort and
  // return false.
  m_bFailed = true;  // nothing more goes into a closed file
  if (!m_file.Commit(&m_strError)) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVJsonWriter::Close() - %s FAILED (%s)\n", m_strFileName.c_str(),
               m_strError.c_str());
    return false;
  }
  return true;
}

void CRVJsonWriter::AppendQuoted(std::string& out, std::string_view text) {
  const std::size_t used = out.size();
  // The string grows to the worst case, the literal is written in place, and it then shrinks to
  // the bytes used.
  out.resize(used + QuotedBound(text.size()));
  char* end = PutQuoted(out.data() + used, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}
