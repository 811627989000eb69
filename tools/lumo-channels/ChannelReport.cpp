/*
 * Formats a loaded channel database for lumo-channels. The overview counts services per tuning
 * space and per system, split into tv, radio, data and other. The listing gives one line per
 * service. Each can be printed as text or JSON. It also maps a system name typed by the user back
 * to its media type by comparing normalised display names.
 */
#include "tools/lumo-channels/ChannelReport.h"

#include "channels/database/CRVJsonWriter.h"
#include "support/text/Text.h"

#include <array>
#include <map>

namespace {

// kBuckets is both the count and the array size, and kBucketNames must stay in this order.
enum Bucket { kTv, kRadio, kData, kOther, kBuckets };
constexpr const char* kBucketNames[kBuckets] = {"tv", "radio", "data", "other"};

// The TV and radio classes are tested first. Only the exact data service type counts as data, and
// all other types count as other.
Bucket BucketOf(std::int32_t serviceType) {
  if (RV_IsServiceClass(serviceType, RV_CLASS_TV)) return kTv;
  if (RV_IsServiceClass(serviceType, RV_CLASS_RADIO)) return kRadio;
  if (serviceType == RV_SERVICE_DATA) return kData;
  return kOther;
}

using Counts = std::array<std::size_t, kBuckets>;

std::size_t Sum(const Counts& c) { return c[0] + c[1] + c[2] + c[3]; }

// The position is kept in tenths of a degree, negative for west: -50 gives "5.0°W" and 192 gives
// "19.2°E". Tuning spaces that are not DVB-S get an empty string.
std::string Position(const CRVTuningspace& ts) {
  if (ts.SystemType != RVDVR_MEDIATYPE_DVBS) return {};
  const int p = ts.DvbS.OrbitalPosition;
  return textutil::Format("%d.%d\xC2\xB0%s", (p < 0 ? -p : p) / 10, (p < 0 ? -p : p) % 10, p < 0 ? "W" : "E");
}

// Pads to WIDTH characters (not bytes: the degree sign takes two).
std::string Padded(std::string text, std::size_t width) {
  std::size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80 ? 1 : 0;
  if (chars < width) text.append(width - chars, ' ');
  return text;
}

// Drops '-', '_' and spaces and upper-cases the rest, so "dvb_s" and "DVB-S" both become "DVBS".
std::string NormalisedName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '-' && c != '_' && c != ' ') out += c;
  }
  return textutil::ToUpperAscii(out);
}

} // namespace

std::int32_t SystemTypeFromText(const std::string& text) {
  const std::string wanted = NormalisedName(text);
  // Every media type in the range is compared through its display name, normalised the same way,
  // and the first match wins.
  for (std::int32_t type = RVDVR_MEDIATYPE_TV_ANALOG; type <= RVDVR_MEDIATYPE_DRM; ++type) {
    if (NormalisedName(GetMediaTypeName(type, 1)) == wanted) return type;
  }
  return RVDVR_MEDIATYPE_NOT_VALID;
}

void PrintOverview(std::FILE* out, const std::string& path, const CRVChannelDatabase& db, bool json) {
  // Services per locator and per tuning space, counted in one pass.
  std::map<std::uint64_t, Counts> perLocator;
  // Services are counted per locator, and each locator then adds its counts to its tuning space. A
  // service whose locator is not in Locators therefore appears in no tuning-space row.
  for (const auto& [key, t] : db.Tunerequests) ++perLocator[t.LocatorKey][BucketOf(t.ServiceType)];
  std::map<std::uint64_t, Counts> perSpace;
  std::map<std::uint64_t, std::size_t> locatorsPerSpace;
  for (const auto& [key, loc] : db.Locators) {
    ++locatorsPerSpace[loc.TuningspaceKey];
    // operator[] gives a zero row to a locator that has no services.
    const Counts& c = perLocator[key];
    Counts& s = perSpace[loc.TuningspaceKey];
    for (int b = 0; b < kBuckets; ++b) s[b] += c[b];
  }
  std::map<std::int32_t, Counts> perSystem;
  // The per-system table counts every tune request directly, without going through the locators.
  for (const auto& [key, t] : db.Tunerequests) ++perSystem[t.MediaType][BucketOf(t.ServiceType)];

  if (json) {
    std::fprintf(out, "{\"file\": %s, \"tuningspaces\": %zu, \"locators\": %zu, \"services\": %zu,\n \"systems\": [",
                 CRVJsonWriter::Quoted(path).c_str(), db.Tuningspaces.size(), db.Locators.size(), db.Tunerequests.size());
    const char* sep = "";
    for (const auto& [key, ts] : db.Tuningspaces) {
      const Counts& c = perSpace[key];
      // The locator counts come from locatorsPerSpace, and a tuning space with no locators reads 0
      // through operator[].
      std::fprintf(out, "%s\n  {\"name\": %s, \"system\": \"%s\", \"position\": %s, \"locators\": %zu, \"services\": %zu",
                   sep, CRVJsonWriter::Quoted(ts.Name).c_str(), GetMediaTypeName(ts.SystemType, 1), CRVJsonWriter::Quoted(Position(ts)).c_str(),
                   locatorsPerSpace[key], Sum(c));
      for (int b = 0; b < kBuckets; ++b) std::fprintf(out, ", \"%s\": %zu", kBucketNames[b], c[b]);
      std::fputs("}", out);
      sep = ",";
    }
    std::fputs("\n ]}\n", out);
    return;
  }
  std::fprintf(out, "%s\n%zu tuning spaces, %zu locators, %zu services\n\n", path.c_str(), db.Tuningspaces.size(),
               db.Locators.size(), db.Tunerequests.size());
  std::fprintf(out, "%-10s %-8s %8s %8s %6s %6s %6s %6s  %s\n", "SYSTEM", "POSITION", "LOCATORS", "SERVICES", "TV",
               "RADIO", "DATA", "OTHER", "TUNING SPACE");
  for (const auto& [key, ts] : db.Tuningspaces) {
    const Counts& c = perSpace[key];
    // The position is padded with Padded instead of %-8s, because printf pads bytes and the degree
    // sign takes two.
    std::fprintf(out, "%-10s %s %8zu %8zu %6zu %6zu %6zu %6zu  %s\n", GetMediaTypeName(ts.SystemType, 1),
                 Padded(Position(ts), 8).c_str(), locatorsPerSpace[key], Sum(c), c[kTv], c[kRadio], c[kData], c[kOther],
                 ts.Name.c_str());
  }
  std::fprintf(out, "\n%-10s %8s %6s %6s %6s %6s\n", "BY SYSTEM", "SERVICES", "TV", "RADIO", "DATA", "OTHER");
  for (const auto& [type, c] : perSystem) {
    std::fprintf(out, "%-10s %8zu %6zu %6zu %6zu %6zu\n", GetMediaTypeName(type, 1), Sum(c), c[kTv], c[kRadio],
                 c[kData], c[kOther]);
  }
}

void PrintChannels(std::FILE* out, const CRVChannellist& list, bool json) {
  if (json) std::fputs("[", out);
  if (!json) std::fprintf(out, "%-16s  %-9s %9s %5s %7s  %s\n", "KEY", "SYSTEM", "FREQUENCY", "CH", "STATION", "NAME");
  const char* sep = "";
  for (const CRVChannel& ch : list.Channels) {
    // A logical channel number is shown only when the channel says it has one. Otherwise JSON
    // prints null and the text prints "-". Keys print as 16 hex digits, quoted in JSON.
    const bool hasNumber = ch.HasLogicalChannelInfo == 1;
    if (json) {
      std::fprintf(out,
                   "%s\n {\"key\": \"%016llX\", \"name\": %s, \"system\": \"%s\", \"frequency\": %d, \"channel\": %s, "
                   "\"station\": %llu, \"class\": \"%s\"}",
                   sep, static_cast<unsigned long long>(ch.Key), CRVJsonWriter::Quoted(ch.Name).c_str(),
                   GetMediaTypeName(ch.MediaType, 1), ch.Frequency,
                   hasNumber ? std::to_string(ch.LogicalChannelNumber).c_str() : "null",
                   static_cast<unsigned long long>(ch.LumoID), kBucketNames[BucketOf(ch.ServiceType)]);
      sep = ",";
    } else {
      // In the text output a station id of 0 prints "-", while JSON keeps the 0.
      std::fprintf(out, "%016llX  %-9s %9d %5s %7s  %s\n", static_cast<unsigned long long>(ch.Key),
                   GetMediaTypeName(ch.MediaType, 1), ch.Frequency,
                   hasNumber ? std::to_string(ch.LogicalChannelNumber).c_str() : "-",
                   ch.LumoID != 0 ? std::to_string(ch.LumoID).c_str() : "-", ch.Name.c_str());
    }
  }
  if (json) std::fputs(list.Channels.empty() ? "]\n" : "\n]\n", out);
}
