#include "support/test_main.h"

#include "support/app_process.h"

#include <QApplication>
#include <cstring>

std::vector<std::pair<const char*, testing_registry::Factory>>& testing_registry::all() {
  static std::vector<std::pair<const char*, Factory>> v;
  return v;
}

int main(int argc, char** argv) {
  testutil::prepareScreenProcess();
  QApplication app(argc, argv);
  testutil::configureScreenApplication(QStringLiteral("KestrovaTests"));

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
