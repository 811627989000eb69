#include "channels/database/CRVJsonWriter.h"

#include "support/trace/RVTrace.h"

#include <cerrno>
#include <charconv>
#include <cstring>

int CRVJsonWriter::CreateJsonFile(const char* fileName, int /*deleteExisting*/) {
  m_buffer.clear();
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
  m_buffer.reserve(kBufferSize);
  m_buffer.append("\xEF\xBB\xBF");
  return 1;
}

void CRVJsonWriter::Flush() {
  if (m_buffer.empty()) return;
  if (!m_bFailed && !m_file.Write(m_buffer, &m_strError)) {
    m_bFailed = true;
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVJsonWriter::Flush() - write to %s FAILED (%s)\n", m_strFileName.c_str(),
               m_strError.c_str());
  }
  m_buffer.clear();
}

void CRVJsonWriter::Put(Piece piece, std::string_view text) {
  if (m_bFailed) return;
  m_piece.clear();
  const bool afterEnd = m_last == Piece::ObjectEnd || m_last == Piece::ArrayEnd || m_last == Piece::Value;
  const bool startsItem = piece == Piece::ObjectStart || piece == Piece::ArrayStart || piece == Piece::Value;
  if (afterEnd && startsItem) m_piece += ',';
  if (piece == Piece::ObjectEnd || piece == Piece::ArrayEnd) --m_iLevel;
  if (m_last != Piece::None) {
    m_piece += '\n';
    m_piece.append(static_cast<std::size_t>(m_iLevel > 0 ? m_iLevel : 0) * 2, ' ');
  }
  m_piece += text;
  if (piece == Piece::ObjectStart || piece == Piece::ArrayStart) ++m_iLevel;
  m_last = piece;
  if (m_buffer.size() + m_piece.size() > kBufferSize) Flush();
  if (m_piece.size() > kBufferSize) {
    // A piece larger than the buffer (a very long PIDs text) goes out on its own.
    if (!m_file.Write(m_piece, &m_strError)) m_bFailed = true;
  } else {
    m_buffer += m_piece;
  }
}

void CRVJsonWriter::BeginObject() { Put(Piece::ObjectStart, "{"); }
void CRVJsonWriter::EndObject() { Put(Piece::ObjectEnd, "}"); }

void CRVJsonWriter::BeginArray(const char* key) {
  m_value.clear();
  AppendQuoted(m_value, key);
  m_value += ":[";
  Put(Piece::ArrayStart, m_value);
}

void CRVJsonWriter::EndArray() { Put(Piece::ArrayEnd, "]"); }

void CRVJsonWriter::WriteInt(const char* key, std::int64_t value, bool writeZero) {
  if (value == 0 && !writeZero) return;
  m_value.clear();
  AppendQuoted(m_value, key);
  m_value += ": ";
  char number[24];
  m_value.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number));
  Put(Piece::Value, m_value);
}

void CRVJsonWriter::WriteHexKey(const char* key, std::uint64_t value, bool writeZero) {
  if (value == 0 && !writeZero) return;
  static const char kDigits[] = "0123456789ABCDEF";
  m_value.clear();
  AppendQuoted(m_value, key);
  m_value += ": \"";
  for (int shift = 60; shift >= 0; shift -= 4) m_value += kDigits[(value >> shift) & 0xF];
  m_value += '"';
  Put(Piece::Value, m_value);
}

void CRVJsonWriter::WriteText(const char* key, std::string_view value, bool writeEmpty) {
  if (value.empty() && !writeEmpty) return;
  m_value.clear();
  AppendQuoted(m_value, key);
  m_value += ": ";
  AppendQuoted(m_value, value);
  Put(Piece::Value, m_value);
}

bool CRVJsonWriter::Close() {
  Flush();
  if (m_bFailed) {
    m_file.Abort();
    return false;
  }
  m_bFailed = true;  // nothing more goes into a closed file
  if (!m_file.Commit(&m_strError)) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVJsonWriter::Close() - %s FAILED (%s)\n", m_strFileName.c_str(),
               m_strError.c_str());
    return false;
  }
  return true;
}

void CRVJsonWriter::AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the characters that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        static const char kDigits[] = "0123456789abcdef";
        out += "\\u00";
        out += kDigits[(c >> 4) & 0xF];
        out += kDigits[c & 0xF];
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}
