#include "support/demo_backend_test.h"

#include <QtTest>

void DemoBackendTest::initTestCase() {
  backend = std::make_unique<DemoBackend>();
  QVERIFY2(backend->start(backendArgs()), DemoBackend::kNotStarted);
}

void DemoBackendTest::init() { QVERIFY(backend->signInAfresh()); }

void DemoBackendTest::cleanupTestCase() { backend.reset(); }

bool LargeStoreTest::large() {
  if (!m_large) {
    m_large = std::make_unique<DemoBackend>();
    if (!m_large->start({QStringLiteral("--seed-large")})) return false;
  }
  return m_large->signInAfresh();
}

// The faults, what they hold and the client's own time-out, whatever the test's outcome.
void LargeStoreTest::cleanup() {
  backend->endFaults();
  if (m_large) m_large->endFaults();
}
