#include "channels/database/CRVChannelParser.h"

#include "channels/database/RVChannelTypes.h"
#include "platform/files/Files.h"
#include "support/trace/RVTrace.h"

#include <cstdio>
#include <unistd.h>

int CRVChannelParser::LoadDatabaseInternal(const char*, CRVChannelDatabase*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::SaveDatabaseInternal(const char*, const CRVChannelDatabase*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::LoadChannellists(const char*, CRVChannellist*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::LoadChannellistsInternal(const char*, CRVChannellist*, int) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::SaveChannellists(const char*, const CRVChannellist*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::SaveChannellistsInternal(const char*, const CRVChannellist*, int) {
  return RVCH_E_NOT_SUPPORTED;
}

bool CRVChannelParser::RestoreBackup(const std::string& fileName) {
  const std::string backup = BackupName(fileName);
  if (!platform::files::Exists(backup)) return true;
  // rename replaces the file in one step: the name never points at nothing.
  if (std::rename(backup.c_str(), fileName.c_str()) == 0) {
    TracePrint(3, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser::LoadDatabase() - restored %s\n", backup.c_str());
    return true;
  }
  TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser::LoadDatabase() - could not restore %s\n", backup.c_str());
  return false;
}

bool CRVChannelParser::KeepBackup(const std::string& fileName) {
  if (!platform::files::Exists(fileName)) return true;
  const std::string backup = BackupName(fileName);
  platform::files::DeleteFile(backup);
  // A second name for the old file costs nothing; the new file is renamed over
  // the first name, so the backup keeps the old content.
  if (::link(fileName.c_str(), backup.c_str()) == 0) return true;
  std::string data;
  return platform::files::ReadFile(fileName, data, static_cast<std::size_t>(1) << 31) &&
         platform::files::WriteFileAtomic(backup, data, 0644);
}

void CRVChannelParser::DropBackup(const std::string& fileName) {
  platform::files::DeleteFile(BackupName(fileName));
}

int CRVChannelParser::LoadDatabase(const char* fileName, CRVChannelDatabase* database) {
  if (fileName == nullptr || *fileName == 0 || database == nullptr) return RVCH_E_ARGUMENT;
  if (!RestoreBackup(fileName)) return RVCH_E_FILE;
  if (!platform::files::IsRegularFile(fileName)) return RVCH_E_FILE;
  return LoadDatabaseInternal(fileName, database);
}

int CRVChannelParser::SaveDatabase(const char* fileName, const CRVChannelDatabase* database) {
  if (fileName == nullptr || *fileName == 0 || database == nullptr) return RVCH_E_ARGUMENT;
  if (!KeepBackup(fileName)) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser::SaveDatabase() - could not keep a backup of %s\n",
               fileName);
    return RVCH_E_FILE;
  }
  const int hr = SaveDatabaseInternal(fileName, database);
  // After a failed save the previous file is still in place, and so is its backup.
  if (hr >= 0) DropBackup(fileName);
  return hr;
}
