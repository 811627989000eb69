/*
 * Finds a broadcaster record by satellite service name in a BroadcasterTable and picks one among
 * the candidates. The char* overload takes the current table from CMoxBroadcasterAndSortingTables.
 * The middle overload turns null pointers into empty views, and the string_view overload does the
 * work. That overload gathers candidate record positions by provider or by name alone, then
 * narrows them by country and, for one provider, by incoming DVB id. Collected holds the candidate
 * positions in the order they were found.
 */
#include "support/broadcaster/UOptikBroadcasterID.h"

#include "support/broadcaster/BroadcasterCodes.h"
#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"
#include "support/broadcaster/MoxLog.h"

#include <string_view>

namespace {

// Collected records are few; a small buffer keeps the look-up free of allocations.
constexpr std::size_t kInlineCollected = 16;

// Positions stay in insertion order: the first kInlineCollected go to inlineItems and later ones
// to more. So index 17 reads more[1]. Only indices below count are read.
struct Collected {
  std::uint32_t inlineItems[kInlineCollected];
  std::vector<std::uint32_t> more;
  std::size_t count = 0;

  void Add(std::uint32_t position) {
    if (count < kInlineCollected) {
      inlineItems[count] = position;
    } else {
      more.push_back(position);
    }
    ++count;
  }
  std::uint32_t operator[](std::size_t i) const { return i < kInlineCollected ? inlineItems[i] : more[i - kInlineCollected]; }
};

} // namespace

std::uint16_t UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(const char* name, const char* provider,
                                                                      bool providerFirst, bool providerRequired,
                                                                      const char* country, std::uint64_t* dvbId) {
  const broadcaster::BroadcasterTable& table = CMoxBroadcasterAndSortingTables::Instance().CurrentTable();
  return GetBroadcasterIDAndDVBIDFromSatName(table, name, provider, providerFirst, providerRequired, country, dvbId);
}

std::uint16_t UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(const broadcaster::BroadcasterTable& table,
                                                                      const char* name, const char* provider,
                                                                      bool providerFirst, bool providerRequired,
                                                                      const char* country, std::uint64_t* dvbId) {
  return GetBroadcasterIDAndDVBIDFromSatName(table, std::string_view(name ? name : ""),
                                             std::string_view(provider ? provider : ""), providerFirst,
                                             providerRequired, std::string_view(country ? country : ""), dvbId);
}

std::uint16_t UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(const broadcaster::BroadcasterTable& table,
                                                                      std::string_view satName,
                                                                      std::string_view satProvider,
                                                                      bool providerFirst, bool providerRequired,
                                                                      std::string_view country, std::uint64_t* dvbId) {
  // The incoming id is saved before *dvbId is cleared. Every early return therefore leaves 0,
  // while the ITV case below still sees the caller's value.
  const std::uint64_t incomingDvbId = dvbId ? *dvbId : 0;
  if (dvbId) *dvbId = 0;
  if (satName.empty()) return 0;
  const std::span<const std::uint32_t> named = table.WithSatName(satName);
  const auto records = table.Records();

  Collected collected;
  // The provider pass runs only when the provider is required or preferred and is given. The
  // name-only pass fills in when it finds nothing, unless the provider is required. A required but
  // empty provider therefore always returns 0.
  const bool passA = providerRequired || providerFirst;
  if (passA && !satProvider.empty()) {
    for (std::uint32_t position : named) {
      if (records[position].satProvider == satProvider) collected.Add(position);
    }
  }
  if (collected.count == 0 && !providerRequired) {
    for (std::uint32_t position : named) collected.Add(position);
  }
  if (collected.count == 0) return 0;

  // The default is the first candidate in the order WithSatName gives. A country code that
  // CountryIndex knows replaces it with the first candidate tied to that country. An unknown code
  // (-1) keeps the default.
  std::uint32_t chosen = collected[0];
  if (!country.empty()) {
    // The code is read as at most four characters.
    const std::string_view code = country.substr(0, 4);
    const std::int32_t countryIndex = broadcaster::CountryIndex(code);
    if (countryIndex != -1) {
      for (std::size_t i = 0; i < collected.count; ++i) {
        const BroadcasterRecord& record = records[collected[i]];
        if (table.IdOfRecordHasCountry(collected[i], countryIndex)) {
          chosen = collected[i];
          if (broadcaster::MoxLogEnabled()) {
            broadcaster::MoxLog(broadcaster::kMoxLevelInfo,
                              "mox: ### multiple stations found -> prefer country %s: %-32s -> icon %-32s\n",
                              std::string(code).c_str(), record.name.c_str(),
                              record.icon.empty() ? "(none)" : record.icon.c_str());
          }
          break;
        }
      }
    }
  }
  // Sky carries several ITV regions under one name; the DVB id tells them apart.
  if (satProvider == "BSKYB" && (satName == "ITV" || satName == "ITV1" || satName == "ITVHD") && incomingDvbId != 0) {
    // The search starts at 1 because candidate 0 is already the default. It runs after the country
    // choice, so it overrides that choice. For candidates [A, B, C], with the country picking B
    // and C carrying the incoming id, C wins.
    for (std::size_t i = 1; i < collected.count; ++i) {
      if (DvbIdOf(records[collected[i]]) == incomingDvbId) {
        chosen = collected[i];
        break;
      }
    }
  }
  const BroadcasterRecord& result = records[chosen];
  // The chosen record's own DVB id is written back, which may differ from the id the caller passed
  // in.
  if (dvbId) *dvbId = DvbIdOf(result);
  return result.id;
}
