/*
 * Gives a purchase test a served navigator window whose server already answers the configuration
 * request, and a fake barcode scanner installed for the life of the fixture. A test scripts its
 * other routes on `server` after construction, before it opens the screen that asks for them.
 */
#pragma once
// The purchase screens in a window against a loopback server, with a fake scanner.

#include "core/json.h"
#include "support/fake_barcode_scanner.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <memory>

namespace purchasefixture {

// Product 2 sends its purchase price as text and leaves out category, brand and two prices, so the
// readers meet both shapes.
inline Json config() {
  return Json::parse(R"({
    "suppliers": [{"id": 30, "name": "شركة الرافدين"}, {"id": 31, "name": "مؤسسة دجلة"}],
    "payment_types": [{"id": 1, "name": "نقد"}, {"id": 2, "name": "آجل"}],
    "vats": [{"id": 4, "name": "ضريبة", "rate": 15}],
    "categories": [{"id": 1, "name": "مشروبات"}], "brands": [{"id": 2, "name": "الريف"}],
    "products": [
      {"id": 1, "productName": "عصير برتقال", "productCode": "AB-77", "category_id": 1, "brand_id": 2,
       "productPurchasePrice": 100, "productSalePrice": 120, "productWholeSalePrice": 110, "productDealerPrice": 105},
      {"id": 2, "productName": "حليب", "productCode": "222", "productPurchasePrice": "7.5", "productSalePrice": 9}
    ],
    "invoice_no": "PUR-0042", "today": "2024-05-01"})");
}

using testutil::envelopeOf;

struct Fixture : testutil::ServedNavigator {
  explicit Fixture(int width = 1280, int height = 860) : ServedNavigator({width, height}) {
    FakeBarcodeScanner::install();
    server.onJson("GET", "/v1/store/pos/purchases/config", envelopeOf(config()));
  }
  ~Fixture() { FakeBarcodeScanner::uninstall(); }
};

inline void typeInto(QLineEdit* e, const QString& text) {
  // With the old text selected, `insert` replaces it instead of adding to it.
  e->selectAll();
  e->insert(text);  // as an input method delivers it (Arabic digits included)
}

}  // namespace purchasefixture
