// The sale, purchase, expense, income and loss-and-profit reports through their real widgets
// against a loopback server: the queries each load sends, what each answer does, and the rows'
// taps.

#include "features/shared/pos_details_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/reports/expense_report_screen.h"
#include "features/reports/income_report_screen.h"
#include "features/reports/loss_profit_report_screen.h"
#include "features/reports/purchase_report_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/sale_report_screen.h"
#include "features/shell/shell_registry.h"
#include "reports_fixture.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

using namespace reporttest;
using reports::ReportFrame;
using testutil::waitUntil;

namespace {
// The same path constant scripts an answer and later selects the recorded requests. It carries no
// query, so filtered and unfiltered loads of a report are counted together under it.
const QString kSales = "/v1/store/sale-reports";
const QString kPurchases = "/v1/store/purchase-reports";
const QString kExpenses = "/v1/store/expense-reports";
const QString kIncomes = "/v1/store/income-reports";
const QString kLossProfit = "/v1/store/loss-profit-reports";

// Ids run upwards from `firstId`: `saleRows(2, 50)` gives ids 50 and 51 with invoices S-50 and
// S-51. The amounts agree with each other (60 paid + 40 due = 100), and `n` = 0 gives an empty
// list, not null.
Json saleRows(int n, int firstId = 1) {
  Json rows = Json::array();
  for (int i = 0; i < n; ++i)
    rows.push_back({{"id", firstId + i}, {"invoiceNumber", "S-" + std::to_string(firstId + i)}, {"party_name", "علي"},
                    {"totalAmount", 100}, {"paidAmount", 60}, {"dueAmount", 40}});
  return rows;
}

// Waits until the report's latest load ended and the body left the spinner.
bool settled(ReportFrame* frame) {
  // The condition also holds while no load has begun, so after a click the tests first wait for
  // the request to reach the server and then call this.
  return waitUntil([frame] { return !frame->list()->loading(); });
}

// All three fields are overwritten, so an empty argument clears what an earlier call left there.
// Loading is a separate step: the caller clicks the filter button, presses Return or refreshes.
void fill(ReportFrame* f, const QString& search, const QString& from, const QString& to) {
  f->searchField()->setText(search);
  f->fromField()->setText(from);
  f->toField()->setText(to);
}

// The button is found by its tooltip among the screen's descendants, so rewording that tooltip in
// the app makes the refreshing tests fail here.
void reportScreensPressRefresh(QWidget* screen) {
  QAbstractButton* refresh = nullptr;
  for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
    if (b->toolTip() == QStringLiteral("تحديث")) refresh = b;
  // QVERIFY returns from this helper only. The test is marked failed but its body goes on, and the
  // wait for the next request then fails too.
  QVERIFY(refresh);
  testutil::click(refresh);
}
}  // namespace

// Each test that opens a report builds its own `Window`, and with it a new server. Request counts
// therefore start from the opening load, which is request 1.
class ReportScreensTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // QtTest runs this before each test function. A notice left by an earlier test would otherwise
  // break the checks that no toast was shown.
  void init() { testutil::clearToasts(); }

  void everyReportKeyOpensItsScreen() {
    // Only the registration of the keys is checked; no screen is built, so this test needs no
    // server.
    const QStringList keys{"sale_report", "sale_report2", "purchase_report", "purchase_report2",
                           "expense_report", "expense_report2", "income_report", "income_report2",
                           "due_report", "due_report2", "loss_profit"};
    for (const QString& key : keys) QVERIFY2(ShellRegistry::has(key), qPrintable(key));
  }

  // Five loads are sent, and each is awaited before the next step starts. That fixes the order in
  // which they are recorded, so the indexes 0 to 4 below match the steps.
  void saleQueriesFollowTheLoadKind() {
    Window w;
    setAnswer(w.server, kSales, ok(saleRows(2)));
    auto* screen = w.open(new SaleReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(w.server.waitFor("GET", kSales, 1));
    QVERIFY(settled(f));

    // An empty filter is the opening request again.
    testutil::click(f->filterButton());
    QVERIFY(w.server.waitFor("GET", kSales, 2));
    // Blanks-only search is left out; only the from date goes.
    fill(f, "   ", "2024-05-01", "");
    testutil::click(f->filterButton());
    QVERIFY(w.server.waitFor("GET", kSales, 3));
    // Submitting the search from the keyboard filters too.
    fill(f, " علي ", "2024-05-01", "2024-05-31");
    // The key event goes straight to the field; the focus is set so that the check after the
    // request can show that submitting gives it up.
    f->searchField()->setFocus();
    QTest::keyClick(f->searchField(), Qt::Key_Return);
    QVERIFY(w.server.waitFor("GET", kSales, 4));
    QVERIFY(!f->searchField()->hasFocus());
    // Refresh shows the unfiltered report; the fields keep the filter.
    reportScreensPressRefresh(screen);
    QVERIFY(w.server.waitFor("GET", kSales, 5));

    // The searched text is sent trimmed while the field keeps its blanks. The unfiltered loads are
    // compared by raw query, which proves that no empty `search=` or date key is sent; the others
    // are decoded so the Arabic text can be compared as written.
    const auto gets = w.gets(kSales);
    QCOMPARE(gets[0].rawQuery, QString());
    QCOMPARE(gets[1].rawQuery, QString());
    QCOMPARE(queryOf(gets[2]), QString("from_date=2024-05-01"));
    QCOMPARE(queryOf(gets[3]), QString("search=علي&from_date=2024-05-01&to_date=2024-05-31"));
    QCOMPARE(gets[4].rawQuery, QString());
    QCOMPARE(f->searchField()->text(), QString(" علي "));
  }

  void saleAnswersKeepOrReplace() {
    Window w;
    Json first = ok(saleRows(3));
    first["total_sale"] = 300;
    setAnswer(w.server, kSales, first);
    auto* screen = w.open(new SaleReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 3; }));
    QVERIFY(screen->totalCard()->isVisible());
    QCOMPARE(screen->totalCard()->value(), QString("300 د.ع"));

    // status 1, a refusal, a failure and a `data` that is not a list change nothing but the mark
    // that what stays is not updated.
    const QList<ScriptedAnswer> kept{ScriptedAnswer::json({{"status", 1}, {"data", saleRows(1)}, {"total_sale", 1}}),
                                     ScriptedAnswer::json({{"status", false}, {"message", "x"}}),
                                     ScriptedAnswer::json({{"status", true}}, 500),
                                     ScriptedAnswer::json({{"status", true}, {"data", {{"id", 1}}}})};
    // Counts the sales requests so far. The opening load is 1, so the four rounds wait for
    // requests 2 to 5.
    int n = 1;
    for (const ScriptedAnswer& a : kept) {
      setReply(w.server, kSales, a);
      reportScreensPressRefresh(screen);
      QVERIFY(w.server.waitFor("GET", kSales, ++n));
      // Three rows were on show before the refresh as well, so the checks below mean something
      // only once the new answer has been taken in.
      QVERIFY(settled(f));
      QCOMPARE(rowCount(f->view()), 3);
      QCOMPARE(screen->totalCard()->value(), QString("300 د.ع"));
      QVERIFY(f->page()->staleShown());
    }
    // None of the four answers raises a notice, not even the refusal that carries a message.
    QVERIFY(testutil::toastTexts().isEmpty());

    // No total hides the card; a later one shows it again. No rows shows the empty text.
    setAnswer(w.server, kSales, ok(Json::array()));
    reportScreensPressRefresh(screen);
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 0 && !f->list()->loading(); }));
    QVERIFY(!screen->totalCard()->isVisible());
    QVERIFY(testutil::hasText(screen, "لا توجد مبيعات"));
    // A total sent as text is shown as it came, so "12.50" keeps its last zero; the expense
    // report, by contrast, turns its total into a number.
    setAnswer(w.server, kSales, {{"status", true}, {"data", saleRows(1)}, {"total_sale", "12.50"}});
    reportScreensPressRefresh(screen);
    QVERIFY(waitUntil([&] { return screen->totalCard()->isVisible(); }));
    QCOMPARE(screen->totalCard()->value(), QString("12.50 د.ع"));
  }

  void overtakenFilterAnswerIsDropped() {
    Window w;
    setAnswer(w.server, kSales, ok(saleRows(1)));
    auto* screen = w.open(new SaleReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(settled(f));
    // Deferring starts after the opening load has been answered, so it holds just the two filter
    // requests, numbers 2 and 3.
    w.server.defer("GET", kSales);
    fill(f, "slow", "", "");
    testutil::click(f->filterButton());
    fill(f, "fast", "", "");
    testutil::click(f->filterButton());
    // Both requests must be out before anything is released; otherwise the first answer could
    // arrive while it was still the latest.
    QVERIFY(w.server.waitFor("GET", kSales, 3));
    // The earlier filter's answer comes back after the later filter was sent: it is dropped.
    Json fast = ok(saleRows(2, 50));
    fast["total_sale"] = 2;
    // The row counts tell the answers apart: 1 from the opening load, 5 for "slow" and 2 for
    // "fast". The totals 5 and 2 do the same for the card.
    w.server.release(ScriptedAnswer::json(Json{{"status", true}, {"data", saleRows(5, 10)}, {"total_sale", 5}}));
    w.server.release(ScriptedAnswer::json(fast));
    QVERIFY(settled(f));
    // Makes sure the dropped answer has been handled as well, so it cannot change the rows after
    // they are counted.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(rowCount(f->view()), 2);
    QCOMPARE(screen->totalCard()->value(), QString("2 د.ع"));
  }

  void saleRowOpensDetailsAndPrintAsksForThePage() {
    Window w;
    // The second row's id is text that is not a number, which is the case the print step below
    // relies on.
    setAnswer(w.server, kSales, ok(Json::parse(R"([{"id": 7, "invoiceNumber": "S-7"}, {"id": "x", "invoiceNumber": "S-?"}])")));
    w.server.onPrefix("GET", "/v1/store/sale-reports/", [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}, {"url", "https://example.test/p"}});
    });
    // Requests under the sale path are refused; the test needs only the id that the details screen
    // was opened with.
    w.server.onPrefix("GET", "/v1/store/pos/sales/", [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", false}});
    });
    auto* screen = w.open(new SaleReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 2; }));

    // The print icon of the row without a readable id asks for the id 0 and opens nothing.
    const QRect second = f->view()->visualRect(f->view()->model()->index(1, 0));
    // The rectangle is worked out from the row's size and the reading direction, which decides the
    // icon's side. It is in row coordinates, as `clickRow` expects.
    const QRect icon = reports::invoicePrintRect(second.size(), f->view()->isRightToLeft());
    clickRow(f->view(), 1, icon.center());
    QVERIFY(w.server.waitFor("GET", "/v1/store/sale-reports/0/print"));
    // Depth 1 means the report is still the only page on the stack.
    QCOMPARE(w.nav->depth(), 1);

    clickRow(f->view(), 0);
    QVERIFY(waitUntil([&] { return qobject_cast<PosDetailsScreen*>(w.nav->top()); }));
    QCOMPARE(qobject_cast<PosDetailsScreen*>(w.nav->top())->saleId(), qint64(7));
    QCOMPARE(w.server.count("GET", kSales), 1);  // no reload on the way
  }

  void purchaseRowOpensDetailsAndStatusOneChangesNothing() {
    Window w;
    setAnswer(w.server, kPurchases, ok(Json::parse(R"([{"invoiceNumber": "P-1"}, {"id": 12, "invoiceNumber": "P-12"}])")));
    w.server.onPrefix("GET", "/v1/store/pos/purchases/", [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", false}});
    });
    auto* screen = w.open(new PurchaseReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 2; }));
    setAnswer(w.server, kPurchases, {{"status", 1}, {"data", Json::array()}});
    fill(f, "", "", "2024-06-01");
    testutil::click(f->filterButton());
    QVERIFY(w.server.waitFor("GET", kPurchases, 2));
    QCOMPARE(queryOf(w.gets(kPurchases)[1]), QString("to_date=2024-06-01"));
    QVERIFY(settled(f));
    // status 1 is a refusal here: the rows of the earlier filter do not stand for the new one.
    QCOMPARE(rowCount(f->view()), 0);
    QCOMPARE(f->list()->state(), kit::RemoteList::State::Failed);

    // The refusal emptied the list, so a good answer is needed again to have a row to tap.
    setAnswer(w.server, kPurchases, ok(Json::parse(R"([{"invoiceNumber": "P-1"}, {"id": 12, "invoiceNumber": "P-12"}])")));
    reportScreensPressRefresh(screen);
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 2 && !f->list()->loading(); }));
    clickRow(f->view(), 0);  // no readable id: the details of 0
    QVERIFY(waitUntil([&] { return qobject_cast<PosPurchaseDetailsScreen*>(w.nav->top()); }));
    // A missing id is read as 0 and the details still open, unlike in the loss-and-profit report,
    // where a row without an id opens nothing.
    QCOMPARE(qobject_cast<PosPurchaseDetailsScreen*>(w.nav->top())->invoiceId(), qint64(0));
  }

  void datePickingFillsTheFieldWithoutLoading() {
    Window w;
    setAnswer(w.server, kExpenses, ok(Json::array()));
    auto* screen = w.open(new ExpenseReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(w.server.waitFor("GET", kExpenses, 1));
    QVERIFY(settled(f));
    // Opens the picker by clicking the field, checks its limits and then closes it. A valid `day`
    // is selected and accepted; an invalid QDate stands for cancelling.
    const auto pick = [&](QLineEdit* field, QDate day) {
      QTest::mouseClick(field, Qt::LeftButton);
      QDialog* dialog = nullptr;
      // The lookup is repeated, and assigns `dialog`, until the picker exists and is visible.
      QVERIFY(waitUntil([&] { return (dialog = w.nav->findChild<QDialog*>("date_picker_dialog")) && dialog->isVisible(); }));
      auto* calendar = dialog->findChild<QCalendarWidget*>();
      QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
      QCOMPARE(calendar->maximumDate(), QDate(2035, 1, 1));
      // The picker starts at today even when the field holds a date: the second call finds
      // 2024-03-07 in the field and expects today all the same.
      QCOMPARE(calendar->selectedDate(), QDate::currentDate());
      QCOMPARE(dialog->locale().language(), QLocale::Arabic);  // the expense report's picker
      if (day.isValid()) {
        calendar->setSelectedDate(day);
        dialog->accept();
      } else {
        dialog->reject();
      }
      // The old dialog must be gone before the next call, which would otherwise find it under the
      // same name.
      QVERIFY(waitUntil([&] { return !w.nav->findChild<QDialog*>("date_picker_dialog"); }));
    };
    pick(f->fromField(), QDate(2024, 3, 7));
    QCOMPARE(f->fromField()->text(), QString("2024-03-07"));
    pick(f->fromField(), QDate());  // cancelled: unchanged
    QCOMPARE(f->fromField()->text(), QString("2024-03-07"));
    QVERIFY(testutil::answersHandled());
    // The one request is the opening load; neither the picked date nor the cancelled picker sent
    // another.
    QCOMPARE(w.server.count("GET", kExpenses), 1);
  }

  void expenseSendsFiltersEveryTimeAndEmptiesOnFailure() {
    Window w;
    // Status 1 counts as success in this report, whereas the sale and purchase reports treat it as
    // a refusal.
    setAnswer(w.server, kExpenses, {{"status", 1}, {"data", Json::parse(R"([{"amount": 5}, {"amount": 7}])")},
                                       {"total_expense", "120.50"}});
    auto* screen = w.open(new ExpenseReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 2; }));
    // The total is read as a number and written with at least one decimal: "120.50" becomes 120.5,
    // and the 5 used further down becomes 5.0.
    QCOMPARE(screen->totalCard()->value(), QString("120.5"));
    QCOMPARE(w.gets(kExpenses)[0].rawQuery, QString());

    fill(f, "إيجار", "2024-01-01", "");
    reportScreensPressRefresh(screen);  // the refresh sends the filters too
    QVERIFY(w.server.waitFor("GET", kExpenses, 2));
    QCOMPARE(queryOf(w.gets(kExpenses)[1]), QString("search=إيجار&from_date=2024-01-01"));
    QVERIFY(settled(f));

    // A refusal, a failure and a `data` that is not a list each show the failure panel: no rows, no
    // total of 0.0 and no "no expenses in this period".
    const QList<ScriptedAnswer> failing{ScriptedAnswer::json({{"status", false}}),
                                        ScriptedAnswer::raw("down", 503),
                                        ScriptedAnswer::json({{"status", true}, {"data", {{"a", 1}}}, {"total_expense", 9}})};
    int n = 2;
    for (const ScriptedAnswer& a : failing) {
      // Each round first loads one good row, so the empty list after it can only come from the
      // failing answer. A round takes two requests: 3 and 4, then 5 and 6, then 7 and 8.
      setAnswer(w.server, kExpenses, {{"status", true}, {"data", Json::parse(R"([{"amount": 5}])")}, {"total_expense", 5}});
      testutil::click(f->filterButton());
      QVERIFY(w.server.waitFor("GET", kExpenses, ++n));
      QVERIFY(waitUntil([&] { return rowCount(f->view()) == 1 && !f->list()->loading(); }));
      QCOMPARE(screen->totalCard()->value(), QString("5.0"));
      setReply(w.server, kExpenses, a);
      testutil::click(f->filterButton());
      QVERIFY(w.server.waitFor("GET", kExpenses, ++n));
      QVERIFY(waitUntil([&] { return f->list()->state() == kit::RemoteList::State::Failed; }));
      QCOMPARE(rowCount(f->view()), 0);
      // `isVisibleTo` asks whether the card itself is hidden within the screen, whatever the state
      // of the window around it.
      QVERIFY(!screen->totalCard()->isVisibleTo(screen));
      QVERIFY(!testutil::hasText(screen, "لا توجد مصاريف في هذه الفترة"));
      QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    }
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  void incomeRefreshSendsNoQueryAndNeverShowsOldFiguresUnderNewFilters() {
    Window w;
    setAnswer(w.server, kIncomes, {{"status", 1}, {"data", Json::parse(R"([{"amount": 5}])")}, {"total_income", 250}});
    auto* screen = w.open(new IncomeReportScreen);
    ReportFrame* f = screen->frame();
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 1; }));
    QCOMPARE(screen->totalCard()->value(), QString("250.0"));

    // The refusal carries an empty list and a total of 0, which must not be taken for a real
    // report without income.
    setAnswer(w.server, kIncomes, {{"status", false}, {"data", Json::array()}, {"total_income", 0}});
    fill(f, "", "2024-02-01", "2024-02-29");
    testutil::click(f->filterButton());
    QVERIFY(w.server.waitFor("GET", kIncomes, 2));
    QCOMPARE(queryOf(w.gets(kIncomes)[1]), QString("from_date=2024-02-01&to_date=2024-02-29"));
    QVERIFY(settled(f));
    // Refused under the new dates: the rows and the total of the opening load do not stand for them.
    QCOMPARE(f->list()->state(), kit::RemoteList::State::Failed);
    QCOMPARE(rowCount(f->view()), 0);
    QVERIFY(!screen->totalCard()->isVisibleTo(screen));
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));

    setReply(w.server, kIncomes, ScriptedAnswer::json({{"status", 1}, {"data", Json::parse(R"([{"amount": 9}])")}, {"total_income", 9}}));
    reportScreensPressRefresh(screen);
    QVERIFY(w.server.waitFor("GET", kIncomes, 3));
    // The date fields still hold February, yet the refresh sends no query; the expense report's
    // refresh sends its filters.
    QCOMPARE(w.gets(kIncomes)[2].rawQuery, QString());
    QVERIFY(settled(f));
    QCOMPARE(screen->totalCard()->value(), QString("9.0"));
    QCOMPARE(f->fromField()->text(), QString("2024-02-01"));

    // The same refresh failing: the rows and total stay, marked as not updated.
    setReply(w.server, kIncomes, ScriptedAnswer::raw("down", 500));
    // This request and the one before it both go without a query, so the kept row and total still
    // belong to what was asked. After the changed dates above they did not, and were cleared.
    reportScreensPressRefresh(screen);
    QVERIFY(w.server.waitFor("GET", kIncomes, 4));
    QVERIFY(settled(f));
    QCOMPARE(rowCount(f->view()), 1);
    QVERIFY(screen->totalCard()->isVisibleTo(screen));
    QCOMPARE(screen->totalCard()->value(), QString("9.0"));
    QVERIFY(f->page()->staleShown());
    QVERIFY(testutil::hasText(screen, "البيانات المعروضة غير محدّثة"));
  }

  void lossProfitTotalsAndRows() {
    Window w;
    setAnswer(w.server, kLossProfit, {{"status", 1},
                                         {"data", Json::parse(R"([{"id": 3, "lossProfit": "-12"}, {"lossProfit": 4}])")},
                                         {"total_profit", 1500.0}});
    w.server.onPrefix("GET", "/v1/store/pos/sales/", [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", false}});
    });
    auto* screen = w.open(new LossProfitReportScreen);
    ReportFrame* f = screen->frame();
    // Read before any answer has been waited for: the card starts at 0.
    QCOMPARE(screen->profitCard()->value(), QString("0"));
    QVERIFY(waitUntil([&] { return rowCount(f->view()) == 2; }));
    QCOMPARE(screen->profitCard()->value(), QString("1500.0"));
    // The answer has no total for losses, so this card stays at "0", while the profit sent as
    // 1500.0 keeps its decimal.
    QCOMPARE(screen->lossCard()->value(), QString("0"));

    clickRow(f->view(), 1);  // no id: nothing opens
    // Gives a wrongly opened page the time to appear before the depth is checked.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(w.nav->depth(), 1);
    clickRow(f->view(), 0);
    QVERIFY(waitUntil([&] { return qobject_cast<PosDetailsScreen*>(w.nav->top()); }));
    QCOMPARE(qobject_cast<PosDetailsScreen*>(w.nav->top())->saleId(), qint64(3));
  }

  void closingWhileLoadingTouchesNothing() {
    Window w;
    // Holding the answers keeps both loads unfinished while their screens are closed.
    w.server.holdAll(true);
    auto* sale = w.open(new SaleReportScreen);
    QPointer<SaleReportScreen> gone(sale);
    QVERIFY(w.server.waitFor("GET", kSales, 1));
    // Taken before the sale report is replaced, so a write sent during or after either close is
    // caught.
    const qsizetype closedAt = w.server.requests().size();
    QPointer<ExpenseReportScreen> expense = w.open(new ExpenseReportScreen);  // replaces and deletes the sale report
    QVERIFY(waitUntil([&] { return !gone; }));
    QVERIFY(w.server.waitFor("GET", kExpenses, 1));
    w.nav->replaceAll(new QWidget);
    QVERIFY(waitUntil([&] { return !expense; }));
    // Both held requests are answered only now, when the guarded pointers have shown that the two
    // screens are deleted.
    w.server.releaseAll(ScriptedAnswer::json(ok(saleRows(2))));
    QVERIFY(testutil::answersHandled(w.server));
    // The expense report's own GET came after `closedAt` and the list is still expected to be
    // empty, so reads do not count here.
    QCOMPARE(w.server.writesFrom(closedAt), QStringList());
  }
};
// The class is declared with Q_OBJECT in a .cpp file, so its moc output has to be included at the
// end, after the class.
KESTROVA_TEST(ReportScreensTest)

#include "report_screens_test.moc"
