// What a write costs the client, whatever the size of the store: each kind of write driven through
// its real screen and form against the demo backend, seeded as it ships and seeded large (10,000
// customers, 5,000 products, 200 staff users, a wallet of 1,000 movements, a customer with 500
// orders, 300 incomes). Per write: the time from the press until the form is gone and every answer
// handled, and the requests (reads before and after the write; after an unknown outcome, the reads
// that settle it). The unknown outcome's time includes the client's time-out (1.5 s).

#include "support/app_process.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"
#include "support/write_kinds.h"

#include "ui/navigator.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

DemoBackend* backendOf(bool large) {
  static std::unique_ptr<DemoBackend> small, big;
  std::unique_ptr<DemoBackend>& one = large ? big : small;
  if (!one) {
    one = std::make_unique<DemoBackend>();
    if (!one->start(large ? QStringList{QStringLiteral("--seed-large")} : QStringList{})) one.reset();
  }
  return one.get();
}

void writeCost(benchmark::State& state, int kindIndex, bool large, bool healthy) {
  DemoBackend* backend = backendOf(large);
  if (!backend || !backend->signInAfresh()) {
    state.SkipWithError(DemoBackend::kNotStarted);
    return;
  }
  std::shared_ptr<writekinds::Kind> kind = writekinds::all()[kindIndex];
  Navigator nav;
  if (!writekinds::open(*backend, *kind, nav)) {
    state.SkipWithError("the screen did not load");
    return;
  }
  static int serial = 1000;
  writekinds::Cost sum;
  int runs = 0;
  for (auto _ : state) {
    const writekinds::Cost cost = healthy ? writekinds::healthy(*backend, *kind, nav, ++serial)
                                          : writekinds::unknown(*backend, *kind, nav, ++serial);
    if (!cost.ok) {
      backend->endFaults();
      state.SkipWithError(qPrintable(cost.failure));
      return;
    }
    state.SetIterationTime(cost.seconds);
    sum.readsBefore += cost.readsBefore;
    sum.readsAfter += cost.readsAfter;
    sum.settleReads += cost.settleReads;
    sum.screenReads += cost.screenReads;
    sum.writes += cost.writes;
    sum.log += cost.log;
    ++runs;
  }
  backend->endFaults();
  const double n = runs ? runs : 1;
  state.counters["reads_before"] = sum.readsBefore / n;
  state.counters["reads_after"] = sum.readsAfter / n;
  if (!healthy) {
    state.counters["settle_reads"] = sum.settleReads / n;
    state.counters["screen_reads"] = sum.screenReads / n;
  }
  state.counters["writes"] = sum.writes / n;
  state.counters["requests"] = sum.log.size() / n;
}

}  // namespace

int main(int argc, char** argv) {
  testutil::prepareScreenProcess();
  QApplication app(argc, argv);
  testutil::configureScreenApplication(QStringLiteral("KestrovaBench"));
  const QList<std::shared_ptr<writekinds::Kind>> kinds = writekinds::all();
  for (int i = 0; i < kinds.size(); ++i)
    for (const bool large : {false, true})
      for (const bool healthy : {true, false}) {
        const std::string name = QStringLiteral("BM_WriteCost/%1/%2/%3")
                                     .arg(kinds[i]->name, large ? QStringLiteral("large") : QStringLiteral("small"),
                                          healthy ? QStringLiteral("healthy") : QStringLiteral("unknown"))
                                     .toStdString();
        benchmark::RegisterBenchmark(name.c_str(), writeCost, i, large, healthy)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(healthy ? 5 : 2);
      }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
