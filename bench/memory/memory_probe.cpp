// Resident memory of the app as a store manager meets it: at the sign-in screen, and after signing
// in and the dashboard loading, against the demo backend. Run through scripts/measure-memory.

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/startup/store_manager_app.h"
#include "platform/web_page.h"
#include "support/demo_backend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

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

int main(int argc, char** argv) {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  StoreManagerApp::prepareProcess();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("KestrovaMemoryProbe"));
  StoreManagerApp::configureApplication();

  DemoBackend backend;
  if (!backend.start()) {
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
  return loaded ? 0 : 1;
}
