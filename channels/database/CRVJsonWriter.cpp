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
  m_buffer.reserve(kBufferSize + 4096);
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

void CRVJsonWriter::BeginPiece(Piece piece) {
  const bool afterItem = m_last == Piece::ObjectEnd || m_last == Piece::ArrayEnd || m_last == Piece::Value;
  const bool startsItem = piece == Piece::ObjectStart || piece == Piece::ArrayStart || piece == Piece::Value;
  if (afterItem && startsItem) m_buffer += ',';
  if (piece == Piece::ObjectEnd || piece == Piece::ArrayEnd) --m_iLevel;
  if (m_last != Piece::None) {
    m_buffer += '\n';
    m_buffer.append(static_cast<std::size_t>(m_iLevel > 0 ? m_iLevel : 0) * 2, ' ');
  }
  m_last = piece;
}

void CRVJsonWriter::EndPiece(Piece piece) {
  if (piece == Piece::ObjectStart || piece == Piece::ArrayStart) ++m_iLevel;
  if (m_buffer.size() >= kBufferSize) Flush();
}

void CRVJsonWriter::BeginObject() {
  if (m_bFailed) return;
  BeginPiece(Piece::ObjectStart);
  m_buffer += '{';
  EndPiece(Piece::ObjectStart);
}

void CRVJsonWriter::EndObject() {
  if (m_bFailed) return;
  BeginPiece(Piece::ObjectEnd);
  m_buffer += '}';
  EndPiece(Piece::ObjectEnd);
}

void CRVJsonWriter::BeginArray(const char* key) {
  if (m_bFailed) return;
  BeginPiece(Piece::ArrayStart);
  AppendQuoted(m_buffer, key);
  m_buffer += ":[";
  EndPiece(Piece::ArrayStart);
}

void CRVJsonWriter::EndArray() {
  if (m_bFailed) return;
  BeginPiece(Piece::ArrayEnd);
  m_buffer += ']';
  EndPiece(Piece::ArrayEnd);
}

void CRVJsonWriter::WriteInt(const char* key, std::int64_t value, bool writeZero) {
  if (m_bFailed || (value == 0 && !writeZero)) return;
  BeginPiece(Piece::Value);
  AppendQuoted(m_buffer, key);
  m_buffer += ": ";
  char number[24];
  m_buffer.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number));
  EndPiece(Piece::Value);
}

void CRVJsonWriter::WriteHexKey(const char* key, std::uint64_t value, bool writeZero) {
  if (m_bFailed || (value == 0 && !writeZero)) return;
  static const char kDigits[] = "0123456789ABCDEF";
  BeginPiece(Piece::Value);
  AppendQuoted(m_buffer, key);
  char text[20] = {':', ' ', '"'};
  for (int i = 0; i < 16; ++i) text[3 + i] = kDigits[(value >> (60 - 4 * i)) & 0xF];
  text[19] = '"';
  m_buffer.append(text, sizeof text);
  EndPiece(Piece::Value);
}

void CRVJsonWriter::WriteText(const char* key, std::string_view value, bool writeEmpty) {
  if (m_bFailed || (value.empty() && !writeEmpty)) return;
  BeginPiece(Piece::Value);
  AppendQuoted(m_buffer, key);
  m_buffer += ": ";
  AppendQuoted(m_buffer, value);
  EndPiece(Piece::Value);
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
