// The customers' dues report through its real widgets: the search, the pages and the pager,
// pull-to-refresh, the grand total and the receipt page.

#include "features/reports/due_report_screen.h"
#include "features/reports/invoice_print_web_view.h"
#include "features/reports/report_frame.h"
#include "reports_fixture.h"
#include "support/test_main.h"
#include "ui/kit/list_page.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <functional>
#include <QToolButton>

using namespace reporttest;
using testutil::waitUntil;

namespace {
const QString kDues = "/v1/store/due-reports";

// Ids run on from firstId and appear in the names, so a name found on screen tells which answer it
// came from: customers(4, 300) holds 300 to 303.
Json customers(int n, int firstId) {
  Json rows = Json::array();
  for (int i = 0; i < n; ++i)
    rows.push_back({{"id", firstId + i}, {"name", "زبون " + std::to_string(firstId + i)}, {"phone", "0770"}, {"due", 10}});
  return rows;
}

// The total is passed as Json because the tests send it both as a number and as text.
Json page(int current, int last, int n, int firstId, const Json& total) {
  return {{"status", true}, {"data", customers(n, firstId)}, {"total_due", total},
          {"pagination", {{"current_page", current}, {"last_page", last}}}};
}

// findChildren also returns hidden buttons. Leaving them out lets a test use the index as the row
// number.
QList<QPushButton*> printButtons(QWidget* screen) {
  QList<QPushButton*> out;
  for (QPushButton* b : screen->findChildren<QPushButton*>("duePrint"))
    if (b->isVisible()) out << b;
  return out;
}

// QVERIFY returns from this helper only: without the button the test is marked failed, but its
// next lines still run.
void pressRefresh(QWidget* screen) {
  auto* refresh = screen->findChild<QAbstractButton*>("refreshAction");
  QVERIFY(refresh);
  testutil::click(refresh);
}

// screen stays null until openWith(), so idle() and rows() may only be called after it.
struct DueWindow : Window {
  DueReportScreen* screen = nullptr;
  explicit DueWindow(int width = 1100) : Window(width, 860) {}
  void openWith(std::function<ScriptedAnswer(const RecordedRequest&)> answers) {
    // The handler has to be in place before the screen opens, because opening it already sends the
    // first request.
    server.onHandler("GET", kDues, std::move(answers));
    screen = open(new DueReportScreen);
  }
  bool idle() const {
    // Checks both flags: a first load or reset and a "load more" are tracked separately, and a
    // test that looked at just one could go on in the middle of the other.
    return waitUntil([this] { return !screen->page()->list()->loading() && !screen->page()->list()->loadingMore(); });
  }
  int rows() const { return screen->page()->list()->count(); }
};
}  // namespace

class DueReportTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs before each test. The toast list is shared between them, and several tests compare its
  // exact size.
  void init() { testutil::clearToasts(); }

  // The server answers whichever page is asked for, out of three, with four rows each. Ids start
  // at page * 100 and totals at page * 1000, so each answer can be told apart.
  void pagesThroughTheMoreButton() {
    DueWindow w;
    w.openWith([](const RecordedRequest& r) {
      const int p = r.query.queryItemValue("page").toInt();
      // The total goes out as text with one decimal, "1000.5", while the card has to show two:
      // 1000.50.
      return ScriptedAnswer::json(page(p, 3, 4, p * 100, std::to_string(p * 1000) + ".5"));
    });
    QVERIFY(w.server.waitFor("GET", kDues));
    QVERIFY(w.idle());
    // The search parameter is sent even when it is empty.
    QCOMPARE(w.gets(kDues)[0].rawQuery, QString("page=1&search="));
    QCOMPARE(w.rows(), 4);
    QCOMPARE(w.screen->totalCard()->value(), QString("1000.50"));
    QVERIFY(w.screen->moreButton()->isVisible());
    QVERIFY(!w.screen->doneLabel()->isVisible());

    // Page p is the p-th request, hence index p - 1, and the rows add up: 8 after page 2, 12 after
    // page 3.
    for (int p = 2; p <= 3; ++p) {
      testutil::click(w.screen->moreButton());
      QVERIFY(w.server.waitFor("GET", kDues, p));
      QVERIFY(w.idle());
      QCOMPARE(w.gets(kDues)[p - 1].query.queryItemValue("page"), QString::number(p));
      QCOMPARE(w.rows(), 4 * p);
      // The latest answer's total replaces the one shown.
      QCOMPARE(w.screen->totalCard()->value(), QString::number(p * 1000) + ".50");
    }
    QVERIFY(!w.screen->moreButton()->isVisible());
    QVERIFY(w.screen->doneLabel()->isVisible());
    // Id 302 is the third row of page 3, so the last page was appended and not merely counted.
    QVERIFY(testutil::hasText(w.screen, "زبون 302"));
  }

  void onePageOrNoPaginationIsComplete_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("total");
    // A status of 1 is accepted like true, and the whole number 12 is shown as 12.00.
    QTest::newRow("last page 1") << R"({"status": 1, "data": [{"id": 1, "name": "a", "due": 0}], "total_due": 12,
                                        "pagination": {"current_page": 1, "last_page": 1}})" << "12.00";
    // Without pagination the answer counts as the only page, and without a total the card shows
    // zero.
    QTest::newRow("no pagination, no total") << R"({"status": true, "data": [{"id": 1, "name": "a"}]})" << "0.00";
  }
  void onePageOrNoPaginationIsComplete() {
    QFETCH(QString, answer);
    QFETCH(QString, total);
    DueWindow w;
    const Json body = Json::parse(answer.toStdString());
    w.openWith([body](const RecordedRequest&) { return ScriptedAnswer::json(body); });
    QVERIFY(w.server.waitFor("GET", kDues));
    QVERIFY(w.idle());
    QCOMPARE(w.rows(), 1);
    QVERIFY(w.screen->doneLabel()->isVisible());
    QVERIFY(!w.screen->moreButton()->isVisible());
    QCOMPARE(w.screen->totalCard()->value(), total);
  }

  void searchWithoutPaginationAfterMorePagesIsComplete() {
    // The last page of the earlier query is not the new one's: nothing further is offered.
    DueWindow w;
    w.openWith([](const RecordedRequest& r) {
      // Leaves the screen at page 1 of 3. If that last page survived into the search, whose answer
      // has no pagination, the "more" button would stay.
      if (r.query.queryItemValue("search").isEmpty()) return ScriptedAnswer::json(page(1, 3, 4, 100, 40));
      return ScriptedAnswer::json(Json{{"status", true}, {"data", customers(2, 900)}, {"total_due", 20}});
    });
    QVERIFY(w.idle());
    QVERIFY(w.screen->moreButton()->isVisible());
    w.screen->searchField()->setText(QStringLiteral("زبون"));
    testutil::click(w.screen->findChild<QPushButton*>("dueApply"));
    QVERIFY(w.server.waitFor("GET", kDues, 2));
    QVERIFY(w.idle());
    QCOMPARE(w.rows(), 2);
    QVERIFY(!w.screen->moreButton()->isVisible());
    QVERIFY(w.screen->doneLabel()->isVisible());
  }

  // Four requests in a row: the first load, the applied search, a refresh and a clear. The refresh
  // has to use the text last applied, not what stands in the field.
  void searchClearAndRefreshSendTheAppliedText() {
    DueWindow w;
    w.openWith([](const RecordedRequest&) { return ScriptedAnswer::json(page(1, 1, 2, 1, 5)); });
    QVERIFY(w.idle());
    QLineEdit* search = w.screen->searchField();
    // The blanks around the word are trimmed before sending, as the second request shows.
    search->setText("  علي ");
    testutil::click(w.screen->findChild<QPushButton*>("dueApply"));
    QVERIFY(w.server.waitFor("GET", kDues, 2));
    QVERIFY(w.idle());
    search->setText("typed, not applied");
    pressRefresh(w.screen);
    QVERIFY(w.server.waitFor("GET", kDues, 3));
    QVERIFY(w.idle());
    testutil::click(w.screen->findChild<QToolButton*>("dueClear"));
    QVERIFY(w.server.waitFor("GET", kDues, 4));
    QVERIFY(search->text().isEmpty());

    const auto gets = w.gets(kDues);
    // The Arabic text travels percent-encoded, so it has to be fully decoded before comparing.
    QCOMPARE(gets[1].query.queryItemValue("search", QUrl::FullyDecoded), QString("علي"));
    QCOMPARE(gets[2].query.queryItemValue("search", QUrl::FullyDecoded), QString("علي"));
    // queryItemValue gives an empty string both for an empty parameter and for an absent one, so
    // presence is checked on its own.
    QVERIFY(gets[3].query.hasQueryItem("search"));
    QCOMPARE(gets[3].query.queryItemValue("search"), QString());
    for (const RecordedRequest& r : gets) QCOMPARE(r.query.queryItemValue("page"), QString("1"));
  }

  void pullToRefreshReloadsTheFirstPage() {
    DueWindow w(500);
    w.openWith([](const RecordedRequest& r) {
      const int p = r.query.queryItemValue("page").toInt();
      return ScriptedAnswer::json(page(p, 2, 12, p * 100, 1));
    });
    QVERIFY(w.idle());
    testutil::click(w.screen->moreButton());
    // Two pages of 12 rows are loaded first, so the reset has a second page to discard.
    QVERIFY(waitUntil([&] { return w.rows() == 24; }));
    QVERIFY(w.idle());
    // From here answers wait for release(), which gives the test time to see pulling() while the
    // request is still open.
    w.server.defer("GET", kDues);

    kit::ListPage* list = w.screen->page();
    // The drag has to begin at the top: further down it would scroll the rows instead of pulling
    // past them.
    list->scrollArea()->verticalScrollBar()->setValue(0);
    QScroller* scroller = QScroller::scroller(list->scrollArea()->viewport());
    const QPointF start(list->scrollArea()->viewport()->width() / 2.0, 40);
    // The scroller takes its speed from these timestamps, not from the clock. The 26 moves are 10
    // pixels and 16 ms apart, whatever the speed of the machine.
    qint64 t = 1000;
    scroller->handleInput(QScroller::InputPress, start, t);
    for (int dy = 10; dy <= 260; dy += 10) scroller->handleInput(QScroller::InputMove, start + QPointF(0, dy), t += 16);
    // Held down past the top until the list shows it will refresh (the scroller moves the content
    // on its own timer, late on a loaded machine).
    QVERIFY(waitUntil([&] { return list->findChild<QWidget*>("pullIndicator")->isVisible(); }));
    scroller->handleInput(QScroller::InputRelease, start + QPointF(0, 260), t += 16);
    // The third request, after the first load and the "more" click.
    QVERIFY(w.server.waitFor("GET", kDues, 3));
    QCOMPARE(w.gets(kDues)[2].query.queryItemValue("page"), QString("1"));
    QVERIFY(list->pulling());
    // Three rows replace the 24 shown. The pull ends only with this answer, not with the release
    // of the finger.
    w.server.release(ScriptedAnswer::json(page(1, 1, 3, 500, 7)));
    QVERIFY(waitUntil([&] { return !list->pulling(); }));
    QCOMPARE(w.rows(), 3);
    QCOMPARE(w.screen->totalCard()->value(), QString("7.00"));
  }

  // A "load more" is overtaken by a refresh while both answers are held back. The older answer
  // arrives first and has to be ignored, otherwise rows of page 2 would mix with the fresh first
  // page.
  void aResetDropsTheLoadItOvertakes() {
    DueWindow w;
    w.openWith([](const RecordedRequest&) { return ScriptedAnswer::json(page(1, 3, 2, 1, 1)); });
    QVERIFY(w.idle());
    w.server.defer("GET", kDues);
    testutil::click(w.screen->moreButton());  // page 2 still out...
    QVERIFY(w.server.waitFor("GET", kDues, 2));
    pressRefresh(w.screen);  // ...when a reset starts
    QVERIFY(w.server.waitFor("GET", kDues, 3));
    // The overtaken answer brings ids 200 to 204 and a total of 99, values the reset answer does
    // not contain, so any trace of it would show.
    w.server.release(ScriptedAnswer::json(page(2, 3, 5, 200, 99)));
    w.server.release(ScriptedAnswer::json(page(1, 3, 2, 1, 1)));
    QVERIFY(w.idle());
    // The checks below look for something that must not appear, so they prove nothing until the
    // late answer has been dealt with.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(w.rows(), 2);
    QVERIFY(!testutil::hasText(w.screen, "زبون 200"));
    QCOMPARE(w.screen->totalCard()->value(), QString("1.00"));
  }

  // One handler plays four answers in turn: a good first page, a failed "load more", a refused
  // reset and a malformed reset. Each step checks what stays on screen and whether a toast was
  // added.
  void failuresAndRefusals() {
    DueWindow w;
    int calls = 0;
    w.openWith([&calls](const RecordedRequest&) {
      // The answer depends on the number of the call, so one extra request from the screen would
      // shift all later steps.
      switch (++calls) {
        case 1: return ScriptedAnswer::json(page(1, 2, 2, 1, 3));
        case 2: return ScriptedAnswer::raw("down", 502);                                  // load more fails
        case 3: return ScriptedAnswer::json({{"status", false}, {"message", "ممنوع"}});  // reset refused
        // These braces build the object {"id": 1}, not a list with one row.
        default: return ScriptedAnswer::json({{"status", true}, {"data", {{"id", 1}}}});  // data not a list
      }
    });
    QVERIFY(w.idle());
    testutil::click(w.screen->moreButton());
    QVERIFY(w.server.waitFor("GET", kDues, 2));
    QVERIFY(w.idle());
    QCOMPARE(testutil::toastTexts(), QStringList{"خطأ في الاتصال بالخادم"});
    QCOMPARE(w.rows(), 2);  // the rows loaded so far stay
    QVERIFY(w.screen->moreButton()->isVisible());

    pressRefresh(w.screen);  // a refused reset is silent, and shows the failure panel, not "no results"
    QVERIFY(w.server.waitFor("GET", kDues, 3));
    QVERIFY(w.idle());
    QCOMPARE(w.rows(), 0);
    QVERIFY(!testutil::hasText(w.screen, "لا توجد نتائج"));
    QVERIFY(testutil::hasText(w.screen, "إعادة المحاولة"));
    // Asks whether the card itself is hidden within the screen, regardless of the state of the
    // window around it.
    QVERIFY(!w.screen->totalCard()->isVisibleTo(w.screen));
    // Still the one toast from the failed "load more"; the refused reset added none.
    QCOMPARE(testutil::toastTexts().size(), 1);

    pressRefresh(w.screen);
    QVERIFY(w.server.waitFor("GET", kDues, 4));
    QVERIFY(w.idle());
    // Malformed data does add a toast, unlike the refusal before it, although both are resets.
    QCOMPARE(testutil::toastTexts().size(), 2);
    QCOMPARE(testutil::toastKinds().last(), false);
  }

  // Rows 5 to 8 each meet a different print answer: a link, an empty link, a refusal and a server
  // error. The last two rows have no usable id, so their buttons must be disabled.
  void printOpensTheReceiptPage() {
    DueWindow w;
    w.openWith([](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true},
                                   {"data", Json::parse(R"([{"id": 5, "name": "a"}, {"id": 6, "name": "b"},
                                                             {"id": 7, "name": "c"}, {"id": 8, "name": "d"},
                                                             {"name": "no id"}, {"id": 0, "name": "zero"}])")}});
    });
    w.server.onHandler("GET", "/v1/store/dues/print/5", [](const RecordedRequest&) {
      // Not a web address, so the receipt page shows its notice instead of starting the engine
      // (which cannot start under the sanitizers).
      return ScriptedAnswer::json({{"status", 1}, {"data", {{"print_url", "ftp://example.test/receipt/5"}}}});
    });
    w.server.onJson("GET", "/v1/store/dues/print/6", {{"status", true}, {"data", {{"print_url", ""}}}});
    w.server.onJson("GET", "/v1/store/dues/print/7", {{"status", false}});
    w.server.on("GET", "/v1/store/dues/print/8", ScriptedAnswer::raw("x", 500));
    QVERIFY(w.idle());
    QList<QPushButton*> prints = printButtons(w.screen);
    // Rows that cannot be printed still show their button, so there are six and not four.
    QCOMPARE(prints.size(), 6);
    QVERIFY(!prints[4]->isEnabled());
    QVERIFY(!prints[5]->isEnabled());

    // In the order of rows 6, 7 and 8: no link, refused, request failed. Index 0 is left for the
    // success below, since it changes the page.
    const QStringList expected{"رابط الطباعة غير متوفر", "فشل الطباعة", "فشل فتح الطباعة"};
    for (int i = 1; i <= 3; ++i) {
      testutil::click(prints[i]);
      // The toasts add up over the loop, so row i must bring the count to exactly i before the
      // last one is read.
      QVERIFY(waitUntil([&] { return testutil::toastTexts().size() == i; }));
      QCOMPARE(testutil::toastTexts().last(), expected[i - 1]);
      QCOMPARE(testutil::toastKinds().last(), false);
    }
    // None of the three failures may have opened a page on top of the report.
    QCOMPARE(w.nav->depth(), 1);

    testutil::click(prints[0]);
    // The link arrives asynchronously. The cast gives null while the report is still on top, so
    // this waits until the receipt page has replaced it.
    QVERIFY(waitUntil([&] { return qobject_cast<InvoicePrintWebView*>(w.nav->top()); }));
    QCOMPARE(qobject_cast<InvoicePrintWebView*>(w.nav->top())->printUrl(), QString("ftp://example.test/receipt/5"));
    QCOMPARE(testutil::toastTexts().last(), QString("جارٍ فتح السند..."));
    QCOMPARE(w.server.count("GET", kDues), 1);  // printing does not reload
  }
};
KESTROVA_TEST(DueReportTest)

#include "due_report_test.moc"
