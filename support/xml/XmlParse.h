// Parsing and serialising documents the way every file of the program is read
// and written (internal to rv_xml).
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace rvxml {

// Raw file bytes: a byte-order mark decides the encoding; without one a
// Windows-1252 or Latin-1 declaration is honoured, else UTF-8 is assumed.
// keepWhitespace false leaves out text that is only whitespace (indentation):
// for documents that are read and never saved back.
bool ParseXmlBytes(pugi::xml_document& doc, std::string_view bytes, std::string* error,
                   bool keepWhitespace = true);
// The same for bytes in memory from pugixml's allocation function, parsed where
// they are; the document owns that memory from then on, whatever the result.
bool ParseXmlBuffer(pugi::xml_document& doc, char* data, std::size_t size, std::string* error,
                    bool keepWhitespace = true);
// Text that is already UTF-8 (whatever its declaration says).
bool ParseXmlUtf8(pugi::xml_document& doc, std::string_view text, std::string* error);

// UTF-8, whitespace nodes and the declaration as they are; an encoding named in
// the declaration is set to UTF-8 first so the file tells the truth.
std::string SerializeXml(pugi::xml_document& doc);

bool IsValidXmlName(std::string_view name);

// Makes text storable: malformed UTF-8 and the non-characters U+FFFE/U+FFFF
// become U+FFFD; characters below U+0020 become blanks, except tab, line feed
// and carriage return when keepLineBreaks is set. True when anything changed.
bool SanitizeXmlText(std::string_view in, bool keepLineBreaks, std::string& out);

} // namespace rvxml
