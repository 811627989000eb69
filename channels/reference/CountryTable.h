// Countries by calling code with their analogue video standard and language,
// and what a video standard implies for lines, frame rate and picture height.
#pragma once

#include <cstdint>

// Bit values of the analogue video standards (as DirectShow numbers them).
enum AnalogVideoStandard : std::uint32_t {
  AnalogVideo_None = 0,
  AnalogVideo_NTSC_M = 0x1,
  AnalogVideo_NTSC_M_J = 0x2,
  AnalogVideo_NTSC_433 = 0x4,
  AnalogVideo_PAL_B = 0x10,
  AnalogVideo_PAL_D = 0x20,
  AnalogVideo_PAL_G = 0x40,
  AnalogVideo_PAL_H = 0x80,
  AnalogVideo_PAL_I = 0x100,
  AnalogVideo_PAL_M = 0x200,
  AnalogVideo_PAL_N = 0x400,
  AnalogVideo_PAL_60 = 0x800,
  AnalogVideo_SECAM_B = 0x1000,
  AnalogVideo_SECAM_D = 0x2000,
  AnalogVideo_SECAM_G = 0x4000,
  AnalogVideo_SECAM_H = 0x8000,
  AnalogVideo_SECAM_K = 0x10000,
  AnalogVideo_SECAM_K1 = 0x20000,
  AnalogVideo_SECAM_L = 0x40000,
  AnalogVideo_SECAM_L1 = 0x80000,
  AnalogVideo_PAL_N_COMBO = 0x100000,
};

struct CountryRow {
  std::uint32_t callingCode;  // 0x10000000 for the PAL-60 pseudo country
  const char* name;
  std::uint32_t standard;     // AnalogVideoStandard; 0 where not known reliably
  std::uint16_t languageId;   // Windows language id; 0 where the country has none of its own
};

int GetCountryCount();
const CountryRow* GetCountryRow(int index);  // nullptr outside the table

// The standard of the country with that calling code; PAL B when there is none.
std::uint32_t GetVideoStandardOfCountry(std::uint32_t callingCode);
// 525 for the NTSC family, PAL M and PAL-60; 625 otherwise.
int GetLinesOfStandard(std::uint32_t standard);
double GetFrameRateOfStandard(std::uint32_t standard);

struct PictureSize {
  int width;
  int height;
};
// A 4:3 picture keeps its height; otherwise heights of the other line system
// (120/240/480 against 144/288/576) become those of the standard's.
void AdjustPictureHeight(PictureSize& size, std::uint32_t standard);
