/*
 * Converts a tune request's substream slots to and from the "PIDs" text. Both directions use one
 * table that ties each numeric stream code to a category and a subcategory. Writing walks that
 * table, so items come out grouped in row order. Reading fills free slots, sets defaults for each
 * category and then points the streams at the first video PID read.
 */
#include "channels/database/SubstreamPids.h"

#include "channels/database/JsonLanguages.h"

#include <charconv>

namespace {

struct StreamKind {
  int code;
  std::int32_t category;
  std::int32_t subCategory;
};

// Written in this row order.
constexpr StreamKind kKinds[] = {
    {0, RV_STREAM_VIDEO, 0x10001},    {13, RV_STREAM_VIDEO, 0x10002},   {1, RV_STREAM_AUDIO, 0x20001},
    {6, RV_STREAM_AUDIO, 0x20002},    {12, RV_STREAM_AUDIO, 0x20003},   {14, RV_STREAM_SUBTITLE, 0x30001},
    {2, RV_STREAM_TELETEXT, 0x40001}, {3, RV_STREAM_OTHER, 0x50001},    {4, RV_STREAM_OTHER, 0x50003},
};

const StreamKind* KindOfCode(long code) {
  for (const StreamKind& k : kKinds) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

// Parses a leading number and moves the view past it; a '-' is taken as the number's sign, so
// callers check for negative values themselves.
bool ParseNumber(std::string_view& text, long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
  return true;
}

void ApplyDefaults(RV_SUBSTREAM& s) {
  switch (s.Category) {
    case RV_STREAM_AUDIO:
      s.HasSpecialInfo = 1;
      s.Audio = {1, 0, 0};
      break;
    case RV_STREAM_SUBTITLE:
      s.HasSpecialInfo = 1;
      s.Subtitle = {0, 0, 0};
      break;
    case RV_STREAM_TELETEXT:
      s.HasSpecialInfo = 1;
      s.Teletext = {100, 0, 0, 0};
      break;
    default:
      break;
  }
}

} // namespace

std::string RV_SubstreamsToPids(const RVSubstreamSlots& slots) {
  std::string text;
  // Only the stored slots are written; a stream whose category and subcategory match no table row
  // is left out.
  const std::size_t stored = slots.StoredCount();
  for (const StreamKind& kind : kKinds) {
    for (std::size_t i = 0; i < stored; ++i) {
      const RV_SUBSTREAM& s = slots[i];
      if (s.Category != kind.category || s.SubCategory != kind.subCategory) continue;
      if (!text.empty()) text += ',';
      char number[16];
      text.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, s.StreamId).ptr - number));
      text += '-';
      text.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, kind.code).ptr - number));
      // A known language adds a third part, padded with spaces to three characters: PID 102 with
      // code 1 and language 0x0407 is written "102-1-deu".
      if (const char* code = RV_CodeFromLanguageId(s.Language); s.Language != 0 && *code != 0) {
        std::string lang = code;
        lang.resize(3, ' ');
        text += '-';
        text += lang;
      }
    }
  }
  return text;
}

void RV_SubstreamsFromPids(std::string_view pids, RVSubstreamSlots& slots) {
  std::int32_t videoPid = -1;
  while (!pids.empty()) {
    const std::size_t comma = pids.find(',');
    std::string_view item = pids.substr(0, comma);
    pids.remove_prefix(comma == std::string_view::npos ? pids.size() : comma + 1);

    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    long pid = 0, code = 0;
    if (!ParseNumber(item, pid) || item.empty() || item.front() != '-') continue;
    item.remove_prefix(1);
    if (!ParseNumber(item, code) || pid < 0 || code < 0 || pid > 0x7FFFFFFF) continue;
    const StreamKind* kind = KindOfCode(code);
    if (kind == nullptr) continue;
    std::string_view lang;
    // The language runs to the next blank or to the end of the item, so padding blanks written by
    // RV_SubstreamsToPids are dropped; any other text after the code is ignored.
    if (!item.empty() && item.front() == '-') lang = item.substr(1, item.find_first_of(" \t", 1) - 1);
    RV_SUBSTREAM* slot = slots.FirstFree();
    // Once the slots are full, the remaining items are still scanned but none is stored.
    if (slot == nullptr) continue;
    *slot = RV_SUBSTREAM{};
    slot->Category = kind->category;
    slot->SubCategory = kind->subCategory;
    slot->StreamId = static_cast<std::int32_t>(pid);
    if (!lang.empty()) slot->Language = RV_LanguageIdFromCode(lang);
    ApplyDefaults(*slot);
    if (kind->category == RV_STREAM_VIDEO && videoPid < 0) videoPid = slot->StreamId;
  }
  if (videoPid < 0) return;
  // Every slot whose category lies from RV_STREAM_VIDEO to RV_STREAM_TELETEXT gets the first video
  // PID of this text, including slots filled before this call.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const RV_SUBSTREAM& s = slots[i];
    if (s.Category >= RV_STREAM_VIDEO && s.Category <= RV_STREAM_TELETEXT) slots.At(i)->VideoId = videoPid;
  }
}
