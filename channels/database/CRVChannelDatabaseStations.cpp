// Station identifiers: repairing them, sharing them between the services of
// one station (analogue and digital), and the station table of the trace log.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelKeys.h"
#include "channels/reference/StationNames.h"
#include "support/trace/RVTrace.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint16_t kBadX26 = 0x3000;
constexpr int kIdFields = 4;

std::uint16_t IdField(const CRVTunerequest& t, int field) {
  switch (field) {
    case 0: return t.IdWst830Fmt1;
    case 1: return t.IdWst830Fmt2;
    case 2: return t.IdWstX26;
    default: return t.IdVpsCni;
  }
}

// A value of A's that makes another service with the same value the same station.
bool Identifying(int field, std::uint16_t value) { return value != 0 && !(field == 2 && value == kBadX26); }

bool SameStation(const CRVTunerequest& a, const CRVTunerequest& b) {
  if (a.LumoID != 0 && b.LumoID != 0) return false;
  for (int f = 0; f < kIdFields; ++f) {
    const std::uint16_t v = IdField(a, f);
    if (Identifying(f, v) && v == IdField(b, f)) return true;
  }
  return false;
}

struct StationIds {
  std::uint64_t lumo;
  std::uint16_t ids[kIdFields];
  std::uint16_t onid, sid, tsid;
};

StationIds IdsOf(const CRVTunerequest& t) {
  return {t.LumoID, {t.IdWst830Fmt1, t.IdWst830Fmt2, t.IdWstX26, t.IdVpsCni}, t.ONID, t.SID, t.TSID};
}

bool operator==(const StationIds& a, const StationIds& b) {
  return a.lumo == b.lumo && std::equal(a.ids, a.ids + kIdFields, b.ids) && a.onid == b.onid && a.sid == b.sid &&
         a.tsid == b.tsid;
}

void Apply(CRVTunerequest& t, const StationIds& s) {
  t.LumoID = s.lumo;
  t.IdWst830Fmt1 = s.ids[0];
  t.IdWst830Fmt2 = s.ids[1];
  t.IdWstX26 = s.ids[2];
  t.IdVpsCni = s.ids[3];
  t.ONID = s.onid;
  t.SID = s.sid;
  t.TSID = s.tsid;
}

// The ids both services of one station end with. Each keeps its own
// broadcaster id and DAB ids.
void ShareIds(const CRVTunerequest& a, const CRVTunerequest& b, StationIds& na, StationIds& nb) {
  const StationIds ia = IdsOf(a);
  const StationIds ib = IdsOf(b);
  na = ia;
  nb = ib;
  const std::uint64_t lumo = ia.lumo != 0 ? ia.lumo : ib.lumo;
  na.lumo = nb.lumo = lumo;
  for (int f = 0; f < kIdFields; ++f) na.ids[f] = nb.ids[f] = ia.ids[f] != 0 ? ia.ids[f] : ib.ids[f];

  const bool aTriple = HasDvbTriple(a.ONID, a.SID, a.TSID);
  const bool bTriple = HasDvbTriple(b.ONID, b.SID, b.TSID);
  auto takeTriple = [](StationIds& to, const StationIds& from) {
    to.onid = from.onid;
    to.sid = from.sid;
    to.tsid = from.tsid;
  };
  if (!aTriple && bTriple) {
    takeTriple(na, ib);
  } else if (aTriple && bTriple) {
    const bool aAnalog = a.MediaType == RVDVR_MEDIATYPE_TV_ANALOG;
    const bool bAnalog = b.MediaType == RVDVR_MEDIATYPE_TV_ANALOG;
    if ((aAnalog || bAnalog) && (SameStationName(a.OriginalName.str(), b.OriginalName.str()) ||
                                 SameStationName(a.Name.str(), b.Name.str()))) {
      if (aAnalog && RV_IsDvb(b.MediaType)) takeTriple(na, ib);
      else if (bAnalog && RV_IsDvb(a.MediaType)) takeTriple(nb, ia);
    }
  }
}

// Asked once: the user database can be a service that answers slowly, and
// every load with the station-id checks writes the table.
const std::string& LoginName() {
  static const std::string name = [] {
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) return std::string(pw->pw_name);
    const char* env = std::getenv("USER");
    return std::string(env != nullptr ? env : "");
  }();
  return name;
}

} // namespace

int CRVChannelDatabase::CheckStationIds() {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::CheckStationIds");
  int repaired = 0;
  for (auto& [key, t] : Tunerequests) {
    if (t.IdWstX26 != kBadX26) continue;
    TracePrint(3, RVDEBUG_CTX_CHANNELDB, "Replaced WST X/26 0x3000 for %s\n", t.Name.c_str());
    CRVTunerequest copy = t;
    copy.IdWstX26 = 0;
    UpdateTunerequest(key, &copy);
    ++repaired;
  }
  return repaired == 0 ? RVCH_UNCHANGED : RVCH_OK;
}

// One pair of MapStations: shares the ids of A and B when they are the same
// station and that changes either. True when it did.
static bool MapStationPair(CRVChannelDatabase& db, std::uint64_t keyA, CRVTunerequest& a, std::uint64_t keyB,
                           CRVTunerequest& b) {
  if (!SameStation(a, b)) return false;
  StationIds na{};
  StationIds nb{};
  ShareIds(a, b, na, nb);
  // A pair that would come out as it is counts as nothing changed, so a
  // database with nothing to share is not rewritten on every load.
  if (na == IdsOf(a) && nb == IdsOf(b)) return false;
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "MapStations(): (%d) %-18s <-> (%d) %-18s\n", a.MediaType, a.Name.c_str(),
             b.MediaType, b.Name.c_str());
  CRVTunerequest copyA = a;
  CRVTunerequest copyB = b;
  Apply(copyA, na);
  Apply(copyB, nb);
  db.UpdateTunerequest(keyA, &copyA);
  db.UpdateTunerequest(keyB, &copyB);
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "MapStations(): -> update mapping\n");
  return true;
}

int CRVChannelDatabase::MapStationsPlain() {
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(Tunerequests.size()));
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::MapStations", count);
  std::vector<std::pair<std::uint64_t, CRVTunerequest*>> all;
  for (auto& [key, t] : Tunerequests) all.emplace_back(key, &t);
  int changed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (i == j) continue;
      if (MapStationPair(*this, all[i].first, *all[i].second, all[j].first, *all[j].second)) ++changed;
    }
  }
  return changed == 0 ? RVCH_UNCHANGED : RVCH_OK;
}

namespace {

// Services by each identifying id value, as positions in key order.
class StationIdIndex {
public:
  explicit StationIdIndex(const std::vector<CRVTunerequest*>& services) {
    for (std::size_t i = 0; i < services.size(); ++i) Insert(IdsOf(*services[i]), static_cast<int>(i));
  }
  void Insert(const StationIds& s, int pos) {
    for (int f = 0; f < kIdFields; ++f) {
      const std::uint16_t v = s.ids[f];
      if (!Identifying(f, v)) continue;
      std::vector<int>& group = m_groups[Slot(f, v)];
      group.insert(std::upper_bound(group.begin(), group.end(), pos), pos);
    }
  }
  void Erase(const StationIds& s, int pos) {
    for (int f = 0; f < kIdFields; ++f) {
      const std::uint16_t v = s.ids[f];
      if (!Identifying(f, v)) continue;
      std::vector<int>& group = m_groups[Slot(f, v)];
      const auto it = std::lower_bound(group.begin(), group.end(), pos);
      if (it != group.end() && *it == pos) group.erase(it);
    }
  }
  // The positions after AFTER with this value.
  template <typename Visit>
  void ForEachAfter(int field, std::uint16_t value, int after, Visit visit) const {
    const auto it = m_groups.find(Slot(field, value));
    if (it == m_groups.end()) return;
    for (auto p = std::upper_bound(it->second.begin(), it->second.end(), after); p != it->second.end(); ++p) visit(*p);
  }

private:
  static std::uint32_t Slot(int field, std::uint16_t value) { return static_cast<std::uint32_t>(field) << 16 | value; }
  std::unordered_map<std::uint32_t, std::vector<int>> m_groups;
};

} // namespace

// The pairs of the plain loop that can be the same station, in the plain loop's
// order. While A's turn lasts, only A's empty ids fill (from its partners) and
// each partner changes only in its own pair; so A's partners are those sharing
// one of A's ids as it stands when the loop reaches them, which the index
// hands out in key order, adding those of an id A gains on the way.
int CRVChannelDatabase::MapStations() {
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(Tunerequests.size()));
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::MapStations", count);
  std::vector<std::uint64_t> keys;
  std::vector<CRVTunerequest*> services;
  keys.reserve(Tunerequests.size());
  services.reserve(Tunerequests.size());
  for (auto& [key, t] : Tunerequests) {
    keys.push_back(key);
    services.push_back(&t);
  }
  StationIdIndex index(services);
  std::vector<int> queuedFor(services.size(), -1);
  std::priority_queue<int, std::vector<int>, std::greater<>> partners;
  int changed = 0;
  for (int i = 0; i < static_cast<int>(services.size()); ++i) {
    queuedFor[i] = i;
    auto enqueue = [&](int field, std::uint16_t value, int after) {
      index.ForEachAfter(field, value, after, [&](int q) {
        if (queuedFor[q] == i) return;
        queuedFor[q] = i;
        partners.push(q);
      });
    };
    for (int f = 0; f < kIdFields; ++f) {
      const std::uint16_t v = IdField(*services[i], f);
      if (Identifying(f, v)) enqueue(f, v, -1);
    }
    while (!partners.empty()) {
      const int q = partners.top();
      partners.pop();
      CRVTunerequest& a = *services[i];
      CRVTunerequest& b = *services[q];
      const StationIds beforeA = IdsOf(a);
      const StationIds beforeB = IdsOf(b);
      if (!MapStationPair(*this, keys[i], a, keys[q], b)) continue;
      ++changed;
      const StationIds afterA = IdsOf(a);
      index.Erase(beforeA, i);
      index.Insert(afterA, i);
      index.Erase(beforeB, q);
      index.Insert(IdsOf(b), q);
      for (int f = 0; f < kIdFields; ++f) {
        const std::uint16_t v = afterA.ids[f];
        if (v != beforeA.ids[f] && Identifying(f, v)) enqueue(f, v, q);
      }
    }
  }
  return changed == 0 ? RVCH_UNCHANGED : RVCH_OK;
}

std::vector<std::string> CRVChannelDatabase::StationTableLines() const {
  std::vector<std::string> lines;
  const std::string rule(140, '-');
  lines.push_back(rule + "\n");
  lines.push_back("Date     ;User           ;Channel             ;MediaType ;ServiceType ;SignalStrength ;ONID  ;SID   "
                  ";TID   ;LUMO   ;WST F1 ;WST F2 ;WSTX26 ;VPSCNI\n");
  char date[16] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%m/%d/%y", &local);
  const std::string& user = LoginName();
  int written = 0;
  for (const auto& [key, t] : Tunerequests) {
    if (t.ServiceType != RV_SERVICE_TV_FTA && t.ServiceType != RV_SERVICE_TV_SCRAMBLED) continue;
    if (t.IdWst830Fmt1 == 0 && t.IdWst830Fmt2 == 0 && t.IdWstX26 == 0 && t.IdVpsCni == 0) continue;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%-8s ;%-15s;%-20s;%9d ;%11d ;%14d / %5d ;%5d ;%5d / %6" PRId64
                  " ;0x%04X ;0x%04X ;0x%04X ;0x%04X\n",
                  date, user.c_str(), t.OriginalName.c_str(), t.MediaType, t.ServiceType, t.SignalStrength, t.ONID,
                  t.SID, t.TSID, static_cast<std::int64_t>(t.LumoID), t.IdWst830Fmt1, t.IdWst830Fmt2, t.IdWstX26,
                  t.IdVpsCni);
    lines.emplace_back(line);
    ++written;
  }
  lines.push_back(rule + "\n");
  char found[96];
  std::snprintf(found, sizeof found, "Found WST Id for %d of %d services\n", written,
                static_cast<int>(Tunerequests.size()));
  lines.emplace_back(found);
  lines.push_back(rule + "\n");
  return lines;
}

void CRVChannelDatabase::WriteStationLog() const {
  for (const std::string& line : StationTableLines()) TracePrintRaw(1, RVDEBUG_CTX_CHANNELDB, "%s", line.c_str());
}
