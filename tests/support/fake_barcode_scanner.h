#pragma once
// A scanner view for tests: no camera; the test delivers captures by hand. Installing it makes
// every BarcodeScanner::create() build one.

#include "platform/barcode_scanner.h"

#include <QPointer>

class FakeBarcodeScanner final : public BarcodeScanner {
  Q_OBJECT
 public:
  explicit FakeBarcodeScanner(QWidget* parent = nullptr);
  ~FakeBarcodeScanner() override;

  static void install();    // BarcodeScanner::create() builds fakes from now on
  static void uninstall();  // back to the camera
  // The fake built last, while it lives.
  static FakeBarcodeScanner* last();
  static int liveCount();

  bool running() const { return m_running; }
  int starts() const { return m_starts; }
  // Delivers one capture as the camera would.
  void capture(const ScanCapture& codes) { Q_EMIT detected(codes); }
  void captureText(const QString& text) { capture({ScannedCode{text}}); }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  bool m_running = false;
  int m_starts = 0;
};
