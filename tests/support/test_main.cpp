#include "support/test_main.h"

#include "support/bundled_fonts.h"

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
  testutil::useBundledFontsOnly();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests talk to loopback only. A screen that opens the realtime connection without a test peer
  // would otherwise look up the built-in server's name, a lookup that may still run at exit.
  if (qEnvironmentVariableIsEmpty("KESTROVA_REALTIME_URL")) qputenv("KESTROVA_REALTIME_URL", "ws://127.0.0.1:9");
  StoreManagerApp::prepareProcess();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("KestrovaTests"));
  StoreManagerApp::configureApplication();

  // "-only Name[,Name…]" runs those test classes; "-skip Name[,Name…]" all but those; other
  // arguments go to QTest.
  QStringList args;
  QStringList only;
  QStringList skip;
  for (int i = 0; i < argc; ++i) {
    const bool isOnly = std::strcmp(argv[i], "-only") == 0;
    if ((isOnly || std::strcmp(argv[i], "-skip") == 0) && i + 1 < argc) {
      (isOnly ? only : skip) = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
      continue;
    }
    args << QString::fromLocal8Bit(argv[i]);
  }
  int failures = 0;
  for (auto& [name, factory] : testing_registry::all()) {
    const QString className = QString::fromLatin1(name);
    if ((!only.isEmpty() && !only.contains(className)) || skip.contains(className)) continue;
    QObject* test = factory();
    failures += QTest::qExec(test, args);
    delete test;
  }
  return failures == 0 ? 0 : 1;
}
