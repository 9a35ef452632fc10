/*
 * Connects the print screens to the saved printer and prepares their preview. printScreenPrinter()
 * bundles the permission, connect, ask, write and error-text steps as callables. Its write step
 * converts the picture to a raster job, sends it through PrintJobs and translates the link's
 * result into the screen's own.
 */
#include "services/print_screen_printer.h"

#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"

#include <QTimer>
#include <atomic>
#include <memory>

namespace {
// Converted from the drawn picture itself (no decode), band by band, off the interface thread; a
// document too tall for one raster image goes in parts.
QCoro::Task<PrintWriteEnd> writeJob(PrintPicture picture, int widthDots, QString document) {
  QCoro::Task<QByteArray> converting = EscPosRaster::convertOffThread(std::move(picture), widthDots);
  const QByteArray job = co_await converting;
  const PrinterLink::WriteEnd end = co_await PrintJobs::write(job, std::move(document));
  switch (end) {
    case PrinterLink::WriteEnd::Written: co_return PrintWriteEnd::Written;
    // Still sending is not reported as a failure, because the paper may yet come out.
    case PrinterLink::WriteEnd::StillSending: co_return PrintWriteEnd::MayStillPrint;
    case PrinterLink::WriteEnd::Failed: break;
  }
  co_return PrintWriteEnd::Failed;
}
}  // namespace

QString printErrorText(const std::exception& e) {
  // PrintFailure brings its own prefixed text; any other exception shows its what() read as UTF-8.
  if (auto* p = dynamic_cast<const PrintFailure*>(&e)) return p->text();
  return QString::fromUtf8(e.what());
}

PrintScreenPrinter printScreenPrinter(QString document) {
  // The callables run after this function has returned, so each one that needs the key holds its
  // own copy.
  return {requestPrinterPermissions,
          [](QString address) { return PrinterLink::instance().connectTo(std::move(address)); },
          [document](QWidget* screen) { return PrintJobs::mayStart(screen, document); },
          [document](PrintPicture picture, int widthDots) { return writeJob(std::move(picture), widthDots, document); },
          printErrorText};
}

PrintSettings loadPrintSettings(PrintScreenFrame& frame) {
  const PrintSettings s = PrintSettings::load();
  frame.setPrinter(s.printerAddress, s.printerName, s.widthDots());
  return s;
}

QCoro::Task<> renderPreview(PrintScreenFrame& frame, ReceiptDocument document, QString failure) {
  // The worker counts; the frame shows the count while it waits.
  auto progress = std::make_shared<std::atomic<int>>(0);
  QTimer ticker;
  ticker.setInterval(100);
  // With the frame as context, the connection ends when the frame is destroyed, so the captured
  // reference is not used after that. The shared counter stays alive for as long as the worker or
  // this callback holds it.
  QObject::connect(&ticker, &QTimer::timeout, &frame, [&frame, progress] { frame.setProgress(progress->load()); });
  ticker.start();
  QCoro::Task<DrawnDocument> drawing = ReceiptRenderer::drawOffThread(std::move(document), progress);
  // If this throws, unwinding destroys the local timer, which ends the ticks without reaching
  // stop().
  const DrawnDocument drawn = co_await frame.guard(std::move(drawing));
  ticker.stop();
  if (drawn.picture.isNull()) throw PrintFailure(failure);
  frame.setPreview(drawn.picture, drawn.png);
}
