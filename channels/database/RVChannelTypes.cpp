/*
 * Turns the channel database's numeric vocabulary into text and back. Media types get a long and a
 * short name from one table, and result codes get an English text from another. RV_IsServiceClass
 * decides whether a service type belongs to a service class. Every lookup is a linear scan of a
 * constant table with a fixed fallback when nothing matches.
 */
#include "channels/database/RVChannelTypes.h"

#include "support/text/Text.h"

namespace {

struct MediaTypeName {
  std::int32_t type;
  const char* longName;
  const char* shortName;
};

constexpr MediaTypeName kMediaTypes[] = {
    {RVDVR_MEDIATYPE_NOT_VALID, "RVDVR_MEDIATYPE_NOT_VALID", "NOT_VALID"},
    {RVDVR_MEDIATYPE_NOT_SET, "RVDVR_MEDIATYPE_NOT_SET", "NOT_SET"},
    {RVDVR_MEDIATYPE_NOT_DEFINED, "RVDVR_MEDIATYPE_NOT_DEFINED", "NOT_DEFINED"},
    {RVDVR_MEDIATYPE_TV_ANALOG, "RVDVR_MEDIATYPE_TV_ANALOG", "TV-ANALOG"},
    {RVDVR_MEDIATYPE_DAB_TDMB, "RVDVR_MEDIATYPE_DAB_TDMB", "DAB"},
    {RVDVR_MEDIATYPE_ATSC, "RVDVR_MEDIATYPE_ATSC", "ATSC"},
    {RVDVR_MEDIATYPE_DVBC, "RVDVR_MEDIATYPE_DVBC", "DVB-C"},
    {RVDVR_MEDIATYPE_DVBS, "RVDVR_MEDIATYPE_DVBS", "DVB-S"},
    {RVDVR_MEDIATYPE_DVBT, "RVDVR_MEDIATYPE_DVBT", "DVB-T"},
    {RVDVR_MEDIATYPE_FILE, "RVDVR_MEDIATYPE_FILE", "FILE"},
    {RVDVR_MEDIATYPE_STREAMING, "RVDVR_MEDIATYPE_STREAMING", "STREAMING"},
    {RVDVR_MEDIATYPE_DVBH, "RVDVR_MEDIATYPE_DVBH", "DVB-H"},
    {RVDVR_MEDIATYPE_DRM, "RVDVR_MEDIATYPE_DRM", "DRM"},
};

struct ResultText {
  std::int32_t code;
  const char* text;
};

constexpr ResultText kResultTexts[] = {
    {RVCH_OK, "success"},
    {RVCH_EMPTY, "the list is empty"},
    {RVCH_UNCHANGED, "nothing had to be changed"},
    {RVCH_E_ARGUMENT, "missing argument"},
    {RVCH_E_FILE, "file missing or cannot be created or opened"},
    {RVCH_E_JSON_FILE, "JSON file could not be written"},
    {RVCH_E_NO_KEY, "no key given"},
    {RVCH_E_INVALID, "record failed validation"},
    {RVCH_E_NOT_FOUND, "no record with this key"},
    {RVCH_E_HAS_CHILDREN, "record still has children"},
    {RVCH_E_PARSE, "file content could not be parsed or was partly unreadable"},
    {RVCH_E_BAD_DATE, "bad clean-up date"},
    {RVCH_E_NO_FILE_NAME, "no file name"},
    {RVCH_E_NOT_SUPPORTED, "operation not supported by this format"},
    {RVCH_E_FAIL, "failure"},
};

} // namespace

// Any nonzero shortForm selects the short name.
const char* GetMediaTypeName(std::int32_t type, int shortForm) {
  for (const MediaTypeName& row : kMediaTypes) {
    if (row.type == type) return shortForm == 0 ? row.longName : row.shortName;
  }
  return shortForm == 0 ? "unknown RVDVR_MEDIATYPE" : "UNKNOWN";
}

std::int32_t MediaTypeFromShortName(const char* name) {
  // A null name and an unknown name both give RVDVR_MEDIATYPE_NOT_VALID, the same value the short
  // name "NOT_VALID" maps to.
  if (name == nullptr) return RVDVR_MEDIATYPE_NOT_VALID;
  for (const MediaTypeName& row : kMediaTypes) {
    if (textutil::EqualsNoCase(row.shortName, name)) return row.type;
  }
  return RVDVR_MEDIATYPE_NOT_VALID;
}

// TV class 1 matches service types 1, 2, 3 and both external inputs, and radio class 4 matches 4,
// 5 and 6. Any other class matches only its own number: class 9 accepts type 9, and class 2
// accepts type 2 but not 1.
bool RV_IsServiceClass(std::int32_t serviceType, std::int32_t serviceClass) {
  switch (serviceClass) {
    case RV_CLASS_TV:
      return serviceType == 1 || serviceType == 2 || serviceType == 3 || RV_IsExternalInput(serviceType);
    case RV_CLASS_RADIO:
      return serviceType == 4 || serviceType == 5 || serviceType == 6;
    default:
      return serviceType == serviceClass;
  }
}

// Codes not in the table, such as 1, give "unknown result".
const char* RV_ChannelResultText(std::int32_t code) {
  for (const ResultText& row : kResultTexts) {
    if (row.code == code) return row.text;
  }
  return "unknown result";
}
