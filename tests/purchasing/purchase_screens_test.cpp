// The purchase entry and details through their real widgets against a loopback server.

#include "features/shared/barcode_scan_screen.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "ui/bidi_text.h"
#include "ui/entry/product_grid.h"
#include "purchase_fixture.h"
#include "support/test_main.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace purchasefixture;
using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace {
// Opens the purchase pages in a fixture window, presses their widgets and checks toasts, page
// state and the exact requests the server received. Each test function builds its own Fixture,
// which carries the window and the scripted server. A page asks for its data as soon as it is
// pushed, so an answer that differs from the fixture's must be scripted before the push. Control
// then alternates between a user action and a waitUntil on state, toast or text, because answers
// arrive through the event loop. Toasts outlive a single test, so they are cleared before each
// one.
bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }

// The tile as a finger taps it; the tile may sit below the fold of the one-column layout.
void tapTile(ProductGrid* grid, int row) {
  Q_EMIT grid->cardTapped(row);
}

// Buttons that may be scrolled out of view are pressed directly.
void press(QAbstractButton* b) {
  // QVERIFY returns from this helper only, not from the test that called it: a null button is
  // recorded as a failure, the click is skipped and the caller goes on.
  QVERIFY(b);
  b->click();
  // Lets posted events run, so the caller sees the page after it has reacted.
  QCoreApplication::processEvents();
}

// The icon button with this accessible name on cart row `row`, in the order the card shows them.
QToolButton* lineButton(PosPurchaseCreateScreen* s, int row, const QString& name) {
  // Walks the layout instead of findChildren over the whole cart, because the layout gives the
  // order shown while child order follows creation.
  QLayout* rows = s->cartRows()->layout();
  int seen = 0;
  for (int i = 0; i < rows->count(); ++i) {
    QWidget* w = rows->itemAt(i)->widget();
    // Spacers have no widget and other widgets have another object name; neither counts as a row.
    if (!w || w->objectName() != QLatin1String("purchase_cart_line")) continue;
    // Counts cart lines only: for row 1 the first line compares 0 with 1 and is passed over, the
    // second compares 1 with 1 and is searched.
    if (seen++ != row) continue;
    for (QToolButton* b : w->findChildren<QToolButton*>())
      if (b->accessibleName() == name) return b;
  }
  // Null for a row or name that is not there; press() turns that into a test failure.
  return nullptr;
}

// setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user, so
// the signal is sent by hand to have the page react as it would to a real pick.
void choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  Q_EMIT box->activated(index);
}

// Returns while the config request may still be out. Tests that need the loaded page wait for
// state().loading to fall, and they hold the page in a QPointer because the window can delete it.
PosPurchaseCreateScreen* openEntry(Fixture& f) {
  auto* screen = new PosPurchaseCreateScreen;
  f.window->pushPage(screen);
  return screen;
}
}  // namespace

class PurchaseScreensTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A toast left from an earlier test would let toastShown() succeed before the expected one
  // appears.
  void init() { testutil::clearToasts(); }

  // One long run in which every stage rests on the one before: the scanned line is edited, raised
  // to quantity 2, priced and saved, and the request body at the end holds the result of all of
  // it.
  void entryScanEditSaveAndReset() {
    Fixture f;
    // Holds the answer to the save until release(), so the page can be examined while it is still
    // saving.
    f.server.defer("POST", "/v1/store/pos/purchases");
    QPointer<PosPurchaseCreateScreen> s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    QVERIFY(testutil::hasText(f.root(), "PUR-0042"));
    QCOMPARE(s->supplierBox()->currentText(), QStringLiteral("شركة الرافدين"));
    QCOMPARE(s->paymentBox()->currentText(), QStringLiteral("نقد"));

    // A code the hidden-by-search product carries is found all the same.
    s->searchField()->setText(QStringLiteral("حليب"));
    click(findButton(f.root(), "Scan Barcode"));
    // There may be no scanner yet when the wait begins, so last() is checked before it is used.
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->captureText("AB-77");
    QVERIFY(waitUntil([&] { return s->state().cart.lineCount() == 1; }));
    QVERIFY(toastShown("تم إضافة المنتج بواسطة الباركود"));
    tapTile(s->productGrid(), 0);
    QCOMPARE(s->state().cart.lineCount(), 2);
    // Quantity goes 1 to 2, back to 1, then to 0, which leaves only the scanned line in the cart.
    press(lineButton(s, 1, "زيادة"));
    press(lineButton(s, 1, "إنقاص"));
    press(lineButton(s, 1, "إنقاص"));  // quantity 1 to 0: the line goes
    QCOMPARE(s->state().cart.lineCount(), 1);

    // The line sheet: prices, batch and expiry. Nothing typed: Escape closes it at once.
    press(lineButton(s, 0, "تعديل"));
    QVERIFY(waitUntil([&] { return s->lineSheet() && s->lineSheet()->isVisible(); }));
    QTest::keyClick(s->lineSheet(), Qt::Key_Escape);
    // The sheet is gone only once events have run, and lineSheet() then gives null.
    QVERIFY(waitUntil([&] { return !s->lineSheet(); }));
    QVERIFY(!testutil::visibleConfirm());
    press(lineButton(s, 0, "تعديل"));
    QVERIFY(waitUntil([&] { return s->lineSheet() && s->lineSheet()->isVisible(); }));
    // Looks the field up through lineSheet() on every call, since a pointer kept from one opening
    // would be stale after the sheet closes.
    auto field = [&](const char* name) { return s->lineSheet()->findChild<QLineEdit*>(QString::fromUtf8(name)); };
    QCOMPARE(field("سعر الشراء")->text(), QStringLiteral("100.0"));
    // Typed in Arabic-Indic digits, it stays as typed in the field and goes out as the number 95.0
    // in the saved body.
    typeInto(field("سعر الشراء"), QStringLiteral("٩٥"));
    // A typed amount is not dropped by Escape without the question; "إلغاء" keeps it.
    QTest::keyClick(s->lineSheet(), Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(s->lineSheet() && s->lineSheet()->isVisible());
    QCOMPARE(field("سعر الشراء")->text(), QStringLiteral("٩٥"));
    // The spaces around the batch are trimmed: both the cart row and the request body hold "B-9".
    typeInto(field("رقم الدفعة (Batch)"), QStringLiteral(" B-9 "));
    typeInto(field("تاريخ الصلاحية (YYYY-MM-DD)"), QStringLiteral("2027-03-01"));
    click(findButton(s->lineSheet(), "حفظ البيانات"));
    QVERIFY(waitUntil([&] { return !s->lineSheet(); }));
    // The rebuilt row shows once the window has handled its events.
    QVERIFY(waitUntil([&] { return testutil::hasText(f.root(), "Batch: B-9 • Exp: 2027-03-01"); }));
    // "تجاهل" drops what was typed: the line keeps what it had.
    press(lineButton(s, 0, "تعديل"));
    QVERIFY(waitUntil([&] { return s->lineSheet() && s->lineSheet()->isVisible(); }));
    // An edit that must not survive: after the discard the row still has to read B-9.
    typeInto(field("رقم الدفعة (Batch)"), QStringLiteral("B-10"));
    QTest::keyClick(s->lineSheet(), Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return !s->lineSheet(); }));
    QVERIFY(testutil::hasText(f.root(), "Batch: B-9 • Exp: 2027-03-01"));
    // Quantity becomes 2, so the goods come to 2 × 95 = 190, the base of the sums below.
    press(lineButton(s, 0, "زيادة"));

    // Amounts: VAT 15 %, 10 % discount in Arabic-Indic digits, 5 of other costs.
    choose(s->vatBox(), 1);
    // Index 1 is the percent type. The percentage is taken from goods plus VAT, not goods alone:
    // 190 + 28.5 = 218.5, and 10 % of that is 21.85. The other costs are added afterwards and are
    // not discounted.
    choose(s->discountTypeBox(), 1);
    typeInto(s->discountField(), QStringLiteral("١٠"));
    typeInto(s->shippingField(), QStringLiteral("5"));
    s->noteField()->setPlainText(QStringLiteral(" دفعة أولى "));
    // 190 + 28.5 VAT - 21.85 discount + 5 = 201.65
    QVERIFY(testutil::hasText(f.root(), "الإجمالي المستحق: 201.65"));
    // Copies the total due into the paid field, which brings the supplier's balance to 0.00.
    press(s->payFullButton());
    QCOMPARE(s->paidField()->text(), QStringLiteral("201.65"));
    QVERIFY(testutil::hasText(f.root(), "الباقي على المورد: 0.00"));

    // One save only, however often it is asked for while the answer is awaited.
    press(s->saveButton());
    QVERIFY(f.server.waitFor("POST", "/v1/store/pos/purchases"));
    // The button is hidden during a save, so the repeats come by the two ways still open: the save
    // method itself and Return in the paid field. Neither may send a second POST.
    s->_savePurchase();
    QTest::keyClick(s->paidField(), Qt::Key_Return);
    QVERIFY(testutil::onlyHeldOut(f.server));
    QCOMPARE(f.server.count("POST", "/v1/store/pos/purchases"), 1);
    QVERIFY(!s->saveButton()->isVisible());
    // Compared as text, so key order and number form count too: quantity goes out as 2.0, and
    // vat_id is the id 4 rather than the box index 1. The prices not edited in the sheet must
    // still be sent with the line.
    QCOMPARE(QString::fromUtf8(f.server.requestsTo("POST", "/v1/store/pos/purchases").first().body),
             QStringLiteral(R"({"invoiceNumber":"PUR-0042","party_id":30,"receive_amount":201.65,"vat_id":4,)"
                            R"("payment_type_id":1,"discountAmount":10.0,"discount_type":"percent","shipping_charge":5.0,)"
                            R"("purchaseDate":"2024-05-01","note":"دفعة أولى","items":[{"product_id":1,"qty":2.0,)"
                            R"("price":95.0,"sales_price":120.0,"whole_sale_price":110.0,"dealer_price":105.0,)"
                            R"("batch_no":"B-9","expire_date":"2027-03-01"}]})"));

    // The next config has to be in place before the save is released, because a successful save
    // makes the page fetch it again at once. It differs in supplier, number and date, so old
    // values left on the page would show.
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/pos/purchases/config",
                    envelopeOf(Json::parse(R"({"suppliers": [{"id": 31, "name": "مؤسسة دجلة"}], "invoice_no": "PUR-0043",
                                                "payment_types": [{"id": 2, "name": "آجل"}], "today": "2024-05-02"})")));
    // The total comes as a number and the balance as text; the dialog has to show both with two
    // decimals.
    f.server.release(ScriptedAnswer::json(Json::parse(R"({"status": true, "data": {"total": 201.65, "due": "0.00"}})")));
    QVERIFY(waitUntil([&] { return s->resultDialog() && s->resultDialog()->isVisible(); }));
    QVERIFY(testutil::hasText(s->resultDialog(), "الإجمالي: 201.65"));
    QVERIFY(testutil::hasText(s->resultDialog(), "الباقي: 0.00"));
    // One request from opening the page and one from the reset after the save.
    QCOMPARE(f.server.count("GET", "/v1/store/pos/purchases/config"), 2);
    QVERIFY(s->state().cart.isEmpty());
    // A completed save puts the discount type back to flat, unlike cancel, which keeps it.
    QCOMPARE(s->state().discountType, QStringLiteral("flat"));
    QCOMPARE(s->discountField()->text(), QStringLiteral("0"));
    QCOMPARE(s->noteField()->toPlainText(), QString());
    QCOMPARE(s->supplierBox()->currentText(), QStringLiteral("مؤسسة دجلة"));
    QVERIFY(testutil::hasText(f.root(), "PUR-0043"));
    // isVisibleTo(s) asks only about the page itself, so the answer does not depend on the widgets
    // above it.
    QVERIFY(s->saveButton()->isVisibleTo(s));
    click(findButton(s->resultDialog(), "إغلاق"));
    QVERIFY(testutil::answersHandled());
    // The dialog may be deleted or merely hidden after closing; both are accepted.
    QVERIFY(!s->resultDialog() || !s->resultDialog()->isVisible());
    QVERIFY(s);  // the entry stays open for the next invoice
  }

  // Refusals on a one-column page: an empty cart, an unknown barcode, then three forms of failed
  // save. The same cart line is used for all three, which shows that a failure leaves the cart as
  // it was.
  void entryChecksAndRefusals() {
    Fixture f(400, 860);
    QPointer<PosPurchaseCreateScreen> s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    QVERIFY(!s->wideLayout());
    press(s->saveButton());
    QVERIFY(toastShown("أضف منتجات أولاً"));
    FakeBarcodeScanner::last();
    click(findButton(f.root(), "Scan Barcode"));
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    // Codes are matched with case: "AB-77" finds a product in the test above, "ab-77" finds none.
    FakeBarcodeScanner::last()->captureText("ab-77");
    QVERIFY(waitUntil([&] { return toastShown("لم يتم العثور على منتج بهذا الباركود"); }));
    tapTile(s->productGrid(), 1);
    QCOMPARE(s->state().cart.lineCount(), 1);

    // A refusal with a reason: the toast joins the server's message and the status code.
    f.server.onJson("POST", "/v1/store/pos/purchases", Json::parse(R"({"status": false, "message": "المورد موقوف"})"), 422);
    press(s->saveButton());
    // The status code keeps its order after the Arabic reason.
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("المورد موقوف ") + isolateText(QStringLiteral("(HTTP: 422)"))); }));
    // The toast alone does not prove the save has ended, and a save asked for while another is
    // running is ignored, so the next press has to wait for this.
    QVERIFY(waitUntil([&] { return !s->state().saving; }));
    f.server.clearScripts();
    // A refusal without a message falls back to the page's own text.
    f.server.onJson("POST", "/v1/store/pos/purchases", Json::parse(R"({"status": false})"));
    press(s->saveButton());
    QVERIFY(waitUntil([&] { return toastShown("فشل حفظ المشتريات"); }));
    f.server.clearScripts();
    // The body is not JSON, so its plain text is shown with the code. The whole toast is isolated
    // here, as it is left-to-right text throughout.
    f.server.on("POST", "/v1/store/pos/purchases", ScriptedAnswer::raw("upstream down", 502));
    press(s->saveButton());
    QVERIFY(waitUntil([&] { return toastShown(isolateText(QStringLiteral("upstream down (HTTP: 502)"))); }));
    QCOMPARE(s->state().cart.lineCount(), 1);  // nothing typed is lost

    // Cancel keeps the discount type.
    choose(s->discountTypeBox(), 1);
    // Cancel empties the cart, but index 1, chosen just before, must still be selected.
    press(s->cancelButton());
    QVERIFY(s->state().cart.isEmpty());
    QCOMPARE(s->discountTypeBox()->currentIndex(), 1);
  }

  // The rows sit on both sides of the limit: 700 is the last narrow width and 701 the first wide
  // one.
  void entryLayoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("400 is narrow") << 400 << false;
    QTest::newRow("700 is narrow") << 700 << false;
    QTest::newRow("701 is wide") << 701 << true;
  }

  void entryLayoutByWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    Fixture f(width, 800);
    QPointer<PosPurchaseCreateScreen> s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    // The layout is chosen by width, so the page must really have the width of the row before
    // wideLayout() means anything.
    QCOMPARE(s->width(), width);
    QCOMPARE(s->wideLayout(), wide);
    // The product grid keeps two tiles to a row at every width.
    ProductGrid* grid = s->productGrid();
    // Two tiles are needed for the comparison of their places below.
    QVERIFY(grid->model()->rowCount() >= 2);
    // The grid has to handle its pending layout events before visualRect gives final places.
    QCoreApplication::processEvents();
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    // An equal top edge means one row; the check after it rules out two tiles lying on each other.
    QCOMPARE(second.top(), first.top());
    QVERIFY(!second.intersects(first));
  }

  void entryConfigFailures() {
    Fixture f;
    // Drops the fixture's own config answer so that the failing one is used.
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/pos/purchases/config", Json::parse(R"({"status": false})"));
    QPointer<PosPurchaseCreateScreen> s = openEntry(f);
    QVERIFY(waitUntil([&] { return toastShown("فشل تحميل بيانات المشتريات"); }));
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    QCOMPARE(s->supplierBox()->count(), 0);
    f.server.clearScripts();
    // With an empty body there is no server text to show, so the toast is the general connection
    // error.
    f.server.on("GET", "/v1/store/pos/purchases/config", ScriptedAnswer::raw("", 500));
    click(findButton(f.root(), "تحديث"));
    QVERIFY(waitUntil([&] { return toastShown("خطأ في الاتصال بالخادم"); }));
  }

  // A page closed while its request is out is never touched again.
  void closeWhileLoading() {
    Fixture f;
    f.server.defer("GET", "/v1/store/pos/purchases/config");
    f.server.defer("GET", "/v1/store/pos/purchases/9");
    f.window->replaceAll(new QWidget);  // a page under the entry: the stack never pops its last page
    QPointer<QWidget> entry = openEntry(f);
    // The request must have reached the server before the page closes, or nothing would be in
    // flight.
    QVERIFY(f.server.waitFor("GET", "/v1/store/pos/purchases/config"));
    // Marks how many requests were made up to the close; the last check looks only at those after
    // it.
    const qsizetype closedAt = f.server.requests().size();
    f.window->pop();
    QPointer<QWidget> details = new PosPurchaseDetailsScreen(9);
    f.window->pushPage(details);
    QVERIFY(f.server.waitFor("GET", "/v1/store/pos/purchases/9"));
    f.window->pop();
    // Both pages must be destroyed before the answers are released, since an answer that arrives
    // after its page is gone is the case under test.
    QVERIFY(waitUntil([&] { return !entry && !details; }));
    f.server.release(ScriptedAnswer::json(envelopeOf(config())));
    f.server.release(ScriptedAnswer::json(envelopeOf(Json::object())));
    QVERIFY(testutil::answersHandled(f.server));
    QCOMPARE(f.server.writesFrom(closedAt), QStringList());
  }

  // The record mixes numbers, numeric text, null, blank and absent values, and the page must show
  // a sensible text for each.
  void details() {
    Fixture f(900, 900);
    f.server.onJson("GET", "/v1/store/pos/purchases/9", envelopeOf(Json::parse(R"({
      "id": 9, "invoiceNumber": "PUR-0009", "purchaseDate": "2024-05-01", "supplier_name": "شركة الرافدين",
      "supplier_phone": null, "note": "  ", "subtotal": 200, "vat_amount": "30", "discountAmount": 23.0,
      "shipping_charge": null, "totalAmount": 207, "paidAmount": 0, "dueAmount": 207, "change_amount": 0,
      "items": [{"name": "زيت", "code": "Z1", "qty": 2.6, "purchase_price": 12.5, "price": 15, "total": 25,
                 "batch_no": "B-1", "expire_date": ""},
                {"name": "سكر", "code": null, "qty": "1", "purchase_price": null, "price": 15, "total": 15}]})")));
    f.window->pushPage(new PosPurchaseDetailsScreen(9));
    QWidget* root = f.root();
    QVERIFY(waitUntil([&] { return testutil::hasText(root, "فاتورة #: PUR-0009"); }));
    // A null phone or code shows as "-", and a null purchase price falls back to the price, 15.00.
    // The line total is the server's own 25.00, not 2.6 × 12.50 = 32.50 worked out on the page.
    for (const char* text : {"الهاتف: -", "الكمية: 2.6 × 12.50", "الكمية: 1 × 15.00", "كود: -", "Batch: B-1",
                             "المجموع: 25.00", "30.00", "23.00"}) {
      QVERIFY2(testutil::hasText(root, QString::fromUtf8(text)), text);
    }
    // A note of blanks counts as no note, so its heading is left out.
    QVERIFY(!testutil::hasText(root, "ملاحظات"));
    // One item has an empty expiry and the other none at all; neither may leave a bare label.
    QVERIFY(!testutil::hasText(root, "Exp:"));

    // A refusal shows its message, in the failure panel too; an empty record the not-found text
    // without a notice.
    f.server.onJson("GET", "/v1/store/pos/purchases/10", Json::parse(R"({"status": false, "message": "محذوفة"})"));
    f.window->pushPage(new PosPurchaseDetailsScreen(10));
    QVERIFY2(waitUntil([&] { return toastShown("محذوفة"); }), qPrintable(testutil::toastTexts().join(" | ")));
    // Looks in the top page only, because the invoice opened first is still in the stack beneath
    // it.
    QVERIFY(waitUntil([&] { return testutil::hasText(f.window->top(), "محذوفة"); }));
    QVERIFY(testutil::hasText(f.window->top(), "إعادة المحاولة"));
    // Clears the refusal's toast so the final check can prove that an empty record raises none.
    testutil::clearToasts();
    f.server.onJson("GET", "/v1/store/pos/purchases/11", Json::parse(R"({"status": true})"));
    f.window->pushPage(new PosPurchaseDetailsScreen(11));
    QVERIFY(f.server.waitFor("GET", "/v1/store/pos/purchases/11"));
    QVERIFY(waitUntil([&] { return testutil::hasText(f.window->top(), "لم يتم العثور على الفاتورة"); }));
    QVERIFY(testutil::toastTexts().isEmpty());
  }
};

// Q_OBJECT is used in a source file here, so the generated moc file has to be included after the
// class.
KESTROVA_TEST(PurchaseScreensTest)
#include "purchase_screens_test.moc"
