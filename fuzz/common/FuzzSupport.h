// What the fuzz targets share: a failed property ends the run as a finding, a
// scratch folder per process, and the store's invariants after any load.
#pragma once

#include "channels/database/CRVChannelDatabase.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline void Require(bool ok) {
  if (!ok) std::abort();
}

// A folder of this process under /tmp, made once; NAME tells whose it is.
inline const std::string& ScratchFolder(const char* name) {
  static const std::string dir = [name] {
    std::string tmpl = std::string("/tmp/") + name + "_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return dir;
}

// Every record a load kept is valid, stored under its own key and hangs on a
// stored parent.
inline void RequireConsistent(const CRVChannelDatabase& db) {
  for (const auto& [key, ts] : db.Tuningspaces) {
    CRVTuningspace copy = ts;
    Require(key == ts.Key && copy.Validate() == 1 && ts.SystemType >= 1 && ts.SystemType <= 6);
  }
  for (const auto& [key, loc] : db.Locators) {
    CRVLocator copy = loc;
    Require(key == loc.Key && copy.Validate() == 1 && db.Tuningspaces.count(loc.TuningspaceKey) == 1);
  }
  for (const auto& [key, t] : db.Tunerequests) {
    CRVTunerequest copy = t;
    Require(key == t.Key && copy.Validate() == 1 && db.Locators.count(t.LocatorKey) == 1);
    Require(t.Substreams.StoredCount() <= RVSubstreamSlots::kSlots);
  }
}

} // namespace fuzzsupport
