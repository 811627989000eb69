/*
 * Fills a CRVChannelDatabase with made-up services drawn from a Mersenne Twister seeded from the
 * options, so one seed replays the same sequence of additions. Run splits the requested count over
 * satellite, cable, terrestrial and analogue and calls one adder per kind in a fixed order. Each
 * adder creates its tuning spaces, then locators pointing at them, then services pointing at a
 * locator, passing on the keys the database reports back. Tuning spaces, locators and services
 * draw their own keys from one shared counter. Service ids are counted per network id, and the
 * returned count holds only the services the database accepted.
 */
#include "tools/channel-generator/ChannelGenerator.h"

#include "channels/database/JsonLanguages.h"
#include "channels/database/LocatorEnums.h"

#include <array>
#include <map>
#include <random>
#include <string>

namespace {

// Made-up names: words of German-speaking regions, some with umlauts, some
// names quoted. None of them stands for a real station.
constexpr const char* kWords[] = {"Bergland", "Südwest", "Nordlicht", "Österreich", "Zürichsee", "Köln", "Rheintal",
                                  "Alpenglühen", "Kultur", "Sport", "Nachrichten", "Musik", "Kinder", "Film",
                                  "Dokumente", "Wetter", "Heimat", "Grüße", "Fußball", "Märchen", "Tiefsee", "Ölberg"};
constexpr const char* kSuffixes[] = {"TV", "HD", "Plus", "Info", "Eins", "24", "Kanal"};
constexpr const char* kProviders[] = {"Rundfunk Süd", "Medienhaus \"Nord\"", "Kabelwerk Österreich", "Sat Media",
                                      "Bürgerfunk", "Studio \"Übersee\""};
constexpr const char* kLanguages[] = {"deu", "eng", "fra", "ita", "nld"};

// DVB-S positions in tenths of a degree east, each with the network id used there.
struct Position {
  std::int32_t tenthDegrees;
  std::uint16_t onid;
};
// Satellite transponders cycle through these positions, and each position's network id has its own
// service id counter.
constexpr Position kPositions[] = {{192, 1}, {130, 318}, {282, 2}};
// Private-use network ids for the made-up cable network.
constexpr std::uint16_t kCableOnid = 0xFF01;
// Terrestrial networks are numbered 0x2000 plus the country's numeric code (Germany 276).
constexpr std::uint16_t kTerrestrialOnid = 0x2000 + 276;

class Generator {
public:
  Generator(CRVChannelDatabase& db, const ChannelGeneratorOptions& o) : m_db(db), m_rng(o.seed), m_options(o) {}

  // With 1000 services and no analogue: 100 terrestrial, 200 cable, 700 satellite; with analogue,
  // 50 analogue and 650 satellite. The adders share one random stream, so reordering them changes
  // every database made from a given seed.
  std::size_t Run() {
    const std::size_t total = m_options.services;
    // Roughly as a European household receives them: most by satellite.
    const std::size_t analog = m_options.includeAnalog ? total / 20 : 0;
    const std::size_t terrestrial = total / 10;
    const std::size_t cable = total / 5;
    const std::size_t satellite = total - analog - terrestrial - cable;
    AddSatellite(satellite);
    AddCable(cable);
    AddTerrestrial(terrestrial);
    AddAnalog(analog);
    return m_added;
  }

private:
  // Both bounds are inclusive; Chance(8) is true for 8 of the 100 possible draws.
  int Pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(m_rng); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  // Yields e.g. Köln HD 17; 8% of names are wrapped in quotes as a whole, and 5% of the rest get a
  // quoted extra word. The running number keeps every name distinct.
  std::string MakeName() {
    std::string name = kWords[Pick(0, std::size(kWords) - 1)];
    name += ' ';
    name += kSuffixes[Pick(0, std::size(kSuffixes) - 1)];
    if (Chance(8)) name = "\"" + name + "\"";
    else if (Chance(5)) name += " \"" + std::string(kWords[Pick(0, std::size(kWords) - 1)]) + "\"";
    return name + " " + std::to_string(++m_nameCounter);
  }

  // Starts at 1 and is shared by tuning spaces, locators and services, so no two records get the
  // same key.
  std::uint64_t NextKey() { return ++m_key; }

  // The returned key is the one the database writes back through its out-parameter; locators store
  // it as their tuning space.
  std::uint64_t AddTuningspace(std::int32_t type, const char* name, std::int32_t position) {
    CRVTuningspace ts(type);
    ts.Key = NextKey();
    ts.Name = name;
    if (type == RVDVR_MEDIATYPE_DVBS) ts.DvbS.OrbitalPosition = position;
    std::uint64_t key = 0;
    m_db.AddTuningspace(&ts, &key);
    return key;
  }

  std::uint64_t AddLocator(CRVLocator& loc, std::uint64_t tuningspace) {
    loc.Key = NextKey();
    loc.TuningspaceKey = tuningspace;
    std::uint64_t key = 0;
    m_db.AddLocator(&loc, &key);
    return key;
  }

  // Stream PIDs are offsets from pidBase: video +0, audios +1 to +3, an extra audio +5, teletext
  // +6, subtitles +7 and data streams +8 and +9. Call this only after ServiceType and VideoFormat
  // are set, since both are read here.
  void AddStreams(CRVTunerequest& t, int pidBase) {
    const bool tv = t.ServiceType == RV_SERVICE_TV_FTA || t.ServiceType == RV_SERVICE_TV_SCRAMBLED;
    const bool radio = t.ServiceType == RV_SERVICE_RADIO_FTA || t.ServiceType == RV_SERVICE_RADIO_SCRAMBLED;
    std::int32_t video = 0;
    auto add = [&](std::int32_t category, std::int32_t sub, int pid, const char* lang) {
      RV_SUBSTREAM* s = t.Substreams.FirstFree();
      s->Category = category;
      s->SubCategory = sub;
      s->StreamId = pid;
      s->Language = lang != nullptr ? RV_LanguageIdFromCode(lang) : 0;
      // What a receiver fills in for each kind, so a file read back gives the same.
      if (category == RV_STREAM_AUDIO) {
        s->HasSpecialInfo = 1;
        s->Audio = {1, 0, 0};
      } else if (category == RV_STREAM_SUBTITLE) {
        s->HasSpecialInfo = 1;
        s->Subtitle = {0, 0, 0};
      } else if (category == RV_STREAM_TELETEXT) {
        s->HasSpecialInfo = 1;
        s->Teletext = {100, 0, 0, 0};
      }
    };
    if (tv) {
      video = pidBase;
      add(RV_STREAM_VIDEO, t.VideoFormat == 3 ? 0x10002 : 0x10001, pidBase, nullptr);
      const int audios = Pick(1, 3);
      // The first to third audio streams take the languages deu, eng and fra in that order; the
      // third uses a different subcategory.
      for (int i = 0; i < audios; ++i) add(RV_STREAM_AUDIO, i == 2 ? 0x20002 : 0x20001, pidBase + 1 + i, kLanguages[i]);
      if (Chance(30)) add(RV_STREAM_AUDIO, 0x20003, pidBase + 5, "deu");
      // Slots in the order the files list the kinds, so that a file read back has the same slots.
      if (Chance(40)) add(RV_STREAM_SUBTITLE, 0x30001, pidBase + 7, kLanguages[Pick(0, 1)]);
      if (Chance(60)) add(RV_STREAM_TELETEXT, 0x40001, pidBase + 6, "deu");
    } else if (radio) {
      add(RV_STREAM_AUDIO, 0x20001, pidBase + 1, "deu");
    } else {
      add(RV_STREAM_OTHER, 0x50001, pidBase + 8, nullptr);
      if (Chance(50)) add(RV_STREAM_OTHER, 0x50003, pidBase + 9, nullptr);
    }
    // Only TV services set video, and pidBase is at least 100, so every substream in the
    // video-to-teletext category range of a TV service points at its video PID.
    if (video != 0) {
      for (std::size_t i = 0; i < t.Substreams.size(); ++i) {
        const RV_SUBSTREAM& s = t.Substreams[i];
        if (s.Category >= RV_STREAM_VIDEO && s.Category <= RV_STREAM_TELETEXT) t.Substreams.At(i)->VideoId = video;
      }
    }
  }

  // One service; SID unique per network so that the JSON keys stay apart.
  void AddService(std::int32_t mediaType, std::uint64_t locator, std::uint16_t onid, std::uint16_t sid,
                  std::uint16_t tsid, const std::string& name, int lcn) {
    CRVTunerequest t(mediaType);
    t.Key = NextKey();
    t.LocatorKey = locator;
    t.Name = name;
    t.OriginalName = name;
    t.ProviderName = kProviders[Pick(0, std::size(kProviders) - 1)];
    // Draws 1 to 70 make TV (70%), 71 to 92 radio (22%), and 93 to 100 data or scrambled other
    // services (8%).
    const int kind = Pick(1, 100);
    if (kind <= 70) {
      t.ServiceType = Chance(25) ? RV_SERVICE_TV_SCRAMBLED : RV_SERVICE_TV_FTA;
      t.VideoType = Chance(40) ? RV_VIDEOTYPE_HD : RV_VIDEOTYPE_SD;
      t.VideoFormat = t.VideoType == RV_VIDEOTYPE_HD ? 3 : 1;
      t.AudioFormat = 1;
    } else if (kind <= 92) {
      t.ServiceType = Chance(10) ? RV_SERVICE_RADIO_SCRAMBLED : RV_SERVICE_RADIO_FTA;
      t.VideoType = 0;
      t.VideoFormat = 0;
      t.AudioFormat = Chance(20) ? 2 : 1;
    } else {
      t.ServiceType = Chance(50) ? RV_SERVICE_DATA : RV_SERVICE_OTHER_SCRAMBLED;
      t.VideoType = 0;
      t.VideoFormat = 0;
      t.AudioFormat = 0;
    }
    // German for 80% of services, otherwise one of the other four codes.
    const char* lang = kLanguages[Chance(80) ? 0 : Pick(1, std::size(kLanguages) - 1)];
    t.IsoLanguage = lang;
    t.Language = RV_LanguageNameFromCode(lang);
    t.ONID = onid;
    t.SID = sid;
    t.TSID = tsid;
    t.BroadcasterId = Chance(60) ? static_cast<std::uint32_t>(Pick(1, 900)) : 0;
    if (lcn > 0) {
      t.HasLogicalChannelInfo = 1;
      t.VisibleService = 1;
      t.LogicalChannelNumber = static_cast<std::uint16_t>(lcn);
    }
    t.Active = Chance(5) ? RV_ACTIVE_DISABLED : RV_ACTIVE_ENABLED;
    t.SignalStrength = Pick(30, 100);
    t.LastSeen = 1767225600 + Pick(0, 86400 * 30);  // January 2026
    if (mediaType == RVDVR_MEDIATYPE_TV_ANALOG) t.Params.Analog.CarrierFrequency = Pick(48, 800) * 1000;
    // sid % 80 keeps pidBase between 100 and 8000; for example, SID 5 gives video PID 600 and
    // first audio PID 601.
    AddStreams(t, 100 + (sid % 80) * 100);
    std::uint64_t key = 0;
    // Only services the database accepts count towards the total Run returns.
    if (m_db.AddTunerequest(&t, &key) == RVCH_OK) ++m_added;
  }

  void AddSatellite(std::size_t count) {
    std::array<std::uint64_t, std::size(kPositions)> spaces{};
    for (std::size_t i = 0; i < spaces.size(); ++i) {
      // For example, 192 becomes Satellit 19,2° Ost.
      const std::string name = "Satellit " + std::to_string(kPositions[i].tenthDegrees / 10) + "," +
                               std::to_string(kPositions[i].tenthDegrees % 10) + "° Ost";
      spaces[i] = AddTuningspace(RVDVR_MEDIATYPE_DVBS, name.c_str(), kPositions[i].tenthDegrees);
    }
    std::size_t done = 0;
    // Transponders go round robin over the positions (0 to 19.2°, 1 to 13.0°, 2 to 28.2°, 3 back
    // to 19.2°). The loop stops mid-transponder once count is reached, and with count 0 the tuning
    // spaces are still added.
    for (int transponder = 0; done < count; ++transponder) {
      const std::size_t p = static_cast<std::size_t>(transponder) % spaces.size();
      CRVLocator loc(RVDVR_MEDIATYPE_DVBS);
      RV_LOCATOR_DVBS& d = loc.Params.DvbS;
      // Ku band transponders, 10.70 to 12.75 GHz on a 500 kHz raster.
      d.CarrierFrequency = 10700000 + 500 * Pick(0, 4100);
      // Offset by the transponder number, so TSIDs are distinct across all three positions.
      d.TSID = static_cast<std::int32_t>(1000 + transponder);
      d.SymbolRate = std::array{22000, 27500, 29700, 30000}[static_cast<std::size_t>(Pick(0, 3))];
      d.Polarisation = Chance(50) ? RV_POLARISATION_HORIZONTAL : RV_POLARISATION_VERTICAL;
      const bool s2 = Chance(40);
      d.Modulation = s2 ? RV_MODULATION_8PSK : RV_MODULATION_QPSK;
      d.DeliverySystem = s2 ? RV_DELIVERY_DVBS2 : RV_DELIVERY_DVBS;
      d.InnerFECRate = std::array{1, 2, 3, 6, 9}[static_cast<std::size_t>(Pick(0, 4))];
      // Frequency in MHz plus H when the polarisation value is 1, otherwise V.
      loc.Name = std::to_string(d.CarrierFrequency / 1000) + (d.Polarisation == 1 ? " H" : " V");
      const std::uint64_t locator = AddLocator(loc, spaces[p]);
      const int services = Pick(6, 14);
      for (int s = 0; s < services && done < count; ++s, ++done) {
        AddService(RVDVR_MEDIATYPE_DVBS, locator, kPositions[p].onid, NextSid(kPositions[p].onid),
                   static_cast<std::uint16_t>(d.TSID), MakeName(), 0);
      }
    }
  }

  void AddCable(std::size_t count) {
    if (count == 0) return;
    const std::uint64_t space = AddTuningspace(RVDVR_MEDIATYPE_DVBC, "Kabel", 0);
    std::size_t done = 0;
    int lcn = 0;
    for (int k = 0; done < count; ++k) {
      CRVLocator loc(RVDVR_MEDIATYPE_DVBC);
      RV_LOCATOR_DVBC& c = loc.Params.DvbC;
      // 8 MHz channels from 114 MHz on; above 858 MHz the raster starts over a little higher.
      c.CarrierFrequency = 114000 + 8000 * (k % 94) + 1000 * (k / 94);
      c.TSID = 5000 + k;
      c.SymbolRate = Chance(70) ? 6900 : 6875;
      c.Modulation = Chance(60) ? RV_MODULATION_QAM256 : RV_MODULATION_QAM64;
      loc.Name = "Kanal " + std::to_string(k + 1);
      const std::uint64_t locator = AddLocator(loc, space);
      const int services = Pick(8, 12);
      for (int s = 0; s < services && done < count; ++s, ++done) {
        // Cable channel numbers run 1, 2, 3 and so on over all cable services, in the order they
        // are added.
        AddService(RVDVR_MEDIATYPE_DVBC, locator, kCableOnid, NextSid(kCableOnid), static_cast<std::uint16_t>(c.TSID),
                   MakeName(), ++lcn);
      }
    }
  }

  void AddTerrestrial(std::size_t count) {
    if (count == 0) return;
    const std::uint64_t space = AddTuningspace(RVDVR_MEDIATYPE_DVBT, "Antenne", 0);
    std::size_t done = 0;
    int lcn = 0;
    for (int mux = 0; done < count; ++mux) {
      // Each multiplex on two transmitters (UHF channels 21 to 48): the same
      // services twice, told apart only by their locator.
      const int channel = 21 + (mux * 2) % 28;
      const std::uint16_t tsid = static_cast<std::uint16_t>(0x3000 + mux);
      std::uint64_t locators[2];
      for (int tx = 0; tx < 2; ++tx) {
        CRVLocator loc(RVDVR_MEDIATYPE_DVBT);
        // Channel 21 gives 306000 + 168000 = 474000.
        loc.Params.DvbT.CarrierFrequency = 306000 + 8000 * (channel + tx);
        loc.Params.DvbT.TSID = tsid;
        loc.Params.DvbT.Bandwidth = 8;
        loc.Name = "UHF " + std::to_string(channel + tx);
        locators[tx] = AddLocator(loc, space);
      }
      const int services = Pick(2, 4);
      for (int s = 0; s < services && done < count; ++s) {
        const std::uint16_t sid = NextSid(kTerrestrialOnid);
        const std::string name = MakeName();
        // Both copies of a service share its SID, name and channel number.
        ++lcn;
        // Each copy counts as one service, so an odd count leaves the last service on the first
        // transmitter only.
        for (int tx = 0; tx < 2 && done < count; ++tx, ++done) {
          AddService(RVDVR_MEDIATYPE_DVBT, locators[tx], kTerrestrialOnid, sid, tsid, name, lcn);
        }
      }
    }
  }

  void AddAnalog(std::size_t count) {
    if (count == 0) return;
    const std::uint64_t tv = AddTuningspace(RVDVR_MEDIATYPE_TV_ANALOG, "Analog", 0);
    CRVLocator loc(RVDVR_MEDIATYPE_TV_ANALOG);
    loc.Params.Analog.CarrierFrequency = 0;
    loc.Name = "Analog";
    const std::uint64_t locator = AddLocator(loc, tv);
    // Every analogue service hangs off the single locator made above and carries a zero network
    // triple; its own carrier frequency is drawn in AddService.
    for (std::size_t i = 0; i < count; ++i) {
      AddService(RVDVR_MEDIATYPE_TV_ANALOG, locator, 0, 0, 0, MakeName(), 0);
    }
  }

  std::uint16_t NextSid(std::uint16_t onid) {
    // The map default of 0 makes the first SID on each network 1.
    std::uint16_t& sid = m_sids[onid];
    return ++sid;
  }

  CRVChannelDatabase& m_db;
  // Seeded once from options.seed; every random choice above comes from this one stream, in call
  // order.
  std::mt19937 m_rng;
  ChannelGeneratorOptions m_options;
  std::uint64_t m_key = 0;
  std::size_t m_added = 0;
  int m_nameCounter = 0;
  std::map<std::uint16_t, std::uint16_t> m_sids;
};

} // namespace

std::size_t GenerateDatabase(CRVChannelDatabase& database, const ChannelGeneratorOptions& options) {
  // The generator is a temporary, so key and SID counters start fresh on every call.
  return Generator(database, options).Run();
}
