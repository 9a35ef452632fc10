// The sales list through its real widgets against a loopback server.

#include "ui/navigator.h"
#include "features/shared/pos_details_screen.h"
#include "features/pos/pos_sales_index_screen.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <memory>

namespace {
// Shows PosSalesIndexScreen in a real Navigator window and checks both the requests it sends and
// the texts and rows it shows. Fixture scripts the list path on a loopback server, and its handler
// calls `answer` anew for every request, so a test changes the server's behaviour by assigning
// that member. Tests do so right after building the fixture, before the event loop lets the first
// request be answered. After a step that should load, they first wait until the server has the
// request and only then until the screen is idle.
const QString kPath = QStringLiteral("/v1/store/pos/sales");

// Ids are page * 100 + i, so rows of different pages stay apart as long as n is at most 100: row 3
// of page 1 is 103, row 3 of page 2 is 203.
Json rowsFor(int page, int n) {
  Json rows = Json::array();
  for (int i = 0; i < n; ++i)
    rows.push_back({{"id", page * 100 + i}, {"invoiceNumber", QStringLiteral("INV-%1-%2").arg(page).arg(i).toStdString()},
                    {"totalAmount", 1500}, {"customer_name", "علي"}, {"saleDate", "2024-05-01"},
                    {"payment_type", "نقد"}, {"dueAmount", 0}});
  return rows;
}

// `page` and `last` are what the screen judges further pages by: 1 of 3 leaves more to load, 3 of
// 3 ends the list. Eight rows are enough to overflow the default 700 px window, which the
// scrolling tests depend on.
Json pageAnswer(int page, int last, int n = 8) {
  return Json{{"status", true}, {"data", rowsFor(page, n)}, {"pagination", {{"current_page", page}, {"last_page", last}}}};
}

struct Fixture {
  // Declared before the window, so it is destroyed after it and the screen never outlives the
  // server it talks to.
  TestServer server;
  std::unique_ptr<Navigator> window;
  // Turns null when the screen is deleted, which idle() checks before it calls into it.
  QPointer<PosSalesIndexScreen> screen;
  // Answers by the page asked.
  std::function<ScriptedAnswer(const RecordedRequest&)> answer = [](const RecordedRequest& r) {
    // Echoes the page asked for and names page 1 as the last, so by default nothing follows the
    // first page.
    return ScriptedAnswer::json(pageAnswer(r.query.queryItemValue("page").toInt(), 1));
  };

  // With `hold` the requests stay open until the test releases an answer, and `answer` is not
  // used. `height` decides whether the first page overflows the list. The handler captures `this`,
  // so the fixture has to stay where it was built.
  explicit Fixture(bool hold = false, int height = 700) {
    testutil::resetApp(&server);
    if (hold)
      server.defer("GET", kPath);
    else
      server.onHandler("GET", kPath, [this](const RecordedRequest& r) { return answer(r); });
    // The path is scripted by now: the screen asks for its first page without any further call
    // from the test.
    window = std::make_unique<Navigator>();
    screen = testutil::showPage(*window, {700, height}, new PosSalesIndexScreen);
  }
  // Also true before a load has begun, so after a scroll or a click wait for the request at the
  // server first. False means the wait ran out or the screen is gone.
  bool idle() {
    return testutil::waitUntil([this] { return screen && !screen->loading() && !screen->loadingMore(); });
  }
  QList<RecordedRequest> requests() const { return server.requestsTo("GET", kPath); }
  // The maximum is read at the time of the call. Rows added later raise it, so each further page
  // needs a new call.
  void scrollToEnd() {
    QScrollBar* bar = screen->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  QStringList pagesAsked() const {
    QStringList out;
    for (const auto& r : requests()) out << r.query.queryItemValue(QStringLiteral("page"));
    return out;
  }
};
}  // namespace

// Each test builds its own Fixture, so rows, filters and recorded requests do not carry over from
// one to the next.
class SalesIndexTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pagesUntilTheLastOne() {
    Fixture f;
    f.answer = [](const RecordedRequest& r) {
      return ScriptedAnswer::json(pageAnswer(r.query.queryItemValue("page").toInt(), 3));
    };
    QVERIFY(f.idle());
    QCOMPARE(f.screen->model()->saleCount(), 8);
    QCOMPARE(f.pagesAsked(), QStringList{"1"});
    // Without an overflow scrollToEnd() would move nothing and the wait for page 2 would run out.
    QVERIFY(f.screen->list()->verticalScrollBar()->maximum() > 0);
    f.scrollToEnd();
    QVERIFY(f.server.waitFor("GET", kPath, 2));
    QVERIFY(f.idle());
    QCOMPARE(f.screen->model()->saleCount(), 16);
    f.scrollToEnd();
    QVERIFY(f.server.waitFor("GET", kPath, 3));
    QVERIFY(f.idle());
    QVERIFY(!f.screen->hasMore());
    // A scroll bar set to the value it already has emits no signal, so go up first to make the
    // next scroll to the end a real one.
    f.screen->list()->verticalScrollBar()->setValue(0);
    f.scrollToEnd();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.pagesAsked(), (QStringList{"1", "2", "3"}));
    QCOMPARE(f.screen->model()->saleCount(), 24);
  }

  // An answer without `pagination` counts as the last page: two rows come in, hasMore() is false
  // and the one request stays the only one.
  void noPaginationAndAShortPageAskNothingMore() {
    Fixture f(false, 900);
    f.answer = [](const RecordedRequest&) { return ScriptedAnswer::json(Json{{"status", true}, {"data", rowsFor(1, 2)}}); };
    QVERIFY(f.idle());
    QCOMPARE(f.screen->model()->saleCount(), 2);
    QVERIFY(!f.screen->hasMore());
    QCOMPARE(f.requests().size(), 1);
  }

  // The two rows of page 1 fit into 1000 px although the answer names a second page. The screen
  // must keep hasMore() true and still not fetch page 2 by itself.
  void fittingFirstPageWaitsForAScroll() {
    Fixture f(false, 1000);
    f.answer = [](const RecordedRequest& r) {
      const int page = r.query.queryItemValue("page").toInt();
      return ScriptedAnswer::json(pageAnswer(page, 2, page == 1 ? 2 : 8));
    };
    QVERIFY(f.idle());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.requests().size(), 1);
    QVERIFY(f.screen->hasMore());
  }

  // Each row leaves out or bends other fields. Row 0 has a blank customer name, row 1 a numeric
  // invoice number and neither name nor payment type, row 2 no invoice number or date and a due
  // amount that is no number.
  void rowTexts() {
    Fixture f;
    f.answer = [](const RecordedRequest&) {
      return ScriptedAnswer::json(Json::parse(R"({"status": true, "data": [
        {"id": 1, "invoiceNumber": "A-1", "totalAmount": 15.0, "customer_name": "  ", "saleDate": "2024-05-01", "payment_type": "نقد", "dueAmount": 0},
        {"id": 2, "invoiceNumber": 77, "totalAmount": "2500", "saleDate": "2024-05-02", "dueAmount": 25},
        {"id": 3, "dueAmount": "abc", "customer_name": "مريم"}]})"));
    };
    QVERIFY(f.idle());
    PosSalesModel* m = f.screen->model();
    auto at = [m](int row, int role) { return m->data(m->index(row), role).toString(); };
    QCOMPARE(at(0, PosSalesModel::InvoiceRole), QStringLiteral("فاتورة: A-1"));
    // The JSON number 15.0 keeps its decimal in the text; it is not shortened to 15.
    QCOMPARE(at(0, PosSalesModel::TotalRole), QStringLiteral("15.0 د.ع"));
    QCOMPARE(at(0, PosSalesModel::CustomerRole), QStringLiteral("زبون نقدي"));
    QCOMPARE(at(0, PosSalesModel::StatusRole), QStringLiteral("مدفوع"));
    QCOMPARE(at(1, PosSalesModel::InvoiceRole), QStringLiteral("فاتورة: 77"));
    // A missing name gets the same cash customer text as the blank one in row 0.
    QCOMPARE(at(1, PosSalesModel::CustomerRole), QStringLiteral("زبون نقدي"));
    QCOMPARE(at(1, PosSalesModel::PaymentRole), QStringLiteral("غير محدد"));
    QCOMPARE(at(1, PosSalesModel::StatusRole), QStringLiteral("باقي: 25"));
    QVERIFY(m->data(m->index(1), PosSalesModel::OwingRole).toBool());
    QCOMPARE(at(2, PosSalesModel::InvoiceRole), QStringLiteral("فاتورة: -"));
    // The due amount "abc" counts as nothing owed, so the row reads as paid instead of failing the
    // whole page.
    QCOMPARE(at(2, PosSalesModel::StatusRole), QStringLiteral("مدفوع"));
    QCOMPARE(at(2, PosSalesModel::DateRole), QString());
  }

  // A refusal with status 200 shows the server's own message, or a general loading text if it has
  // none. A 500 or an answer of the wrong form shows the connection text instead.
  void firstPageFailures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("refused with message") << QByteArray(R"({"status": false, "message": "غير مسموح"})") << 200
                                          << QStringLiteral("غير مسموح");
    // Only a JSON true counts as success: the number 1 is taken as a refusal.
    QTest::newRow("refused without message") << QByteArray(R"({"status": 1})") << 200 << QStringLiteral("فشل التحميل");
    // The message "x" in the body must not reach the user when the HTTP status is an error.
    QTest::newRow("server error") << QByteArray(R"({"status": false, "message": "x"})") << 500
                                  << QStringLiteral("خطأ في الاتصال بالسيرفر");
    QTest::newRow("data not a list") << QByteArray(R"({"status": true, "data": {"a": 1}})") << 200
                                     << QStringLiteral("خطأ في الاتصال بالسيرفر");
    // The empty list alone would be a valid answer; the page number sent as text is what spoils
    // it.
    QTest::newRow("page number as text") << QByteArray(R"({"status": true, "data": [], "pagination": {"current_page": "1"}})")
                                         << 200 << QStringLiteral("خطأ في الاتصال بالسيرفر");
    QTest::newRow("not json") << QByteArray("<html>") << 200 << QStringLiteral("خطأ في الاتصال بالسيرفر");
  }
  void firstPageFailures() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, shown);
    Fixture f;
    f.answer = [body, status](const RecordedRequest&) { return ScriptedAnswer::raw(body, status, "application/json"); };
    QVERIFY(f.idle());
    QCOMPARE(f.screen->model()->saleCount(), 0);
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(f.window.get(), shown); }));
    // Retry loads again and shows the rows.
    f.answer = [](const RecordedRequest&) { return ScriptedAnswer::json(pageAnswer(1, 1, 3)); };
    testutil::click(testutil::findButton(f.window.get(), QStringLiteral("إعادة المحاولة")));
    QVERIFY(testutil::waitUntil([&] { return f.screen->model()->saleCount() == 3; }));
    // The error has to make way for the rows, not stay beside them.
    QVERIFY(!testutil::hasText(f.window.get(), shown));
  }

  void furtherPageFailureKeepsRowsAndAsksTheSamePageAgain() {
    Fixture f;
    bool fail = false;
    // `fail` is captured by reference, so flipping it changes the next answer without a new
    // handler.
    f.answer = [&fail](const RecordedRequest& r) {
      if (fail) return ScriptedAnswer::raw("oops", 500);
      return ScriptedAnswer::json(pageAnswer(r.query.queryItemValue("page").toInt(), 3));
    };
    QVERIFY(f.idle());
    fail = true;
    f.scrollToEnd();
    QVERIFY(f.server.waitFor("GET", kPath, 2));
    QVERIFY(f.idle());
    QCOMPARE(f.screen->model()->saleCount(), 8);
    // The failed page stays the current one, so the retry asks for page 2 again and no rows are
    // skipped.
    QCOMPARE(f.screen->page(), 2);
    QVERIFY(f.screen->hasMore());
    QVERIFY(f.screen->list()->isVisible());
    fail = false;
    // Scrolling on asks nothing more; the end row's retry asks for the same page.
    f.screen->list()->verticalScrollBar()->setValue(0);
    f.scrollToEnd();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.pagesAsked().join(","), QStringLiteral("1,2"));
    QPushButton* retry = nullptr;
    // The retry button is looked up inside the list, as it belongs to the end row, and it may
    // appear only after the load has ended.
    QVERIFY(testutil::waitUntil([&] { return (retry = f.screen->list()->findChild<QPushButton*>("moreRetry")); }));
    testutil::click(retry);
    QVERIFY(f.server.waitFor("GET", kPath, 3));
    QVERIFY(f.idle());
    QCOMPARE(f.pagesAsked().join(","), QStringLiteral("1,2,2"));
    QCOMPARE(f.screen->model()->saleCount(), 16);
  }

  // Two bursts of typing must end in one request, with the blanks around the text cut off: " INV "
  // is sent as "INV".
  void searchWaitsForTheLastStroke() {
    Fixture f;
    QVERIFY(f.idle());
    QLineEdit* box = f.screen->searchBox();
    QElapsedTimer typed;
    // Started before the first key, so the time measured can only be longer than the pause after
    // the last one. The lowest value let through is 450 * 95 / 100 = 427 ms.
    typed.start();
    QTest::keyClicks(box, QStringLiteral(" IN"));
    QTest::keyClicks(box, QStringLiteral("V "));
    QVERIFY(f.server.waitFor("GET", kPath, 2));
    // Asked once the typing has paused 450 ms: a slow machine only makes it later (a coarse timer
    // may be 5 % early).
    QVERIFY2(typed.elapsed() >= 450 * 95 / 100, qPrintable(QString::number(typed.elapsed())));
    QVERIFY(f.idle());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.requests().size(), 2);
    QCOMPARE(f.requests().last().query.queryItemValue("search"), QStringLiteral("INV"));
    // An emptied box leaves the `search` parameter out altogether, it is not sent empty.
    box->clear();
    QVERIFY(f.server.waitFor("GET", kPath, 3));
    QVERIFY(!f.requests().last().query.hasQueryItem("search"));
  }

  void filterSheetPaymentAndDays() {
    Fixture f;
    QVERIFY(f.idle());
    auto openSheet = [&] {
      testutil::click(testutil::findButton(f.window.get(), QStringLiteral("فلترة")));
      return testutil::waitUntil([&] { return f.window->findChild<QComboBox*>("pos_sales_payment_filter") != nullptr; });
    };
    // Looked up anew each time: the combo box goes away with its sheet, and a kept pointer would
    // dangle after the first close.
    auto combo = [&] { return f.window->findChild<QComboBox*>("pos_sales_payment_filter"); };
    QVERIFY(openSheet());
    combo()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test sends it itself.
    Q_EMIT combo()->activated(1);
    QCOMPARE(f.requests().size(), 1);  // choosing loads nothing
    QVERIFY(!f.screen->paymentFilter());  // until the sheet closes
    testutil::click(testutil::findButton(f.window.get(), QStringLiteral("تطبيق")));
    QVERIFY(f.server.waitFor("GET", kPath, 2));
    QCOMPARE(f.requests().last().query.queryItemValue("payment_type"), QStringLiteral("نقد"));
    QVERIFY(f.idle());
    QCOMPARE(f.screen->filtersSummary(), QStringLiteral("الدفع: نقد"));
    QCOMPARE(f.screen->paymentFilter().value_or(QString()), QStringLiteral("نقد"));
    // The old sheet has to be gone before the next one opens, otherwise openSheet() would find the
    // old combo box and return at once.
    QVERIFY(testutil::waitUntil([&] { return combo() == nullptr; }));

    // What the sheet changed loads when it closes, by the cross too: a day and "الكل".
    QVERIFY(openSheet());
    combo()->setCurrentIndex(0);
    Q_EMIT combo()->activated(0);
    testutil::click(testutil::findButton(f.window.get(), QStringLiteral("من تاريخ")));
    QDialog* dialog = nullptr;
    QVERIFY(testutil::waitUntil([&] { return (dialog = f.window->findChild<QDialog*>("date_picker_dialog")) != nullptr; }));
    const QDate day(2024, 3, 9);
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(day);
    dialog->accept();
    // The button takes the chosen day as its label, which shows that the sheet has the date though
    // nothing has been loaded yet.
    QVERIFY(testutil::waitUntil([&] { return testutil::findButton(f.window.get(), QStringLiteral("2024-03-09")); }));
    QCOMPARE(f.requests().size(), 2);
    QCOMPARE(f.screen->filtersSummary(), QStringLiteral("الدفع: نقد"));  // the rows shown are still those
    testutil::click(f.window->findChild<QToolButton*>("pos_sales_filter_close"));
    QVERIFY(f.server.waitFor("GET", kPath, 3));
    const RecordedRequest r = f.requests().last();
    QCOMPARE(r.query.queryItemValue("date_from"), QStringLiteral("2024-03-09"));
    // Both changes travel in one request: the new day is in it and the payment type, set back to
    // index 0, is left out.
    QVERIFY(!r.query.hasQueryItem("payment_type"));
    QVERIFY(!r.query.hasQueryItem("date_to"));
    QVERIFY(f.idle());
    QCOMPARE(f.screen->filtersSummary(), QStringLiteral("من: 2024-03-09"));
    QVERIFY(testutil::waitUntil([&] { return combo() == nullptr; }));
    // A sheet closed with nothing changed loads nothing.
    QVERIFY(openSheet());
    testutil::click(f.window->findChild<QToolButton*>("pos_sales_filter_close"));
    QVERIFY(testutil::waitUntil([&] { return combo() == nullptr; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.requests().size(), 3);
    // Closing an unchanged sheet keeps the filter that was in force.
    QVERIFY(f.screen->dateFrom().has_value());

    // "مسح" on the summary drops the filters but keeps the search text.
    f.screen->searchBox()->setText(QStringLiteral("علي"));
    QVERIFY(f.server.waitFor("GET", kPath, 4));
    QVERIFY(f.idle());
    testutil::click(testutil::findButton(f.window.get(), QStringLiteral("مسح")));
    QVERIFY(f.server.waitFor("GET", kPath, 5));
    const RecordedRequest cleared = f.requests().last();
    QVERIFY(!cleared.query.hasQueryItem("date_from"));
    QCOMPARE(cleared.query.queryItemValue("search"), QStringLiteral("علي"));
    QCOMPARE(f.screen->filtersSummary(), QStringLiteral("لا توجد فلاتر مفعلة"));
  }

  // Both loads are held open, and the answers differ in length, 5 rows against 2, so the count
  // tells which one was used.
  void answerOfASupersededLoadIsDropped() {
    Fixture f(true);
    QVERIFY(f.server.waitFor("GET", kPath, 1));
    f.screen->searchBox()->setText(QStringLiteral("x"));
    QVERIFY(f.server.waitFor("GET", kPath, 2));
    f.server.release(ScriptedAnswer::json(pageAnswer(1, 1, 5)));  // the first, stale load
    QVERIFY(testutil::onlyHeldOut(f.server));
    QCOMPARE(f.screen->model()->saleCount(), 0);
    // The stale answer must not end the loading state either, as the newer request is still open.
    QVERIFY(f.screen->loading());
    f.server.release(ScriptedAnswer::json(pageAnswer(1, 1, 2)));
    QVERIFY(f.idle());
    QCOMPARE(f.screen->model()->saleCount(), 2);
  }

  void tapOpensTheSaleDetails() {
    Fixture f;
    // Id 103 is row 3 of page 1 as rowsFor() numbers it, the row clicked below.
    f.server.onJson("GET", "/v1/store/pos/sales/103", Json{{"status", true}, {"data", {{"id", 103}}}});
    QVERIFY(f.idle());
    QListView* list = f.screen->list();
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect r = list->visualRect(f.screen->model()->index(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<PosDetailsScreen*>(f.window->top()) != nullptr; }));
    QCOMPARE(qobject_cast<PosDetailsScreen*>(f.window->top())->saleId(), 103);
  }
};

KESTROVA_TEST(SalesIndexTest)
#include "test_sales_index.moc"
