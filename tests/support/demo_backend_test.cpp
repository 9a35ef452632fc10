#include "support/demo_backend_test.h"

#include <QtTest>

void DemoBackendTest::initTestCase() {
  backend = std::make_unique<DemoBackend>();
  QVERIFY2(backend->start(), DemoBackend::kNotStarted);
}

void DemoBackendTest::init() { QVERIFY(backend->signInAfresh()); }

void DemoBackendTest::cleanupTestCase() { backend.reset(); }
