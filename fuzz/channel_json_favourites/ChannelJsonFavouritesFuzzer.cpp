// A JSON favourites file as anyone may have written it: loading must not crash,
// fills at most the lists it was given, and every channel's keys come from the
// combined key it read.
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser_Json.h"
#include "channels/database/ChannelKeys.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CRVChannelParser_Json parser;
  CRVChannellist lists[3];
  const std::string text(reinterpret_cast<const char*>(data), size);
  parser.LoadChannellistsFromText(text, "fuzz.json", lists, 2);
  if (!lists[2].Channels.empty() || !lists[2].ListName.empty()) std::abort();
  for (int i = 0; i < 2; ++i) {
    for (const CRVChannel& ch : lists[i].Channels) {
      if (ch.CombinedKey.size() > 48) std::abort();
      std::uint64_t key = 0;
      if (ch.CombinedKey.size() == 48 && ParseHexKey(ch.CombinedKey.substr(32, 16), key) && key != ch.TunerequestKey)
        std::abort();
    }
  }
  return 0;
}
