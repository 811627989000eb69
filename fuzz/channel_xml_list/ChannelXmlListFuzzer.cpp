// An XML favourites list as anyone may have written it: loading must not crash,
// and a list that loaded writes to a file and reads back with the same channels.
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser_Xml.h"
#include "fuzz/common/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using fuzzsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CRVChannelParser_Xml parser;
  CRVChannellist list;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int hr = parser.LoadChannellistFromData(bytes, "fuzz.xml", &list);
  Require(hr == 0 || hr == -2);
  if (hr != 0) {
    Require(list.Channels.empty() && !parser.LastError().empty());
    return 0;
  }
  for (const CRVChannel& ch : list.Channels) Require(ch.CombinedKey.size() <= 48);

  const std::string path = fuzzsupport::ScratchFolder("channel_xml_list_fuzz") + "/list-" + std::to_string(getpid()) + ".xml";
  Require(list.SaveToFile(0, path.c_str()) == 0);
  CRVChannellist back;
  const int loaded = back.LoadFromFile(path.c_str());
  Require(loaded == (list.Channels.empty() ? 2 : 0));
  Require(back.Channels.size() == list.Channels.size() && back.ListKey == list.ListKey &&
          back.CurrentChannelKey == list.CurrentChannelKey);
  for (auto a = list.Channels.begin(), b = back.Channels.begin(); a != list.Channels.end(); ++a, ++b) {
    Require(a->Key == b->Key && a->LastSeen == b->LastSeen && a->Seconds == b->Seconds &&
            a->TunerequestKey == b->TunerequestKey && a->Frequency == b->Frequency);
  }
  return 0;
}
