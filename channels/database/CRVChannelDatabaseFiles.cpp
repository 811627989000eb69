// Loading and saving the whole store through the parser of the file's format.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelKeys.h"
#include "channels/database/CRVChannelParser.h"
#include "platform/files/Files.h"
#include "support/trace/RVTrace.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Exact text equality is tested first; std::filesystem::equivalent with an error_code does not
// throw, and on an error (for example when one path does not exist) it yields false, so two
// different spellings of a path count as the same file only when both exist.
bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || std::filesystem::equivalent(a, b, ec);
}

// The test is an inclusive range over the media-type constants, so it depends on every type meant
// to get a JSON key lying numerically between RVDVR_MEDIATYPE_ATSC and RVDVR_MEDIATYPE_DVBT.
bool HasJsonKeyFormat(std::int32_t type) { return type >= RVDVR_MEDIATYPE_ATSC && type <= RVDVR_MEDIATYPE_DVBT; }

} // namespace

// A null name or checkStationIds equal to 1 is refused before any record is touched, so the store
// and FileName stay as they were. Any other request clears the store and records the name before
// parsing, and returns RVCH_OK for every non-negative parser result.
int CRVChannelDatabase::LoadFromFile(const char* fileName, int checkStationIds) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::LoadFromFile", fileName);
  if (fileName == nullptr) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - FAILED with 0x%08X\n", "CRVChannelDatabase::LoadFromFile",
               0xFFFFFFFFu);
    return RVCH_E_ARGUMENT;
  }
  // Only the load report is reset on this path; the maps, FileName and the set-aside mark keep
  // their earlier contents.
  if (checkStationIds == 1) {
    m_loadReport = RVLoadReport{};
    m_loadReport.error = "station id checks are not available";
    // STATION ID CHECKS PENDING: the repair after loading comes with the
    // maintenance operations; until then the request is refused, nothing loaded.
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - FAILED with 0x%08X (station id checks not available)\n",
               "CRVChannelDatabase::LoadFromFile", static_cast<unsigned>(RVCH_E_NOT_SUPPORTED));
    return RVCH_E_NOT_SUPPORTED;
  }
  // The maps are emptied before the parser runs, so after a failed load the store holds only what
  // the parser added before it stopped.
  Tuningspaces.clear();
  Locators.clear();
  Tunerequests.clear();
  FileName = fileName;
  // The mark left by an earlier file is dropped so that a save cannot set aside a file that loaded
  // without a parse error.
  m_keepBeforeSave.clear();

  m_loadReport = RVLoadReport{};
  int hr = RVCH_E_FAIL;
  // CreateParser is given the file name; if it returns null, hr stays RVCH_E_FAIL and the report
  // stays empty.
  if (const std::unique_ptr<CRVChannelParser> parser(CreateParser(fileName)); parser != nullptr) {
    hr = parser->LoadDatabase(fileName, this);
    m_loadReport = parser->LastReport();
  }
  // A default message is written only when the parser left none of its own.
  if (hr == RVCH_E_FILE && m_loadReport.error.empty()) m_loadReport.error = std::string(fileName) + ": no such file";
  // The records left out exist only in that file now.
  if (hr == RVCH_E_PARSE) m_keepBeforeSave = fileName;
  // A negative parser result is passed back unchanged; any non-negative one becomes RVCH_OK.
  if (hr < 0) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - FAILED with 0x%08X\n", "CRVChannelDatabase::LoadFromFile",
               static_cast<unsigned>(hr));
    return hr;
  }
  return RVCH_OK;
}

// The target name falls back to FileName when none is passed. Its extension is passed to
// ReplaceExtension as ".json" for format 1 and ".xml" for any other value, and the parser is then
// chosen from that resulting name.
int CRVChannelDatabase::SaveToFile(int format, const char* fileName) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::SaveToFile", fileName);
  std::string name = fileName != nullptr ? std::string(fileName) : FileName.str();
  if (name.empty()) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() FAILED with 0x%08X (no filename)\n", "CRVChannelDatabase::SaveToFile",
               0xFFFFFFF3u);
    return RVCH_E_NO_FILE_NAME;
  }
  name = CRVChannelParser::ReplaceExtension(name, format == 1 ? ".json" : ".xml");
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "szFilename = %s\n", name.c_str());
  if (format == 1) {
    CRVTraceFunction patch(6, RVDEBUG_CTX_ALL, "Patch JSON keys");
    UpdateKeysForPelo();
  }
  // The file is set aside only when it is the one whose load hit a parse error and it still
  // exists. After a successful copy the mark is cleared, so later saves write over the file
  // directly.
  if (!m_keepBeforeSave.empty() && IsSameFile(name, m_keepBeforeSave) && platform::files::Exists(name)) {
    const std::string kept = CRVChannelParser::SetAsideDamaged(name, true);
    if (kept.empty()) {
      TracePrint(2, RVDEBUG_CTX_CHANNELDB,
                 "%s() - FAILED: records of %s were left out when it was loaded, and no copy of it could be made\n",
                 "CRVChannelDatabase::SaveToFile", name.c_str());
      Modified = 0;
      return RVCH_E_FILE;
    }
    TracePrint(3, RVDEBUG_CTX_CHANNELDB,
               "%s() - records of %s were left out when it was loaded: the file is kept as %s\n",
               "CRVChannelDatabase::SaveToFile", name.c_str(), kept.c_str());
    m_keepBeforeSave.clear();
  }
  int hr = RVCH_E_FAIL;
  if (const std::unique_ptr<CRVChannelParser> parser(CreateParser(name.c_str())); parser != nullptr) {
    hr = parser->SaveDatabase(name.c_str(), this);
  }
  // Modified is cleared whatever the parser returned, also when no parser could be created.
  Modified = 0;
  return hr;
}

// Only records whose type lies in the JSON-key range get their JsonKey rebuilt; the others keep
// theirs. Tuning spaces and locators are tested by SystemType, tune requests by MediaType.
void CRVChannelDatabase::UpdateKeysForPelo() {
  for (auto& [key, ts] : Tuningspaces) {
    if (HasJsonKeyFormat(ts.SystemType)) MakeTuningspaceJsonKey(&ts, &ts.JsonKey);
  }
  for (auto& [key, loc] : Locators) {
    if (HasJsonKeyFormat(loc.SystemType)) MakeLocatorJsonKey(&loc, &loc.JsonKey);
  }
  for (auto& [key, t] : Tunerequests) {
    if (HasJsonKeyFormat(t.MediaType)) MakeTunerequestJsonKey(&t, &t.JsonKey);
  }
}
