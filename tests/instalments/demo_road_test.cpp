// The instalment roads against the demo backend: a sale with its schedule, the invoice back in
// the list and in its details, a payment on one instalment, and the dashboard and statistics.

#include "core/api_client.h"
#include "features/instalments/create_installment_invoice_screen.h"
#include "features/instalments/installment_dashboard_screen.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/instalments/installment_invoices_index_screen.h"
#include "features/instalments/installment_stats_screen.h"
#include "support/demo_backend_test.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using testutil::waitUntil;

namespace {
// The `data` of what the demo backend answers `path` now (read past the screens); null on a failure.
QCoro::Task<Json> dataAt(QString path) {
  const ApiResult r = co_await ApiClient::getClient()->get(path);
  co_return r.ok() ? json::at(r.body(), "data") : Json();
}
Json readNow(const QString& path) { return QCoro::waitFor(dataAt(path)); }
int paymentsOnServer(qint64 id) {
  return int(json::at(readNow(QStringLiteral("/v1/store/installments/") + QString::number(id)), "payments").size());
}

// An invoice with an instalment still open (at least `least` left to pay), and that instalment;
// a zero id when the demo data has none.
std::pair<qint64, Json> openInstalment(double least = 0.01) {
  const Json invoices = readNow(QStringLiteral("/v1/store/installments/invoices"));
  for (const Json& row : invoices.is_array() ? invoices : Json::array()) {
    const qint64 id = lenient::integerOrZero(json::at(row, "id"));
    const Json invoice = readNow(QStringLiteral("/v1/store/installments/invoices/") + QString::number(id));
    for (const Json& inst : json::at(invoice, "installments"))
      if (!lenient::flag(json::at(inst, "is_paid")) && lenient::number(json::at(inst, "remaining")) >= least) return {id, inst};
  }
  return {0, Json()};
}

// Whether a mark of a held payment shows on the invoice.
bool paymentMarked(QWidget* invoice) {
  for (QWidget* mark : invoice->findChildren<QWidget*>(QStringLiteral("installmentUnknownPayment")))
    if (mark->isVisibleTo(invoice)) return true;
  return false;
}

// Faults, held writes and the short client time-out end with the test, passed or not.
struct FaultsEnd {
  DemoBackend* backend;
  ~FaultsEnd() { backend->endFaults(); }
};
}  // namespace

class InstalmentDemoTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  // A payment held past the client's time-out and stored late: the screen holds it as sent (the
  // read right after the time-out did not find it yet). The user's natural retry reads the
  // instalment first, finds the payment and sends nothing more; the invoice shows it paid, and the
  // server holds one payment.
  void latePaymentIsStoredOnce() {
    const auto [invoiceId, open] = openInstalment();
    QVERIFY2(invoiceId > 0, "the demo data has no open instalment");
    const qint64 instId = lenient::integerOrZero(json::at(open, "id"));
    const int before = paymentsOnServer(instId);

    Navigator window;
    window.resize(1000, 900);
    window.QWidget::show();
    auto* details = new InstallmentInvoiceDetailsScreen(invoiceId);
    window.replaceAll(details);
    QVERIFY(waitUntil([&] { return !details->loading(); }));
    details->openInstallment(open);
    InstallmentDetailsScreen* one = nullptr;
    QVERIFY(waitUntil([&] { return (one = qobject_cast<InstallmentDetailsScreen*>(window.top())) && !one->loading(); }));

    FaultsEnd restore{backend.get()};
    // The backend holds the payment until the test lets it go, so how slow the machine is never
    // decides whether the client gave up first.
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/installments/pay hold")}));
    // Long enough for the retry to come before the app's own read at the payment's bound.
    ApiClient::setTimeouts(3000);
    one->payButton()->click();
    QVERIFY(waitUntil([&] { return one->paySheet() && one->paySheet()->isVisible(); }));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return one->outcomeUnknown() && !one->paying(); }));
    QVERIFY(testutil::hasText(one, kit::unknown::note()));
    QCOMPARE(window.top(), one);

    // The server stores it after the client gave up, with no fault left to hold a second one.
    QCOMPARE(paymentsOnServer(instId), before);
    QVERIFY2(backend->storeTheHeldWrite(), "the payment did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] { return paymentsOnServer(instId) == before + 1; }));
    one->payButton()->click();
    QVERIFY(waitUntil([&] { return one->paySheet() && one->paySheet()->isVisible(); }));
    testutil::click(testutil::findButton(one->paySheet(), kit::unknown::sendAgain()));
    QVERIFY(waitUntil([&] { return window.top() == details; }));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    QVERIFY(waitUntil([&] {
      if (details->loading()) return false;
      for (const Json& inst : json::at(details->record(), "installments"))
        if (lenient::integerOrZero(json::at(inst, "id")) == instId) return lenient::flag(json::at(inst, "is_paid"));
      return false;
    }));
    QCOMPARE(paymentsOnServer(instId), before + 1);
  }

  // A payment held past the time-out marks its instalment on the invoice behind, until the
  // invoice's own load finds it stored. The next payment is then judged on its own: the same
  // amount and note again asks, naming the stored one, and goes on "إرسال" (two alike are normal);
  // another amount goes at once. The server holds what the user chose, and nothing twice.
  void heldPaymentMarksTheInvoiceUntilFound_data() {
    QTest::addColumn<QString>("nextAmount");
    QTest::addColumn<bool>("asked");
    QTest::newRow("the same payment again: asked") << "1" << true;
    QTest::newRow("another amount: at once") << "2" << false;
  }
  void heldPaymentMarksTheInvoiceUntilFound() {
    QFETCH(QString, nextAmount);
    QFETCH(bool, asked);
    const auto [invoiceId, open] = openInstalment(5);
    QVERIFY2(invoiceId > 0, "the demo data has no open instalment");
    const qint64 instId = lenient::integerOrZero(json::at(open, "id"));
    const int before = paymentsOnServer(instId);
    Navigator window;
    window.resize(1000, 900);
    window.QWidget::show();
    auto* details = new InstallmentInvoiceDetailsScreen(invoiceId);
    window.replaceAll(details);
    QVERIFY(waitUntil([&] { return !details->loading(); }));
    QVERIFY(!paymentMarked(details));
    const auto pay = [&](const QString& amount) -> InstallmentDetailsScreen* {
      details->openInstallment(open);
      InstallmentDetailsScreen* one = nullptr;
      if (!waitUntil([&] { return (one = qobject_cast<InstallmentDetailsScreen*>(window.top())) && !one->loading(); })) return nullptr;
      one->payButton()->click();
      if (!waitUntil([&] { return one->paySheet() && one->paySheet()->isVisible(); })) return nullptr;
      one->amountField()->setText(amount);
      one->noteField()->setPlainText(QStringLiteral("دفعة تجربة"));
      testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
      return one;
    };

    FaultsEnd restore{backend.get()};
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/installments/pay hold")}));
    // Long enough for the payment to be stored before its bound.
    ApiClient::setTimeouts(3000);
    InstallmentDetailsScreen* one = pay(QStringLiteral("1"));
    QVERIFY(one);
    QVERIFY(waitUntil([&] { return one->outcomeUnknown() && !one->paying(); }));
    window.pop();
    // Back on the invoice, read again: the instalment is marked, since its row cannot show the payment.
    QVERIFY(waitUntil([&] { return window.top() == details && !details->loading() && paymentMarked(details); }));

    QVERIFY2(backend->storeTheHeldWrite(), "the payment did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] { return paymentsOnServer(instId) == before + 1; }));
    details->_load();
    QVERIFY(waitUntil([&] { return !details->loading() && !paymentMarked(details); }));
    QVERIFY(testutil::toastTexts().filter(QStringLiteral("تم الدفع")).isEmpty());

    testutil::clearToasts();
    one = pay(nextAmount);
    QVERIFY(one);
    if (asked) {
      QWidget* ask = testutil::waitConfirm(10000);
      QVERIFY(ask && testutil::hasText(ask, kit::unknown::storedQuestion(false, QStringLiteral("دفعة 1.00"))));
      QVERIFY(testutil::answerConfirm(kit::unknown::sendNew()));
    }
    QVERIFY(waitUntil([&] { return window.top() == details; }, 10000));
    QVERIFY(testutil::toastTexts().contains(QStringLiteral("تم الدفع ✅")));
    if (!asked) QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(paymentsOnServer(instId), before + 2);
  }

  void roadAgainstDemoBackend() {
    Navigator window;
    window.resize(1000, 900);
    window.QWidget::show();
    auto* entry = new CreateInstallmentInvoiceScreen;
    window.replaceAll(entry);
    QVERIFY(waitUntil([&] { return !entry->state().loading; }));
    const InstallmentEntryState& s = entry->state();
    QVERIFY(s.products.size() > 10 && s.paymentType && s.invoiceNo != QLatin1String("-"));
    const QString invoiceNo = s.invoiceNo;
    entry->_addProductToCart(s.products[3]);
    entry->_addProductToCart(s.products[3]);
    entry->customerBox()->setCurrentIndex(2);
    Q_EMIT entry->customerBox()->activated(2);
    entry->downPaymentField()->setText(QStringLiteral("100"));
    entry->countBox()->setCurrentIndex(2);
    Q_EMIT entry->countBox()->activated(2);
    QCOMPARE(s.rows.size(), size_t(3));
    entry->saveButton()->click();
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(QStringLiteral("تم إنشاء فاتورة التقسيط ✅")); }));
    QVERIFY(waitUntil([&] { return !s.loading && s.invoiceNo != invoiceNo; }));

    // The new invoice comes first in the list; its details hold the three instalments.
    auto* list = new InstallmentInvoicesIndexScreen;
    window.replaceAll(list);
    QVERIFY(waitUntil([&] { return list->list()->count() > 0; }));
    QCOMPARE(json::text(json::at(list->list()->rows()[0], "invoiceNumber")), invoiceNo);
    const qint64 id = lenient::integerOrZero(json::at(list->list()->rows()[0], "id"));
    auto* details = new InstallmentInvoiceDetailsScreen(id);
    window.pushPage(details);
    QVERIFY(waitUntil([&] { return !details->loading(); }));
    const Json& plan = json::at(details->record(), "installments");
    QCOMPARE(plan.size(), size_t(3));
    const qint64 firstId = lenient::integerOrZero(json::at(plan[0], "id"));
    const QString remaining = numtext::money2(lenient::number(json::at(plan[0], "remaining")));

    // Pay the first instalment in full; the details reload with it paid.
    const Json firstRow = plan[0];
    details->openInstallment(firstRow);
    InstallmentDetailsScreen* one = nullptr;
    QVERIFY(waitUntil([&] { return (one = qobject_cast<InstallmentDetailsScreen*>(window.top())) && !one->loading(); }));
    QCOMPARE(one->amountField()->text(), remaining);
    QCOMPARE(lenient::integerOrZero(json::at(one->record(), "id")), firstId);
    one->_payNow(lenient::number(json::at(firstRow, "remaining")));
    QVERIFY(waitUntil([&] { return window.top() == details; }));
    QVERIFY(waitUntil([&] { return !details->loading() && details->findChildren<QLabel*>(QStringLiteral("mark_paid")).size() == 1; }));

    // The dashboard and the statistics load from the same data.
    testutil::clearToasts();
    auto* dash = new InstallmentDashboardScreen;
    window.replaceAll(dash);
    QVERIFY(waitUntil([&] { return !dash->loading(); }));
    QVERIFY(json::at(json::at(dash->data(), "kpi"), "total_remaining").is_number());
    QVERIFY(json::at(dash->data(), "recent_payments").size() > 0);
    auto* stats = new InstallmentStatsScreen;
    window.replaceAll(stats);
    QVERIFY(waitUntil([&] { return !stats->controller()->loading(); }));
    QVERIFY(json::at(json::at(stats->controller()->data(), "filters"), "date_from").is_string());
    QVERIFY(testutil::toastTexts().isEmpty());
  }
};

KESTROVA_TEST(InstalmentDemoTest)
#include "demo_road_test.moc"
