/*
 * Holds the fixed table of language ids and language file names, and maps a language id to the C
 * runtime's locale name.
 */
#include "support/localize/RVLocalize.h"

namespace {

// The array is sized by RV_LANGUAGE_COUNT, so a missing initializer leaves a trailing row with id
// 0 and a null file name instead of failing to compile; row 0 must stay the neutral entry.
constexpr RVLanguageRow kLanguages[RV_LANGUAGE_COUNT] = {
    {0x0000, "Neutral.lng"},    {0x0405, "Czech.lng"},     {0x0406, "Danish.lng"},    {0x0407, "German.lng"},
    {0x0425, "Estonian.lng"},   {0x0809, "English.lng"},   {0x0409, "English_US.lng"}, {0x040A, "Spanish.lng"},
    {0x040C, "French.lng"},     {0x041A, "Croatian.lng"},  {0x0410, "Italian.lng"},   {0x0426, "Latvian.lng"},
    {0x0427, "Lithuanian.lng"}, {0x0413, "Dutch.lng"},     {0x040E, "Hungarian.lng"}, {0x0414, "Norwegian.lng"},
    {0x0415, "Polish.lng"},     {0x0816, "Portuguese.lng"}, {0x0418, "Romanian.lng"}, {0x041B, "Slovak.lng"},
    {0x0424, "Slovenian.lng"},  {0x040B, "Finnish.lng"},   {0x041D, "Swedish.lng"},   {0x041F, "Turkish.lng"},
    {0x0408, "Greek.lng"},      {0x0419, "Russian.lng"},   {0x0804, "Chinese.lng"},   {0x0404, "ChinTrad.lng"},
    {0x0401, "Arabic.lng"},     {0x0402, "Bulgarian.lng"}, {0x040D, "Hebrew.lng"},    {0x0411, "Japanese.lng"},
    {0x042A, "Vietnamese.lng"}, {0x0421, "Indonesian.lng"}, {0x0403, "Catalan.lng"},  {0x0423, "Belarus.lng"},
    {0x0412, "Korean.lng"},
};

struct CRuntimeName {
  std::uint16_t primaryLanguage;
  const char* name;
};

// Searched linearly, so the order is free; primary 4 is absent because RV_CRuntimeLocaleName
// handles it first.
constexpr CRuntimeName kCRuntimeNames[] = {
    {1, "arabic"},     {2, "bulgarian"},  {3, "catalan"},    {5, "czech"},       {6, "danish"},
    {7, "german"},     {8, "greek"},      {10, "spanish"},   {11, "finnish"},    {12, "french"},
    {13, "hebrew"},    {14, "hungarian"}, {16, "italian"},   {17, "japanese"},   {18, "korean"},
    {19, "dutch"},     {20, "norwegian"}, {21, "polish"},    {22, "portuguese"}, {24, "romanian"},
    {25, "russian"},   {26, "croatian"},  {27, "slovak"},    {29, "swedish"},    {31, "turkish"},
    {33, "indonesian"}, {35, "belarusian"}, {36, "slovenian"}, {37, "estonian"}, {38, "latvian"},
    {39, "lithuanian"}, {42, "vietnamese"},
};

} // namespace

std::span<const RVLanguageRow, RV_LANGUAGE_COUNT> RV_LanguageTable() { return std::span(kLanguages); }

const char* RV_CRuntimeLocaleName(std::uint16_t languageId) {
  // The low 10 bits give the primary language and the bits above it the region: 0x0407 gives 7 and
  // "german", 0x0404 gives 4 with region 1 and the traditional name, and 0x0804 gives region 2 and
  // the simplified name.
  const std::uint16_t primary = languageId & 0x3FF;
  if (primary == 4) return (languageId >> 10) == 1 ? "chinese-traditional_taiwan.950" : "chinese-simplified_pr-china.936";
  for (const CRuntimeName& entry : kCRuntimeNames)
    if (entry.primaryLanguage == primary) return entry.name;
  // Any primary language that is not listed, such as the 9 of 0x0809 or the neutral 0, maps to
  // "english".
  return "english";
}
