/*
 * Drives the order details page and the driver assignment page against a scripted server, and
 * compares what the user sees with the requests that went out. A test scripts the answers first,
 * opens a page in the navigator, presses buttons found by their label, then waits for a request, a
 * toast or a finished load before it checks. Several tests keep the server's stored status or
 * driver in a local that the scripted answers read, so changing that local plays a change made on
 * the server. Request counts carry much of the proof: they tell a fresh read from a remembered one
 * and show that a refused, stopped or needless change sent nothing.
 */
#include "core/api_client.h"
#include "ui/navigator.h"
#include "ui/kit/write_road.h"
#include "features/drivers/driver_details_screen.h"
#include "features/orders/assign_driver_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/order_print_screen.h"
#include "ui/tile_grid.h"
#include "orders_test_util.h"
#include "ui/kit/unknown_outcome.h"
#include "support/earlier_write_panel.h"
#include "support/fake_printer_link.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace ordertest;

namespace {
// The order paths carry the id 1042 that sampleOrder() holds and the tests open their screens
// with. A script answers for one method and path, so changing the id means changing it in all of
// these places.
const QString kOrder = QStringLiteral("/v1/store/orders/1042");
const QString kStatus = QStringLiteral("/v1/store/orders/1042/status");
const QString kAssign = QStringLiteral("/v1/store/orders/1042/assign-driver");
const QString kDrivers = QStringLiteral("/v1/store/drivers");

// Waits for a visible top-level dialog with this object name and gives nullptr when the wait runs
// out. The wait is needed because the dialogs may open only after an order read has been answered.
QDialog* openDialog(const QString& name) {
  QDialog* found = nullptr;
  return testutil::waitUntil([&] {
    // The visibility test passes over a dialog of the same name that was closed but still exists,
    // as when a test opens the status dialog a second time.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) found = d;
    return found != nullptr;
  }) ? found : nullptr;
}

// Three drivers with different gaps: the first is complete, the second has a null phone and its
// vehicle under "vehicle_number", the third has neither name nor vehicle. Tests pick them by
// position in assignButtons(), so index 1 is id 2 and index 2 is the nameless one; reordering the
// list breaks them.
Json drivers() {
  return json::parse(R"({"status": true, "data": [
      {"id": 1, "name": "علي حسين", "phone": "0770", "vehicle": "بغداد 1"},
      {"id": 2, "name": "مصطفى", "phone": null, "vehicle_number": "البصرة 2"},
      {"id": 3, "phone": "0750"}]})");
}
}  // namespace

// Qt Test runs each private slot as a test, except init() and cleanup(), which wrap each run, and
// the slots ending in _data, which supply the rows that QFETCH reads by column name.
class OrderDetailsTest final : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> m_server;
  // Holds the pages on show. Declared after m_server, so it is also destroyed before it when the
  // members are torn down.
  std::unique_ptr<Navigator> m_nav;

  // Opens the details of order 1042. The order's answer must be scripted before the call, since
  // the load starts here. The result is nullptr when the load does not end in time, so callers
  // check it first; a failed load also counts as ended. The default width gives four item columns.
  OrderDetailsScreen* open(int width = 1000) { return openLoaded(m_nav, {width, 800}, new OrderDetailsScreen(1042)); }
  // The assignment page, opened from the details and loaded.
  AssignDriverScreen* openAssign(OrderDetailsScreen* screen) {
    // Needs the driver list scripted beforehand, and the details page on top with its order
    // loaded, because the way in is the page's own button.
    testutil::click(testutil::findButton(screen, QStringLiteral("تعيين سائق")));
    AssignDriverScreen* page = nullptr;
    return testutil::waitUntil([&] {
      // The top page is looked up anew on each poll: until the assignment page is pushed the cast
      // gives nullptr and the wait goes on.
      page = qobject_cast<AssignDriverScreen*>(m_nav->top());
      return page && !page->loading();
    }) ? page : nullptr;
  }

 private Q_SLOTS:
  // Runs before each test and each data row, so the absolute request counts compared below start
  // from zero every time.
  void init() { m_server = testutil::freshServer(); }
  // The pages go before the server, so no page outlives the server it sends its requests to. Qt
  // Test calls this after a failed test too.
  void cleanup() {
    m_nav.reset();
    m_server.reset();
  }

  // The amounts follow from sampleOrder(): the items give 2 × 30 + 1 × 30 = 90.00 and shipping
  // 5.00. The total reads 100.00, the order's own "total", and not the sum 95.00, so the sample
  // tells the two apart.
  void showsTheOrder() {
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    for (const char* text : {"طلب #: ORD-1042", "الإجمالي: 100", "تم الشحن", "زينب علي", "بغداد، الكرادة",
                             "شركة البرق", "الدفع عند الاستلام", "علي حسين (07701234567)", "📝 ملاحظات: اتصل قبل الوصول",
                             "90.00", "5.00", "100.00", "سماعة", "السعر: 30", "الكمية: 2", "المجموع: 60"})
      QVERIFY2(testutil::hasText(screen, QString::fromUtf8(text)), text);
    QVERIFY(screen->printAction()->isEnabled());
    QCOMPARE(screen->findChild<TileGrid*>("orderItemsGrid")->tiles().size(), 2);
  }

  // The shipping card shows the cost as sent; the totals count only a numeric one.
  void textShippingCost() {
    Json order = sampleOrder();
    // The text replaces the cost inside "shipping"; the top-level "shipping_cost" of 5 stays in
    // the order. The card must show the text while the amount for shipping still comes to zero.
    order["shipping"]["cost"] = "25 ألف";
    // Without a total the heading shows "--" instead of a number.
    order.erase("total");
    order["items"] = Json::array();
    // "assigned" is not among the statuses this page has a label for, so the pill falls back to a
    // dash.
    order["status"] = "assigned";
    m_server->onJson("GET", kOrder, envelopeOf(order));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    QVERIFY(testutil::hasText(screen, "25 ألف"));
    QVERIFY(testutil::hasText(screen, "لا توجد أصناف في هذا الطلب"));
    QVERIFY(testutil::hasText(screen, "الإجمالي: --"));
    QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("—"));
    // With no items, a cost that is text and no total, the three amounts that read 90.00, 5.00 and
    // 100.00 for the full sample are expected as 0.00.
    QCOMPARE(testutil::labelsContaining(screen, "0.00").size(), 3);
  }

  // The rows separate two messages. An answer that says no, or says yes without data, gives the
  // loading failure; an HTTP error or data of the wrong shape gives the server connection failure.
  void loadFailures_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << 200 << QByteArray(R"({"status": false, "message": "x"})") << "فشل تحميل البيانات";
    QTest::newRow("no data") << 200 << QByteArray(R"({"status": true})") << "فشل تحميل البيانات";
    QTest::newRow("server error") << 500 << QByteArray("{}") << "خطأ في الاتصال بالخادم";
    // HTTP 200 with a true status is not enough: "items" holds a number where a list is needed,
    // and the load ends like a server error instead of showing an order without items.
    QTest::newRow("items not a list") << 200 << QByteArray(R"({"status": true, "data": {"items": 5}})")
                                      << "خطأ في الاتصال بالخادم";
  }

  // A failed load shows the failure panel with its message and retry, never "no data"; after a good
  // load a failed reload takes the order away too (a status just changed may not be in it).
  void loadFailures() {
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    // Answers added with on() are used up in the order they were added, one for each request: the
    // first load fails, the retry succeeds and the reload fails again. onJson(), by contrast, goes
    // on giving the same answer.
    m_server->on("GET", kOrder, ScriptedAnswer::raw(body, httpStatus, "application/json"));
    m_server->on("GET", kOrder, ScriptedAnswer::json(envelopeOf(sampleOrder())));
    m_server->on("GET", kOrder, ScriptedAnswer::raw(body, httpStatus, "application/json"));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    // toastKinds() runs parallel to toastTexts(): false is a failure toast, true a success or
    // plain notice.
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    QVERIFY(!testutil::hasText(screen, "لا توجد بيانات"));
    QVERIFY(testutil::hasText(screen, toast));
    QVERIFY(!screen->printAction()->isEnabled());
    testutil::click(testutil::findButton(screen, QStringLiteral("إعادة المحاولة")));
    // Waiting for the second request comes before waiting for the end of loading. Otherwise the
    // second wait could pass at once, on a page that had not yet begun to reload.
    QVERIFY(m_server->waitFor("GET", kOrder, 2));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QVERIFY(testutil::hasText(screen, "طلب #: ORD-1042"));
    testutil::click(testutil::findButton(screen, QStringLiteral("تحديث")));
    QVERIFY(m_server->waitFor("GET", kOrder, 3));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QVERIFY(!testutil::hasText(screen, "طلب #: ORD-1042"));
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    // Printing depends on a loaded order, so the action goes back to disabled once the failed
    // reload has taken the order away.
    QVERIFY(!screen->printAction()->isEnabled());
    // Two toasts for three loads: the first and the third failed, and the good one in between adds
    // none.
    QCOMPARE(testutil::toastTexts(), (QStringList{toast, toast}));
  }

  // "حفظ" without a change: the order, read just before, holds that status already; nothing goes,
  // and the page says so.
  void statusSaveWithoutChange() {
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    // The change would succeed if it were sent, so the zero count at the end shows that the page
    // held it back and not that the server refused it.
    m_server->onJson("POST", kStatus, json::parse(R"({"status": true, "message": "ok"})"));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    auto* box = dialog->findChild<QComboBox*>("statusBox");
    QCOMPARE(box->currentText(), QStringLiteral("تم الشحن"));
    // Five statuses are on offer; the other tests rely on index 3 being "delivered" and index 4
    // "canceled".
    QCOMPARE(box->count(), 5);
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    // The page's load, the read the dialog opened on, the read just before the status would go.
    QVERIFY(m_server->waitFor("GET", kOrder, 3));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{kit::unknown::heldAlready()});
    // Nothing was sent, yet the notice is of the success kind, because the order already stands as
    // the user asked.
    QCOMPARE(testutil::toastKinds(), QList<bool>{true});
    QCOMPARE(m_server->count("POST", kStatus), 0);
  }

  // The server's own message is shown for a refusal, whether it comes with HTTP 200 or 422.
  // Without a message a fixed text stands in, and the message of a 500 is not shown: "invalid"
  // must not reach the toast.
  void statusSaveFailures_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused with message") << 200 << QByteArray(R"({"status": false, "message": "لا يمكن"})") << "لا يمكن";
    QTest::newRow("refused without message") << 200 << QByteArray(R"({"status": false})") << "فشل التحديث";
    QTest::newRow("refused with a reason") << 422 << QByteArray(R"({"message": "الحالة غير مسموحة"})") << "الحالة غير مسموحة";
    QTest::newRow("server error") << 500 << QByteArray(R"({"message": "invalid"})") << "خطأ أثناء التحديث";
  }

  void statusSaveFailures() {
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    Json order = sampleOrder();
    // A stored status outside the five leaves the box without a selection, and makes "delivered" a
    // real change, so the request goes out instead of stopping at the check for a status already
    // held.
    order["status"] = "assigned";
    m_server->onJson("GET", kOrder, envelopeOf(order));
    m_server->on("POST", kStatus, ScriptedAnswer::raw(body, httpStatus, "application/json"));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    // A key outside the five shows no selection.
    auto* box = dialog->findChild<QComboBox*>("statusBox");
    QCOMPARE(box->currentIndex(), -1);
    // Chosen by the key stored with the entry, the same key the request body must carry, so this
    // step does not depend on the order of the list.
    box->setCurrentIndex(box->findData(QStringLiteral("delivered")));
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    QVERIFY(m_server->waitFor("POST", kStatus));
    QCOMPARE(m_server->requestsTo("POST", kStatus).first().json(), json::parse(R"({"status": "delivered"})"));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    // The page's load, the read the dialog opened on, the read just before it went; nothing after
    // a refusal.
    QCOMPARE(m_server->count("GET", kOrder), 3);
  }

  // The status dialog opens on a read made as it opens: a status stored since the page's last read
  // (a held change that landed late, another till) is what the page and the dialog show. A read
  // that fails opens no dialog.
  void statusDialogOpensOnAFreshRead() {
    QString held = QStringLiteral("shipped");
    int status = 200;
    // The handler reads both locals by reference at the time of each request. Assigning to held or
    // status later in the test therefore changes the next answer without scripting the server
    // again.
    m_server->onHandler("GET", kOrder, [&](const RecordedRequest&) {
      if (status != 200) return ScriptedAnswer::raw(R"({"message": "down"})", status, "application/json");
      Json order = sampleOrder();
      order["status"] = held.toStdString();
      return ScriptedAnswer::json(envelopeOf(order));
    });
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("تم الشحن"));
    held = QStringLiteral("delivered");
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    // One read for the page and one for the dialog. The same second read feeds both, which is why
    // the pill behind the dialog changes as well.
    QCOMPARE(m_server->count("GET", kOrder), 2);
    QCOMPARE(dialog->findChild<QComboBox*>("statusBox")->currentText(), QStringLiteral("تم التسليم"));
    QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("تم التسليم"));
    // The dialog must be closed before the failing round, since the scan at the end looks for a
    // visible dialog of this name.
    testutil::click(testutil::findButton(dialog, QStringLiteral("إلغاء")));

    status = 500;
    // Empties the list so that the wait below can be ended only by a toast of the failed read.
    testutil::clearToasts();
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QVERIFY(m_server->waitFor("GET", kOrder, 3));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QVERIFY(!testutil::toastKinds().contains(true));
    // Lets events already queued run first, so a dialog about to open would be there to be found.
    // The windows are then scanned directly, because openDialog() would sit out its whole wait to
    // show that there is none.
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(!(w->objectName() == QLatin1String("orderStatusDialog") && w->isVisible()));
    QCOMPARE(m_server->count("POST", kStatus), 0);
  }

  // A status change whose answer never came is no failure: the order is read again and shows the
  // status the server holds, a note says the outcome is unknown, the next change waits while it may
  // still arrive (stopping sends nothing), and
  // the status stored late shows at the next read. Once it shows, the next change is judged on its
  // own: the same status again is done (nothing goes), another goes at once, unasked.
  void unansweredStatusChange_data() {
    // The column is an index in the status box: 3 is "delivered", the status whose answer went
    // missing, and 4 is "canceled".
    QTest::addColumn<int>("next");
    QTest::newRow("the same status again: done") << 3;
    QTest::newRow("another status: at once") << 4;
  }
  void unansweredStatusChange() {
    QFETCH(int, next);
    // Stands for what the server has stored. It stays "shipped" after the first request, since a
    // deferred request does not change it.
    QString held = QStringLiteral("shipped");
    m_server->onHandler("GET", kOrder, [&held](const RecordedRequest&) {
      Json order = sampleOrder();
      order["status"] = held.toStdString();
      return ScriptedAnswer::json(envelopeOf(order));
    });
    // Keeps the request unanswered until release(), so the page runs into its time limit while the
    // server could still act on it.
    m_server->defer("POST", kStatus);
    // Long enough for the retry to come while the first may still arrive.
    ApiClient::setTimeouts(3000);
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    // Goes the whole way a user goes, from the button to the save, and so includes the read that
    // opens the dialog. By the time it returns the save has been pressed, but its outcome has not
    // been waited for.
    const auto pick = [&](int index) {
      testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
      QDialog* dialog = openDialog("orderStatusDialog");
      QVERIFY(dialog);
      dialog->findChild<QComboBox*>("statusBox")->setCurrentIndex(index);
      testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    };
    pick(3);  // delivered
    QVERIFY(m_server->waitFor("POST", kStatus));
    // Ten seconds cover the three-second time limit and the read that follows it. Both conditions
    // are needed: the note must be up and that read must be over before the pill is looked at.
    QVERIFY(testutil::waitUntil([&] { return screen->statusNote()->isVisibleTo(screen) && !screen->loading(); }, 10000));
    QVERIFY(m_server->count("GET", kOrder) >= 2);
    QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("تم الشحن"));
    // An unknown outcome must not be announced as a failure, which would invite the user to send
    // the change again.
    QVERIFY(!testutil::toastKinds().contains(false));

    // The natural retry waits while the first may still arrive; stopping sends nothing.
    pick(3);
    // The second save is being held back behind a wait that the user can stop. Stopping it must
    // leave the count at one and the note in place, because the first change is still undecided.
    QVERIFY(testutil::stopWaiting());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_server->count("POST", kStatus), 1);
    QVERIFY(screen->statusNote()->isVisibleTo(screen));

    // The server stores it late; the next read shows it and the note goes.
    held = QStringLiteral("delivered");
    // The answer arrives after the page has given up on the request. What settles the matter is
    // the stored status shown by the next read, so held is set before that read is made.
    m_server->release(ScriptedAnswer::json(json::parse(R"({"status": true})")));
    // Taken as a baseline because the number of reads so far is checked only as at least two; the
    // reload is then recognised as one more than this.
    const int loads = m_server->count("GET", kOrder);
    testutil::click(testutil::findButton(screen, QStringLiteral("تحديث")));
    QVERIFY(m_server->waitFor("GET", kOrder, loads + 1));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->statusNote()->isVisibleTo(screen); }));
    QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("تم التسليم"));
    QCOMPARE(m_server->count("POST", kStatus), 1);
    QVERIFY(!testutil::toastKinds().contains(false));

    // Drops the deferral so that the next change is answered at once. The order's handler goes
    // with it and has to be set again, but the recorded requests stay: the counts below still
    // include the first change.
    m_server->clearScripts();
    m_server->onHandler("GET", kOrder, [&held](const RecordedRequest&) {
      Json order = sampleOrder();
      order["status"] = held.toStdString();
      return ScriptedAnswer::json(envelopeOf(order));
    });
    // This time the server stores what it is sent, so the read after the change shows the new
    // status in the pill.
    m_server->onHandler("POST", kStatus, [&held](const RecordedRequest& r) {
      held = json::text(json::at(r.json(), "status"));
      return ScriptedAnswer::json(json::parse(R"({"status": true})"));
    });
    testutil::clearToasts();
    pick(next);
    if (next == 3) {
      // The read just before it shows the server holding it: nothing goes, and the user is told.
      QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().contains(kit::unknown::heldAlready()); }));
      QCOMPARE(m_server->count("POST", kStatus), 1);
    } else {
      QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().contains(QStringLiteral("تم تحديث حالة الطلب ✔️")); }));
      QCOMPARE(m_server->count("POST", kStatus), 2);
      // Index 1 is the second request, after the one that was never answered in time. The raw
      // bytes are compared, so the body must hold the status and nothing else.
      QCOMPARE(m_server->requestsTo("POST", kStatus)[1].body, QByteArray(R"({"status":"canceled"})"));
      QVERIFY(testutil::waitUntil([&] { return !screen->loading() && screen->findChild<QLabel*>("statusPill")->text() == QStringLiteral("ملغي"); }));
    }
    // No question may be left on screen: once a read has settled the first change, the next one
    // needs no confirmation.
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(!testutil::toastKinds().contains(false));
  }

  // A status whose answer never came marks the order among its driver's orders too, whose rows
  // cannot show it (their statuses are of another vocabulary): the memory reads the order alone on
  // each load of them, and the mark goes once it shows the status.
  void unansweredStatusMarksTheDriversOrder() {
    QString held = QStringLiteral("shipped");
    m_server->onHandler("GET", kOrder, [&held](const RecordedRequest&) {
      Json order = sampleOrder();
      order["status"] = held.toStdString();
      return ScriptedAnswer::json(envelopeOf(order));
    });
    // Two orders of the driver, of which only 1042 has an open change. 1051 is there to show that
    // the mark is not put on the whole list, and 1042 says "assigned" both times, so the list
    // itself cannot settle it.
    m_server->onJson("GET", "/v1/store/drivers/1/orders", envelopeOf(json::parse(R"([
      {"id": 1042, "order_number": "ORD-1042", "total": 100, "created_at": "2026-12-10 14:22", "status": "assigned"},
      {"id": 1051, "order_number": "ORD-1051", "total": 80, "created_at": "2026-12-12 09:05", "status": "delivered"}])")));
    m_server->defer("POST", kStatus);
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    // Short for the status that is held, not for the load: a loaded machine may take a second.
    ApiClient::setTimeouts(1000);
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    dialog->findChild<QComboBox*>("statusBox")->setCurrentIndex(3);  // delivered
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    QVERIFY(testutil::waitUntil([&] { return screen->statusNote()->isVisibleTo(screen) && !screen->loading(); }, 10000));

    // Collects the number line of each order card whose "unknown" mark is showing. Visibility is
    // asked relative to the driver page, so a label that exists but is hidden does not count.
    const auto marks = [](QWidget* driver) {
      QStringList marked;
      for (QWidget* card : driver->findChildren<QWidget*>(QStringLiteral("driverOrder")))
        for (QLabel* mark : card->findChildren<QLabel*>(QStringLiteral("driverOrderUnknown")))
          if (mark->isVisibleTo(driver)) marked << testutil::labelsContaining(card, QStringLiteral("طلب رقم: ")).value(0)->text();
      return marked;
    };
    const Json driver = json::parse(R"({"id": 1, "name": "علي حسين", "phone": "07701234567"})");
    int reads = m_server->count("GET", kOrder);
    auto* details = new DriverDetailsScreen(driver);
    m_nav->pushPage(details);
    // Exactly one more read of the order is expected: the one made for the marked row. Order 1051
    // has nothing open and the details page underneath does not reload.
    QVERIFY(testutil::waitUntil([&] { return !details->loading() && m_server->count("GET", kOrder) == reads + 1; }));
    // The request has been counted, but its answer may still be on the way; the marks are read
    // only after it has been dealt with.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(marks(details), QStringList{QStringLiteral("طلب رقم: ORD-1042")});

    held = QStringLiteral("delivered");
    m_server->release(ScriptedAnswer::json(json::parse(R"({"status": true})")));
    reads = m_server->count("GET", kOrder);
    // Loads the driver's orders again without leaving the page, which brings another read of order
    // 1042, now stored as "delivered".
    details->_fetchDriverOrders();
    QVERIFY(testutil::waitUntil([&] { return !details->loading() && marks(details).isEmpty(); }));
    QCOMPARE(m_server->count("GET", kOrder), reads + 1);
    // The count rose by one, for the driver page's load, yet the note on the details page is gone
    // too: that single read settles the change for both pages.
    QVERIFY(!screen->statusNote()->isVisibleTo(screen));
  }

  // An unreadable success answer is an unknown outcome too: the read shows the change stored, or
  // (a body cut short by a server that did not store it) not yet: never taken as saved then.
  void unreadableStatusAnswerReadsTheOrder_data() {
    // Both answers come with HTTP 200 and cannot be read as a result. They differ in whether the
    // server stored the change, which the answer does not reveal and a read of the order does.
    QTest::addColumn<bool>("stores");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("stored, a page for an answer") << true << QByteArray("<html><body>OK</body></html>");
    QTest::newRow("not stored, cut short") << false << QByteArray(R"({"status": tr)");
  }
  void unreadableStatusAnswerReadsTheOrder() {
    QFETCH(bool, stores);
    QFETCH(QByteArray, answer);
    QString held = QStringLiteral("shipped");
    m_server->onHandler("GET", kOrder, [&held](const RecordedRequest&) {
      Json order = sampleOrder();
      order["status"] = held.toStdString();
      return ScriptedAnswer::json(envelopeOf(order));
    });
    // Stores the status only in the first row, then sends the same unreadable body either way. The
    // content type follows the body: a web page in one row, JSON that breaks off in the other.
    m_server->onHandler("POST", kStatus, [&held, stores, answer](const RecordedRequest& r) {
      if (stores) held = json::text(json::at(r.json(), "status"));
      return ScriptedAnswer::raw(answer, 200, stores ? "text/html" : "application/json");
    });
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    dialog->findChild<QComboBox*>("statusBox")->setCurrentIndex(4);
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    // Nothing was stored, so the read shows "shipped" and the change stays open: the note is up,
    // the old status stands, there is no success toast and the request is not repeated.
    if (!stores) {
      QVERIFY(testutil::waitUntil([&] { return screen->statusNote()->isVisibleTo(screen) && !screen->loading(); }));
      QVERIFY(m_server->count("GET", kOrder) >= 2);
      QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("تم الشحن"));
      QVERIFY(!testutil::toastTexts().contains(QStringLiteral("تم تحديث حالة الطلب ✔️")));
      QCOMPARE(m_server->count("POST", kStatus), 1);
      return;
    }
    // The change was stored, so the read finds "canceled" and the page reports the usual success,
    // without a note and without sending the change a second time.
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم تحديث حالة الطلب ✔️"});
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QCOMPARE(screen->findChild<QLabel*>("statusPill")->text(), QStringLiteral("ملغي"));
    QVERIFY(!screen->statusNote()->isVisibleTo(screen));
    QCOMPARE(m_server->count("POST", kStatus), 1);
  }

  // The note of a status change whose answer never came, shown over the page, does not push the
  // actions the user pressed at the end of the page out of a laptop screen's window.
  void actionsStayInTheWindowUnderTheNote_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1366x768") << QSize(1366, 768);
  }

  void actionsStayInTheWindowUnderTheNote() {
    QFETCH(QSize, size);
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    m_server->defer("POST", kStatus);
    // A short limit brings the note up soon; the deferred request is not released in this test.
    ApiClient::setTimeouts(1000);
    OrderDetailsScreen* screen = openLoaded(m_nav, size, new OrderDetailsScreen(1042));
    QVERIFY(screen);
    auto* area = screen->findChild<QScrollArea*>();
    QVERIFY(area);
    testutil::settleLayouts();
    // The page must be taller than its view at this size. If everything fitted, the scroll
    // position would not matter and the checks below would show nothing.
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    // Scrolls to the end, where the action buttons are, as it would be when the user presses one.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    dialog->findChild<QComboBox*>("statusBox")->setCurrentIndex(3);
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    QVERIFY(m_server->waitFor("POST", kStatus));
    QVERIFY(testutil::waitUntil([&] { return screen->statusNote()->isVisibleTo(screen) && !screen->loading(); }, 10000));
    // The note has taken room above the scrolled content; positions are measured only after the
    // layouts have caught up.
    testutil::settleLayouts();
    // The window must keep its size. Had it grown to make room for the note, the buttons would fit
    // here but not on a screen of this size.
    QCOMPARE(screen->window()->size(), size);
    // The visible part of the scroll area in window coordinates. The buttons are mapped to the
    // same origin below, so the rectangles can be compared directly; on failure the message gives
    // the top and bottom of both.
    const QRect view(area->viewport()->mapTo(screen->window(), QPoint(0, 0)), area->viewport()->size());
    QVERIFY(screen->window()->rect().contains(view));
    for (const QString& text : {QStringLiteral("تغيير الحالة"), QStringLiteral("تعيين سائق")}) {
      QAbstractButton* button = testutil::findButton(screen, text);
      QVERIFY(button);
      const QRect shown(button->mapTo(screen->window(), QPoint(0, 0)), button->size());
      QVERIFY2(view.contains(shown), qPrintable(QStringLiteral("%1: %2..%3 outside %4..%5")
                                                    .arg(text).arg(shown.top()).arg(shown.bottom()).arg(view.top()).arg(view.bottom())));
    }
  }

  void statusPickAndCancel() {
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    m_server->onJson("POST", kStatus, json::parse(R"({"status": true})"));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    QDialog* dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    testutil::click(testutil::findButton(dialog, QStringLiteral("إلغاء")));
    // Lets anything already under way finish, so that a request sent in spite of the cancel would
    // be in the count.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_server->count("POST", kStatus), 0);

    testutil::click(testutil::findButton(screen, QStringLiteral("تغيير الحالة")));
    dialog = openDialog("orderStatusDialog");
    QVERIFY(dialog);
    dialog->findChild<QComboBox*>("statusBox")->setCurrentIndex(4);
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    QVERIFY(m_server->waitFor("POST", kStatus));
    QCOMPARE(m_server->requestsTo("POST", kStatus).first().json(), json::parse(R"({"status": "canceled"})"));
  }

  // The grid counts columns by its own width inside the card, not the window's.
  void gridColumnsFollowTheGridWidth_data() {
    // The widths are those of the window, while the column count depends on the narrower grid
    // inside the card. At 700 there are two columns, and at 760 there is already room for a third.
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("columns");
    QTest::newRow("700 window, narrower grid") << 700 << 2;
    QTest::newRow("760 window") << 760 << 3;
    QTest::newRow("1000 window") << 1000 << 4;
  }

  void gridColumnsFollowTheGridWidth() {
    QFETCH(int, window);
    QFETCH(int, columns);
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    OrderDetailsScreen* screen = open(window);
    QVERIFY(screen);
    auto* grid = screen->findChild<TileGrid*>("orderItemsGrid");
    // Until the first layout the grid has no usable width, and a column count taken then would
    // mean nothing.
    QVERIFY(testutil::waitUntil([&] { return grid->width() > 0; }));
    QCOMPARE(grid->columns(), columns);
    // The static rule, given the grid's real width, must agree with the columns laid out, so that
    // rule and layout cannot drift apart.
    QCOMPARE(OrderDetailsScreen::gridColumns(grid->width()), columns);
    // Two tiles side by side, each 0.78 as wide as high.
    const QRect a = grid->tiles()[0]->geometry(), b = grid->tiles()[1]->geometry();
    QCOMPARE(a.top(), b.top());
    // The layout runs from right to left, so the first tile lies to the right of the second.
    QVERIFY(a.left() > b.left());
    // A tile 195 wide should be 250 high, since 195 / 0.78 = 250. One pixel of difference is
    // allowed for rounding to whole pixels.
    QVERIFY(qAbs(a.width() / 0.78 - a.height()) <= 1);
  }

  void printOpensThePrintScreen() {
    FakePrinterLink link;
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    m_server->onJson("GET", "/store/config", json::parse(R"({"business": {"name": "متجر"}})"));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    testutil::click(screen->printAction());
    // The second read belongs to the print page, which asks for the order itself instead of taking
    // over the copy the details hold.
    QVERIFY(m_server->waitFor("GET", kOrder, 2));
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<OrderPrintScreen*>(m_nav->top()) != nullptr; }));
    QCOMPARE(qobject_cast<OrderPrintScreen*>(m_nav->top())->orderId(), 1042);
    m_nav->pop();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_server->count("GET", kOrder), 2);  // one by each screen; the details do not reload
  }

  // ----- driver assignment -------------------------------------------------------------------

  void assignmentReloadRule_data() {
    // The columns give the server's answer, whether the assignment page closes, how often the
    // order is read in all, and the toast. Success closes the page with or without data; a refusal
    // or an error leaves it open for another try.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("orderLoads");
    QTest::addColumn<QString>("toast");
    // The loads of the order: the details', the read just before the assignment goes, and the
    // details' again once an answer with data says the order changed.
    QTest::newRow("with data: reload") << QByteArray(R"({"status": true, "data": {"order_id": 1042}})") << true << 3
                                       << "✅ تم تعيين السائق بنجاح";
    QTest::newRow("without data: no reload") << QByteArray(R"({"status": true})") << true << 2
                                             << "✅ تم تعيين السائق بنجاح";
    QTest::newRow("refused with a reason") << QByteArray(R"({"status": false, "message": "مشغول"})") << false << 2
                                           << "مشغول";
    QTest::newRow("refused") << QByteArray(R"({"status": false})") << false << 2 << "فشل تعيين السائق";
    // "<500>" is a marker and not a body: the column holds only bytes, so the test turns this
    // value into an HTTP 500 answer.
    QTest::newRow("server error") << QByteArray("<500>") << false << 2 << "حدث خطأ أثناء التعيين";
  }

  void assignmentReloadRule() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, closes);
    QFETCH(int, orderLoads);
    QFETCH(QString, toast);
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    m_server->onJson("GET", kDrivers, drivers());
    if (answer == "<500>")
      m_server->on("POST", kAssign, ScriptedAnswer::raw("{}", 500, "application/json"));
    else
      m_server->on("POST", kAssign, ScriptedAnswer::raw(answer, 200, "application/json"));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    AssignDriverScreen* page = openAssign(screen);
    QVERIFY(page);
    // The driver list is asked for without query parameters.
    QCOMPARE(m_server->requestsTo("GET", kDrivers).first().rawQuery, QString());
    QCOMPARE(page->assignButtons().size(), 3);

    // The second button belongs to the driver with id 2, which the question must name and the
    // request must carry.
    testutil::click(page->assignButtons()[1]);
    QDialog* confirm = openDialog("assignConfirmDialog");
    QVERIFY(confirm);
    QCOMPARE(confirm->findChild<QLabel*>("assignConfirmText")->text(),
             QStringLiteral("هل تريد تعيين السائق \"مصطفى\" لهذا الطلب؟"));
    testutil::click(testutil::findButton(confirm, QStringLiteral("تأكيد")));
    QVERIFY(m_server->waitFor("POST", kAssign));
    // Raw bytes are compared: the id goes as a number and no other key is sent.
    QCOMPARE(m_server->requestsTo("POST", kAssign).first().body, QByteArray(R"({"driver_id":2})"));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    if (closes) {
      QVERIFY(testutil::waitUntil([&] { return m_nav->top() == screen; }));
    } else {
      // After a failure the page stays on top, and once the assignment is over its buttons work
      // again.
      QVERIFY(testutil::waitUntil([&] { return !page->assigning(); }));
      QCOMPARE(m_nav->top(), page);
      for (QPushButton* b : page->assignButtons()) QVERIFY(b->isEnabled());
    }
    // Two reads have been made before the answer, so waiting for a count of two would pass at
    // once. Only the row that expects a third read waits for it; the others let pending work
    // finish and then check that the count has not moved.
    if (orderLoads > 2) QVERIFY(m_server->waitFor("GET", kOrder, orderLoads));
    else QVERIFY(testutil::answersHandled());  // nothing more is asked
    QCOMPARE(m_server->count("GET", kOrder), orderLoads);
  }

  void assignmentAsksFirst() {
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    m_server->onJson("GET", kDrivers, drivers());
    // Holding the answer back keeps the assignment running long enough to look at the page in that
    // state.
    m_server->defer("POST", kAssign);
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    AssignDriverScreen* page = openAssign(screen);
    QVERIFY(page);
    // A driver without a name shows "سائق"; the question quotes the name key itself.
    QVERIFY(testutil::hasText(page, "سائق"));
    QVERIFY(testutil::hasText(page, "غير معروف"));
    QVERIFY(testutil::hasText(page, "بغداد 1"));
    // The driver without a name: the list shows a general word for him, while the question has
    // empty quotes.
    testutil::click(page->assignButtons()[2]);
    QDialog* confirm = openDialog("assignConfirmDialog");
    QVERIFY(confirm);
    QCOMPARE(confirm->findChild<QLabel*>("assignConfirmText")->text(), QStringLiteral("هل تريد تعيين السائق \"\" لهذا الطلب؟"));
    testutil::click(testutil::findButton(confirm, QStringLiteral("إلغاء")));
    QVERIFY(testutil::answersHandled());
    // Cancelling sends nothing and leaves the buttons usable, so the first driver can be tried
    // right afterwards.
    QCOMPARE(m_server->count("POST", kAssign), 0);
    for (QPushButton* b : page->assignButtons()) QVERIFY(b->isEnabled());

    // While an assignment runs every button is disabled.
    testutil::click(page->assignButtons()[0]);
    confirm = openDialog("assignConfirmDialog");
    QVERIFY(confirm);
    testutil::click(testutil::findButton(confirm, QStringLiteral("تأكيد")));
    QVERIFY(m_server->waitFor("POST", kAssign));
    QVERIFY(page->assigning());
    for (QPushButton* b : page->assignButtons()) QVERIFY(!b->isEnabled());
    QCOMPARE(m_server->requestsTo("POST", kAssign).first().json(), json::parse(R"({"driver_id": 1})"));
    // Letting the answer through ends the assignment; success takes the user back to the details.
    m_server->release(ScriptedAnswer::json(json::parse(R"({"status": true, "data": {"ok": 1}})")));
    QVERIFY(testutil::waitUntil([&] { return m_nav->top() == screen; }));
    QVERIFY(m_server->waitFor("GET", kOrder, 2));
  }

  // An assignment whose answer never came is no failure: the page says the outcome is unknown with
  // the driver the server holds, the next assignment waits while it may still arrive (stopping
  // sends nothing), leaving reads the order again,
  // and the details keep the note until a read shows the assignment stored late.
  void unansweredAssignment() {
    // Decides which driver the server reports: Ali Hussein (id 1) until it is set, the second
    // driver of the list afterwards. The handler reads it at each request.
    bool stored = false;
    m_server->onHandler("GET", kOrder, [&stored](const RecordedRequest&) {
      Json order = sampleOrder();
      order["driver"] = stored ? json::parse(R"({"id": 2, "name": "مصطفى", "phone": "0780"})")
                               : json::parse(R"({"id": 1, "name": "علي حسين", "phone": "0770"})");
      return ScriptedAnswer::json(envelopeOf(order));
    });
    m_server->onJson("GET", kDrivers, drivers());
    m_server->defer("POST", kAssign);
    // Long enough for the retry to come while the first may still arrive.
    ApiClient::setTimeouts(3000);
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    AssignDriverScreen* page = openAssign(screen);
    QVERIFY(page);
    // Presses the button of the driver at this index and confirms; index 1 is the driver with id
    // 2. It does not wait for the outcome.
    const auto assign = [&](int index) {
      testutil::click(page->assignButtons()[index]);
      QDialog* confirm = openDialog("assignConfirmDialog");
      QVERIFY(confirm);
      testutil::click(testutil::findButton(confirm, QStringLiteral("تأكيد")));
    };
    assign(1);
    QVERIFY(m_server->waitFor("POST", kAssign));
    QVERIFY(testutil::waitUntil([&] { return !page->assigning(); }, 10000));
    QCOMPARE(m_nav->top(), page);
    QVERIFY(page->unknownNote()->isVisibleTo(page));
    // The note names the driver with id 1 although id 2 was asked for. It can do so because the
    // order is read again after the time limit, and that read shows what the server holds now.
    QVERIFY(page->unknownNote()->label()->text().contains(QStringLiteral("السائق لدى الخادم الآن: علي حسين (0770)")));
    QVERIFY(!testutil::toastKinds().contains(false));
    for (QPushButton* b : page->assignButtons()) QVERIFY(b->isEnabled());

    // The natural retry waits; stopping sends nothing.
    assign(1);
    // The repeated assignment has not been sent but is waiting behind the first. Stopping the wait
    // ends it, and the count stays at one.
    QVERIFY(testutil::stopWaiting());
    QVERIFY(testutil::waitUntil([&] { return !page->assigning(); }));
    QCOMPARE(m_server->count("POST", kAssign), 1);

    // Leaving reads the order again; the details keep the note.
    const int loads = m_server->count("GET", kOrder);
    // With an outcome still unknown, going back makes the details read the order again. A visit
    // that assigned nothing causes no such read, as leavingTheDriverPageDoesNotReload() checks.
    m_nav->pop();
    QVERIFY(m_server->waitFor("GET", kOrder, loads + 1));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QVERIFY(screen->driverNote()->isVisibleTo(screen));
    QVERIFY(testutil::hasText(screen, "علي حسين (0770)"));

    // Stored late: the next read shows the new driver and the note goes.
    stored = true;
    m_server->release(ScriptedAnswer::json(json::parse(R"({"status": true})")));
    testutil::click(testutil::findButton(screen, QStringLiteral("تحديث")));
    // Counted from the baseline taken before leaving: one read for coming back and one for the
    // refresh.
    QVERIFY(m_server->waitFor("GET", kOrder, loads + 2));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->driverNote()->isVisibleTo(screen); }));
    QVERIFY(testutil::hasText(screen, "مصطفى (0780)"));
    QCOMPARE(m_server->count("POST", kAssign), 1);
  }

  void leavingTheDriverPageDoesNotReload() {
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    m_server->onJson("GET", kDrivers, drivers());
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    QVERIFY(openAssign(screen));
    m_nav->pop();
    // A reload would need a moment to appear in the count, so pending work is finished before the
    // count is compared.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_nav->top(), screen);
    QCOMPARE(m_server->count("GET", kOrder), 1);
  }

  void driverListFailures() {
    m_server->onJson("GET", kOrder, envelopeOf(sampleOrder()));
    // Three answers for three loads, in this order: a server error, a good list, and an HTTP 200
    // whose data is text and not a list.
    m_server->on("GET", kDrivers, ScriptedAnswer::raw("{}", 500, "application/json"));
    m_server->on("GET", kDrivers, ScriptedAnswer::json(drivers()));
    m_server->on("GET", kDrivers, ScriptedAnswer::json(json::parse(R"({"data": "none"})")));
    OrderDetailsScreen* screen = open();
    QVERIFY(screen);
    AssignDriverScreen* page = openAssign(screen);
    QVERIFY(page);
    QCOMPARE(testutil::toastTexts(), QStringList{"تعذر تحميل السائقين"});
    // The first load failed with no earlier list to keep, so the page says that no drivers are
    // available.
    QVERIFY(testutil::hasText(page, "لا يوجد سائقين متاحين"));
    // Load 2 brings in the three drivers. Load 3 is unusable but must leave them in place, so the
    // same count holds for both rounds.
    for (int load = 2; load <= 3; ++load) {
      testutil::click(testutil::findButton(page, QStringLiteral("تحديث القائمة")));
      QVERIFY(m_server->waitFor("GET", kDrivers, load));
      QVERIFY(testutil::waitUntil([&] { return !page->loading(); }));
      // The list of the last good load stays.
      QCOMPARE(page->assignButtons().size(), 3);
    }
    // One toast for the error and one for the malformed list; the good load in between is silent.
    QCOMPARE(testutil::toastTexts().size(), 2);
  }

  // The spacing changes with the layout: 10 with a single column, 12 with two or three.
  void driverGridColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("gap");
    QTest::newRow("400: one column") << 400 << 1 << 10;
    QTest::newRow("800: two columns") << 800 << 2 << 12;
    QTest::newRow("1200: three columns") << 1200 << 3 << 12;
  }

  void driverGridColumns() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, gap);
    m_server->onJson("GET", kDrivers, drivers());
    // Opens the assignment page by itself, without the details underneath, so the order needs no
    // script and the width can vary by row.
    m_nav = testutil::shownNavigator({width, 800});
    auto* page = new AssignDriverScreen(1042);
    m_nav->replaceAll(page);
    QVERIFY(testutil::waitUntil([&] { return !page->loading(); }));
    auto* grid = page->findChild<TileGrid*>("driverGrid");
    QVERIFY(grid);
    QVERIFY(testutil::waitUntil([&] { return grid->width() > 0; }));
    QCOMPARE(grid->columns(), columns);
    QCOMPARE(grid->spacing(), gap);
    const QRect card = grid->tiles()[0]->geometry();
    // Cards are flatter in a single column: the width is 3.2 times the height there and 2.6 times
    // otherwise. At 2.6 a card 390 wide is 150 high; again one pixel is left for rounding.
    QVERIFY(qAbs(card.width() / (columns == 1 ? 3.2 : 2.6) - card.height()) <= 1);
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output included on the next line
// has to be compiled along with it; without that include the class's meta-object code would be
// missing at link time.
KESTROVA_TEST(OrderDetailsTest)
#include "test_order_details.moc"
