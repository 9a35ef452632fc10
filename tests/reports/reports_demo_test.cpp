// The reports against the demo backend: totals that match their rows, a date filter, the dues
// paged to the end and a customer's receipt page that the server signs.

#include "core/api_client.h"
#include "features/reports/due_report_screen.h"
#include "features/reports/expense_report_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/reports/sale_report_screen.h"
#include "reports_fixture.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "ui/kit/list_page.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>

using testutil::waitUntil;

namespace {
// The body of a delivered answer, null when the request failed.
QCoro::Task<Json> bodyOf(QString path) {
  auto request = ApiClient::getClient()->get(path);
  const ApiResult answer = co_await request;
  co_return answer.ok() ? answer.body() : Json();
}

struct DemoWindow {
  std::unique_ptr<Navigator> nav = testutil::shownNavigator({1100, 860});
};
}  // namespace

class ReportsDemoTest : public DemoBackendTest {
  Q_OBJECT

 private Q_SLOTS:
  void saleTotalIsTheSumOfItsRows() {
    DemoWindow w;
    auto* screen = new SaleReportScreen;
    w.nav->replaceAll(screen);
    kit::RemoteList* list = screen->frame()->list();
    QVERIFY(waitUntil([&] { return !list->loading() && list->count() > 0 && screen->totalSale(); }));
    double sum = 0;
    for (const Json& row : list->rows()) sum += reports::lenientDecimal(json::at(row, "totalAmount"));
    QCOMPARE(reports::lenientDecimal(Json(screen->totalSale()->toStdString())), sum);
  }

  void expenseDateFilter() {
    DemoWindow w;
    auto* screen = new ExpenseReportScreen;
    w.nav->replaceAll(screen);
    reports::ReportFrame* f = screen->frame();
    QVERIFY(waitUntil([&] { return !f->list()->loading() && f->list()->count() > 0; }));
    const int all = f->list()->count();
    f->fromField()->setText("2026-12-25");
    testutil::click(f->filterButton());
    QVERIFY(waitUntil([&] { return !f->list()->loading() && f->list()->count() < all; }));
    double sum = 0;
    for (const Json& row : f->list()->rows()) {
      QVERIFY(json::text(json::at(row, "expenseDate")) >= QStringLiteral("2026-12-25"));
      sum += reports::lenientDecimal(json::at(row, "amount"));
    }
    QCOMPARE(screen->total(), sum);
  }

  void duesPageToTheEndAndPrint() {
    DemoWindow w;
    auto* screen = new DueReportScreen;
    w.nav->replaceAll(screen);
    kit::RemoteList* list = screen->page()->list();
    QVERIFY(waitUntil([&] { return !list->loading() && list->count() > 0; }));
    while (screen->moreButton()->isVisible()) {
      const int before = list->count();
      testutil::click(screen->moreButton());
      QVERIFY(waitUntil([&] { return !list->loadingMore() && list->count() > before; }));
    }
    QVERIFY(screen->doneLabel()->isVisible());
    double sum = 0;
    for (const Json& row : list->rows()) sum += reports::dueRowOf(row).due;
    QCOMPARE(screen->totalDue(), sum);

    // The receipt address the print button would open (the web engine does not start under the
    // sanitizers, so the page is fetched here instead).
    const qint64 id = reports::dueRowOf(json::at(list->rows(), 0)).id;
    const QString path = QStringLiteral("/v1/store/dues/print/%1").arg(id);
    const Json answer = QCoro::waitFor(bodyOf(path));
    const QUrl page(json::text(json::at(json::at(answer, "data"), "print_url")));
    QVERIFY(page.isValid() && !page.isEmpty());
    QCOMPARE(page.host(), backend->apiUrl().host());
    // The page opens without sign-in (the address is signed); a tampered address is refused.
    QNetworkAccessManager net;
    const auto fetch = [&net](const QUrl& url) {
      QNetworkReply* reply = net.get(QNetworkRequest(url));
      testutil::held(waitUntil([reply] { return reply->isFinished(); }), "the page's answer");
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      reply->deleteLater();
      return status;
    };
    QCOMPARE(fetch(page), 200);
    QUrl tampered = page;
    tampered.setQuery("sig=0");
    QCOMPARE(fetch(tampered), 403);
  }
};
KESTROVA_TEST(ReportsDemoTest)

#include "reports_demo_test.moc"
