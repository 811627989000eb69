// Build step: turns the curated broadcaster file into the built-in table (C++)
// and into the service's station database, after checking the rules the data
// must keep. Usage:
//   generate-broadcaster-data code  <channelsort_broadcaster.xml> <out.cpp>
//   generate-broadcaster-data stations <channelsort_broadcaster.xml> <out.xml>
#include "support/broadcaster/BroadcasterDataRules.h"
#include "support/broadcaster/BroadcasterFile.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string CString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Code(const broadcaster::BroadcasterFileContent& content) {
  std::ostringstream out;
  out << "// Generated from channelsort_broadcaster.xml by generate-broadcaster-data; do not edit.\n"
         "#include \"support/broadcaster/BuiltinBroadcasters.h\"\n\n"
         "#include <iterator>\n\n"
         "namespace broadcaster {\nnamespace {\n\n"
         "struct Row {\n"
         "  std::uint16_t id, idMaster;\n  std::int32_t country, tvSystem;\n  const char* icon;\n"
         "  std::uint32_t cni1, cni2, cni3, cni4;\n  const char *cniText1, *cniText2, *nameShort, *name;\n"
         "  std::int32_t lumoID;\n  const char *satName, *satProvider;\n"
         "  std::uint16_t serviceID, transponderID, originalNetworkID;\n  std::int32_t weight;\n};\n\n"
         "constexpr Row kRows[] = {\n";
  for (std::size_t i = 0; i < content.records.size(); ++i) {
    const BroadcasterRecord& r = content.records[i];
    out << "    {" << r.id << ", " << r.idMaster << ", " << r.country << ", " << r.tvSystem << ", " << CString(r.icon)
        << ", " << r.cni1 << "u, " << r.cni2 << "u, " << r.cni3 << "u, " << r.cni4 << "u, " << CString(r.cniText1)
        << ", " << CString(r.cniText2) << ", " << CString(r.nameShort) << ", " << CString(r.name) << ", " << r.lumoID
        << ", " << CString(r.satName) << ", " << CString(r.satProvider) << ", " << r.serviceID << ", "
        << r.transponderID << ", " << r.originalNetworkID << ", " << content.index[i].weight << "},\n";
  }
  out << "};\n\n} // namespace\n\n"
         "BroadcasterFileContent BuiltinBroadcasterContent() {\n"
         "  BroadcasterFileContent content;\n"
         "  content.records.reserve(std::size(kRows));\n"
         "  for (const Row& row : kRows) {\n"
         "    content.index.push_back(BroadcasterIndexEntry{static_cast<std::uint32_t>(content.records.size()), row.weight});\n"
         "    content.records.push_back(BroadcasterRecord{row.id, row.idMaster, row.country, row.tvSystem, row.icon,\n"
         "        row.cni1, row.cni2, row.cni3, row.cni4, row.cniText1, row.cniText2, row.nameShort, row.name,\n"
         "        row.lumoID, row.satName, row.satProvider, row.serviceID, row.transponderID, row.originalNetworkID});\n"
         "  }\n"
         "  return content;\n"
         "}\n\n} // namespace broadcaster\n";
  return out.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  // A build output, replaced whole; the build re-runs the step when it fails.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: generate-broadcaster-data code|stations <broadcaster file> <output>\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
    return 1;
  }
  broadcaster::BroadcasterFileContent content;
  std::string error;
  if (!broadcaster::ReadBroadcasterFile(data.str(), content, error)) {
    std::fprintf(stderr, "%s:%s\n", argv[2], error.c_str());
    return 1;
  }
  const std::vector<std::string> problems = broadcaster::CheckBroadcasterData(content);
  for (const std::string& problem : problems) std::fprintf(stderr, "%s: %s\n", argv[2], problem.c_str());
  if (!problems.empty()) return 1;

  std::string text;
  if (mode == "code") {
    text = Code(content);
  } else if (mode == "stations") {
    text = broadcaster::WriteBroadcasterFile(
        broadcaster::StationDatabaseOf(content),
        " The lumo station database, generated from channelsort_broadcaster.xml; do not edit. ");
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  if (!WriteText(argv[3], text)) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[3]);
    return 1;
  }
  return 0;
}
