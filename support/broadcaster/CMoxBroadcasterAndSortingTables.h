// The broadcaster table and the sort-order list of one process. Both are read
// from the resources folder ("channelsort_broadcaster.xml",
// "channelsort_sortorder.xml"); while the broadcaster file is not loaded, the
// built-in copy of the table serves.
//
// Environment:
//   RV_BROADCASTER_DIR=<folder>   resources folder (default: the program's own folder)
#pragma once

#include "support/broadcaster/BroadcasterTable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CMoxBroadcasterAndSortingTables {
public:
  static constexpr std::uint32_t kNoSortPosition = 0x7FFFFFFF;

  static CMoxBroadcasterAndSortingTables& Instance();

  static std::int32_t GetCountryIndex(std::string_view codeOrName);
  static std::int32_t GetTvSystem(std::string_view name);

  // Reads the broadcaster file once; true when it is loaded (now or before).
  bool InitBroadcasterTable();
  // Reads the sort-order file again; false when it could not be read (the list
  // is then empty).
  bool UpdateSortingTable();
  // The loaded table once the file was read, else the built-in one. The table
  // stays valid for as long as the caller holds it.
  std::shared_ptr<const broadcaster::BroadcasterTable> GetBroadcasterTable();
  // The same without taking a share of it, for look-ups many times a second:
  // a table that was once current is kept until the process ends.
  const broadcaster::BroadcasterTable& CurrentTable();
  bool IsLoaded();

  std::uint16_t GetMasterId(std::uint16_t id);
  // Position of the broadcaster's master family in the sort-order list << 16 |
  // subKey; kNoSortPosition when the family is not in the list.
  std::uint32_t GetSortPosition(std::uint16_t id, std::uint16_t subKey);
  // The sort-order list without its terminating 0.
  std::vector<std::int32_t> GetSortingList();

  std::string GetResourcesFolder();
  // Another folder: the tables read so far are dropped and read again from there.
  void SetResourcesFolder(std::string folder);

private:
  CMoxBroadcasterAndSortingTables();
  std::shared_ptr<const broadcaster::BroadcasterTable> ActiveTable();
  void Publish(const std::shared_ptr<const broadcaster::BroadcasterTable>& table);
  void EnsureSortingTable();
  static std::uint16_t MasterIn(const broadcaster::BroadcasterTable& table, std::uint16_t id);

  std::mutex m_mutex;
  std::string m_resources;
  bool m_loaded = false;
  std::shared_ptr<const broadcaster::BroadcasterTable> m_loadedTable;
  std::shared_ptr<const broadcaster::BroadcasterTable> m_builtinTable;
  std::atomic<const broadcaster::BroadcasterTable*> m_current{nullptr};
  std::vector<std::shared_ptr<const broadcaster::BroadcasterTable>> m_everCurrent;
  bool m_sortingRead = false;
  std::vector<std::int32_t> m_sorting;
  // Master id -> first position in m_sorting, for the table it was built with.
  std::unordered_map<std::uint16_t, std::uint32_t> m_positionOfMaster;
  const broadcaster::BroadcasterTable* m_positionsTable = nullptr;
};
