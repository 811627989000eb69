// Base of the channel file formats: the ".bak" protocol around loads and saves,
// and the format-specific work as virtual operations that a format overrides
// (the base answers each with RVCH_E_NOT_SUPPORTED).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRVChannelDatabase;
class CRVChannellist;

// What the last load met: records seen and added per level (tuning spaces,
// locators, tune requests), each refused or replaced record with its place in
// the file, and where a file that could not be read or parsed broke.
struct RVLoadReport {
  int seen[3] = {};
  int added[3] = {};
  std::vector<std::string> problems;
  std::string error;
};

class CRVChannelParser {
public:
  virtual ~CRVChannelParser() = default;
  virtual const char* GetDefaultExtension() const = 0;
  virtual int LoadDatabaseInternal(const char* fileName, CRVChannelDatabase* database);
  virtual int SaveDatabaseInternal(const char* fileName, const CRVChannelDatabase* database);
  virtual int LoadChannellists(const char* fileName, CRVChannellist* list);
  virtual int LoadChannellistsInternal(const char* fileName, CRVChannellist* lists, int maxLists);
  virtual int SaveChannellists(const char* fileName, const CRVChannellist* list);
  virtual int SaveChannellistsInternal(const char* fileName, const CRVChannellist* lists, int count);

  // A backup left by an interrupted save of an older version is restored first;
  // -2 when the file does not exist.
  int LoadDatabase(const char* fileName, CRVChannelDatabase* database);
  // The previous file stays as "<name>.bak" until the new one is complete.
  int SaveDatabase(const char* fileName, const CRVChannelDatabase* database);

  static std::string BackupName(const std::string& fileName) { return fileName + ".bak"; }
  // NAME with its extension (if any) replaced by EXTENSION (".xml", ".json").
  static std::string ReplaceExtension(const std::string& name, const char* extension);
  // NAME's extension in lower case (".xml", ".json"), empty when it has none; a
  // name that only starts with a dot (".db") has none.
  static std::string ExtensionOf(const std::string& name);
  // Puts a backup back in place of the file (one rename); false when one exists
  // and could not be restored.
  static bool RestoreBackup(const std::string& fileName);
  // Keeps the current file as backup: false when it exists and could not be kept.
  static bool KeepBackup(const std::string& fileName);
  static void DropBackup(const std::string& fileName);
  // Keeps the file's present content under the first free name of "<name>.damaged",
  // "<name>.damaged.1", ... (an existing file is never replaced). keepOriginal
  // false moves the file, true copies it. The name used, or empty on failure.
  static std::string SetAsideDamaged(const std::string& fileName, bool keepOriginal);
  // Writes DATA as a new file PATH, complete or not at all; false when PATH
  // exists or the file could not be written.
  static bool PlaceNewFile(const std::string& path, const std::string& data);

  const RVLoadReport& LastReport() const { return m_report; }

protected:
  RVLoadReport m_report;
};

// The format of a file name: JSON for ".json" (any case), XML otherwise. The
// caller deletes the parser.
CRVChannelParser* CreateParser(const char* fileName);
