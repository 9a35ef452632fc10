#include "services/silent_pos_printer.h"

#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"
#include "services/print_settings.h"

QCoro::Task<> SilentPosPrinter::printInvoice(RenderedReceipt receipt, QPointer<QWidget> askOn, QString document) {
  const PrintSettings settings = PrintSettings::load();
  // Only an absent address counts as "none"; an empty one is handed to the link.
  if (!settings.printerAddress) throw PrintFailure(printmsg::kNoPrinterSaved);
  co_await connectAndWrite(*settings.printerAddress, std::move(receipt), settings.widthDots(), std::move(askOn),
                           std::move(document));
}

QCoro::Task<> SilentPosPrinter::connectAndWrite(QString address, RenderedReceipt receipt, int widthDots,
                                                QPointer<QWidget> askOn, QString document) {
  const bool go = co_await PrintJobs::mayStart(std::move(askOn), document);
  if (!go) throw PrintNotSent();
  PrinterLink& link = PrinterLink::instance();
  const bool connected = co_await link.connectTo(address);
  if (!connected) throw PrintFailure(printmsg::kConnectFailed);
  const QByteArray job = co_await EscPosRaster::convertOffThread(std::move(receipt), widthDots);
  // A write the link reports as failed is a failed print, not a silent success; one still going
  // when its limit passed may yet print, and says so.
  const PrinterLink::WriteEnd end = co_await PrintJobs::write(job, std::move(document));
  if (end == PrinterLink::WriteEnd::StillSending) throw PrintFailure(printmsg::kMayStillPrint);
  if (end != PrinterLink::WriteEnd::Written) throw PrintFailure(printmsg::kWriteFailed);
}
