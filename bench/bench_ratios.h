#pragma once
// Runs the registered benchmarks, then prints the ratios between pairs of them measured in the
// same run, from processor time: on a shared, loaded machine wall time mostly measures the wait
// for a core, and absolute times move with the load where their ratios move much less.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

struct Ratio {
  std::string numerator;
  std::string denominator;
  double goal;  // at most; 0 when the ratio is only shown
  const char* what;
};

class Recorder final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      times[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // processor seconds per iteration
};

inline int runAndReport(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  std::printf("\nratios in this run:\n");
  for (const Ratio& r : ratios) {
    const auto n = recorder.times.find(r.numerator), d = recorder.times.find(r.denominator);
    if (n == recorder.times.end() || d == recorder.times.end() || d->second <= 0) continue;
    const double value = n->second / d->second;
    if (r.goal > 0)
      std::printf("  %-58s %7.2f  (goal at most %.2f: %s)\n", r.what, value, r.goal, value <= r.goal ? "met" : "NOT met");
    else
      std::printf("  %-58s %7.2f\n", r.what, value);
  }
  return 0;
}

}  // namespace benchratio
