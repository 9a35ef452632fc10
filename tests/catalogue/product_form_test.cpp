// The product form through its real widgets against a loopback server: new and edit, the batch
// rows and their derived prices, pictures, the multipart body, refusals, a product that fails to load.

#include "features/products/product_form_screen.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "support/fake_image_picker.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialog>
#include <QFile>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

namespace {

// The lists mix answer shapes on purpose: an id as a number or as text ("2"), a label under name
// or under a longer key such as categoryName, and a VAT rate as 15, as "5" or absent. Tests pick
// category 2 and VAT 2, so the text forms must read as numbers.
Json dropdowns() {
  return json::parse(QByteArray(R"({"status":true,"data":{
    "categories":[{"id":1,"name":"مشروبات"},{"id":"2","categoryName":"ألبان"}],
    "brands":[{"id":4,"brandName":"الريف"}],
    "units":[{"id":1,"unitName":"قطعة"}],
    "models":[],
    "warehouses":[{"id":1,"warehouseName":"الرئيسي"},{"id":2,"name":"جدة"}],
    "racks":[{"id":3,"name":"رف 3"}],
    "shelves":[{"id":5,"name":"رف داخلي 5"}],
    "vats":[{"id":1,"name":"قيمة مضافة","rate":15},{"id":2,"name":"مخفضة","rate":"5"},{"id":3,"name":"بلا نسبة"}]}})"));
}

// Product 5 covers uneven data. Its category "99" is in no dropdown. Its second batch has a text
// id, "B-7", no exclusive_price but a productPurchasePrice, and a sale price wrapped in an object
// whose raw value is 300. editProduct checks how each of these is read, so changing a value here
// changes what it must expect.
Json product() {
  return json::parse(QByteArray(R"({"status":true,"data":{
    "id":5,"productName":"شاي أخضر","productCode":"6201","description":"وصف","alert_qty":5,
    "category_id":"99","brand_id":4,"unit_id":null,"vat_id":1,"vat_type":"inclusive",
    "is_offer":1,"is_popular":false,"is_featured":true,
    "stocks":[
      {"id":41,"warehouse_id":1,"batch_no":"B1","productStock":12.0,"exclusive_price":100,"inclusive_price":115,
       "profit_percent":20,"productSalePrice":120,"productWholeSalePrice":114,"productDealerPrice":108,
       "mfg_date":"2024-03-10","expire_date":"2026-03-10"},
      {"id":"B-7","warehouse_id":"2","batch_no":"B2","productStock":"3","productPurchasePrice":250,
       "productSalePrice":{"raw":300,"formatted":"300.00"}}]}})"));
}

// Flattens a multipart body into one string per part, keeping the order sent, so a whole body can
// be compared at once. A file part becomes name=@file:type; its bytes are left out, so they are
// not compared.
QStringList partsOf(const RecordedRequest& r) {
  QStringList out;
  for (const RecordedPart& p : r.parts)
    out << p.name + "=" + (p.fileName.isEmpty() ? QString::fromUtf8(p.data) : "@" + p.fileName + ":" + p.contentType);
  return out;
}

}  // namespace

// Each test gets a fresh server and picker from init(), opens the form through open(), drives its
// widgets and then checks three things: the requests the server recorded, the toasts, and what the
// form closed with. Scripts a test needs for loading must be set before open(), because the form
// reads its data on opening.
class ProductFormTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<Navigator> nav;
  // Turns null by itself when the form is deleted, which is how tests see that a closed form is
  // really gone.
  QPointer<ProductFormScreen> form;
  // Stays empty while the form is open, so a test can tell "not closed yet" from "closed with
  // false".
  std::optional<bool> result;
  // Lives as long as the test object, so files written by one test are still there in the next;
  // picture() overwrites one of the same name.
  QTemporaryDir dir;
  FakeImagePicker* picker = nullptr;

  // Pushes the form on a navigator and records what it closes with.
  void open(std::optional<qint64> id) {
    // Assigning here destroys any earlier navigator. The plain page set next lies under the form,
    // so closing the form has a page to go back to.
    nav = testutil::shownNavigator({900, 900});
    nav->replaceAll(new QWidget);
    form = new ProductFormScreen(id);
    // Cleared after the old navigator is replaced: a form answered while that one goes would still
    // carry the current number and write its result here.
    result.reset();
    // A navigator replaced by the next open() answers its pushed form with nothing: only the
    // latest open records its result.
    [](Navigator* n, ProductFormScreen* f, std::optional<bool>* out, int* opens, int mine) -> QCoro::Task<> {
      // Everything the coroutine uses comes in as a parameter, copied into its frame. Captures
      // would live in the temporary lambda, which is gone while push() is still waiting.
      const QVariant v = co_await n->push(f);
      if (*opens == mine) *out = v.toBool();
    }(nav.get(), form, &result, &opens, ++opens);
  }
  // Number of the latest open(). Each coroutine keeps its own number and compares it on waking:
  // after a second open() the counter is 2, so the first, holding 1, writes nothing.
  int opens = 0;
  // False when the wait runs out or the form is already gone. A failed dropdown read still counts
  // as loaded, a failed product read does not.
  bool loaded() { return testutil::waitUntil([&] { return form && form->loaded(); }); }
  // Writes real PNG bytes whatever the name says, so the format is given explicitly; "e.bin" has
  // no suffix to take it from. This lets newProduct show that the part's content type follows the
  // file name.
  QString picture(const QString& name) {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(dir.filePath(name), "PNG");
    return dir.filePath(name);
  }
  // Picks the entry by its id, not its position, so the order of the list and any blank first
  // entry don't matter.
  void choose(DropDownField* field, qint64 id) {
    QComboBox* box = field->box();
    for (int i = 0; i < box->count(); ++i)
      if (box->itemData(i).toLongLong() == id) {
        box->setCurrentIndex(i);
        // QComboBox sends activated for a user's choice but not for setCurrentIndex, so it is
        // emitted by hand for code that listens to the user alone.
        Q_EMIT box->activated(i);
        return;
      }
    // Fails the test but returns from this helper alone; the calling test runs on to its next
    // check.
    QFAIL("no such entry");
  }
  static void type(LabeledField* field, const QString& text) {
    // Typing replaces the value. Without this the new characters would join the old text, and an
    // empty string, which sends no keys, would change nothing.
    field->edit()->clear();
    // Key clicks carry Latin-1 only; other text arrives as key events with their text.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field->edit(), Qt::Key_unknown, QString(c), {});
  }
  // Opens a date field's picker and returns its calendar.
  QCalendarWidget* openPicker(DateField* field) {
    testutil::click(field->button());
    QDialog* dialog = nullptr;
    // Waits for the dialog to be visible, not just to exist, and gives null when it never shows,
    // so callers check the result before using it.
    if (!testutil::waitUntil([&] {
          dialog = nav->findChild<QDialog*>(QStringLiteral("date_picker_dialog"));
          return dialog && dialog->isVisible();
        }))
      return nullptr;
    return dialog->findChild<QCalendarWidget*>();
  }
  // A date is selected and accepted; no date means the dialog is cancelled.
  void closePicker(QCalendarWidget* calendar, std::optional<QDate> pick) {
    auto* dialog = qobject_cast<QDialog*>(calendar->window());
    if (pick) {
      calendar->setSelectedDate(*pick);
      dialog->accept();
    } else {
      dialog->reject();
    }
    // The old dialog must be gone before the next openPicker(), which searches by the same object
    // name and could otherwise find this one.
    QVERIFY(testutil::waitUntil([&] { return !nav->findChild<QDialog*>(QStringLiteral("date_picker_dialog")); }));
  }
  // The order is inclusive, sale, wholesale, dealer; the expected lists in the tests rely on it.
  QStringList derived(StockRowCard* row) {
    return {row->field("inclusive_price")->text(), row->field("productSalePrice")->text(),
            row->field("productWholeSalePrice")->text(), row->field("productDealerPrice")->text()};
  }

 private Q_SLOTS:
  void init() {
    // The product list, GET /v1/store/products, gets no script here. newProduct depends on that:
    // its first valid save must meet a failing list read.
    server = testutil::freshServer();
    server->onJson("GET", "/v1/store/dropdowns", dropdowns());
    server->onJson("GET", "/v1/store/products/5", product());
    picker = FakeImagePicker::install();
  }
  void cleanup() {
    // The navigator goes first and takes the form with it, so no form is left talking to a server
    // that has been destroyed.
    nav.reset();
    server.reset();
    ImagePicker::setInstance(nullptr);
  }

  // A new product: one empty row, validation, derived prices, pictures, and the exact body.
  void newProduct() {
    open(std::nullopt);
    QVERIFY(loaded());
    QVERIFY(testutil::hasText(form, "إضافة منتج"));
    QCOMPARE(form->stockRows().size(), 1);
    QVERIFY(testutil::hasText(form, "لا توجد صور مختارة"));

    // Spaces alone count as an empty name. Further down, " شاي " is sent as "شاي", so the name is
    // trimmed on its way out as well.
    type(form->nameField(), "   ");
    testutil::click(form->saveButton());
    QVERIFY(testutil::hasText(form, "مطلوب"));
    QCOMPARE(server->count("POST", "/v1/store/products"), 0);

    type(form->nameField(), " شاي ");
    choose(form->choice("category_id"), 2);
    choose(form->choice("vat_id"), 1);
    type(form->alertField(), "7.5");
    StockRowCard* row = form->stockRows()[0];
    choose(row->warehouse(), 2);
    type(row->field("exclusive_price"), "100");
    type(row->field("profit_percent"), "20");
    // At 15% VAT and 20% profit, 100 gives 115 inclusive and 120 for sale. Profit is taken on the
    // price before tax; on 115 it would be 138. Wholesale 114 and dealer 108 are 5% and 10% below
    // the sale price.
    QCOMPARE(derived(row), (QStringList{"115.00", "120.00", "114.00", "108.00"}));
    testutil::click(testutil::findButton(form, "إضافة دفعة"));
    QCOMPARE(form->stockRows().size(), 2);
    type(form->stockRows()[1]->field("productStock"), "");
    // While typing, letters count as 0 so the derived fields still show numbers. Saving is
    // stricter and refuses the same text below.
    type(form->stockRows()[1]->field("exclusive_price"), "abc");  // letters: 0 everywhere
    QCOMPARE(derived(form->stockRows()[1]), (QStringList{"0.00", "0.00", "0.00", "0.00"}));

    // One inner list for each time the picker is opened: three pictures, then two. Had the second
    // pick been added to the first, the form would hold five.
    picker->multiResults = {{picture("a.jpg"), picture("b.jpg"), picture("c.jpg")}, {picture("d.png"), picture("e.bin")}};
    testutil::click(testutil::findButton(form, "اختيار صور متعددة"));
    QVERIFY(testutil::waitUntil([&] { return form->pictures().size() == 3; }));
    testutil::click(testutil::findButton(form, "اختيار صور متعددة"));
    QVERIFY(testutil::waitUntil([&] { return form->pictures().size() == 2; }));  // replaced, not added
    QCOMPARE(picker->qualities.last(), 90);

    // A fractional threshold and letters for a price are marked under their fields; nothing goes.
    testutil::click(form->saveButton());
    // One press marks both the threshold and the second row's price, so checking does not stop at
    // the first bad field.
    QCOMPARE(form->alertField()->error(), QStringLiteral("أدخل عدداً صحيحاً"));
    QCOMPARE(form->stockRows()[1]->field("exclusive_price")->error(), QStringLiteral("رقم غير صحيح"));
    QVERIFY(form->stockRows()[0]->field("exclusive_price")->error().isEmpty());
    type(form->alertField(), "99999999999999999999");  // past the server's integer: refused, never wrapped
    testutil::click(form->saveButton());
    // The limit is the largest signed 32-bit integer, 2^31 - 1.
    QCOMPARE(form->alertField()->error(), QStringLiteral("أكبر قيمة مسموحة 2147483647"));
    // Requests leave asynchronously, so a count taken straight after the click could read 0 too
    // early; this comes first.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/products"), 0);
    // An Arabic-Indic 7, which must reach the server as the plain digit in alert_qty=7.
    type(form->alertField(), QStringLiteral("٧"));
    // An empty price is accepted where letters were not, and goes out as 0.0.
    type(form->stockRows()[1]->field("exclusive_price"), "");

    server->onJson("POST", "/v1/store/products", Json{{"status", true}, {"message", "تمت الإضافة"}});
    // The list read just before a create (what proves it later) fails: nothing goes, the form
    // keeps everything, and the user may save again.
    testutil::clearToasts();
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::readBeforeFailed()); }));
    // The toast may come before the form has finished its attempt; the second save has to start
    // from a form that is no longer saving.
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
    QCOMPARE(server->count("POST", "/v1/store/products"), 0);
    QCOMPARE(form->pictures().size(), 2);
    QCOMPARE(form->stockRows().size(), 2);
    // With an empty list to read, the same form is saved again without retyping anything.
    server->onJson("GET", "/v1/store/products", Json{{"status", true}, {"data", Json::array()}});
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/products"));
    // The whole body in order. Unset choices go as empty parts instead of being left out, flags as
    // 0 or 1, prices as decimals, and derived prices are sent along. New batches carry no id part,
    // and only the second pick's pictures appear.
    const QStringList expected{
        "productName=شاي", "productCode=", "category_id=2", "brand_id=", "unit_id=", "model_id=", "rack_id=",
        "shelf_id=", "alert_qty=7", "description=", "vat_type=exclusive", "is_offer=0", "is_popular=0",
        "is_featured=0", "vat_id=1",
        "stocks[0][warehouse_id]=2", "stocks[0][batch_no]=", "stocks[0][productStock]=0.0",
        "stocks[0][exclusive_price]=100.0", "stocks[0][inclusive_price]=115.0", "stocks[0][profit_percent]=20.0",
        "stocks[0][productSalePrice]=120.0", "stocks[0][productWholeSalePrice]=114.0",
        "stocks[0][productDealerPrice]=108.0", "stocks[0][mfg_date]=", "stocks[0][expire_date]=",
        "stocks[1][warehouse_id]=", "stocks[1][batch_no]=", "stocks[1][productStock]=0.0",
        "stocks[1][exclusive_price]=0.0", "stocks[1][inclusive_price]=0.0", "stocks[1][profit_percent]=0.0",
        "stocks[1][productSalePrice]=0.0", "stocks[1][productWholeSalePrice]=0.0",
        "stocks[1][productDealerPrice]=0.0", "stocks[1][mfg_date]=", "stocks[1][expire_date]=",
        "productPictures[]=@d.png:image/png", "productPictures[]=@e.bin:application/octet-stream"};
    QCOMPARE(partsOf(server->requestsTo("POST", "/v1/store/products").front()), expected);
    QVERIFY(testutil::waitUntil([&] { return result.has_value(); }));
    QCOMPARE(*result, true);
    QCOMPARE(testutil::toastTexts().last(), QString("تمت الإضافة"));
  }

  // An edit fills every field as read, keeps an unknown id, posts to the product's path and echoes
  // the batch ids.
  void editProduct() {
    open(5);
    QVERIFY(loaded());
    QVERIFY(testutil::hasText(form, "تعديل المنتج"));
    QCOMPARE(form->nameField()->text(), QString("شاي أخضر"));
    // Id 99 is in none of the lists; dropping it would make a save wipe the product's category.
    QCOMPARE(form->choice("category_id")->currentId(), std::optional<qint64>(99));
    QCOMPARE(form->vatTypeBox()->currentData().toString(), QString("inclusive"));
    QCOMPARE(form->stockRows().size(), 2);
    StockRowCard* second = form->stockRows()[1];
    // This batch has no exclusive_price, so 250 comes from productPurchasePrice. Read values show
    // as they came, without the two decimals that derived ones get.
    QCOMPARE(second->field("exclusive_price")->text(), QString("250"));
    QCOMPARE(second->field("productSalePrice")->text(), QString("300"));
    QCOMPARE(second->warehouse()->currentId(), std::optional<qint64>(2));
    QCOMPARE(form->stockRows()[0]->mfgDate()->text(), QString("2024-03-10"));

    // A new rate re-derives the priced rows only.
    form->stockRows()[0]->field("productSalePrice")->setText("999");
    // VAT 2 has the text rate "5", so 100 becomes 105.00. The sale price just set to 999 is worked
    // out again as 120.00, which shows that a new rate overwrites a price put in by hand.
    choose(form->choice("vat_id"), 2);
    QCOMPARE(derived(form->stockRows()[0]), (QStringList{"105.00", "120.00", "114.00", "108.00"}));

    server->onJson("POST", "/v1/store/products/5", Json{{"status", true}});
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/products/5"));
    QCOMPARE(server->count("PUT", "/v1/store/products/5"), 0);
    const QStringList parts = partsOf(server->requestsTo("POST", "/v1/store/products/5").front());
    QVERIFY(parts.contains("category_id=99"));
    QVERIFY(parts.contains("is_offer=1") && parts.contains("is_featured=1"));
    // The filter matches the batch id parts but not warehouse_id, whose bracket is followed by
    // another word. "B-7" shows the id must travel as text, never through a number.
    QCOMPARE(parts.filter("][id]"), (QStringList{"stocks[0][id]=41", "stocks[1][id]=B-7"}));
    QVERIFY(testutil::waitUntil([&] { return result.has_value(); }));
    // The answer had no message, so the form shows its own wording; newProduct shows the server's.
    QCOMPARE(testutil::toastTexts().last(), QString("تم الحفظ"));
  }

  // Rows pair an answer with the toast it must give. With field errors, the first message of the
  // first field wins over the general one; alert_qty sorts before productName, so sorted keys
  // would show the wrong text. A 500 answer's own message is not shown, while a 200 with status
  // false counts as a refusal.
  void refusedSaveKeepsFields_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("field errors in order")
        << 422 << R"({"message":"خطأ","errors":{"productName":["الاسم مستخدم","x"],"alert_qty":["عدد"]}})"
        << "الاسم مستخدم";
    QTest::newRow("refused without errors") << 500 << R"({"message":"Server Error"})" << "فشل الحفظ";
    QTest::newRow("status false") << 200 << R"({"status":false,"message":"مرفوض"})" << "مرفوض";
    QTest::newRow("status false, no message") << 200 << R"({"status":false})" << "فشل الحفظ";
  }
  void refusedSaveKeepsFields() {
    QFETCH(int, status);
    QFETCH(QString, answer);
    server->on("POST", "/v1/store/products/5", ScriptedAnswer::json(json::parse(answer.toUtf8()), status));
    open(5);
    QVERIFY(loaded());
    // Differs from the loaded name, so the check at the end can tell a kept edit from fields
    // filled again from the server.
    type(form->nameField(), "اسم جديد");
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QTEST(testutil::toastTexts().last(), "notice");
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
    // Still open and without a result: a refusal must not close the form.
    QVERIFY(form && !result);
    QCOMPARE(form->nameField()->text(), QString("اسم جديد"));
    QCOMPARE(form->stockRows().size(), 2);
    QVERIFY(form->saveButton()->isEnabled());
  }

  // A product that failed to load is never saved over with empty fields: retry instead.
  void failedLoadOffersRetry_data() {
    // A numeric status 1 is refused even with data beside it, and so is a true status without
    // data; neither may open the form for saving.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::newRow("status 1") << R"({"status":1,"data":{"productName":"x"}})" << 200 << "تعذر تحميل المنتج";
    QTest::newRow("server error") << R"({"message":"boom"})" << 500 << "خطأ في تحميل المنتج";
    QTest::newRow("no data") << R"({"status":true})" << 200 << "تعذر تحميل المنتج";
  }
  void failedLoadOffersRetry() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    // Drops the good product answer from init(), which would otherwise be served. The two answers
    // scripted next for the same path are used in order: the failure on opening, the product on
    // retry.
    server->clearScripts();
    server->onJson("GET", "/v1/store/dropdowns", dropdowns());
    server->on("GET", "/v1/store/products/5", ScriptedAnswer::json(json::parse(answer.toUtf8()), status));
    server->onJson("GET", "/v1/store/products/5", product());  // the retry
    open(5);
    // Waits for the toast because loaded() stays false here and would just run out its time.
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QTEST(testutil::toastTexts().last(), "notice");
    QVERIFY(!form->loaded());
    QVERIFY(!form->saveButton()->isEnabled());
    testutil::click(testutil::findButton(form, "إعادة المحاولة"));
    QVERIFY(loaded());
    QVERIFY(form->saveButton()->isEnabled());
    QCOMPARE(form->nameField()->text(), QString("شاي أخضر"));
  }

  // Unlike a failed product read, failed lists don't block the form: it counts as loaded, keeps
  // its one batch row and says so in a single toast.
  void dropdownsFail() {
    server->clearScripts();
    server->on("GET", "/v1/store/dropdowns", ScriptedAnswer::raw("down", 503));
    open(std::nullopt);
    QVERIFY(loaded());
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل القوائم"});
    QCOMPARE(form->stockRows().size(), 1);
  }

  void batchRows() {
    open(std::nullopt);
    QVERIFY(loaded());
    form->stockRows()[0]->removeButton()->click();
    QCOMPARE(testutil::toastTexts(), QStringList{"يجب وجود دفعة واحدة على الأقل"});
    QCOMPARE(form->stockRows().size(), 1);
    testutil::click(testutil::findButton(form, "إضافة دفعة"));
    testutil::click(testutil::findButton(form, "إضافة دفعة"));
    // Each row is labelled so that removing the middle one shows which rows stay: B0 and B2, in
    // order.
    for (int i = 0; i < 3; ++i) type(form->stockRows()[i]->field("batch_no"), QString("B%1").arg(i));
    form->stockRows()[1]->removeButton()->click();
    QCOMPARE(form->stockRows().size(), 2);
    QCOMPARE(form->stockRows()[0]->field("batch_no")->text(), QString("B0"));
    QCOMPARE(form->stockRows()[1]->field("batch_no")->text(), QString("B2"));
    // Typing a derived price changes nothing else.
    type(form->stockRows()[0]->field("productSalePrice"), "50");
    // Wholesale follows the exclusive price and profit, not a sale price typed by hand, so it
    // stays empty.
    QCOMPARE(form->stockRows()[0]->field("productWholeSalePrice")->text(), QString());
  }

  // The manufacturing date bounds the expiry picker; a later one empties the expiry date.
  void batchDates() {
    open(5);
    QVERIFY(loaded());
    StockRowCard* row = form->stockRows()[0];  // made 2024-03-10, expires 2026-03-10
    QCalendarWidget* calendar = openPicker(row->expireDate());
    QVERIFY(calendar);
    // The picker opens on the current expiry date and allows nothing before the manufacturing
    // date.
    QCOMPARE(calendar->minimumDate(), QDate(2024, 3, 10));
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 10));
    closePicker(calendar, std::nullopt);
    QCOMPARE(row->expireDate()->text(), QString("2026-03-10"));  // cancelled: unchanged

    calendar = openPicker(row->mfgDate());
    QVERIFY(calendar);
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    closePicker(calendar, QDate(2025, 1, 1));
    QCOMPARE(row->mfgDate()->text(), QString("2025-01-01"));
    // 2025-01-01 still lies before the expiry, so the expiry stays; 2026-06-01 below passes it and
    // empties it.
    QCOMPARE(row->expireDate()->text(), QString("2026-03-10"));  // still after it

    calendar = openPicker(row->mfgDate());
    closePicker(calendar, QDate(2026, 6, 1));
    QCOMPARE(row->mfgDate()->text(), QString("2026-06-01"));
    QCOMPARE(row->expireDate()->text(), QString());  // before the new date: emptied
  }

  void removePicture() {
    open(std::nullopt);
    QVERIFY(loaded());
    picker->multiResults = {{picture("only.jpg")}};
    testutil::click(testutil::findButton(form, "اختيار صور متعددة"));
    QVERIFY(testutil::waitUntil([&] { return form->pictures().size() == 1; }));
    // The "no pictures" text goes with the first picture and must come back when the last is
    // removed.
    QVERIFY(!testutil::hasText(form, "لا توجد صور مختارة"));
    testutil::click(testutil::findButton(form, "removePicture"));
    QVERIFY(form->pictures().isEmpty());
    QVERIFY(testutil::hasText(form, "لا توجد صور مختارة"));
  }

  // Picked pictures are work: the back arrow asks before they go. A file that is no picture is
  // said so and taken for nothing.
  void pickedPicturesAreWork() {
    open(std::nullopt);
    QVERIFY(loaded());
    QFile text(dir.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // The first pick holds just the text file, the second a picture together with it, so a full
    // refusal and a partial one are both seen.
    picker->multiResults = {{text.fileName()}, {picture("a.jpg"), text.fileName()}};
    testutil::click(testutil::findButton(form, "اختيار صور متعددة"));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().contains("الملف المختار ليس صورة"); }));
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    QVERIFY(form->pictures().isEmpty());
    // A refused file leaves nothing to lose, so leaving at this point needs no question.
    QCOMPARE(form->leaveState(), Held::Nothing);
    testutil::click(testutil::findButton(form, "اختيار صور متعددة"));
    QVERIFY(testutil::waitUntil([&] { return form->pictures().size() == 1; }));  // the picture alone
    QVERIFY(testutil::toastTexts().contains("بعض الملفات المختارة ليست صوراً ولم تُضف"));
    QCOMPARE(form->leaveState(), Held::Work);

    Navigator::leaveScreen(form);  // the back arrow
    QVERIFY(testutil::answerConfirm("إلغاء"));
    // Cancelling the question keeps the form on top; discarding, next, deletes it.
    QCOMPARE(nav->top(), form.data());
    Navigator::leaveScreen(form);
    QVERIFY(testutil::answerConfirm("تجاهل"));
    QVERIFY(testutil::waitUntil([&] { return !form; }));
  }

  void closedWhileLoading() {
    // Holds the product's answer back so the form can be closed while its read is still out.
    server->defer("GET", "/v1/store/products/5");
    open(5);
    QVERIFY(server->waitFor("GET", "/v1/store/products/5"));
    // Taken before closing, so the last check covers every request from that moment on.
    const qsizetype closedAt = server->requests().size();
    nav->pop();
    // The form must be deleted before the answer is released; otherwise the late answer would
    // reach a living form and prove nothing.
    QVERIFY(testutil::waitUntil([&] { return form.isNull(); }));
    server->release(ScriptedAnswer::json(product()));
    QVERIFY(testutil::answersHandled(*server));
    QCOMPARE(server->writesFrom(closedAt), QStringList());
  }
};

KESTROVA_TEST(ProductFormTest)
#include "product_form_test.moc"
