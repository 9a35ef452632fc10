#include "core/api_client.h"
#include "support/product_answers.h"
#include "delivery_test_util.h"
#include "features/orders/create_order_screen.h"
#include "features/orders/orders_screen.h"
#include "support/demo_backend_test.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/entry/product_grid.h"
#include "features/orders/create_order_state.h"
#include "support/test_main.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/fields.h"
#include "core/preferences.h"
#include "support/fake_barcode_scanner.h"
#include "support/fake_printer_link.h"
#include "support/test_server.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace delivery_test;

namespace {
const QString kConfig = QStringLiteral("/v1/store/admincheckout");
const QString kSubmit = QStringLiteral("/v1/store/admincheckout/submit");

Json product(int id, const char* name, const char* code, double sale, double wholesale, double dealer, double stock = 10) {
  return Json{{"id", id}, {"productName", name}, {"productCode", code}, {"category_id", id % 2 ? 1 : 2}, {"brand_id", 5},
              {"productSalePrice", sale}, {"productWholeSalePrice", wholesale}, {"productDealerPrice", dealer}, {"productStock", stock}};
}

Json configData() {
  return Json{
      {"customers", Json::array({Json{{"id", 11}, {"name", "مريم"}, {"phone", "0771"},
                                      {"shipping_address", Json{{"address", "شارع فلسطين"}, {"city", "بغداد"}, {"state", "الرصافة"}}}},
                                 Json{{"id", 12}, {"name", "زيد"}}})},
      {"payment_methods", Json::array({Json{{"id", 1}, {"name", "نقداً عند الاستلام"}}})},
      {"shipping_companies", Json::array({Json{{"id", 4}, {"name", "النسر"}, {"cost", 25}}, Json{{"id", 5}, {"name", "البرق"}, {"cost", "30"}}})},
      {"drivers", Json::array({Json{{"id", 8}, {"name", "علي"}}})},
      {"categories", Json::array({Json{{"id", 1}, {"name", "مشروبات"}}})},
      {"brands", Json::array()},
      {"products", Json::array({product(101, "عصير برتقال", "ABC", 10.5, 9, 0, 3), product(102, "ماء", "W-1", 4, 0, 3.5)})}};
}

CreateOrderState loadedState() {
  CreateOrderState s;
  s.applyConfig(CheckoutConfig::fromData(configData()));
  return s;
}
const SaleProductRow& juice(const CreateOrderState& s) { return s.config.products[0]; }
Json batch(int id, double sale, double dealer = 0) {
  return Json{{"id", id}, {"batch_no", "B" + std::to_string(id)}, {"productStock", 7}, {"productSalePrice", sale},
              {"productWholeSalePrice", 0}, {"productDealerPrice", dealer}};
}

// Types text as the user would (QTest's key clicks know only ASCII).
void type(QLineEdit* field, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
}

QCoro::Task<std::optional<QString>> okPrint(qint64) { co_return std::nullopt; }

}  // namespace

class CreateOrderTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    server->onJson("GET", kConfig, Json{{"status", true}, {"data", configData()}});
    // The store's orders, read just before an order goes (nothing goes when that read fails).
    server->onJson("GET", "/v1/store/orders", Json{{"status", true}, {"data", Json::array()}});
  }
  void cleanup() {
    server.reset();
    CreateOrderScreen::setOrderPrinter({});
  }

  void loadChoosesFirstEntriesAndCompanyCost() {
    CreateOrderState s = loadedState();
    QCOMPARE(s.customerId, std::optional<qint64>(11));
    QCOMPARE(s.paymentMethodId, std::optional<qint64>(1));
    QCOMPARE(s.shippingFee, QStringLiteral("25.00"));
    QVERIFY(s.address.isEmpty());  // the first customer's address is not copied
    QVERIFY(!s.hasUnsavedWork());  // the fee filled in from the company is no work of the user
    s.chooseShippingCompany(5);
    QCOMPARE(s.shippingFee, QStringLiteral("30.00"));
    QVERIFY(!s.hasUnsavedWork());
    s.shippingFee = QStringLiteral("30");  // the same fee typed again
    QVERIFY(!s.hasUnsavedWork());
    s.shippingFee = QStringLiteral("35");
    QVERIFY(s.hasUnsavedWork());
    s.chooseShippingCompany(5);

    s.chooseCustomer(11);
    QCOMPARE(s.address, QStringLiteral("شارع فلسطين"));
    QCOMPARE(s.province, QStringLiteral("الرصافة"));
    QCOMPARE(s.country, QStringLiteral("العراق"));
    s.country = QStringLiteral("الأردن");
    s.chooseCustomer(12);  // no shipping address: the fields stay
    QCOMPARE(s.address, QStringLiteral("شارع فلسطين"));
    QCOMPARE(s.country, QStringLiteral("الأردن"));
    // A refresh chooses the first customer again and keeps the fields.
    s.applyConfig(CheckoutConfig::fromData(configData()));
    QCOMPARE(s.customerId, std::optional<qint64>(11));
    QCOMPARE(s.address, QStringLiteral("شارع فلسطين"));

    CreateOrderState empty;
    empty.applyConfig(CheckoutConfig::fromData(Json{{"customers", nullptr}}));
    QVERIFY(!empty.customerId);
    QCOMPARE(empty.shippingFee, QStringLiteral("0"));
  }

  void cartLinesKeepTheirPriceTypes() {
    CreateOrderState s = loadedState();
    s.priceMode = PriceMode::Dealer;
    s.cart._addToCart(juice(s), s.priceMode);  // dealer 0: the sale price, type "sale"
    s.cart._addBatchToCart(juice(s), batch(900, 11), s.priceMode);  // batch dealer 0: sale price, type "dealer"
    s.cart._addBatchToCart(juice(s), batch(900, 11), s.priceMode);
    QCOMPARE(s.cart.size(), 2);
    QCOMPARE(json::dump(s.cart.lines()[0]),
             QByteArray(R"({"product_id":101,"stock_id":null,"name":"عصير برتقال","salePrice":10.5,"wholesalePrice":9.0,"dealerPrice":0.0,"priceType":"sale","price":10.5,"qty":1.0})"));
    QCOMPARE(json::text(json::at(s.cart.lines()[1], "priceType")), QStringLiteral("dealer"));
    QCOMPARE(OrderCart::linePrice(s.cart.lines()[1]), 11.0);
    QCOMPARE(OrderCart::lineQty(s.cart.lines()[1]), 2.0);
    s.cart.changeRowPriceType(0, PriceMode::Dealer);
    QCOMPARE(json::text(json::at(s.cart.lines()[0], "priceType")), QStringLiteral("dealer"));
    QCOMPARE(OrderCart::linePrice(s.cart.lines()[0]), 10.5);
    s.cart.changeRowPriceType(0, PriceMode::Wholesale);
    QCOMPARE(OrderCart::linePrice(s.cart.lines()[0]), 9.0);
  }

  void productCardActsOnTheFirstLine() {
    CreateOrderState s = loadedState();
    const auto& products = s.config.products;
    s.cart._changeCartQtyByProductId(102, -1, products, s.priceMode);  // no line: nothing
    QVERIFY(s.cart.isEmpty());
    s.cart._changeCartQtyByProductId(101, 1, products, s.priceMode);  // a batch-less line
    s.cart._addBatchToCart(juice(s), batch(900, 11), s.priceMode);
    s.cart.changeRowQty(1, 1);
    QCOMPARE(s.cart._getCartQtyForProduct(101), 1.0);
    s.cart._changeCartQtyByProductId(101, 1, products, s.priceMode);
    QCOMPARE(s.cart._getCartQtyForProduct(101), 2.0);
    QCOMPARE(OrderCart::lineQty(s.cart.lines()[1]), 2.0);
    s.cart._changeCartQtyByProductId(101, -1, products, s.priceMode);
    s.cart._changeCartQtyByProductId(101, -1, products, s.priceMode);
    // The first line went; the card now shows the batch line.
    QCOMPARE(s.cart.size(), 1);
    QCOMPARE(s.cart._getCartQtyForProduct(101), 2.0);
  }

  void filterAndTotals() {
    CreateOrderState s = loadedState();
    s._filterProducts(QStringLiteral("  ab "));
    QCOMPARE(s.shown, (std::vector<int>{0}));
    s.categoryId = 2;
    s._filterProducts(QString());
    QCOMPARE(s.shown, (std::vector<int>{1}));

    s.cart._addToCart(juice(s), PriceMode::Sale, 2);
    s.cart._addToCart(s.config.products[1], PriceMode::Sale);
    s.shippingFee = QStringLiteral("5");
    QCOMPARE(s.subtotal(), 25.0);
    QCOMPARE(s.total(), 30.0);
    // A fee that does not read, or a negative one, is refused: it counts for nothing and blocks the save.
    for (const char* fee : {"abc", "-5", "12,5", "1e3", "999999999999999999999999"}) {
      s.shippingFee = QString::fromUtf8(fee);
      QCOMPARE(s.total(), 25.0);
      QVERIFY(!s.totals().shippingReason.isEmpty());
      QCOMPARE(s.saveBlocker(), std::optional<QString>(entryamount::markedText()));
    }
    s.shippingFee = QStringLiteral("٥٫٢٥");
    QCOMPARE(s.total(), 30.25);
    QVERIFY(!s.saveBlocker());
  }

  void checksComeInOrder() {
    CreateOrderState s;
    QCOMPARE(s.saveBlocker(), std::optional<QString>(QStringLiteral("أضف منتجات أولاً")));
    s = loadedState();
    s.cart._addToCart(juice(s), s.priceMode);
    s.customerId.reset();
    QCOMPARE(s.saveBlocker(), std::optional<QString>(QStringLiteral("اختر العميل")));
    s.customerId = 11;
    s.paymentMethodId.reset();
    QCOMPARE(s.saveBlocker(), std::optional<QString>(QStringLiteral("اختر طريقة الدفع")));
  }

  // Through the widgets: load, batch sheet, card plus, save with its exact body, the dialog,
  // the silent print and the reset.
  void enterAndSaveAnOrder() {
    server->onPrefix("GET", "/v1/store/stocks/", [](const RecordedRequest& r) {
      if (r.path.endsWith("/101"))
        return ScriptedAnswer::json(Json{{"status", true}, {"data", Json{{"stocks", Json::array({batch(1, 10), batch(2, 12), batch(3, 13)})}}}});
      return ScriptedAnswer::json(Json{{"status", true}, {"data", Json{{"stocks", Json::array()}}}});
    });
    server->onJson("POST", kSubmit, Json{{"status", true}, {"order_id", 77.0}});
    Window w(1300, 900);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    QVERIFY(screen->twoColumns());
    QCOMPARE(screen->grid()->columns(), 4);
    QCOMPARE(screen->grid()->cellHeight(), 270);
    QCOMPARE(screen->customerBox()->itemText(0), QStringLiteral("مريم (0771)"));
    QCOMPARE(screen->customerBox()->itemText(1), QStringLiteral("زيد"));
    QCOMPARE(screen->feeField()->text(), QStringLiteral("25.00"));
    QCOMPARE(screen->driverBox()->itemText(0), QStringLiteral("بدون سائق"));

    testutil::click(screen->saveButton());
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("أضف منتجات أولاً")});

    // A tap on the juice card: three batches, the sheet lists them in order.
    const QRect cell0 = screen->grid()->visualRect(screen->grid()->model()->index(0, 0));
    QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, screen->grid()->geometry(cell0).picture.center());
    BottomSheet* sheet = openSheet(&w.widget);
    QVERIFY(sheet);
    const auto tiles = sheet->findChildren<QPushButton*>(QStringLiteral("batchTile"));
    QCOMPARE(tiles.size(), 3);
    QVERIFY(tiles.at(1)->text().startsWith(QStringLiteral("Batch: B2")));
    testutil::click(tiles.at(1));
    QVERIFY(testutil::waitUntil([&] { return screen->state().cart.size() == 1; }));

    // The water card's plus adds a batch-less line.
    const QRect cell1 = screen->grid()->visualRect(screen->grid()->model()->index(1, 0));
    QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, screen->grid()->geometry(cell1).plus.center());
    QCOMPARE(screen->state().cart.size(), 2);

    testutil::choose(screen->driverBox(), 1);
    type(screen->addressField(), QStringLiteral(" حي الجامعة "));
    screen->feeField()->clear();
    QTest::keyClicks(screen->feeField(), QStringLiteral("5"));
    testutil::click(screen->saveButton());
    QVERIFY(server->waitFor("POST", kSubmit, 1));
    // Just before it went, the store's orders of its customer were read: an order the server may
    // store without answering is found later only among those new since.
    const QList<RecordedRequest>& all = server->requests();
    const auto at = [&](const QString& path) {
      for (int i = 0; i < all.size(); ++i)
        if (all[i].path.endsWith(path)) return i;
      return -1;
    };
    QVERIFY(at("/v1/store/orders") >= 0 && at("/v1/store/orders") < at(kSubmit));
    QCOMPARE(server->requestsTo("GET", "/v1/store/orders").size(), 1);
    QCOMPARE(server->requestsTo("GET", "/v1/store/orders").first().query.queryItemValue("search"), QStringLiteral("0771"));
    QCOMPARE(server->requestsTo("POST", kSubmit).at(0).body,
             QByteArray(R"({"customer_id":11,"payment_method_id":1,"shipping_company_id":4,"driver_id":8,)"
                        R"("address":" حي الجامعة ","city":"","province":"","country":"العراق","notes":"","shipping_cost":5.0,)"
                        R"("items":[{"product_id":101,"stock_id":2,"qty":1.0,"price":12.0,"price_type":"sale"},)"
                        R"({"product_id":102,"stock_id":null,"qty":1.0,"price":4.0,"price_type":"sale"}]})"));

    QDialog* dialog = openDialog(QStringLiteral("orderSuccessDialog"));
    QVERIFY(dialog);
    QVERIFY(testutil::hasText(dialog, QStringLiteral("رقم الطلب: 77")));
    // Reset behind the dialog; the button still reads "saving".
    QVERIFY(screen->state().cart.isEmpty());
    QVERIFY(screen->addressField()->text().isEmpty());
    QCOMPARE(screen->feeField()->text(), QStringLiteral("0"));
    QCOMPARE(screen->state().driverId, std::optional<qint64>(8));
    QCOMPARE(screen->saveButton()->text(), QStringLiteral("جارٍ الحفظ..."));
    QVERIFY(!screen->saveButton()->isEnabled());

    // No printer saved yet: the failure shows and the dialog stays for another try.
    testutil::click(testutil::findButton(dialog, QStringLiteral("طباعة صامتة")));
    QVERIFY(testutil::waitUntil([&] {
      return testutil::toastTexts().contains(QStringLiteral("🔴 فشلت الطباعة: Exception: لا توجد طابعة محفوظة"));
    }));
    QVERIFY(testutil::waitUntil([&] { return testutil::findButton(dialog, QStringLiteral("طباعة صامتة"))->isEnabled(); }));
    {
      // The printer may still be printing an earlier job: the question is asked on this dialog,
      // and "إلغاء" sends nothing and reports no failure.
      FakePrinterLink link;
      link.bytesQueued = true;
      Preferences::instance().setText(QStringLiteral("preferred_printer_mac"), QStringLiteral("AA:BB"));
      server->onJson("GET", "/v1/store/orders/77", Json{{"status", true}, {"data", {{"items", Json::array()}}}});
      server->onJson("GET", "/store/config", Json{{"business", {{"name", "متجر"}}}});
      testutil::clearToasts();
      testutil::click(testutil::findButton(dialog, QStringLiteral("طباعة صامتة")));
      QDialog* question = testutil::waitConfirm();
      QVERIFY(question && question->parentWidget() == dialog);
      QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
      QVERIFY(testutil::waitUntil([&] { return testutil::findButton(dialog, QStringLiteral("طباعة صامتة"))->isEnabled(); }));
      QVERIFY(link.jobs.isEmpty());
      QVERIFY(testutil::toastTexts().isEmpty());
    }
    bool printed = false;
    CreateOrderScreen::setOrderPrinter([&printed](qint64 id) -> QCoro::Task<std::optional<QString>> {
      printed = id == 77;
      return okPrint(id);
    });
    testutil::click(testutil::findButton(dialog, QStringLiteral("طباعة صامتة")));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(QStringLiteral("🟢 تمت الطباعة")); }));
    QVERIFY(printed);
    QVERIFY(dialog->isVisible());
    testutil::click(testutil::findButton(dialog, QStringLiteral("إغلاق")));
    QVERIFY(testutil::waitUntil([&] { return screen->saveButton()->isEnabled(); }));
    QCOMPARE(screen->saveButton()->text(), QStringLiteral("إنشاء الطلب"));
  }

  // Choices run on the user's pick, also of the entry already shown: after a saved order the same
  // company refills the fee and the same customer fills the address again.
  void repickedChoicesRunAgain() {
    server->onJson("POST", kSubmit, Json{{"status", true}, {"order_id", 78}});
    Window w(1300, 900);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    QCOMPARE(testutil::doublyMirroredRows(&w.widget), QStringList());
    testutil::choose(screen->customerBox(), 0);
    QCOMPARE(screen->addressField()->text(), QStringLiteral("شارع فلسطين"));
    QCOMPARE(screen->cityField()->text(), QStringLiteral("بغداد"));
    QCOMPARE(screen->provinceField()->text(), QStringLiteral("الرصافة"));
    testutil::choose(screen->companyBox(), 1);
    QCOMPARE(screen->feeField()->text(), QStringLiteral("30.00"));
    screen->productPlus(1);
    testutil::click(screen->saveButton());
    QDialog* dialog = openDialog(QStringLiteral("orderSuccessDialog"));
    QVERIFY(dialog);
    testutil::click(testutil::findButton(dialog, QStringLiteral("إغلاق")));
    QVERIFY(testutil::waitUntil([&] { return screen->saveButton()->isEnabled(); }));
    QCOMPARE(screen->feeField()->text(), QStringLiteral("0"));
    QCOMPARE(screen->companyBox()->currentText(), QStringLiteral("البرق"));
    QVERIFY(screen->addressField()->text().isEmpty());

    testutil::choose(screen->companyBox(), 1);
    QCOMPARE(screen->feeField()->text(), QStringLiteral("30.00"));
    QVERIFY(testutil::hasText(&w.widget, QStringLiteral("شحن: 30.00")));
    testutil::choose(screen->customerBox(), 0);
    QCOMPARE(screen->addressField()->text(), QStringLiteral("شارع فلسطين"));
    screen->productPlus(1);
    testutil::click(screen->saveButton());
    QVERIFY(server->waitFor("POST", kSubmit, 2));
    const Json body = server->requestsTo("POST", kSubmit).at(1).json();
    QCOMPARE(lenient::number(json::at(body, "shipping_cost")), 30.0);
    QCOMPARE(json::text(json::at(body, "address")), QStringLiteral("شارع فلسطين"));
  }

  // A scanned code adds its product at the price mode in force; an unknown code changes nothing.
  void barcodeAddsTheProduct() {
    Window w(1300, 900);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    FakeBarcodeScanner::install();
    testutil::choose(screen->priceModeBox(), 2);  // dealer
    auto scan = [&](const QString& code) {
      testutil::click(qobject_cast<QAbstractButton*>(screen->findChild<QToolButton*>(QStringLiteral("productsScan"))));
      QVERIFY(testutil::waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
      FakeBarcodeScanner::last()->captureText(code);
    };
    scan(QStringLiteral("W-1"));
    QVERIFY(testutil::waitUntil([&] { return screen->state().cart.size() == 1; }));
    QVERIFY(testutil::toastTexts().contains(QStringLiteral("تم إضافة المنتج بواسطة الباركود")));
    QCOMPARE(OrderCart::linePrice(screen->state().cart.lines()[0]), 3.5);
    QVERIFY(testutil::hasText(&w.widget, QStringLiteral("الإجمالي: 28.50")));  // 3.50 + fee 25.00
    testutil::clearToasts();
    scan(QStringLiteral("w-1"));  // codes match exactly
    QVERIFY(testutil::waitUntil([] {
      return testutil::toastTexts().contains(QStringLiteral("لم يتم العثور على منتج بهذا الباركود"));
    }));
    QCOMPARE(screen->state().cart.size(), 1);
    FakeBarcodeScanner::uninstall();
  }

  // A refused or failed configuration leaves empty choices and says so; a refresh recovers.
  void refusedConfiguration_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << 200 << QByteArray(R"({"status":false,"message":"x"})") << "فشل تحميل بيانات الطلب";
    QTest::newRow("no data") << 200 << QByteArray(R"({"status":true})") << "فشل الاتصال بالخادم";
    QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})") << "فشل الاتصال بالخادم";
  }
  void refusedConfiguration() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, toast);
    ScriptedAnswer next = ScriptedAnswer::raw(answer, status, "application/json");
    server->onHandler("GET", kConfig, [&next](const RecordedRequest&) { return next; });
    Window w(1300, 900);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(toast); }));
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    QCOMPARE(screen->customerBox()->count(), 0);
    QVERIFY(testutil::hasText(&w.widget, QStringLiteral("لا توجد منتجات مطابقة")));
    testutil::click(screen->saveButton());
    QVERIFY(testutil::toastTexts().contains(QStringLiteral("أضف منتجات أولاً")));

    next = ScriptedAnswer::json(Json{{"status", true}, {"data", configData()}});
    testutil::click(testutil::findButton(&w.widget, QStringLiteral("تحديث")));
    QVERIFY(testutil::waitUntil([&] { return screen->customerBox()->count() == 2 && !screen->state().loading; }));
    QCOMPARE(screen->grid()->model()->rowCount(), 2);
  }

  // The grid takes its columns from the window's width and lays that many out side by side, and
  // the cards show their caption whole.
  void gridColumnsByWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("900") << 900 << 2;
    QTest::newRow("1000") << 1000 << 3;
    QTest::newRow("1300") << 1300 << 4;
  }
  void gridColumnsByWindow() {
    QFETCH(int, width);
    QFETCH(int, columns);
    Window w(width, 800);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    QCoreApplication::processEvents();
    ProductGrid* grid = screen->grid();
    QCOMPARE(grid->columns(), columns);
    // Both products sit on one row: as many columns are really laid out.
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    QCOMPARE(first.top(), second.top());
    QVERIFY(grid->viewport()->rect().contains(second));
    const ProductGrid::Geometry g = grid->geometry(first);
    const int caption = QFontMetrics(TextStyle::font(11.5, 500)).horizontalAdvance(QStringLiteral("الكمية"));
    const int room = g.qtyBar.right() - 10 - g.minus.right() - 8;
    QVERIFY2(room >= caption, qPrintable(QStringLiteral("caption room %1 px for %2 px").arg(room).arg(caption)));
  }

  // A laptop beside the shell's sidebar leaves the screen just wide enough for two columns and
  // short: the cart's rows stay inside their column (nothing cut past its side) and the grid
  // shows one row of cards whole, quantity bar and all.
  void narrowShortWindowKeepsEveryControlInView_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrowest two columns") << QSize(701, 768);
    QTest::newRow("short") << QSize(1024, 600);
  }
  void narrowShortWindowKeepsEveryControlInView() {
    QFETCH(QSize, size);
    Window w(size.width(), size.height());
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    screen->productPlus(0);
    screen->productPlus(1);
    testutil::settleLayouts();
    QVERIFY(screen->twoColumns());
    QCOMPARE(testutil::clippedWidgets(&w.widget), QStringList());
    ProductGrid* grid = screen->grid();
    QVERIFY(grid->viewport()->rect().contains(grid->cardGeometry(0).card));
  }

  void refusalsAndFailuresKeepTheForm_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("toast");
    QTest::newRow("status 1 with message") << 200 << QByteArray(R"({"status":1,"message":"المخزون غير كاف"})") << "المخزون غير كاف";
    QTest::newRow("false without message") << 200 << QByteArray(R"({"status":false})") << "فشل الإنشاء";
    QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})") << "خطأ أثناء إنشاء الطلب: ";
  }
  void refusalsAndFailuresKeepTheForm() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, toast);
    server->on("POST", kSubmit, ScriptedAnswer::raw(answer, status, "application/json"));
    Window w(700, 800);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    QVERIFY(!screen->twoColumns());
    QCOMPARE(screen->grid()->columns(), 2);
    QCOMPARE(screen->grid()->cellHeight(), 240);
    screen->productPlus(0);
    type(screen->cityField(), QStringLiteral("أربيل"));
    testutil::click(screen->saveButton());
    QVERIFY(server->waitFor("POST", kSubmit, 1));
    QVERIFY(testutil::waitUntil([&] { return !screen->state().saving; }));
    QVERIFY(testutil::toastTexts().value(0).startsWith(toast));
    QCOMPARE(screen->state().cart.size(), 1);
    QCOMPARE(screen->cityField()->text(), QStringLiteral("أربيل"));
    QVERIFY(screen->saveButton()->isEnabled());
  }

  // A success answer stores the order even when its id cannot be read: it shows as saved without a
  // number (nothing to open or print), the cart is cleared, and no second press is invited.
  void storedOrderWithoutReadableId_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("id not a number") << QByteArray(R"({"status":true,"order_id":"x"})");
    QTest::newRow("no id") << QByteArray(R"({"status":true})");
    QTest::newRow("id zero") << QByteArray(R"({"status":true,"order_id":0})");
  }
  void storedOrderWithoutReadableId() {
    QFETCH(QByteArray, answer);
    server->on("POST", kSubmit, ScriptedAnswer::raw(answer, 200, "application/json"));
    Window w(1300, 900);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }));
    screen->productPlus(0);
    testutil::click(screen->saveButton());
    QDialog* dialog = openDialog(QStringLiteral("orderSuccessDialog"));
    QVERIFY(dialog);
    QVERIFY(testutil::hasText(dialog, QStringLiteral("✅ تم إنشاء الطلب بنجاح")));
    QVERIFY(!testutil::hasText(dialog, QStringLiteral("رقم الطلب: 0")));
    QVERIFY(!testutil::findButton(dialog, QStringLiteral("عرض التفاصيل"))->isEnabled());
    QVERIFY(!testutil::findButton(dialog, QStringLiteral("طباعة صامتة"))->isEnabled());
    QVERIFY(screen->state().cart.isEmpty());
    QVERIFY(!testutil::toastKinds().contains(false));
    testutil::click(testutil::findButton(dialog, QStringLiteral("إغلاق")));
    QVERIFY(testutil::waitUntil([&] { return screen->saveButton()->isEnabled(); }));
    QVERIFY(!entrySessionOf(screen)->outcomeUnknown());
    QCOMPARE(server->count("POST", kSubmit), 1);
  }

  // The entry reads its products straight from the answer's bytes: the same configuration as
  // reading the decoded answer.
  void configFromBytesMatchesParsedAnswer_data() { productanswers::addRows(); }
  void configFromBytesMatchesParsedAnswer() {
    QFETCH(QByteArray, answer);
    ProductAnswer read = ProductAnswer::read(answer, CheckoutConfig::kReading);
    const Json parsed = productanswers::decoded(answer);
    QCOMPARE(envelope::statusTrue(read.answer), envelope::statusTrue(parsed));
    QCOMPARE(json::has(read.answer, "data"), json::has(parsed, "data"));
    const CheckoutConfig got = CheckoutConfig::fromData(read.data(), std::move(read.products));
    const CheckoutConfig want = CheckoutConfig::fromData(json::at(parsed, "data"));
    using namespace productanswers;
    QCOMPARE(rowsText(got.products), rowsText(want.products));
    QCOMPARE(got.photos, want.photos);
    QCOMPARE(lookupsText(got.customers), lookupsText(want.customers));
    QCOMPARE(lookupsText(got.paymentMethods), lookupsText(want.paymentMethods));
    QCOMPARE(lookupsText(got.shippingCompanies), lookupsText(want.shippingCompanies));
    QCOMPARE(lookupsText(got.drivers), lookupsText(want.drivers));
    QCOMPARE(lookupsText(got.categories), lookupsText(want.categories));
    QCOMPARE(lookupsText(got.brands), lookupsText(want.brands));
  }
};

// An order entered against the demo backend, whose answer never came and which the server stored
// late: the store's orders are read just before it goes, and it is found among those new since
// then by its customer, lines and total.
class CreateOrderDemoTest : public DemoBackendTest {
  Q_OBJECT

  // How many orders the server lists under `search` (every page).
  static int ordersOf(const QString& search) {
    auto read = [](QString s) -> QCoro::Task<int> {
      QueryItems query;
      query.append({QStringLiteral("search"), s});
      auto reading = kit::readEveryPage(QStringLiteral("/v1/store/orders"), query);
      const std::optional<Json> rows = co_await reading;
      co_return rows ? int(rows->size()) : -1;
    };
    return QCoro::waitFor(read(search));
  }
  // One unit of the first product without batches, in the cart.
  static bool addOne(CreateOrderScreen* screen) {
    const CreateOrderState& s = screen->state();
    for (int row = 0; row < int(s.shown.size()); ++row) {
      const SaleProductRow& p = s.config.products[size_t(s.shown[size_t(row)])];
      if (!p.id || *p.id % 3 != 0 || p.stock < 5) continue;
      screen->productPlus(row);
      return s.cart.size() == 1;
    }
    return false;
  }
  // The success dialog's order number, the dialog closed; empty when none showed.
  static QString closeSuccess() {
    QDialog* done = openDialog(QStringLiteral("orderSuccessDialog"));
    if (!done) return {};
    QLabel* number = testutil::findLabel(done, QStringLiteral("رقم الطلب: "));
    const QString text = number ? number->text().mid(QStringLiteral("رقم الطلب: ").size()) : QString();
    testutil::click(testutil::findButton(done, QStringLiteral("إغلاق")));
    return text;
  }

 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  // Held past the time-out, the order marks the orders list; stored late, the entry's check finds
  // it (no second order goes) and the list's load clears the mark. The user was shown it created:
  // the same order again goes at once, like any second order, and stores a second.
  void heldOrderFoundOnceStored() {
    Window w(1300, 900);
    auto* screen = w.open(new CreateOrderScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->state().loading; }, 10000));
    const QString phone = screen->state().config.customers.value(0).phone;
    QVERIFY(!phone.isEmpty() && screen->state().customerId == screen->state().config.customers.value(0).id);
    const int before = ordersOf(phone);
    QVERIFY(before >= 0);
    QVERIFY(addOne(screen));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/admincheckout/submit hold")}));
    ApiClient::setTimeouts(1500);
    testutil::click(screen->saveButton());
    EntrySession* session = entrySessionOf(screen);
    QVERIFY(testutil::waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000));

    auto* list = new OrdersScreen;
    w.nav->pushPage(list);
    QVERIFY(testutil::waitUntil([&] { return !list->loading(); }, 10000));
    QWidget* mark = list->findChild<QWidget*>(QStringLiteral("ordersUnknownNote"));
    QVERIFY(mark && mark->isVisibleTo(list));
    w.nav->pop();

    QVERIFY2(backend->storeTheHeldWrite(), "the order did not reach the server once before the client gave up");
    QVERIFY(testutil::waitUntil([&] { return ordersOf(phone) == before + 1; }));
    testutil::click(testutil::findButton(screen, kit::unknown::check()));
    const QString found = closeSuccess();
    QVERIFY(!found.isEmpty());
    QVERIFY(!session->outcomeUnknown());
    QCOMPARE(ordersOf(phone), before + 1);

    list = new OrdersScreen;
    w.nav->pushPage(list);
    QVERIFY(testutil::waitUntil([&] { return !list->loading(); }, 10000));
    mark = list->findChild<QWidget*>(QStringLiteral("ordersUnknownNote"));
    QVERIFY(mark && !mark->isVisibleTo(list));
    w.nav->pop();

    // The same order: the company picked again fills its fee again.
    QVERIFY(testutil::waitUntil([&] { return screen->saveButton()->isEnabled(); }));
    testutil::choose(screen->companyBox(), screen->companyBox()->currentIndex());
    QVERIFY(addOne(screen));
    testutil::click(screen->saveButton());
    const auto doneShown = [] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QLatin1String("orderSuccessDialog")) return true;
      return false;
    };
    QVERIFY(testutil::waitUntil([&] { return testutil::visibleConfirm() || doneShown(); }, 10000));
    QVERIFY(!testutil::visibleConfirm());
    const QString second = closeSuccess();
    QVERIFY(!second.isEmpty() && second != found);
    QCOMPARE(ordersOf(phone), before + 2);
  }
};

KESTROVA_TEST(CreateOrderTest)
KESTROVA_TEST(CreateOrderDemoTest)
#include "create_order_tests.moc"
