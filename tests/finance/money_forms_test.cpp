// The expense and income forms: exact bodies of new and edited records, what a loaded record
// shows, validation order, refusals by answer and by status code, and a record that did not load.

#include "finance_fixture.h"
#include "features/finance/finance_widgets.h"
#include "features/finance/money_form_screen.h"
#include "ui/kit/fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace financetest;

namespace {
// The ids differ from the positions in the boxes (the second category has id 4 at index 1), so a
// form that sent an index instead of an id would fail the body checks.
Json lookups() {
  return ok({{"categories", Json::array({{{"id", 3}, {"name", "إيجار"}}, {{"id", 4}, {"name", "رواتب"}}})},
             {"payment_types", Json::array({{{"id", 1}, {"name", "نقداً"}}, {{"id", 2}, {"name", "بطاقة"}}})},
             {"branches", Json::array({{{"id", 9}, {"name", "الفرع الرئيسي"}}})}});
}
QString body(const RecordedRequest& r) { return QString::fromUtf8(r.body); }

// findText gives -1 for a text the box does not have. The check then fails with that text in its
// message and returns before choose gets a bad index.
void chooseIn(DropDownField* field, const QString& text) {
  const int index = field->box()->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  testutil::choose(field->box(), index);
}
}  // namespace

// Drives the real forms through their widgets against a scripted server. Answers that a form needs
// while it loads have to be set before open, because open returns only after that load has ended.
class MoneyFormsTest : public QObject, testutil::WindowTest<Window> {
  Q_OBJECT
  template <typename Form>
  Form* open(std::optional<qint64> id = std::nullopt) {
    window = std::make_unique<Window>();
    auto* form = new Form(id);
    // The blank page gives the form something to close back to. A saved form is recognised by the
    // stack depth falling to 1.
    window->nav->replaceAll(new QWidget);
    window->nav->pushPage(form);
    // A visible error panel ends the wait too, so a form whose record failed to load is also
    // returned. Tests that need the record have to check loaded() themselves.
    testutil::held(testutil::waitUntil([&] { return !form->loading() || form->template findChild<ErrorPanel*>()->isVisible(); }));
    return form;
  }
  void save(kit::FormHost* form) { testutil::click(form->saveButton()); }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/expenses/dropdowns", lookups());
    setAnswer(*server, "GET", "/v1/store/incomes/dropdowns", lookups());
    setAnswer(*server, "POST", "/v1/store/expenses", {{"status", true}, {"message", "ok"}});
    setAnswer(*server, "POST", "/v1/store/incomes", {{"status", true}});
    // The lists a new record is read in just before it goes (nothing goes when that read fails).
    setAnswer(*server, "GET", "/v1/store/expenses", {{"status", true}, {"data", Json::array()}});
    setAnswer(*server, "GET", "/v1/store/incomes", {{"status", true}, {"data", Json::array()}});
  }
  void cleanup() { closeAll(); }

  // The body is compared as whole text, which fixes the key order, the amount as a string, the ids
  // as numbers and the branch as an explicit null.
  void newExpenseSendsEightKeysWithTodayAndNullBranch() {
    auto* form = open<ExpenseFormScreen>();
    QCOMPARE(form->dateInput()->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(form->saveButton()->text(), QStringLiteral("حفظ المصروف"));
    // The spaces around the amount and the purpose must be gone from the body: "  1500.5 " is sent
    // as "1500.5".
    form->amountField()->setText("  1500.5 ");
    form->purposeInput()->setText(" إيجار ديسمبر ");
    chooseIn(form->categoryField(), "رواتب");
    chooseIn(form->paymentTypeField(), "بطاقة");
    save(form);
    // The request has to have arrived before first() is called below, since first() needs a list
    // that is not empty.
    QVERIFY(server->waitFor("POST", "/v1/store/expenses"));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/expenses").first()),
             QStringLiteral(R"({"amount":"1500.5","expenseFor":"إيجار ديسمبر","referenceNo":"","expenseDate":")") + today +
                 QStringLiteral(R"(","note":"","expense_category_id":4,"payment_type_id":2,"branch_id":null})"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم الحفظ بنجاح"); }));
    QVERIFY(testutil::waitUntil([&] { return window->nav->depth() == 1; }));  // closed with true
  }

  // Opens a stored record, changes only the branch and checks that everything else goes back as it
  // was loaded.
  void editedIncomeShowsRecordAndSendsDateUnchanged() {
    setAnswer(*server, "GET", "/v1/store/incomes/12",
              ok({{"id", 12}, {"amount", {{"raw", 250}, {"formatted", "250.00 IQD"}}}, {"incomeFor", "رسوم توصيل"},
                  {"referenceNo", "R-7"}, {"incomeDate", "2026-03-04T10:00:00Z"}, {"note", "ملاحظة"},
                  {"income_category_id", 3}, {"payment_type_id", 1}, {"branch_id", 9}}));
    setAnswer(*server, "PUT", "/v1/store/incomes/12", {{"status", true}});
    auto* form = open<IncomeFormScreen>(12);
    QVERIFY(form->loaded());
    // Comes from raw; the formatted "250.00 IQD" would not be a number to edit.
    QCOMPARE(form->amountField()->text(), QStringLiteral("250"));
    // The stored text is kept whole, time and zone included, so a save without a new pick sends
    // the very same string back instead of a shortened date.
    QCOMPARE(form->dateInput()->text(), QStringLiteral("2026-03-04T10:00:00Z"));
    // The record holds only ids. The names come from matching them with the lookups: category 3
    // and branch 9.
    QCOMPARE(form->categoryField()->box()->currentText(), QStringLiteral("إيجار"));
    QCOMPARE(form->branchField()->box()->currentText(), QStringLiteral("الفرع الرئيسي"));
    QCOMPARE(form->saveButton()->text(), QStringLiteral("حفظ الإيراد"));  // also when editing
    // "بدون" clears the branch.
    chooseIn(form->branchField(), "بدون");
    save(form);
    QVERIFY(server->waitFor("PUT", "/v1/store/incomes/12"));
    QCOMPARE(body(server->requestsTo("PUT", "/v1/store/incomes/12").first()),
             QStringLiteral(R"({"amount":"250","incomeFor":"رسوم توصيل","referenceNo":"R-7","incomeDate":"2026-03-04T10:00:00Z",)"
                            R"("note":"ملاحظة","income_category_id":3,"payment_type_id":1,"branch_id":null})"));
  }

  void pickerStartsOnTheInputsDateAndReplacesIt() {
    auto* form = open<ExpenseFormScreen>();
    // Has a time part on purpose: the picker must still open on 3 February, and the picked day
    // then replaces the whole text, time included.
    form->dateInput()->setText("2025-02-03T08:00:00");
    // Has to return while the dialog is still open, because the checks below read the open dialog
    // before pickDay accepts it.
    form->_pickDate();
    QDialog* dialog = nullptr;
    QVERIFY(testutil::waitUntil([&] { return (dialog = window->widget->findChild<QDialog*>("date_picker_dialog")) != nullptr; }));
    QCOMPARE(dialog->findChild<QCalendarWidget*>()->selectedDate(), QDate(2025, 2, 3));
    // The range moves with today (see the rules test), not with a fixed last year.
    QCOMPARE(dialog->findChild<QCalendarWidget*>()->maximumDate(), finance::moneyDays(QDate::currentDate()).last);
    QCOMPARE(dialog->locale().language(), QLocale::Arabic);
    QVERIFY(pickDay(window->widget.get(), QDate(2025, 6, 7)));
    QVERIFY(testutil::waitUntil([&] { return form->dateInput()->text() == "2025-06-07"; }));
  }

  void validationStopsInOrder() {
    auto* form = open<IncomeFormScreen>();
    // Amount, category and payment type are all missing, yet only the amount is reported, and
    // under its field, not as a toast: the checks stop at the first failure.
    save(form);
    QCOMPARE(form->amountField()->error(), QStringLiteral("مطلوب"));
    QVERIFY(testutil::toastTexts().isEmpty());
    // What does not read as an amount is marked under the field and sends nothing.
    for (const auto& [typed, reason] : {std::pair{"abc", "رقم غير صحيح"}, std::pair{"1e3", "رقم غير صحيح"},
                                        std::pair{"-500", "لا يقبل قيمة سالبة"}}) {
      form->amountField()->setText(QString::fromUtf8(typed));
      save(form);
      QCOMPARE(form->amountField()->error(), QString::fromUtf8(reason));
    }
    QVERIFY(testutil::toastTexts().isEmpty());
    // This is 2,000 in Arabic-Indic digits with the Arabic thousands separator. It passes as an
    // amount, so the next check, the category, gets its turn and reports by toast.
    form->amountField()->setText(QStringLiteral("٢٬٠٠٠"));
    save(form);
    QVERIFY(form->amountField()->error().isEmpty());
    QCOMPARE(testutil::toastTexts(), QStringList{"اختر فئة الإيراد"});
    chooseIn(form->categoryField(), "إيجار");
    save(form);
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("اختر طريقة الدفع"));
    // Counted at the end, so it covers each of the saves above.
    QCOMPARE(server->count("POST", "/v1/store/incomes"), 0);
  }

  void refusalsKeepTheFormOpen_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    // Success needs more than code 200: the body's status decides as well.
    QTest::newRow("200 with status false") << 200 << R"({"status":false,"message":"المبلغ كبير"})" << "المبلغ كبير";
    // The number 1 does not count as true here, so this is a refusal, and with no message to show
    // the form uses its own text.
    QTest::newRow("200 status 1 without message") << 200 << R"({"status":1})" << "فشل الحفظ";
    QTest::newRow("422 with a message") << 422 << R"({"message":"invalid"})" << "invalid";
    // A field's own error is preferred to the general message beside it.
    QTest::newRow("422 with errors") << 422 << R"({"message":"invalid","errors":{"amount":["المبلغ غير صالح"]}})" << "المبلغ غير صالح";
    // For a 500 the body's message is not shown; the user gets a fixed text.
    QTest::newRow("500") << 500 << R"({"message":"invalid"})" << "خطأ أثناء الحفظ";
  }
  void refusalsKeepTheFormOpen() {
    QFETCH(int, code);
    QFETCH(QString, answer);
    QFETCH(QString, notice);
    setAnswer(*server, "POST", "/v1/store/expenses", json::parse(answer.toUtf8()), code);
    auto* form = open<ExpenseFormScreen>();
    form->amountField()->setText("10");
    chooseIn(form->categoryField(), "إيجار");
    chooseIn(form->paymentTypeField(), "نقداً");
    save(form);
    // Waits for the save to end as well as for the notice, because the checks below need a form at
    // rest, with its button enabled again.
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !form->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{notice});
    // The form must stay on top with its input intact, so the user can correct it and send it
    // again.
    QCOMPARE(window->nav->top(), form);
    QCOMPARE(form->amountField()->text(), QStringLiteral("10"));
    // A reason the server gives for a field goes under that field too.
    QCOMPARE(form->amountField()->error(), answer.contains("errors") ? notice : QString());
    QVERIFY(form->saveButton()->isEnabled());
  }

  void recordThatDidNotLoadCannotBeSaved_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("thrown") << 500 << "{}" << QStringList{"فشل تحميل البيانات"};
    // A refusal that carries no message shows no toast. The error panel and the disabled button
    // are then what tells the user.
    QTest::newRow("refused") << 200 << R"({"status":false})" << QStringList{};
    QTest::newRow("no data") << 200 << R"({"status":true})" << QStringList{"فشل تحميل البيانات"};
    QTest::newRow("data a list") << 200 << R"({"status":true,"data":[]})" << QStringList{"فشل تحميل البيانات"};
    QTest::newRow("empty record") << 200 << R"({"status":true,"data":{}})" << QStringList{"فشل تحميل البيانات"};
    // The request was for record 5 but the answer says id 6. Showing it would let a save write one
    // record's values over another.
    QTest::newRow("another record") << 200 << R"({"status":true,"data":{"id":6,"amount":5,"expense_category_id":3}})"
                                    << QStringList{"فشل تحميل البيانات"};
    QTest::newRow("id as text") << 200 << R"({"status":true,"data":{"amount":5,"expense_category_id":"3"}})"
                                << QStringList{"فشل تحميل البيانات"};
  }
  // A form without its record holds values that are not the stored ones, so a save would overwrite
  // the record with them. Both the button state and the absence of a PUT are checked.
  void recordThatDidNotLoadCannotBeSaved() {
    QFETCH(int, code);
    QFETCH(QString, answer);
    setAnswer(*server, "GET", "/v1/store/expenses/5", json::parse(answer.toUtf8()), code);
    auto* form = open<ExpenseFormScreen>(5);
    QVERIFY(!form->loaded());
    QVERIFY(!form->saveButton()->isEnabled());
    QVERIFY(form->findChild<ErrorPanel*>()->isVisible());
    QTEST(testutil::toastTexts(), "notices");
    // Clicks although the button is disabled, to show that nothing is sent.
    save(form);
    QCOMPARE(server->count("PUT", "/v1/store/expenses/5"), 0);
  }

  // Unlike a missing record, missing lookups do not block a new form: it counts as loaded and
  // takes input. A save still cannot go out, since the empty category box leaves the category
  // check unmet.
  void failedLookupsLeaveTheFormUsable() {
    setAnswer(*server, "GET", "/v1/store/expenses/dropdowns", {{"message", "x"}}, 500);
    auto* form = open<ExpenseFormScreen>();
    QVERIFY(form->loaded());
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل القوائم"});
    QCOMPARE(form->categoryField()->box()->count(), 0);
    QCOMPARE(form->branchField()->box()->count(), 1);  // "بدون"
    form->amountField()->setText("1");
    save(form);
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("اختر تصنيف المصروف"));
  }
};

KESTROVA_TEST(MoneyFormsTest)
#include "money_forms_test.moc"
