#pragma once
// Small helpers shared by the order tests.

#include "core/json.h"
#include "services/print_failure.h"
#include "services/receipt_renderer.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QStringList>

namespace ordertest {

// Runs a step to its end; the message of the PrintFailure it ended with, or empty.
inline QCoro::Task<QString> failureOf(QCoro::Task<> step) {
  try {
    co_await step;
  } catch (const PrintFailure& e) {
    co_return e.message();
  }
  co_return QString();
}

inline QString runForFailure(QCoro::Task<> step) { return QCoro::waitFor(failureOf(std::move(step))); }

inline QStringList texts(const ReceiptDocument& doc) {
  QStringList out;
  for (const ReceiptLine& l : doc.lines()) out << l.text;
  return out;
}

inline QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A full order as the server sends it: two items, a shipping company and a driver.
inline Json sampleOrder() {
  return json::parse(R"({
    "id": 1042, "order_number": "ORD-1042", "status": "shipped", "total": 100,
    "customer_name": "زينب علي", "customer_phone": "07705551234",
    "shipping_address": {"address": "بغداد، الكرادة", "city": "بغداد"},
    "shipping": {"company": "شركة البرق", "cost": 5}, "shipping_cost": 5,
    "payment_method": "الدفع عند الاستلام",
    "driver": {"name": "علي حسين", "phone": "07701234567"},
    "notes": "اتصل قبل الوصول",
    "items": [{"product": "سماعة", "qty": 2, "price": 30, "total": 60, "photo": ""},
              {"product": "شاحن", "qty": 1, "price": 30, "total": 30}]})");
}

inline Json envelopeOf(const Json& data) {
  Json answer = Json::object();
  answer["status"] = true;
  answer["message"] = "";
  answer["data"] = data;
  return answer;
}

}  // namespace ordertest
