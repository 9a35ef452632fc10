/*
 * Stands in for the app's barcode scanner in tests: after install(), the factory makes these
 * instead, and tests reach the newest one through last() and count those alive.
 */
#include "support/fake_barcode_scanner.h"

namespace {
// The QPointer empties when that scanner is destroyed, so last() then gives nullptr, even if an
// older one still lives.
QPointer<FakeBarcodeScanner>& lastFake() {
  static QPointer<FakeBarcodeScanner> p;
  return p;
}
int g_live = 0;
}  // namespace

FakeBarcodeScanner::FakeBarcodeScanner(QWidget* parent) : BarcodeScanner(parent) {
  setStyleSheet(QStringLiteral("background: black;"));
  lastFake() = this;
  ++g_live;
}

FakeBarcodeScanner::~FakeBarcodeScanner() { --g_live; }

void FakeBarcodeScanner::install() {
  BarcodeScanner::setFactory([](QWidget* parent) { return new FakeBarcodeScanner(parent); });
}

void FakeBarcodeScanner::uninstall() { BarcodeScanner::setFactory({}); }

FakeBarcodeScanner* FakeBarcodeScanner::last() { return lastFake().data(); }
int FakeBarcodeScanner::liveCount() { return g_live; }

void FakeBarcodeScanner::showEvent(QShowEvent* e) {
  BarcodeScanner::showEvent(e);
  // Every show counts as a start: shown, hidden and shown again makes two.
  m_running = true;
  ++m_starts;
}

void FakeBarcodeScanner::hideEvent(QHideEvent* e) {
  m_running = false;
  BarcodeScanner::hideEvent(e);
}
