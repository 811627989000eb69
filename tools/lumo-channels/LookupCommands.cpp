/*
 * Backs three support look-ups. Each subcommand's options land in a struct that CLI11 fills while
 * parsing, and its callback then runs the matching Run function. That function queries a reference
 * table, prints plain text or a JSON object on stdout (a miss in text mode goes to stderr) and
 * returns 0 on a hit or 1 on a miss into the shared exit code. CNI and DVB arguments are checked
 * by validators at parse time, so the Run functions parse them again without checking the result.
 */
#include "tools/lumo-channels/LookupCommands.h"

#include "channels/database/CRVJsonWriter.h"
#include "channels/reference/BroadcastChannelTable.h"
#include "channels/reference/StationNames.h"
#include "support/broadcaster/BroadcasterCodes.h"
#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"
#include "support/broadcaster/UOptikBroadcasterID.h"
#include "support/text/Text.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Accepts only when from_chars consumed the whole text in the given base and the value is within
// MAX. A sign, a leading space or trailing text fails, so " 12" and "12a" are refused, and "65536"
// fails against 0xFFFF.
bool ParseNumber(std::string_view text, int base, unsigned long long max, unsigned long long& value) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && ptr == text.data() + text.size() && value <= max;
}

// "0x0DC1" (hex) or "3521" (decimal), 16 bits.
bool ParseCni(const std::string& text, std::uint16_t& cni) {
  unsigned long long value = 0;
  // The 0x prefix counts only with digits after it: "0x" alone is tried as decimal and fails,
  // while "0x0DC1" parses "0DC1" in base 16 to 3521.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (!ParseNumber(hex ? std::string_view(text).substr(2) : std::string_view(text), hex ? 16 : 10, 0xFFFF, value)) {
    return false;
  }
  cni = static_cast<std::uint16_t>(value);
  return true;
}

// "ONID/TSID/SID", decimal, 16 bits each.
bool ParseDvb(const std::string& text, std::uint16_t (&parts)[3]) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at a slash, the last at the end of the text. "1/2/3" gives "1", "2"
    // and "3"; "1//3" gives an empty part and "1/2/3/4" leaves "3/4" as the last part, and both
    // fail.
    const std::size_t end = i < 2 ? text.find('/', start) : text.size();
    unsigned long long value = 0;
    if (end == std::string::npos || !ParseNumber(std::string_view(text).substr(start, end - start), 10, 0xFFFF, value)) {
      return false;
    }
    parts[i] = static_cast<std::uint16_t>(value);
    // Steps past the slash; a missing slash (npos) has already returned false above, before this
    // addition.
    start = end + 1;
  }
  return true;
}

// CLI11 treats an empty returned string as valid and any other as the error message; the second
// argument is the description shown in help.
const CLI::Validator kCniText(
    [](std::string& text) {
      std::uint16_t cni = 0;
      return ParseCni(text, cni) ? std::string() : "not a 16-bit CNI (hex 0x0DC1 or decimal): " + text;
    },
    "CNI");

const CLI::Validator kDvbText(
    [](std::string& text) {
      std::uint16_t parts[3];
      return ParseDvb(text, parts) ? std::string() : "not ONID/TSID/SID (three decimal numbers): " + text;
    },
    "ONID/TSID/SID");

// Prints the same ONID/TSID/SID form that --dvb accepts.
std::string DvbText(const BroadcasterRecord& r) {
  return std::to_string(r.originalNetworkID) + "/" + std::to_string(r.transponderID) + "/" + std::to_string(r.serviceID);
}

// Filled by CLI11 through references taken in AddLookupCommands, so each field keeps its default
// unless parsing sets it.
struct ChannelNameOptions {
  std::uint64_t frequencyHz = 0;
  bool digital = false;
  bool exact = false;
  bool standard = false;
  bool json = false;
};

struct BroadcasterOptions {
  std::string name;
  std::string provider;
  bool providerFirst = false;
  bool providerRequired = false;
  std::string country;
  std::string dvb;
  bool json = false;
};

struct CniOptions {
  std::string cni;
  bool json = false;
};

// The exit code depends on the name alone: an empty name is a miss even in JSON mode, where found
// is false and name is an empty quoted string.
int RunChannelName(const ChannelNameOptions& o) {
  const std::string name = GetChannelName(o.frequencyHz, o.exact, o.digital, o.standard);
  if (o.json) {
    std::printf("{\"frequency\": %llu, \"digital\": %s, \"exact\": %s, \"found\": %s, \"name\": %s}\n",
                static_cast<unsigned long long>(o.frequencyHz), o.digital ? "true" : "false",
                o.exact ? "true" : "false", name.empty() ? "false" : "true", CRVJsonWriter::Quoted(name).c_str());
  } else if (!name.empty()) {
    std::printf("%s\n", name.c_str());
  } else {
    std::fprintf(stderr, "lumo-channels: no channel at %llu Hz\n", static_cast<unsigned long long>(o.frequencyHz));
  }
  return name.empty() ? 1 : 0;
}

int RunBroadcaster(const BroadcasterOptions& o) {
  CMoxBroadcasterAndSortingTables& tables = CMoxBroadcasterAndSortingTables::Instance();
  tables.InitBroadcasterTable();  // without the file the built-in table answers
  const auto table = tables.GetBroadcasterTable();
  // dvbId stays 0 without --dvb, and the look-up gets its address either way. ParseDvb's result is
  // not checked because kDvbText has already accepted the text.
  std::uint64_t dvbId = 0;
  if (!o.dvb.empty()) {
    std::uint16_t parts[3] = {};
    ParseDvb(o.dvb, parts);
    dvbId = MakeDvbId(parts[0], parts[1], parts[2]);
  }
  const std::uint16_t id = UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(
      *table, o.name.c_str(), o.provider.empty() ? nullptr : o.provider.c_str(), o.providerFirst, o.providerRequired,
      o.country.empty() ? nullptr : o.country.c_str(), &dvbId);
  // An id of 0 means no broadcaster matched; otherwise the record is fetched from the same table
  // that answered the look-up.
  const BroadcasterRecord* r = id != 0 ? table->FindById(id) : nullptr;
  // Reports which table answered, as InitBroadcasterTable left it.
  const char* source = tables.IsLoaded() ? "file" : "built-in";
  if (o.json) {
    if (!r) {
      std::printf("{\"found\": false, \"table\": \"%s\"}\n", source);
    } else {
      std::printf(
          "{\"found\": true, \"table\": \"%s\", \"id\": %u, \"name\": %s, \"nameShort\": %s, \"master\": %u, "
          "\"country\": %s, \"station\": %d, \"satName\": %s, \"satProvider\": %s, \"originalNetworkID\": %u, "
          "\"transportStreamID\": %u, \"serviceID\": %u, \"cni\": [%u, %u, %u, %u]}\n",
          source, r->id, CRVJsonWriter::Quoted(r->name).c_str(), CRVJsonWriter::Quoted(r->nameShort).c_str(), tables.GetMasterId(r->id),
          CRVJsonWriter::Quoted(std::string(broadcaster::CountryCode(r->country))).c_str(), r->lumoID,
          CRVJsonWriter::Quoted(r->satName).c_str(), CRVJsonWriter::Quoted(r->satProvider).c_str(), r->originalNetworkID, r->transponderID,
          r->serviceID, r->cni1, r->cni2, r->cni3, r->cni4);
    }
  } else if (r) {
    std::printf("id %u\nname %s\nmaster %u\nstation %d\ndvb %s\n", r->id, r->name.c_str(), tables.GetMasterId(r->id),
                r->lumoID, DvbText(*r).c_str());
  } else {
    std::fprintf(stderr, "lumo-channels: no broadcaster broadcasts as \"%s\" (%s table)\n", o.name.c_str(), source);
  }
  return r ? 0 : 1;
}

int RunCniName(const CniOptions& o) {
  std::uint16_t cni = 0;
  // kCniText has already accepted this text at parse time, so the result is not checked here.
  ParseCni(o.cni, cni);
  const CniStationName* row = FindCniStationName(cni);
  if (o.json) {
    std::printf("{\"cni\": %u, \"found\": %s, \"name\": %s, \"longName\": %s}\n", cni, row ? "true" : "false",
                CRVJsonWriter::Quoted(row ? row->name : "").c_str(), CRVJsonWriter::Quoted(row ? row->longName : "").c_str());
  } else if (row) {
    // A station without a long name prints just its name; otherwise a tab separates the name from
    // the long name.
    std::printf("%s%s%s\n", row->name, row->longName[0] ? "\t" : "", row->longName);
  } else {
    std::fprintf(stderr, "lumo-channels: no station name for CNI 0x%04X\n", cni);
  }
  return row ? 0 : 1;
}

} // namespace

void AddLookupCommands(CLI::App& app, int& exitCode) {
  // Each options struct is owned by a shared_ptr that its callback captures, so it outlives this
  // function. exitCode is captured by reference and must live until parsing ends, as main's rc
  // does.
  auto channel = std::make_shared<ChannelNameOptions>();
  CLI::App* channelName =
      app.add_subcommand("channel-name", "Print the broadcast channel of a frequency (\"S24\", \"33\", \"5A\")");
  channelName->add_option("FREQUENCY_HZ", channel->frequencyHz, "frequency in Hz")->required();
  channelName->add_flag("--digital", channel->digital, "a digital service: compare with channel centres");
  channelName->add_flag("--exact", channel->exact, "only an exact carrier or centre frequency");
  channelName->add_flag("--standard", channel->standard, "append the video standard, as in \"S24 (B)\"");
  channelName->add_flag("--json", channel->json, "print a JSON object");
  channelName->callback([channel, &exitCode] { exitCode = RunChannelName(*channel); });

  auto bc = std::make_shared<BroadcasterOptions>();
  CLI::App* broadcasterCmd = app.add_subcommand(
      "broadcaster", "Find the broadcaster of a satellite service name (the table beside the program, "
                     "else the built-in one)");
  broadcasterCmd->add_option("NAME", bc->name, "service name as broadcast")->required();
  broadcasterCmd->add_option("--provider", bc->provider, "provider name as broadcast");
  CLI::Option* first =
      broadcasterCmd->add_flag("--provider-first", bc->providerFirst, "try name and provider before the name alone");
  CLI::Option* required =
      broadcasterCmd->add_flag("--provider-required", bc->providerRequired, "only name and provider together");
  // CLI11 rejects giving both flags as a usage error.
  first->excludes(required);
  broadcasterCmd->add_option("--country", bc->country, "prefer this country (two-letter code, \"GB\" for the UK)");
  // The validator runs at parse time, so RunBroadcaster only ever sees text that ParseDvb accepts.
  broadcasterCmd->add_option("--dvb", bc->dvb, "the receiver's DVB identifiers")->check(kDvbText);
  broadcasterCmd->add_flag("--json", bc->json, "print a JSON object");
  broadcasterCmd->callback([bc, &exitCode] { exitCode = RunBroadcaster(*bc); });

  auto cniOptions = std::make_shared<CniOptions>();
  CLI::App* cniName = app.add_subcommand("cni-name", "Print the station name of a VPS CNI");
  cniName->add_option("CNI", cniOptions->cni, "VPS CNI, hex (0x0DC1) or decimal")->required()->check(kCniText);
  cniName->add_flag("--json", cniOptions->json, "print a JSON object");
  cniName->callback([cniOptions, &exitCode] { exitCode = RunCniName(*cniOptions); });
}
