/*
 * Turns each parsed channels.conf service into channel database records. Each service goes through
 * Importer::Add, which resolves a tuning space for its source, then a locator for its transponder,
 * then builds a tune request with its streams and formats. Tuning spaces and locators are created
 * on first use and cached by key, so later services on the same source or transponder reuse them.
 * The first service seen for a transponder decides that locator's parameters. Failures are
 * collected as problems instead of stopping the import.
 */
#include "channels/import/ChannelsConfImport.h"

#include "channels/database/JsonLanguages.h"
#include "channels/database/LocatorEnums.h"

#include <cstdio>
#include <algorithm>
#include <map>
#include <tuple>

namespace channels::import {
namespace {

// ATSC is the only source with no media type here, so Add rejects it before touching the database.
std::int32_t MediaTypeOf(ScanSource source) {
  switch (source) {
    case ScanSource::Satellite: return RVDVR_MEDIATYPE_DVBS;
    case ScanSource::Cable: return RVDVR_MEDIATYPE_DVBC;
    case ScanSource::Terrestrial: return RVDVR_MEDIATYPE_DVBT;
    default: return RVDVR_MEDIATYPE_NOT_VALID;
  }
}

// The scanners' modulation numbers in the receiver API's numbering; -2 when
// there is no such value (the record then keeps its default).
std::int32_t Modulation(int code) {
  switch (code) {
    case 2: return RV_MODULATION_QPSK;
    case 5: return RV_MODULATION_8PSK;
    case 6: return 29;   // 16APSK
    case 7: return 30;   // 32APSK
    case 10: return RV_MODULATION_8VSB;
    case 11: return 24;  // 16VSB
    case 16: return RV_MODULATION_QAM16;
    case 32: return 2;   // QAM32
    case 64: return RV_MODULATION_QAM64;
    case 128: return 7;  // QAM128
    case 256: return RV_MODULATION_QAM256;
    case 999: return RV_MODULATION_QAM_AUTO;
    default: return RV_NOT_SET;
  }
}

// "23" is 2/3, "910" is 9/10; 0 (none) and 999 (automatic) are not set.
std::int32_t CodeRate(int code) {
  if (code == 910) return RV_FecRateFromPair(9, 10);
  // Two-digit codes split into numerator and denominator, so 34 gives the pair (3, 4). A value of
  // 0, 999, or anything outside 12..99 other than 910 falls through to -1.
  if (code >= 12 && code <= 99) return RV_FecRateFromPair(code / 10, code % 10);
  return -1;
}

std::int32_t Polarisation(char p) {
  switch (p) {
    case 'H': return RV_POLARISATION_HORIZONTAL;
    case 'V': return RV_POLARISATION_VERTICAL;
    case 'L': return RV_POLARISATION_CIRCULAR_LEFT;
    case 'R': return RV_POLARISATION_CIRCULAR_RIGHT;
    default: return RV_NOT_SET;
  }
}

// Whole megahertz print without decimals, so 522000 kHz gives "522 MHz" and 522166 kHz gives
// "522.166 MHz".
std::string MHz(std::int64_t kHz) {
  char text[32];
  if (kHz % 1000 == 0) std::snprintf(text, sizeof text, "%lld MHz", static_cast<long long>(kHz / 1000));
  else std::snprintf(text, sizeof text, "%.3f MHz", static_cast<double>(kHz) / 1000.0);
  return text;
}

// A transponder: on a satellite its frequency and polarisation, elsewhere its frequency.
using TransponderId = std::tuple<std::uint64_t, std::int64_t, char>;  // tuning space, kHz, polarisation

// Returns false when the request has no free substream slot, and the stream is then not added.
// Every slot is reset to its defaults first, so fields this code does not set start cleared.
bool AddStream(CRVTunerequest& t, std::int32_t category, std::int32_t subCategory, const ScanStream& stream) {
  RV_SUBSTREAM* slot = t.Substreams.FirstFree();
  if (slot == nullptr) return false;
  *slot = RV_SUBSTREAM{};
  slot->Category = category;
  slot->SubCategory = subCategory;
  slot->StreamId = stream.pid;
  // An empty language stores 0; teletext is always passed in with an empty language.
  slot->Language = stream.language.empty() ? 0 : RV_LanguageIdFromCode(stream.language);
  // What the file formats fill in for each kind, so a saved file reads back alike.
  if (category == RV_STREAM_AUDIO) {
    slot->HasSpecialInfo = 1;
    slot->Audio = {1, static_cast<std::uint8_t>(stream.language2.empty() ? 0 : 1), 0};
  } else if (category == RV_STREAM_SUBTITLE) {
    slot->HasSpecialInfo = 1;
    slot->Subtitle = {0, 0, 0};
  } else if (category == RV_STREAM_TELETEXT) {
    slot->HasSpecialInfo = 1;
    slot->Teletext = {100, 0, 0, 0};
  }
  return true;
}

// Stream types of the PID fields: video 2 MPEG-2, 27 H.264; audio 15 and 17 AAC.
void AddStreams(CRVTunerequest& t, const ScanService& s) {
  // Types 0, 1 and 2 are treated as plain MPEG-2 video; any other type, such as 27, takes the
  // second subcategory.
  const bool advancedVideo = s.video.type != 0 && s.video.type != 1 && s.video.type != 2;
  if (s.video.pid != 0) AddStream(t, RV_STREAM_VIDEO, advancedVideo ? 0x10002 : 0x10001, s.video);
  for (const ScanStream& a : s.audio) {
    const bool aac = a.type == 15 || a.type == 17;
    AddStream(t, RV_STREAM_AUDIO, aac ? 0x20003 : 0x20001, a);
  }
  for (const ScanStream& d : s.dolby) AddStream(t, RV_STREAM_AUDIO, 0x20002, d);
  for (const ScanStream& sub : s.subtitles) AddStream(t, RV_STREAM_SUBTITLE, 0x30001, sub);
  if (s.teletextPid != 0) {
    ScanStream teletext;
    teletext.pid = s.teletextPid;
    AddStream(t, RV_STREAM_TELETEXT, 0x40001, teletext);
  }
  // Radio and data services stop here. With video, every stored substream whose category lies
  // between video and teletext is linked to the video PID, including the video stream itself.
  if (s.video.pid == 0) return;
  for (std::size_t i = 0; i < t.Substreams.StoredCount(); ++i) {
    const RV_SUBSTREAM& slot = t.Substreams[i];
    if (slot.Category >= RV_STREAM_VIDEO && slot.Category <= RV_STREAM_TELETEXT) t.Substreams.At(i)->VideoId = s.video.pid;
  }
}

// A video type outside 0, 1, 2, 16 and 27 leaves VideoFormat as the request was built. The audio
// format follows only the first MPEG/AAC stream; Dolby counts only when there is no other audio.
void SetFormats(CRVTunerequest& t, const ScanService& s) {
  if (s.video.pid != 0) {
    switch (s.video.type) {
      case 0:
      case 1:
      case 2: t.VideoFormat = 1; break;   // MPEG-2 (a list without type means MPEG-2)
      case 16: t.VideoFormat = 2; break;  // MPEG-4 part 2
      case 27: t.VideoFormat = 3; break;  // H.264
      default: break;                     // no value for it: left unknown
    }
  } else {
    t.VideoFormat = 0;
    t.VideoType = 0;
  }
  if (!s.audio.empty()) {
    const int type = s.audio.front().type;
    t.AudioFormat = type == 15 || type == 17 ? 2 : 1;
  } else if (!s.dolby.empty()) {
    t.AudioFormat = 3;
  } else {
    t.AudioFormat = 0;
  }
}

// A service with neither video nor audio counts as data when free to air, and as other scrambled
// when it has CA systems.
std::int32_t ServiceType(const ScanService& s) {
  if (s.video.pid != 0) return s.IsScrambled() ? RV_SERVICE_TV_SCRAMBLED : RV_SERVICE_TV_FTA;
  if (s.IsRadio()) return s.IsScrambled() ? RV_SERVICE_RADIO_SCRAMBLED : RV_SERVICE_RADIO_FTA;
  return s.IsScrambled() ? RV_SERVICE_OTHER_SCRAMBLED : RV_SERVICE_DATA;
}

class Importer {
public:
  Importer(CRVChannelDatabase& db, std::int64_t lastSeen) : m_db(db), m_lastSeen(lastSeen) {}

  // Order matters: the locator needs the tuning space key, and the request needs the locator key.
  // Any refusal records a problem against the service's line and returns.
  void Add(const ScanService& s) {
    const std::int32_t type = MediaTypeOf(s.source);
    if (type == RVDVR_MEDIATYPE_NOT_VALID) return Problem(s, "ATSC services are not imported");
    const std::uint64_t space = Tuningspace(s, type);
    if (space == RV_NO_KEY) return Problem(s, "the tuning space of source " + s.sourceText + " is not valid");
    const std::uint64_t locator = Locator(s, type, space);
    if (locator == RV_NO_KEY) return Problem(s, "the transponder's parameters are not valid");

    CRVTunerequest t(type);
    t.LocatorKey = locator;
    t.Name = s.name;
    t.OriginalName = s.name;
    t.ProviderName = s.provider;
    t.ServiceType = ServiceType(s);
    t.ONID = static_cast<std::uint16_t>(s.nid);
    t.SID = static_cast<std::uint16_t>(s.sid);
    t.TSID = static_cast<std::uint16_t>(s.tid);
    t.Active = RV_ACTIVE_ENABLED;
    t.SignalStrength = -1;  // not in the list
    t.LastSeen = m_lastSeen;
    SetFormats(t, s);
    // The first audio stream's language wins, then the first Dolby stream's. It is stored only
    // when the language table knows the code.
    const std::string& code = !s.audio.empty() ? s.audio.front().language
                              : !s.dolby.empty() ? s.dolby.front().language
                                                 : std::string();
    if (!code.empty() && RV_LanguageIdFromCode(code) != 0) {
      t.IsoLanguage = code;
      t.Language = RV_LanguageNameFromCode(code);
    }
    AddStreams(t, s);
    std::uint64_t key = RV_NO_KEY;
    // The service is counted only after the database accepts it.
    const int hr = m_db.AddTunerequest(&t, &key);
    if (hr != RVCH_OK) return Problem(s, std::string("the service is not valid: ") + RV_ChannelResultText(hr));
    ++m_summary.services;
  }

  // Refused tuning spaces and locators stay in the caches (as RV_NO_KEY) so that
  // their services are not tried again; they are not counted as imported.
  ImportSummary Summary() {
    // Counts only cache entries that hold a real key.
    const auto stored = [](const auto& cache) {
      return static_cast<std::size_t>(std::count_if(cache.begin(), cache.end(),
                                                    [](const auto& entry) { return entry.second != RV_NO_KEY; }));
    };
    m_summary.tuningspaces = stored(m_spaces);
    m_summary.locators = stored(m_locators);
    return m_summary;
  }

private:
  void Problem(const ScanService& s, std::string text) { m_summary.problems.push_back({s.line, std::move(text)}); }

  // Cable and terrestrial spaces are keyed by the first letter of the source text, or "?" when it
  // is empty. A satellite at 19.2E keys as "S192". The space's name is the first service's source
  // text.
  std::uint64_t Tuningspace(const ScanService& s, std::int32_t type) {
    // Satellites by their position: "S19.2E" and "S19.2e" are one.
    const std::string id = type == RVDVR_MEDIATYPE_DVBS ? "S" + std::to_string(s.orbitalPosition)
                                                         : std::string(1, s.sourceText.empty() ? '?' : s.sourceText[0]);
    if (const auto it = m_spaces.find(id); it != m_spaces.end()) return it->second;
    CRVTuningspace ts(type);
    ts.Name = s.sourceText;
    if (type == RVDVR_MEDIATYPE_DVBS) ts.DvbS.OrbitalPosition = s.orbitalPosition;
    std::uint64_t key = RV_NO_KEY;
    // A refusal is cached as RV_NO_KEY, so later services of that source fail at once without
    // calling the database again.
    if (m_db.AddTuningspace(&ts, &key) != RVCH_OK) key = RV_NO_KEY;
    m_spaces.emplace(id, key);
    return key;
  }

  std::uint64_t Locator(const ScanService& s, std::int32_t type, std::uint64_t space) {
    // Polarisation is part of the key only on satellites. On cable and terrestrial, services of
    // one space share a locator whenever their kHz frequency matches.
    const TransponderId id{space, s.frequencyKHz, type == RVDVR_MEDIATYPE_DVBS ? s.polarisation : 0};
    if (const auto it = m_locators.find(id); it != m_locators.end()) return it->second;
    CRVLocator loc(type);
    loc.TuningspaceKey = space;
    // Narrowed to 32 bits; satellite frequencies in kHz, such as 11954000, fit.
    const auto frequency = static_cast<std::int32_t>(s.frequencyKHz);
    const std::int32_t modulation = s.modulation >= 0 ? Modulation(s.modulation) : RV_NOT_SET;
    switch (type) {
      case RVDVR_MEDIATYPE_DVBS: {
        RV_LOCATOR_DVBS& p = loc.Params.DvbS;
        p.CarrierFrequency = frequency;
        p.TSID = s.tid;
        p.SymbolRate = s.symbolRateKSym;
        p.Polarisation = Polarisation(s.polarisation);
        p.InnerFECRate = s.codeRate >= 0 ? CodeRate(s.codeRate) : -1;
        p.DeliverySystem = s.deliverySystem == 1 ? RV_DELIVERY_DVBS2 : s.deliverySystem == 0 ? RV_DELIVERY_DVBS : -1;
        // Without a known modulation the delivery system decides it on validation.
        p.Modulation = modulation != RV_NOT_SET && modulation != RV_MODULATION_QAM_AUTO ? modulation : -1;
        if (p.Modulation == -1) p.DeliverySystem = -1;
        // The name is in whole megahertz plus the polarisation letter, for example 11954000 kHz H
        // gives "11954 H".
        loc.Name = std::to_string(frequency / 1000) + " " + std::string(1, s.polarisation);
        break;
      }
      case RVDVR_MEDIATYPE_DVBC:
        loc.Params.DvbC.CarrierFrequency = frequency;
        loc.Params.DvbC.TSID = s.tid;
        loc.Params.DvbC.SymbolRate = s.symbolRateKSym;
        // Cable without a known modulation is stored as automatic QAM.
        loc.Params.DvbC.Modulation = modulation != RV_NOT_SET ? modulation : RV_MODULATION_QAM_AUTO;
        loc.Name = MHz(s.frequencyKHz);
        break;
      default:
        loc.Params.DvbT.CarrierFrequency = frequency;
        loc.Params.DvbT.TSID = s.tid;
        // Only 1 to 99 is taken as megahertz; the 1712 kHz case and a missing value (-1) both
        // become 8 MHz.
        loc.Params.DvbT.Bandwidth = s.bandwidthMHz > 0 && s.bandwidthMHz < 100 ? s.bandwidthMHz : 8;
        loc.Name = MHz(s.frequencyKHz);
        break;
    }
    std::uint64_t key = RV_NO_KEY;
    if (m_db.AddLocator(&loc, &key) != RVCH_OK) key = RV_NO_KEY;
    m_locators.emplace(id, key);
    return key;
  }

  CRVChannelDatabase& m_db;
  std::int64_t m_lastSeen;
  // Maps a tuning space key string to its database key, or to RV_NO_KEY when refused.
  std::map<std::string, std::uint64_t> m_spaces;
  // Maps a transponder to its locator key, or to RV_NO_KEY when refused.
  std::map<TransponderId, std::uint64_t> m_locators;
  ImportSummary m_summary;
};

} // namespace

// Services are added in scan order, which decides which line's parameters each shared locator
// keeps.
ImportSummary ImportScan(const std::vector<ScanService>& scan, std::int64_t lastSeen, CRVChannelDatabase& database) {
  Importer importer(database, lastSeen);
  for (const ScanService& s : scan) importer.Add(s);
  return importer.Summary();
}

} // namespace channels::import
