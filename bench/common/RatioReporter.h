// Console output of a benchmark run plus the ratios of measured runs to their
// baselines from the same run: with --benchmark_repetitions the median counts,
// else the single run. Real time is what counts on a quiet machine; CPU time stays
// meaningful when other work shares the cores.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

struct RatioRow {
  const char* what;
  const char* measured;  // run names, "BM_Name" or "BM_Name/arg"
  const char* baseline;
  double target;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
  explicit RatioReporter(std::vector<RatioRow> rows = {})
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_rows(std::move(rows)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        Keep(name, run);
        m_medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && m_medians.count(name) == 0) {
        Keep(name, run);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioRow& row : m_rows) {
      const double real = RealNs(row.baseline), cpu = CpuNs(row.baseline);
      if (RealNs(row.measured) <= 0 || real <= 0 || cpu <= 0) continue;
      std::printf("%-42s real %6.2f  cpu %6.2f  (target <= %.1f)\n", row.what, RealNs(row.measured) / real,
                  CpuNs(row.measured) / cpu, row.target);
    }
  }

  // Nanoseconds per iteration of a kept run; 0 when there is none.
  double RealNs(const std::string& name) const { return Find(m_real, name); }
  double CpuNs(const std::string& name) const { return Find(m_cpu, name); }

private:
  static double Find(const std::map<std::string, double>& times, const std::string& name) {
    const auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second;
  }
  void Keep(const std::string& name, const Run& run) {
    const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    m_real[name] = run.GetAdjustedRealTime() * toNs;
    m_cpu[name] = run.GetAdjustedCPUTime() * toNs;
  }

  std::vector<RatioRow> m_rows;
  std::map<std::string, double> m_real;
  std::map<std::string, double> m_cpu;
  std::set<std::string> m_medians;
};

} // namespace benchsupport
