// A favourites list from and to its file, and a list of the media files of a folder.
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser.h"
#include "channels/database/MediaFileTypes.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only nonzero codes are traced: positive ones at level 7 as succeeded, negative ones at level 2
// as FAILED, printed as the unsigned 32-bit pattern, so -1 shows as 0xFFFFFFFF.
void TraceResult(const char* function, int hr) {
  if (hr == RVCH_OK) return;
  TracePrint(hr > 0 ? 7 : 2, RVDEBUG_CTX_CHANNELDB, "%s() %s with hr = 0x%08X\n", function,
             hr > 0 ? "succeeded" : "FAILED", static_cast<unsigned>(hr));
}

// Parts of a recording and the time-shift buffer are not things to play.
bool IsRecordingPart(const std::string& upperName, const std::string& upperExtension) {
  // Each entry pairs a name prefix with the one extension it applies to, compared upper-cased, so
  // "trpc0001.ts" is skipped while "TRPC0001.mp2" is not.
  static constexpr struct {
    const char* prefix;
    const char* extension;
  } kParts[] = {{"DAB_", ".MP2"}, {"TRPC", ".TS"}, {"TRPS", ".TS"}, {"TRPT", ".TS"}};
  for (const auto& p : kParts) {
    if (upperExtension == p.extension && upperName.starts_with(p.prefix)) return true;
  }
  return upperExtension == ".TS" && upperName.starts_with("TIMESHIFT");
}

// "film(1).ts" beside "film.ts": a numbered copy of a file that is listed anyway.
bool IsNumberedCopy(const fs::path& file) {
  const std::string stem = file.stem().string();
  if (stem.size() < 3 || stem.back() != ')') return false;
  const std::size_t open = stem.rfind('(');
  // The opening bracket must exist, must not start the stem, and must leave at least one character
  // before the closing one: "film()" fails because open + 2 = 6 exceeds size - 1 = 5.
  if (open == std::string::npos || open == 0 || open + 2 > stem.size() - 1) return false;
  // Everything between the brackets must be a decimal digit, so "film(v2).ts" is not treated as a
  // copy.
  for (std::size_t i = open + 1; i + 1 < stem.size(); ++i) {
    if (stem[i] < '0' || stem[i] > '9') return false;
  }
  std::string base = stem.substr(0, open);
  std::error_code ec;
  // For "film(12).ts" the base is "film", and the file is dropped only when "film.ts" exists in
  // the same folder; an error from exists counts as absent.
  if (fs::exists(file.parent_path() / (base + file.extension().string()), ec)) return true;
  // "film (1).ts" as well.
  if (!base.empty() && base.back() == ' ') {
    base.pop_back();
    // For "film (1).ts" the first check looked for "film .ts"; dropping the blank finds "film.ts".
    return fs::exists(file.parent_path() / (base + file.extension().string()), ec);
  }
  return false;
}

// A file is listed when its extension is classed as video or audio, its upper-cased name is not a
// recording part, and it is not a numbered copy of an existing file.
bool IsPlayable(const fs::path& file) {
  const std::string extension = file.extension().string();
  const std::uint32_t kind = RV_MediaFileKind(extension);
  if (kind != RV_MEDIA_VIDEO && kind != RV_MEDIA_AUDIO) return false;
  if (IsRecordingPart(textutil::ToUpperAscii(file.filename().string()), textutil::ToUpperAscii(extension))) {
    return false;
  }
  return !IsNumberedCopy(file);
}

} // namespace

int CRVChannellist::LoadFromFile(const char* fileName) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannellist::LoadFromFile", fileName);
  *this = CRVChannellist();
  // The list was reset above, so any failure returns with an empty list and no file path; a bad
  // name gives RVCH_E_ARGUMENT, no parser RVCH_E_FAIL, and parser errors pass through.
  int hr = RVCH_E_ARGUMENT;
  if (fileName != nullptr && *fileName != '\0') {
    hr = RVCH_E_FAIL;
    if (const std::unique_ptr<CRVChannelParser> parser(CreateParser(fileName)); parser != nullptr) {
      hr = parser->LoadChannellists(fileName, this);
    }
    // FilePath and LoadState are set only on success, and a file that parses but holds no channels
    // returns RVCH_EMPTY rather than RVCH_OK.
    if (hr == RVCH_OK) {
      FilePath = fileName;
      LoadState = 0;
      hr = Channels.empty() ? RVCH_EMPTY : RVCH_OK;
    }
  }
  TraceResult("CRVChannellist::LoadFromFile", hr);
  return hr;
}

int CRVChannellist::SaveToFile(int format, const char* fileName) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannellist::SaveToFile", fileName);
  // A null name falls back to the path of the last successful load; an empty result fails before
  // any parser is made.
  std::string name = fileName != nullptr ? std::string(fileName) : FilePath.str();
  if (name.empty()) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s('%s') hr = 0x%08X - FAIL\n", "CRVChannellist::SaveToFile", "",
               static_cast<unsigned>(RVCH_E_NO_FILE_NAME));
    return RVCH_E_NO_FILE_NAME;
  }
  // Format 1 gives ".json" and any other value ".xml"; the parser is then created for the renamed
  // file.
  name = CRVChannelParser::ReplaceExtension(name, format == 1 ? ".json" : ".xml");
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "szFilename = %s\n", name.c_str());
  int hr = RVCH_E_FAIL;
  if (const std::unique_ptr<CRVChannelParser> parser(CreateParser(name.c_str())); parser != nullptr) {
    hr = parser->SaveChannellists(name.c_str(), this);
  }
  TraceResult("CRVChannellist::SaveToFile", hr);
  return hr;
}

int CRVChannellist::LoadFromFolder(const char* folder, int recursive) {
  // A null or empty folder fails before the current list is touched.
  if (folder == nullptr || *folder == '\0') return RVCH_E_ARGUMENT;
  std::string currentPath;
  // The current channel is remembered by its full path because keys are renumbered when the list
  // is rebuilt; with duplicate keys the last match wins.
  for (const CRVChannel& ch : Channels) {
    if (ch.Key == CurrentChannelKey) currentPath = ch.OriginalName.str();
  }
  // Emptied before scanning, so a folder that cannot be read leaves the list empty and returns
  // RVCH_E_FILE.
  Channels.clear();

  std::vector<fs::path> files;
  std::error_code ec;
  const auto collect = [&files](const fs::directory_entry& entry) {
    std::error_code e;
    if (entry.is_regular_file(e) && IsPlayable(entry.path())) files.push_back(entry.path());
  };
  const auto options = fs::directory_options::skip_permission_denied;
  if (recursive != 0) {
    // The first iteration error ends the scan and is reported below; entries that deny permission
    // are skipped instead of failing.
    for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) collect(*it);
  } else {
    for (fs::directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) collect(*it);
  }
  if (ec) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s: %s\n", "CRVChannellist::LoadFromFolder", folder,
               ec.message().c_str());
    return RVCH_E_FILE;
  }
  // The order a directory lists its entries in is no order at all.
  std::sort(files.begin(), files.end());

  // Keys are positions after sorting, 0, 1, 2 and so on; the current key stays RV_NO_KEY unless
  // the remembered path is found again.
  CurrentChannelKey = RV_NO_KEY;
  for (const fs::path& file : files) {
    CRVChannel ch;
    ch.Name = file.filename().string();
    ch.OriginalName = file.string();
    ch.MediaType = RVDVR_MEDIATYPE_FILE;
    ch.Key = Channels.size();
    if (!currentPath.empty() && ch.OriginalName == currentPath) CurrentChannelKey = ch.Key;
    Channels.push_back(std::move(ch));
  }
  // LoadState becomes 1 here, against 0 after LoadFromFile.
  LoadState = 1;
  return Channels.empty() ? RVCH_EMPTY : RVCH_OK;
}
