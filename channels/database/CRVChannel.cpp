/*
 * Turns the three stored records of one service into the flat CRVChannel view and formats its
 * last-seen time as text. FillChannel copies the tune request's fields and takes the frequency
 * from the locator. For ATSC and DVB media types it also makes the three JSON keys and joins them
 * into CombinedKey; for other types those four fields keep whatever the channel already held.
 * Equality compares every stored field, and assignment is a plain member-by-member copy.
 */
#include "channels/database/CRVChannel.h"

#include "channels/database/ChannelKeys.h"
#include "channels/database/CRVLocator.h"
#include "channels/database/CRVTunerequest.h"
#include "channels/database/CRVTuningspace.h"

#include <cstdio>
#include <ctime>

CRVChannel& CRVChannel::operator=(const CRVChannel& other) = default;

// The derived LastSeenText and CombinedKey are compared as well, and any field added to the class
// but left out here is ignored by equality.
bool CRVChannel::operator==(const CRVChannel& o) const {
  return Frequency == o.Frequency && Key == o.Key && Name == o.Name && OriginalName == o.OriginalName &&
         ProviderName == o.ProviderName && MediaType == o.MediaType && ServiceType == o.ServiceType &&
         VideoFormat == o.VideoFormat && AudioFormat == o.AudioFormat && VideoType == o.VideoType &&
         LogoName == o.LogoName && LogoDir == o.LogoDir && Language == o.Language &&
         SignalStrength == o.SignalStrength && Seconds == o.Seconds && LastSeenText == o.LastSeenText &&
         LastSeen == o.LastSeen && HasLogicalChannelInfo == o.HasLogicalChannelInfo &&
         VisibleService == o.VisibleService && LogicalChannelNumber == o.LogicalChannelNumber &&
         BroadcasterId == o.BroadcasterId && SortChannelNumber == o.SortChannelNumber && LumoID == o.LumoID &&
         CombinedKey == o.CombinedKey && TuningspaceKey == o.TuningspaceKey && LocatorKey == o.LocatorKey &&
         TunerequestKey == o.TunerequestKey;
}

std::string RV_LastSeenText(std::int64_t lastSeen) {
  // Besides the -2 marker, a time that localtime_r cannot convert also yields "---".
  if (lastSeen == -2) return "---";
  const std::time_t t = static_cast<std::time_t>(lastSeen);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return "---";
  char text[64];
  // The result is always 19 characters, which fits easily in 64. For example, 0 in a UTC zone
  // gives "1970-01-01 00:00:00".
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

int FillChannel(const CRVTunerequest* t, const CRVLocator* loc, const CRVTuningspace* ts, CRVChannel* ch) {
  // All four pointers are required, and on failure nothing in ch is written.
  if (t == nullptr || loc == nullptr || ts == nullptr || ch == nullptr) return RVCH_E_ARGUMENT;
  ch->Frequency = loc->GetFrequency();
  ch->Key = t->Key;
  ch->Name = t->Name;
  ch->OriginalName = t->OriginalName;
  ch->ProviderName = t->ProviderName;
  ch->MediaType = t->MediaType;
  ch->ServiceType = t->ServiceType;
  ch->VideoFormat = t->VideoFormat;
  ch->AudioFormat = t->AudioFormat;
  ch->VideoType = t->VideoType;
  ch->LogoName = t->LogoName;
  ch->LogoDir = t->LogoDir;
  ch->Language = t->Language;
  ch->SignalStrength = t->SignalStrength;
  ch->Seconds = t->Seconds;
  ch->LastSeen = t->LastSeen;
  // The text is built from the same value that was just stored, so the two fields stay in step.
  ch->LastSeenText = RV_LastSeenText(t->LastSeen);
  ch->HasLogicalChannelInfo = t->HasLogicalChannelInfo;
  ch->VisibleService = t->VisibleService;
  ch->LogicalChannelNumber = t->LogicalChannelNumber;
  ch->BroadcasterId = t->BroadcasterId;
  ch->SortChannelNumber = t->SortChannelNumber;
  ch->LumoID = t->LumoID;

  const std::int32_t type = t->MediaType;
  // ATSC, or any type that RV_IsDvb accepts.
  if (type == RVDVR_MEDIATYPE_ATSC || RV_IsDvb(type)) {
    // ATSC has no key formats: its keys stay as they were, but the text is still made.
    MakeTuningspaceJsonKey(ts, &ch->TuningspaceKey);
    MakeLocatorJsonKey(loc, &ch->LocatorKey);
    MakeTunerequestJsonKey(t, &ch->TunerequestKey);
    // Room for three 16-digit uppercase hex fields plus the terminator. Keys 1, 2 and 3 give
    // "0000000000000001" followed by "0000000000000002" and then "0000000000000003".
    char text[49];
    std::snprintf(text, sizeof text, "%016llX%016llX%016llX", static_cast<unsigned long long>(ch->TuningspaceKey),
                  static_cast<unsigned long long>(ch->LocatorKey),
                  static_cast<unsigned long long>(ch->TunerequestKey));
    ch->CombinedKey = text;
  }
  // For other media types, CombinedKey and the three JSON keys are left untouched, so a reused
  // channel can carry stale values.
  return RVCH_OK;
}
