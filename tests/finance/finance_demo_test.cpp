// The finance roads against the demo backend: an expense saved and listed, the incomes list with
// its currency and second page, and a wallet credit that moves the balance.

#include "finance_fixture.h"
#include "core/preferences.h"
#include "features/finance/expenses_screen.h"
#include "features/finance/incomes_screen.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/wallets_screens.h"
#include "support/demo_backend_test.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace financetest;

class FinanceDemoTest : public DemoBackendTest {
  Q_OBJECT

 private Q_SLOTS:
  void expenseSavedThenListed() {
    Window w;
    auto* screen = new ExpensesScreen;
    w.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    const std::size_t before = screen->rows().size();
    screen->_openForm();
    auto* form = topAs<ExpenseFormScreen>(w);
    QVERIFY(form && testutil::waitUntil([&] { return form->loaded(); }));
    form->amountField()->setText("640");
    form->purposeInput()->setText("مستلزمات نظافة");
    testutil::choose(form->categoryField()->box(), 0);
    testutil::choose(form->paymentTypeField()->box(), 0);
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return w.nav->top() == screen && !screen->loading() && screen->rows().size() == before + 1; }));
    QVERIFY(testutil::hasText(screen, "مستلزمات نظافة"));
    QVERIFY(testutil::hasText(screen, "640.00"));
    // The server's validation refusal (422) keeps the form open and says why, under the field too.
    screen->_openForm();
    form = topAs<ExpenseFormScreen>(w);
    QVERIFY(form && testutil::waitUntil([&] { return form->loaded(); }));
    // A negative amount is refused under its field before anything is sent.
    form->amountField()->setText("-5");
    testutil::choose(form->categoryField()->box(), 0);
    testutil::choose(form->paymentTypeField()->box(), 0);
    testutil::click(form->saveButton());
    QCOMPARE(form->amountField()->error(), QStringLiteral("لا يقبل قيمة سالبة"));
    QCOMPARE(w.nav->top(), form);
    // Zero goes to the server, which refuses it.
    form->amountField()->setText("0");
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("المبلغ يجب أن يكون رقماً أكبر من صفر"); }));
    QCOMPARE(form->amountField()->error(), QStringLiteral("المبلغ يجب أن يكون رقماً أكبر من صفر"));
    QCOMPARE(w.nav->top(), form);
  }

  void incomesPageWithCurrency() {
    Window w;
    w.widget->resize(900, 600);
    auto* screen = new IncomesScreen;
    w.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    QCOMPARE(int(screen->rows().size()), 10);
    QVERIFY(json::at(screen->currency(), "code").is_string());
    QVERIFY(screen->categoryBox()->count() > 1);
    QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 20; }));
    QVERIFY(admintest::choose(screen, "فئة الإيراد", screen->categoryBox()->itemText(1)));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && screen->rows().size() < 20; }));
  }

  void walletCreditMovesTheBalance() {
    Window w;
    auto* screen = new UsersWalletsScreen;
    w.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    const Json first = screen->rows()[0];
    const double balance = lenient::number(json::at(first, "balance"));
    QPointer<WalletAmountDialog> dialog = screen->_openAmountDialog(WalletAmountDialog::Direction::Credit, json::at(first, "user"));
    QVERIFY(dialog);
    dialog->amountInput()->setText("125");
    dialog->reasonInput()->setText("مكافأة");
    testutil::click(dialog->actionButton());
    QVERIFY(testutil::waitUntil([&] { return dialog.isNull(); }));
    QVERIFY(testutil::waitUntil([&] {
      return !screen->loading() && !screen->rows().empty() && lenient::number(json::at(screen->rows()[0], "balance")) == balance + 125;
    }));
    // A debit beyond the balance is refused inside 2xx: the dialog stays and says so.
    dialog = screen->_openAmountDialog(WalletAmountDialog::Direction::Debit, json::at(first, "user"));
    dialog->amountInput()->setText("99999999");
    dialog->reasonInput()->setText("تجربة");
    testutil::click(dialog->actionButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الرصيد غير كافٍ"); }));
    QVERIFY(dialog && dialog->isVisible());
    dialog->reject();
  }
};

KESTROVA_TEST(FinanceDemoTest)
#include "finance_demo_test.moc"
