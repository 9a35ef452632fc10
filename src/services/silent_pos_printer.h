#pragma once
// Sends a rendered receipt to the saved printer with no dialog: read the settings, connect,
// convert, write. Every failure leaves as a thrown PrintFailure; the caller reports it.

#include "services/receipt_renderer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class SilentPosPrinter final {
 public:
  SilentPosPrinter() = delete;

  // Fails with "لا توجد طابعة محفوظة" when no address is stored (an empty one is tried),
  // "فشل الاتصال بالطابعة" when the link refuses, "Decode image failed" for bytes that hold no
  // image, "فشلت الكتابة إلى الطابعة" when the link reports the write failed, and
  // "قد تكون الطابعة ما زالت تطبع" when its time limit passed while the job was still flowing,
  // and PrintNotSent when an earlier job may still be printing and the question on `askOn` was
  // answered no (or there is no screen left to ask on). `document` is the PrintJobs key of what
  // the receipt prints. The conversion runs on a worker, from the receipt's picture (PNG bytes
  // alone are decoded).
  static QCoro::Task<> printInvoice(RenderedReceipt receipt, QPointer<QWidget> askOn, QString document);

  // Ask while an earlier job may still print, connect, convert at `widthDots`, write: the shared
  // tail of the silent paths.
  static QCoro::Task<> connectAndWrite(QString address, RenderedReceipt receipt, int widthDots,
                                       QPointer<QWidget> askOn, QString document);
};
