#include "platform/barcode_scanner.h"

#include "platform/camera_barcode_scanner.h"

namespace {
BarcodeScanner::Factory& factory() {
  static BarcodeScanner::Factory f;
  return f;
}
}  // namespace

BarcodeScanner* BarcodeScanner::create(QWidget* parent) {
  if (factory()) return factory()(parent);
  return new CameraBarcodeScanner(parent);
}

void BarcodeScanner::setFactory(Factory f) { factory() = std::move(f); }
