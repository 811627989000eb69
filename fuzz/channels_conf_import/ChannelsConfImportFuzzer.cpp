// Any bytes read as a scan and imported: every service read becomes a record
// or a reported problem, and every record stored hangs on stored parents; the
// same scan imported again and merged in finds a counterpart for everything.
#include "channels/import/ChannelsConf.h"
#include "channels/import/ChannelsConfImport.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = channels::import::ReadChannelsConf(text);
  CRVChannelDatabase db;
  const auto summary = channels::import::ImportScan(read.services, 1767225600, db);
  if (summary.services + summary.problems.size() != read.services.size()) std::abort();
  if (db.Tunerequests.size() != summary.services) std::abort();
  for (const auto& [key, t] : db.Tunerequests) {
    const auto locator = db.Locators.find(t.LocatorKey);
    if (locator == db.Locators.end() || db.Tuningspaces.count(locator->second.TuningspaceKey) == 0) std::abort();
    if (t.Substreams.UsedCount() > 32) std::abort();
  }
  if (db.Tunerequests.empty()) return 0;
  CRVChannelDatabase again;
  channels::import::ImportScan(read.services, 1767225600, again);
  RVMergeReport report;
  if (db.Merge(&again, "DE", 1, &report) != 0) std::abort();
  for (const auto* c : {&report.tuningspaces, &report.locators, &report.tunerequests}) {
    if (c->added != 0 || c->updated != 0 || c->refused != 0) std::abort();
  }
  if (db.Tunerequests.size() != summary.services) std::abort();
  db.Modified = 0;
  again.Modified = 0;
  return 0;
}
