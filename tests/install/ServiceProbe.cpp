// Asks the service library that the dynamic loader picked for its target systems
// and prints where that library lives and what it answered, so a test can run it
// against an installed tree (LD_LIBRARY_PATH outranks the build's RUNPATH).
#include "epgservice/RedIviRe.h"
#include "support/text/Text.h"

#include <cstdio>
#include <dlfcn.h>

int main() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RVEPG_InitLumo), &info) == 0 || info.dli_fname == nullptr) {
    std::fprintf(stderr, "service_probe: cannot tell where the service library was loaded from\n");
    return 1;
  }
  std::printf("library %s\n", info.dli_fname);

  const std::uint32_t init = RVEPG_InitLumo();
  if (init != RVEPG_OK) {
    std::fprintf(stderr, "service_probe: RVEPG_InitLumo failed with 0x%08X\n", init);
    return 1;
  }
  LUMO_SETTINGS settings{};
  textutil::CopyBounded(settings.szProduct, LUMO_TEXT_CHARS, "55");
  LUMO_TARGET targets[RVEPG_MAX_TARGETS]{};
  int32_t count = RVEPG_MAX_TARGETS;
  const std::uint32_t code = RVEPG_GetTargetSystems(settings, targets, &count);
  RVEPG_CloseLumo();
  if (code != RVEPG_OK) {
    std::fprintf(stderr, "service_probe: RVEPG_GetTargetSystems failed with 0x%08X\n", code);
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    std::printf("target %s %s\n", textutil::Utf16ToUtf8(targets[i].szCountry).c_str(),
                textutil::Utf16ToUtf8(targets[i].szHomeWebsite).c_str());
  }
  return 0;
}
