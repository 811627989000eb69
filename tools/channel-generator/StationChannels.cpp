/*
 * Reads the broadcaster rows of a station XML file into StationFacts with pugixml, and then turns
 * those facts into services in a CRVChannelDatabase. Run makes one channel per requested service
 * and cycles through the stations. For each channel it picks the way that channel can be found: by
 * DVB triple, VBI codes, VPS code, name, or none at all. Tuning spaces and locators are created on
 * first use and cached by media type and by type and TSID, all taking keys from one counter. The
 * result lists each channel's database key, kind and station index for the tests to check.
 */
#include "tools/channel-generator/StationChannels.h"

#include "channels/database/LocatorEnums.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>

bool ReadStationFacts(const std::string& path, const std::vector<std::string>& countries,
                      std::vector<StationFacts>& stations, std::string& error) {
  // Cleared first, so a failed read returns with no stations.
  stations.clear();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) {
    error = path + ": " + parsed.description() + " at offset " + std::to_string(parsed.offset);
    return false;
  }
  for (const pugi::xml_node row : doc.child("broadcasters").children("broadcaster")) {
    StationFacts s;
    // as_uint yields 0 for a missing or non-numeric attribute, so such rows are dropped by the id
    // check below; values are cast to 16 bits.
    s.lumoId = static_cast<std::uint16_t>(row.attribute("lumoID").as_uint());
    s.country = row.attribute("country").value();
    if (s.lumoId == 0) continue;
    // The country filter compares exact strings, so DE does not match de.
    if (!countries.empty() && std::find(countries.begin(), countries.end(), s.country) == countries.end()) continue;
    s.name = row.attribute("name").value();
    // The four numbered cni attributes map in order to VPS, 8/30 format 1, 8/30 format 2 and X/26.
    s.vpsCni = static_cast<std::uint16_t>(row.attribute("cni1").as_uint());
    s.wst830Fmt1 = static_cast<std::uint16_t>(row.attribute("cni2").as_uint());
    s.wst830Fmt2 = static_cast<std::uint16_t>(row.attribute("cni3").as_uint());
    s.wstX26 = static_cast<std::uint16_t>(row.attribute("cni4").as_uint());
    s.onid = static_cast<std::uint16_t>(row.attribute("originalNetworkID").as_uint());
    s.sid = static_cast<std::uint16_t>(row.attribute("serviceID").as_uint());
    s.tsid = static_cast<std::uint16_t>(row.attribute("transponderID").as_uint());
    stations.push_back(std::move(s));
  }
  // A file whose rows are all filtered out counts as unreadable too.
  if (stations.empty()) {
    error = path + ": no stations";
    return false;
  }
  return true;
}

namespace {

// Private-use network ids: no station database holds them.
constexpr std::uint16_t kPrivateOnid = 0xFF10;

class StationGenerator {
public:
  StationGenerator(CRVChannelDatabase& db, const std::vector<StationFacts>& stations)
      : m_db(db), m_stations(stations) {}

  std::vector<StationChannel> Run(const StationChannelOptions& o) {
    std::vector<StationChannel> made;
    made.reserve(o.services);
    for (std::size_t i = 0; i < o.services; ++i) {
      const std::size_t n = i + 1;
      StationChannel channel;
      // Channel i uses station i modulo the station count; i divided by that count is the round,
      // used below to alternate kinds.
      channel.station = i % m_stations.size();
      const StationFacts& s = m_stations[channel.station];
      // Checks run in priority order on the 1-based position n. With externalEvery 5 and
      // madeUpEvery 10, channel 10 becomes an external input, not a made-up one.
      if (o.externalEvery != 0 && n % o.externalEvery == 0) {
        channel.kind = StationChannelKind::ExternalInput;
      } else if (o.radioEvery != 0 && n % o.radioEvery == 0) {
        channel.kind = StationChannelKind::Radio;
      } else if (o.madeUpEvery != 0 && n % o.madeUpEvery == 0) {
        channel.kind = StationChannelKind::MadeUp;
      } else if (s.onid != 0 || s.sid != 0 || s.tsid != 0) {
        channel.kind = StationChannelKind::Triple;
      } else if (s.vpsCni != 0 && (i / m_stations.size()) % 2 == 1) {
        channel.kind = StationChannelKind::VpsOnly;  // every other round the digital feed
      } else if (s.vpsCni != 0 || s.wst830Fmt1 != 0 || s.wst830Fmt2 != 0 || s.wstX26 != 0) {
        channel.kind = StationChannelKind::SignalCodes;
      } else {
        channel.kind = StationChannelKind::NameOnly;
      }
      // The key is 0 when the database rejects the service.
      channel.key = Add(channel.kind, s, i);
      made.push_back(channel);
    }
    return made;
  }

private:
  std::uint64_t Space(std::int32_t type) {
    // A map entry of 0 means not created yet; the database writes the new key straight into the
    // map entry.
    std::uint64_t& key = m_spaces[type];
    if (key != 0) return key;
    CRVTuningspace ts(type);
    ts.Key = ++m_key;
    ts.Name = type == RVDVR_MEDIATYPE_DVBS ? "Astra 19,2° Ost" : type == RVDVR_MEDIATYPE_TV_ANALOG ? "Analog"
              : type == RVDVR_MEDIATYPE_DVBC                   ? "Kabel"
                                                               : "Antenne";
    if (type == RVDVR_MEDIATYPE_DVBS) ts.DvbS.OrbitalPosition = 192;
    m_db.AddTuningspace(&ts, &key);
    return key;
  }

  std::uint64_t Locator(std::int32_t type, std::uint16_t tsid) {
    // Channels of one media type that share a TSID share this locator.
    std::uint64_t& key = m_locators[{type, tsid}];
    if (key != 0) return key;
    CRVLocator loc(type);
    loc.Key = ++m_key;
    loc.TuningspaceKey = Space(type);
    switch (type) {
      case RVDVR_MEDIATYPE_DVBS:
        // Carrier frequencies are derived from the TSID on each system's raster; for example,
        // DVB-C TSID 1 gives 122000.
        loc.Params.DvbS.CarrierFrequency = 10700000 + 500 * (tsid % 4000);
        loc.Params.DvbS.TSID = tsid;
        loc.Params.DvbS.SymbolRate = 27500;
        loc.Params.DvbS.Polarisation = RV_POLARISATION_HORIZONTAL;
        loc.Params.DvbS.Modulation = RV_MODULATION_QPSK;
        loc.Params.DvbS.DeliverySystem = RV_DELIVERY_DVBS;
        loc.Params.DvbS.InnerFECRate = 3;
        break;
      case RVDVR_MEDIATYPE_DVBC:
        loc.Params.DvbC.CarrierFrequency = 114000 + 8000 * (tsid % 94);
        loc.Params.DvbC.TSID = tsid;
        loc.Params.DvbC.SymbolRate = 6900;
        loc.Params.DvbC.Modulation = RV_MODULATION_QAM256;
        break;
      case RVDVR_MEDIATYPE_DVBT:
        loc.Params.DvbT.CarrierFrequency = 474000 + 8000 * (tsid % 28);
        loc.Params.DvbT.TSID = tsid;
        loc.Params.DvbT.Bandwidth = 8;
        break;
      default:
        loc.Params.Analog.CarrierFrequency = 0;
    }
    loc.Name = std::to_string(tsid);
    m_db.AddLocator(&loc, &key);
    return key;
  }

  std::uint64_t Add(StationChannelKind kind, const StationFacts& s, std::size_t i) {
    std::int32_t type = RVDVR_MEDIATYPE_DVBC;
    CRVTunerequest t(RVDVR_MEDIATYPE_DVBC);
    t.ServiceType = RV_SERVICE_TV_FTA;
    t.Name = s.name;
    t.OriginalName = s.name;
    // Unknown triples: a private network, one service id per channel.
    t.ONID = kPrivateOnid;
    // SID and TSID follow from i, so the pair differs for every channel up to 3.6 billion: i =
    // 59999 gives SID 60000 and TSID 1, and i = 60000 gives SID 1 and TSID 2.
    t.SID = static_cast<std::uint16_t>(1 + i % 60000);
    t.TSID = static_cast<std::uint16_t>(1 + (i / 60000) % 60000);
    switch (kind) {
      case StationChannelKind::Triple:
        type = RVDVR_MEDIATYPE_DVBS;
        t.ONID = s.onid;
        t.SID = s.sid;
        t.TSID = s.tsid;
        break;
      case StationChannelKind::SignalCodes:
        type = RVDVR_MEDIATYPE_TV_ANALOG;
        // Analogue channels drop the private triple and carry only the station's VBI codes, so
        // they all share the locator for TSID 0.
        t.ONID = t.SID = t.TSID = 0;
        t.IdVpsCni = s.vpsCni;
        t.IdWst830Fmt1 = s.wst830Fmt1;
        t.IdWst830Fmt2 = s.wst830Fmt2;
        t.IdWstX26 = s.wstX26;
        t.Params.Analog.CarrierFrequency = 471250;
        break;
      case StationChannelKind::VpsOnly:
        // DVB-T keeps the private triple, leaving the VPS code as the only link to the station.
        type = RVDVR_MEDIATYPE_DVBT;
        t.IdVpsCni = s.vpsCni;
        break;
      case StationChannelKind::NameOnly:
        break;
      case StationChannelKind::MadeUp:
        t.Name = t.OriginalName = "Nirgendwo TV " + std::to_string(i + 1);
        break;
      case StationChannelKind::ExternalInput:
        t.ServiceType = RV_SERVICE_EXTERNAL_INPUT_1;
        t.Name = t.OriginalName = "AV " + std::to_string(i + 1);
        break;
      case StationChannelKind::Radio:
        t.ServiceType = RV_SERVICE_RADIO_FTA;
        t.Name = t.OriginalName = s.name + " Radio";
        break;
    }
    // The request was built as DVB-C; the chosen type has to be set before the locator lookup
    // below uses it.
    t.MediaType = type;
    t.Key = ++m_key;
    t.LocatorKey = Locator(type, t.TSID);
    t.Active = RV_ACTIVE_ENABLED;
    t.SignalStrength = 80;
    // Every non-analogue channel, radio included, gets one video substream on PID 101.
    if (type != RVDVR_MEDIATYPE_TV_ANALOG) {
      RV_SUBSTREAM* video = t.Substreams.FirstFree();
      video->Category = RV_STREAM_VIDEO;
      video->SubCategory = 0x10001;
      video->StreamId = 101;
      video->VideoId = 101;
    }
    std::uint64_t key = 0;
    return m_db.AddTunerequest(&t, &key) == RVCH_OK ? key : 0;
  }

  CRVChannelDatabase& m_db;
  const std::vector<StationFacts>& m_stations;
  std::uint64_t m_key = 0;
  std::map<std::int32_t, std::uint64_t> m_spaces;
  std::map<std::pair<std::int32_t, std::uint16_t>, std::uint64_t> m_locators;
};

} // namespace

std::vector<StationChannel> GenerateStationChannels(CRVChannelDatabase& database,
                                                    const std::vector<StationFacts>& stations,
                                                    const StationChannelOptions& options) {
  // Run takes the channel index modulo the station count, so an empty list must return here, with
  // nothing added.
  if (stations.empty()) return {};
  return StationGenerator(database, stations).Run(options);
}
