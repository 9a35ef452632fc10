#pragma once
// Runs the registered benchmarks, then prints the ratios between pairs of them measured in the
// same run, from processor time: on a shared, loaded machine wall time mostly measures the wait
// for a core, and absolute times move with the load where their ratios move much less. With
// repetitions the ratios are of the medians; on a busy machine run them interleaved, so that both
// sides of a ratio see the same load:
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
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
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type != Run::RT_Aggregate)
        times[run.benchmark_name()] = seconds;
      else if (run.aggregate_name == "median")
        medians[run.run_name.str()] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Processor seconds per iteration: the median of the repetitions when there were some.
  std::optional<double> time(const std::string& name) const {
    for (const auto* found : {&medians, &times})
      if (const auto it = found->find(name); it != found->end()) return it->second;
    return std::nullopt;
  }

 private:
  std::map<std::string, double> times;    // each benchmark's last run
  std::map<std::string, double> medians;  // each repeated benchmark's median
};

inline int runAndReport(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  std::printf("\nratios in this run:\n");
  for (const Ratio& r : ratios) {
    const std::optional<double> n = recorder.time(r.numerator), d = recorder.time(r.denominator);
    if (!n || !d || *d <= 0) continue;
    const double value = *n / *d;
    if (r.goal > 0)
      std::printf("  %-58s %7.2f  (goal at most %.2f: %s)\n", r.what, value, r.goal, value <= r.goal ? "met" : "NOT met");
    else
      std::printf("  %-58s %7.2f\n", r.what, value);
  }
  return 0;
}

}  // namespace benchratio
