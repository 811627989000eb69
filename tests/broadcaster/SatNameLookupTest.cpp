/*
 * Tests the look-up of a broadcaster id and DVB id by satellite name. PlainLookup spells out the
 * expected rule as a straight scan. Pass A matches name and a non-empty provider; pass B matches
 * the name alone and runs only when A found nothing and the provider is not required. The first
 * collected row wins, unless a collected row's id has a row in the requested country. A last rule
 * for one provider and three names lets the receiver's DVB id pick a later collected row. The
 * random test checks the indexed look-up against this scan.
 */
#include "tests/broadcaster/BroadcasterFixture.h"

#include "support/broadcaster/BroadcasterCodes.h"
#include "support/broadcaster/BuiltinBroadcasters.h"
#include "support/broadcaster/UOptikBroadcasterID.h"

#include <random>

namespace {


// Three rows share "Shared" in table order 10, 11, 12 with different providers and countries.
// "OtherOnly" exists only under P2. Three "ITV1" rows and two "UTV" rows carry full DVB ids. Row 1
// has no satellite name.
class SatNameLookup : public BroadcasterFolder {
protected:
  void SetUp() override {
    BroadcasterFolder::SetUp();
    LoadBroadcasters(
        "<broadcaster id=\"1\" name=\"ATVplus\" country=\"AT\" satProvider=\"ATVplus\" icon=\"ATV\"/>\n"
        "<broadcaster id=\"10\" name=\"Shared DE\" country=\"DE\" satName=\"Shared\" satProvider=\"P1\""
        " originalNetworkID=\"1\" transponderID=\"10\" serviceID=\"100\"/>\n"
        "<broadcaster id=\"11\" name=\"Shared AT\" country=\"AT\" satName=\"Shared\" satProvider=\"P2\" icon=\"sat\""
        " originalNetworkID=\"1\" transponderID=\"11\" serviceID=\"110\"/>\n"
        "<broadcaster id=\"12\" name=\"Shared CH\" country=\"CH\" satName=\"Shared\" satProvider=\"P2\"/>\n"
        "<broadcaster id=\"20\" name=\"Other only\" country=\"DE\" satName=\"OtherOnly\" satProvider=\"P2\"/>\n"
        "<broadcaster id=\"30\" name=\"ITV1 London\" country=\"GB\" satName=\"ITV1\" satProvider=\"BSKYB\""
        " originalNetworkID=\"2\" transponderID=\"2041\" serviceID=\"6000\"/>\n"
        "<broadcaster id=\"31\" name=\"ITV1 Ireland\" country=\"IE\" satName=\"ITV1\" satProvider=\"BSKYB\""
        " originalNetworkID=\"2\" transponderID=\"2042\" serviceID=\"6010\"/>\n"
        "<broadcaster id=\"32\" name=\"ITV1 Granada\" country=\"GB\" satName=\"ITV1\" satProvider=\"BSKYB\""
        " originalNetworkID=\"2\" transponderID=\"2043\" serviceID=\"6020\"/>\n"
        "<broadcaster id=\"40\" name=\"UTV\" country=\"GB\" satName=\"UTV\" satProvider=\"BSKYB\""
        " originalNetworkID=\"2\" transponderID=\"2044\" serviceID=\"6030\"/>\n"
        "<broadcaster id=\"41\" name=\"UTV 2\" country=\"GB\" satName=\"UTV\" satProvider=\"BSKYB\""
        " originalNetworkID=\"2\" transponderID=\"2045\" serviceID=\"6040\"/>\n");
  }
};

TEST_F(SatNameLookup, PassesProvidersAndCountries) {
  struct Case {
    const char* name;
    const char* provider;
    bool providerFirst, providerRequired;
    const char* country;
    std::uint16_t id;
  };
  // Pass A runs only when providerFirst or providerRequired is set. A required provider that
  // matches nothing, or an empty one, gives 0. Country strings are cut to four characters, so
  // "kBroadcasterCountryCH" becomes "kBro", which is no country; "ATXYZ" becomes "ATXY", which is
  // no country either.
  const Case cases[] = {
      {"Shared", nullptr, false, false, nullptr, 10},  // first in table order
      {"Shared", "P2", false, false, nullptr, 10},     // pass B ignores the provider
      {"Shared", "P2", true, false, nullptr, 11},      // pass A first
      {"Shared", "P2", false, true, nullptr, 11},
      {"Shared", "P3", true, false, nullptr, 10},      // pass A finds nothing, pass B does
      {"Shared", "P3", false, true, nullptr, 0},
      {"Shared", "", false, true, nullptr, 0},         // pass A needs a provider
      {"Shared", nullptr, true, false, nullptr, 10},
      {"OtherOnly", "P1", false, true, nullptr, 0},    // found only with another provider
      {"OtherOnly", "P1", true, false, nullptr, 20},
      {"Shared", nullptr, false, false, "AT", 11},     // country preference
      {"Shared", nullptr, false, false, "CH", 12},
      {"Shared", nullptr, false, false, "kBroadcasterCountryCH", 10},  // read as "kBro"
      {"Shared", "P1", true, false, "AT", 10},         // pass A collected only 10
      {"Shared", nullptr, false, false, "GB", 10},     // no collected record of GB
      {"Shared", nullptr, false, false, "de", 10},     // not a country: no preference
      {"Shared", nullptr, false, false, "ATXYZ", 10},  // read as "ATXY"
      {"shared", nullptr, false, false, nullptr, 0},   // names are exact
      {"Shared ", nullptr, false, false, nullptr, 0},
      {"", "P1", false, false, nullptr, 0},
      {nullptr, "P1", false, false, nullptr, 0},
      {"ATVplus", "ATVplus", true, true, "AT", 0},     // a record without satellite name is never found
      {"Nowhere", nullptr, false, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Starts from a non-zero value so the check shows the look-up overwrites it: with the chosen
    // row's DVB id, or with 0 when nothing is found (FindById(0) gives no record).
    std::uint64_t dvb = 12345;
    EXPECT_EQ(c.id, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(c.name, c.provider, c.providerFirst,
                                                                             c.providerRequired, c.country, &dvb))
        << (c.name ? c.name : "(null)") << " / " << (c.provider ? c.provider : "(null)") << " / "
        << (c.country ? c.country : "(null)") << " first " << c.providerFirst << " required " << c.providerRequired;
    const BroadcasterRecord* record = Tables().GetBroadcasterTable()->FindById(c.id);
    EXPECT_EQ(record ? DvbIdOf(*record) : 0u, dvb) << c.id;
  }
  // A null DVB pointer is accepted; only the id is returned.
  EXPECT_EQ(10, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName("Shared", nullptr, false, false, nullptr, nullptr));
}

// With this provider and an ITV name, the incoming DVB id overrides the country choice when it
// equals the DVB id of a collected row after the first. Collected order is 30, 31, 32. IE picks
// 31; the id of 32 then picks 32, while the id of 30 matches only index 0, which the rule skips,
// so 31 stays.
TEST_F(SatNameLookup, SkyItvRuleWinsOverTheCountry) {
  struct Case {
    const char* name;
    const char* country;
    std::uint64_t incoming;
    std::uint16_t id;
  };
  const Case cases[] = {
      {"ITV1", "IE", MakeDvbId(2, 2043, 6020), 32},  // the country chose 31, the receiver's DVB id 32
      {"ITV1", "IE", MakeDvbId(2, 2042, 6010), 31},
      {"ITV1", "IE", MakeDvbId(2, 2041, 6000), 31},  // the first collected record is not looked at
      {"ITV1", "IE", MakeDvbId(9, 9, 9), 31},
      {"ITV1", nullptr, MakeDvbId(2, 2043, 6020), 32},
      {"ITV1", "IE", 0, 31},                         // no DVB id from the receiver
      {"UTV", nullptr, MakeDvbId(2, 2045, 6040), 40}, // only ITV names have the rule
  };
  for (const Case& c : cases) {
    std::uint64_t dvb = c.incoming;
    EXPECT_EQ(c.id, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(c.name, "BSKYB", true, false, c.country, &dvb))
        << c.name << " " << std::hex << c.incoming;
    EXPECT_EQ(DvbIdOf(*Tables().GetBroadcasterTable()->FindById(c.id)), dvb);
  }
  // Another provider does not get the rule.
  std::uint64_t dvb = MakeDvbId(2, 2043, 6020);
  // The provider is not the one the rule needs, and providerFirst is off. Pass B collects 30, 31,
  // 32, and the first of them wins.
  EXPECT_EQ(30, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName("ITV1", "Sky", false, false, nullptr, &dvb));
}

// The look-up as the plain scan of the whole table it replaces.
std::uint16_t PlainLookup(const broadcaster::BroadcasterTable& table, const std::string& name, const std::string& provider,
                          bool providerFirst, bool providerRequired, const std::string& country, std::uint64_t& dvb) {
  // dvb is both input and output: the receiver's id is saved before the output is cleared to 0 for
  // the early returns.
  const std::uint64_t incoming = dvb;
  dvb = 0;
  if (name.empty()) return 0;
  const auto records = table.Records();
  std::vector<const BroadcasterRecord*> collected;
  auto pass = [&](bool withProvider) {
    for (const BroadcasterRecord& r : records) {
      if (r.satName != name) continue;
      // An empty provider never matches in pass A, whatever the row's provider.
      if (withProvider && (provider.empty() || r.satProvider != provider)) continue;
      collected.push_back(&r);
    }
  };
  if (providerRequired || providerFirst) pass(true);
  // Rows collected by pass A stay; pass B only runs when A found none.
  if (collected.empty() && !providerRequired) pass(false);
  if (collected.empty()) return 0;
  const BroadcasterRecord* chosen = collected[0];
  const int countryIndex = CMoxBroadcasterAndSortingTables::GetCountryIndex(country.substr(0, 4));
  // For each collected row in order, any row of the table with the same id and that country
  // counts. Ids may repeat, so a row can be chosen for the country of another row sharing its id.
  if (!country.empty() && countryIndex != -1) {
    bool done = false;
    for (const BroadcasterRecord* c : collected) {
      for (const BroadcasterRecord& r : records) {
        if (r.id == c->id && r.country == countryIndex) {
          chosen = c;
          done = true;
          break;
        }
      }
      if (done) break;
    }
  }
  if (provider == "BSKYB" && (name == "ITV" || name == "ITV1" || name == "ITVHD") && incoming != 0) {
    // Starts at 1: a match with the first collected row changes nothing.
    for (std::size_t i = 1; i < collected.size(); ++i) {
      if (DvbIdOf(*collected[i]) == incoming) {
        chosen = collected[i];
        break;
      }
    }
  }
  dvb = DvbIdOf(*chosen);
  return chosen->id;
}

// Generated tables with many repeated names, providers and ids: the indexed
// look-up gives what the plain scan gives.
TEST(SatNameLookupIndex, EqualsThePlainScan) {
  // A fixed seed makes every run build the same tables and queries.
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    broadcaster::BroadcasterFileContent content;
    const int rows = 50 + static_cast<int>(random() % 200);
    for (int i = 0; i < rows; ++i) {
      BroadcasterRecord r;
      // Ids from 1 to 120 over 50 to 249 rows, so the same id often appears on several rows with
      // different countries.
      r.id = static_cast<std::uint16_t>(1 + random() % 120);  // ids repeat on purpose
      r.country = static_cast<std::int32_t>(random() % 33) - 1;
      const int n = static_cast<int>(random() % 12);
      // One draw in twelve gives an empty name and three give the name the provider rule checks,
      // so that rule is often reached.
      r.satName = n == 0 ? "" : (n < 4 ? "ITV1" : "S" + std::to_string(n));
      const int p = static_cast<int>(random() % 4);
      r.satProvider = p == 0 ? "" : (p == 1 ? "BSKYB" : "P" + std::to_string(p));
      r.originalNetworkID = static_cast<std::uint16_t>(random() % 3);
      r.serviceID = static_cast<std::uint16_t>(random() % 4);
      content.records.push_back(r);
    }
    const broadcaster::BroadcasterTable table(content);
    for (int q = 0; q < 400; ++q) {
      // Thirteen choices against twelve for the rows, so "S12" asks for a name no row carries.
      const int n = static_cast<int>(random() % 13);
      const std::string name = n == 0 ? "" : (n < 4 ? "ITV1" : "S" + std::to_string(n));
      const int p = static_cast<int>(random() % 5);
      const std::string provider = p == 0 ? "" : (p == 1 ? "BSKYB" : "P" + std::to_string(p));
      const std::string country = std::string(broadcaster::CountryCode(static_cast<int>(random() % 33) - 1));
      const bool first = random() % 2;
      const bool required = random() % 3 == 0;
      // Network and service ids drawn from the same small ranges as the rows', so the incoming id
      // sometimes equals a collected row's DVB id.
      const std::uint64_t incoming = MakeDvbId(random() % 3, 0, random() % 4);
      std::uint64_t plainDvb = incoming;
      std::uint64_t dvb = incoming;
      const std::uint16_t plain = PlainLookup(table, name, provider, first, required, country, plainDvb);
      // The overload with an explicit table, so the shared tables are not touched.
      EXPECT_EQ(plain, UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(
                           table, name.c_str(), provider.c_str(), first, required, country.c_str(), &dvb))
          << name << " / " << provider << " / " << country << " round " << round;
      EXPECT_EQ(plainDvb, dvb);
    }
  }
}

} // namespace
