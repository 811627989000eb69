/*
 * Implements the two comparison levels used by the finds. The ...SameKey functions pack, per
 * system type, the fields that make two records describe the same thing into a five-slot key,
 * leaving unused slots 0. Types outside the listed cases get no key, so such records are never the
 * same as any other. The Identical... functions compare further fields of two records already
 * known to be the same, switching on the first record's type only.
 */
#include "channels/database/ChannelFindRules.h"

#include "support/text/Text.h"

std::optional<SameKey> TuningspaceSameKey(const CRVTuningspace& t) {
  switch (t.SystemType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
    case RVDVR_MEDIATYPE_ATSC:
    case RVDVR_MEDIATYPE_DVBC:
    case RVDVR_MEDIATYPE_DVBT:
      // All tuning spaces of one of these types share a single key, so they are told apart only by
      // what IdenticalTuningspace compares.
      return SameKey{t.SystemType, 0, 0, 0, 0};
    case RVDVR_MEDIATYPE_DVBS:
      // DVB-S tuning spaces are the same only at an equal orbital position, DiSEqC option and
      // DiSEqC position; LNB frequencies take no part.
      return SameKey{t.SystemType, t.DvbS.OrbitalPosition, t.DvbS.DiseqcOption, t.DvbS.DiseqcPosition, 0};
    default:  // DAB tuning spaces are never taken for another
      return std::nullopt;
  }
}

std::optional<SameKey> LocatorSameKey(const CRVLocator& l) {
  const RV_LOCATOR_PARAMS& p = l.Params;
  switch (l.SystemType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      return SameKey{l.SystemType, p.Analog.CarrierFrequency, p.Analog.CountryCode, 0, 0};
    case RVDVR_MEDIATYPE_DAB_TDMB:
      return SameKey{l.SystemType, p.Dab.CarrierFrequency, 0, 0, 0};
    case RVDVR_MEDIATYPE_ATSC:
      // For ATSC, the carrier frequency, symbol rate and physical channel must all agree.
      return SameKey{l.SystemType, p.Atsc.CarrierFrequency, p.Atsc.SymbolRate, p.Atsc.PhysicalChannel, 0};
    case RVDVR_MEDIATYPE_DVBC:
      return SameKey{l.SystemType, p.DvbC.CarrierFrequency, p.DvbC.SymbolRate, p.DvbC.Modulation, 0};
    case RVDVR_MEDIATYPE_DVBS:
      return SameKey{l.SystemType, p.DvbS.CarrierFrequency, p.DvbS.SymbolRate, p.DvbS.Polarisation, 0};
    case RVDVR_MEDIATYPE_DVBT:
      return SameKey{l.SystemType, p.DvbT.CarrierFrequency, 0, 0, 0};
    default:
      return std::nullopt;
  }
}

std::optional<SameKey> TunerequestSameKey(const CRVTunerequest& t) {
  switch (t.MediaType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      // ServiceType is the second slot for every type, so a TV and a radio service on one carrier
      // are never the same.
      return SameKey{t.MediaType, t.ServiceType, t.Params.Analog.CarrierFrequency, 0, 0};
    case RVDVR_MEDIATYPE_DAB_TDMB:
      return SameKey{t.MediaType, t.ServiceType, t.IdDabEid, t.IdDabSid, t.IdDabScid};
    case RVDVR_MEDIATYPE_ATSC:
      return SameKey{t.MediaType, t.ServiceType, t.Params.Atsc.Channel, 0, 0};
    case RVDVR_MEDIATYPE_DVBC:
    case RVDVR_MEDIATYPE_DVBS:
    case RVDVR_MEDIATYPE_DVBT:
      // All three DVB types key on ONID, SID and TSID. MediaType in the first slot still keeps a
      // DVB-C service apart from a DVB-T one with equal IDs.
      return SameKey{t.MediaType, t.ServiceType, t.ONID, t.SID, t.TSID};
    default:
      return std::nullopt;
  }
}

bool IdenticalTuningspace(const CRVTuningspace& a, const CRVTuningspace& b) {
  // Names are compared with the Name type's own equality.
  if (!(a.Name == b.Name)) return false;
  if (a.SystemType == RVDVR_MEDIATYPE_ATSC) {
    return a.Atsc.MaxMinorChannel == b.Atsc.MaxMinorChannel &&
           a.Atsc.MaxPhysicalChannel == b.Atsc.MaxPhysicalChannel &&
           a.Atsc.MinMinorChannel == b.Atsc.MinMinorChannel &&
           a.Atsc.MinPhysicalChannel == b.Atsc.MinPhysicalChannel;
  }
  return true;
}

bool IdenticalLocator(const CRVLocator& a, const CRVLocator& b) {
  if (!(a.Name == b.Name)) return false;
  const RV_LOCATOR_PARAMS& p = a.Params;
  const RV_LOCATOR_PARAMS& q = b.Params;
  switch (a.SystemType) {
    case RVDVR_MEDIATYPE_ATSC:
      return p.Atsc.TSID == q.Atsc.TSID && p.Atsc.InnerFECRate == q.Atsc.InnerFECRate;
    case RVDVR_MEDIATYPE_DVBC:
      return p.DvbC.TSID == q.DvbC.TSID;
    case RVDVR_MEDIATYPE_DVBS:
      return p.DvbS.TSID == q.DvbS.TSID && p.DvbS.InnerFECRate == q.DvbS.InnerFECRate &&
             p.DvbS.Polarisation == q.DvbS.Polarisation && p.DvbS.Modulation == q.DvbS.Modulation &&
             p.DvbS.DeliverySystem == q.DvbS.DeliverySystem;
    case RVDVR_MEDIATYPE_DVBT:
      return p.DvbT.TSID == q.DvbT.TSID && p.DvbT.Bandwidth == q.DvbT.Bandwidth;
    default:
      // Analog and DAB locators need only equal names to be identical.
      return true;
  }
}

namespace {
// Formats count as known only from 1 upwards; an unknown one matches anything.
bool EqualWhereKnown(std::int32_t a, std::int32_t b) { return a < 1 || b < 1 || a == b; }
} // namespace

bool IdenticalTunerequest(const CRVTunerequest& a, const CRVTunerequest& b) {
  // Active and OriginalName must match exactly, while Language is compared ignoring case, so "DEU"
  // and "deu" are identical.
  if (a.Active != b.Active || !(a.OriginalName == b.OriginalName)) return false;
  if (!textutil::EqualsNoCase(a.Language.str(), b.Language.str())) return false;
  // For example, VideoType 0 against 2 passes because 0 counts as unknown, while 1 against 2
  // fails.
  if (!EqualWhereKnown(a.VideoType, b.VideoType) || !EqualWhereKnown(a.VideoFormat, b.VideoFormat) ||
      !EqualWhereKnown(a.AudioFormat, b.AudioFormat)) {
    return false;
  }
  // ATSC services must also share the minor channel, which their same key does not include.
  if (a.MediaType == RVDVR_MEDIATYPE_ATSC && a.Params.Atsc.MinorChannel != b.Params.Atsc.MinorChannel) return false;
  return true;
}
