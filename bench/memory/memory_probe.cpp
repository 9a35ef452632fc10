// Resident memory of the app as a store manager meets it: at the sign-in screen, and after signing
// in and the dashboard loading, against the demo backend. With --long-statement, against the large
// store (--seed-large), also with the due details and then the printed statement of a party of 1,000
// invoices open: how long each takes to show, the longest the interface thread stood still meanwhile
// and what the app holds while it is open. Run through scripts/measure-memory.

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/startup/store_manager_app.h"
#include "platform/web_page.h"
#include "support/demo_backend.h"
#include "ui/navigator.h"
#include "ui/print_screen_frame.h"

#include <QCoro/QCoroTask>
#include <QScrollArea>
#include <QScrollBar>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

namespace {
void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

bool waitFor(const std::function<bool()>& ready, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (ready()) return true;
    settle(50);
  }
  return false;
}

// VmRSS and VmHWM in MiB.
QPair<double, double> residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  double rss = 0, peak = 0;
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
      if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
  }
  return {rss, peak};
}

bool mapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

void report(const char* moment) {
  const auto [rss, peak] = residentMiB();
  std::printf("%-32s resident %6.1f MiB (peak %6.1f)  web engine %s, GL %s\n", moment, rss, peak,
              mapped("libQt6WebEngineCore") ? "mapped" : "not mapped", mapped("libGLX") ? "mapped" : "not mapped");
  std::fflush(stdout);
}
}  // namespace

// The large store's party of 1,000 invoices, found by its name.
QCoro::Task<std::optional<qint64>> findLongParty() {
  const ApiResult r = co_await ApiClient::get(QStringLiteral(
      "/v1/store/parties?search=%D8%B7%D8%B1%D9%81%20%D8%A8%D8%A3%D9%84%D9%81%20%D9%81%D8%A7%D8%AA%D9%88%D8%B1%D8%A9"));
  std::optional<qint64> id;
  if (r.ok())
    for (const Json& row : envelope::payloadList(r.body()))
      if (!id) id = lenient::idOrNone(json::at(row, "id"));
  co_return id;
}

// The longest the interface thread went without running a timer of 5 ms, from now on.
class StallWatch {
 public:
  StallWatch() {
    m_clock.start();
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.elapsed();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
    m_timer.start();
  }
  qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

 private:
  QElapsedTimer m_clock;
  QTimer m_timer;
  qint64 m_last = 0;
  qint64 m_longest = 0;
};

// Opens the party's due details: how long until its invoices show, the longest stall of the
// interface thread meanwhile, what the app holds with them open, scrolled to the end and back.
int openLongDueDetails(qint64 party) {
  auto* nav = new Navigator;
  nav->resize(1280, 820);
  nav->QWidget::show();
  settle(500);
  QElapsedTimer showing;
  showing.start();
  StallWatch stalls;
  auto* screen = new DueDetailsScreen(party, QStringLiteral("طرف بألف فاتورة"));
  nav->replaceAll(screen);
  const auto invoiceShown = [&] {
    for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("invoiceNumber")))
      if (w->isVisible()) return true;
    return false;
  };
  const bool shown = waitFor([&] { return !screen->loading() && invoiceShown(); }, 240000);
  const qint64 ms = showing.elapsed();
  const qint64 stall = stalls.longest();
  if (!shown) {
    std::printf("memory probe: the due details did not show\n");
    return 1;
  }
  std::printf("due details of 1,000 invoices: shown in %.2f s, the interface thread stood still at most %lld ms, %d widgets\n",
              ms / 1000.0, static_cast<long long>(stall), int(screen->findChildren<QWidget*>().size()));
  report("with those details open");
  if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("detailsScroll"))) {
    QScrollBar* bar = scroll->verticalScrollBar();
    StallWatch scrolling;
    QElapsedTimer through;
    through.start();
    for (int step = 0; step <= 40; ++step) {
      bar->setValue(bar->maximum() * step / 40);
      settle(30);
    }
    for (int step = 40; step >= 0; step -= 4) {
      bar->setValue(bar->maximum() * step / 40);
      settle(30);
    }
    std::printf("scrolled to the end and back in %.2f s, the interface thread stood still at most %lld ms, %d widgets\n",
                through.elapsed() / 1000.0, static_cast<long long>(scrolling.longest()),
                int(screen->findChildren<QWidget*>().size()));
    report("after scrolling them");
    // KESTROVA_PROBE_SHOTS=<dir>: pictures of the details at laptop sizes, at the top, the middle
    // and the end of the rows (after the figures, so they change none).
    const QString shots = qEnvironmentVariable("KESTROVA_PROBE_SHOTS");
    if (!shots.isEmpty())
      for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
        nav->resize(size);
        for (const int at : {0, 50, 100}) {
          bar->setValue(bar->maximum() * at / 100);
          settle(300);
          bar->setValue(bar->maximum() * at / 100);
          settle(200);
          nav->grab().save(QStringLiteral("%1/due_details_long-%2x%3-%4.png").arg(shots).arg(size.width()).arg(size.height()).arg(at));
        }
      }
  }
  delete nav;
  settle(1500);
  report("after they closed");
  return 0;
}

// Opens the party's statement, waits until it is drawn, scrolls its preview to the end and back.
int openLongStatement(qint64 party) {
  auto* nav = new Navigator;
  nav->resize(1280, 820);
  nav->QWidget::show();
  auto* screen = new DueStatementPrintScreen(party);
  nav->replaceAll(screen);
  QElapsedTimer drawing;
  drawing.start();
  auto* preview = screen->findChild<PrintPreview*>();
  const bool drawn = waitFor([&] { return !screen->loading(); }, 240000) && preview && preview->hasImage();
  const qint64 ms = drawing.elapsed();
  if (!drawn) {
    std::printf("memory probe: the statement was not drawn\n");
    return 1;
  }
  settle(1000);
  if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("printScroll"))) {
    QScrollBar* bar = scroll->verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
      bar->setValue(bar->maximum() * step / 20);
      settle(50);
    }
  }
  std::printf("statement of 1,000 invoices: drawn in %.1f s, %d x %d px\n", ms / 1000.0, preview->imageSize().width(),
              preview->imageSize().height());
  report("with that statement open");
  delete nav;
  settle(1500);
  report("after it closed");
  return 0;
}

int main(int argc, char** argv) {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  StoreManagerApp::prepareProcess();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("KestrovaMemoryProbe"));
  StoreManagerApp::configureApplication();

  const bool longStatement = QCoreApplication::arguments().contains(QStringLiteral("--long-statement"));
  DemoBackend backend;
  if (!backend.start(longStatement ? QStringList{QStringLiteral("--seed-large")} : QStringList{})) {
    std::printf("memory probe: the demo backend did not start\n");
    return 1;
  }
  QTemporaryDir prefsDir;
  Preferences::instance().useFileForTests(prefsDir.filePath(QStringLiteral("prefs.ini")));
  Preferences::instance().clear();
  ApiClient::setBaseUrl(backend.apiUrl());

  auto* window = new StoreManagerApp;
  window->resize(1280, 820);
  window->show();
  if (!waitFor([&] { return window->findChild<QWidget*>(QStringLiteral("LoginScreen")) != nullptr; }, 15000)) {
    std::printf("memory probe: the sign-in screen did not open\n");
    return 1;
  }
  settle(1500);
  report("at the sign-in screen");

  // Signed in: a new window opens on the shell with the dashboard, as after a restart.
  if (!backend.signIn()) {
    std::printf("memory probe: sign-in failed\n");
    return 1;
  }
  delete window;
  window = new StoreManagerApp;
  window->resize(1280, 820);
  window->show();
  const bool loaded = waitFor(
      [&] {
        auto* screen = window->findChild<DashboardScreen*>();
        return screen && !screen->statsLoading() && !screen->bannersLoading();
      },
      20000);
  settle(2000);
  report(loaded ? "after sign-in and the dashboard" : "after sign-in (dashboard still loading)");
  delete window;
  if (!loaded) return 1;
  if (!longStatement) return 0;
  const std::optional<qint64> party = QCoro::waitFor(findLongParty());
  if (!party) {
    std::printf("memory probe: the party of 1,000 invoices is not in the store\n");
    return 1;
  }
  if (const int failed = openLongDueDetails(*party)) return failed;
  // --due-details: the details alone, without the statement after them.
  if (QCoreApplication::arguments().contains(QStringLiteral("--due-details"))) return 0;
  return openLongStatement(*party);
}
