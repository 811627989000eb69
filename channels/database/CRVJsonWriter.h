// A streaming JSON writer with the layout the channel files have always had:
// one piece per line, two blanks per nesting level, "key": value. The output
// goes through a 2048-byte buffer into a temporary file that replaces the
// target only when Close succeeds; any failed write makes Close fail.
#pragma once

#include "platform/files/Files.h"

#include <cstdint>
#include <string>
#include <string_view>

class CRVJsonWriter {
public:
  static constexpr std::size_t kBufferSize = 2048;

  CRVJsonWriter() = default;
  ~CRVJsonWriter() = default;  // an unclosed file is discarded
  CRVJsonWriter(const CRVJsonWriter&) = delete;
  CRVJsonWriter& operator=(const CRVJsonWriter&) = delete;

  // 1 when the file could be started (the byte order mark is its first piece).
  // The old file, if any, stays until Close replaces it, whatever deleteExisting says.
  int CreateJsonFile(const char* fileName, int deleteExisting);
  void BeginObject();
  void EndObject();
  void BeginArray(const char* key);
  void EndArray();
  void WriteInt(const char* key, std::int64_t value, bool writeZero);
  void WriteHexKey(const char* key, std::uint64_t value, bool writeZero);
  void WriteText(const char* key, std::string_view text, bool writeEmpty);
  // Flushes and puts the file in place; false when anything failed on the way.
  bool Close();
  bool Failed() const { return m_bFailed; }
  const std::string& Error() const { return m_strError; }

  // The JSON string literal of TEXT, quotation marks included.
  static void AppendQuoted(std::string& out, std::string_view text);

private:
  enum class Piece { None, ObjectStart, ObjectEnd, ArrayStart, ArrayEnd, Value };
  void Put(Piece piece, std::string_view text);
  void Flush();

  platform::files::AtomicFileWriter m_file;
  std::string m_buffer;
  std::string m_piece;
  std::string m_value;  // the value being formatted, kept to reuse its memory
  Piece m_last = Piece::None;
  int m_iLevel = 0;
  bool m_bFailed = true;  // until a file is created
  std::string m_strError;
  std::string m_strFileName;
};
