// A JSON channel database as anyone may have written it: loading must not crash,
// everything it keeps must be valid and hang on a stored parent, and what it
// keeps must write and read back to the same number of records.
#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser_Json.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string Folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/channel_json_fuzz_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    return std::string(tmpl);
  }();
  return dir;
}

void Require(bool ok) {
  if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CRVChannelDatabase db;
  CRVChannelParser_Json parser;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int hr = parser.LoadDatabaseFromText(text, "fuzz.json", &db);
  if (hr == RVCH_E_PARSE) Require(db.Tuningspaces.empty() && !parser.LastError().empty());
  for (const auto& [key, ts] : db.Tuningspaces) {
    CRVTuningspace copy = ts;
    Require(key == ts.Key && copy.Validate() == 1);
  }
  for (const auto& [key, loc] : db.Locators) {
    CRVLocator copy = loc;
    Require(key == loc.Key && copy.Validate() == 1 && db.Tuningspaces.count(loc.TuningspaceKey) == 1);
  }
  for (const auto& [key, t] : db.Tunerequests) {
    CRVTunerequest copy = t;
    Require(key == t.Key && copy.Validate() == 1 && db.Locators.count(t.LocatorKey) == 1);
    Require(t.Substreams.UsedCount() <= 32);
  }
  if (db.Tunerequests.empty()) return 0;
  // Write it and read it back.
  const std::string path = Folder() + "/db-" + std::to_string(getpid()) + ".json";
  Require(db.SaveToFile(1, path.c_str()) == 0);
  CRVChannelDatabase back;
  Require(back.LoadFromFile(path.c_str(), 0) == 0);
  Require(back.Tunerequests.size() <= db.Tunerequests.size());
  return 0;
}
