/*
 * Builds the 64-bit keys of channel records. JSON keys pack fixed-width fields of a record into a
 * number whose 16-digit upper-case hexadecimal text is its string form. Database keys combine a
 * name hash with monotonic clock ticks. Finish is the common exit of the three JSON key builders,
 * and FormatHexKey and ParseHexKey convert between a key and its text.
 */
#include "channels/database/ChannelKeys.h"

#include "channels/database/CRVLocator.h"
#include "channels/database/CRVTunerequest.h"
#include "channels/database/CRVTuningspace.h"
#include "channels/database/LocatorEnums.h"
#include "support/text/Text.h"

#include <cstdio>
#include <ctime>

namespace {

// Every field is cut to its width, so the number is the 16-digit text read back
// as hexadecimal; the text is only made when asked for.
int Finish(std::uint64_t key, std::uint64_t* out, char* copy) {
  // 17 bytes hold the 16 digits and the terminator, so a given buffer must be at least that long.
  if (copy != nullptr) std::snprintf(copy, 17, "%016llX", static_cast<unsigned long long>(key));
  *out = key;
  return RVCH_OK;
}

// Any other polarisation value gives 0.
std::uint64_t PolarisationIndex(std::int32_t polarisation) {
  switch (polarisation) {
    case RV_POLARISATION_VERTICAL: return 1;
    case RV_POLARISATION_CIRCULAR_LEFT: return 2;
    case RV_POLARISATION_CIRCULAR_RIGHT: return 3;
    default: return 0;
  }
}

unsigned KindCode(const _RV_CH_TUNEREQUEST& t) {
  switch (t.ServiceType) {
    case RV_SERVICE_TV_FTA:
    // For example, an HD TV service gets 2 and an SD one 1, whether free or scrambled; unknown
    // service types give 0.
    case RV_SERVICE_TV_SCRAMBLED: return t.VideoType == RV_VIDEOTYPE_HD ? 2 : 1;
    case RV_SERVICE_RADIO_FTA:
    case RV_SERVICE_RADIO_SCRAMBLED: return 3;
    case RV_SERVICE_DATA: return 5;
    default: return 0;
  }
}

} // namespace

bool HasDvbTriple(std::uint16_t onid, std::uint16_t sid, std::uint16_t tsid) {
  if (onid == 0xFFFE && sid == 0xFFFE && tsid == 0xFFFE) return false;
  if (onid == 0xFFFF && sid == 0xFFFF && tsid == 0xFFFF) return false;
  return !(onid == 0 && sid == 0 && tsid == 0);
}

int MakeTuningspaceJsonKey(const _RV_CH_TUNINGSPACE* ts, std::uint64_t* out, char* text) {
  if (ts == nullptr || out == nullptr) return RVCH_E_ARGUMENT;
  unsigned flag = 0;
  // 0xFFFF in a field means "not given"; only the DVB-S case overwrites these values.
  unsigned position = 0xFFFF, diseqc = 0xFFFF;
  switch (ts->SystemType) {
    case RVDVR_MEDIATYPE_DVBS:
      // For example, position 192 with no DiSEqC gives flag 0004, 00, 00C0, FFFF, FF, which reads
      // as 00040000C0FFFFFF.
      flag = 4;
      // Fields are cut to their width so that a negative position cannot widen the text.
      position = static_cast<unsigned>(ts->DvbS.OrbitalPosition) & 0xFFFF;
      // When both DiSEqC values are 0 the pair stays 0xFFFF; option 1 with position 2 gives
      // 0x0102.
      if (ts->DvbS.DiseqcOption != 0 || ts->DvbS.DiseqcPosition != 0) {
        diseqc = ((static_cast<unsigned>(ts->DvbS.DiseqcOption) & 0xFF) << 8) |
                 (static_cast<unsigned>(ts->DvbS.DiseqcPosition) & 0xFF);
      }
      break;
    case RVDVR_MEDIATYPE_DVBC: flag = 8; break;
    case RVDVR_MEDIATYPE_DVBT: flag = 2; break;
    // Every other system type has no format, and out and text are left untouched.
    default: return RVCH_E_FAIL;
  }
  // "%04X%02X%04X%04X%02X": flag, 0, position, DiSEqC pair, 0xFF.
  return Finish((std::uint64_t{flag} << 48) | (std::uint64_t{position} << 24) | (std::uint64_t{diseqc} << 8) | 0xFF,
                out, text);
}

int MakeLocatorJsonKey(const _RV_CH_LOCATOR* loc, std::uint64_t* out, char* text) {
  if (loc == nullptr || out == nullptr) return RVCH_E_ARGUMENT;
  // The first two parameter slots supply the frequency and the TSID of the key, with the TSID cut
  // to its low 16 bits.
  const std::uint64_t frequency = static_cast<std::uint32_t>(loc->Params.Slots[0]);
  const std::uint64_t tsid = static_cast<std::uint32_t>(loc->Params.Slots[1]) & 0xFFFF;
  switch (loc->SystemType) {
    case RVDVR_MEDIATYPE_DVBS:  // "%08X%04X%02XFF": frequency, TSID, polarisation index
      // For example, frequency 0x00B71B00, TSID 0x0401 and vertical polarisation give
      // 00B71B00040101FF.
      return Finish((frequency << 32) | (tsid << 16) | (PolarisationIndex(loc->Params.DvbS.Polarisation) << 8) | 0xFF,
                    out, text);
    case RVDVR_MEDIATYPE_DVBC:
    case RVDVR_MEDIATYPE_DVBT:  // "%08X%04XFFFF": frequency, TSID
      return Finish((frequency << 32) | (tsid << 16) | 0xFFFF, out, text);
    default:
      return RVCH_E_FAIL;
  }
}

int MakeTunerequestJsonKey(const _RV_CH_TUNEREQUEST* t, std::uint64_t* out, char* text) {
  if (t == nullptr || out == nullptr) return RVCH_E_ARGUMENT;
  // Only DVB media types get a JSON key.
  if (!RV_IsDvb(t->MediaType)) return RVCH_E_FAIL;
  // A VideoFormat outside 1 to 3 is written as 0.
  const unsigned video = (t->VideoFormat >= 1 && t->VideoFormat <= 3) ? static_cast<unsigned>(t->VideoFormat) : 0;
  const unsigned scrambling = RV_IsScrambled(t->ServiceType) ? 2 : 1;
  // "%04X%04X%02X%02X%02XFF": ONID, SID, kind, video and scrambling codes.
  return Finish((std::uint64_t{t->ONID} << 48) | (std::uint64_t{t->SID} << 32) | (std::uint64_t{KindCode(*t)} << 24) |
                    (std::uint64_t{video} << 16) | (std::uint64_t{scrambling} << 8) | 0xFF,
                out, text);
}

std::uint32_t DatabaseKeyNameHash(std::string_view name) {
  std::uint32_t h = 0;
  // The hash wraps modulo 2^32; "AB" gives 65 * 33 + 66 = 2211.
  for (char16_t unit : textutil::Utf8ToUtf16(name)) h = h * 33u + unit;
  return h;
}

std::uint64_t MakeDatabaseKey(std::string_view name) {
  timespec now{};
  // Only the low 32 bits of the nanosecond count are kept, so the low half wraps roughly every 4.3
  // seconds.
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
  return (std::uint64_t{DatabaseKeyNameHash(name)} << 32) | (ticks & 0xFFFFFFFFull);
}

void FormatHexKey(std::uint64_t key, char (&text)[17]) {
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(key));
}

bool ParseHexKey(std::string_view text, std::uint64_t& key) {
  // Empty text and text longer than 16 digits are rejected, so the value never exceeds 64 bits.
  // Shorter text is allowed, so "1F" gives 31.
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else return false;
    value = (value << 4) | digit;
  }
  // key is written only on success and stays untouched on failure.
  key = value;
  return true;
}
