// Language files are edited by hand and by translators; any content must give
// texts, never a crash, and an unescaped text keeps the length of its value.
#include "platform/profile/Profile.h"
#include "support/localize/RVLocalize.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const RVStringModule kNoTables = {"none", nullptr, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh folder per input, so no cached file content crosses inputs.
  char folder[] = "/tmp/language_file_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  const std::string path = std::string(folder) + "/German.lng";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }

  CRVLocalizeSetup setup;
  setup.programFolder = folder;
  setup.threadLanguageId = 0x0407;
  setup.module = &kNoTables;
  setup.registerFileType = false;
  CRVLocalizeBase localize(setup);
  std::uint32_t ids[] = {0, 1, 9, 100, 1000, 1105, 0xE001, 0};
  if (size >= 2) ids[7] = data[0] | (data[1] << 8);
  for (std::uint32_t id : ids) {
    const std::string text = localize.GetString(id);
    const auto raw = platform::profile::GetValue(path, "Strings", std::to_string(id));
    if (id < 0xE000 && raw && !raw->empty() && text.size() != raw->size()) std::abort();
  }

  unlink(path.c_str());
  rmdir(folder);
  return 0;
}
