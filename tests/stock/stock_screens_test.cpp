// The stock road through the real widgets against the TestServer: the list with its figures,
// search and low-stock filter, the details with low quantities marked, adding a batch (the list
// does not reload by itself), and the warehouse, rack and shelf lists with their forms.

#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/racks_screen.h"
#include "features/stock/shelves_screen.h"
#include "features/stock/stock_details_screen.h"
#include "features/stock/stock_screen.h"
#include "features/stock/warehouses_screen.h"
#include "stock_fixture.h"
#include "support/held_save.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/load_stack.h"
#include "core/api_client.h"
#include "ui/toggle_switch.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>

using namespace stocktest;

namespace {
// Drives the real stock screens in a window against a scripted server, checking both what the
// widgets show and the exact requests they send. One test class follows the stock list into the
// details and the batch form; the other covers the warehouse, rack and shelf lists with their
// forms. init() starts a server with default answers, and a test swaps an answer before the action
// that will ask for it. Answers arrive through the event loop, so steps wait on request counts,
// loading() or the top page. Counts add up over a test, so an extra request shifts the later
// numbers.
Json stockList(const Json& totalQty) {
  Json data = json::parse(R"({"products":[{"id":5,"productName":"قهوة عربية","total_stock":5,"alert_qty":5,"total_value":"12,000"},{"id":6,"productName":"شاي أخضر","total_stock":40,"alert_qty":10,"total_value":800}],"total_stock_value":150})");
  data["total_qty"] = totalQty;
  return ok(data);
}

// The answer for the low-stock filter. Its row count, quantity and value all differ from the full
// list's, so the figures show which of the two was loaded.
Json lowList() {
  return ok(json::parse(R"({"products":[{"id":5,"productName":"قهوة عربية","total_stock":5,"alert_qty":5}],"total_stock_value":"60.5","total_qty":5})"));
}

// With an alert quantity of 5, the batches of 5 and 6 fall on either side of the limit. The second
// has no batch_no, which brings out the placeholder.
Json details() {
  return ok(json::parse(R"({"productName":"قهوة عربية","productCode":"6281","alert_qty":5,"total_stock":5,"stock_value":900,"category":"مشروبات","stocks":[{"warehouse":"الرئيسي","batch_no":"B-1","productStock":5,"productSalePrice":"1500"},{"warehouse":"جدة","productStock":6}]})"));
}

// A missing pill gives an invalid colour, whose name is "#000000", so the comparison fails with a
// readable value instead of a crash.
QColor pillColor(QWidget* root, const QString& name) {
  QWidget* pill = root->findChild<QWidget*>(name);
  return pill ? pill->property("pillColor").value<QColor>() : QColor();
}

// The colours come in the order findChildren meets the widgets, so the expected lists also depend
// on the rows being created in the order they are shown.
QStringList pillColors(QWidget* root, const QString& name) {
  QStringList out;
  for (QWidget* w : root->findChildren<QWidget*>(name)) out << w->property("pillColor").value<QColor>().name();
  return out;
}
}  // namespace

// server, window and screen come from the ScreenTest base. detailAnswer is shared with the handler
// installed in init(), so a test changes the next details answer by assigning to what it points
// at, not by replacing the pointer.
class StockRoadTest : public QObject, testutil::ScreenTest<StockScreen, Window> {
  Q_OBJECT
  // What GET /v1/store/stocks/<id> answers (a prefix handler cannot be replaced).
  std::shared_ptr<ScriptedAnswer> detailAnswer;

  // The load made by open() is included, so the first refresh after it brings the count to 2.
  int loads() { return server->count("GET", "/v1/store/stocks"); }
  // The label must exist: the pointer is used unchecked.
  QString figure(const QString& name) { return screen->findChild<QLabel*>(name)->text(); }
  // Waits for a page to cover the list and gives null if none does. qobject_cast passes null on,
  // so the caller's QVERIFY reports both a missing page and one of the wrong type.
  QWidget* pushed() {
    return testutil::waitUntil([&] { return window->nav->top() != screen; }) ? window->nav->top() : nullptr;
  }

 private Q_SLOTS:
  void init() {
    startServer();
    // The handler looks only at whether alert_qty is in the query, not at its value, so the screen
    // has to drop the key to get the full list back.
    server->onHandler("GET", "/v1/store/stocks", [](const RecordedRequest& r) {
      return ScriptedAnswer::json(r.query.hasQueryItem("alert_qty") ? lowList() : stockList(12.0));
    });
    // The lambda copies the shared pointer and reads through it on each request, so an answer
    // assigned later takes effect without a new handler.
    detailAnswer = std::make_shared<ScriptedAnswer>(ScriptedAnswer::json(details()));
    server->onPrefix("GET", "/v1/store/stocks/", [answer = detailAnswer](const RecordedRequest&) { return *answer; });
    // The ids come as a number and as text, and the third warehouse has no name, so one answer
    // covers both readings and the placeholder.
    setAnswer(*server, "GET", "/v1/store/dropdowns",
              json::parse(R"({"data":{"warehouses":[{"id":1,"name":"الرئيسي"},{"id":"2","name":"جدة"},{"id":3}]}})"));
  }
  void cleanup() { closeAll(); }

  // The loads are counted through the test: 1 on opening, 2 with the filter on, 3 for the search,
  // 4 with the filter off.
  void listSearchFilterAndFigures() {
    open();
    // The search key goes even when empty, while the filter's key is absent.
    QCOMPARE(server->requests().first().rawQuery, QStringLiteral("search="));
    QCOMPARE(figure("totalQty"), QStringLiteral("12.0"));  // as sent
    QCOMPARE(figure("totalValue"), QStringLiteral("150.0 د.ع"));
    QCOMPARE(figure("itemCount"), QStringLiteral("عدد العناصر: 2"));
    // The row at its alert quantity is low; one above it is not.
    QCOMPARE(pillColors(screen, "quantityPill"), (QStringList{"#dc2626", "#2563eb"}));
    // Of 5 against 5 and 40 against 10, only the first is low.
    QCOMPARE(int(screen->findChildren<QWidget*>("lowPill").size()), 1);
    QVERIFY(testutil::hasText(screen, "القيمة: 12,000"));

    testutil::click(screen->findChild<QAbstractButton*>("lowStockChip"));
    // The count shows only that the request reached the server. The figures change once the answer
    // is handled, so loading() must end too.
    QVERIFY(testutil::waitUntil([&] { return loads() == 2 && !screen->loading(); }));
    QCOMPARE(server->requests().last().rawQuery, QStringLiteral("search=&alert_qty=1"));
    QCOMPARE(figure("itemCount"), QStringLiteral("عدد العناصر: 1"));
    QCOMPARE(figure("totalQty"), QStringLiteral("5"));
    QCOMPARE(figure("totalValue"), QStringLiteral("60.5 د.ع"));

    auto* search = testutil::findField(screen, "searchField");
    search->setText("  قهوة ");
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads(), 2);  // typing alone does not search
    // Return is what starts the search, with the blanks around the text removed.
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(testutil::waitUntil([&] { return loads() == 3 && !screen->loading(); }));
    QCOMPARE(server->requests().last().query.queryItemValue("search", QUrl::FullyDecoded), QStringLiteral("قهوة"));
    // The search is sent with the filter still on; neither replaces the other.
    QCOMPARE(server->requests().last().query.queryItemValue("alert_qty"), QStringLiteral("1"));
    testutil::click(screen->findChild<QAbstractButton*>("lowStockChip"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 4 && !screen->loading(); }));
    // Switched off, the key is left out of the query altogether, not sent as 0.
    QVERIFY(!server->requests().last().query.hasQueryItem("alert_qty"));
  }

  // A failed refresh keeps the rows and figures, marked as not updated; a refusal shows the failure
  // panel, never "no items" with figures of 0.
  void failureKeepsMarkedRefusalShowsTheFailure() {
    open();
    // The failed answer carries a readable list whose total is the integer 12. The figure must
    // stay "12.0", so showing "12" would mean that the body of a 500 had been used.
    setAnswer(*server, "GET", "/v1/store/stocks", stockList(12), 500);
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 2 && !screen->loading(); }));
    // Comparing the whole list of notices also rules out a second one for the same failure.
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل المخزون"});
    QCOMPARE(screen->rows().size(), std::size_t(2));
    QCOMPARE(figure("totalQty"), QStringLiteral("12.0"));
    QVERIFY(testutil::hasText(screen, "البيانات المعروضة غير محدّثة"));

    // The refusal arrives with status 200 and a total of 9, so the screen has to judge it by the
    // status in the body and leave the figure alone.
    setAnswer(*server, "GET", "/v1/store/stocks", json::parse(R"({"status":false,"message":"ممنوع","data":{"total_qty":9}})"));
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 3 && !screen->loading(); }));
    QVERIFY(!testutil::hasText(screen, "لا يوجد عناصر"));
    QVERIFY(testutil::hasText(screen, "ممنوع"));
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    // The labels still exist after a refusal but are hidden, so no figure stands beside the
    // failure panel.
    for (const char* name : {"totalQty", "totalValue", "itemCount"})
      QVERIFY2(!screen->findChild<QLabel*>(name)->isVisibleTo(screen), name);
    // Still the single notice from the 500: the refusal is told in the panel and adds none.
    QCOMPARE(int(testutil::toastTexts().size()), 1);
  }

  void detailsMarkLowQuantities() {
    open();
    // findChild gives the first row, product 5, which is the id expected in the request path
    // below.
    auto* row = screen->findChild<QWidget*>("stockRow");
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    auto* details = qobject_cast<StockDetailsScreen*>(pushed());
    QVERIFY(details);
    QVERIFY(testutil::waitUntil([&] { return !details->loading(); }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/stocks/5").size(), 1);
    QCOMPARE(pillColor(details, "totalPill").name(), QStringLiteral("#dc2626"));  // total equals alert: low
    QVERIFY(testutil::hasText(details, "حد التنبيه: 5"));
    QVERIFY(testutil::hasText(details, "900 د.ع"));
    // Batches in the server's order, each judged against the product's alert quantity.
    QCOMPARE(pillColors(details, "batchQuantity"), (QStringList{"#dc2626", "#16a34a"}));
    QCOMPARE(int(details->findChildren<QWidget*>("batchCard").size()), 2);
    // The second batch came without a number.
    QVERIFY(testutil::hasText(details, "الدفعة: ---"));
    QVERIFY(testutil::hasText(details, "1500"));
  }

  // A refresh that fails in any way keeps the values shown, under a note that they are not
  // updated, beside the failure's notice; the note's retry brings them up to date and the note goes.
  void failedRefreshKeepsTheDetails_data() {
    // Status 0 stands for a server that cannot be reached; the other rows answer with that HTTP
    // status. The last column is the text expected both in the notice and in the note over the old
    // values.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("told");
    const QString failed = QStringLiteral("فشل تحميل تفاصيل المخزون");
    QTest::newRow("500") << 500 << QByteArray(R"({"message":"Server Error"})") << failed;
    // A refusal has its own text, and the server's message is not the one shown.
    QTest::newRow("status false") << 200 << QByteArray(R"({"status":false,"message":"ممنوع"})")
                                  << QStringLiteral("خطأ في استلام البيانات");
    QTest::newRow("html with 200") << 200 << QByteArray("<!DOCTYPE html><html><body>Service</body></html>") << failed;
    // The answer is valid JSON with a true status, yet batches that are not a list make the whole
    // load a failure.
    QTest::newRow("stocks not a list") << 200 << QByteArray(R"({"status":true,"data":{"stocks":"none"}})") << failed;
    QTest::newRow("dead network") << 0 << QByteArray() << failed;
  }
  void failedRefreshKeepsTheDetails() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, told);
    window = std::make_unique<Window>();
    // The details page is put up directly as the only page, without the list, so the requests and
    // notices are its own.
    auto* details = new StockDetailsScreen(5);
    window->nav->replaceAll(details);
    QVERIFY(testutil::waitUntil([&] { return !details->loading(); }));
    QVERIFY(testutil::hasText(details, "قهوة عربية"));

    // For status 0 the client is pointed away from the test server, so detailAnswer is never
    // asked. Otherwise the answer is overwritten in place: text starting with a brace goes as
    // JSON, and the HTML page goes raw because it would not parse.
    if (status == 0) ApiClient::setBaseUrl(QUrl("http://127.0.0.1:1/api"));
    else *detailAnswer = answer.startsWith('{') ? ScriptedAnswer::json(json::parse(answer), status)
                                                : ScriptedAnswer::raw(answer, status, "text/html");
    testutil::click(details->findChild<QAbstractButton*>("refreshAction"));
    // Waiting for the notice as well keeps the check from passing on the idle state before the
    // refresh has begun.
    QVERIFY(testutil::waitUntil([&] { return !details->loading() && !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{told});
    // The failure panel would replace the old values, so the stack must not count as failed while
    // there is something to show.
    QVERIFY(!details->findChild<LoadStack*>()->failed());
    for (const char* shown : {"قهوة عربية", "الكود: 6281", "900 د.ع", "الدفعة: B-1", "البيانات المعروضة غير محدّثة"})
      QVERIFY2(testutil::hasText(details, QString::fromUtf8(shown)), shown);
    QCOMPARE(int(details->findChildren<QWidget*>("batchCard").size()), 2);
    auto* stale = details->findChild<StaleNotice*>();
    QVERIFY(stale && stale->isVisible());
    // The note repeats the notice's text, so the reason remains after the notice has gone.
    QCOMPARE(stale->message(), told);

    // The base URL is static and shared by the whole client, so it is put back before the retry,
    // which would otherwise fail again in the status 0 row.
    ApiClient::setBaseUrl(server->apiUrl());
    *detailAnswer = ScriptedAnswer::json(
        json::parse(R"({"status":true,"data":{"productName":"قهوة تركية","total_stock":8,"stocks":[]}})"));
    testutil::click(stale->findChild<QAbstractButton*>("staleRetry"));
    // The new name is part of the condition because the old values stay on the page while the
    // retry runs.
    QVERIFY(testutil::waitUntil([&] { return !details->loading() && testutil::hasText(details, "قهوة تركية"); }));
    QVERIFY(!testutil::hasText(details, "البيانات المعروضة غير محدّثة"));
    // An empty list of batches is a good answer with its own text, unlike the unreadable one
    // above.
    QVERIFY(testutil::hasText(details, "لا توجد دفعات"));
  }

  // A broken or product-less answer shows the failure panel, never a product of "---" and 0.
  void failedFirstDetailsShowTheFailure_data() {
    // Both answers claim success, so the page has to notice by itself that there is no usable
    // product in them.
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("stocks not a list") << QByteArray(R"({"status":true,"data":{"stocks":"none"}})");
    QTest::newRow("no product") << QByteArray(R"({"status":true})");
  }
  void failedFirstDetailsShowTheFailure() {
    QFETCH(QByteArray, answer);
    window = std::make_unique<Window>();
    *detailAnswer = ScriptedAnswer::json(json::parse(answer));
    // The screen is created only after the broken answer is in place, so its first load is the one
    // that fails.
    auto* details = new StockDetailsScreen(9);
    window->nav->replaceAll(details);
    QVERIFY(testutil::waitUntil([&] { return !details->loading(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل تفاصيل المخزون"});
    // These two texts are what an empty record would show, as a code of "---" and a value of 0.
    QVERIFY(!testutil::hasText(details, "الكود: ---"));
    QVERIFY(!testutil::hasText(details, "0 د.ع"));
    // The same text is looked for inside the page, since the notice checked above is not proof
    // that the panel shows it.
    QVERIFY(testutil::hasText(details, "فشل تحميل تفاصيل المخزون"));
    QVERIFY(testutil::hasText(details, "إعادة المحاولة"));
  }

  void addBatchRoad() {
    open();
    // The first button belongs to the first row, so the form must open for product 5.
    testutil::click(screen->findChildren<QAbstractButton*>("addStockButton").first());
    auto* form = qobject_cast<AddStockBatchScreen*>(pushed());
    QVERIFY(form);
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    QCOMPARE(form->productId(), qint64(5));
    QCOMPARE(form->warehouses().size(), 3);
    // A warehouse without a name stays in the list under a placeholder and is not dropped.
    QCOMPARE(form->warehouses()[2].name, QStringLiteral("---"));

    // The warehouse is checked first, then the quantity.
    testutil::click(form->saveButton());
    // Nothing is filled in yet, and still a single notice appears: the checks stop at the first
    // one that fails.
    QCOMPARE(testutil::toastTexts(), QStringList{"اختر المستودع"});
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});  // a failure, never the green notice
    // The box has an entry ahead of the warehouses, so index 2 is the second warehouse, not the
    // third.
    testutil::choose(form->warehouseField()->box(), 2);  // "جدة", id "2"
    for (const char* typed : {"", "0"}) {
      testutil::findField(form, "الكمية")->setText(typed);
      testutil::click(form->saveButton());
    }
    // Empty and "0" each gave the same notice, which makes two. The count is checked again further
    // down to show that later refusals do not use it.
    QCOMPARE(int(testutil::toastTexts().count("الكمية يجب أن تكون أكبر من صفر")), 2);
    QVERIFY(!testutil::toastKinds().contains(true));
    // What does not read as a quantity or a price is marked under its field, even a price hidden
    // with the switch off (it goes with the batch all the same).
    for (const auto& [typed, reason] : {std::pair{"-2", "لا يقبل قيمة سالبة"}, std::pair{"abc", "رقم غير صحيح"}}) {
      testutil::findField(form, "الكمية")->setText(typed);
      testutil::click(form->saveButton());
      // The mark is expected straight after the click, without waiting, because this check needs
      // no answer from the server.
      QVERIFY(testutil::hasText(form, QString::fromUtf8(reason)));
    }
    testutil::findField(form, "الكمية")->setText("5");
    // The last character is the letter o, so the price does not read as a number.
    testutil::findField(form, "سعر البيع")->setText("12o");
    testutil::click(form->saveButton());
    // The panel opens to show the marked field while the switch stays off, so the user sees the
    // reason without update_prices being changed.
    QVERIFY(form->pricesPanel()->isVisible());
    QVERIFY(!form->pricesSwitch()->isOn());
    QVERIFY(testutil::hasText(form, "رقم غير صحيح"));
    QCOMPARE(int(testutil::toastTexts().count("الكمية يجب أن تكون أكبر من صفر")), 2);
    // None of the refused saves above has reached the server.
    QCOMPARE(server->count("POST", "/v1/store/stocks/add-batch"), 0);

    testutil::findField(form, "الكمية")->setText("5");
    testutil::findField(form, "سعر الشراء")->setText("12.5");
    form->pricesSwitch()->setOn(true);
    QVERIFY(form->pricesPanel()->isVisible());
    // The price is typed while the panel is open and then hidden by the switch. It is kept and
    // goes in the body below as 100.0, with update_prices 0.
    testutil::findField(form, "سعر البيع")->setText("100");
    form->pricesSwitch()->setOn(false);
    QVERIFY(!form->pricesPanel()->isVisible());

    // A refusal with HTTP 200: the form must read the status in the body and stay open.
    setAnswer(*server, "POST", "/v1/store/stocks/add-batch", json::parse(R"({"status":false,"message":"رقم الدفعة مكرر"})"));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("رقم الدفعة مكرر"); }));
    // The warehouse id came as the text "2" and goes out as the number 2; the quantity 5 goes as
    // 5.0.
    QCOMPARE(bodyOf(server->requestsTo("POST", "/v1/store/stocks/add-batch").first()),
             QStringLiteral(R"({"product_id":5,"update_prices":0,"stock":{"warehouse_id":2,"batch_no":"","productStock":5.0,"exclusive_price":12.5,"inclusive_price":12.5,"profit_percent":0.0,"productSalePrice":100.0,"productWholeSalePrice":0.0,"productDealerPrice":0.0,"mfg_date":"","expire_date":"","note":""}})"));
    // A refusal outside 2xx shows the server's reason, under its field too; a server fault the
    // form's own text.
    setAnswer(*server, "POST", "/v1/store/stocks/add-batch",
              json::parse(R"({"message":"الكمية غير صالحة","errors":{"stock.productStock":["الكمية تتجاوز حد الدفعة"]}})"), 422);
    // The button is out of use while a save runs. A click before it is enabled again would do
    // nothing, and the wait for the next notice would time out.
    QVERIFY(testutil::waitUntil([&] { return form->saveButton()->isEnabled(); }));
    testutil::click(form->saveButton());
    // The notice carries the text from `errors`, which is more exact than the general message
    // beside it.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الكمية تتجاوز حد الدفعة"); }));
    QVERIFY(testutil::hasText(form, "الكمية تتجاوز حد الدفعة"));
    QCOMPARE(window->nav->top(), form);
    setAnswer(*server, "POST", "/v1/store/stocks/add-batch", json::parse(R"({"message":"Server Error"})"), 500);
    QVERIFY(testutil::waitUntil([&] { return form->saveButton()->isEnabled(); }));
    testutil::click(form->saveButton());
    // For a 500 the server's own "Server Error" is not shown.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("حدث خطأ أثناء الإضافة"); }));
    QVERIFY(!testutil::hasText(form, "الكمية تتجاوز حد الدفعة"));  // a new save starts unmarked
    QCOMPARE(window->nav->top(), form);

    setAnswer(*server, "POST", "/v1/store/stocks/add-batch", json::parse(R"({"status":true})"));
    QVERIFY(testutil::waitUntil([&] { return form->saveButton()->isEnabled(); }));
    testutil::click(form->saveButton());
    // Success closes the form by itself and brings the list back to the top.
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    QVERIFY(testutil::toastTexts().contains("تمت إضافة الدفعة بنجاح"));
    // The batch changed the quantities shown: the list loads again.
    QVERIFY(testutil::waitUntil([&] { return loads() == 2 && !screen->loading(); }));
  }
};

// Unlike the class above, no screen is kept as a member: each test opens the list it needs through
// open() and reaches the form through pushedForm().
class StoragePlacesTest : public QObject, testutil::WindowTest<Window> {
  Q_OBJECT
  template <typename Screen>
  Screen* open(Screen* screen) {
    // replaceAll makes the screen the only page of a new window, so pushedForm() can recognise a
    // form simply by the top page being another one.
    window = std::make_unique<Window>();
    window->nav->replaceAll(screen);
    testutil::held(testutil::waitUntil([&] { return !screen->loading(); }));
    return screen;
  }
  template <typename Form>
  Form* pushedForm(QWidget* screen) {
    // Gives null when no page was pushed, when it is not the expected form, or when it neither
    // loads nor fails in time, so the callers test the pointer first.
    if (!testutil::held(testutil::waitUntil([&] { return window->nav->top() != screen; }))) return nullptr;
    auto* form = qobject_cast<Form*>(window->nav->top());
    // Loaded, or its load failed and the retry panel stands in for the body.
    auto settled = [form] {
      if (form->loaded()) return true;
      // The form's type depends on the template parameter, so the word `template` is needed for
      // the compiler to read findChildren as a member template.
      for (auto* b : form->template findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("إعادة المحاولة")) return true;
      return false;
    };
    // The pointer is tested before waiting because settled() uses it unchecked.
    if (form && !testutil::waitUntil(settled)) return nullptr;
    return form;
  }

 private Q_SLOTS:
  void init() {
    startServer();
    // The ids are typed unevenly: branch_id is text, and the second warehouse has a bare number
    // for its branch, which gives no name to show.
    setAnswer(*server, "GET", "/v1/store/warehouses",
              ok(json::parse(R"([{"id":4,"name":"مخزن الشمال","branch":{"name":"فرع جدة"},"branch_id":"3"},{"id":5,"name":"الرئيسي","branch":2,"phone":null}])")));
    setAnswer(*server, "GET", "/v1/store/branches", ok(json::parse(R"([{"id":3,"name":"فرع جدة"},{"id":8,"name":"فرع الدمام"}])")));
    // The list mixes an id sent as text, an id that does not read, a bare 7 in place of a rack,
    // and racks with no warehouse or status. The tests below rely on these rows by name and id.
    setAnswer(*server, "GET", "/v1/store/racks",
              ok(json::parse(R"([{"id":"12","name":"رف A","warehouse_id":2,"warehouse":{"name":"الرئيسي"},"status":true},{"id":"x","name":"رف B","status":0},7,{"id":5,"name":"رف 5","warehouse":{"name":"جدة"}},{"id":9,"name":"رف 9"},{"id":2,"name":"رف 2"}])")));
    // Read by the rules for rack ids, these links come down to 5 and 7. The warehouse is given by
    // a flat name with no nested object.
    setAnswer(*server, "GET", "/v1/store/shelves",
              ok(json::parse(R"([{"id":3,"name":"رف داخلي","warehouse_id":"4","warehouse_name":"مخزن الشمال","rack_ids":[5,"7","x",0,-2,5]}])")));
  }
  void cleanup() { closeAll(); }

  void racksNarrowedToAWarehouseSeedNewRacks() {
    auto* screen = open(new RacksScreen(4));
    QCOMPARE(server->requestsTo("GET", "/v1/store/racks").first().rawQuery, QStringLiteral("warehouse_id=4"));
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = pushedForm<RackFormScreen>(screen);
    QVERIFY(form && form->loaded());
    QVERIFY(testutil::hasText(form, "إضافة رف"));
    // The new rack takes its warehouse from the narrowed list, without the user choosing one.
    QVERIFY(form->warehouseField()->currentId() == std::optional<qint64>(4));
    QCOMPARE(form->warehouseField()->box()->currentText(), QStringLiteral("مخزن الشمال"));
    setAnswer(*server, "POST", "/v1/store/racks", json::parse(R"({"status":true,"message":"تمت إضافة الرف"})"));
    form->nameField()->setText("  رف جديد ");
    testutil::click(testutil::findButton(form, "حفظ الرف"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    // The name is trimmed, and a rack whose switch was not touched goes as active.
    QCOMPARE(bodyOf(server->requestsTo("POST", "/v1/store/racks").first()),
             QStringLiteral(R"({"warehouse_id":4,"name":"رف جديد","status":1})"));
    // The server's own message is shown when it sends one.
    QVERIFY(testutil::toastTexts().contains("تمت إضافة الرف"));
    // The create's read just before it went, a search by the name it sends (the racks of every
    // warehouse, where one of that name could stand), then the narrowed list's reload.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/racks") == 3; }));
    const QUrlQuery before = server->requestsTo("GET", "/v1/store/racks").at(1).query;
    QCOMPARE(before.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{QStringLiteral("q"), QStringLiteral("رف جديد")}}));
    QCOMPARE(server->requestsTo("GET", "/v1/store/racks").last().rawQuery, QStringLiteral("warehouse_id=4"));
  }

  void rackCardsSearchAndDelete() {
    auto* screen = open(new RacksScreen);
    // Without a warehouse and without a search, no query is sent at all.
    QCOMPARE(server->requestsTo("GET", "/v1/store/racks").first().rawQuery, QString());
    // The bare 7 in the list becomes a card saying that its data is invalid; it neither breaks the
    // list nor disappears.
    QVERIFY(testutil::hasText(screen, "بيانات الرف غير صالحة"));
    QVERIFY(testutil::hasText(screen, "المخزن: الرئيسي"));
    QVERIFY(testutil::hasText(screen, "الأرفف الفرعية: 0"));
    // `status` true reads active on the card.
    QCOMPARE(screen->findChildren<QLabel*>("statusText").first()->text(), QStringLiteral("مفعل"));

    // Only the text standing 350 ms after the last keystroke is searched; blanks send no `q`.
    auto* search = testutil::findField(screen, "searchField");
    // The clock starts before the first keystroke, so the time measured cannot be shorter than the
    // pause that follows the last one.
    QElapsedTimer typed;
    typed.start();
    search->setText("ر");
    search->setText("رف");
    // Two changes of text give one request: the second restarts the pause.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/racks") == 2; }));
    // Not before the pause: a slow machine only makes it later (a coarse timer may be 5 % early).
    QVERIFY2(typed.elapsed() >= 350 * 95 / 100, qPrintable(QString::number(typed.elapsed())));
    QCOMPARE(server->requestsTo("GET", "/v1/store/racks").last().query.queryItemValue("q", QUrl::FullyDecoded),
             QStringLiteral("رف"));
    search->setText("   ");
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/racks") == 3; }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/racks").last().rawQuery, QString());
    // The load has to end before a card's menu is used, so that the card belongs to the last
    // answer.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));

    // The row whose id is "x" has a menu that does nothing; "12" deletes rack 12.
    QVERIFY(triggerCardItem(screen, "رف B", "حذف"));
    QVERIFY(testutil::answersHandled());
    // The delete question is a modal dialog, so its absence shows that the unreadable id stopped
    // the action before asking.
    QVERIFY(!QApplication::activeModalWidget());
    setAnswer(*server, "DELETE", "/v1/store/racks/12", json::parse(R"({"status":false,"message":"الرف مستخدم"})"));
    QVERIFY(triggerCardItem(screen, "رف A", "حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog && testutil::hasText(dialog, "هل تريد حذف هذا الرف؟"));
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    // A refused delete shows the server's reason.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الرف مستخدم"); }));
    QCOMPARE(server->count("DELETE", "/v1/store/racks/12"), 1);
  }

  // An edit form whose record failed to load keeps save out of reach until a retry loads it.
  void rackEditNeedsItsRecord() {
    // The list is opened with the default answer before the handler below replaces it, so the
    // calls counted there are the form's own reads.
    auto* screen = open(new RacksScreen);
    // The counter is shared because the handler is kept by the server and may outlive this
    // function's locals.
    auto calls = std::make_shared<int>(0);
    server->onHandler("GET", "/v1/store/racks", [calls](const RecordedRequest&) {
      ++*calls;
      // The first read fails and later ones succeed, which is what the retry needs.
      if (*calls == 1) return ScriptedAnswer::json(json::parse(R"({"message":"boom"})"), 500);
      return ScriptedAnswer::json(ok(json::parse(R"([{"id":"12","name":"رف A","warehouse_id":"5","status":true}])")));
    });
    QVERIFY(triggerCardItem(screen, "رف A", "تعديل"));
    auto* form = pushedForm<RackFormScreen>(screen);
    // pushedForm() also returns a form whose load failed, once its retry button is visible, so
    // loaded() still has to be checked.
    QVERIFY(form);
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل تحميل بيانات الرف"); }));
    QVERIFY(!form->loaded());
    QVERIFY(!form->saveButton()->isEnabled());
    // Called directly, past the disabled button, to show that the save itself refuses without a
    // record.
    form->_save();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("PUT", "/v1/store/racks/12"), 0);

    testutil::click(testutil::findButton(form, "إعادة المحاولة"));
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    QCOMPARE(form->nameField()->text(), QStringLiteral("رف A"));
    QVERIFY(form->activeSwitch()->isOn());                                 // the form reads true as on
    QVERIFY(form->warehouseField()->currentId() == std::optional<qint64>(5));  // the record's warehouse wins
    // The refusal has no message, so the form falls back to its own text.
    setAnswer(*server, "PUT", "/v1/store/racks/12", json::parse(R"({"status":false})"));
    form->nameField()->setText(QStringLiteral("رف B"));  // an untouched save sends nothing
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل الحفظ"); }));
    // The id "5" of the record's warehouse goes out as a number, and the status true as 1.
    QCOMPARE(bodyOf(server->requestsTo("PUT", "/v1/store/racks/12").first()),
             QStringLiteral(R"({"warehouse_id":5,"name":"رف B","status":1})"));
    QCOMPARE(window->nav->top(), form);
  }

  void shelfSavedWithTwoRacksSendsBoth() {
    auto* screen = open(new ShelvesScreen);
    QCOMPARE(server->requestsTo("GET", "/v1/store/shelves").first().rawQuery, QString());
    QVERIFY(testutil::hasText(screen, "المخزن: مخزن الشمال"));  // from warehouse_name
    // The shelf has usable rack links, yet the card says 0, so this figure is not counted from
    // rack_ids.
    QVERIFY(testutil::hasText(screen, "مرتبط بـ: 0 رفوف"));
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = pushedForm<ShelfFormScreen>(screen);
    QVERIFY(form && form->loaded());
    QVERIFY(form->selectedRacks().isEmpty());
    // A list that is not narrowed leaves the new shelf without a warehouse.
    QVERIFY(!form->warehouseField()->currentId());
    QVERIFY(form->rackBox(5) && form->rackBox(9) && form->rackBox(2));  // racks of every warehouse
    form->rackBox(9)->setChecked(true);
    // A press on the rack's name ticks it, as on its box.
    QLabel* name = nullptr;
    // The label is looked for beside the box, among the children of the same parent, so that it
    // belongs to rack 2.
    for (QLabel* l : form->rackBox(2)->parentWidget()->findChildren<QLabel*>())
      if (l->objectName() == QLatin1String("rackName")) name = l;
    QVERIFY(name);
    // The press lands where the name stands once the new rows are laid out.
    QVERIFY(testutil::waitUntil([&] { return name->isVisible() && !name->visibleRegion().isEmpty(); }));
    QTest::mouseClick(name, Qt::LeftButton);
    // Rack 2 was ticked through its label alone, and the body below must hold it just like rack 9.
    QVERIFY(testutil::waitUntil([&] { return form->rackBox(2)->isChecked(); }));
    form->nameField()->setText("رف العرض");
    setAnswer(*server, "POST", "/v1/store/shelves", json::parse(R"({"status":true})"));
    testutil::click(testutil::findButton(form, "حفظ الرف"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    // The ids go as 9, 2, so they are not sorted. The warehouse that was not chosen goes as null
    // with its key kept.
    QCOMPARE(bodyOf(server->requestsTo("POST", "/v1/store/shelves").first()),
             QStringLiteral(R"({"warehouse_id":null,"name":"رف العرض","status":1,"rack_ids":[9,2]})"));
    // The answer has no message, so the form's own text is shown.
    QVERIFY(testutil::toastTexts().contains("تم الحفظ"));
  }

  void shelfEditReadsOddRackIdsAndKeepsOrder() {
    auto* screen = open(new ShelvesScreen(4));
    QCOMPARE(server->requestsTo("GET", "/v1/store/shelves").first().rawQuery, QStringLiteral("warehouse_id=4"));
    QVERIFY(triggerCardItem(screen, "رف داخلي", "تعديل"));
    auto* form = pushedForm<ShelfFormScreen>(screen);
    QVERIFY(form && form->loaded());
    // From 5, "7", "x", 0, -2 and 5, the unreadable, the non-positive and the repeated ids are
    // left out.
    QCOMPARE(form->selectedRacks(), (QList<qint64>{5, 7}));
    QVERIFY(form->rackBox(5)->isChecked());
    QVERIFY(form->warehouseField()->currentId() == std::optional<qint64>(4));
    // The selection goes from 5, 7 to 5, 7, 9 and then to 7, 9: a tick adds at the end, and an
    // untick takes out one id without moving the rest.
    form->rackBox(9)->setChecked(true);
    form->rackBox(5)->setChecked(false);
    setAnswer(*server, "PUT", "/v1/store/shelves/3", json::parse(R"({"status":true})"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    // Rack 7 is not among the racks loaded, and still goes.
    QCOMPARE(bodyOf(server->requestsTo("PUT", "/v1/store/shelves/3").first()),
             QStringLiteral(R"({"warehouse_id":4,"name":"رف داخلي","status":1,"rack_ids":[7,9]})"));
  }

  // A shelf's rack links read back with its other values: an edit whose answer never came is found
  // only once the list shows the links it sent, not by its name and status alone.
  void unansweredShelfEditIsFoundByItsRackLinks() {
    auto* screen = open(new ShelvesScreen);
    QVERIFY(triggerCardItem(screen, "رف داخلي", "تعديل"));
    auto* form = pushedForm<ShelfFormScreen>(screen);
    QVERIFY(form && form->loaded());
    // The form is destroyed or hidden once the edit is found. The guarded pointer becomes null
    // instead of dangling, so the last wait can test it.
    QPointer<ShelfFormScreen> held(form);
    // The links sent are now 5, 7 and 9, where the stored ones are 5 and 7.
    form->rackBox(9)->setChecked(true);
    // The deferred PUT gets no answer, so the client gives up after 1.5 seconds, well inside the
    // 10 seconds waited below.
    ApiClient::setTimeouts(1500);
    server->defer("PUT", "/v1/store/shelves/3");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::waitUntil([&] { return held && !held->saving() && held->outcomeUnknown(); }, 10000));
    // The time-out is static, so it is raised again before the checks; their reads should not be
    // cut short.
    ApiClient::setTimeouts(20000);
    // Only the links vary between the two answers. The name, warehouse and status already match
    // what was sent, so nothing else can decide the result.
    const auto listed = [&](const char* links) {
      setAnswer(*server, "GET", "/v1/store/shelves",
                ok(json::parse(QStringLiteral(R"([{"id":3,"name":"رف داخلي","warehouse_id":4,"status":1,"rack_ids":%1}])")
                                   .arg(QLatin1String(links)).toUtf8())));
    };
    // The name and the status are as sent; the links are not yet.
    listed("[5,7]");
    testutil::click(held->checkButton());
    // The links 5, 7 lack the 9 that was sent, so the outcome stays unknown and the form stays
    // open with its note.
    QVERIFY(testutil::waitUntil([&] { return !held->saving() && testutil::mayStillArriveSaid(held->findChild<QLabel*>("unknownOutcomeNote")->text()); }));
    QVERIFY(held->isVisible());
    // The same three links in another order and with one id as text: the comparison must go by the
    // ids, not by the order or the type.
    listed("[\"7\",5,9]");
    testutil::click(held->checkButton());
    // The form may be hidden first and deleted later, so either state counts as closed.
    QVERIFY(testutil::waitUntil([&] { return !held || !held->isVisible(); }));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    // The held request is answered only now, so the form closed on the strength of the list alone.
    server->releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
  }

  // A lookup that failed (a 500, an unreadable list) is no empty store: the form says so with a
  // retry and sends nothing until the list is in, so no link goes that the user could not choose.
  void shelfFormHoldsSaveUntilItsLookupsLoad() {
    auto* screen = open(new ShelvesScreen);
    auto racksCalls = std::make_shared<int>(0);
    // The racks fail once and then load, while the warehouses below stay unreadable until the test
    // changes them. This lets each lookup recover on its own.
    server->onHandler("GET", "/v1/store/racks", [racksCalls](const RecordedRequest&) {
      if (++*racksCalls == 1) return ScriptedAnswer::json(json::parse(R"({"message":"boom"})"), 500);
      return ScriptedAnswer::json(ok(json::parse(R"([{"id":5,"name":"رف 5"},{"id":9,"name":"رف 9"}])")));
    });
    // The status is true but the data is an object, not a list, which has to count as a failure
    // and not as a store without warehouses.
    setAnswer(*server, "GET", "/v1/store/warehouses", json::parse(R"({"status":true,"data":{"id":4}})"));
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = pushedForm<ShelfFormScreen>(screen);
    // A new shelf has no record to read, so the form counts as loaded even though both of its
    // lookups failed.
    QVERIFY(form && form->loaded());
    QVERIFY(testutil::hasText(form, "تعذر تحميل الرفوف (Racks)"));
    QVERIFY(testutil::hasText(form, "تعذر تحميل المخازن"));
    // "No racks" would tell the user that the store is empty, which a failed read does not show.
    QVERIFY(!testutil::hasText(form, "لا توجد رفوف (Racks) حالياً"));
    QVERIFY(!form->warehouseField()->isVisible());

    setAnswer(*server, "POST", "/v1/store/shelves", json::parse(R"({"status":true})"));
    // The name is filled in so that only the two lookups stand in the way of the save.
    form->nameField()->setText("رف العرض");
    testutil::click(testutil::findButton(form, "حفظ الرف"));
    QVERIFY(testutil::hasText(form, "لا يمكن الحفظ قبل تحميل الرفوف (Racks)"));
    QVERIFY(testutil::hasText(form, "لا يمكن الحفظ قبل تحميل المخازن"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/shelves"), 0);

    // Each retry fills its own list; the save waits for both.
    testutil::click(form->rackLookup()->retryButton());
    QVERIFY(testutil::waitUntil([&] { return form->rackBox(9) && form->rackLookup()->isHidden(); }));
    testutil::click(testutil::findButton(form, "حفظ الرف"));
    QVERIFY(testutil::answersHandled());
    // With the racks in, the missing warehouses alone still hold the save back.
    QCOMPARE(server->count("POST", "/v1/store/shelves"), 0);
    setAnswer(*server, "GET", "/v1/store/warehouses", ok(json::parse(R"([{"id":4,"name":"مخزن الشمال"}])")));
    testutil::click(form->warehouseLookup()->retryButton());
    QVERIFY(testutil::waitUntil([&] { return form->warehouseField()->isVisible(); }));
    // The reason under the field goes when its list arrives, without another press on save.
    QVERIFY(!testutil::hasText(form, "لا يمكن الحفظ قبل تحميل المخازن"));
    // Index 0 is the entry for no warehouse, so index 1 is warehouse 4.
    testutil::choose(form->warehouseField()->box(), 1);
    form->rackBox(9)->setChecked(true);
    testutil::click(testutil::findButton(form, "حفظ الرف"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    // A single POST body is read here, the first to get through after two refused tries.
    QCOMPARE(bodyOf(server->requestsTo("POST", "/v1/store/shelves").first()),
             QStringLiteral(R"({"warehouse_id":4,"name":"رف العرض","status":1,"rack_ids":[9]})"));
  }

  // The branches of a new warehouse that failed to load: no save with "no branch" until a retry
  // shows them, then the branch chosen goes.
  void warehouseFormHoldsSaveUntilBranchesLoad() {
    auto* screen = open(new WarehousesScreen);
    // This refusal comes with HTTP 200, so the branches have to be judged by the status in the
    // body.
    setAnswer(*server, "GET", "/v1/store/branches", json::parse(R"({"status":false,"message":"no"})"));
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = pushedForm<WarehouseFormScreen>(screen);
    QVERIFY(form && form->loaded());
    QVERIFY(testutil::hasText(form, "تعذر تحميل الفروع"));
    QVERIFY(!form->branchField()->isVisible());
    setAnswer(*server, "POST", "/v1/store/warehouses", json::parse(R"({"status":true})"));
    testutil::findField(form, "اسم المخزن")->setText("مخزن الجنوب");
    testutil::click(testutil::findButton(form, "حفظ المخزن"));
    QVERIFY(testutil::hasText(form, "لا يمكن الحفظ قبل تحميل الفروع"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/warehouses"), 0);

    setAnswer(*server, "GET", "/v1/store/branches", ok(json::parse(R"([{"id":3,"name":"فرع جدة"},{"id":8,"name":"فرع الدمام"}])")));
    testutil::click(form->branchLookup()->retryButton());
    QVERIFY(testutil::waitUntil([&] { return form->branchField()->isVisible(); }));
    QVERIFY(!testutil::hasText(form, "تعذر تحميل الفروع"));
    // The entry for no branch comes first, so index 2 is the second branch, id 8.
    testutil::choose(form->branchField()->box(), 2);
    testutil::click(testutil::findButton(form, "حفظ المخزن"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    QCOMPARE(bodyOf(server->requestsTo("POST", "/v1/store/warehouses").first()),
             QStringLiteral(R"({"branch_id":8,"name":"مخزن الجنوب","phone":"","email":"","address":""})"));
  }

  void warehousesSearchEveryKeystrokeAndSaveBranch() {
    auto* screen = open(new WarehousesScreen);
    // This list sends the search key even when it is empty, where the rack list leaves it out.
    QCOMPARE(server->requestsTo("GET", "/v1/store/warehouses").first().rawQuery, QStringLiteral("q="));
    QVERIFY(testutil::hasText(screen, "الفرع: فرع جدة"));
    QCOMPARE(int(screen->findChildren<QWidget*>("branchLine").size()), 1);  // a plain id shows no branch
    QCOMPARE(screen->searchField()->isVisible(), true);
    // The text goes as typed, with its leading blank.
    screen->searchField()->setText(" a");
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/warehouses") == 2; }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/warehouses").last().query.queryItemValue("q", QUrl::FullyDecoded),
             QStringLiteral(" a"));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/warehouses") == 3; }));
    // A refresh trims the same text, so " a" goes out as "a" this time.
    QCOMPARE(server->requestsTo("GET", "/v1/store/warehouses").last().rawQuery, QStringLiteral("q=a"));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));

    QVERIFY(triggerCardItem(screen, "مخزن الشمال", "تعديل"));
    auto* form = pushedForm<WarehouseFormScreen>(screen);
    QVERIFY(form && form->loaded());
    // The record's branch_id is the text "3", and the box still finds the branch whose id is the
    // number 3.
    QVERIFY(form->branchField()->currentId() == std::optional<qint64>(3));  // "3" as text
    QVERIFY(form->branchField()->isVisible());
    testutil::choose(form->branchField()->box(), 0);  // "بدون فرع"
    // The refusal has both a general message and a reason for the field, so the test can tell
    // which one is shown.
    setAnswer(*server, "PUT", "/v1/store/warehouses/4",
              json::parse(R"({"status":false,"message":"لم يُحفظ","errors":{"name":["الاسم مستخدم"]}})"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    // The server's reason, first of `errors`, in the notice and under the name.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الاسم مستخدم"); }));
    QVERIFY(testutil::hasText(form, "الاسم مستخدم"));
    // Choosing no branch sends null, which differs from leaving the key out. The phone, absent
    // from the record, goes as empty text.
    QCOMPARE(bodyOf(server->requestsTo("PUT", "/v1/store/warehouses/4").first()),
             QStringLiteral(R"({"branch_id":null,"name":"مخزن الشمال","phone":"","email":"","address":""})"));

    // A blank name is refused before anything is sent.
    testutil::findField(form, "اسم المخزن")->setText("   ");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::hasText(form, "هذا الحقل مطلوب"));
    // Still the one request from the refused save above.
    QCOMPARE(server->count("PUT", "/v1/store/warehouses/4"), 1);
  }

  // An edit form whose place cannot be read says why and sends nothing: the read failed, the server
  // refused it, or the place is no longer listed (another till deleted it since the list loaded).
  void placeEditWithoutItsRecordSaysWhy_data() {
    // Three places by three ways of failing give nine rows. Rack and shelf share one failure text,
    // and a place that is gone has the same text for all three.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("notice");
    const QStringList places{QStringLiteral("warehouse"), QStringLiteral("rack"), QStringLiteral("shelf")};
    for (const QString& place : places) {
      const QString failed = place == QLatin1String("warehouse") ? QStringLiteral("فشل تحميل بيانات المخزن")
                                                                  : QStringLiteral("فشل تحميل بيانات الرف");
      QTest::newRow(qPrintable(place + QStringLiteral(", read failed"))) << place << "failed" << failed;
      QTest::newRow(qPrintable(place + QStringLiteral(", read refused"))) << place << "refused" << failed;
      QTest::newRow(qPrintable(place + QStringLiteral(", gone"))) << place << "gone"
                                                                   << QStringLiteral("لم يعد هذا السجل في القائمة");
    }
  }
  void placeEditWithoutItsRecordSaysWhy() {
    QFETCH(QString, place);
    QFETCH(QString, read);
    QFETCH(QString, notice);
    // The list is opened first, with the default answers, so the card to edit exists before the
    // answer is changed.
    QWidget* screen = nullptr;
    QString path, card, record;
    if (place == QLatin1String("warehouse")) {
      screen = open(new WarehousesScreen);
      path = QStringLiteral("/v1/store/warehouses");
      card = QStringLiteral("مخزن الشمال");
      record = QStringLiteral("/v1/store/warehouses/4");
    } else if (place == QLatin1String("rack")) {
      screen = open(new RacksScreen);
      path = QStringLiteral("/v1/store/racks");
      card = QStringLiteral("رف A");
      record = QStringLiteral("/v1/store/racks/12");
    } else {
      screen = open(new ShelvesScreen);
      path = QStringLiteral("/v1/store/shelves");
      card = QStringLiteral("رف داخلي");
      record = QStringLiteral("/v1/store/shelves/3");
    }
    // The answer is changed on the list's path because the form finds its record there, not at the
    // record's own path.
    if (read == QLatin1String("failed")) setAnswer(*server, "GET", path, json::parse(R"({"message":"boom"})"), 500);
    if (read == QLatin1String("refused")) setAnswer(*server, "GET", path, json::parse(R"({"status":false,"message":"no"})"));
    // The read succeeds, but it holds only id 99, so the record asked for is not among the rows.
    if (read == QLatin1String("gone")) setAnswer(*server, "GET", path, ok(json::parse(R"([{"id":99,"name":"غيره"}])")));
    // With earlier notices gone, the exact comparison below covers just what the form says.
    testutil::clearToasts();
    QVERIFY(triggerCardItem(screen, card, "تعديل"));
    // The three forms are driven through their common base, which offers loaded(), saveButton()
    // and save().
    auto* form = pushedForm<kit::FormHost>(screen);
    QVERIFY(form);
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(notice); }));
    QCOMPARE(testutil::toastTexts(), QStringList{notice});
    QVERIFY(!form->loaded());
    QVERIFY(!form->saveButton()->isEnabled());
    // Calling save() directly goes past the disabled button and checks that the form itself sends
    // nothing without a record.
    form->save();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("PUT", record), 0);
  }
};

KESTROVA_TEST(StockRoadTest)
KESTROVA_TEST(StoragePlacesTest)
#include "stock_screens_test.moc"
