// Expense and income categories: the twins' list loads (search, rows that are not a list, error
// texts), delete in place, and the forms' bodies, loads and save notices.

#include "finance_fixture.h"
#include "features/finance/categories_screens.h"
#include "ui/kit/fields.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace financetest;

namespace {
// Runs the expense and income category screens in a real window against a scripted server, to pin
// down where the twins agree and where they differ. init starts the server with the same two
// categories for both; a test then scripts its own answers, opens a screen with open() and checks
// toasts, rows and recorded requests. Scripts for a load must be set before open(), which sends
// it. Toasts gather across screens until cleared, so tests that compare the whole list depend on
// what was shown before.
const QString kExpense = QStringLiteral("/v1/store/expense-categories");
const QString kIncome = QStringLiteral("/v1/store/income-categories");
// The rows differ on purpose: status is the text "1" in one and the number 1 in the other, and the
// first description is only spaces. Row 2 is the one the delete tests remove, by its name and by
// its id in the path.
Json categories() {
  return ok(Json::array({{{"id", 1}, {"categoryName", "إيجار"}, {"description", "  "}, {"status", "1"}},
                         {{"id", 2}, {"categoryName", "رواتب"}, {"description", "شهرية"}, {"status", 1}}}));
}
}  // namespace

// QObject has to stay the first base, because moc requires it.
class CategoriesTest : public QObject, testutil::WindowTest<Window> {
  Q_OBJECT
  template <typename Screen>
  Screen* open() {
    // Assigning the new window destroys the one before it, so a screen returned by an earlier call
    // must not be used after the next open().
    window = std::make_unique<Window>();
    auto* screen = new Screen;
    window->nav->replaceAll(screen);
    // Loading also ends when the load fails, so open() serves the failure tests too.
    testutil::held(testutil::waitUntil([&] { return !screen->loading(); }));
    return screen;
  }

 private Q_SLOTS:
  // Qt Test calls this before each test and each table row, so request counts start from a fresh
  // setup.
  void init() {
    startServer();
    setAnswer(*server, "GET", kExpense, categories());
    setAnswer(*server, "GET", kIncome, categories());
  }
  // Runs after a failed check as well, where QVERIFY has already left the test early.
  void cleanup() { closeAll(); }

  void searchOnSubmitOnly() {
    auto* screen = open<ExpenseCategoriesScreen>();
    // The first load carries no query at all, not an empty q.
    QCOMPARE(server->requests().first().rawQuery, QString());
    screen->searchInput()->setText("  رو ");
    QVERIFY(testutil::answersHandled());
    // Text typed but not submitted must leave the count at the first load's one GET.
    QCOMPARE(server->count("GET", kExpense), 1);
    QTest::keyClick(screen->searchInput(), Qt::Key_Return);
    QVERIFY(server->waitFor("GET", kExpense, 2));
    // "  رو " is trimmed before it is sent.
    QCOMPARE(server->requestsTo("GET", kExpense).last().query.queryItemValue("q"), QStringLiteral("رو"));
  }

  void twinsReadStatusAndBadRowsTheirOwnWay() {
    // The text "1" is active for both twins.
    auto* expenses = open<ExpenseCategoriesScreen>();
    QVERIFY(testutil::hasText(expenses, "—"));  // blank description
    int activeBadges = 0;
    // The expense badge exposes its state as a property, while the income pill is told by its
    // text, hence two ways of counting. Each true adds 1.
    for (QLabel* badge : expenses->findChildren<QLabel*>("statusBadge")) activeBadges += badge->property("active").toBool();
    QCOMPARE(activeBadges, 2);
    const auto activePills = [](QWidget* screen) {
      int active = 0;
      for (QLabel* pill : screen->findChildren<QLabel*>("statusPill")) active += pill->text() == "مفعل";
      return active;
    };
    auto* incomes = open<IncomeCategoriesScreen>();
    QCOMPARE(activePills(incomes), 2);

    // Rows that are not a list fail the load for both, never an empty list.
    setAnswer(*server, "GET", kExpense, ok("text"));
    setAnswer(*server, "GET", kIncome, ok("text"));
    expenses = open<ExpenseCategoriesScreen>();
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل التصنيفات"});
    // The next check compares the whole toast list, so the expense notice has to go first.
    testutil::clearToasts();
    incomes = open<IncomeCategoriesScreen>();
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل الفئات"});
  }

  void failedLoadsShowTheirTexts() {
    // The expense screen shows its own text although the server sent a message; the income screen
    // shows the server's "error".
    setAnswer(*server, "GET", kExpense, {{"message", "server says"}}, 500);
    setAnswer(*server, "GET", kIncome, {{"error", "server error"}}, 500);
    open<ExpenseCategoriesScreen>();
    open<IncomeCategoriesScreen>();
    QCOMPARE(testutil::toastTexts(), (QStringList{"فشل تحميل التصنيفات", "server error"}));
  }

  void deleteTexts_data() {
    QTest::addColumn<bool>("income");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("left");
    QTest::newRow("expense done with message") << false << R"({"status":true,"message":"حُذف"})" << "حُذف" << 1;
    // The twins swap habits between outcomes. On success the expense screen shows the server's
    // message and income its fixed text; on refusal income shows the server's message. A numeric
    // status of 0 refuses just as false does.
    QTest::newRow("income done ignores message") << true << R"({"status":true,"message":"حُذف"})" << "تم الحذف بنجاح" << 1;
    QTest::newRow("expense refused") << false << R"({"status":false})" << "فشل حذف التصنيف" << 2;
    QTest::newRow("income refused") << true << R"({"status":0,"message":"مستخدم"})" << "مستخدم" << 2;
  }
  void deleteTexts() {
    QFETCH(bool, income);
    QFETCH(QString, answer);
    const QString base = income ? kIncome : kExpense;
    setAnswer(*server, "DELETE", base + "/2", json::parse(answer.toUtf8()));
    // The casts give both branches the shared base type; the two screen pointers have no common
    // type of their own.
    FinanceCategoriesScreen* screen = income ? static_cast<FinanceCategoriesScreen*>(open<IncomeCategoriesScreen>())
                                      : static_cast<FinanceCategoriesScreen*>(open<ExpenseCategoriesScreen>());
    QVERIFY(admintest::trigger(screen, "رواتب", "حذف"));
    QVERIFY(answerConfirm(true));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QTEST(testutil::toastTexts().first(), "notice");
    // Two rows are loaded, so 1 is left after a delete and 2 after a refusal. QTEST fetches the
    // expected column itself, which is why it has no QFETCH above.
    QTEST(int(screen->rows().size()), "left");
    // Still the opening load alone: the row goes without the list being read again.
    QCOMPARE(server->count("GET", base), 1);
  }

  void formsSendTrimmedBodiesAndCloseOnSuccess_data() {
    QTest::addColumn<bool>("income");
    QTest::addColumn<QString>("notice");
    QTest::newRow("expense") << false << "أُضيف";
    QTest::newRow("income") << true << "تم الحفظ بنجاح";
  }
  void formsSendTrimmedBodiesAndCloseOnSuccess() {
    QFETCH(bool, income);
    const QString base = income ? kIncome : kExpense;
    // Both twins get this same answer, so the differing notices come from the screens: expense
    // shows the message, income its fixed text.
    setAnswer(*server, "POST", base, {{"status", true}, {"message", "أُضيف"}});
    FinanceCategoriesScreen* screen = income ? static_cast<FinanceCategoriesScreen*>(open<IncomeCategoriesScreen>())
                                      : static_cast<FinanceCategoriesScreen*>(open<ExpenseCategoriesScreen>());
    screen->_openForm();
    auto* form = topAs<FinanceCategoryFormScreen>(*window);
    QVERIFY(form && testutil::waitUntil([&] { return form->loaded(); }));
    QVERIFY(form->activeSwitch()->isOn());
    // Saving with an empty name stops at the field. The request order checked below holds a single
    // POST, which proves that this click sent nothing.
    testutil::click(form->saveButton());
    QCOMPARE(form->nameField()->error(), QStringLiteral("مطلوب"));
    form->nameField()->setText("  نقل ");
    form->activeSwitch()->setOn(false);
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", base));
    // Compared as raw text, so key order and types count too: the name is trimmed, the empty
    // description is still sent, and the switch turned off goes as the number 0, not false.
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", base).first().body),
             QStringLiteral(R"({"categoryName":"نقل","description":"","status":0})"));
    // The list is read just before the create goes, and loads again after the save.
    QVERIFY(server->waitFor("GET", base, 3));
    QStringList order;
    for (const RecordedRequest& r : server->requests()) order << QString::fromLatin1(r.method);
    QCOMPARE(order, (QStringList{"GET", "GET", "POST", "GET"}));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QTEST(testutil::toastTexts().first(), "notice");
  }

  void editLoadsTheRecordOrCannotSave() {
    setAnswer(*server, "GET", kIncome + "/2", ok({{"id", 2}, {"categoryName", "رواتب"}, {"description", "شهرية"}, {"status", "1"}}));
    setAnswer(*server, "PUT", kIncome + "/2", {{"status", true}});
    window = std::make_unique<Window>();
    // A plain page at the bottom gives the form something to return to when it closes.
    window->nav->replaceAll(new QWidget);
    auto* form = new IncomeCategoryFormScreen(2);
    window->nav->pushPage(form);
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    QCOMPARE(form->nameField()->text(), QStringLiteral("رواتب"));
    QVERIFY(form->activeSwitch()->isOn());
    form->nameField()->setText(QStringLiteral("رواتب الموظفين"));  // an untouched save sends nothing
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("PUT", kIncome + "/2"));
    // The whole record goes back, with the unchanged description, and the status loaded as the
    // text "1" is sent as the number 1.
    QCOMPARE(QString::fromUtf8(server->requestsTo("PUT", kIncome + "/2").first().body),
             QStringLiteral(R"({"categoryName":"رواتب الموظفين","description":"شهرية","status":1})"));

    // Refused, or answered without the record (an object without its id is none): the failure
    // panel, and nothing can be saved over it.
    for (const Json& answer : {Json{{"status", false}}, Json{{"status", true}}, Json{{"status", true}, {"data", Json::array()}},
                               Json{{"status", true}, {"data", Json::object()}}}) {
      // Each round waits for the same text, so a toast left from the round before would end the
      // wait too early.
      testutil::clearToasts();
      setAnswer(*server, "GET", kExpense + "/3", answer);
      auto* expenseForm = new ExpenseCategoryFormScreen(3);
      window->nav->pushPage(expenseForm);
      QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل تحميل التصنيف"); }));
      QVERIFY(!expenseForm->saveButton()->isEnabled());
      QVERIFY(expenseForm->findChild<ErrorPanel*>()->isVisible());
      // The click on the disabled button is made anyway; the count after the loop shows that none
      // of the four rounds sent a PUT.
      testutil::click(expenseForm->saveButton());
      window->nav->pop();
    }
    QCOMPARE(server->count("PUT", kExpense + "/3"), 0);
  }
};

KESTROVA_TEST(CategoriesTest)
#include "categories_test.moc"
