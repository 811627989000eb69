// Writes an XML document front to back without building it in memory, for
// large files written in one go. Values follow the rules of CRVXml's setters
// (cut to 255 characters, control characters as blanks, malformed UTF-8 and
// U+FFFE/U+FFFF replaced); markup characters are escaped as the parser's own
// output escapes them, so a document reads back as the DOM would have written it.
#pragma once

#include "platform/files/Files.h"

#include <cstdint>
#include <string>
#include <string_view>

class CRVXmlStreamWriter {
public:
  // Into a file that replaces PATH atomically on Commit.
  bool OpenFile(const std::string& path, std::string* error = nullptr);
  // Into memory: Text() holds the document after Commit.
  void OpenText();

  // Markup as given: the declaration, indentation between elements.
  void Raw(std::string_view markup);
  // "<name"; then attributes, then CloseStart (">") or CloseEmpty ("/>").
  void Start(const char* name);
  void Attribute(const char* name, std::string_view value);
  void Attribute(const char* name, std::int32_t value);
  void AttributeUInt64(const char* name, std::uint64_t value);
  void CloseStart() { Raw(">"); }
  void CloseEmpty() { Raw("/>"); }
  // "</name>".
  void End(const char* name);

  // A file: written, flushed and renamed into place; false (the old file kept)
  // when any step failed.
  bool Commit(std::string* error = nullptr);
  const std::string& Text() const { return m_buffer; }

private:
  void FlushIfFull();

  std::string m_buffer;
  platform::files::AtomicFileWriter m_file;
  bool m_toFile = false;
  bool m_failed = false;
  std::string m_error;
};
