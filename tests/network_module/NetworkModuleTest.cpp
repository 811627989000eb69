// libRedIviRe loads its network way from libRedIviRe_net.so beside itself. A copy
// of the library in a folder of its own shows what happens when that module is
// absent, not a library, or a library without the entry: never a crash, and the
// code that makes the wizard offer its proxy settings.
#include "epgservice/RedIviRe.h"
#include "support/text/Text.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using testsupport::Has;

namespace {

// A label longer than DNS allows fails in the resolver itself: nothing leaves the
// machine, and only a loaded module can tell this apart from no connection.
const std::string kUnknownHost = "http://" + std::string(70, 'x') + ".invalid:8470";

class NetworkModule : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumo-netmodule-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
    m_bin = fs::path(testsupport::BuiltProgram(""));
    setenv("LUMO_SERVICE_URL", kUnknownHost.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMO_SERVICE_URL");
    fs::remove_all(m_dir);
  }

  // A folder holding a copy of the library; `module` (a path, or empty for
  // none) is copied beside it as the network module.
  fs::path Folder(const std::string& name, const fs::path& module) {
    const fs::path folder = m_dir / name;
    fs::create_directories(folder);
    fs::copy_file(m_bin / "libRedIviRe.so", folder / "libRedIviRe.so");
    if (!module.empty()) fs::copy_file(module, folder / "libRedIviRe_net.so");
    return folder;
  }

  // Asks the library copy in `folder` for the target systems, twice (a failed
  // load is tried again); returns the codes, or 0xFFFFFFFF when the copy
  // cannot be used.
  std::vector<std::uint32_t> TargetsThrough(const fs::path& folder) {
    void* library = dlopen((folder / "libRedIviRe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(nullptr, library) << dlerror();
    if (!library) return {0xFFFFFFFFu};
    using Targets = std::uint32_t (*)(LUMO_SETTINGS, LUMO_TARGET*, int32_t*);
    using Close = std::uint32_t (*)();
    auto targets = reinterpret_cast<Targets>(dlsym(library, "RVEPG_GetTargetSystems"));
    auto close = reinterpret_cast<Close>(dlsym(library, "RVEPG_CloseLumo"));
    std::vector<std::uint32_t> codes;
    for (int i = 0; i < 2 && targets && close; ++i) {
      LUMO_SETTINGS settings{};
      textutil::CopyBounded(settings.szProduct, LUMO_TEXT_CHARS, "55");
      LUMO_TARGET list[RVEPG_MAX_TARGETS]{};
      int32_t count = RVEPG_MAX_TARGETS;
      codes.push_back(targets(settings, list, &count));
      close();
    }
    dlclose(library);
    return codes;
  }

  fs::path m_dir, m_bin;
};

TEST_F(NetworkModule, UnusableModuleGivesNoConnection) {
  const fs::path text = m_dir / "garbage.txt";
  std::ofstream(text) << "not a library\n";
  struct Case {
    const char* name;
    fs::path module;
  };
  const Case cases[] = {
      {"absent", {}},
      {"not-a-library", text},
      {"no-entry", m_bin / "libRedIviRe.so"},  // a real library, but not the module
  };
  const std::vector<std::uint32_t> noConnection = {RVEPG_ERR_NO_CONNECTION, RVEPG_ERR_NO_CONNECTION};
  for (const Case& c : cases) EXPECT_EQ(noConnection, TargetsThrough(Folder(c.name, c.module))) << c.name;
}

TEST_F(NetworkModule, ModuleBesideTheLibraryIsTheOneUsed) {
  const std::vector<std::uint32_t> resolverFailed = {RVEPG_ERR_CANNOT_RESOLVE, RVEPG_ERR_CANNOT_RESOLVE};
  EXPECT_EQ(resolverFailed, TargetsThrough(Folder("beside", m_bin / "libRedIviRe_net.so")));
}

} // namespace
