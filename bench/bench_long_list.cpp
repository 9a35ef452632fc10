// A long list of the large store: the customers screen over the demo backend seeded large (10,000
// customers, one answer). Two measures, each on a screen of its own, one run each:
// - the scroll bar dragged from the top to its end, again while the last row is not shown (for two
//   minutes at most): the time on the interface thread until it shows, how many drags it took and
//   how many cards stand at the end;
// - a flood of 3,000 wheel steps down from the top, one after the other: the time until the
//   interface thread has handled them, and the resident memory the screen gained meanwhile.

#include "support/app_process.h"
#include "support/demo_backend.h"

#include "features/customers/customers_screen.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

namespace {

constexpr qint64 kDragBoundMs = 120000;

DemoBackend* largeStore() {
  static std::unique_ptr<DemoBackend> backend;
  if (!backend) {
    backend = std::make_unique<DemoBackend>();
    if (!backend->start({QStringLiteral("--seed-large")})) backend.reset();
  }
  return backend.get();
}

double residentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void settle() {
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

struct Screen {
  std::unique_ptr<QWidget> window;
  CustomersScreen* screen = nullptr;
  QAbstractScrollArea* area() const { return screen->page()->scrollArea(); }
};

// The customers screen in a 1280 x 800 window with every customer loaded.
std::unique_ptr<Screen> openCustomers(benchmark::State& state) {
  DemoBackend* backend = largeStore();
  if (!backend || !backend->signInAfresh()) {
    state.SkipWithError(DemoBackend::kNotStarted);
    return nullptr;
  }
  auto s = std::make_unique<Screen>();
  s->window = std::make_unique<QWidget>();
  s->window->setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(s->window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  s->screen = new CustomersScreen;
  layout->addWidget(s->screen);
  s->window->resize(1280, 800);
  s->window->show();
  QElapsedTimer waited;
  waited.start();
  while ((s->screen->loading() || s->screen->rows().size() < 10000) && waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  settle();
  if (s->screen->rows().size() < 10000) {
    state.SkipWithError("the customers did not load");
    return nullptr;
  }
  return s;
}

// Whether the card of the list's last row shows in the view.
bool lastRowShown(const Screen& s) {
  const Json& rows = s.screen->rows();
  const QString name = json::text(json::at(json::at(rows, int(rows.size()) - 1), "name"));
  QWidget* view = s.area()->viewport();
  for (QLabel* label : s.screen->findChildren<QLabel*>(QStringLiteral("cardName"))) {
    if (label->text() != name || !label->isVisible()) continue;
    if (view->rect().intersects(QRect(label->mapTo(view, QPoint(0, 0)), label->size()))) return true;
  }
  return false;
}

void BM_ScrollBarDraggedToTheEnd(benchmark::State& state) {
  std::unique_ptr<Screen> s = openCustomers(state);
  if (!s) return;
  for (auto _ : state) {
    QScrollBar* bar = s->area()->verticalScrollBar();
    int drags = 0;
    QElapsedTimer timer;
    timer.start();
    // Bounded, so that a list that cannot be scrolled to its end says how far it came.
    while (!lastRowShown(*s) && timer.elapsed() < kDragBoundMs) {
      bar->setValue(bar->maximum());
      ++drags;
      settle();
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.counters["drags"] = drags;
    state.counters["last_row_shown"] = lastRowShown(*s) ? 1 : 0;
    state.counters["cards"] = double(s->screen->findChildren<QLabel*>(QStringLiteral("cardName")).size());
  }
}
BENCHMARK(BM_ScrollBarDraggedToTheEnd)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WheelFloodFromTheTop(benchmark::State& state) {
  std::unique_ptr<Screen> s = openCustomers(state);
  if (!s) return;
  for (auto _ : state) {
    QWidget* view = s->area()->viewport();
    const double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    const QPointF at = QRectF(view->rect()).center();
    for (int step = 0; step < 3000; ++step) {
      QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(view, &wheel);
      // Each step in a turn of the event loop of its own, as a wheel spun by hand delivers them.
      QCoreApplication::processEvents();
    }
    settle();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.counters["rss_added_MB"] = residentMegabytes() - before;
    state.counters["cards"] = double(s->screen->findChildren<QLabel*>(QStringLiteral("cardName")).size());
    state.counters["scrolled_px"] = s->area()->verticalScrollBar()->value();
  }
}
BENCHMARK(BM_WheelFloodFromTheTop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  testutil::prepareScreenProcess();
  QApplication app(argc, argv);
  testutil::configureScreenApplication(QStringLiteral("KestrovaBench"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
