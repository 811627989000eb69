/*
 * Builds and checks tuning space records. The constructor hands its work to Init, which resets
 * every field; with defaults, Init names the record after its system type and fills in DVB-S LNB
 * frequencies. Validate then marks a complete record as checked.
 */
#include "channels/database/CRVTuningspace.h"

#include <ctime>

CRVTuningspace::CRVTuningspace(std::int32_t systemType) {
  if (systemType == RVDVR_MEDIATYPE_NOT_VALID) {
    Init(RVDVR_MEDIATYPE_NOT_VALID, 0);
    // After Init, the type and JsonKey are both overwritten with 0, while Key stays RV_NO_KEY.
    SystemType = 0;
    JsonKey = 0;
    Name = "Undefined tuningspace";
  } else {
    Init(systemType, 1);
  }
}

void CRVTuningspace::Init(std::int32_t systemType, int withDefaults) {
  Key = RV_NO_KEY;
  JsonKey = RV_NO_KEY;
  SystemType = systemType;
  Name = withDefaults == 1 ? GetMediaTypeName(systemType, 1) : "";
  DvbS = {};
  Atsc = {};
  if (systemType == RVDVR_MEDIATYPE_DVBS && withDefaults == 1) {
    DvbS.LowBandFreqKHz = 9750000;
    DvbS.HighBandFreqKHz = 10600000;
    DvbS.SwitchFreqKHz = 11700000;
  } else if (systemType == RVDVR_MEDIATYPE_ATSC) {
    // ATSC bounds start as RV_NOT_SET even when withDefaults is 0, while every other type keeps
    // all-zero parameter blocks.
    Atsc = {RV_NOT_SET, RV_NOT_SET, RV_NOT_SET, RV_NOT_SET};
  }
  Valid = 0;
  ValidatedAt = -2;
  Magic = 0xFFFFFFFF;
}

int CRVTuningspace::Validate() {
  if (Key == RV_NO_KEY || SystemType < -1 || Name.empty()) return 0;
  if (SystemType < RVDVR_MEDIATYPE_TV_ANALOG || SystemType > RVDVR_MEDIATYPE_DVBT) return 0;
  // Each ATSC bound must be -1 or larger.
  if (SystemType == RVDVR_MEDIATYPE_ATSC &&
      (Atsc.MaxMinorChannel < -1 || Atsc.MaxPhysicalChannel < -1 || Atsc.MinMinorChannel < -1 ||
       Atsc.MinPhysicalChannel < -1)) {
    return 0;
  }
  Valid = 1;
  // ValidatedAt holds wall-clock seconds from std::time.
  ValidatedAt = static_cast<std::int64_t>(std::time(nullptr));
  Magic = RV_RECORD_MAGIC;
  return 1;
}
