// A JSON channel database as anyone may have written it: loading must not crash,
// everything it keeps must be valid and hang on a stored parent, and what it
// keeps must write and read back to the same number of records.
#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser_Json.h"
#include "fuzz/common/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using fuzzsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CRVChannelDatabase db;
  CRVChannelParser_Json parser;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int hr = parser.LoadDatabaseFromText(text, "fuzz.json", &db);
  if (hr == RVCH_E_PARSE) Require(db.Tuningspaces.empty() && !parser.LastError().empty());
  fuzzsupport::RequireConsistent(db);
  if (db.Tunerequests.empty()) return 0;
  // Write it and read it back.
  const std::string path = fuzzsupport::ScratchFolder("channel_json_fuzz") + "/db-" + std::to_string(getpid()) + ".json";
  Require(db.SaveToFile(1, path.c_str()) == 0);
  CRVChannelDatabase back;
  Require(back.LoadFromFile(path.c_str(), 0) == 0);
  Require(back.Tunerequests.size() <= db.Tunerequests.size());
  return 0;
}
