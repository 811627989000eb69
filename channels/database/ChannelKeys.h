// The keys of the channel records: database keys made from a name, and the
// structured JSON keys that other software recognises a record by (16 upper-case
// hexadecimal digits, parsed back into 64 bits).
#pragma once

#include <cstdint>
#include <string_view>

struct _RV_CH_TUNINGSPACE;
struct _RV_CH_LOCATOR;
struct _RV_CH_TUNEREQUEST;

// False when all three are 0xFFFE, all 0xFFFF or all 0.
bool HasDvbTriple(std::uint16_t onid, std::uint16_t sid, std::uint16_t tsid);

// Each returns 0 and stores the key, -100 when the system type has no key format
// (out untouched), -1 for a missing argument. The text form goes to `text` (17
// characters with the terminator) when given.
int MakeTuningspaceJsonKey(const _RV_CH_TUNINGSPACE* tuningspace, std::uint64_t* out, char* text = nullptr);
int MakeLocatorJsonKey(const _RV_CH_LOCATOR* locator, std::uint64_t* out, char* text = nullptr);
int MakeTunerequestJsonKey(const _RV_CH_TUNEREQUEST* tunerequest, std::uint64_t* out, char* text = nullptr);

// The name's hash (h = h * 33 + unit over its UTF-16 units, 32-bit) in the high
// half and the low 32 bits of a high-resolution clock in the low half.
std::uint64_t MakeDatabaseKey(std::string_view name);
// The hash alone, as the high half of a made key.
std::uint32_t DatabaseKeyNameHash(std::string_view name);

// 16 upper-case hexadecimal digits of a key.
void FormatHexKey(std::uint64_t key, char (&text)[17]);
// Parses up to 16 hexadecimal digits (the whole text); false for anything else.
bool ParseHexKey(std::string_view text, std::uint64_t& key);
