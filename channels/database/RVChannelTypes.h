// Shared vocabulary of the channel code: media (system) types, service types and
// classes, the no-key value and the result codes of the channel database.
#pragma once

#include <cstdint>

// Keys are unsigned 64-bit; all bits set means "no key".
constexpr std::uint64_t RV_NO_KEY = ~std::uint64_t{0};
// Numeric parameters: -2 = not set; a required one is valid from -1 upwards.
constexpr std::int32_t RV_NOT_SET = -2;

constexpr std::int32_t RVDVR_MEDIATYPE_NOT_VALID = -2;
constexpr std::int32_t RVDVR_MEDIATYPE_NOT_SET = -1;
constexpr std::int32_t RVDVR_MEDIATYPE_NOT_DEFINED = 0;
constexpr std::int32_t RVDVR_MEDIATYPE_TV_ANALOG = 1;
constexpr std::int32_t RVDVR_MEDIATYPE_DAB_TDMB = 2;
constexpr std::int32_t RVDVR_MEDIATYPE_ATSC = 3;
constexpr std::int32_t RVDVR_MEDIATYPE_DVBC = 4;
constexpr std::int32_t RVDVR_MEDIATYPE_DVBS = 5;
constexpr std::int32_t RVDVR_MEDIATYPE_DVBT = 6;
constexpr std::int32_t RVDVR_MEDIATYPE_FILE = 7;
constexpr std::int32_t RVDVR_MEDIATYPE_STREAMING = 8;
constexpr std::int32_t RVDVR_MEDIATYPE_DVBH = 9;
constexpr std::int32_t RVDVR_MEDIATYPE_DRM = 10;

// The long name ("RVDVR_MEDIATYPE_DVBS") when shortForm is 0, else the short one
// ("DVB-S"); unknown types give "unknown RVDVR_MEDIATYPE" / "UNKNOWN".
const char* GetMediaTypeName(std::int32_t type, int shortForm);
// The media type whose short name is NAME (ASCII case ignored); RVDVR_MEDIATYPE_NOT_VALID
// when none is.
std::int32_t MediaTypeFromShortName(const char* name);

// Service types of a tune request.
constexpr std::int32_t RV_SERVICE_UNKNOWN = 0;
constexpr std::int32_t RV_SERVICE_TV = 1;
constexpr std::int32_t RV_SERVICE_TV_FTA = 2;
constexpr std::int32_t RV_SERVICE_TV_SCRAMBLED = 3;
constexpr std::int32_t RV_SERVICE_RADIO = 4;
constexpr std::int32_t RV_SERVICE_RADIO_FTA = 5;
constexpr std::int32_t RV_SERVICE_RADIO_SCRAMBLED = 6;
constexpr std::int32_t RV_SERVICE_EXTERNAL_INPUT_1 = 7;
constexpr std::int32_t RV_SERVICE_EXTERNAL_INPUT_2 = 8;
constexpr std::int32_t RV_SERVICE_DATA = 9;
constexpr std::int32_t RV_SERVICE_OTHER_SCRAMBLED = 10;

// Service classes: TV (1) takes 1, 2, 3, 7, 8; radio (4) takes 4, 5, 6; any other
// class only the equal service type.
constexpr std::int32_t RV_CLASS_TV = 1;
constexpr std::int32_t RV_CLASS_RADIO = 4;
constexpr std::int32_t RV_CLASS_DATA = 9;
bool RV_IsServiceClass(std::int32_t serviceType, std::int32_t serviceClass);
inline bool RV_IsScrambled(std::int32_t serviceType) {
  return serviceType == RV_SERVICE_TV_SCRAMBLED || serviceType == RV_SERVICE_RADIO_SCRAMBLED ||
         serviceType == RV_SERVICE_OTHER_SCRAMBLED;
}
inline bool RV_IsExternalInput(std::int32_t serviceType) {
  return serviceType == RV_SERVICE_EXTERNAL_INPUT_1 || serviceType == RV_SERVICE_EXTERNAL_INPUT_2;
}
// DVB-C, DVB-S, DVB-T: the systems whose services carry an ONID/SID/TSID triple.
inline bool RV_IsDvb(std::int32_t type) {
  return type == RVDVR_MEDIATYPE_DVBC || type == RVDVR_MEDIATYPE_DVBS || type == RVDVR_MEDIATYPE_DVBT;
}

// Result codes of the channel database and its parsers.
constexpr std::int32_t RVCH_OK = 0;
constexpr std::int32_t RVCH_EMPTY = 2;             // success, the result list is empty
constexpr std::int32_t RVCH_UNCHANGED = 5;         // nothing had to be changed
constexpr std::int32_t RVCH_E_ARGUMENT = -1;       // missing argument
constexpr std::int32_t RVCH_E_FILE = -2;           // file missing or cannot be created or opened
constexpr std::int32_t RVCH_E_JSON_FILE = -3;      // JSON file could not be created or written
constexpr std::int32_t RVCH_E_NO_KEY = -5;         // the no-key value where a key is required
constexpr std::int32_t RVCH_E_INVALID = -6;        // record failed validation
constexpr std::int32_t RVCH_E_NOT_FOUND = -7;      // no-key value, or no record with this key
constexpr std::int32_t RVCH_E_HAS_CHILDREN = -8;   // locator or tuning space still has children
constexpr std::int32_t RVCH_E_PARSE = -10;         // content could not be parsed or partly unreadable
constexpr std::int32_t RVCH_E_BAD_DATE = -11;      // bad clean-up date
constexpr std::int32_t RVCH_E_NO_FILE_NAME = -13;  // save without file name
constexpr std::int32_t RVCH_E_NOT_SUPPORTED = -14; // not supported by this format (or this build)
constexpr std::int32_t RVCH_E_FAIL = -100;         // other failure

// A short English text for a result code, for tools and messages.
const char* RV_ChannelResultText(std::int32_t code);
