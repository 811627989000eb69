// Opening the shipped encrypted OEM.xml and filling the OEM record, measured
// against a plain pugixml parse of the same text from memory in the same run.
// Each benchmark reports x_parse: its CPU time per operation divided by the
// baseline's.
#include "settings/CSettingsOem.h"
#include "support/xml/CBlowFish.h"
#include "support/xml/CRVXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ShippedOem() {
  const char* dir = std::getenv("LUMO_BIN_DIR");
  return std::string(dir != nullptr ? dir : LUMO_DEFAULT_BIN_DIR) + "/OEM.xml";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

const std::string& PlainText() {
  static const std::string text = [] {
    const auto t = CBlowFish::DecryptFile2Bstr(ShippedOem().c_str(), RV_XmlDefaultKey().c_str());
    return t ? *t : std::string();
  }();
  return text;
}

void ParseOnce(const std::string& text) {
  pugi::xml_document doc;
  benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
}

// The baseline, measured afresh for every benchmark so both run side by side.
double BaselineNsPerParse() {
  const std::string& text = PlainText();
  constexpr int kRounds = 3000;
  for (int i = 0; i < 200; ++i) ParseOnce(text);
  const double start = ThreadCpuNs();
  for (int i = 0; i < kRounds; ++i) ParseOnce(text);
  return (ThreadCpuNs() - start) / kRounds;
}

template <class Op>
void RunWithRatio(benchmark::State& state, Op&& op) {
  if (PlainText().empty()) {
    state.SkipWithError("the shipped OEM.xml is not readable; build the lumo_oem_data target");
    return;
  }
  const double baseline = BaselineNsPerParse();
  const double start = ThreadCpuNs();
  for (auto _ : state) op();
  const double perOp = (ThreadCpuNs() - start) / static_cast<double>(state.iterations());
  state.counters["baseline_ns"] = baseline;
  state.counters["x_parse"] = perOp / baseline;
}

void BM_PugixmlParseFromMemory(benchmark::State& state) {
  RunWithRatio(state, [] { ParseOnce(PlainText()); });
}

// What every program does at start-up: the encrypted file into the record.
void BM_LoadShippedOem(benchmark::State& state) {
  CSettingsOem oem(ShippedOem().c_str());
  if (!oem.IsLoaded()) {
    state.SkipWithError("the shipped OEM.xml does not load");
    return;
  }
  RunWithRatio(state, [&] { benchmark::DoNotOptimize(oem.LoadSettings()); });
}

// The cipher's share: reading and deciphering the file (key schedule included).
void BM_DecryptShippedOem(benchmark::State& state) {
  const std::string path = ShippedOem();
  const std::string key = RV_XmlDefaultKey();
  RunWithRatio(state, [&] {
    benchmark::DoNotOptimize(CBlowFish::DecryptFile2Bstr(path.c_str(), key.c_str()));
  });
}

// The wrapper's share: parsing the plaintext and filling the record from it.
void BM_FillRecordFromPlainText(benchmark::State& state) {
  CSettingsOem oem("/nonexistent/OEM.xml");
  RunWithRatio(state, [&] {
    const RVXmlDocument doc = CRVXml::LoadXmlText(PlainText());
    benchmark::DoNotOptimize(oem.LoadFromDocument(doc));
  });
}

} // namespace

BENCHMARK(BM_PugixmlParseFromMemory);
BENCHMARK(BM_LoadShippedOem);
BENCHMARK(BM_DecryptShippedOem);
BENCHMARK(BM_FillRecordFromPlainText);
BENCHMARK_MAIN();
