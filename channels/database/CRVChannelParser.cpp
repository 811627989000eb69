#include "channels/database/CRVChannelParser.h"

#include "channels/database/RVChannelTypes.h"
#include "platform/files/Files.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int CRVChannelParser::LoadDatabaseInternal(const char*, CRVChannelDatabase*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::SaveDatabaseInternal(const char*, const CRVChannelDatabase*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::LoadChannellists(const char*, CRVChannellist*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::LoadChannellistsInternal(const char*, CRVChannellist*, int) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::SaveChannellists(const char*, const CRVChannellist*) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser::SaveChannellistsInternal(const char*, const CRVChannellist*, int) {
  return RVCH_E_NOT_SUPPORTED;
}

namespace {

// Where NAME's extension starts, npos when it has none.
std::size_t ExtensionStart(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.rfind('.');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return dot != std::string::npos && dot > base ? dot : std::string::npos;
}

} // namespace

std::string CRVChannelParser::ReplaceExtension(const std::string& name, const char* extension) {
  const std::size_t dot = ExtensionStart(name);
  return (dot != std::string::npos ? name.substr(0, dot) : name) + extension;
}

std::string CRVChannelParser::ExtensionOf(const std::string& name) {
  const std::size_t dot = ExtensionStart(name);
  return dot != std::string::npos ? textutil::ToLowerAscii(name.substr(dot)) : std::string();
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

bool CRVChannelParser::PlaceNewFile(const std::string& path, const std::string& data) {
  if (platform::files::Exists(path)) return false;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::close(fd);
  // Only the unique name is wanted: the file is made anew with normal permissions.
  ::unlink(temp.c_str());
  // link() refuses a path that exists.
  const bool ok = platform::files::WriteFileAtomic(temp, data, 0666) && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  return ok;
}

std::string CRVChannelParser::SetAsideDamaged(const std::string& fileName, bool keepOriginal) {
  std::string data;
  if (keepOriginal && !platform::files::ReadFile(fileName, data, static_cast<std::size_t>(1) << 31)) return {};
  constexpr int kMaxAttempts = 1000;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string name = fileName + ".damaged" + (attempt == 0 ? std::string() : "." + std::to_string(attempt));
    if (platform::files::Exists(name)) continue;
    if (keepOriginal) {
      if (PlaceNewFile(name, data)) return name;
    } else if (::renameat2(AT_FDCWD, fileName.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      return name;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // No atomic rename without replacing here: a second name, then drop the first.
      if (::link(fileName.c_str(), name.c_str()) == 0) {
        ::unlink(fileName.c_str());
        return name;
      }
    }
    if (!platform::files::Exists(name)) return {};  // failed for another reason than a taken name
  }
  return {};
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
