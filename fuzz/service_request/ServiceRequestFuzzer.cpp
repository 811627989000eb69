// Any bytes as the body of any operation, as lumo-serviced reads requests and
// the client library reads answers. What is taken must encode to a body that
// reads back to the same thing.
#include "epgservice/RedIviRe.h"
#include "epgservice/wire/WireProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

using namespace epgservice;
using namespace epgservice::wire;

namespace {

template <class Result>
void CheckAnswer(std::string_view body) {
  Result first;
  if (DecodeResponse(body, first) != RVEPG_OK) return;
  const std::string encoded = EncodeResponse(first);
  Result second;
  if (DecodeResponse(encoded, second) != RVEPG_OK || EncodeResponse(second) != encoded) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Operation operation = kOperations[data[0] % std::size(kOperations)];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  Request request;
  std::string error;
  if (DecodeRequest(operation, body, request, error) == RVEPG_OK) {
    const std::string encoded = EncodeRequest(request);
    Request again;
    if (DecodeRequest(operation, encoded, again, error) != RVEPG_OK || EncodeRequest(again) != encoded) std::abort();
  } else if (error.empty()) {
    std::abort();  // every refusal says why
  }

  CheckAnswer<CodeResult>(body);
  CheckAnswer<TargetsResult>(body);
  CheckAnswer<SessionResult>(body);
  CheckAnswer<PeriodResult>(body);
  CheckAnswer<StationIdResult>(body);
  CheckAnswer<StationResult>(body);
  CheckAnswer<ChannelGuideResult>(body);
  return 0;
}
