// Users' wallets: the search sent as typed, the credit and debit dialog (exact bodies, blank
// fields, a refusal inside 2xx, a network failure, no closing while a request is out) and one
// wallet's movements.

#include "finance_fixture.h"
#include "features/finance/wallets_screens.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/leave_guard.h"
#include "core/api_client.h"
#include "support/earlier_write_panel.h"
#include "support/held_save.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace financetest;

namespace {
const QString kWallets = QStringLiteral("/v1/store/wallets");
const QString kMovements = QStringLiteral("/v1/store/wallets/21/transactions");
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
  static QString heldNote(WalletAmountDialog* d) { return d->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text(); }
  static void fill(WalletAmountDialog* d, const QString& amount, const QString& reason) {
    d->amountInput()->setText(amount);
    d->reasonInput()->setText(reason);
  }

  // The user's movements as the server holds them, and the credits it was sent.
  Json movements;
  int posts = 0;
  QPointer<WalletAmountDialog> heldDialog;
  void store(int id, const char* type, double amount, const char* reason) {
    movements.insert(movements.begin(), Json{{"id", id}, {"type", type}, {"amount", amount}, {"reason", reason},
                                             {"created_at", "2026-12-14 10:00:00"}});
  }
  // A credit of 100 "مكافأة" whose answer never comes: the dialog holds it as sent.
  void heldCredit() {
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    server->onHandler("POST", kWallets + "/21/credit", [this](const RecordedRequest&) {
      ScriptedAnswer a = ScriptedAnswer::json(Json{{"status", true}});
      a.hang = ++posts == 1;
      return a;
    });
    heldDialog = dialog(WalletAmountDialog::Direction::Credit);
    fill(heldDialog, "100", "مكافأة");
    testutil::click(heldDialog->actionButton());
    QVERIFY(testutil::waitUntil([&] { return heldDialog && heldDialog->outcomeUnknown() && !heldDialog->sending(); }, 10000));
  }
  // The same held credit, left: Escape, "تجاهل" to the question, and the dialog gone.
  [[nodiscard]] bool leaveHeldCredit() {
    heldCredit();
    QPointer<WalletAmountDialog> d = heldDialog;
    if (!d) return false;
    QTest::keyClick(d, Qt::Key_Escape);
    return testutil::answerConfirm(QStringLiteral("تجاهل")) && testutil::waitUntil([&] { return d.isNull(); });
  }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", kWallets, wallets());
    posts = 0;
    movements = Json::array({{{"id", 100}, {"type", "credit"}, {"amount", 100}, {"reason", "مكافأة"}, {"created_at", "2026-12-01 09:00:00"}}});
    server->onHandler("GET", kMovements, [this](const RecordedRequest&) { return ScriptedAnswer::json(Json{{"data", movements}}); });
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
    // A quick triple click: the second press while the request is out, the third reaching the
    // button once the dialog is done and closing. The money moves once.
    QPointer<QPushButton> action = d->actionButton();
    connect(d, &QDialog::finished, action, [action] {
      if (action) QTest::mouseClick(action, Qt::LeftButton);
    });
    testutil::click(action);
    testutil::click(action);
    QVERIFY(server->waitFor("POST", path));
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", path).first().body), QStringLiteral(R"({"amount":"250","reason":"مكافأة"})"));
    QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{notice});
    QVERIFY(server->waitFor("GET", kWallets, 2));
    QVERIFY(testutil::answersHandled());  // nothing more follows
    QCOMPARE(server->count("POST", path), 1);
  }

  void blankFieldsSendNothing() {
    open();
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    fill(d, "   ", "سبب");
    testutil::click(d->actionButton());
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ أدخل المبلغ والسبب"});
    QVERIFY(testutil::answersHandled());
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
    // A minus reads left of its number, as in every number field: "-5", also after the keys that
    // turn a line right to left (Ctrl with the right Shift on Windows), at the start of the field.
    {
      QPointer<WalletAmountDialog> fresh = dialog(WalletAmountDialog::Direction::Debit);
      QLineEdit* amount = fresh->amountInput();
      amount->setFocus();
      QTest::keyClicks(amount, QStringLiteral("-5"));
      QVERIFY(testutil::readsLeftToRight(amount));
    }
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

  // Escape and the window's close pressed while the request is out wait for its answer (a second
  // press sends nothing), then ask like any way out: the amount typed is not dropped unasked.
  void waysOutWaitForTheRequestThenAsk() {
    open();
    server->defer("POST", kWallets + "/21/credit");
    QPointer<WalletAmountDialog> d = dialog(WalletAmountDialog::Direction::Credit);
    QTest::keyClicks(d->amountInput(), "10");
    d->reasonInput()->setText(QStringLiteral("سبب"));
    testutil::click(d->actionButton());
    QVERIFY(testutil::waitUntil([&] { return server->deferredCount() == 1; }));
    QVERIFY(d->sending());
    QVERIFY(!d->actionButton()->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    testutil::click(d->actionButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::findLabel(d, QStringLiteral("بانتظار رد الخادم على الحفظ قبل الإغلاق…")) != nullptr; }));
    QVERIFY(testutil::onlyHeldOut(*server));
    QVERIFY(d && d->isVisible() && !testutil::visibleConfirm());
    QCOMPARE(server->count("POST", kWallets + "/21/credit"), 1);
    // Refused: the dialog keeps what was typed, and the waiting way out asks before it goes.
    server->release(ScriptedAnswer::json(Json{{"status", false}, {"message", "الرصيد غير كافٍ"}}));
    QVERIFY(testutil::waitConfirm());
    QVERIFY(!testutil::findLabel(d, QStringLiteral("بانتظار رد الخادم على الحفظ قبل الإغلاق…")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(testutil::toastTexts().contains("الرصيد غير كافٍ"));
    QVERIFY(d && d->isVisible() && !d->sending());
    QCOMPARE(d->amountInput()->text(), QStringLiteral("10"));

    // Done while a way out waits: the dialog closes with no question.
    server->defer("POST", kWallets + "/21/credit");
    testutil::click(d->actionButton());
    QVERIFY(testutil::waitUntil([&] { return server->deferredCount() == 1; }));
    QTest::keyClick(d, Qt::Key_Escape);
    server->release(ScriptedAnswer::json(Json{{"status", true}}));
    QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
    QVERIFY(testutil::answersHandled());
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::toastTexts().contains("✔ تم شحن رصيد المستخدم"));
    QVERIFY(server->waitFor("GET", kWallets, 2));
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

  // A credit whose answer never came is proven by the user's movements: one of its kind, amount
  // and reason absent from the read made just before it went. Until then the dialog holds it as
  // sent: "تحقق" reads them (and closes once they show it, else says it may still arrive);
  // "إرسال مرة أخرى" waits while it may still arrive ("إيقاف الانتظار" sends nothing), sends it
  // again once a read past its bound did not find it, and sends nothing once it is found; a way out
  // asks before it goes, and a debit of the same wallet waits as well.
  void unansweredCreditIsProvenByTheMovements_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("check") << "check";
    QTest::newRow("send again") << "again";
    QTest::newRow("stored late, found before sending again") << "landed";
    QTest::newRow("left, then a debit while it may arrive") << "leave";
  }
  void unansweredCreditIsProvenByTheMovements() {
    QFETCH(QString, then);
    open();
    heldCredit();
    QPointer<WalletAmountDialog> d = heldDialog;
    QVERIFY(d);
    // Read just before it went, and again when no answer came.
    QCOMPARE(server->count("GET", kMovements), 2);
    QVERIFY(d->amountInput()->isReadOnly() && d->reasonInput()->isReadOnly());
    QVERIFY(testutil::hasText(d, kit::unknown::note()));
    QCOMPARE(d->actionButton()->text(), kit::unknown::sendAgain());
    QCOMPARE(d->cancelButton()->text(), kit::unknown::check());
    // The wallet's card marks it; its balance alike is no proof.
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen, kit::unknown::changeNote()); }));
    const int loads = server->count("GET", kWallets);

    if (then == QLatin1String("check")) {
      testutil::click(d->cancelButton());
      QVERIFY(testutil::waitUntil([&] { return d && !d->sending() && testutil::mayStillArriveSaid(heldNote(d)); }));
      QVERIFY(d && d->isVisible() && d->outcomeUnknown());
      // The longer note gets its lines: the dialog grows, nothing is laid over the fields.
      QCOMPARE(testutil::clippedWidgets(d), QStringList());
      store(101, "credit", 100, "مكافأة");
      testutil::click(d->cancelButton());
      QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
      QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    } else if (then == QLatin1String("again")) {
      // While it may still arrive the press waits, and stopping sends nothing.
      testutil::click(d->actionButton());
      QVERIFY(testutil::waitEarlierWritePanel(8000));
      QVERIFY(testutil::earlierWriteSeconds() > 0);
      QVERIFY(testutil::stopWaiting());
      QVERIFY(testutil::waitUntil([&] { return d && !d->sending(); }));
      QCOMPARE(posts, 1);
      QVERIFY(d->isVisible() && d->outcomeUnknown());
      QCOMPARE(d->amountInput()->text(), QStringLiteral("100"));
      // Past its bound a read did not find it: it can no longer arrive, and it goes again unasked.
      testutil::click(d->actionButton());
      QVERIFY(testutil::waitUntil([&] { return d.isNull(); }, kit::landingBoundMs() + 10000));
      QVERIFY(!testutil::visibleConfirm());
      QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
      const auto sent = server->requestsTo("POST", kWallets + "/21/credit");
      QCOMPARE(sent.size(), 2);
      QCOMPARE(sent[1].body, sent[0].body);
    } else if (then == QLatin1String("landed")) {
      store(101, "credit", 100, "مكافأة");
      testutil::click(d->actionButton());
      QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
      QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
      QVERIFY(!testutil::visibleConfirm());
      QCOMPARE(posts, 1);
    } else {
      QTest::keyClick(d, Qt::Key_Escape);
      QDialog* ask = testutil::waitConfirm();
      QVERIFY(ask && testutil::hasText(ask, kLeaveUnknownText));
      QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
      QVERIFY(testutil::waitUntil([&] { return d.isNull(); }));
      QVERIFY(testutil::waitUntil([&] { return server->count("GET", kWallets) == loads + 1; }));
      // The user's wallet is one target: a debit while the credit may still arrive waits; stopping
      // sends nothing and keeps what was typed.
      setAnswer(*server, "POST", kWallets + "/21/debit", {{"status", true}});
      QPointer<WalletAmountDialog> debit = dialog(WalletAmountDialog::Direction::Debit);
      fill(debit, "50", "سحب");
      testutil::click(debit->actionButton());
      QVERIFY(testutil::stopWaiting(8000));
      QVERIFY(testutil::waitUntil([&] { return debit && !debit->sending(); }));
      QCOMPARE(server->count("POST", kWallets + "/21/debit"), 0);
      QCOMPARE(debit->amountInput()->text(), QStringLiteral("50"));
      QCOMPARE(debit->reasonInput()->text(), QStringLiteral("سحب"));
      // Past the credit's bound a read decides it was not stored; the user is told, and the debit goes.
      testutil::click(debit->actionButton());
      QVERIFY(testutil::waitUntil([&] { return debit.isNull(); }, kit::landingBoundMs() + 10000));
      QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
      QCOMPARE(server->count("POST", kWallets + "/21/debit"), 1);
      QCOMPARE(posts, 1);
      return;
    }
    // Done: the balances load again.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kWallets) > loads; }));
  }

  // Once the held credit is found stored, the next write of this wallet is judged on its own: a
  // different one goes at once (one request, no question); the same one again asks, naming what
  // is stored.
  void afterTheHeldCreditLandsTheNextIsJudgedOnItsOwn_data() {
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("answer");  // to the question naming what is stored; empty: none asked
    QTest::newRow("another credit") << true << "50" << "مكافأة" << "";
    QTest::newRow("a debit") << false << "30" << "سحب" << "";
    QTest::newRow("the same credit, sent") << true << "100" << "مكافأة" << kit::unknown::sendNew();
    QTest::newRow("the same credit, kept") << true << "100" << "مكافأة" << "إلغاء";
  }
  void afterTheHeldCreditLandsTheNextIsJudgedOnItsOwn() {
    QFETCH(bool, credit);
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(QString, answer);
    open();
    QVERIFY(leaveHeldCredit());
    store(101, "credit", 100, "مكافأة");  // stored after the client gave up

    const QString path = kWallets + (credit ? "/21/credit" : "/21/debit");
    setAnswer(*server, "POST", kWallets + "/21/debit", {{"status", true}});
    QPointer<WalletAmountDialog> next = dialog(credit ? WalletAmountDialog::Direction::Credit : WalletAmountDialog::Direction::Debit);
    fill(next, amount, reason);
    const int before = server->count("POST", path);
    testutil::click(next->actionButton());
    if (!answer.isEmpty()) {
      QDialog* ask = testutil::waitConfirm(8000);
      QVERIFY(ask && testutil::hasText(ask, kit::unknown::storedQuestion(false, QStringLiteral("إيداع 100.00"))));
      QVERIFY(testutil::answerConfirm(answer));
    }
    if (answer == QStringLiteral("إلغاء")) {
      QVERIFY(testutil::waitUntil([&] { return next && !next->sending(); }));
      QVERIFY(testutil::answersHandled());
      QCOMPARE(server->count("POST", path), before);
      QVERIFY(next->isVisible() && !next->outcomeUnknown());
      return;
    }
    QVERIFY(testutil::waitUntil([&] { return next.isNull(); }, 8000));
    QCOMPARE(server->count("POST", path), before + 1);
    if (answer.isEmpty()) QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::toastTexts().contains(credit ? "✔ تم شحن رصيد المستخدم" : "✔ تم خصم رصيد المستخدم"));
  }

  // The movements screen tells what it read: a held credit marks it until a load shows it.
  void movementsMarkAHeldCredit() {
    open();
    QVERIFY(leaveHeldCredit());
    auto* transactions = new UserTransactionsScreen(21, "أحمد");
    window->nav->pushPage(transactions);
    QVERIFY(testutil::waitUntil([&] { return !transactions->loading() && transactions->isVisible(); }));
    QWidget* note = transactions->page()->createNote();
    QVERIFY(testutil::waitUntil([&] { return note->isVisible(); }));
    store(101, "credit", 100, "مكافأة");
    testutil::click(transactions->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return note->isHidden(); }));
    QVERIFY(!kit::unknownAt(kit::recordKey(kWallets, 21, QStringLiteral("balance"))));
    // The balances behind read the movements too: whichever read found it, the list loads again.
    QVERIFY(testutil::waitUntil([&] { return !transactions->loading() && testutil::hasText(transactions, "+100"); }));
  }

  // The balances show the server's once the memory finds a held credit among the movements, by a
  // read of another screen: the list reads again on its own, and the card's note goes.
  void balancesReadAgainOnceAHeldCreditIsFound() {
    open();
    QVERIFY(leaveHeldCredit());
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kWallets) == 2 && !screen->loading(); }));
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen, kit::unknown::changeNote()); }));
    QVERIFY(testutil::hasText(screen, QStringLiteral("1500 د.ع")));

    // The credit lands; the movements screen's load shows it.
    store(101, "credit", 100, "مكافأة");
    Json landed = wallets();
    landed["data"][0]["balance"] = 1600;
    setAnswer(*server, "GET", kWallets, landed);
    auto* transactions = new UserTransactionsScreen(21, "أحمد");
    window->nav->pushPage(transactions);
    QVERIFY(testutil::waitUntil([&] { return !kit::unknownAt(kit::recordKey(kWallets, 21, QStringLiteral("balance"))); }));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kWallets) == 3 && !screen->loading(); }));
    window->nav->pop();
    QVERIFY(testutil::waitUntil([&] { return screen->isVisible() && testutil::hasText(screen, QStringLiteral("1600 د.ع")); }));
    QVERIFY(!testutil::hasText(screen, kit::unknown::changeNote()));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", kWallets), 3);
  }

  // The card's note says the credit is checked at every refresh: the balances' refresh reads the
  // marked wallet's movements, so once the credit is stored the note goes and the balance is the
  // server's, with no other screen opened.
  void balancesRefreshChecksTheMarkedWallet() {
    open();
    QVERIFY(leaveHeldCredit());
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kWallets) == 2 && !screen->loading(); }));
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen, kit::unknown::changeNote()); }));
    store(101, "credit", 100, "مكافأة");
    Json landed = wallets();
    landed["data"][0]["balance"] = 1600;
    setAnswer(*server, "GET", kWallets, landed);
    const int movementReads = server->count("GET", kMovements);
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return !kit::unknownAt(kit::recordKey(kWallets, 21, QStringLiteral("balance"))); }));
    QCOMPARE(server->count("GET", kMovements), movementReads + 1);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && testutil::hasText(screen, QStringLiteral("1600 د.ع")); }));
    QVERIFY(!testutil::hasText(screen, kit::unknown::changeNote()));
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
