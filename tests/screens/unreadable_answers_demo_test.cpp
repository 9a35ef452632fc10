// Writes answered with a page that is not JSON, or with JSON cut short, against the demo backend:
// no screen reports success; each says the outcome is unknown (the write may have been done) and
// keeps what was typed.

#include "admin/admin_fixture.h"
#include "core/api_client.h"
#include "features/customers/customer_details_screen.h"
#include "features/customers/customer_form.h"
#include "core/preferences.h"
#include "features/finance/wallets_screens.h"
#include "features/shell/store_shell_erp.h"
#include "features/store/branches_screen.h"
#include "features/store/faqs_screen.h"
#include "support/demo_backend.h"
#include "ui/kit/record_actions.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using admintest::Window;

namespace {
// The answer of a GET, read straight from the backend.
Json fetch(const QString& path) {
  Json out;
  bool done = false;
  // The path and both pointers come in as parameters, not captures: a coroutine copies its
  // parameters into its own frame, while captures stay in the lambda object. `p` is taken by value
  // so that it lasts across the `co_await`.
  auto run = [](QString p, Json* answer, bool* finished) -> QCoro::Task<> {
    const ApiResult r = co_await ApiClient::getClient()->get(p);
    // A failed read leaves `out` as it was constructed but still ends the wait, so the failure
    // shows in the caller's comparison and not as a time-out here.
    if (r.ok()) *answer = r.body();
    *finished = true;
  };
  // A QCoro task starts running when called, and dropping the returned task does not cancel it.
  // `out` and `done` live in this frame and are written through pointers, hence the wait on `done`
  // before the return.
  run(path, &out, &done);
  testutil::held(testutil::waitUntil([&] { return done; }), "the read");
  return out;
}

// Waits for a visible widget of type T, top-level or nested, and gives null when none comes in
// time. With several visible, the last one in Qt's list is returned, and that list has no set
// order, so a row should have just one T open.
template <typename T>
T* shown() {
  T* found = nullptr;
  return testutil::waitUntil([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
    return found != nullptr;
  }) ? found : nullptr;
}
}  // namespace

// The rows share one backend whose faults are set once, at its start, one for each row. Every
// fault is on a write, so `fetch` and the screens' own loads still get real answers, and the
// checks of what the server holds rest on that.
class UnreadableAnswersDemoTest : public QObject {
  Q_OBJECT
  DemoBackend backend;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(backend.start({"--fault", "POST /v1/store/wallets/ html", "--fault", "POST /v1/store/faqs html",
                            "--fault", "POST /v1/store/branches/switch html", "--fault", "PUT /v1/store/customers/ cut",
                            "--fault", "POST /v1/store/profile/switch false"}),
             DemoBackend::kNotStarted);
  }
  void init() { QVERIFY(backend.signInAfresh()); }
  void cleanup() { ApiClient::setTimeouts(20000); }
  // Let answers still under way arrive before the backend and the app go.
  void cleanupTestCase() { QVERIFY(testutil::answersHandled()); }

  // Here the unreadable answer stands for a credit that was not done: the dialog must stay open
  // with its amount and reason, and the wallet must be unchanged.
  void walletCredit() {
    Window w;
    auto* screen = new UsersWalletsScreen;
    w.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000));
    // A copy taken before the credit, compared whole with the server's first wallet at the end, so
    // a change in any field of it fails the row. This needs the screen to keep the server's order.
    const Json first = screen->rows()[0];
    QPointer<WalletAmountDialog> dialog =
        screen->_openAmountDialog(WalletAmountDialog::Direction::Credit, json::at(first, "user"));
    QVERIFY(dialog);
    dialog->amountInput()->setText("125");
    dialog->reasonInput()->setText("مكافأة");
    testutil::click(dialog->actionButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 10000));
    // `true` is the kind of a success toast. The wait for a first toast has to come before this,
    // since with no toast yet the check would pass without proving anything.
    QVERIFY(!testutil::toastKinds().contains(true));
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->amountInput()->text(), QStringLiteral("125"));
    QCOMPARE(dialog->reasonInput()->text(), QStringLiteral("مكافأة"));
    QCOMPARE(json::at(json::at(fetch("/v1/store/wallets"), "data"), 0), first);  // nothing moved
    dialog->reject();
  }

  void newQuestion() {
    Window w;
    auto* screen = new FaqsScreen;
    w.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }, 10000));
    // The baseline is the number of rows the screen loaded, later compared with the size of the
    // server's answer; the two agree only while the screen shows the same set of questions as a
    // plain read.
    const std::size_t before = screen->rows().size();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    QPointer<FaqForm> form = shown<FaqForm>();
    QVERIFY(form && testutil::waitUntil([&] { return form->loaded(); }));
    testutil::findField(form, "السؤال")->setText("هل التوصيل مجاني؟");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 10000));
    QVERIFY(!testutil::toastKinds().contains(true));
    QVERIFY(form && form->isVisible());
    QCOMPARE(testutil::findField(form, "السؤال")->text(), QStringLiteral("هل التوصيل مجاني؟"));
    QCOMPARE(json::at(fetch("/v1/store/faqs"), "data").size(), before);
    form->finish(false);
  }

  // The one row whose write is stored although its answer is unreadable, so it ends the other way
  // round: the form closes, a success toast is shown and the server holds the new name.
  void customerUpdateCutShort() {
    const Json customer = json::at(json::at(fetch("/v1/store/customers"), "data"), 0);
    QVERIFY(customer.is_object());
    Window w;
    auto* screen = new CustomerDetailsScreen(customer);
    w.nav->replaceAll(screen);
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    QPointer<CustomerForm> form = shown<CustomerForm>();
    QVERIFY(form && testutil::waitUntil([&] { return form->loaded(); }));
    form->field("الاسم")->setText(QStringLiteral("اسم بعد التعديل"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 10000));
    // The answer says nothing readable, so the customer is read again: the server stored it, and
    // only that read lets the screen say so. No failure is shown.
    QVERIFY(testutil::waitUntil([&] { return !form || !form->isVisible(); }, 10000));
    QVERIFY(!testutil::toastKinds().contains(false));
    QVERIFY(testutil::toastKinds().contains(true));
    // Stays false when the customer is not in the list read back, so a missing record fails the
    // row just as an old name does.
    bool stored = false;
    const Json listed = fetch("/v1/store/customers");
    for (const Json& row : json::at(listed, "data"))
      if (kit::idOf(row) == kit::idOf(customer)) stored = json::text(json::at(row, "name")) == QStringLiteral("اسم بعد التعديل");
    QVERIFY(stored);
  }

  // The server's active branch is read before the screen opens and again after the toast. Equal
  // values show that the switch was not done, whatever the screen displays.
  void branchSwitch() {
    const auto activeBranch = [] {
      return json::at(json::at(fetch("/v1/store/profile"), "data"), "active_branch_id");
    };
    const Json before = activeBranch();
    Window w;
    auto* screen = new BranchesScreen;
    w.nav->replaceAll(screen);
    // The switch goes to the second row, so the wait asks for two branches; with only one it runs
    // out and the row fails here, before the index is used.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && screen->rows().size() >= 2; }, 10000));
    const QString other = json::text(json::at(screen->rows()[1], "name"));
    QVERIFY(admintest::trigger(screen, other, "تبديل للفرع"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 10000));
    QVERIFY(!testutil::toastKinds().contains(true));
    QCOMPARE(activeBranch(), before);
  }

  // The shell's switch answered 200 with `"status": false`: the server's reason, and the chip and
  // the stored branch stay where the server says they are.
  void shellSwitchRefused() {
    Navigator nav;
    QPointer<StoreShellERP> shell = testutil::showPage(nav, {1280, 800}, new StoreShellERP(0));
    auto* chip = shell->findChild<QLabel*>(QStringLiteral("branchChip"));
    QVERIFY(chip);
    // The chip has its general text until a branch is known. Taken earlier, the baseline would be
    // that starting text and not the branch the refused switch must leave in place.
    QVERIFY(testutil::waitUntil([&] { return chip->text() != QStringLiteral("الفرع: عام"); }, 10000));
    const QString shown = chip->text();
    const int stored = Preferences::instance().integer(QStringLiteral("active_branch_id"));
    shell->switchBranch(std::nullopt);
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 10000));
    // The whole list is compared, so exactly one toast may appear and it must carry the server's
    // reason; a second notice beside it fails the row.
    QCOMPARE(testutil::toastTexts(), QStringList{"رفض الخادم الطلب"});
    QCOMPARE(chip->text(), shown);
    QCOMPARE(Preferences::instance().integer(QStringLiteral("active_branch_id")), stored);
  }
};

KESTROVA_TEST(UnreadableAnswersDemoTest)
#include "unreadable_answers_demo_test.moc"
