// Text helpers every layer uses: UTF-8/UTF-16 conversion, bounded copies into
// fixed-capacity UTF-16 buffers, Windows-1252 and ASCII case-insensitive compare.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace textutil {

// Conversions replace malformed input (bad UTF-8 sequences, unpaired surrogates)
// with U+FFFD; the Is…/…Checked forms say whether the input was well formed.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The bytes of a UTF-16LE file holding UTF8: byte order mark FF FE, then the text.
std::string Utf8ToUtf16LeFile(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
bool IsValidUtf8(std::string_view utf8);
bool IsValidUtf16(std::u16string_view utf16);
bool Utf8ToUtf16Checked(std::string_view utf8, std::u16string& out);
// Code units Utf8ToUtf16 would give, without making the text.
std::size_t Utf16Length(std::string_view utf8);
bool Utf16ToUtf8Checked(std::u16string_view utf16, std::string& out);

// A buffer of "N characters" holds at most N-1 UTF-16 code units plus the zero.
// Copies cut at a character boundary (never half a surrogate pair), always
// terminate (capacity > 0) and return the number of code units stored.
std::size_t CopyBounded(char16_t* dst, std::size_t capacity, std::u16string_view src);
std::size_t CopyBounded(char16_t* dst, std::size_t capacity, std::string_view utf8);
// The same cut for a UTF-8 string: the longest prefix whose UTF-16 length is at
// most capacity-1 code units.
std::string TruncateToCapacity(std::string_view utf8, std::size_t capacity);
// The text of a zero-terminated buffer of the given capacity (stops at the
// capacity when no terminator is found).
std::u16string_view BufferView(const char16_t* buf, std::size_t capacity);
std::string BufferToUtf8(const char16_t* buf, std::size_t capacity);

// Windows-1252, the ANSI code page of the files we exchange with the Windows
// program. Characters it cannot hold become "?". The five undefined bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
std::string Cp1252ToUtf8(std::string_view cp1252);
std::string Utf8ToCp1252(std::string_view utf8);
std::u16string Cp1252ToUtf16(std::string_view cp1252);
std::string Utf16ToCp1252(std::u16string_view utf16);

// ASCII-only case folding: other characters compare by code unit.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);

// printf into a std::string (no length limit).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);
// printf into a char buffer of `size` bytes; output longer than the buffer is
// cut at a UTF-8 character boundary. Returns the bytes stored (without the zero).
std::size_t FormatBounded(char* dst, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::size_t FormatBoundedV(char* dst, std::size_t size, const char* format, va_list args);

} // namespace textutil
