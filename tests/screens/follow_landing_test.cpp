// A write whose answer never came, stored by the server after the client gave up, and found landed
// by the app's own read at its bound: every open screen that shows what it set reads again and
// shows the server's value, wherever it stands (behind the screen that sent it, on a later page of
// a painted list, in the shell's header), with no press of the user's.

#include "core/api_client.h"
#include "core/collections.h"
#include "core/preferences.h"
#include "features/instalments/installment_dashboard_screen.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/instalments/installment_invoices_index_screen.h"
#include "features/products/products_screen.h"
#include "features/shell/shell_events.h"
#include "features/shell/store_shell_erp.h"
#include "features/store/branches_screen.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/list_page.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <memory>

using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace follow_landing {

constexpr int kClientMs = 2000;
// How long one read may take on a loaded machine: a screen follows by the bound and two reads.
constexpr int kReadMs = 8000;

double paidOf(const Json& invoice) { return lenient::number(json::at(invoice, "paidAmount")); }

}  // namespace follow_landing

class FollowLandingTest : public LargeStoreTest {
  Q_OBJECT

  // A payment held past the time-out on an instalment opened from its invoice, opened from the
  // list, with the dashboard open in another window. The user leaves the instalment ("تجاهل"): the
  // invoice and the list read again at once, before it lands. Stored late and found by the app's
  // read at its bound, the dashboard, the invoice and the list each read again and show it.
  void behindTheSendingScreen() {
    using namespace follow_landing;
    const Json invoices = testutil::serverRows(collections::installmentInvoices());
    qint64 invoiceId = 0;
    Json open;
    for (const Json& row : invoices) {
      const qint64 id = lenient::integerOrZero(json::at(row, "id"));
      const Json invoice = testutil::serverData(collections::installmentInvoices() + QStringLiteral("/%1").arg(id));
      for (const Json& inst : json::at(invoice, "installments"))
        if (!invoiceId && !lenient::flag(json::at(inst, "is_paid")) && lenient::number(json::at(inst, "remaining")) >= 5) {
          invoiceId = id;
          open = inst;
        }
      if (invoiceId) break;
    }
    QVERIFY2(invoiceId > 0, "the demo data has no open instalment");
    const QString invoicePath = collections::installmentInvoices() + QStringLiteral("/%1").arg(invoiceId);
    const double paidBefore = paidOf(testutil::serverData(invoicePath));

    Navigator dashboardWindow;
    dashboardWindow.setLayoutDirection(Qt::RightToLeft);
    auto* dashboard = testutil::showPage(dashboardWindow, {1024, 768}, new InstallmentDashboardScreen);
    QVERIFY(waitUntil([dashboard] { return !dashboard->loading(); }, 15000));
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* list = testutil::showPage(window, {1280, 800}, new InstallmentInvoicesIndexScreen);
    QVERIFY(waitUntil([list] { return !list->list()->loading() && !list->list()->allRows().empty(); }, 15000));
    auto* details = new InstallmentInvoiceDetailsScreen(invoiceId);
    window.pushPage(details);
    QVERIFY(waitUntil([details] { return !details->loading(); }, 15000));
    details->openInstallment(open);
    InstallmentDetailsScreen* one = nullptr;
    QVERIFY(waitUntil([&] { return (one = qobject_cast<InstallmentDetailsScreen*>(window.top())) && !one->loading(); }, 15000));

    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/installments/pay hold")}));
    ApiClient::setTimeouts(kClientMs);
    one->payButton()->click();
    QVERIFY(waitUntil([one] { return one->paySheet() && one->paySheet()->isVisible(); }));
    one->amountField()->setText(QStringLiteral("3"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([one] { return one->outcomeUnknown() && !one->paying(); }, 15000));
    Navigator::leaveScreen(one);  // its back arrow
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.top() == details && !details->loading() && !list->list()->loading(); }, 15000));
    QCOMPARE(paidOf(details->record()), paidBefore);

    QVERIFY(backend->storeTheHeldWrite());
    const Json server = testutil::serverData(invoicePath);
    QCOMPARE(paidOf(server), paidBefore + 3);
    const Json kpi = json::at(testutil::serverData(collections::installments() + QStringLiteral("/dashboard")), "kpi");
    // Found by the app's own read at the bound; every screen then shows the server's figures.
    QVERIFY2(waitUntil([&] {
      return !dashboard->loading() && json::at(json::at(dashboard->record(), "kpi"), "paid_today") == json::at(kpi, "paid_today") &&
             json::at(json::at(dashboard->record(), "kpi"), "total_remaining") == json::at(kpi, "total_remaining");
    }, kit::landingBoundMs() + kReadMs), "the dashboard shows the figures from before the payment");
    QVERIFY2(waitUntil([&] { return !details->loading() && paidOf(details->record()) == paidOf(server); }, kReadMs),
             "the invoice shows the amounts from before the payment");
    QVERIFY2(waitUntil([&] {
      const std::optional<Json> row = kit::rowWithId(list->list()->allRows(), invoiceId);
      return !list->list()->loading() && row && paidOf(*row) == paidOf(server);
    }, kReadMs), "the list shows the amounts from before the payment");
  }

  // A product on the seventh page of the painted list, deleted, its answer held past the time-out
  // and then stored: at the bound the app's read finds it gone, and the list reads again without it.
  void onALaterPageOfAPaintedList() {
    using namespace follow_landing;
    QVERIFY2(large(), DemoBackend::kNotStarted);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* screen = testutil::showPage(window, {1366, 768}, new ProductsScreen);
    kit::RemoteList* list = screen->list();
    QVERIFY(waitUntil([list] { return !list->loading() && !list->allRows().empty(); }, 15000));
    const std::size_t pageRows = list->allRows().size();
    for (int page = 2; page <= 7; ++page) {
      list->loadMore();
      QVERIFY(waitUntil([&] { return !list->loadingMore() && list->allRows().size() >= pageRows * std::size_t(page); }, 15000));
    }
    const Json row = list->allRows().back();
    const qint64 id = kit::idOf(row).value_or(0);
    QVERIFY(id > 0);
    // The user has scrolled down to it: the list keeps that place whenever it reads again.
    QListView* view = screen->page()->view();
    view->scrollTo(view->model()->index(view->model()->rowCount() - 1, 0));

    QVERIFY(m_large->setFaults({QStringLiteral("DELETE /v1/store/products hold")}));
    ApiClient::setTimeouts(kClientMs);
    screen->_deleteProduct(row);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تأكيد")));
    const QString products = list->config().path;
    QVERIFY(waitUntil([&] { return kit::unknownRow(products, id); }, 15000));
    // The read after the time-out, down to the place in view, still lists it, marked; then it is stored.
    QVERIFY(testutil::answersHandled());
    QVERIFY(!list->loading() && kit::rowWithId(list->allRows(), id));
    QVERIFY(m_large->storeTheHeldWrite());
    QVERIFY2(waitUntil([&] { return !kit::unknownRow(products, id); }, kit::landingBoundMs() + kReadMs), "the delete is still marked");
    QCOMPARE(kit::knownOf(kit::recordKey(products, id)).fate, kit::Fate::Landed);
    QVERIFY2(waitUntil([&] { return !list->loading() && !kit::rowWithId(list->allRows(), id); }, kReadMs),
             "the deleted product is still listed");
  }

  // The branch the user works in, deleted on the branches screen with its answer held past the
  // time-out and then stored: at the bound the app's read finds it gone, and the shell reads its
  // profile again, so the header no longer names the deleted branch.
  void inTheShellsHeader() {
    using namespace follow_landing;
    const QString name = QStringLiteral("فرع مؤقت %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    QVERIFY(testutil::writeOnServer("POST", collections::branches(), Json{{"name", name.toStdString()}, {"status", 1}}));
    qint64 branch = 0;
    for (const Json& row : testutil::serverRows(collections::branches()))
      if (json::text(json::at(row, "name")) == name) branch = kit::idOf(row).value_or(0);
    QVERIFY(branch > 0);
    QVERIFY(testutil::writeOnServer("POST", collections::branches() + QStringLiteral("/switch"), Json{{"branch_id", branch}}));

    Navigator shellWindow;
    shellWindow.setLayoutDirection(Qt::RightToLeft);
    QPointer<StoreShellERP> shell = testutil::showPage(shellWindow, {1280, 800}, new StoreShellERP(0));
    const auto chip = [&] { return shell->findChild<QLabel*>(QStringLiteral("branchChip"))->text(); };
    QVERIFY(waitUntil([&] { return !profileReadOut() && chip().contains(name); }, 15000));

    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* screen = testutil::showPage(window, {1024, 768}, new BranchesScreen);
    kit::ListPage* page = screen->findChild<kit::ListPage*>();
    QVERIFY(page && waitUntil([page] { return !page->list()->loading() && !page->list()->allRows().empty(); }, 15000));
    QVERIFY(backend->setFaults({QStringLiteral("DELETE /v1/store/branches hold")}));
    ApiClient::setTimeouts(kClientMs);
    screen->deleteBranch(branch);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return kit::unknownRow(collections::branches(), branch); }, 15000));
    QVERIFY(backend->storeTheHeldWrite());
    QVERIFY(json::at(testutil::serverData(collections::profile()), "active_branch_id").is_null());
    QVERIFY2(waitUntil([&] { return !kit::unknownRow(collections::branches(), branch); }, kit::landingBoundMs() + kReadMs),
             "the delete is still marked");
    QVERIFY2(waitUntil([&] { return !profileReadOut() && !chip().contains(name); }, kReadMs), qPrintable(chip()));
  }

 private Q_SLOTS:
  void screensFollowALandingTheAppFinds_data() {
    QTest::addColumn<int>("where");
    QTest::newRow("behind the sending screen") << 0;
    QTest::newRow("a later page of a painted list") << 1;
    QTest::newRow("the shell's header") << 2;
  }
  void screensFollowALandingTheAppFinds() {
    QFETCH(int, where);
    switch (where) {
      case 0: behindTheSendingScreen(); break;
      case 1: onALaterPageOfAPaintedList(); break;
      default: inTheShellsHeader(); break;
    }
  }
};

KESTROVA_TEST(FollowLandingTest)
#include "follow_landing_test.moc"
