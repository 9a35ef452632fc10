#include "platform/printer_link.h"

#include "platform/bluetooth_printer_link.h"

namespace {
PrinterLink* g_installed = nullptr;
}

PrinterLink& PrinterLink::instance() {
  if (g_installed) return *g_installed;
  // Built on first use and kept for the run: its connection is never closed.
  static BluetoothPrinterLink* bluetooth = new BluetoothPrinterLink;
  return *bluetooth;
}

void PrinterLink::setInstance(PrinterLink* link) { g_installed = link; }

QCoro::Task<> requestPrinterPermissions() {
  // Desktop systems grant Bluetooth access without a runtime request.
  co_return;
}
