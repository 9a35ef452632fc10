#include "support/test_main.h"

#include "ui/theme.h"
#include "features/startup/store_manager_app.h"

#include <QApplication>
#include <cstring>

std::vector<std::pair<const char*, testing_registry::Factory>>& testing_registry::all() {
  static std::vector<std::pair<const char*, Factory>> v;
  return v;
}

int main(int argc, char** argv) {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests talk to loopback only. A screen that opens the realtime connection without a test peer
  // would otherwise look up the built-in server's name, a lookup that may still run at exit.
  if (qEnvironmentVariableIsEmpty("KESTROVA_REALTIME_URL")) qputenv("KESTROVA_REALTIME_URL", "ws://127.0.0.1:9");
  StoreManagerApp::prepareProcess();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("KestrovaTests"));
  StoreManagerApp::configureApplication();

  // "-only Name" runs one test class; other arguments go to QTest.
  QStringList args;
  QString only;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-only") == 0 && i + 1 < argc) {
      only = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    args << QString::fromLocal8Bit(argv[i]);
  }
  int failures = 0;
  for (auto& [name, factory] : testing_registry::all()) {
    if (!only.isEmpty() && only != QLatin1String(name)) continue;
    QObject* test = factory();
    failures += QTest::qExec(test, args);
    delete test;
  }
  return failures == 0 ? 0 : 1;
}
