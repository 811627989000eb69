#include "channels/database/CRVJsonWriter.h"

#include "support/trace/RVTrace.h"

#include <cerrno>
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
  std::string text;
  AppendQuoted(text, key);
  text += ":[";
  Put(Piece::ArrayStart, text);
}

void CRVJsonWriter::EndArray() { Put(Piece::ArrayEnd, "]"); }

void CRVJsonWriter::WriteInt(const char* key, std::int64_t value, bool writeZero) {
  if (value == 0 && !writeZero) return;
  std::string text;
  AppendQuoted(text, key);
  text += ": ";
  text += std::to_string(value);
  Put(Piece::Value, text);
}

void CRVJsonWriter::WriteHexKey(const char* key, std::uint64_t value, bool writeZero) {
  if (value == 0 && !writeZero) return;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  AppendQuoted(text, key);
  text += ": \"";
  for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  text += '"';
  Put(Piece::Value, text);
}

void CRVJsonWriter::WriteText(const char* key, std::string_view value, bool writeEmpty) {
  if (value.empty() && !writeEmpty) return;
  std::string text;
  AppendQuoted(text, key);
  text += ": ";
  AppendQuoted(text, value);
  Put(Piece::Value, text);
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
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char kDigits[] = "0123456789abcdef";
          out += "\\u00";
          out += kDigits[(c >> 4) & 0xF];
          out += kDigits[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}
