// Look-ups over the rows of a broadcaster table: by the VBI codes of analogue
// TV, by the DVB triple, by station name and by station id.
#pragma once

#include "epgservice/ServiceTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace epgservice {

class StationTable {
public:
  StationTable() = default;
  explicit StationTable(std::vector<StationRow> rows);

  const std::vector<StationRow>& Rows() const { return m_rows; }
  bool Empty() const { return m_rows.empty(); }

  // The codes are tried in the order VPS, 8/30 format 1, 8/30 format 2, X/26;
  // the first non-zero code that names a row gives the station. 0 = none.
  std::uint16_t FindByVbi(const VbiQuery& query) const;
  // Exact triple; 0 = none (also for the all-zero triple).
  std::uint16_t FindByDvb(const DvbQuery& query) const;
  // Compared without case, blanks and punctuation against name, then short
  // name and satellite name. 0 = none.
  std::uint16_t FindByName(std::string_view name) const;
  // The station's identifiers: each field from the first of its rows (in table
  // order) where it is not zero or empty. False when no row has that id.
  bool GetStation(std::uint16_t stationId, StationRow& out) const;
  // Rows whose country is one of the given codes (compared without case), in table order.
  std::vector<StationRow> RowsOfCountries(const std::vector<std::string>& countries) const;

private:
  std::vector<StationRow> m_rows;
  std::unordered_map<std::uint16_t, std::size_t> m_byCode[4];
  std::unordered_map<std::uint64_t, std::size_t> m_byDvb;
  std::unordered_map<std::string, std::size_t> m_byName;
  std::map<std::uint16_t, std::vector<std::size_t>> m_byId;
};

} // namespace epgservice
