/*
 * Builds hash indexes over the rows of a broadcaster table, each mapping a key to a row index, and
 * answers look-ups with that row's lumoId. Every index is filled with emplace, so when several
 * rows share a key the first row in table order keeps it. The id index instead collects all rows
 * of a station, which GetStation merges into one record. The rows are never changed after
 * construction, so the stored indexes stay valid.
 */
#include "epgservice/StationTable.h"

#include "epgservice/TextRules.h"
#include "support/text/Text.h"

namespace epgservice {
namespace {

// Packs onid, tsid and sid into one 64-bit key: onid 1, tsid 2, sid 3 give 0x000100020003.
std::uint64_t DvbKey(std::uint16_t onid, std::uint16_t sid, std::uint16_t tsid) {
  return (std::uint64_t{onid} << 32) | (std::uint64_t{tsid} << 16) | sid;
}

// T{} is 0 for the code fields and "" for country, so only a missing value is filled.
template <typename T>
void TakeIfEmpty(T& field, const T& value) {
  if (field == T{}) field = value;
}

} // namespace

StationTable::StationTable(std::vector<StationRow> rows) : m_rows(std::move(rows)) {
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    const StationRow& row = m_rows[i];
    const std::uint16_t codes[4] = {row.vpsCni, row.wst830Fmt1, row.wst830Fmt2, row.wstX26};
    for (int k = 0; k < 4; ++k) {
      // A zero code means the row has none, so it is not indexed.
      if (codes[k] != 0) m_byCode[k].emplace(codes[k], i);
    }
    if (row.onid != 0 || row.sid != 0 || row.tsid != 0) m_byDvb.emplace(DvbKey(row.onid, row.sid, row.tsid), i);
    // Rows with lumoId 0 are grouped here too, but GetStation never returns them.
    m_byId[row.lumoId].push_back(i);
  }
  // Full names first, so a short name never hides another station's full name.
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    const std::string key = StationNameKey(m_rows[i].name);
    if (!key.empty()) m_byName.emplace(key, i);
  }
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    for (const std::string* text : {&m_rows[i].nameShort, &m_rows[i].satName}) {
      const std::string key = StationNameKey(*text);
      if (!key.empty()) m_byName.emplace(key, i);
    }
  }
}

std::uint16_t StationTable::FindByVbi(const VbiQuery& query) const {
  const std::uint16_t codes[4] = {query.vpsCni, query.wst830Fmt1, query.wst830Fmt2, query.wstX26};
  for (int k = 0; k < 4; ++k) {
    // Zero fields are skipped, and a non-zero code that no row has falls through to the next kind.
    if (codes[k] == 0) continue;
    const auto it = m_byCode[k].find(codes[k]);
    if (it != m_byCode[k].end()) return m_rows[it->second].lumoId;
  }
  return 0;
}

std::uint16_t StationTable::FindByDvb(const DvbQuery& query) const {
  if (query.onid == 0 && query.sid == 0 && query.tsid == 0) return 0;
  const auto it = m_byDvb.find(DvbKey(query.onid, query.sid, query.tsid));
  return it == m_byDvb.end() ? 0 : m_rows[it->second].lumoId;
}

std::uint16_t StationTable::FindByName(std::string_view name) const {
  const std::string key = StationNameKey(name);
  if (key.empty()) return 0;
  const auto it = m_byName.find(key);
  return it == m_byName.end() ? 0 : m_rows[it->second].lumoId;
}

bool StationTable::GetStation(std::uint16_t stationId, StationRow& out) const {
  const auto it = m_byId.find(stationId);
  if (stationId == 0 || it == m_byId.end()) return false;
  // Names and the other fields not merged below come from the first row only.
  out = m_rows[it->second.front()];
  for (std::size_t index : it->second) {
    const StationRow& row = m_rows[index];
    TakeIfEmpty(out.vpsCni, row.vpsCni);
    TakeIfEmpty(out.wst830Fmt1, row.wst830Fmt1);
    TakeIfEmpty(out.wst830Fmt2, row.wst830Fmt2);
    TakeIfEmpty(out.wstX26, row.wstX26);
    TakeIfEmpty(out.country, row.country);
    // The triple travels as one: three fields of different rows would name no service.
    if (out.onid == 0 && out.sid == 0 && out.tsid == 0) {
      out.onid = row.onid;
      out.sid = row.sid;
      out.tsid = row.tsid;
    }
  }
  return true;
}

std::vector<StationRow> StationTable::RowsOfCountries(const std::vector<std::string>& countries) const {
  std::vector<StationRow> rows;
  for (const StationRow& row : m_rows) {
    for (const std::string& country : countries) {
      if (textutil::EqualsNoCase(row.country, country)) {
        rows.push_back(row);
        // The break keeps a row once even when the country list repeats a code.
        break;
      }
    }
  }
  return rows;
}

} // namespace epgservice
