// The XML channel database of 10,000 generated services: loading against a bare
// pugixml parse of the same bytes from memory, saving against pugixml saving the
// same document to a file.
#include "bench/common/GeneratedDatabaseFile.h"
#include "bench/common/RatioReporter.h"
#include "channels/database/CRVChannelDatabase.h"
#include "platform/files/Files.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Services in the generated file; the fixture is built analog and in format 0 (XML).
constexpr std::size_t kServices = 10000;

using Fixture = benchsupport::GeneratedDatabaseFile;

// Built on first use and shared by all four benchmarks, so each reads and writes under the same
// temporary folder.
Fixture& Shared() {
  static Fixture fixture(kServices, true, 0, "db.xml");
  return fixture;
}

void BM_XmlLoadFromFile(benchmark::State& state) {
  Fixture& f = Shared();
  benchsupport::TimeLoadFromFile(state, f);
  state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}

void BM_PugixmlParseFromMemory(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    pugi::xml_document doc;
    // load_buffer copies the bytes, so f.bytes stays intact for the next round; the document is
    // freed at the end of each round, so its teardown is timed too.
    if (!doc.load_buffer(f.bytes.data(), f.bytes.size())) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(doc.first_child());
  }
}

void BM_XmlSaveToFile(benchmark::State& state) {
  Fixture& f = Shared();
  CRVChannelDatabase db;
  // Loaded once outside the loop with checks off; only the save is timed, and each round
  // overwrites saved.xml.
  if (db.LoadFromFile(f.file.c_str(), 0) != 0) state.SkipWithError("load failed");
  const std::string out = f.dir + "/saved.xml";
  for (auto _ : state) {
    if (db.SaveToFile(0, out.c_str()) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
}

// The same document (its whitespace kept, written raw): the same bytes.
void BM_PugixmlSaveToFile(benchmark::State& state) {
  Fixture& f = Shared();
  pugi::xml_document doc;
  // parse_ws_pcdata keeps whitespace-only text and parse_declaration keeps the declaration as a
  // node, so nothing of the file is dropped.
  if (!doc.load_buffer(f.bytes.data(), f.bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration)) {
    state.SkipWithError("parse failed");
  }
  const std::string out = f.dir + "/pugixml.xml";
  for (auto _ : state) {
    // format_raw adds no indentation and format_no_declaration adds no second declaration; the
    // parsed one is written back as it was.
    if (!doc.save_file(out.c_str(), "", pugi::format_raw | pugi::format_no_declaration)) {
      state.SkipWithError("save failed");
      break;
    }
  }
}

BENCHMARK(BM_XmlLoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSaveToFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Each row prints the ratio of the database's call to the bare library's, with a target of 2.
  benchsupport::RatioReporter reporter({
      {"LoadFromFile (XML) / pugixml parse from memory", "BM_XmlLoadFromFile", "BM_PugixmlParseFromMemory", 2.0},
      {"SaveToFile(0) / pugixml save to a file", "BM_XmlSaveToFile", "BM_PugixmlSaveToFile", 2.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
