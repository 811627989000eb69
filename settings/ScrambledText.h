// The scrambling of the two secret INI values (service password, proxy text):
// key and value in the ANSI code page (Windows-1252, so files written by the
// Windows program read the same), each key byte combined with 0x17, each value
// byte with the key byte at its position modulo the key length, written as two
// upper-case hex digits. This hides a value from a glance, nothing more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class RVScrambleResult {
  Ok,
  EmptyKey,          // a non-empty value needs a key
  TooLong,           // value or key of 256 characters or more
  NotRepresentable,  // the value has characters Windows-1252 cannot hold
  TooManyDigits,     // reading: more pairs than the output can take
};

const char* RV_ScrambleResultText(RVScrambleResult result);

// UTF-8 value and key; `hex` is set only on Ok. An empty value gives "".
RVScrambleResult RV_ScrambleText(std::string_view value, std::string_view key, std::string& hex);
// Whether a value can be stored scrambled or serve as the key text of one: every
// character fits Windows-1252 and it is shorter than 256 characters.
bool RV_CanScramble(std::string_view value);
// The stored text back to UTF-8. Pairs of hex digits (either case) are read
// until the first character that is not a hex digit; at most `capacity` pairs.
RVScrambleResult RV_UnscrambleText(std::string_view hex, std::string_view key, std::size_t capacity,
                                   std::string& value);
