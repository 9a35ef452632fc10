#pragma once
// Answers of the instalment server for the tests, and a window against a loopback server.

#include "core/json.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QtTest>
#include <memory>

namespace instalfixture {

inline Json config(const char* invoiceNo = "INS-0007") {
  Json c = Json::parse(R"({
    "customers": [{"id": 100, "name": "أحمد الساعدي", "phone": "0770"}, {"id": "101", "name": "زينب", "phone": null}],
    "payment_types": [{"id": 1, "name": "نقد"}, {"id": "2", "name": "آجل"}],
    "vats": [{"id": 4, "name": "ضريبة", "rate": 15}, {"id": 5, "name": "مخفضة", "rate": "5"}],
    "products": [
      {"id": 1, "stock_id": 11, "productName": "ثلاجة", "productCode": "FR-1", "productSalePrice": 1000,
       "productPurchasePrice": 800, "productStock": 4},
      {"id": 2, "stock_id": "12", "productName": "غسالة", "productCode": "WM-2", "productSalePrice": "250.5",
       "productPurchasePrice": 0, "productStock": "7"},
      {"id": 3, "productName": "مروحة", "productCode": "FN-3", "productSalePrice": 40},
      {"id": 4, "productName": "مكواة", "productCode": "IR-4", "productSalePrice": 15}
    ]})");
  c["invoice_no"] = invoiceNo;
  return c;
}

using testutil::envelopeOf;

struct Fixture : testutil::ServedNavigator {
  explicit Fixture(int width = 1000, int height = 900) : ServedNavigator({width, height}) {}
};

// Runs pending layouts, so freshly drawn widgets have their geometry before a click.
inline void settle() { testutil::settleLayouts(); }

// A tap on a card inside a kinetic scroll area. The scroller follows fingers only; a mouse press
// goes straight to the card.
inline void tap(QWidget* w) {
  settle();
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }

}  // namespace instalfixture
