// The JSON channel files: the database (digital systems only, locators nested in
// their tuning space, services in their locator, every record under its JSON
// key) and the favourites lists. Read with json-c, written by CRVJsonWriter.
#pragma once

#include "channels/database/CRVChannelParser.h"

#include <string>

class CRVJsonWriter;

class CRVChannelParser_Json : public CRVChannelParser {
public:
  const char* GetDefaultExtension() const override { return ".json"; }
  int LoadDatabaseInternal(const char* fileName, CRVChannelDatabase* database) override;
  int SaveDatabaseInternal(const char* fileName, const CRVChannelDatabase* database) override;
  int LoadChannellists(const char* fileName, CRVChannellist* list) override;
  int LoadChannellistsInternal(const char* fileName, CRVChannellist* lists, int maxLists) override;
  int SaveChannellists(const char* fileName, const CRVChannellist* list) override;
  int SaveChannellistsInternal(const char* fileName, const CRVChannellist* lists, int count) override;
  virtual int WriteChannellist(CRVJsonWriter* writer, const CRVChannellist* list);

  // The file's bytes without a leading byte order mark; false when it cannot be read.
  static bool GetJsonStringFromFile(const char* fileName, std::string& content);

  // Why the last load failed, with the place ("file: line L, offset N: ..."); empty otherwise.
  const std::string& LastError() const { return m_report.error; }

  // Reading and writing in memory, as the files do; for tools and tests.
  int LoadDatabaseFromText(const std::string& text, const char* sourceName, CRVChannelDatabase* database);
  int LoadChannellistsFromText(const std::string& text, const char* sourceName, CRVChannellist* lists,
                               int maxLists);
};
