// An XML channel database as anyone may have written it: loading must not
// crash, keeps only valid records that hang on a stored parent, drops a system
// whole or not at all, and what it keeps writes and reads back the same.
#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser_Xml.h"
#include "fuzz/common/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using fuzzsupport::Require;
using fuzzsupport::RequireConsistent;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CRVChannelDatabase db;
  CRVChannelParser_Xml parser;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int hr = parser.LoadDatabaseFromData(bytes, "fuzz.xml", &db);
  Require(hr == 0 || hr == -2 || hr == -10);
  if (hr == -2) Require(db.Tuningspaces.empty() && db.Locators.empty() && db.Tunerequests.empty());
  if (hr != 0) Require(!parser.LastError().empty());
  RequireConsistent(db);

  std::string text;
  Require(parser.SaveDatabaseToText(&db, text) == 0);
  CRVChannelDatabase back;
  Require(parser.LoadDatabaseFromData(text, "back.xml", &back) == 0);
  Require(back.Tuningspaces.size() == db.Tuningspaces.size() && back.Locators.size() == db.Locators.size() &&
          back.Tunerequests.size() == db.Tunerequests.size());
  // Once written, a database writes the same text again.
  std::string again;
  Require(parser.SaveDatabaseToText(&back, again) == 0);
  CRVChannelDatabase third;
  std::string thirdText;
  Require(parser.LoadDatabaseFromData(again, "again.xml", &third) == 0 && parser.SaveDatabaseToText(&third, thirdText) == 0);
  Require(thirdText == again);
  return 0;
}
