// Users' wallets: the search sent as typed, the credit and debit dialog (exact bodies, blank
// fields, a refusal inside 2xx, a network failure, no closing while a request is out) and one
// wallet's movements.

#include "finance_fixture.h"
#include "features/finance/wallets_screens.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "core/api_client.h"

#include <QLineEdit>
#include <QPushButton>

using namespace financetest;

namespace {
const QString kWallets = QStringLiteral("/v1/store/wallets");
Json wallets() {
  return {{"data", Json::array({{{"user", {{"id", 21}, {"name", "أحمد"}}}, {"balance", 1500}},
                                {{"balance", 3}}})}};
}
}  // namespace

class WalletsTest : public QObject, testutil::ScreenTest<UsersWalletsScreen, Window> {
  Q_OBJECT
  WalletAmountDialog* dialog(WalletAmountDialog::Direction d) {
    return screen->_openAmountDialog(d, {{"id", 21}, {"name", "أحمد"}});
  }
  static void fill(WalletAmountDialog* d, const QString& amount, const QString& reason) {
    d->amountInput()->setText(amount);
    d->reasonInput()->setText(reason);
  }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", kWallets, wallets());
  }
  void cleanup() { closeAll(); }

  void searchGoesAsTypedOnEveryChange() {
    open();
    QCOMPARE(server->requests().first().rawQuery, QStringLiteral("q="));
    QVERIFY(testutil::hasText(screen, "1500 د.ع"));
    QVERIFY(testutil::hasText(screen, "---"));  // a row without user
    QTest::keyClicks(screen->searchInput(), " a");
    QVERIFY(server->waitFor("GET", kWallets, 3));
    const auto requests = server->requestsTo("GET", kWallets);
    QCOMPARE(requests[1].query.queryItemValue("q"), QStringLiteral(" "));
    QCOMPARE(requests[2].query.queryItemValue("q"), QStringLiteral(" a"));
  }

  void creditAndDebitBodiesThenReload_data() {
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("notice");
    QTest::newRow("credit") << true << "/v1/store/wallets/21/credit" << "✔ تم شحن رصيد المستخدم";
    QTest::newRow("debit") << false << "/v1/store/wallets/21/debit" << "✔ تم خصم رصيد المستخدم";
  }
  void creditAndDebitBodiesThenReload() {
    QFETCH(bool, credit);
    QFETCH(QString, path);
    QFETCH(QString, notice);
    setAnswer(*server, "POST", path, {{"message", "done"}});
    open();
    QPointer<WalletAmountDialog> d = dialog(credit ? WalletAmountDialog::Direction::Credit : WalletAmountDialog::Direction::Debit);
    QCOMPARE(d->actionButton()->text(), credit ? QStringLiteral("شحن") : QStringLiteral("خصم"));
    fill(d, " 250 ", "مكافأة");
    testutil::click(d->actionButton());
    QVERIFY(server->waitFor("POST", path));
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", path).first().body), QStringLiteral(R"({"amount":"250","reason":"مكافأة"})"));
    QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{notice});
    QVERIFY(server->waitFor("GET", kWallets, 2));
  }

  void blankFieldsSendNothing() {
    open();
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    fill(d, "   ", "سبب");
    testutil::click(d->actionButton());
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ أدخل المبلغ والسبب"});
    QTest::qWait(50);
    QCOMPARE(server->count("POST", kWallets + "/21/credit"), 0);
    QVERIFY(d && d->isVisible());
  }

  // An amount that does not read as one is marked under the field; no money moves.
  void misreadAmountsSendNothing() {
    open();
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    for (const auto& [typed, reason] : {std::pair{"1e3", "رقم غير صحيح"}, std::pair{"-500", "لا يقبل قيمة سالبة"},
                                        std::pair{"12o", "رقم غير صحيح"}}) {
      fill(d, QString::fromUtf8(typed), "سبب");
      testutil::click(d->actionButton());
      QCOMPARE(d->amountField()->error(), QString::fromUtf8(reason));
    }
    QVERIFY(testutil::toastTexts().isEmpty());
    QCOMPARE(server->count("POST", kWallets + "/21/credit"), 0);
    setAnswer(*server, "POST", kWallets + "/21/credit", {{"status", true}});
    fill(d, QStringLiteral("٢٠٠٠"), "سبب");
    testutil::click(d->actionButton());
    QVERIFY(server->waitFor("POST", kWallets + "/21/credit"));
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", kWallets + "/21/credit").first().body),
             QStringLiteral(R"({"amount":"2000","reason":"سبب"})"));
  }

  void refusalAndFailureKeepTheDialogWithItsInput_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("2xx with status false") << 200 << R"({"status":false,"message":"الرصيد غير كافٍ"})" << "الرصيد غير كافٍ";
    QTest::newRow("2xx status false, no text") << 200 << R"({"status":false})" << "⚠️ فشل العملية";
    QTest::newRow("refused by status code") << 422 << R"({"message":"الحد اليومي"})" << "الحد اليومي";
    QTest::newRow("server error") << 500 << R"({"message":"x"})" << "⚠️ فشل العملية";
  }
  void refusalAndFailureKeepTheDialogWithItsInput() {
    QFETCH(int, code);
    QFETCH(QString, answer);
    QFETCH(QString, notice);
    setAnswer(*server, "POST", kWallets + "/21/debit", json::parse(answer.toUtf8()), code);
    open();
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Debit);
    fill(d, "99999", "شراء");
    testutil::click(d->actionButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !d->sending(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{notice});
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->amountInput()->text(), QStringLiteral("99999"));
    QVERIFY(d->actionButton()->isEnabled());
    QCOMPARE(server->count("GET", kWallets), 1);  // nothing moved: no reload
  }

  void networkFailureAndNoClosingWhileSending() {
    open();
    server->defer("POST", kWallets + "/21/credit");
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    fill(d, "10", "سبب");
    testutil::click(d->actionButton());
    QVERIFY(testutil::waitUntil([&] { return server->deferredCount() == 1; }));
    QVERIFY(d->sending());
    QVERIFY(!d->actionButton()->isEnabled());
    QVERIFY(!d->cancelButton()->isEnabled());
    // Escape, the window's close and a second press change nothing while the request is out.
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    testutil::click(d->actionButton());
    QVERIFY(d && d->isVisible());
    // The server goes away: the dialog reports it and stays.
    server.reset();
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 8000));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل العملية"});
    QVERIFY(d && d->isVisible() && !d->sending());
    testutil::click(d->cancelButton());
    QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
  }

  // Escape and the close button ask before a typed amount goes; "إلغاء" drops it at once, and an
  // untouched dialog closes at once by any way.
  void typedAmountIsAskedForBeforeItGoes() {
    open();
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(testutil::waitUntil([&] { return !d || !d->isVisible(); }));

    d = dialog(WalletAmountDialog::Direction::Credit);
    QTest::keyClicks(d->amountInput(), "250");
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->amountInput()->text(), QStringLiteral("250"));
    d->close();
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(testutil::waitUntil([&] { return !d || !d->isVisible(); }));

    d = dialog(WalletAmountDialog::Direction::Debit);
    QTest::keyClicks(d->amountInput(), "5");
    testutil::click(d->cancelButton());
    QVERIFY(testutil::waitUntil([&] { return !d || !d->isVisible(); }));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(server->count("POST", kWallets + "/21/credit") + server->count("POST", kWallets + "/21/debit"), 0);
  }

  // A credit whose answer never came may have moved the money: the balances are read again and,
  // while they do not show it, the dialog holds it as sent. "تحقق" closes it and the balances load
  // again; "إرسال مرة أخرى" reads them first: a balance moved by the amount is the credit (nothing
  // more is sent), else it asks, and only a confirmed question sends the same credit once more.
  void unansweredCreditGoesAgainOnlyWhenConfirmed_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("check") << "check";
    QTest::newRow("send again") << "again";
    QTest::newRow("stored late, found before sending again") << "landed";
  }
  void unansweredCreditGoesAgainOnlyWhenConfirmed() {
    QFETCH(QString, then);
    open();
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    int posts = 0;
    server->onHandler("POST", kWallets + "/21/credit", [&posts](const RecordedRequest&) {
      ScriptedAnswer a = ScriptedAnswer::json(Json{{"status", true}});
      a.hang = ++posts == 1;
      return a;
    });
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    fill(d, "100", "شحن");
    testutil::click(d->actionButton());
    QVERIFY(testutil::waitUntil([&] { return d->outcomeUnknown() && !d->sending(); }, 10000));
    QCOMPARE(server->count("GET", kWallets), 2);  // read again when no answer came: 1500 is not moved
    QVERIFY(d->amountInput()->isReadOnly() && d->reasonInput()->isReadOnly());
    QVERIFY(testutil::hasText(d, kit::unknown::note()));
    QCOMPARE(d->actionButton()->text(), kit::unknown::sendAgain());
    QCOMPARE(d->cancelButton()->text(), kit::unknown::check());
    const int loads = server->count("GET", kWallets);
    if (then == QLatin1String("check")) {
      testutil::click(d->cancelButton());
      QVERIFY(testutil::waitUntil([&] { return d.isNull() && server->count("GET", kWallets) == loads + 1; }));
      QCOMPARE(server->count("POST", kWallets + "/21/credit"), 1);
      // The user's balance is one target: a debit from a new dialog while the credit may still
      // arrive reads the balances first and asks; "إلغاء" sends nothing.
      QPointer<WalletAmountDialog> debit = dialog(WalletAmountDialog::Direction::Debit);
      fill(debit, "50", "سحب");
      testutil::click(debit->actionButton());
      QDialog* ask = testutil::waitConfirm(8000);
      QVERIFY(ask && testutil::hasText(ask, kit::unknown::actionQuestion()));
      QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
      QVERIFY(testutil::waitUntil([&] { return debit && !debit->sending(); }));
      QCOMPARE(server->count("GET", kWallets), loads + 2);
      QCOMPARE(server->count("POST", kWallets + "/21/debit"), 0);
      return;
    }
    if (then == QLatin1String("landed")) {
      // The server stored it after the client gave up: the next read shows 1600.
      Json moved = wallets();
      moved["data"][0]["balance"] = 1600;
      setAnswer(*server, "GET", kWallets, moved);
      testutil::click(d->actionButton());
      QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
      QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
      QVERIFY(!testutil::visibleConfirm());
      QCOMPARE(server->count("POST", kWallets + "/21/credit"), 1);
      QVERIFY(testutil::hasText(screen, "1600 د.ع"));
      return;
    }
    testutil::click(d->actionButton());
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QTest::qWait(50);
    QCOMPARE(server->count("POST", kWallets + "/21/credit"), 1);
    QVERIFY(d && d->isVisible() && d->outcomeUnknown());
    testutil::click(d->actionButton());
    QVERIFY(testutil::answerConfirm(kit::unknown::sendAgain()));
    // Each press read the balances before its question; the credit done, they load once more.
    QVERIFY(testutil::waitUntil([&] { return d.isNull() && server->count("GET", kWallets) == loads + 3; }));
    const auto sent = server->requestsTo("POST", kWallets + "/21/credit");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].body, sent[0].body);
  }

  void transactionsRowsAndHeader() {
    setAnswer(*server, "GET", kWallets + "/21/transactions",
              {{"data", Json::array({{{"type", "credit"}, {"amount", 500}, {"reason", "شحن"}, {"created_at", "2026-12-01 10:00:00"}},
                                     {{"type", "Credit"}, {"amount", "20"}, {"reason", ""}}})}});
    window = std::make_unique<Window>();
    auto* transactions = new UserTransactionsScreen(21, "أحمد");
    window->nav->replaceAll(transactions);
    QVERIFY(testutil::waitUntil([&] { return !transactions->loading(); }));
    QVERIFY(testutil::hasText(transactions, "حركات أحمد"));
    QVERIFY(testutil::hasText(transactions, "عدد الحركات: 2"));
    QVERIFY(testutil::hasText(transactions, "سجل"));
    QVERIFY(testutil::hasText(transactions, "+500"));
    QVERIFY(testutil::hasText(transactions, "-20"));  // "Credit" is not a credit
    QVERIFY(testutil::hasText(transactions, "—"));

    setAnswer(*server, "GET", kWallets + "/21/transactions", {{"data", Json::array()}});
    testutil::click(transactions->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return transactions->rows().empty() && !transactions->loading(); }));
    QVERIFY(testutil::hasText(transactions, "عدد الحركات: 0"));
    QVERIFY(testutil::hasText(transactions, "لا توجد معاملات"));
    QVERIFY(!testutil::findLabel(transactions, "سجل"));

    setAnswer(*server, "GET", kWallets + "/21/transactions", {{"data", {{"x", 1}}}});
    testutil::click(transactions->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحميل الحركات"});
    // No count stands over the failure: it is no answer of zero movements.
    QVERIFY(!testutil::hasText(transactions, "عدد الحركات"));
  }
};

KESTROVA_TEST(WalletsTest)
#include "wallets_test.moc"
