#include "services/print_screen_printer.h"

#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"

namespace {
// Converted from the rendered picture itself (no decode), off the interface thread; a document
// too tall for one raster image goes in parts.
QCoro::Task<PrintWriteEnd> writeJob(QImage image, QByteArray png, int widthDots, QString document) {
  QCoro::Task<QByteArray> converting =
      EscPosRaster::convertOffThread(RenderedReceipt(std::move(image), std::move(png)), widthDots, true);
  const QByteArray job = co_await converting;
  const PrinterLink::WriteEnd end = co_await PrintJobs::write(job, std::move(document));
  switch (end) {
    case PrinterLink::WriteEnd::Written: co_return PrintWriteEnd::Written;
    case PrinterLink::WriteEnd::StillSending: co_return PrintWriteEnd::MayStillPrint;
    case PrinterLink::WriteEnd::Failed: break;
  }
  co_return PrintWriteEnd::Failed;
}
}  // namespace

QString printErrorText(const std::exception& e) {
  if (auto* p = dynamic_cast<const PrintFailure*>(&e)) return p->text();
  return QString::fromUtf8(e.what());
}

PrintScreenPrinter printScreenPrinter(QString document) {
  return {requestPrinterPermissions,
          [](QString address) { return PrinterLink::instance().connectTo(std::move(address)); },
          [document](QWidget* screen) { return PrintJobs::mayStart(screen, document); },
          [document](QImage image, QByteArray png, int widthDots) {
            return writeJob(std::move(image), std::move(png), widthDots, document);
          },
          printErrorText};
}

PrintSettings loadPrintSettings(PrintScreenFrame& frame) {
  const PrintSettings s = PrintSettings::load();
  frame.setPrinter(s.printerAddress, s.printerName, s.widthDots());
  return s;
}

QCoro::Task<> renderPreview(PrintScreenFrame& frame, ReceiptDocument document, QString failure) {
  QCoro::Task<RenderedReceipt> rendering = ReceiptRenderer::renderOffThread(std::move(document), true);
  const RenderedReceipt rendered = co_await frame.guard(std::move(rendering));
  if (rendered.image.isNull() || rendered.png.isEmpty()) throw PrintFailure(failure);
  frame.setPreview(rendered.image, rendered.png);
}
