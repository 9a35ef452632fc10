#pragma once
// A test class against the demo backend: the backend starts once for the class, and every test
// begins from fresh settings with the demo user signed in. Test classes derive from it.

#include "support/demo_backend.h"

#include <QObject>
#include <QStringList>
#include <memory>

class DemoBackendTest : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<DemoBackend> backend;
  // The backend's options (e.g. "--normalise"); none by default.
  virtual QStringList backendArgs() const { return {}; }

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanupTestCase();
};

// The same with a second backend seeded as a large store (thousands of parties, products and
// customers), started on first use. Every test ends the faults of both.
class LargeStoreTest : public DemoBackendTest {
  Q_OBJECT

 protected:
  std::unique_ptr<DemoBackend> m_large;
  // The large store with its user signed in afresh; false when it did not start.
  bool large();

 private Q_SLOTS:
  void cleanup();
};
