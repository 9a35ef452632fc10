#pragma once
// Small helpers shared by the order tests.

#include "core/json.h"
#include "services/receipt_renderer.h"
#include "support/page_window.h"
#include "support/print_steps.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QStringList>

namespace ordertest {

using testutil::runForFailure;

inline QStringList texts(const ReceiptDocument& doc) {
  QStringList out;
  for (const ReceiptLine& l : doc.lines()) out << l.text;
  return out;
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

using testutil::envelopeOf;

// `screen` as the only page of a page stack shown at `size`, once it has loaded; nullptr when it
// does not load in time.
template <typename Screen>
Screen* openLoaded(std::unique_ptr<Navigator>& nav, QSize size, Screen* screen) {
  nav = testutil::shownNavigator(size);
  nav->replaceAll(screen);
  return testutil::waitUntil([screen] { return !screen->loading(); }) ? screen : nullptr;
}

}  // namespace ordertest
