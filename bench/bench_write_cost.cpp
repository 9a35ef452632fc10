// What a write costs the client, whatever the size of the store: each kind of write driven through
// its real screen and form against the demo backend, seeded as it ships and seeded large (10,000
// customers, 5,000 products, 200 staff users, a wallet of 1,000 movements, a customer with 500
// orders, 300 incomes). Per write: the time from the press until the form is gone and every answer
// handled, and the requests (reads before and after the write; after an unknown outcome, the reads
// that settle it). The unknown outcome's time includes the client's time-out (1.5 s).
//
// And an edit saved from deep in a long list: a product at the top of the view on page 129 of the
// large store's products list (and, to compare, on page 1), from the form's opening to the list
// showing the saved row where it stood. The list's reads after it should be what page 1 costs.

#include "support/app_process.h"
#include "support/demo_backend.h"
#include "support/list_places.h"
#include "support/page_window.h"
#include "support/widget_helpers.h"
#include "support/write_kinds.h"

#include "features/products/product_form_screen.h"
#include "features/products/products_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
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

// A product edited from the top of the view on page `deepPage` of the products list.
void productEditCost(benchmark::State& state, int deepPage) {
  DemoBackend* backend = backendOf(true);
  if (!backend || !backend->signInAfresh()) {
    state.SkipWithError(DemoBackend::kNotStarted);
    return;
  }
  constexpr int kMs = 60000;
  Navigator nav;
  auto* screen = testutil::showPage(nav, {1366, 768}, new ProductsScreen);
  kit::ListPage* page = screen->page();
  kit::RemoteList* list = page->list();
  const auto settled = [list] { return !list->loading() && !list->loadingMore(); };
  if (!testutil::waitUntil([&] { return settled() && !list->allRows().empty(); }, kMs)) {
    state.SkipWithError("the list did not load");
    return;
  }
  const int perPage = int(list->allRows().size());
  while (int(list->allRows().size()) < deepPage * perPage) {
    list->loadMore();
    if (!testutil::waitUntil(settled, kMs)) {
      state.SkipWithError("a page did not load");
      return;
    }
  }
  const int index = (deepPage - 1) * perPage + 1;  // the second row: the first of page 1 is the list's top
  if (!testutil::putAtTop(page, index, 0) || !testutil::answersHandled(kMs)) {
    state.SkipWithError("the row did not come into view");
    return;
  }
  const testutil::TopOfView place = testutil::topOfView(page);
  const qint64 id = place.id;
  static int serial = 0;
  double requests = 0, listReads = 0, writes = 0;
  int runs = 0;
  for (auto _ : state) {
    backend->clearRequests();
    screen->_openForm(id);
    ProductFormScreen* form = testutil::shownOne<ProductFormScreen>(kMs);
    if (!form || !testutil::waitUntil([form] { return form->loaded(); }, kMs)) {
      state.SkipWithError("the form did not load");
      return;
    }
    const QString name = QStringLiteral("منتج القياس %1").arg(++serial);
    form->nameField()->setText(name);
    QElapsedTimer clock;
    clock.start();
    testutil::click(form->saveButton());
    const bool shown = testutil::waitUntil(
        [&] {
          if (nav.top() != screen || !settled()) return false;
          const std::optional<Json> row = kit::rowWithId(list->allRows(), id);
          return row && json::text(json::at(*row, "productName")) == name && testutil::topOfView(page) == place;
        },
        kMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!shown || !testutil::answersHandled(kMs)) {
      state.SkipWithError("the list did not show the saved row in place");
      return;
    }
    state.SetIterationTime(seconds);
    const QStringList log = backend->requests().value_or(QStringList());
    requests += log.size();
    listReads += testutil::countStarting(log, QStringLiteral("GET /v1/store/products?"));
    writes += testutil::countStarting(log, QStringLiteral("POST "));
    ++runs;
  }
  const double n = runs ? runs : 1;
  state.counters["requests"] = requests / n;
  state.counters["list_reads"] = listReads / n;
  state.counters["writes"] = writes / n;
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
  for (const int deepPage : {1, 129}) {
    const std::string name = QStringLiteral("BM_WriteCost/product edit on page %1/large/healthy").arg(deepPage).toStdString();
    benchmark::RegisterBenchmark(name.c_str(), productEditCost, deepPage)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
