/*
 * Serves canned JSON for the sale screen's requests and keeps the objects a test needs alive
 * together. The constructor registers the routes first and only then builds the window and shows
 * the screen, so the requests it sends find an answer. The config, stock and sale routes read
 * their answer members at request time, so a test can swap a reply between two requests. The reply
 * for saved sale 9 is fixed at construction. Tests normally construct the fixture, wait on
 * loaded(), then drive the widgets under root().
 */
#pragma once
// A counter sale in a window against a loopback server, with a fake printer and scanner.

#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/pos/pos_sale_screen.h"
#include "support/fake_barcode_scanner.h"
#include "support/fake_printer_link.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QPointer>
#include <memory>

namespace posfixture {

// The products differ on purpose: null and set stock_id, null category and brand, and a price sent
// as the string "5" instead of a number. Product 3 has productStock 0 here while batches(3) lists
// stock, so the two sources disagree.
inline Json saleConfig() {
  return Json::parse(R"({
    "customers": [{"id": 7, "name": "علي حسن", "phone": "0770111"}, {"id": 8, "name": "مريم", "phone": ""}],
    "payment_types": [{"id": 1, "name": "نقد"}, {"id": 2, "name": "بطاقة"}],
    "vats": [{"id": 4, "name": "ضريبة", "rate": 10}],
    "shipping_companies": [{"id": 3, "name": "السريع", "cost": 250}],
    "drivers": [{"id": 5, "name": "كاظم", "phone": "0780"}],
    "categories": [{"id": 1, "name": "مشروبات"}],
    "brands": [{"id": 1, "name": "الريف"}],
    "products": [
      {"id": 1, "stock_id": null, "productName": "عصير برتقال", "productCode": "111", "category_id": 1, "brand_id": 1,
       "productSalePrice": 10, "productWholeSalePrice": 0, "productDealerPrice": 8, "productStock": 3, "photo": null},
      {"id": 2, "stock_id": 20, "productName": "حليب", "productCode": "222", "category_id": null, "brand_id": null,
       "productSalePrice": "5", "productWholeSalePrice": 4, "productDealerPrice": 0, "productStock": 50, "photo": null},
      {"id": 3, "stock_id": 30, "productName": "جبنة بيضاء", "productCode": "333", "category_id": 1, "brand_id": null,
       "productSalePrice": 20, "productWholeSalePrice": 18, "productDealerPrice": 15, "productStock": 0, "photo": null}
    ],
    "invoice_no": "INV-0042",
    "today": "2024-05-01"
  })");
}

// Product 1 has no batches, product 2 has one and any other id gets the pair of product 3. Batch
// 21 costs 6 where the config says 5, and batch 32 costs 22.5 where it says 20, so a test can tell
// which price was used.
inline Json batches(int productId) {
  if (productId == 1) return Json::array();
  if (productId == 2)
    return Json::parse(R"([{"id": 21, "batch_no": "B-2", "productStock": 9, "productSalePrice": 6,
                            "productWholeSalePrice": 0, "productDealerPrice": 0, "productPurchasePrice": 3}])");
  return Json::parse(R"([{"id": 31, "batch_no": "B-31", "productStock": 4, "productSalePrice": 20,
                          "productWholeSalePrice": 18, "productDealerPrice": 15, "productPurchasePrice": 12},
                         {"id": 32, "batch_no": "B-32", "productStock": "7", "productSalePrice": 22.5,
                          "productWholeSalePrice": 19, "productDealerPrice": 16, "productPurchasePrice": 13}])");
}

// The amounts agree with each other and with batch B-32: 2 x 22.5 = 45.0, less the discount of 2
// gives 43.0, all of it paid, so nothing is due. Keep them in step when changing one.
inline Json savedSale() {
  return Json::parse(R"({"id": 9, "invoiceNumber": "INV-0042", "saleDate": "2024-05-01", "customer_name": null,
    "customer_phone": null, "payment_type": "نقد", "subtotal": 45.0, "vat_amount": 0, "discountAmount": 2,
    "shipping_charge": null, "totalAmount": 43.0, "paidAmount": 43.0, "dueAmount": 0, "change_amount": 0,
    "note": null, "driver": null, "shipping_company": null,
    "items": [{"name": "جبنة بيضاء", "code": "333", "qty": 2, "price": 22.5, "total": 45.0, "batch_no": "B-32"}]})");
}

// The route handlers capture this, so the fixture must stay where it was constructed. Members are
// destroyed in reverse order, which takes the window down before the server declared above it.
struct Fixture {
  TestServer server;
  FakePrinterLink printer;
  std::unique_ptr<Navigator> window;
  QPointer<PosSaleScreen> screen;

  // Answers the tests may change at any time.
  ScriptedAnswer configAnswer = ScriptedAnswer::json(Json{{"status", true}, {"message", ""}, {"data", saleConfig()}});
  // A function rather than a fixed answer, because the reply depends on the product asked for.
  std::function<ScriptedAnswer(int productId)> stocksAnswer = [](int id) {
    return ScriptedAnswer::json(Json{{"status", true}, {"data", {{"stocks", batches(id)}}}});
  };
  // The sale_id of 9 matches the route and the id of savedSale(); another id here needs its own
  // GET route.
  ScriptedAnswer saleAnswer = ScriptedAnswer::json(Json{{"status", true}, {"message", "ok"}, {"data", {{"sale_id", 9}}}});

  explicit Fixture(int width = 1280, int height = 820) {
    testutil::resetApp(&server);
    FakeBarcodeScanner::install();
    server.onHandler("GET", "/v1/store/pos/config", [this](const RecordedRequest&) { return configAnswer; });
    // The product id is the last path segment: /v1/store/stocks/3 calls stocksAnswer(3).
    server.onPrefix("GET", "/v1/store/stocks/", [this](const RecordedRequest& r) {
      return stocksAnswer(r.path.section('/', -1).toInt());
    });
    server.onHandler("POST", "/v1/store/pos/sales", [this](const RecordedRequest&) { return saleAnswer; });
    server.onJson("GET", "/v1/store/pos/sales/9", Json{{"status", true}, {"data", savedSale()}});
    server.onJson("GET", "/store/config", Json{{"status", true}, {"business", {{"name", "متجر الاختبار"}}}});
    window = std::make_unique<Navigator>();
    screen = testutil::showPage(*window, {width, height}, new PosSaleScreen);
  }
  // The body runs before the members are destroyed, so the fake scanner is uninstalled while the
  // window still exists.
  ~Fixture() { FakeBarcodeScanner::uninstall(); }

  // A screen that has been destroyed reads as null through the QPointer and counts as not loaded,
  // so the wait does not touch a dangling pointer.
  bool loaded() { return testutil::waitUntil([this] { return screen && !screen->state().loading; }); }
  QWidget* root() const { return window.get(); }
  void savePrinter() { Preferences::instance().setText(QStringLiteral("preferred_printer_mac"), QStringLiteral("AA:BB")); }
};

}  // namespace posfixture
