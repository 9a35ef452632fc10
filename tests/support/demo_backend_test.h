#pragma once
// A test class against the demo backend: the backend starts once for the class, and every test
// begins from fresh settings with the demo user signed in. Test classes derive from it.

#include "support/demo_backend.h"

#include <QObject>
#include <memory>

class DemoBackendTest : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<DemoBackend> backend;

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanupTestCase();
};
