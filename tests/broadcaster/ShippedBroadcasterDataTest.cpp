// The shipped broadcaster and sort-order files, the built-in table and the
// service's station database made from them.
#include "tests/broadcaster/BroadcasterFixture.h"

#include "epgservice/ServiceDataReader.h"
#include "epgservice/StationTable.h"
#include "support/broadcaster/BroadcasterDataRules.h"
#include "support/broadcaster/BuiltinBroadcasters.h"
#include "support/broadcaster/UOptikBroadcasterID.h"
#include "tests/common/TestSupport.h"

#include <map>
#include <set>

namespace {

// The folder of the built program, where the shipped data files lie.
std::string BinFolder() { return testsupport::BuiltProgram(""); }

// A parse failure is reported as a test failure with the reader's message; the content is returned
// either way.
broadcaster::BroadcasterFileContent ShippedFile() {
  broadcaster::BroadcasterFileContent content;
  std::string error;
  EXPECT_TRUE(broadcaster::ReadBroadcasterFile(testsupport::ReadFile(BinFolder() + "/channelsort_broadcaster.xml"),
                                               content, error))
      << error;
  return content;
}

// The built-in content must equal the shipped file row for row, with equal index weights in the
// same order. Each problem the data checker finds is its own failure.
TEST(ShippedBroadcasterData, TheBuiltInTableIsTheShippedFile) {
  const broadcaster::BroadcasterFileContent builtin = broadcaster::BuiltinBroadcasterContent();
  const broadcaster::BroadcasterFileContent shipped = ShippedFile();
  ASSERT_FALSE(builtin.records.empty());
  EXPECT_EQ(shipped.records, builtin.records);
  ASSERT_EQ(shipped.index.size(), builtin.index.size());
  for (std::size_t i = 0; i < shipped.index.size(); ++i) EXPECT_EQ(shipped.index[i].weight, builtin.index[i].weight);
  const std::vector<std::string> problems = broadcaster::CheckBroadcasterData(builtin);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

// Every field not set here must keep its default in row 1, since the whole record is compared.
TEST(ShippedBroadcasterData, TellingRows) {
  const broadcaster::BroadcasterTable table(broadcaster::BuiltinBroadcasterContent());
  BroadcasterRecord atv;
  atv.id = 1;
  atv.country = 0;
  atv.icon = "ATV";
  atv.name = "ATVplus";
  atv.lumoID = 958;
  atv.satProvider = "ATVplus";
  atv.tvSystem = -1;
  ASSERT_NE(nullptr, table.FindById(1));
  EXPECT_EQ(atv, *table.FindById(1));

  const BroadcasterRecord* orf3 = table.FindById(3);
  ASSERT_NE(nullptr, orf3);
  EXPECT_EQ("ORF III", orf3->name);
  EXPECT_EQ(13, orf3->idMaster);
  EXPECT_EQ("ORFIII", orf3->satName);
  EXPECT_EQ(MakeDvbId(1, 1115, 13101), DvbIdOf(*orf3));

  const BroadcasterRecord* orf2e = table.FindById(5);
  ASSERT_NE(nullptr, orf2e);
  EXPECT_EQ("ORF 2 Europe", orf2e->name);
  EXPECT_EQ("ORF 2 E", orf2e->nameShort);
  EXPECT_EQ(12, orf2e->idMaster);
  EXPECT_EQ(15, orf2e->lumoID);
  EXPECT_EQ("ORF2E", orf2e->satName);
  EXPECT_EQ(MakeDvbId(1, 1117, 13014), DvbIdOf(*orf2e));

  const BroadcasterRecord* wales = table.FindById(1943);
  ASSERT_NE(nullptr, wales);
  EXPECT_EQ("BBC One Wales HD", wales->name);
  EXPECT_EQ(25, wales->country);
  EXPECT_EQ("BBC1WALHD", wales->satName);
  EXPECT_EQ("BSKYB", wales->satProvider);
  EXPECT_EQ(MakeDvbId(2, 2061, 8911), DvbIdOf(*wales));

  std::uint64_t dvb = 0;
  EXPECT_EQ(1943, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(table, "BBC1WALHD", "BSKYB", true, false,
                                                                           "GB", &dvb));
  EXPECT_EQ(DvbIdOf(*wales), dvb);
  // providerFirst with no provider adds nothing in pass A, so pass B finds the row by name, and AT
  // keeps row 5.
  EXPECT_EQ(5, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(table, "ORF2E", nullptr, true, false, "AT", &dvb));
}

// Whatever the mapping finds by a row's codes is the row's own station: the
// channel's broadcaster id and its station id cannot disagree.
TEST(ShippedBroadcasterData, TheStationDatabaseAgreesWithEveryRow) {
  std::vector<epgservice::StationRow> rows;
  epgservice::ReadReport report;
  ASSERT_TRUE(epgservice::ReadBroadcasterTable(testsupport::ReadFile(BinFolder() + "/service/stations.xml"), rows, report))
      << report.error;
  // Every row of the station file must be read; the first skipped one is shown if not.
  EXPECT_EQ(0u, report.skipped) << report.firstSkipped;
  std::map<std::uint16_t, epgservice::StationRow> byId;
  // Duplicate ids would make the map keep only the first row, so each id must be new.
  for (const epgservice::StationRow& row : rows) EXPECT_TRUE(byId.emplace(row.id, row).second) << row.id;
  const epgservice::StationTable stations(rows);

  std::size_t withStation = 0;
  for (const BroadcasterRecord& r : broadcaster::BuiltinBroadcasterContent().records) {
    // A positive lumoID is the station id; anything else means the record has no station and must
    // have no row.
    const std::uint16_t station = r.lumoID > 0 ? static_cast<std::uint16_t>(r.lumoID) : 0;
    if (station != 0) {
      ++withStation;
      ASSERT_TRUE(byId.count(r.id)) << r.id;
      const epgservice::StationRow& row = byId.at(r.id);
      EXPECT_EQ(station, row.lumoId) << r.id;
      EXPECT_EQ(r.name, row.name) << r.id;
      EXPECT_EQ((std::vector<std::uint32_t>{r.cni1, r.cni2, r.cni3, r.cni4}),
                (std::vector<std::uint32_t>{row.vpsCni, row.wst830Fmt1, row.wst830Fmt2, row.wstX26}))
          << r.id;
      EXPECT_EQ(DvbIdOf(r), MakeDvbId(row.onid, row.tsid, row.sid)) << r.id;
    } else {
      EXPECT_FALSE(byId.count(r.id)) << r.id;
    }
    // Each non-zero CNI is queried alone in its own field. It must lead to this record's station,
    // or to 0 for a record without one.
    const std::uint32_t cnis[] = {r.cni1, r.cni2, r.cni3, r.cni4};
    for (int k = 0; k < 4; ++k) {
      if (cnis[k] == 0) continue;
      epgservice::VbiQuery query{};
      std::uint16_t* fields[] = {&query.vpsCni, &query.wst830Fmt1, &query.wst830Fmt2, &query.wstX26};
      *fields[k] = static_cast<std::uint16_t>(cnis[k]);
      EXPECT_EQ(station, stations.FindByVbi(query)) << r.id << " cni" << k + 1;
    }
    if (r.originalNetworkID != 0) {
      EXPECT_EQ(station, stations.FindByDvb(epgservice::DvbQuery{r.originalNetworkID, r.serviceID, r.transponderID}))
          << r.id;
    }
  }
  // With unique ids and a row for each record with a station, an equal count leaves no row without
  // a record.
  EXPECT_EQ(withStation, rows.size());
}

// Reads the shipped files through the shared tables directly. At the end it points them at a
// folder that holds no files.
TEST(ShippedBroadcasterData, SortOrderNamesKnownBroadcastersOnce) {
  CMoxBroadcasterAndSortingTables& tables = CMoxBroadcasterAndSortingTables::Instance();
  tables.SetResourcesFolder(BinFolder());
  ASSERT_TRUE(tables.InitBroadcasterTable());
  ASSERT_TRUE(tables.UpdateSortingTable());
  const std::vector<std::int32_t> list = tables.GetSortingList();
  ASSERT_FALSE(list.empty());
  const auto table = tables.GetBroadcasterTable();
  std::set<std::uint16_t> masters;
  for (std::int32_t id : list) {
    ASSERT_NE(nullptr, table->FindById(static_cast<std::uint16_t>(id))) << id;
    // Two list entries of the same family would leave the later one unused, since positions come
    // from the first entry of a family.
    EXPECT_TRUE(masters.insert(tables.GetMasterId(static_cast<std::uint16_t>(id))).second) << "family twice: " << id;
  }
  // The family index gives what walking the list gives.
  for (const BroadcasterRecord& r : table->Records()) {
    // The expected position comes from the first list entry in the record's family: (index << 16)
    // + 3, or no position when none is found.
    std::uint32_t plain = CMoxBroadcasterAndSortingTables::kNoSortPosition;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (tables.GetMasterId(static_cast<std::uint16_t>(list[i])) == tables.GetMasterId(r.id)) {
        plain = static_cast<std::uint32_t>(i << 16) + 3;
        break;
      }
    }
    EXPECT_EQ(plain, tables.GetSortPosition(r.id, 3)) << r.id;
  }
  tables.SetResourcesFolder("/nonexistent");
}

} // namespace
