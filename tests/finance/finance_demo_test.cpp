// The finance roads against the demo backend: an expense saved and listed, the incomes list with
// its currency and second page, and a wallet credit that moves the balance. Then writes the server
// holds past the client's time-out and stores afterwards: an income dated back (a later page of
// the list) and a wallet credit, each found by its own read once stored.

#include "finance_fixture.h"
#include "core/preferences.h"
#include "features/finance/expenses_screen.h"
#include "features/finance/incomes_screen.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/wallets_screens.h"
#include "core/api_client.h"
#include "support/demo_backend_test.h"
#include "support/held_save.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace financetest;

class FinanceDemoTest : public DemoBackendTest {
  Q_OBJECT

  // An income of `amount` for `purpose` on `date`, entered in the form that `screen` opens and
  // saved while the server holds its create past the client's time-out: the form, once its outcome
  // is unknown; nullptr when a step did not happen.
  QPointer<IncomeFormScreen> heldIncomeForm(Window& w, IncomesScreen* screen, const QString& amount, const QString& purpose,
                                            const QString& date) {
    if (!testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); })) return nullptr;
    screen->_openForm();
    QPointer<IncomeFormScreen> form = topAs<IncomeFormScreen>(w);
    if (!form || !testutil::waitUntil([&] { return form->loaded(); })) return nullptr;
    form->amountField()->setText(amount);
    form->purposeInput()->setText(purpose);
    form->dateInput()->setText(date);
    testutil::choose(form->categoryField()->box(), 0);
    testutil::choose(form->paymentTypeField()->box(), 0);
    if (!backend->setFaults({QStringLiteral("POST /v1/store/incomes hold")})) return nullptr;
    // Long enough for the income to be stored and looked for before its bound on a loaded machine.
    ApiClient::setTimeouts(3000);
    testutil::click(form->saveButton());
    if (!testutil::waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 10000)) return nullptr;
    return form;
  }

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
    // The oldest date of the list: its card is built once the list is scrolled to it.
    QScrollBar* bar = screen->findChild<QAbstractScrollArea*>("rowsScroll")->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen, "مستلزمات نظافة"); }));
    QVERIFY(testutil::hasText(screen, "640.00"));
    // The server's validation refusal (422) keeps the form open and says why, under the field too.
    screen->_openForm();
    form = topAs<ExpenseFormScreen>(w);
    QVERIFY(form && testutil::waitUntil([&] { return form->loaded(); }));
    // A negative amount is refused under its field before anything is sent. It reads "-5", the
    // minus left of the five, also after Ctrl with the right Shift (a keyboard switch on Windows)
    // turned the line to right to left, at the start (right) of the field.
    form->amountField()->setText("-5");
    {
      QLineEdit* amount = form->amountField()->edit();
      QVERIFY(testutil::readsLeftToRight(amount));
      QCOMPARE(amount->layoutDirection(), Qt::RightToLeft);
    }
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

  void cleanup() { backend->endFaults(); }

  // An income dated well back stands on a later page of the list (newest date first, ten a page):
  // its create is looked for among the incomes of its own date, every page of them.
  void heldIncomeOnALaterPageIsFound() {
    Window w;
    auto* screen = new IncomesScreen;
    w.nav->replaceAll(screen);
    const QString purpose = QStringLiteral("إيراد مؤرخ سابقاً");
    QPointer<IncomeFormScreen> form = heldIncomeForm(w, screen, QStringLiteral("777"), purpose, QStringLiteral("2026-11-05"));
    QVERIFY(form);
    QVERIFY(!testutil::toastTexts().contains("تم الحفظ بنجاح"));
    QVERIFY(backend->storeTheHeldWrite());
    testutil::click(form->checkButton());
    QVERIFY(testutil::waitUntil([&] { return form.isNull(); }, 8000));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    // Not on the first page the list shows.
    QVERIFY(testutil::waitUntil([&] { return w.nav->top() == screen && !screen->loading(); }));
    for (const Json& row : screen->rows()) QVERIFY(json::text(json::at(row, "incomeFor")) != purpose);
  }

  // The same income left held by its form: the list's note stays over a first page that cannot show
  // it. Once it is stored, the list's refresh has the memory look among the incomes of its date,
  // and the note goes without the user scrolling to where the income stands.
  void heldIncomeLeftIsFoundByTheListsRefresh() {
    Window w;
    auto* screen = new IncomesScreen;
    w.nav->replaceAll(screen);
    const QString purpose = QStringLiteral("إيراد متروك مؤرخ سابقاً");
    QPointer<IncomeFormScreen> form = heldIncomeForm(w, screen, QStringLiteral("778"), purpose, QStringLiteral("2026-11-04"));
    QVERIFY(form);
    Navigator::leaveScreen(form);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(testutil::waitUntil([&] { return form.isNull() && w.nav->top() == screen && !screen->loading(); }));
    QWidget* note = screen->findChild<QWidget*>(QStringLiteral("createUnknownNote"));
    QVERIFY(note && testutil::waitUntil([&] { return note->isVisible(); }));

    QVERIFY(backend->storeTheHeldWrite());
    screen->_loadIncomes();
    QVERIFY(testutil::waitUntil([&] { return !kit::unknownCreateIn(QStringLiteral("/v1/store/incomes")); }, 10000));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && note->isHidden(); }));
    // Found where it stands, not on the first page the list shows.
    for (const Json& row : screen->rows()) QVERIFY(json::text(json::at(row, "incomeFor")) != purpose);
  }

  // On a laptop's screen (1366 x 768) the form held as sent shows its two ways on, "تحقق" and
  // "إرسال مرة أخرى", in view under the note without the user scrolling to them.
  void heldIncomeFormShowsItsButtonsOnALaptop() {
    Window w(QSize(1366, 768));
    auto* screen = new IncomesScreen;
    w.nav->replaceAll(screen);
    QPointer<IncomeFormScreen> form = heldIncomeForm(w, screen, QStringLiteral("779"), QStringLiteral("إيراد على شاشة صغيرة"),
                                                     QStringLiteral("2026-11-03"));
    QVERIFY(form);
    testutil::settleLayouts();
    auto* scroll = form->findChild<QAbstractScrollArea*>();
    QVERIFY(scroll);
    const QRect view(scroll->viewport()->mapTo(w.widget.get(), QPoint()), scroll->viewport()->size());
    for (QAbstractButton* button : {form->checkButton(), form->saveButton()}) {
      QVERIFY(button->isVisible());
      const QRect at(button->mapTo(w.widget.get(), QPoint()), button->size());
      QVERIFY2(view.contains(at), qPrintable(QStringLiteral("\"%1\" stands at %2..%3, the view ends at %4")
                                                 .arg(button->text()).arg(at.top()).arg(at.bottom()).arg(view.bottom())));
    }
  }

  // A credit the server holds: the dialog holds it as sent until the user's movements show it.
  void heldCreditFoundAmongTheMovements() {
    Window w;
    auto* screen = new UsersWalletsScreen;
    w.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    const Json user = json::at(screen->rows()[0], "user");
    const qint64 id = kit::idOf(user).value_or(0);
    QPointer<WalletAmountDialog> dialog = screen->_openAmountDialog(WalletAmountDialog::Direction::Credit, user);
    dialog->amountInput()->setText("35");
    dialog->reasonInput()->setText(QStringLiteral("تعويض"));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/wallets/%1/credit hold").arg(id)}));
    ApiClient::setTimeouts(3000);  // the check comes, and the credit is stored, before its bound
    testutil::click(dialog->actionButton());
    QVERIFY(testutil::waitUntil([&] { return dialog && !dialog->sending() && dialog->outcomeUnknown(); }, 10000));
    testutil::click(dialog->cancelButton());  // "تحقق": not there yet, and it may still arrive
    const auto note = [&] { return dialog->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text(); };
    QVERIFY(testutil::waitUntil([&] { return dialog && !dialog->sending() && testutil::mayStillArriveSaid(note()); }, 8000));
    QVERIFY(backend->storeTheHeldWrite());
    testutil::click(dialog->cancelButton());
    QVERIFY(testutil::waitUntil([&] { return dialog.isNull(); }, 8000));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
  }
};

KESTROVA_TEST(FinanceDemoTest)
#include "finance_demo_test.moc"
