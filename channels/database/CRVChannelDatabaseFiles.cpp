// Loading and saving the whole store through the parser of the file's format.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelKeys.h"
#include "channels/database/CRVChannelParser.h"
#include "support/trace/RVTrace.h"

#include <memory>
#include <string>

namespace {

std::string WithExtension(const std::string& name, const char* extension) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? name.substr(0, dot) : name) + extension;
}

bool HasJsonKeyFormat(std::int32_t type) { return type >= RVDVR_MEDIATYPE_ATSC && type <= RVDVR_MEDIATYPE_DVBT; }

} // namespace

int CRVChannelDatabase::LoadFromFile(const char* fileName, int checkStationIds) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::LoadFromFile", fileName);
  if (fileName == nullptr) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - FAILED with 0x%08X\n", "CRVChannelDatabase::LoadFromFile",
               0xFFFFFFFFu);
    return RVCH_E_ARGUMENT;
  }
  Tuningspaces.clear();
  Locators.clear();
  Tunerequests.clear();
  FileName = fileName;

  m_loadReport = RVLoadReport{};
  int hr = RVCH_E_FAIL;
  if (const std::unique_ptr<CRVChannelParser> parser(CreateParser(fileName)); parser != nullptr) {
    hr = parser->LoadDatabase(fileName, this);
    m_loadReport = parser->LastReport();
  }
  if (hr == RVCH_E_FILE && m_loadReport.error.empty()) m_loadReport.error = std::string(fileName) + ": no such file";
  if (hr < 0) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - FAILED with 0x%08X\n", "CRVChannelDatabase::LoadFromFile",
               static_cast<unsigned>(hr));
    return hr;
  }
  if (checkStationIds == 1) {
    const int checked = CheckStationIds();
    const int mapped = MapStations();
    if (checked != RVCH_UNCHANGED || mapped != RVCH_UNCHANGED) SaveToFile(0, fileName);
    WriteStationLog();
  }
  return RVCH_OK;
}

int CRVChannelDatabase::SaveToFile(int format, const char* fileName) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::SaveToFile", fileName);
  std::string name = fileName != nullptr ? std::string(fileName) : FileName.str();
  if (name.empty()) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() FAILED with 0x%08X (no filename)\n", "CRVChannelDatabase::SaveToFile",
               0xFFFFFFF3u);
    return RVCH_E_NO_FILE_NAME;
  }
  name = WithExtension(name, format == 1 ? ".json" : ".xml");
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "szFilename = %s\n", name.c_str());
  if (format == 1) {
    CRVTraceFunction patch(6, RVDEBUG_CTX_ALL, "Patch JSON keys");
    UpdateKeysForPelo();
  }
  int hr = RVCH_E_FAIL;
  if (const std::unique_ptr<CRVChannelParser> parser(CreateParser(name.c_str())); parser != nullptr) {
    hr = parser->SaveDatabase(name.c_str(), this);
  }
  Modified = 0;
  return hr;
}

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
