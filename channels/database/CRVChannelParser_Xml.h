// The XML channel files: the database (one element per record, fields as
// attributes, grouped by level and reception system) and one favourites list
// per file. Read and written through support/xml.
#pragma once

#include "channels/database/CRVChannelParser.h"

#include <string>
#include <string_view>

class CRVChannelParser_Xml : public CRVChannelParser {
public:
  const char* GetDefaultExtension() const override { return ".xml"; }
  // 0; -2 when the file cannot be opened or lacks a section; -10 when a reception
  // system was dropped because one of its records could not be added.
  int LoadDatabaseInternal(const char* fileName, CRVChannelDatabase* database) override;
  int SaveDatabaseInternal(const char* fileName, const CRVChannelDatabase* database) override;
  // One list per file. A file that cannot be parsed is moved aside to a
  // ".damaged" name, never deleted.
  int LoadChannellists(const char* fileName, CRVChannellist* list) override;
  int SaveChannellists(const char* fileName, const CRVChannellist* list) override;
  // Several lists in one file are the JSON format's; answered with -14.
  int LoadChannellistsInternal(const char* fileName, CRVChannellist* lists, int maxLists) override;
  int SaveChannellistsInternal(const char* fileName, const CRVChannellist* lists, int count) override;

  // Reading and writing in memory, as the files do; for tools, tests and fuzzing.
  int LoadDatabaseFromData(std::string_view bytes, const char* sourceName, CRVChannelDatabase* database);
  int SaveDatabaseToText(const CRVChannelDatabase* database, std::string& text);
  // 0 with the list filled; -2 when the bytes are no channel list document.
  int LoadChannellistFromData(std::string_view bytes, const char* sourceName, CRVChannellist* list);

  // An empty database file: UTF-16LE with byte order mark, every line padded to
  // a fixed width. 0; -1 without path; -2 when the file exists or cannot be made.
  static int CreateEmptyDatabaseFile(const char* path);

  const std::string& LastError() const { return m_report.error; }
};
