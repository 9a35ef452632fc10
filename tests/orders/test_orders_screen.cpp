/*
 * Drives the orders list through its real widgets against a scripted server and checks both the
 * rows shown and the requests sent. A test scripts its answers on the server first and then opens
 * the screen, because opening it already asks for page 1. Scrolling, typing, choosing a status or
 * pressing a button then leads to further requests, whose query strings and number are compared
 * along with the model's rows. Checks that nothing was sent first let outstanding answers be
 * handled, so that a late request would still be counted. Two tests go on to other pages, leave a
 * POST unanswered and follow the mark this puts on the order's row.
 */
#include "core/api_client.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "features/orders/assign_driver_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/orders_list_model.h"
#include "features/orders/orders_screen.h"
#include "orders_test_util.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QPointer>
#include <QWheelEvent>

using namespace ordertest;

namespace {
// Scripts and request counts are both looked up by method and path, so the tests share this one
// constant for the list.
const QString kList = QStringLiteral("/v1/store/orders");

// One page of `count` rows numbered from `first`.
Json pageAnswer(int first, int count, std::optional<int> current, std::optional<int> last) {
  // Made an array explicitly, so that a count of 0 would give an empty list and not null.
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) {
    Json row = Json::object();
    // Ids and order numbers run together: first 200 with count 10 gives ids 200 to 209 and ORD-200
    // to ORD-209. Tests recognise by the id which page a row came from.
    row["id"] = first + i;
    row["order_number"] = "ORD-" + std::to_string(first + i);
    row["total"] = 45000;
    row["customer"] = "زبون";
    row["phone"] = "0770";
    row["status"] = "pending";
    rows.push_back(row);
  }
  Json answer = envelopeOf(rows);
  // With neither number given the answer has no pagination key at all, which differs from a key
  // holding an empty object. One number alone leaves out just the other.
  if (current || last) {
    Json p = Json::object();
    if (current) p["current_page"] = *current;
    if (last) p["last_page"] = *last;
    answer["pagination"] = p;
  }
  return answer;
}

// Query strings in the order the server recorded them, decoded so that an Arabic search compares
// as readable text.
QStringList queries(const TestServer* s) {
  QStringList out;
  for (const RecordedRequest& r : s->requestsTo("GET", kList)) out << r.query.toString(QUrl::FullyDecoded);
  return out;
}

// Sends a wheel turn straight to the target, without the window system. One notch is 120 units and
// a negative value scrolls down, so 2 steps give -240.
void ordersWheel(QWidget* target, int steps) {
  const QPointF at = QRectF(target->rect()).center();
  QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

// The layout is forced first because an item view may put it off; the bar's maximum would then
// still belong to the rows before the last page. Setting a value the bar already has emits no
// change, so a second call at the end is not a new scroll.
void scrollToEnd(OrdersScreen* screen) {
  screen->listView()->doItemsLayout();
  QScrollBar* bar = screen->listView()->verticalScrollBar();
  bar->setValue(bar->maximum());
}
}  // namespace

// Each test gets a new server from init() and a navigator from open(), and cleanup() drops both.
// Only supersededLoadIsDropped sets up its navigator by itself.
class OrdersScreenTest final : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> m_server;
  // Declared after the server, so that it is also destroyed before it when the members go.
  std::unique_ptr<Navigator> m_nav;

  // Callers check the result for null before using it. The default height must let ten rows
  // overflow the view, otherwise further pages would be asked for without a scroll;
  // shortPageFillsTheList passes 900 to get just that.
  OrdersScreen* open(int height = 520) { return openLoaded(m_nav, {900, height}, new OrdersScreen); }
  bool sheetOpen() const { return !BottomSheet::openOver(m_nav->window()).isEmpty(); }
  // Presses the filter button and waits for the status box to show. Hidden boxes are passed over,
  // so one left by an earlier sheet is not returned. Null means that none appeared in time.
  QComboBox* openFilterSheet(OrdersScreen* screen) {
    testutil::click(testutil::findButton(screen, QStringLiteral("فلترة")));
    QComboBox* box = nullptr;
    return testutil::waitUntil([&] {
      for (QComboBox* b : m_nav->window()->findChildren<QComboBox*>("statusFilterBox"))
        if (b->isVisible()) box = b;
      return box != nullptr;
    }) ? box : nullptr;
  }
  // Pages of ten rows, three pages in all, answered by the page asked for.
  void serveThreePages() {
    // The answer follows the page in the request and not the number of calls, so a repeated
    // request gets the same rows. Page 2 gives ids 200 to 209 with current_page 2 and last_page 3.
    m_server->onHandler("GET", kList, [](const RecordedRequest& r) {
      const int page = r.query.queryItemValue("page").toInt();
      return ScriptedAnswer::json(pageAnswer(page * 100, 10, page, 3));
    });
  }

 private Q_SLOTS:
  void init() { m_server = testutil::freshServer(); }
  void cleanup() {
    // The pages go before the server they talk to.
    m_nav.reset();
    m_server.reset();
  }

  void pagesUntilTheLastOne() {
    serveThreePages();
    OrdersScreen* screen = open();
    QVERIFY(screen);
    QCOMPARE(screen->model()->orderCount(), 10);
    QCOMPARE(m_server->requestsTo("GET", kList).first().rawQuery, QStringLiteral("page=1"));
    // Each scroll to the end must bring exactly one further page: 20 rows after page 2 and 30
    // after page 3. The row count is waited for separately, since the server has seen a request
    // before the screen has handled its answer.
    for (int page = 2; page <= 3; ++page) {
      scrollToEnd(screen);
      QVERIFY(m_server->waitFor("GET", kList, page));
      QVERIFY(testutil::waitUntil([&] { return screen->model()->orderCount() == page * 10; }));
    }
    QVERIFY(!screen->hasMore());
    // One more scroll on the last page. Handling whatever is outstanding before the queries are
    // compared gives an unwanted fourth request time to show up.
    scrollToEnd(screen);
    QVERIFY(testutil::answersHandled());
    QCOMPARE(queries(m_server.get()), (QStringList{"page=1", "page=2", "page=3"}));
    // Rows in order of arrival.
    QCOMPARE(screen->model()->order(10)["id"].get<int>(), 200);
  }

  void answerWithoutPaginationEndsPaging() {
    m_server->onJson("GET", kList, pageAnswer(1, 10, std::nullopt, std::nullopt));
    OrdersScreen* screen = open();
    QVERIFY(screen);
    QVERIFY(!screen->hasMore());
    // page() is the page to ask for next, so it has moved on to 2 although hasMore() says that it
    // will not be asked for.
    QCOMPARE(screen->page(), 2);
    scrollToEnd(screen);
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_server->count("GET", kList), 1);
  }

  // A page that leaves the end of the list in view asks for the next one, as a scroll there would.
  void shortPageFillsTheList() {
    m_server->onHandler("GET", kList, [](const RecordedRequest& r) {
      const int page = r.query.queryItemValue("page").toInt();
      return ScriptedAnswer::json(pageAnswer(page * 100, 2, page, 2));
    });
    // Two rows in a window 900 high leave the end of the list in view, so page 2 comes without a
    // scroll. The rows are then 100, 101, 200 and 201, and last_page 2 stops the filling.
    OrdersScreen* screen = open(900);
    QVERIFY(screen);
    QVERIFY(testutil::waitUntil([&] { return screen->model()->orderCount() == 4; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(queries(m_server.get()), (QStringList{"page=1", "page=2"}));
  }

  // A text change sends a request even if the trimmed search stays the same. The four requests
  // here are the opening, the blanks, the name and the clearing.
  void searchIsTrimmedAndSentOnEveryChange() {
    m_server->onJson("GET", kList, pageAnswer(1, 3, 1, 1));
    OrdersScreen* screen = open();
    QVERIFY(screen);
    QAbstractButton* clear = nullptr;
    screen->searchField()->setText(QStringLiteral("   "));
    QVERIFY(m_server->waitFor("GET", kList, 2));
    // Blanks trim to an empty search: the request carries no search parameter and there is no
    // clear button to find.
    QVERIFY(!testutil::findButton(screen, QStringLiteral("مسح")));
    screen->searchField()->setText(QStringLiteral(" زينب "));
    QVERIFY(m_server->waitFor("GET", kList, 3));
    // The button is looked up after the load has ended, when the screen has settled on the new
    // search.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    clear = testutil::findButton(screen, QStringLiteral("مسح"));
    QVERIFY(clear);
    testutil::click(clear);
    QVERIFY(m_server->waitFor("GET", kList, 4));
    // The second query equals the first because blanks are no search, and the third has lost the
    // spaces around the name.
    QCOMPARE(queries(m_server.get()), (QStringList{"page=1", "page=1", "page=1&search=زينب", "page=1"}));
    QCOMPARE(screen->searchField()->text(), QString());
  }

  void statusFilterFromTheSheet() {
    m_server->onJson("GET", kList, pageAnswer(1, 3, 1, 1));
    OrdersScreen* screen = open();
    QVERIFY(screen);
    // A search is set first to show that choosing and removing a status leave it alone.
    screen->searchField()->setText(QStringLiteral("ORD"));
    QVERIFY(m_server->waitFor("GET", kList, 2));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));

    testutil::click(testutil::findButton(screen, QStringLiteral("فلترة")));
    QComboBox* box = nullptr;
    // The assignment inside the condition is meant: it keeps the box found and ends the wait once
    // it is not null.
    QVERIFY(testutil::waitUntil([&] { return (box = m_nav->window()->findChild<QComboBox*>("statusFilterBox")); }));
    // No filter yet, so the box has no current entry instead of standing on the first status.
    QCOMPARE(box->currentIndex(), -1);
    // The status is chosen by its index below, so its text is checked first; a reordered list
    // fails here and not in the query.
    QCOMPARE(box->itemText(4), QStringLiteral("ملغي"));
    box->setCurrentIndex(4);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    Q_EMIT box->activated(4);
    auto* apply = qobject_cast<QPushButton*>(testutil::findButton(m_nav->window(), QStringLiteral("تطبيق")));
    QVERIFY(apply);
    testutil::click(apply);
    QVERIFY(m_server->waitFor("GET", kList, 3));
    // The raw query is compared whole, which fixes the order of the parameters as well: page,
    // search, status.
    QCOMPARE(m_server->requestsTo("GET", kList).last().rawQuery, QStringLiteral("page=1&search=ORD&status=canceled"));
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen, QStringLiteral("الحالة: ملغي")); }));

    auto* close = screen->findChild<QAbstractButton*>("statusPillClose");
    QVERIFY(close);
    testutil::click(close);
    QVERIFY(m_server->waitFor("GET", kList, 4));
    // Closing the pill drops the status alone; the search stays and the list starts again at page
    // 1.
    QCOMPARE(m_server->requestsTo("GET", kList).last().rawQuery, QStringLiteral("page=1&search=ORD"));
    QVERIFY(!screen->statusFilter());
    QVERIFY(!testutil::hasText(screen, QStringLiteral("الحالة: ")));
  }

  // However the sheet closes, the pill names the filter the rows were asked with: a changed pick
  // is loaded once from page 1, and the further pages ask for it too.
  void filterSheetClosedAnyWay_data() {
    QTest::addColumn<QString>("change");  // "pick" ملغي, "clear" (a filter applied first), "none"
    QTest::addColumn<QString>("close");   // "backdrop", "escape", "apply"
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("status");  // sent with the rows shown afterwards
    QTest::newRow("pick, backdrop") << "pick" << "backdrop" << true << "canceled";
    QTest::newRow("pick, Escape") << "pick" << "escape" << true << "canceled";
    QTest::newRow("clear, backdrop") << "clear" << "backdrop" << true << "";
    QTest::newRow("nothing, backdrop") << "none" << "backdrop" << false << "";
    // Pressing apply loads again even with an unchanged pick, whereas the backdrop without a
    // change asks for nothing.
    QTest::newRow("nothing, apply") << "none" << "apply" << true << "";
  }
  void filterSheetClosedAnyWay() {
    QFETCH(QString, change);
    QFETCH(QString, close);
    QFETCH(bool, loads);
    QFETCH(QString, status);
    serveThreePages();
    OrdersScreen* screen = open();
    QVERIFY(screen);
    // This case needs a filter to remove, so the first status is applied beforehand. That takes
    // one request more, and `before` becomes 2 here but 1 in the other cases.
    if (change == "clear") {
      QComboBox* box = openFilterSheet(screen);
      QVERIFY(box);
      testutil::choose(box, 0);
      testutil::click(testutil::findButton(m_nav->window(), QStringLiteral("تطبيق")));
      QVERIFY(m_server->waitFor("GET", kList, 2));
      // The first sheet must be gone before the next one opens, or its box and buttons could be
      // found in place of the new ones.
      QVERIFY(testutil::waitUntil([&] { return !sheetOpen() && !screen->loading(); }));
    }
    // Later counts are relative to this one. For "pick, backdrop" it is 1, closing the sheet makes
    // it 2 and the scroll at the end makes it 3.
    const int before = m_server->count("GET", kList);

    QComboBox* box = openFilterSheet(screen);
    QVERIFY(box);
    if (change == "pick") testutil::choose(box, 4);
    if (change == "clear") testutil::click(testutil::findButton(m_nav->window(), QStringLiteral("مسح الفلتر")));
    // Nothing is asked while the sheet is open; the rows and the pill stay as they were.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_server->count("GET", kList), before);
    // Only the "clear" case had a filter before the sheet opened, and its pill must stay until the
    // sheet closes, although the filter was already cleared inside it.
    QCOMPARE(testutil::hasText(screen, QStringLiteral("الحالة: قيد الانتظار")), change == "clear");
    auto* sheet = BottomSheet::of(box);
    // A point close to the sheet's corner lies outside its panel, so the click lands on the
    // backdrop.
    if (close == "backdrop") QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    if (close == "escape") QTest::keyClick(sheet, Qt::Key_Escape);
    if (close == "apply") testutil::click(testutil::findButton(sheet, QStringLiteral("تطبيق")));
    QVERIFY(testutil::waitUntil([&] { return !sheetOpen(); }));
    // Without an expected load there is no request to wait for. Outstanding work is handled
    // instead, so that a wrong one would be in the count below.
    if (loads) QVERIFY(m_server->waitFor("GET", kList, before + 1));
    else QVERIFY(testutil::answersHandled());
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));

    const QString asked = status.isEmpty() ? QString() : QStringLiteral("&status=") + status;
    QCOMPARE(m_server->count("GET", kList), before + (loads ? 1 : 0));
    // Where nothing was loaded, the last request is still the one from opening the screen, which
    // had no status either.
    QCOMPARE(m_server->requestsTo("GET", kList).last().rawQuery, QStringLiteral("page=1") + asked);
    QCOMPARE(testutil::hasText(screen, QStringLiteral("الحالة: ملغي")), status == "canceled");
    QCOMPARE(testutil::hasText(screen, QStringLiteral("الحالة: ")), !status.isEmpty());
    scrollToEnd(screen);
    // The next page must carry the same status as the rows shown. It is request before + 2 after a
    // load and before + 1 without one.
    QVERIFY(m_server->waitFor("GET", kList, before + (loads ? 2 : 1)));
    QCOMPARE(m_server->requestsTo("GET", kList).last().rawQuery, QStringLiteral("page=2") + asked);
  }

  void firstPageFailures_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("hasMore");
    // A refusal, with `status` false, ends paging and shows the server's message or a fixed text.
    // A server error or an answer of the wrong shape shows the connection text and leaves
    // hasMore() true.
    QTest::newRow("refused with message") << 200 << QByteArray(R"({"status": false, "message": "غير مصرح"})")
                                          << "غير مصرح" << false;
    QTest::newRow("refused without message") << 200 << QByteArray(R"({"status": false})") << "فشل التحميل" << false;
    QTest::newRow("server error") << 500 << QByteArray(R"({"message": "x"})") << "خطأ في الاتصال بالسيرفر" << true;
    QTest::newRow("data not a list") << 200 << QByteArray(R"({"status": true, "data": {"a": 1}})")
                                     << "خطأ في الاتصال بالسيرفر" << true;
    // The text "1" is not converted to a number: the whole answer counts as failed, even though
    // its list is valid.
    QTest::newRow("page not an integer")
        << 200 << QByteArray(R"({"status": true, "data": [], "pagination": {"current_page": "1"}})")
        << "خطأ في الاتصال بالسيرفر" << true;
  }

  void firstPageFailures() {
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QFETCH(bool, hasMore);
    m_server->on("GET", kList, ScriptedAnswer::raw(body, httpStatus, "application/json"));
    OrdersScreen* screen = open();
    QVERIFY(screen);
    QVERIFY(testutil::hasText(screen, shown));
    QCOMPARE(screen->hasMore(), hasMore);
    // The retry button starts again at page 1.
    m_server->clearScripts();
    // The failing script was cleared just above, so the retry meets a working answer whose two
    // rows show that the load went through.
    m_server->onJson("GET", kList, pageAnswer(1, 2, 1, 1));
    testutil::click(testutil::findButton(screen, QStringLiteral("إعادة المحاولة")));
    QVERIFY(testutil::waitUntil([&] { return screen->model()->orderCount() == 2; }));
    QCOMPARE(m_server->requestsTo("GET", kList).last().rawQuery, QStringLiteral("page=1"));
    QVERIFY(!testutil::hasText(screen, shown));
  }

  // A further page that failed or was refused keeps the rows and offers "إعادة المحاولة" at their
  // end; scrolling and wheel steps there ask nothing more, the retry asks for the same page.
  void furtherPageFailuresOfferTheRetry_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("server error") << 500 << QByteArray("{}");
    QTest::newRow("refused") << 200 << QByteArray(R"({"status": false, "message": "توقف"})");
    QTest::newRow("refused without message") << 200 << QByteArray(R"({"status": false})");
  }
  void furtherPageFailuresOfferTheRetry() {
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    // Three answers used up in this order: page 1, the failure, then page 2 for the retry. One
    // request too many in between would take the retry's answer and break the counts below.
    m_server->on("GET", kList, ScriptedAnswer::json(pageAnswer(100, 10, 1, 3)));
    m_server->on("GET", kList, ScriptedAnswer::raw(body, httpStatus, "application/json"));
    m_server->on("GET", kList, ScriptedAnswer::json(pageAnswer(200, 10, 2, 3)));
    OrdersScreen* screen = open();
    QVERIFY(screen);
    scrollToEnd(screen);
    QVERIFY(m_server->waitFor("GET", kList, 2));
    QPushButton* retry = nullptr;
    // The button appears once the failure has been handled, which is later than the request seen
    // by the server.
    QVERIFY(testutil::waitUntil([&] { return (retry = screen->listView()->findChild<QPushButton*>("moreRetry")); }));
    QCOMPARE(screen->model()->orderCount(), 10);
    QVERIFY(screen->hasMore());

    QScrollBar* bar = screen->listView()->verticalScrollBar();
    for (int step = 0; step < 6; ++step) {
      scrollToEnd(screen);
      // Moving the bar off its end makes the next scroll to the end a real change. Without this
      // the later rounds would emit nothing and prove nothing.
      bar->setValue(bar->maximum() - 150);
      ordersWheel(screen->listView()->viewport(), 2);
    }
    QVERIFY(testutil::answersHandled());
    QCOMPARE(m_server->count("GET", kList), 2);

    testutil::click(retry);
    QVERIFY(testutil::waitUntil([&] { return screen->model()->orderCount() == 20; }));
    // The failed page was not skipped: page 2 is asked for twice, and page 3 not at all.
    QCOMPARE(queries(m_server.get()), (QStringList{"page=1", "page=2", "page=2"}));
    // findChild() finds hidden children too, so hiding the button would not be enough here.
    QVERIFY(!screen->listView()->findChild<QPushButton*>("moreRetry"));
  }

  // A refresh that starts while an older load is under way owns the list: the old rows stay out.
  void supersededLoadIsDropped() {
    m_server->defer("GET", kList);
    // Set up by hand and not with open(), which waits for the first load; that load is held back
    // here.
    m_nav = testutil::shownNavigator({900, 520});
    auto* screen = new OrdersScreen;
    m_nav->replaceAll(screen);
    QVERIFY(m_server->waitFor("GET", kList, 1));
    screen->searchField()->setText(QStringLiteral("x"));
    QVERIFY(m_server->waitFor("GET", kList, 2));
    // The held answers go out oldest first: these ten rows belong to the load that the search has
    // replaced.
    m_server->release(ScriptedAnswer::json(pageAnswer(1, 10, 1, 1)));
    QVERIFY(testutil::onlyHeldOut(*m_server));
    // The dropped answer must neither end the loading state nor add rows, since the newer load is
    // still out.
    QVERIFY(screen->loading());
    QCOMPARE(screen->model()->orderCount(), 0);
    m_server->release(ScriptedAnswer::json(pageAnswer(500, 1, 1, 1)));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QCOMPARE(screen->model()->orderCount(), 1);
    QCOMPARE(screen->model()->order(0)["id"].get<int>(), 500);
  }

  // A status change whose answer never came marks the order's row when the user goes back to the
  // list, until a load of the list shows the change.
  void unansweredStatusMarksItsRowInTheList() {
    // Shared between the test and both handlers: one assignment changes the status in the list and
    // in the order alike. The shared pointer keeps it valid for as long as the server holds the
    // handlers.
    auto held = std::make_shared<std::string>("pending");
    m_server->onHandler("GET", kList, [held](const RecordedRequest&) {
      Json answer = pageAnswer(1042, 2, 1, 1);
      // Only row 0, order 1042, follows the stored status. Row 1 is order 1043 and serves as the
      // control that must stay unmarked.
      answer["data"][0]["status"] = *held;
      return ScriptedAnswer::json(answer);
    });
    m_server->onHandler("GET", "/v1/store/orders/1042", [held](const RecordedRequest&) {
      Json order = sampleOrder();
      order["status"] = *held;
      return ScriptedAnswer::json(envelopeOf(order));
    });
    m_server->defer("POST", "/v1/store/orders/1042/status");
    // Set before the status is sent, so that the held POST soon runs into the client's time limit.
    ApiClient::setTimeouts(1000);
    OrdersScreen* screen = open();
    QVERIFY(screen && screen->model()->rowCount() >= 2);
    QVERIFY(!screen->model()->unsure(0));
    QListView* list = screen->listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen->model()->index(0)).center());
    QVERIFY(testutil::waitUntil([&] { return m_nav->depth() == 2; }));
    QPointer<OrderDetailsScreen> details = qobject_cast<OrderDetailsScreen*>(m_nav->top());
    QVERIFY(details && testutil::waitUntil([&] { return !details->loading(); }));
    testutil::click(testutil::findButton(details, QStringLiteral("تغيير الحالة")));
    // The dialog opens once the order is read afresh.
    QVERIFY(testutil::waitUntil([] {
      QWidget* modal = QApplication::activeModalWidget();
      return modal && testutil::findButton(modal, QStringLiteral("حفظ"));
    }));
    QWidget* dialog = QApplication::activeModalWidget();
    dialog->findChild<QComboBox*>("statusBox")->setCurrentIndex(3);  // delivered
    testutil::click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    // The longer wait covers the time limit running out as well as the loading after it.
    QVERIFY(testutil::waitUntil([&] { return details->statusNote()->isVisibleTo(details) && !details->loading(); }, 10000));

    const int loads = m_server->count("GET", kList);
    testutil::click(details->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QVERIFY(testutil::waitUntil([&] { return m_nav->depth() == 1; }));
    // The list reads again on the way back; the order is still pending there, and marked.
    QVERIFY(testutil::waitUntil([&] { return m_server->count("GET", kList) > loads && !screen->loading(); }));
    QVERIFY(screen->model()->unsure(0));
    QVERIFY(!screen->model()->unsure(1));

    *held = "delivered";
    // The answer held until now is let go. By then the client has given up, so the mark can go
    // only through the list load that follows.
    m_server->release(ScriptedAnswer::json(json::parse(R"({"status": true})")));
    testutil::click(screen->findChild<QAbstractButton*>(QStringLiteral("refreshAction")));
    // The way back has already added a load to `loads`, so the refresh has to bring the count
    // above loads + 1.
    QVERIFY(testutil::waitUntil([&] { return m_server->count("GET", kList) > loads + 1 && !screen->loading(); }));
    QVERIFY(!screen->model()->unsure(0));
    // The change was sent once; neither the return to the list nor the refresh repeated it.
    QCOMPARE(m_server->count("POST", "/v1/store/orders/1042/status"), 1);
  }

  // An assignment whose answer never came marks the order's row. A row gives no driver: each load
  // of the list has the memory read that order alone, once per load while it is marked, and the
  // mark goes once the order shows the driver.
  void unansweredAssignmentMarksItsRowUntilTheOrderShowsIt() {
    auto stored = std::make_shared<bool>(false);
    m_server->onJson("GET", kList, pageAnswer(1042, 2, 1, 1));
    m_server->onHandler("GET", "/v1/store/orders/1042", [stored](const RecordedRequest&) {
      Json order = sampleOrder();
      // The order shows no driver until the test sets `stored`, which plays the server saving the
      // assignment late.
      order["driver"] = *stored ? json::parse(R"({"id": 2, "name": "مصطفى", "phone": "0780"})") : Json(nullptr);
      return ScriptedAnswer::json(envelopeOf(order));
    });
    // A single driver gives a single assign button, so index 0 below is sure to be the right one.
    m_server->onJson("GET", "/v1/store/drivers", envelopeOf(json::parse(R"([{"id": 2, "name": "مصطفى", "phone": "0780"}])")));
    m_server->defer("POST", "/v1/store/orders/1042/assign-driver");
    ApiClient::setTimeouts(1000);
    OrdersScreen* screen = open();
    QVERIFY(screen && screen->model()->rowCount() >= 2);
    auto* page = new AssignDriverScreen(1042);
    m_nav->pushPage(page);
    QVERIFY(testutil::waitUntil([&] { return page->assignButtons().size() == 1; }));
    testutil::click(page->assignButtons()[0]);
    QVERIFY(testutil::waitUntil([] { return testutil::findButton(QApplication::activeModalWidget(), QStringLiteral("تأكيد")); }));
    testutil::click(testutil::findButton(QApplication::activeModalWidget(), QStringLiteral("تأكيد")));
    QVERIFY(testutil::waitUntil([&] { return page->unknownNote()->isVisibleTo(page) && !page->assigning(); }, 10000));
    m_nav->pop();
    // Checked straight after the pop, without waiting for a load: the mark does not depend on the
    // list being read again.
    QVERIFY(screen->model()->unsure(0));
    QVERIFY(!screen->model()->unsure(1));

    // The count is taken before the click, so an earlier load cannot pass for the one the refresh
    // starts.
    const auto refresh = [&] {
      const int loads = m_server->count("GET", kList);
      testutil::click(screen->findChild<QAbstractButton*>(QStringLiteral("refreshAction")));
      return testutil::waitUntil([&] { return m_server->count("GET", kList) > loads && !screen->loading(); });
    };
    int reads = m_server->count("GET", "/v1/store/orders/1042");
    QVERIFY(refresh());
    QVERIFY(m_server->waitFor("GET", "/v1/store/orders/1042", reads + 1));
    QVERIFY(testutil::answersHandled());
    // The order was read and still has no driver, so the mark stays.
    QVERIFY(screen->model()->unsure(0));

    *stored = true;
    m_server->release(ScriptedAnswer::json(json::parse(R"({"status": true, "data": {"order_id": 1042}})")));
    // Counted afresh, because the rounds before have added reads of their own.
    reads = m_server->count("GET", "/v1/store/orders/1042");
    QVERIFY(refresh());
    QVERIFY(testutil::waitUntil([&] { return !screen->model()->unsure(0); }));
    // Exactly one read of the order for this load, and it is the one that showed the driver.
    QCOMPARE(m_server->count("GET", "/v1/store/orders/1042"), reads + 1);
    // Unmarked, the order is not read on the next load.
    QVERIFY(refresh());
    QVERIFY(testutil::answersHandled(*m_server));
    QCOMPARE(m_server->count("GET", "/v1/store/orders/1042"), reads + 1);
    QCOMPARE(m_server->count("POST", "/v1/store/orders/1042/assign-driver"), 1);
  }

  void tappingACardOpensTheDetails() {
    Json answer = pageAnswer(1, 2, 1, 1);
    // Row 1 gets its id as text, while row 0 keeps the number 1.
    answer["data"][1]["id"] = "2";
    m_server->onJson("GET", kList, answer);
    m_server->onJson("GET", "/v1/store/orders/1", envelopeOf(sampleOrder()));
    OrdersScreen* screen = open();
    QVERIFY(screen);
    QListView* list = screen->listView();
    // The row with a text id opens nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen->model()->index(1)).center());
    QVERIFY(testutil::answersHandled());
    // Still the list alone. The bad row is tried first, while a depth of 1 proves that nothing
    // opened.
    QCOMPARE(m_nav->depth(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen->model()->index(0)).center());
    QVERIFY(testutil::waitUntil([&] { return m_nav->depth() == 2; }));
    auto* details = qobject_cast<OrderDetailsScreen*>(m_nav->top());
    QVERIFY(details);
    QCOMPARE(details->orderId(), 1);
    QVERIFY(m_server->waitFor("GET", "/v1/store/orders/1"));
  }
};

// The moc output is included after the class because the class is declared in this source file and
// not in a header.
KESTROVA_TEST(OrdersScreenTest)
#include "test_orders_screen.moc"
