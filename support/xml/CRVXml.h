// The layer through which every XML file of the program is created, opened,
// searched, changed and saved: plain or Blowfish-encrypted files, XPath selection
// with fixed sanitising, text and element creation, typed attribute access.
// Texts are UTF-8; a null pointer stands for a missing argument.
#pragma once

#include "support/xml/RVXmlHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CRVXml {
public:
  // Classes that own documents derive from this one. There is no COM here, so the
  // flag that says "this object initialised COM" stays false.
  CRVXml();
  virtual ~CRVXml();

  bool m_bCoInitialized = false;

  // Writes `content` as the whole file: UTF-16LE with a byte-order mark and no
  // terminating zero when utf16 is set, else the UTF-8 text unchanged.
  static bool CreateXmlFile(const char* path, const char* content, int deleteFirst, bool utf16);

  // requiredNode: an XPath that must select something, or null. key: null = the
  // default key. namespaces: "xmlns:p='uri' ..." for prefixed queries, or null.
  static RVXmlDocument OpenXmlFile(const char* path, const char* requiredNode = nullptr,
                                   bool encrypted = false, const char* key = nullptr,
                                   const char* namespaces = nullptr);
  static bool SaveXmlFile(const RVXmlDocument& doc, const char* path, bool encrypted = false,
                          const char* key = nullptr);

  // Parses a document from UTF-8 text (whatever its declaration says) with the
  // same rules as a file; on failure `error` (when given) holds the parser's
  // reason and position.
  static RVXmlDocument LoadXmlText(std::string_view text, std::string* error = nullptr);
  // Parses the bytes of a file: a byte-order mark, else a Windows-1252 or
  // Latin-1 declaration, decides the encoding; UTF-8 otherwise. keepWhitespace
  // false leaves out whitespace-only text (indentation), for documents that are
  // only read: a large file parses faster and takes less memory.
  static RVXmlDocument LoadXmlData(std::string_view bytes, std::string* error = nullptr,
                                   bool keepWhitespace = true);
  // A file's bytes, as LoadXmlData reads them, parsed in the memory they are
  // read into. None when the file cannot be read (then readFailed is set) or
  // parsed; `error` says why.
  static RVXmlDocument LoadXmlFile(const char* path, std::size_t maxBytes, std::string* error, bool* readFailed,
                                   bool keepWhitespace = true);
  // The document as it is saved: UTF-8, whitespace as parsed, no re-indentation.
  static bool GetXmlText(const RVXmlDocument& doc, std::string& text);

  // Double quotes are removed from the query and it is cut to 511 characters.
  // A query that selects an attribute gives none.
  static RVXmlNode SelectSingleNode(const RVXmlDocument& doc, const char* xpath);
  static RVXmlNode SelectSingleNode(const RVXmlNode& node, const char* xpath);
  static RVXmlNode GetChildNode(const RVXmlNode& node, const char* name);

  static RVXmlNode AddChildNode(const RVXmlNode& parent, const RVXmlDocument& doc,
                                const char* name);
  static bool AddTextNode(const RVXmlNode& parent, const RVXmlDocument& doc, const char* text);
  // Adds "\n\t\t" once per flag: false when the flag is missing or already 1.
  static bool AddIndentOnce(const RVXmlNode& parent, const RVXmlDocument& doc, int* flag);

  // capacity in characters of a zero-terminated UTF-16 buffer; the value is cut
  // to fit. An empty value gives the default (true) or false without one.
  static bool GetPropString(const RVXmlNode& element, const char* name, char16_t* buffer,
                            std::size_t capacity, const char16_t* defaultValue);
  static bool GetPropString(const RVXmlNode& element, const char* name, std::string& value,
                            std::size_t capacity, const char* defaultValue);
  // "0x…" hexadecimal or decimal; -1 when missing or not a number.
  static std::int32_t GetPropInt(const RVXmlNode& element, const char* name);
  // The default whenever the plain form gives -1 (a stored -1 too).
  static std::int32_t GetPropInt(const RVXmlNode& element, const char* name,
                                 std::int32_t defaultValue);
  // Decimal only; false when the attribute is missing.
  static bool GetPropInt(const RVXmlNode& element, const char* name, std::int32_t* value);
  static std::int64_t GetPropInt64(const RVXmlNode& element, const char* name);
  static std::int64_t GetPropInt64(const RVXmlNode& element, const char* name,
                                   std::int64_t defaultValue);

  // A value equal to the default is stored as an empty attribute. Control
  // characters become blanks (traced); the value is cut to 255 characters.
  static bool SetPropString(const RVXmlNode& element, const char* name, const char* value,
                            const char* defaultValue);
  static bool SetPropInt(const RVXmlNode& element, const char* name, std::int32_t value);
  static bool SetPropUInt64(const RVXmlNode& element, const char* name, std::uint64_t value);

  // For elements being built, where every attribute is new: the attribute is
  // appended without looking for one of the same name (which costs a walk over
  // all attributes per call). Values are treated as by the Set forms.
  static bool AppendPropString(const RVXmlNode& element, const char* name, const char* value);
  static bool AppendPropInt(const RVXmlNode& element, const char* name, std::int32_t value);
  static bool AppendPropUInt64(const RVXmlNode& element, const char* name, std::uint64_t value);

  // The conversions of the Get forms, for readers that walk an element's
  // attributes themselves. TextToInt: "0x…" or decimal, -1 when not a number
  // (also for an empty text). TextToIntDecimal: decimal only, false when not a
  // number. TextToUInt64: unsigned decimal ("-1" gives all bits set).
  static std::int32_t TextToInt(const char* text);
  static bool TextToIntDecimal(const char* text, std::int32_t* value);
  static bool TextToUInt64(const char* text, std::uint64_t* value);
};
