// The counter sale through its real widgets against a loopback server, a fake printer link and
// a fake scanner.

#include "features/shared/barcode_scan_screen.h"
#include "ui/ui_components.h"
#include "ui/ui_components.h"
#include "features/shared/pos_details_screen.h"
#include "ui/entry/product_grid.h"
#include "pos_fixture.h"
#include "core/worker.h"
#include "support/page_window.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

using namespace posfixture;
using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace {

// Clicks the product card of a shown row: its body, its "+" or its "-".
void clickCard(ProductGrid* grid, int row, const char* part) {
  // The rectangles are used as viewport coordinates, so the click goes to the grid's viewport and
  // not to the grid itself. Only "plus" and "minus" are told apart; another word, such as the
  // "card" passed by the tests, lands on the middle of the picture.
  const auto g = grid->cardGeometry(row);
  const QString p = QString::fromLatin1(part);
  const QPoint at = p == "plus" ? g.plus.center() : p == "minus" ? g.minus.center() : g.picture.center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Selecting first makes insert() replace the old content: "10" typed over "9.99" gives "10" and
// not "9.9910". QLineEdit::insert() also runs the field's validator, which setText() would skip.
void typeInto(QLineEdit* e, const QString& text) {
  e->selectAll();
  e->insert(text);  // as an input method delivers it (Arabic digits included)
}

bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }

}  // namespace

// Qt Test runs these private slots one by one; a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. A test that needs the counter builds its own Fixture,
// so its cart and scripted answers end with it.
class PosScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs before every test function and every data row. A toast left from an earlier row would
  // satisfy a later toastShown(), or break the check in barcodeNotices() that no "added" toast
  // appeared.
  void init() { testutil::clearToasts(); }

  // Follows one sale with numbers that can be checked by hand: two pieces of batch 32 at 22.5 make
  // 45, and a flat discount of 2 leaves 43.00 to pay. The same figures come back in the posted
  // body.
  void roadOfOneSale() {
    Fixture f;
    f.savePrinter();
    QVERIFY(f.loaded());
    QVERIFY(testutil::hasText(f.root(), "INV-0042"));
    QVERIFY(testutil::hasText(f.root(), "2024-05-01"));
    QVERIFY(testutil::hasText(f.root(), "السلة فارغة"));

    // Scan a product with two batches and choose the second.
    click(findButton(f.root(), "Scan Barcode"));
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->captureText("333");
    QVERIFY(waitUntil([&] { return findButton(f.root(), "Batch No: B-32"); }));
    QVERIFY(findButton(f.root(), "Batch No: B-31")->text().contains("الكمية المتاحة: 4"));
    click(findButton(f.root(), "Batch No: B-32"));
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    QVERIFY(waitUntil([] { return toastShown("تم إضافة المنتج بواسطة الباركود"); }));
    // The whole scan and choice may cost one batch request; a second one for the same product
    // would fail here.
    QCOMPARE(f.server.requestsTo("GET", "/v1/store/stocks/3").size(), 1);

    // Raise it from its cart row, then add and drop another product from its card.
    QVERIFY(waitUntil([&] { return findButton(f.root(), "زيادة"); }));
    click(findButton(f.root(), "زيادة"));
    QCOMPARE(PosCart::lineQty(f.screen->state().cart.lines()[0]), 2.0);
    // Adding goes through a wait because the line may appear only after the event loop has run,
    // whereas the "-" below is checked at once. The card holds a single piece, so one step down
    // removes its line and leaves the scanned product alone in the cart.
    clickCard(f.screen->productGrid(), 0, "card");
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 2; }));
    clickCard(f.screen->productGrid(), 0, "minus");
    QCOMPARE(f.screen->state().cart.lineCount(), 1);

    // Discount typed on an Arabic keyboard, then pay the total.
    typeInto(testutil::findField(f.root(), "الخصم"), "٢");
    click(findButton(f.root(), "دفع كامل المبلغ"));
    QCOMPARE(testutil::findField(f.root(), "المبلغ المستلم")->text(), QString("43.00"));
    QVERIFY(testutil::hasText(f.root(), "الإجمالي المستحق: 43.00"));

    // The dialog is the signal that the whole save has finished. The request, the print job, the
    // toast and the reset form are then checked without further waiting, so they must all be done
    // before it shows.
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && f.screen->resultDialog()->isVisible(); }));
    const auto posts = f.server.requestsTo("POST", "/v1/store/pos/sales");
    QCOMPARE(posts.size(), 1);
    // The body is compared as text, not as parsed JSON, so key order, explicit nulls and number
    // form (43.0, not 43) are part of the contract. Adding or moving a field means changing this
    // string too.
    QCOMPARE(QString::fromUtf8(posts[0].body),
             QString(R"({"invoiceNumber":"INV-0042","customer_name":null,"customer_phone":null,"receive_amount":43.0,)"
                     R"("vat_id":null,"payment_type_id":1,"discountAmount":2.0,"discount_type":"flat","shipping_charge":0.0,)"
                     R"("saleDate":"2024-05-01","note":null,"shipping_company_id":null,"driver_id":null,)"
                     R"("items":[{"product_id":3,"stock_id":32,"qty":2.0,"price":22.5,"purchase_price":13.0}]})"));
    // One raster job, 384 dots (48 bytes) wide.
    QCOMPARE(f.printer.jobs.size(), 1);
    // The length 6 has to be given because the data contains zero bytes; built from the bare
    // literal, the array would end before the first of them, after three bytes. The last two bytes
    // are the width, low byte first: 0x30 is 48 bytes, times 8 gives 384 dots.
    QCOMPARE(f.printer.jobs[0].left(6), QByteArray("\x1D\x76\x30\x00\x30\x00", 6));
    QVERIFY(toastShown("تم الحفظ والطباعة ✅"));
    // The form is reset and the configuration loaded again.
    QCOMPARE(f.server.count("GET", "/v1/store/pos/config"), 2);
    QVERIFY(f.screen->state().cart.isEmpty());
    QCOMPARE(testutil::findField(f.root(), "الخصم")->text(), QString("0"));
    QCOMPARE(testutil::findField(f.root(), "المبلغ المستلم")->text(), QString("0"));

    // Two waits, because the details page can be on top of the navigator before its sale has been
    // loaded and drawn.
    click(findButton(f.screen->resultDialog(), "فتح التفاصيل"));
    QVERIFY(waitUntil([&] { return qobject_cast<PosDetailsScreen*>(f.window->top()); }));
    QVERIFY(waitUntil([&] { return testutil::hasText(f.window->top(), "فاتورة #: INV-0042"); }));
  }

  // No printer is saved here, so the receipt cannot go out, yet the sale must still count as saved
  // and open the result dialog. A reprint from that dialog then reports its own failure.
  void savedWithoutPrinter() {
    Fixture f;
    QVERIFY(f.loaded());
    clickCard(f.screen->productGrid(), 0, "plus");
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    click(findButton(f.root(), "دفع كامل المبلغ"));
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && f.screen->resultDialog()->isVisible(); }));
    QVERIFY(toastShown("تم الحفظ ✅ (تعذر الطباعة الصامتة)"));
    QCOMPARE(testutil::toastKinds().last(), false);
    QVERIFY(f.printer.jobs.isEmpty());
    click(findButton(f.screen->resultDialog(), "طباعة صامتة"));
    QVERIFY(waitUntil([] { return toastShown("فشلت إعادة الطباعة ❌"); }));
  }

  // Saved while the printer may still be printing an earlier job: the counter asks before the
  // receipt goes; "إلغاء" keeps the sale saved and sends nothing, and the result's reprint asks too.
  void savedWhileThePrinterMayStillPrint() {
    Fixture f;
    f.savePrinter();
    f.printer.bytesQueued = true;
    // The sale_id 10 answered here has to match the id in the path registered on the next line,
    // otherwise a request for the saved sale would find no answer.
    f.saleAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", {{"sale_id", 10}}}});
    f.server.onJson("GET", "/v1/store/pos/sales/10", Json{{"status", true}, {"data", savedSale()}});
    QVERIFY(f.loaded());
    clickCard(f.screen->productGrid(), 0, "plus");
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    click(findButton(f.root(), "دفع كامل المبلغ"));
    click(findButton(f.root(), "حفظ الفاتورة"));
    // The question has to be answered before the result dialog can be awaited, since the save flow
    // stands still until then.
    QVERIFY(testutil::answerConfirm("إلغاء"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && f.screen->resultDialog()->isVisible(); }));
    QVERIFY(toastShown("تم الحفظ ✅ (أُلغيت الطباعة الصامتة)"));
    QVERIFY(f.printer.jobs.isEmpty());
    click(findButton(f.screen->resultDialog(), "طباعة صامتة"));
    QVERIFY(testutil::answerConfirm("طباعة"));
    QVERIFY(waitUntil([] { return toastShown("تمت إعادة الطباعة ✅"); }));
    // Exactly one job shows that the receipt cancelled earlier was dropped and not held back to go
    // out together with the reprint.
    QCOMPARE(f.printer.jobs.size(), 1);
  }

  // Goes through three obstacles in turn: an empty cart, a cash customer who pays too little, and
  // a refusal by the server. The first two must stop before a request is made, which the POST
  // count of 0 confirms.
  void saveRefusedOrBlocked() {
    Fixture f;
    QVERIFY(f.loaded());
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(toastShown("أضف منتجات أولاً"));
    clickCard(f.screen->productGrid(), 0, "card");
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    // For a cash customer 9.99 leaves an amount owing and is blocked, while the 10 typed further
    // down lets the sale reach the server.
    typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "9.99");
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(toastShown("لا يمكن إنشاء متبقي لزبون نقدي. اختر عميل أو ادفع كامل المبلغ."));
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 0);

    f.saleAnswer = ScriptedAnswer::json(Json{{"status", false}, {"message", "المخزون غير كاف"}});
    typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "10");
    typeInto(testutil::findField(f.root(), "اسم الزبون (اختياري)"), "  سعد ");
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([] { return toastShown("المخزون غير كاف"); }));
    // The toast may appear before the saving flag drops, so the flag gets its own wait. After a
    // refusal the cart and the typed fields stay for another try.
    QVERIFY(waitUntil([&] { return !f.screen->state().saving; }));
    QCOMPARE(f.screen->state().cart.lineCount(), 1);
    // The name is trimmed only in the request: the server gets "سعد" while the field keeps "  سعد
    // " with its spaces.
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/pos/sales")[0].json()["customer_name"], Json("سعد"));
    QCOMPARE(testutil::findField(f.root(), "اسم الزبون (اختياري)")->text(), QString("  سعد "));
  }

  // In stocksAnswer "500" is a marker for an HTTP error and not a body; other non-empty text is
  // parsed as the JSON answer. An empty notice means that no toast is awaited, and lines is the
  // cart size expected at the end.
  void barcodeNotices_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stocksAnswer");  // empty: the fixture's
    QTest::addColumn<bool>("dismissSheet");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("lines");
    QTest::newRow("unknown code") << "999" << "" << false << "لم يتم العثور على منتج بهذا الباركود" << 0;
    QTest::newRow("case differs") << "abc" << "" << false << "لم يتم العثور على منتج بهذا الباركود" << 0;
    QTest::newRow("batches refused") << "111" << R"({"status": false})" << false << "فشل جلب الدفعات" << 0;
    QTest::newRow("batch request fails") << "111" << "500" << false << "خطأ أثناء تحميل الدفعات" << 0;
    QTest::newRow("sheet dismissed") << "333" << "" << true << "" << 0;
    QTest::newRow("one batch") << "222" << "" << false << "تم إضافة المنتج بواسطة الباركود" << 1;
  }
  void barcodeNotices() {
    QFETCH(QString, code);
    QFETCH(QString, stocksAnswer);
    QFETCH(bool, dismissSheet);
    QFETCH(QString, notice);
    QFETCH(int, lines);
    Fixture f;
    if (stocksAnswer == "500")
      f.stocksAnswer = [](int) { return ScriptedAnswer::raw("x", 500); };
    else if (!stocksAnswer.isEmpty())
      f.stocksAnswer = [a = stocksAnswer](int) { return ScriptedAnswer::json(Json::parse(a.toStdString())); };
    QVERIFY(f.loaded());
    click(findButton(f.root(), "Scan Barcode"));
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->captureText(code);
    if (dismissSheet) {
      QVERIFY(waitUntil([&] { return findButton(f.root(), "Batch No: B-31"); }));
      auto* sheet = f.root()->findChild<BottomSheet*>();
      QVERIFY(sheet);
      // Closing with an invalid QVariant stands for leaving the sheet without choosing a batch, so
      // nothing may be added.
      sheet->close(QVariant());
    }
    // Codes that match no product never lead to a batch request, so waiting for one would time
    // out. For the others the request and its handling are awaited first; otherwise a cart still
    // empty could pass merely because the answer had not arrived.
    const bool expectStocks = code != "999" && code != "abc";
    if (expectStocks) QVERIFY(f.server.waitFor("GET", "/v1/store/stocks/" + QString(code == "111" ? "1" : code == "222" ? "2" : "3")));
    QVERIFY(testutil::answersHandled());
    if (!notice.isEmpty()) QVERIFY(waitUntil([&] { return toastShown(notice); }));
    QCOMPARE(f.screen->state().cart.lineCount(), lines);
    if (lines == 0) QVERIFY(!toastShown("تم إضافة المنتج بواسطة الباركود"));
    // Code 222 has a single batch, 21, and the test clicks nothing to choose it: it has to be
    // taken without a question.
    if (lines == 1) QCOMPARE(f.screen->state().cart.lines()[0]["stock_id"], Json(21));
  }

  void scanPageOneShot() {
    // No Fixture is built in this test, so the fake scanner is installed by hand before the first
    // scan page is made and removed at the end.
    FakeBarcodeScanner::install();
    Navigator nav;
    auto* base = testutil::showPage(nav, {400, 700}, new QWidget);
    // An empty capture changes nothing; two captures close the page once, with the first code.
    QVariant result;
    int resolved = 0;
    // The coroutine reads its captures through the lambda object, so run has to be a named
    // variable that outlives the pushes; a temporary lambda would be gone when co_await resumes.
    // resolved counts closed pages, which shows both that a page closed and that it did so once.
    auto run = [&](BarcodeScanScreen* page) -> QCoro::Task<> {
      result = co_await nav.push(page);
      ++resolved;
    };
    auto* page = new BarcodeScanScreen;
    run(page);
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    // A QPointer turns null when the scanner is deleted, so the later wait can accept either a
    // stopped scanner or one destroyed with its page.
    QPointer<FakeBarcodeScanner> scanner = FakeBarcodeScanner::last();
    scanner->capture({});
    QVERIFY(!page->taken());
    // Two codes in one capture and a third in a later one: the first, "A-1", wins and the rest
    // must neither replace the result nor close the page again.
    scanner->capture({ScannedCode{QString("A-1")}, ScannedCode{QString("B")}});
    scanner->captureText("C");
    QVERIFY(waitUntil([&] { return resolved == 1; }));
    QCOMPARE(result.toString(), QString("A-1"));
    QVERIFY(waitUntil([&] { return !scanner || !scanner->running(); }));  // the camera stops with the page

    // A code without text closes with the empty text.
    auto* second = new BarcodeScanScreen;
    run(second);
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->capture({ScannedCode{std::nullopt}});
    QVERIFY(waitUntil([&] { return resolved == 2; }));
    // The caller can tell the two endings apart by validity: a scanned code without text gives a
    // valid QVariant holding an empty string, while going back gives an invalid one.
    QVERIFY(result.isValid());
    QCOMPARE(result.toString(), QString());

    // Back before any code: no result.
    auto* third = new BarcodeScanScreen;
    run(third);
    QVERIFY(waitUntil([&] { return third->isVisible(); }));
    click(third->appBar()->backButton());
    QVERIFY(waitUntil([&] { return resolved == 3; }));
    QVERIFY(!result.isValid());
    FakeBarcodeScanner::uninstall();
  }

  void customerShippingAndFields() {
    Fixture f;
    QVERIFY(f.loaded());
    QVERIFY(testutil::hasText(f.root(), "زبون نقدي: الاسم اختياري"));
    f.screen->_setCustomerFromSelection(1);  // علي حسن
    QCOMPARE(testutil::findField(f.root(), "اسم الزبون (اختياري)")->text(), QString("علي حسن"));
    QCOMPARE(testutil::findField(f.root(), "هاتف الزبون (اختياري)")->text(), QString("0770111"));
    QVERIFY(!testutil::hasText(f.root(), "زبون نقدي: الاسم اختياري"));
    // Going back to the cash customer clears partyId but leaves the name in its field, where it
    // remains as free text.
    f.screen->_setCustomerFromSelection(0);
    QVERIFY(!f.screen->state().partyId);
    QCOMPARE(testutil::findField(f.root(), "اسم الزبون (اختياري)")->text(), QString("علي حسن"));

    // The combo boxes are found by object name, which here equals the visible label. Renaming one
    // makes findChild() return null.
    auto* shipping = f.root()->findChild<QComboBox*>("شركة الشحن");
    testutil::choose(shipping, 1);
    QCOMPARE(testutil::findField(f.root(), "رسوم التوصيل")->text(), QString("250.00"));
    QVERIFY(testutil::hasText(f.root(), "الشحن: 250.00"));
    testutil::choose(shipping, 0);  // "بدون شحن" keeps the fee
    QCOMPARE(testutil::findField(f.root(), "رسوم التوصيل")->text(), QString("250.00"));

    auto* vat = f.root()->findChild<QComboBox*>("الضريبة");
    QCOMPARE(vat->itemText(1), QString("ضريبة (10%)"));

    // Filter by category, then search text with spaces.
    testutil::choose(f.root()->findChild<QComboBox*>("التصنيف"), 1);
    QCOMPARE(f.screen->productGrid()->model()->rowCount(), 2);
    typeInto(testutil::findField(f.root(), "ابحث عن منتج بالاسم أو الكود..."), "  zzz ");
    QVERIFY(testutil::hasText(f.root(), "لا توجد منتجات مطابقة"));
    // Clearing resets both filters at once: the grid goes from the category's 2 products, then
    // none for "zzz", back to all 3, and the category returns to its first entry.
    click(findButton(f.root(), "إلغاء"));
    QCOMPARE(f.screen->productGrid()->model()->rowCount(), 3);
    QCOMPARE(f.root()->findChild<QComboBox*>("التصنيف")->currentIndex(), 0);
  }

  void configFailures_data() {
    QTest::addColumn<int>("kind");  // 0: status false, 1: a page that is not JSON, 2: HTTP error
    QTest::addColumn<QString>("notice");
    QTest::newRow("status false") << 0 << "فشل تحميل بيانات المبيعات";
    QTest::newRow("not JSON") << 1 << "فشل تحميل بيانات المبيعات";
    QTest::newRow("http error") << 2 << "خطأ في الاتصال بالخادم";
  }
  // A good configuration is loaded first and the failing answer set afterwards, so only the
  // refresh meets it. The old products and the cart must survive each kind of failure. The HTML
  // page comes with status 200, so it is the body that has to be rejected there.
  void configFailures() {
    QFETCH(int, kind);
    QFETCH(QString, notice);
    Fixture f;
    QVERIFY(f.loaded());
    f.screen->_changeQtyForProductCard(1, +1);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    f.configAnswer = kind == 0   ? ScriptedAnswer::json(Json{{"status", false}})
                     : kind == 1 ? ScriptedAnswer::raw("<html>Bad gateway</html>", 200)
                                 : ScriptedAnswer::raw("oops", 500);
    click(findButton(f.root(), "تحديث البيانات"));
    QVERIFY(waitUntil([&] { return toastShown(notice); }));
    QVERIFY(waitUntil([&] { return !f.screen->state().loading; }));
    QCOMPARE(f.screen->state().config.products.size(), size_t(3));
    QCOMPARE(f.screen->state().cart.lineCount(), 1);
  }

  // A catalogue past the size decoded on a worker reaches the grid, and the window keeps
  // handling events meanwhile.
  void largeCatalogue() {
    Json products = Json::array();
    for (int i = 1; i <= 4000; ++i)
      products.push_back(Json{{"id", i}, {"stock_id", 1000 + i}, {"productName", "منتج رقم " + std::to_string(i)},
                              {"productCode", "62" + std::to_string(1000000 + i)}, {"productSalePrice", 250},
                              {"productStock", 4}, {"photo", nullptr}});
    Json data = saleConfig();
    data["products"] = std::move(products);
    const Json answer{{"status", true}, {"message", ""}, {"data", std::move(data)}};
    // Guards the premise of the test: if the threshold were raised above this answer's size, the
    // check would fail instead of letting the test pass without the worker.
    QVERIFY(json::dump(answer).size() > kOffThreadDecodeBytes);
    Fixture f;
    QVERIFY(f.loaded());
    f.configAnswer = ScriptedAnswer::json(answer);
    // A zero-interval timer fires when the event loop has nothing else to do, so ticks above 0
    // show that the main thread got back to its loop during the load.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    click(findButton(f.root(), "تحديث البيانات"));
    // The fixture starts with 3 products, so a size of 4000 proves that the new answer is in
    // place; an idle loading flag alone could still belong to the first load.
    QVERIFY(waitUntil([&] { return f.screen->state().config.products.size() == 4000 && !f.screen->state().loading; }));
    QVERIFY(ticks > 0);
    QCOMPARE(f.screen->state().shown.size(), size_t(4000));
    // "3999" fits one product by name and by code alike: the codes run from 621000001 to
    // 621004000, and only 621003999 contains those digits.
    typeInto(testutil::findField(f.root(), "ابحث عن منتج بالاسم أو الكود..."), "3999");
    QVERIFY(waitUntil([&] { return f.screen->state().shown.size() == 1; }));
    QCOMPARE(f.screen->state().shownProduct(0).name, QString("منتج رقم 3999"));
  }

  void layouts_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("maxColumns");
    // The body is the window less 12 px on each side.
    QTest::newRow("599 body: one column") << 623 << false << 2;
    // A window of 624 less 24 leaves a body of 600, the first width with two panels; 623 leaves
    // 599 and stays in one column.
    QTest::newRow("600 body: two panels") << 624 << true << 4;
    QTest::newRow("beside the shell's sidebar on a laptop") << 708 << true << 4;
    QTest::newRow("1280: two panels, up to 5") << 1280 << true << 5;
  }
  void layouts() {
    QFETCH(int, windowWidth);
    QFETCH(bool, wide);
    QFETCH(int, maxColumns);
    Fixture f(windowWidth, 800);
    QVERIFY(f.loaded());
    QCOMPARE(f.screen->wideLayout(), wide);
    const int columns = f.screen->productGrid()->columns();
    QVERIFY(columns >= 2 && columns <= maxColumns);
    if (!wide) QCOMPARE(columns, 2);
  }

  // Tab runs from the search through the products, the cart and the payment fields to the save,
  // never leaving the screen on the way; a card in focus adds on Enter or Space as on a tap.
  void keyboardRunsInReadingOrder_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");
    QTest::newRow("two panels") << 1280 << 820;
    QTest::newRow("beside the sidebar, short") << 708 << 560;
  }
  void keyboardRunsInReadingOrder() {
    QFETCH(int, windowWidth);
    QFETCH(int, windowHeight);
    Fixture f(windowWidth, windowHeight);
    QVERIFY(f.loaded());
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // window must be activated before Tab is sent to it.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QLineEdit* search = testutil::findField(f.root(), "ابحث عن منتج بالاسم أو الكود...");
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QStringList order;
    // The limit of 60 ends the walk if focus circles without reaching the save button. Buttons are
    // recorded by their text and other widgets by object name, which is what the expected list is
    // written in.
    for (int i = 0; i < 60; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* w = QApplication::focusWidget();
      QVERIFY2(w && f.screen->isAncestorOf(w), qPrintable(order.join(" > ")));
      order << (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : w->objectName());
      if (w == findButton(f.root(), "حفظ الفاتورة")) break;
    }
    const QStringList expected{"pos_product_grid", "الخصم", "نوع الخصم", "رسوم التوصيل", "المبلغ المستلم", "حفظ الفاتورة"};
    // The expected names need only appear in this order; other widgets may lie between them. A
    // missing name gives -1, which is never greater than at, so it fails like a wrong order.
    qsizetype at = -1;
    for (const QString& name : expected) {
      const qsizetype next = order.indexOf(name);
      QVERIFY2(next > at, qPrintable(name + ": " + order.join(" > ")));
      at = next;
    }

    ProductGrid* grid = f.screen->productGrid();
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // No arrow key is pressed first, so focus alone must make product 1 the current card. Each key
    // adds one piece, and the wait between them keeps the second from being counted early.
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.qtyForProduct(1) == 1; }));
    QTest::keyClick(grid, Qt::Key_Space);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.qtyForProduct(1) == 2; }));
  }

  void columnsForWidth() {
    // The second argument is an upper limit: a width of 1200 gives 5 columns when 5 are allowed
    // and 4 when only 4 are. Two is the floor, even at a width of 100.
    QCOMPARE(ProductGrid::columnsFor(500, 5), 2);
    QCOMPARE(ProductGrid::columnsFor(1000, 5), 4);
    QCOMPARE(ProductGrid::columnsFor(1200, 5), 5);
    QCOMPARE(ProductGrid::columnsFor(1200, 4), 4);
    QCOMPARE(ProductGrid::columnsFor(100, 4), 2);
  }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc file has to be included after the class
// definition, as the last line does; without it the test would not link.
KESTROVA_TEST(PosScreenTest)
#include "test_pos_screen.moc"
