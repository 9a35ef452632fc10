// The counter sales list over a three-page server list: a refresh while scrolled down starts at
// the top and pages on, a failed further page is offered again at the end, and the filter
// summary always names the filters of the rows shown.

#include "features/pos/pos_sales_index_screen.h"
#include "ui/navigator.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <memory>

namespace {
// Used both to register the handler and to count requests, so the two cannot drift apart.
const QString kSalesListPath = QStringLiteral("/v1/store/pos/sales");

// Twenty sales, eight a page; pages listed in `failing` fail once each.
struct SalesListServer {
  TestServer server;
  // Each entry is used up by one request, so listing a page twice makes it fail twice.
  QList<int> failing;

  SalesListServer() {
    testutil::resetApp(&server);
    server.onHandler("GET", kSalesListPath, [this](const RecordedRequest& r) {
      const int page = r.query.queryItemValue("page").toInt();
      if (failing.removeOne(page)) return ScriptedAnswer::raw("down", 500);
      Json rows = Json::array();
      // Page 1 gives ids 1 to 8 and page 2 gives 9 to 16; on page 3 the cap at 20 leaves the four
      // ids 17 to 20.
      for (int id = (page - 1) * 8 + 1; id <= std::min(20, page * 8); ++id)
        rows.push_back({{"id", id}, {"invoiceNumber", "INV-" + std::to_string(id)}, {"totalAmount", 100},
                        {"payment_type", "نقد"}, {"dueAmount", 0}});
      return ScriptedAnswer::json({{"status", true}, {"data", rows}, {"pagination", {{"current_page", page}, {"last_page", 3}}}});
    });
  }
  // Failed requests count too, so a page that failed and was retried appears twice.
  QList<RecordedRequest> gets() const { return server.requestsTo("GET", kSalesListPath); }
};

// Keeps the row order, so comparing with twentySaleIds() catches a missing, repeated or misplaced
// sale at once.
QList<qint64> salesShownIds(const PosSalesIndexScreen* screen) {
  QList<qint64> out;
  for (const Json& row : screen->model()->rows()) out << lenient::integerOrZero(json::at(row, "id"));
  return out;
}

QList<qint64> twentySaleIds() {
  QList<qint64> out;
  for (int id = 1; id <= 20; ++id) out << id;
  return out;
}
}  // namespace

// Every test calls open() itself, which gives it a new server, window and screen. Requests are
// counted from that server's start, so the counts in one test do not depend on another.
class SalesListTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SalesListServer> s;
  std::unique_ptr<Navigator> window;
  QPointer<PosSalesIndexScreen> screen;

  void open() {
    s = std::make_unique<SalesListServer>();
    window = std::make_unique<Navigator>();
    screen = testutil::showPage(*window, {700, 700}, new PosSalesIndexScreen);
  }
  // Only says that no load is running at this moment. After a click, wait for the request or
  // another visible effect first, or this may return before the load has begun.
  bool idle() {
    return testutil::waitUntil([this] { return screen && !screen->loading() && !screen->loadingMore(); });
  }
  // Checks hasMore() as well as the loading flags, because the list is also idle between two
  // pages.
  bool scrollToTheEnd() {
    return testutil::scrollToEndUntil(screen->list(), [this] {
      return !screen->loading() && !screen->loadingMore() && !screen->hasMore();
    });
  }
  // Skips hidden buttons of the same name, so a null result means that no retry is on offer right
  // now.
  QPushButton* retryButton() {
    for (auto* b : screen->list()->findChildren<QPushButton*>("moreRetry"))
      if (b->isVisible()) return b;
    return nullptr;
  }

 private Q_SLOTS:
  // Qt Test runs this after each test function and each data row, even a failed one. The window
  // goes first, so the screen never outlives the server it talks to.
  void cleanup() {
    window.reset();
    s.reset();
  }

  // Two loaded pages give 16 rows, so a refresh that appended or kept old rows would show up in
  // the count of 8 checked later.
  void refreshWhileScrolledDownStartsAtTheTopAndPagesOn() {
    open();
    QVERIFY(idle());
    QVERIFY(testutil::scrollToEndUntil(screen->list(), [this] { return screen->model()->saleCount() == 16 && !screen->loadingMore(); }));
    QVERIFY(idle());
    screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
    // Counted before the click, so the wait below needs a request made after it.
    const int before = s->gets().size();
    testutil::click(testutil::findButton(window.get(), QStringLiteral("تحديث")));
    QVERIFY(s->server.waitFor("GET", kSalesListPath, before + 1));
    QVERIFY(idle());
    // The scroll position is read only after pending layout work is done, since new rows change
    // the scroll range.
    testutil::settleLayouts();
    QCOMPARE(screen->model()->saleCount(), 8);
    QCOMPARE(screen->list()->verticalScrollBar()->value(), 0);
    // Paging on from the refreshed first page must give ids 1 to 20 once each and in order.
    QVERIFY(scrollToTheEnd());
    QCOMPARE(salesShownIds(screen), twentySaleIds());
  }

  void failedFurtherPageIsOfferedAgainAtTheEnd() {
    open();
    // Set after open(), which creates the server object. Page 2 is only asked for on scrolling, so
    // the first load is unaffected.
    s->failing << 2;
    QVERIFY(idle());
    // Waits on the request count, not on rows: the failed second request adds none, and the list
    // stays at 8.
    QVERIFY(testutil::scrollToEndUntil(screen->list(), [this] { return s->gets().size() == 2 && !screen->loadingMore(); }));
    QVERIFY(idle());
    QCOMPARE(screen->model()->saleCount(), 8);
    QVERIFY(testutil::waitUntil([this] { return retryButton() != nullptr; }));
    testutil::click(retryButton());
    QVERIFY(s->server.waitFor("GET", kSalesListPath, 3));
    QVERIFY(idle());
    // Index 2 is the third request, after page 1 and the failed page 2. It must ask for page 2
    // again, not skip to page 3; the entry in failing is used up, so this time it succeeds.
    QCOMPARE(s->gets().at(2).query.queryItemValue("page"), QStringLiteral("2"));
    QVERIFY(scrollToTheEnd());
    QCOMPARE(salesShownIds(screen), twentySaleIds());
  }

  // How the sheet is left, after what was changed in it: the rows of the filters it leaves.
  void filterSheetLoadsWhatItChangedWhenItCloses_data() {
    // Each row pairs a change with a way of closing. The cross is expected to apply a change just
    // as the apply button does, and closing without a change must send no request.
    QTest::addColumn<QString>("change");  // "payment", "day", "clear" (after a payment applied), "none"
    QTest::addColumn<QString>("close");   // "cross" or "apply"
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("loads");
    QTest::newRow("payment, cross") << "payment" << "cross" << "الدفع: نقد" << true;
    QTest::newRow("day, cross") << "day" << "cross" << "من: 2024-03-09" << true;
    QTest::newRow("day, apply") << "day" << "apply" << "من: 2024-03-09" << true;
    QTest::newRow("clear, cross") << "clear" << "cross" << "لا توجد فلاتر مفعلة" << true;
    QTest::newRow("nothing, cross") << "none" << "cross" << "لا توجد فلاتر مفعلة" << false;
  }
  void filterSheetLoadsWhatItChangedWhenItCloses() {
    QFETCH(QString, change);
    QFETCH(QString, close);
    QFETCH(QString, summary);
    QFETCH(bool, loads);
    open();
    QVERIFY(idle());
    // Clearing needs a filter to clear, so one is applied first. Request 2 is that filtered load,
    // following the first load made by open().
    if (change == "clear") {
      screen->setPaymentFilter(QStringLiteral("نقد"));
      QVERIFY(s->server.waitFor("GET", kSalesListPath, 2));
      QVERIFY(idle());
    }
    // Taken after the setup above, so the extra request of the "clear" row is not counted as one
    // made by the sheet.
    const int before = s->gets().size();
    testutil::click(testutil::findButton(window.get(), QStringLiteral("فلترة")));
    QComboBox* payment = nullptr;
    // The lambda stores the pointer it finds, so payment is set once the wait succeeds.
    QVERIFY(testutil::waitUntil([&] { return (payment = window->findChild<QComboBox*>("pos_sales_payment_filter")) != nullptr; }));

    if (change == "payment") {
      testutil::choose(payment, 1);
    } else if (change == "day") {
      testutil::click(testutil::findButton(window.get(), QStringLiteral("من تاريخ")));
      QDialog* dialog = nullptr;
      QVERIFY(testutil::waitUntil([&] { return (dialog = window->findChild<QDialog*>("date_picker_dialog")) != nullptr; }));
      dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 3, 9));
      dialog->accept();
      // The button showing the chosen date proves that the sheet has taken it over before the
      // checks go on.
      QVERIFY(testutil::waitUntil([&] { return testutil::findButton(window.get(), QStringLiteral("2024-03-09")) != nullptr; }));
    } else if (change == "clear") {
      testutil::click(testutil::findButton(window.get(), QStringLiteral("مسح الفلاتر")));
    }
    // Nothing loads, and the summary keeps naming the rows, while the sheet is open.
    QCoreApplication::processEvents();
    QCOMPARE(s->gets().size(), before);
    // In the "clear" row the payment filter is still named here, because the rows shown were
    // loaded with it.
    QCOMPARE(screen->filtersSummary(), change == "clear" ? QStringLiteral("الدفع: نقد") : QStringLiteral("لا توجد فلاتر مفعلة"));

    if (close == "cross")
      testutil::click(window->findChild<QToolButton*>("pos_sales_filter_close"));
    else
      testutil::click(testutil::findButton(window.get(), QStringLiteral("تطبيق")));
    // The sheet counts as closed once its payment box is gone. Checking idle() alone could pass
    // before closing had started a load.
    QVERIFY(testutil::waitUntil([&] { return window->findChild<QComboBox*>("pos_sales_payment_filter") == nullptr; }));
    QVERIFY(idle());
    QCOMPARE(screen->filtersSummary(), summary);
    // Exactly one more request, or none for the "none" row; a load for each changed filter would
    // fail here.
    QCOMPARE(s->gets().size(), before + (loads ? 1 : 0));
    const RecordedRequest last = s->gets().last();
    // A parameter that is absent reads as an empty string and equals QString(), so these checks
    // also cover filters that must not be sent. In the "none" row the last request is still the
    // first load.
    QCOMPARE(last.query.queryItemValue("payment_type", QUrl::FullyDecoded), summary.contains("الدفع") ? QStringLiteral("نقد") : QString());
    QCOMPARE(last.query.queryItemValue("date_from"), summary.contains("من:") ? QStringLiteral("2024-03-09") : QString());
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the class definition.
KESTROVA_TEST(SalesListTest)
#include "sales_list_test.moc"
