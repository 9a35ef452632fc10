#include "services/print_screen_printer.h"

#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"

namespace {
QCoro::Task<bool> writeJob(QByteArray png, int widthDots) {
  const QByteArray job = EscPosRaster::fromPng(png, widthDots);
  co_return co_await PrinterLink::instance().write(job);
}
}  // namespace

QString printErrorText(const std::exception& e) {
  if (auto* p = dynamic_cast<const PrintFailure*>(&e)) return p->text();
  return QString::fromUtf8(e.what());
}

PrintScreenPrinter printScreenPrinter() {
  return {[](QString address) { return PrinterLink::instance().connectTo(std::move(address)); }, writeJob,
          printErrorText};
}
