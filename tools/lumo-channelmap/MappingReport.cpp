/*
 * Collects one MappedChannel per mapping event while the mapping runs, later adds guide
 * suggestions to the unmatched ones, and prints everything with counts, either as a fixed-width
 * table or as one JSON object. AddSuggestions has to run before Print for suggestions to appear;
 * Print only reads.
 */
#include "tools/lumo-channelmap/MappingReport.h"

#include "channels/database/CRVJsonWriter.h"

#include <cinttypes>

namespace {

// These channels were skipped, not tried, and are counted apart from both matched and unmatched.
bool IsSkipped(LumoMatch m) { return m == LumoMatch::SkippedExternalInput || m == LumoMatch::SkippedMediaType; }

} // namespace

void MappingReport::OnChannel(const LumoMappingEvent& event) {
  MappedChannel c;
  c.key = event.Key;
  // An event without a tune request still makes a row, with an empty name and media type 0.
  c.name = event.Tunerequest != nullptr ? event.Tunerequest->OriginalName.str() : std::string();
  c.mediaType = event.Tunerequest != nullptr ? event.Tunerequest->MediaType : 0;
  c.stationId = event.StationId;
  c.match = event.Match;
  m_channels.push_back(std::move(c));
}

void MappingReport::AddSuggestions(const StationSuggestions& guide, std::size_t count) {
  for (MappedChannel& c : m_channels) {
    if (c.match == LumoMatch::Unmatched) c.suggestions = guide.Closest(c.name, count);
  }
}

void MappingReport::Print(std::FILE* out, const std::string& database, const std::string& map, bool json) const {
  std::size_t matched = 0, unmatched = 0, skipped = 0;
  // Every match value other than the two skipped ones and Unmatched counts as matched.
  for (const MappedChannel& c : m_channels) {
    if (IsSkipped(c.match)) ++skipped;
    else if (c.match == LumoMatch::Unmatched) ++unmatched;
    else ++matched;
  }
  if (json) {
    std::string text = "{\n  \"database\": " + CRVJsonWriter::Quoted(database) + ",\n  \"map\": " + CRVJsonWriter::Quoted(map) +
                       ",\n  \"matched\": " + std::to_string(matched) + ",\n  \"unmatched\": " +
                       std::to_string(unmatched) + ",\n  \"skipped\": " + std::to_string(skipped) +
                       ",\n  \"channels\": [";
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
      const MappedChannel& c = m_channels[i];
      // The separator goes before every element but the first, so the array has no trailing comma.
      text += i == 0 ? "\n    {" : ",\n    {";
      text += "\"key\": " + std::to_string(c.key) + ", \"name\": " + CRVJsonWriter::Quoted(c.name) + ", \"system\": " +
              CRVJsonWriter::Quoted(GetMediaTypeName(c.mediaType, 1)) + ", \"stationId\": " + std::to_string(c.stationId) +
              ", \"match\": " + CRVJsonWriter::Quoted(LumoMatchName(c.match));
      // Only unmatched channels get a "suggestions" key, and it may be an empty array.
      if (c.match == LumoMatch::Unmatched) {
        text += ", \"suggestions\": [";
        for (std::size_t s = 0; s < c.suggestions.size(); ++s) text += (s == 0 ? "" : ", ") + CRVJsonWriter::Quoted(c.suggestions[s]);
        text += "]";
      }
      text += "}";
    }
    // An empty channel list closes as "channels": [] on the same line.
    text += m_channels.empty() ? "]\n}\n" : "\n  ]\n}\n";
    std::fputs(text.c_str(), out);
    return;
  }
  std::fprintf(out, "%-20s  %-9s  %7s  %-16s  %s\n", "KEY", "SYSTEM", "STATION", "FOUND BY", "NAME");
  for (const MappedChannel& c : m_channels) {
    std::fprintf(out, "%-20" PRIu64 "  %-9s  %7u  %-16s  %s\n", c.key, GetMediaTypeName(c.mediaType, 1),
                 static_cast<unsigned>(c.stationId), LumoMatchName(c.match), c.name.c_str());
    if (c.match != LumoMatch::Unmatched) continue;
    if (c.suggestions.empty()) {
      // "%59s" with an empty argument indents the note under its row by 59 spaces.
      std::fprintf(out, "%59s(no similar station in the guide)\n", "");
    } else {
      std::string line;
      for (const std::string& s : c.suggestions) line += (line.empty() ? "" : ", ") + s;
      std::fprintf(out, "%59sclosest in the guide: %s\n", "", line.c_str());
    }
  }
  // Skipped channels are summed with their reason named, so that the three counts add up to the
  // rows printed.
  std::fprintf(out, "\n%zu matched, %zu unmatched, %zu skipped (external inputs, other media)\n", matched, unmatched,
               skipped);
  std::fprintf(out, "Database: %s\nMap:      %s\n", database.c_str(), map.c_str());
}
