#pragma once
// Sends a rendered receipt to the saved printer with no dialog: read the settings, connect,
// convert, write. Every failure leaves as a thrown PrintFailure; the caller reports it.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class SilentPosPrinter final {
 public:
  SilentPosPrinter() = delete;

  // Fails with "لا توجد طابعة محفوظة" when no address is stored (an empty one is tried),
  // "فشل الاتصال بالطابعة" when the link refuses, "Decode image failed" for bytes that hold no
  // image, and "فشلت الكتابة إلى الطابعة" when the link reports the write failed.
  static QCoro::Task<> printInvoice(QByteArray png);

  // Connect, convert at `widthDots`, write: the shared tail of the silent paths.
  static QCoro::Task<> connectAndWrite(QString address, QByteArray png, int widthDots);
};
