/*
 * Keeps the process-wide broadcaster table and sort-order list, read from the resources folder,
 * with the members guarded by m_mutex. Until InitBroadcasterTable succeeds, ActiveTable builds and
 * serves the built-in table. Publish makes a table current for CurrentTable's lock-free reads and
 * keeps a share of each table made current, so the raw reference stays valid. Sort positions come
 * from the lazily read list through a master-to-position map that is rebuilt whenever the active
 * table changes.
 */
#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"

#include "platform/files/Files.h"
#include "platform/folders/Folders.h"
#include "support/broadcaster/BroadcasterCodes.h"
#include "support/broadcaster/BuiltinBroadcasters.h"
#include "support/broadcaster/MoxLog.h"
#include "support/broadcaster/SortOrderFile.h"

#include <algorithm>
#include <cstdlib>

using broadcaster::BroadcasterTable;
using broadcaster::MoxLog;

namespace {

// Passed as the size limit to ReadFile for both data files.
constexpr std::size_t kMaxDataFileBytes = 64 * 1024 * 1024;

std::string DefaultResourcesFolder() {
  const char* folder = std::getenv("RV_BROADCASTER_DIR");
  // A set, non-empty RV_BROADCASTER_DIR wins over the executable's folder.
  if (folder && *folder) return folder;
  return platform::folders::ExecutableFolder();
}

} // namespace

CMoxBroadcasterAndSortingTables& CMoxBroadcasterAndSortingTables::Instance() {
  static CMoxBroadcasterAndSortingTables instance;
  return instance;
}

CMoxBroadcasterAndSortingTables::CMoxBroadcasterAndSortingTables() : m_resources(DefaultResourcesFolder()) {}

std::int32_t CMoxBroadcasterAndSortingTables::GetCountryIndex(std::string_view codeOrName) {
  return broadcaster::CountryIndex(codeOrName);
}

std::int32_t CMoxBroadcasterAndSortingTables::GetTvSystem(std::string_view name) {
  return broadcaster::TvSystem(name);
}

bool CMoxBroadcasterAndSortingTables::InitBroadcasterTable() {
  std::lock_guard lock(m_mutex);
  // Once loaded, later calls return without reading; after a failure m_loaded stays false, so the
  // next call tries the file again.
  if (m_loaded) return true;
  const std::string path = m_resources + "/channelsort_broadcaster.xml";
  std::string data;
  std::string error;
  broadcaster::BroadcasterFileContent content;
  if (!platform::files::ReadFile(path, data, kMaxDataFileBytes, &error) ||
      !broadcaster::ReadBroadcasterFile(data, content, error)) {
    MoxLog(broadcaster::kMoxLevelFailure,
           "CMoxBroadcasterAndSortingTables::InitBroadcasterTable(): didn't find Broadcasters from resources: %s: %s\n",
           path.c_str(), error.c_str());
    return false;
  }
  MoxLog(broadcaster::kMoxLevelInfo, "CMoxBroadcasterAndSortingTables::InitBroadcasterTable(): found %d Broadcasters\n",
         static_cast<int>(content.records.size()));
  m_loadedTable = std::make_shared<const BroadcasterTable>(std::move(content));
  m_loaded = true;
  Publish(m_loadedTable);
  return true;
}

bool CMoxBroadcasterAndSortingTables::IsLoaded() {
  std::lock_guard lock(m_mutex);
  return m_loaded;
}

// Callers hold m_mutex. The built-in table is built on first need, kept from then on, and
// published only at that moment.
std::shared_ptr<const BroadcasterTable> CMoxBroadcasterAndSortingTables::ActiveTable() {
  if (m_loaded) return m_loadedTable;
  if (!m_builtinTable) {
    m_builtinTable = std::make_shared<const BroadcasterTable>(broadcaster::BuiltinBroadcasterContent());
    Publish(m_builtinTable);
  }
  return m_builtinTable;
}

void CMoxBroadcasterAndSortingTables::Publish(const std::shared_ptr<const BroadcasterTable>& table) {
  // Callers hold m_mutex. Each table enters m_everCurrent once, and that share keeps the pointer
  // in m_current from dangling; the release store pairs with CurrentTable's acquire load.
  if (m_current.load() == table.get()) return;
  if (std::find(m_everCurrent.begin(), m_everCurrent.end(), table) == m_everCurrent.end()) m_everCurrent.push_back(table);
  m_current.store(table.get(), std::memory_order_release);
}

const BroadcasterTable& CMoxBroadcasterAndSortingTables::CurrentTable() {
  // The lock is only taken before any table was published; ActiveTable then publishes the built-in
  // one.
  if (const BroadcasterTable* table = m_current.load(std::memory_order_acquire)) return *table;
  std::lock_guard lock(m_mutex);
  return *ActiveTable();
}

std::shared_ptr<const BroadcasterTable> CMoxBroadcasterAndSortingTables::GetBroadcasterTable() {
  std::lock_guard lock(m_mutex);
  return ActiveTable();
}

bool CMoxBroadcasterAndSortingTables::UpdateSortingTable() {
  std::lock_guard lock(m_mutex);
  m_sorting.clear();
  m_positionOfMaster.clear();
  m_positionsTable = nullptr;
  // Marked read before reading, so a failed read is not repeated by EnsureSortingTable; only
  // another call here or SetResourcesFolder reads again.
  m_sortingRead = true;
  const std::string path = m_resources + "/channelsort_sortorder.xml";
  std::string data;
  std::string error;
  if (!platform::files::ReadFile(path, data, kMaxDataFileBytes, &error) ||
      !broadcaster::ReadSortOrderFile(data, m_sorting, error)) {
    MoxLog(broadcaster::kMoxLevelFailure,
           "CMoxBroadcasterAndSortingTables::UpdateSortingTable(): didn't find sorting tables from resources: %s: %s\n",
           path.c_str(), error.c_str());
    return false;
  }
  MoxLog(broadcaster::kMoxLevelInfo, "CMoxBroadcasterAndSortingTables::UpdateSortingTable(): found %d sorting entries\n",
         static_cast<int>(m_sorting.size()));
  return true;
}

std::vector<std::int32_t> CMoxBroadcasterAndSortingTables::GetSortingList() {
  EnsureSortingTable();
  std::lock_guard lock(m_mutex);
  return m_sorting;
}

void CMoxBroadcasterAndSortingTables::EnsureSortingTable() {
  {
    std::lock_guard lock(m_mutex);
    // The lock is released before UpdateSortingTable, which takes the non-recursive mutex itself;
    // two threads may then both read the file, the later read replacing the earlier.
    if (m_sortingRead) return;
  }
  UpdateSortingTable();
}

std::uint16_t CMoxBroadcasterAndSortingTables::MasterIn(const BroadcasterTable& table, std::uint16_t id) {
  const BroadcasterRecord* record = table.FindById(id);
  // Only one level is followed: an id without a record or without a master is its own master.
  return record && record->idMaster != 0 ? record->idMaster : id;
}

std::uint16_t CMoxBroadcasterAndSortingTables::GetMasterId(std::uint16_t id) {
  return MasterIn(*GetBroadcasterTable(), id);
}

std::uint32_t CMoxBroadcasterAndSortingTables::GetSortPosition(std::uint16_t id, std::uint16_t subKey) {
  EnsureSortingTable();
  std::lock_guard lock(m_mutex);
  const std::shared_ptr<const BroadcasterTable> table = ActiveTable();
  // The list is walked once per table: the first entry of each master family.
  if (m_positionsTable != table.get()) {
    m_positionOfMaster.clear();
    for (std::uint32_t i = 0; i < m_sorting.size(); ++i) {
      // try_emplace keeps the first list position per master: if entries 0 and 1 both have master
      // 12, master 12 maps to position 0.
      m_positionOfMaster.try_emplace(MasterIn(*table, static_cast<std::uint16_t>(m_sorting[i])), i);
    }
    m_positionsTable = table.get();
  }
  const auto it = m_positionOfMaster.find(MasterIn(*table, id));
  // A position from 0x7FFF on could not be told from "no position".
  if (it == m_positionOfMaster.end() || it->second >= 0x7FFF) return kNoSortPosition;
  // Position 3 with subKey 5 gives 0x00030005.
  return (it->second << 16) + subKey;
}

std::string CMoxBroadcasterAndSortingTables::GetResourcesFolder() {
  std::lock_guard lock(m_mutex);
  return m_resources;
}

void CMoxBroadcasterAndSortingTables::SetResourcesFolder(std::string folder) {
  std::lock_guard lock(m_mutex);
  m_resources = std::move(folder);
  // The loaded table is dropped and the broadcaster file is read again only by the next
  // InitBroadcasterTable; the sort list is reread on its next use.
  m_loaded = false;
  m_loadedTable.reset();
  if (m_builtinTable) Publish(m_builtinTable);
  m_sortingRead = false;
  m_sorting.clear();
  m_positionOfMaster.clear();
  m_positionsTable = nullptr;
}
