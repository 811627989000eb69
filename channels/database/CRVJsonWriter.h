// A streaming JSON writer with the layout the channel files have always had:
// one piece per line, two blanks per nesting level, "key": value. Pieces are
// formatted straight into a buffer that goes to a temporary file whenever it
// holds 64 KiB; the file replaces the target only when Close succeeds, and any
// failed write makes Close fail.
#pragma once

#include "platform/files/Files.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CRVJsonWriter {
public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  CRVJsonWriter() = default;
  ~CRVJsonWriter() = default;  // an unclosed file is discarded
  CRVJsonWriter(const CRVJsonWriter&) = delete;
  CRVJsonWriter& operator=(const CRVJsonWriter&) = delete;

  // 1 when the file could be started (the byte order mark is its first piece).
  // The old file, if any, stays until Close replaces it, whatever deleteExisting says.
  int CreateJsonFile(const char* fileName, int deleteExisting);
  void BeginObject();
  void EndObject();
  void BeginArray(std::string_view key);
  void EndArray();
  void WriteInt(std::string_view key, std::int64_t value, bool writeZero);
  void WriteHexKey(std::string_view key, std::uint64_t value, bool writeZero);
  void WriteText(std::string_view key, std::string_view text, bool writeEmpty);
  // Flushes and puts the file in place; false when anything failed on the way.
  bool Close();
  bool Failed() const { return m_bFailed; }
  const std::string& Error() const { return m_strError; }

  // The JSON string literal of TEXT, quotation marks included.
  static void AppendQuoted(std::string& out, std::string_view text);
  static std::string Quoted(std::string_view text) {
    std::string out;
    AppendQuoted(out, text);
    return out;
  }

private:
  enum class Piece { None, ObjectStart, ObjectEnd, ArrayStart, ArrayEnd, Value };
  // Separator and indentation before a piece, with room for BODYBOUND bytes
  // after them; the piece is written at the pointer returned and ends at END.
  char* BeginPiece(Piece piece, std::size_t bodyBound);
  void EndPiece(Piece piece, char* end);
  char* Reserve(std::size_t bytes);
  void Flush();
  // Writes TEXT as a JSON string literal at P (room for 2 + 6 bytes per byte); returns the end.
  static char* PutQuoted(char* p, std::string_view text);
  // Writes KEY, one of the program's member names (nothing in them to escape), and ": ".
  static char* PutKey(char* p, std::string_view key);

  platform::files::AtomicFileWriter m_file;
  std::vector<char> m_buffer;  // the first m_iUsed bytes wait for the file
  std::size_t m_iUsed = 0;
  Piece m_last = Piece::None;
  int m_iLevel = 0;
  bool m_bFailed = true;  // until a file is created
  std::string m_strError;
  std::string m_strFileName;
};
