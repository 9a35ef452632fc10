#pragma once
// Prints the receipt of one store order on the saved printer with no preview: read the settings,
// fetch the order and the store profile, draw, ask while an earlier job may still print, connect,
// write.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class OrderSilentPrinter final {
 public:
  OrderSilentPrinter() = delete;

  // Completes once the printer has taken the job. Every failure leaves as a thrown PrintFailure
  // (callers show its text()): "لا توجد طابعة محفوظة" when no address (or an empty one) is saved,
  // before any request; "فشل جلب الطلب" when the order answer's status is not true; the request's
  // own error when a request fails; the form error when the order or the profile cannot be drawn;
  // "فشل الاتصال بالطابعة" when the link refuses; "فشلت الكتابة إلى الطابعة" when the write fails;
  // PrintNotSent when an earlier job may still be printing and the question on `askOn` was
  // answered no (asked after the drawing, before connecting).
  static QCoro::Task<> printOrder(qint64 orderId, QPointer<QWidget> askOn);
};
