// Payment types and VAT rates: list loads and filters, the status switch, delete confirmation,
// the forms' exact request bodies, validation, and reloads only after a save.

#include "admin_fixture.h"
#include "core/api_client.h"
#include "features/store/payment_type_form_screen.h"
#include "features/store/payment_types_screen.h"
#include "features/store/vat_form_screen.h"
#include "features/store/vats_screen.h"
#include "support/screen_test.h"
#include "support/test_main.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace admintest;

namespace {
// The envelope of an accepted answer. Refusals are written out where they are used, since they
// carry another `status` and often no `data`.
Json ok(const Json& data) { return {{"status", true}, {"data", data}}; }
// Bodies are compared as raw text, which pins the key order and the JSON type of a value: a rate
// sent as "7.5" would not match one sent as 7.5.
QString paymentVatBody(const RecordedRequest& r) { return QString::fromUtf8(r.body); }
}  // namespace

// The server, the window and the screen come from ScreenTest. A test sets its answers before
// open(), because opening sends the first load and the rows are read right after it. loads()
// counts GETs of the list whatever caused them, so the expected numbers are running totals: the
// first load, reads made just before a write, and reloads after one.
class PaymentTypesTest : public QObject, testutil::ScreenTest<PaymentTypesScreen, Window> {
  Q_OBJECT
  int loads() { return server->count("GET", "/v1/store/payment-types"); }

 private Q_SLOTS:
  // Qt Test runs this before each test function, so request counts start again from nothing. The
  // two rows hold the two forms of an active status, the boolean true and the number 1.
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/payment-types",
                   ok(Json::array({{{"id", 7}, {"name", "نقداً"}, {"status", true}},
                                   {{"id", 8}, {"name", "بطاقة"}, {"status", 1}}})));
  }
  void cleanup() { closeAll(); }

  // The unfiltered list is asked for with no `status` key at all, both on the first load and after
  // going back to "الكل"; no "all" value is sent.
  void filterSendsStatusOnlyWhenChosen() {
    open();
    QCOMPARE(server->requests().first().rawQuery, QString());
    QVERIFY(choose(screen, "الحالة", "مفعل"));
    // Both conditions are needed: the server counts a request when it arrives, while the screen
    // may still be waiting for its answer.
    QVERIFY(testutil::waitUntil([&] { return loads() == 2 && !screen->loading(); }));
    QCOMPARE(server->requests().last().rawQuery, QStringLiteral("status=active"));
    QVERIFY(choose(screen, "الحالة", "الكل"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 3 && !screen->loading(); }));
    QCOMPARE(server->requests().last().rawQuery, QString());
  }

  // A failed refresh keeps the rows, marked as not updated; a refusal is a failed load too and shows
  // the failure panel, never "no payment types".
  void refusedLoadShowsTheFailureFailedLoadKeepsRowsMarked() {
    open();
    QVERIFY(testutil::hasText(screen, "نقداً"));
    // The last argument is the HTTP status, so this load fails as a broken server would, whatever
    // the body says.
    setAnswer(*server, "GET", "/v1/store/payment-types", {{"status", 500}, {"data", Json::array()}}, 500);
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 2 && !screen->loading(); }));
    QVERIFY(testutil::hasText(screen, "نقداً"));
    QVERIFY(testutil::hasText(screen, "البيانات المعروضة غير محدّثة"));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل طرق الدفع"});

    // Here the HTTP status is a plain success and only `status` false marks the refusal. The
    // answer still carries a row, so a screen that looked at `data` alone would take it for a good
    // list.
    setAnswer(*server, "GET", "/v1/store/payment-types", {{"status", false}, {"data", Json::array({{{"id", 1}}})}});
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 3 && !screen->loading(); }));
    QVERIFY(!testutil::hasText(screen, "لا توجد طرق دفع"));
    QVERIFY(!testutil::hasText(screen, "نقداً"));
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    // Still the one toast of the failed refresh: the refusal is told by the panel with its retry
    // button and adds no toast of its own.
    QCOMPARE(int(testutil::toastTexts().size()), 1);
  }

  void statusTrueOrOneReadsActiveAndSwitchesOff() {
    setAnswer(*server, "POST", "/v1/store/payment-types/status", {{"status", true}});
    open();
    // "تعطيل" is offered on active types, so finding it in both menus shows that true and 1 are
    // read alike.
    QCOMPARE(menuTexts(menuOf(screen, "نقداً")), (QStringList{"تعديل", "تعطيل", "حذف"}));
    QCOMPARE(menuTexts(menuOf(screen, "بطاقة")), (QStringList{"تعديل", "تعطيل", "حذف"}));
    QVERIFY(trigger(screen, "نقداً", "تعطيل"));
    QVERIFY(server->waitFor("POST", "/v1/store/payment-types/status"));
    // The new status goes out as the number 0, although this row's own status came as a boolean.
    QCOMPARE(paymentVatBody(server->requestsTo("POST", "/v1/store/payment-types/status").first()), QStringLiteral(R"({"id":7,"status":0})"));
    // The list read just before the switch (which shows it on), then again after it.
    QVERIFY(testutil::waitUntil([&] { return loads() == 3 && !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts().first(), QStringLiteral("تم تحديث الحالة"));
  }

  // The server's own message is shown word for word. An accepted switch brings the loads to 3; a
  // refused one stays at 2, because nothing changed that would need a reload.
  void refusedSwitchTellsAndKeepsRows() {
    setAnswer(*server, "POST", "/v1/store/payment-types/status", {{"status", false}, {"message", "مستخدمة في فواتير"}});
    open();
    QVERIFY(trigger(screen, "بطاقة", "تعطيل"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(paymentVatBody(server->requestsTo("POST", "/v1/store/payment-types/status").first()), QStringLiteral(R"({"id":8,"status":0})"));
    QCOMPARE(testutil::toastTexts(), QStringList{"مستخدمة في فواتير"});
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    QCOMPARE(loads(), 2);  // the first load and the read just before the switch
  }

  // Runs the same delete twice, first dismissed and then confirmed, so the DELETE can be tied to
  // the confirmation and not to the menu item.
  void deleteAsksFirst() {
    setAnswer(*server, "DELETE", "/v1/store/payment-types/8", {{"status", true}});
    open();
    QVERIFY(trigger(screen, "بطاقة", "حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    QVERIFY(testutil::hasText(dialog, "هل تريد حذف طريقة الدفع؟"));
    dialog->reject();
    // A request sent by mistake would need a moment to reach the server. Without this wait the
    // count of 0 below could pass too early.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", "/v1/store/payment-types/8"), 0);

    QVERIFY(trigger(screen, "بطاقة", "حذف"));
    // The menu item opens the question afresh, so the pointer from the dismissed dialog must be
    // replaced before its button is looked up.
    dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/payment-types/8"));
    // The second load is the reload after the delete. Unlike the status switch, a delete makes no
    // read of the list just before it, so the total is 2 and not 3.
    QVERIFY(testutil::waitUntil([&] { return loads() == 2; }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم الحذف"});
  }

  void newTypeFormValidatesTrimsAndReloadsOnSave() {
    open();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() != screen; }));
    QWidget* form = window->nav->top();
    QVERIFY(testutil::hasText(form, "إضافة طريقة دفع"));
    QLineEdit* name = testutil::findField(form, "الاسم");
    // Spaces alone count as an empty name. The reason is expected straight after the click, as the
    // check happens in the form before any request.
    name->setText("   ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "الاسم مطلوب"));
    QCOMPARE(server->count("POST", "/v1/store/payment-types"), 0);

    // A refusal keeps the form open with what was typed.
    setAnswer(*server, "POST", "/v1/store/payment-types", {{"status", false}});
    name->setText("  تحويل  ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/payment-types"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل الحفظ"); }));
    QCOMPARE(window->nav->top(), form);
    // Trimming applies to what is sent and not to the field: the typed text keeps its spaces,
    // while the body below holds the bare name.
    QCOMPARE(name->text(), QStringLiteral("  تحويل  "));
    QCOMPARE(paymentVatBody(server->requestsTo("POST", "/v1/store/payment-types").first()), QStringLiteral(R"({"name":"تحويل","status":1})"));

    setAnswer(*server, "POST", "/v1/store/payment-types", {{"status", true}, {"message", "تمت الإضافة"}});
    form->findChild<QCheckBox*>("activeSwitch")->setChecked(false);
    // Counted here because the refused save may have read the list as well; starting from this
    // number leaves the earlier reads out of the sum below.
    const int before = loads();
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    QCOMPARE(paymentVatBody(server->requestsTo("POST", "/v1/store/payment-types").last()), QStringLiteral(R"({"name":"تحويل","status":0})"));
    // The create's read of the list just before it went, then the list's one reload.
    QVERIFY(testutil::waitUntil([&] { return loads() == before + 2; }));
    // The wait above ends as soon as the count reaches its target. Letting the remaining answers
    // settle and comparing again catches a third load that comes late.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads(), before + 2);
    QVERIFY(testutil::toastTexts().contains("تمت الإضافة"));
  }

  // Two edits in a row: the first is left with the back button and must cost no reload, the second
  // is saved. The load totals run on from one to the other.
  void editSendsPutAndBackDoesNotReload() {
    setAnswer(*server, "PUT", "/v1/store/payment-types/7", {{"status", true}});
    open();
    QVERIFY(trigger(screen, "نقداً", "تعديل"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() != screen; }));
    QWidget* form = window->nav->top();
    QVERIFY(testutil::hasText(form, "تعديل طريقة دفع"));
    // status true reads as on, so an untouched save keeps the type active.
    QVERIFY(form->findChild<QCheckBox*>("activeSwitch")->isChecked());
    QCOMPARE(testutil::findField(form, "الاسم")->text(), QStringLiteral("نقداً"));
    testutil::click(form->findChild<QAbstractButton*>("appBarBack"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads(), 2);  // the read the edit opened on; leaving reloads nothing

    QVERIFY(trigger(screen, "بطاقة", "تعديل"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() != screen; }));
    form = window->nav->top();
    setAnswer(*server, "PUT", "/v1/store/payment-types/8", {{"status", true}});
    // The form shows its fields once its record is in place.
    QVERIFY(testutil::waitUntil([&] { return testutil::findButton(form, "حفظ التعديلات") != nullptr; }));
    // An untouched save sends nothing (the server holds it already): the name is changed.
    testutil::findField(form, "الاسم")->setText(QStringLiteral("بطاقة ائتمان"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/payment-types/8"));
    QCOMPARE(paymentVatBody(server->requestsTo("PUT", "/v1/store/payment-types/8").first()), QStringLiteral(R"({"name":"بطاقة ائتمان","status":1})"));
    // The total was 2 when the first edit was left, and the three loads of this edit bring it to
    // 5.
    QVERIFY(testutil::waitUntil([&] { return loads() == 5; }));  // the edit's read, the read just before the save, the reload
  }
};

// One handler serves both the list and the form's choice of single rates, told apart by the query.
// `singles` is what the form offers as group members (ids 1 and 2), and `groupDeleted` lets a test
// change the stored list between two requests.
class VatsTest : public QObject, testutil::ScreenTest<VatsScreen, Window> {
  Q_OBJECT
  const Json singles = Json::array({{{"id", 1}, {"name", "أساسية"}, {"rate", 15}, {"status", 1}},
                                    {{"id", 2}, {"name", "مخفضة"}, {"rate", 5.0}, {"status", 1}}});
  bool groupDeleted = false;  // the server has stored the delete of "مجمعة"

  // Opens the new-rate form, or the edit form of `card` when one is named. The list must be the
  // top page, as the opening is recognised by the top page changing. It returns once the form has
  // finished loading, so its fields and ticks can be used at once, and gives nullptr if the page
  // did not open, did not finish loading or is another kind of page.
  VatFormScreen* openForm(const QString& card = {}) {
    if (card.isEmpty()) testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    else trigger(screen, card, "تعديل");
    if (!testutil::held(testutil::waitUntil([&] { return window->nav->top() != screen; }))) return nullptr;
    auto* form = qobject_cast<VatFormScreen*>(window->nav->top());
    if (form && !testutil::held(testutil::waitUntil([&] { return !form->loading(); }))) return nullptr;
    return form;
  }
  // The boxes share one object name, so the rate is found by its accessible name. Hidden boxes are
  // passed over, as a user could not tick them.
  QCheckBox* tick(QWidget* form, const QString& name) {
    for (auto* box : form->findChildren<QCheckBox*>("singleTick"))
      if (box->accessibleName() == name && box->isVisible()) return box;
    return nullptr;
  }
  // Wait for the request first: last() needs at least one recorded.
  QString lastBody(const QByteArray& method, const QString& path) { return paymentVatBody(server->requestsTo(method, path).last()); }

 private Q_SLOTS:
  void init() {
    startServer();
    // Qt Test uses one object for the whole class, so a delete stored by an earlier test would
    // otherwise carry over.
    groupDeleted = false;
    server->onHandler("GET", "/v1/store/vats", [this](const RecordedRequest& r) {
      // The match is on the whole query. Any other one, such as "type=group&status=inactive", gets
      // the full list below: the filter test checks what is asked, not what comes back.
      if (r.rawQuery == "type=single") return ScriptedAnswer::json(ok(singles));
      // The rows cover the forms of `sub_vat`: null (1), no key (3), an empty list (4) and members
      // (5). Row 3 also has no rate. Row 5 has member 9, which is not among `singles`.
      Json rows = Json::array({
          {{"id", 1}, {"name", "أساسية"}, {"rate", 15}, {"status", 1}, {"sub_vat", nullptr}},
          {{"id", 3}, {"name", "بلا نسبة"}, {"status", 0}},
          {{"id", 4}, {"name", "فارغة"}, {"rate", 0}, {"status", 1}, {"sub_vat", Json::array()}},
      });
      if (!groupDeleted)
        rows.push_back({{"id", 5}, {"name", "مجمعة"}, {"rate", 20}, {"status", 1}, {"sub_vat", Json::array({{{"id", 9}}, {{"id", 1}}})}});
      return ScriptedAnswer::json(ok(rows));
    });
  }
  void cleanup() { closeAll(); }

  // What makes a group is a `sub_vat` that is present and not null; how many members it has does
  // not matter, so an empty list is still a group.
  void isGroup_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("group");
    QTest::newRow("no key") << R"({"id":1})" << false;
    QTest::newRow("null") << R"({"sub_vat":null})" << false;
    QTest::newRow("empty list") << R"({"sub_vat":[]})" << true;
    QTest::newRow("members") << R"({"sub_vat":[{"id":2}]})" << true;
  }
  void isGroup() {
    QFETCH(QString, row);
    QFETCH(bool, group);
    QCOMPARE(VatsScreen::isGroup(json::parse(row.toUtf8())), group);
  }

  void cardsShowRateAndTypeAndFiltersQuery() {
    open();
    QCOMPARE(server->requests().first().rawQuery, QString());
    QVERIFY(testutil::hasText(screen, "النسبة: 15%"));
    QVERIFY(testutil::hasText(screen, "النسبة: 0%"));  // missing rate
    // Rows 4 and 5 are groups, the empty one included; rows 1 and 3 are single.
    QCOMPARE(int(testutil::labelsContaining(screen, "نوع: مجموعة").size()), 2);
    QCOMPARE(int(testutil::labelsContaining(screen, "نوع: مفرد").size()), 2);
    QVERIFY(choose(screen, "النوع", "مجموعة"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/vats") == 2 && !screen->loading(); }));
    QVERIFY(choose(screen, "الحالة", "غير مفعل"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/vats") == 3 && !screen->loading(); }));
    // The second filter adds to the first instead of replacing it, with the type ahead of the
    // status.
    QCOMPARE(server->requests().last().rawQuery, QStringLiteral("type=group&status=inactive"));
  }

  void refusedSwitchIsTold() {
    setAnswer(*server, "POST", "/v1/store/vats/status", {{"status", false}});
    open();
    // Row 3 is inactive, so its menu offers "تفعيل" and the body asks for status 1. The refusal
    // brings no message, which is when the screen's own text is shown.
    QVERIFY(trigger(screen, "بلا نسبة", "تفعيل"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(lastBody("POST", "/v1/store/vats/status"), QStringLiteral(R"({"id":3,"status":1})"));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحديث الحالة"});
    QCOMPARE(server->count("GET", "/v1/store/vats"), 2);  // the first load and the read just before the switch
  }

  void deleteUsesItsQuestion() {
    setAnswer(*server, "DELETE", "/v1/store/vats/5", {{"status", false}, {"message", "مستخدمة في منتجات"}});
    open();
    QVERIFY(trigger(screen, "مجمعة", "حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog && testutil::hasText(dialog, "هل تريد حذف هذه الضريبة؟"));
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"مستخدمة في منتجات"});
    // A refused delete leaves the list as it was, so the first load remains the only one.
    QCOMPARE(server->count("GET", "/v1/store/vats"), 1);
  }

  // A delete whose answer never came but which the read after it found done: that read already
  // shows the list without the row, so the list is not loaded once more.
  void unansweredDeleteFoundDoneLoadsOnce() {
    server->onHandler("DELETE", "/v1/store/vats/5", [this](const RecordedRequest&) {
      // Set before the answer is held back, so the read that follows the timeout already gets a
      // list without row 5.
      groupDeleted = true;  // stored, but the answer never comes
      ScriptedAnswer held;
      held.hang = true;
      return held;
    });
    // The first load runs before the short timeout is set, so a slow start of the test server
    // cannot fail it.
    open();
    ApiClient::setTimeouts(2000);
    // A failed QVERIFY returns from the function at once. Resetting in a destructor keeps the
    // short timeout from reaching the tests that follow.
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    QVERIFY(trigger(screen, "مجمعة", "حذف"));
    QVERIFY(testutil::answerConfirm("تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم الحذف"); }, 10000));
    QVERIFY(!screen->loading());
    QVERIFY(!testutil::hasText(screen, "مجمعة"));
    // The two loads are the first one and the read that found the delete done. A reload on top of
    // them would make 3.
    QCOMPARE(server->count("GET", "/v1/store/vats"), 2);
  }

  void singleRateIsSentAsTextAndValidated() {
    setAnswer(*server, "POST", "/v1/store/vats", {{"status", true}});
    open();
    VatFormScreen* form = openForm();
    QVERIFY(form);
    // The form asks for the single rates as soon as it opens, before a group is chosen.
    QCOMPARE(server->requests().last().rawQuery, QStringLiteral("type=single"));
    QLineEdit* name = testutil::findField(form, "اسم الضريبة");
    QLineEdit* rate = testutil::findField(form, "النسبة (%)");
    name->setText(" سياحية ");
    // A rate is a percentage from 0 to 100, in either kind of digits.
    for (const auto& [typed, reason] : {std::pair{"abc", "رقم غير صحيح"}, std::pair{"-500", "لا يقبل قيمة سالبة"},
                                        std::pair{"150", "أكبر قيمة مسموحة 100"}}) {
      rate->setText(QString::fromUtf8(typed));
      testutil::click(testutil::findButton(form, "حفظ"));
      QVERIFY2(testutil::hasText(form, QString::fromUtf8(reason)), typed);
    }
    // A blank rate is reported as missing, not as a malformed number, so it has its own message.
    rate->setText(" ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "النسبة مطلوبة"));
    QCOMPARE(server->count("POST", "/v1/store/vats"), 0);

    // Arabic digits with the Arabic decimal sign and spaces around them are sent as the plain text
    // "7.5".
    rate->setText(QStringLiteral(" ٧٫٥ "));
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    QCOMPARE(lastBody("POST", "/v1/store/vats"), QStringLiteral(R"({"name":"سياحية","status":1,"rate":"7.5"})"));
    // The form's own read carried "type=single", so a last request without a query is the list's.
    // Waiting for it keeps the test from ending in the middle of a load.
    QVERIFY(testutil::waitUntil([&] { return server->requests().last().rawQuery.isEmpty() && !screen->loading(); }));
  }

  void groupNeedsAMemberAndKeepsTickOrder() {
    setAnswer(*server, "POST", "/v1/store/vats", {{"status", true}});
    open();
    VatFormScreen* form = openForm();
    QLineEdit* rate = testutil::findField(form, "النسبة (%)");
    // Typed before the type is changed, so that the check further down can see the switch empty
    // it.
    rate->setText("9");
    QVERIFY(choose(form, "نوع الضريبة", "مجموعة"));
    QVERIFY(testutil::hasText(form, "⚠️ اختر عنصر واحد على الأقل"));
    // Refused before the fields are checked: the empty name is not reported.
    testutil::click(testutil::findButton(form, "حفظ"));
    QCOMPARE(testutil::toastTexts(), QStringList{"اختر ضرائب للمجموعة"});
    QVERIFY(!testutil::hasText(form, "الاسم مطلوب"));

    testutil::findField(form, "اسم الضريبة")->setText("مجموعة جديدة");
    // Ticked against the order of the list: 2 first, then 1.
    tick(form, "مخفضة")->setChecked(true);
    tick(form, "أساسية")->setChecked(true);
    QVERIFY(!testutil::hasText(form, "⚠️ اختر عنصر واحد على الأقل"));
    QVERIFY(choose(form, "نوع الضريبة", "مفرد"));
    QCOMPARE(rate->text(), QString());  // the type switch emptied the rate
    QVERIFY(choose(form, "نوع الضريبة", "مجموعة"));
    // Going to single and back drops the ticks too, so the members must be picked again before
    // saving.
    QVERIFY(form->ticked().isEmpty());
    tick(form, "مخفضة")->setChecked(true);
    tick(form, "أساسية")->setChecked(true);
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/vats"));
    // The members are sent in the order they were ticked, [2,1] and not the list's [1,2]. A
    // group's body has no `rate` key.
    QCOMPARE(lastBody("POST", "/v1/store/vats"), QStringLiteral(R"({"name":"مجموعة جديدة","status":1,"vat_ids":[2,1]})"));
  }

  // The group holds 9 and 1, while the form offers 1 and 2. Member 9 has no box to show it, yet
  // the save must not drop it: the stored members keep their order and the new tick goes to the
  // end, giving [9,1,2].
  void editedGroupKeepsAMemberNoLongerOffered() {
    setAnswer(*server, "PUT", "/v1/store/vats/5", {{"status", false}, {"message", "الاسم مستخدم"}});
    open();
    VatFormScreen* form = openForm("مجمعة");
    QVERIFY(form);
    QCOMPARE(form->type(), QStringLiteral("group"));
    QVERIFY(tick(form, "أساسية")->isChecked());
    tick(form, "مخفضة")->setChecked(true);
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/vats/5"));
    QCOMPARE(lastBody("PUT", "/v1/store/vats/5"), QStringLiteral(R"({"name":"مجمعة","status":1,"vat_ids":[9,1,2]})"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الاسم مستخدم"); }));
    // A refused save leaves the form open, so the edit is not lost.
    QVERIFY(window->nav->top() == form);
  }

  // Single rates that did not load are a failure with retry, never "no single rates".
  void singlesThatFailToLoadLeaveNothingToPick_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("server error") << QByteArray(R"({"message":"x"})") << 500;
    QTest::newRow("status false") << QByteArray(R"({"status":false})") << 200;
    QTest::newRow("html") << QByteArray("<html>OK</html>") << 200;
    QTest::newRow("data not a list") << QByteArray(R"({"status":true,"data":{"id":1}})") << 200;
  }
  // The list is opened with the usual answers first, and the handler is replaced afterwards, so
  // the failure hits the form's read of single rates and not the list.
  void singlesThatFailToLoadLeaveNothingToPick() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    open();
    // Shared with the handler, which keeps its own hold on the flag and reads it anew at each
    // request; clearing it later makes the retry succeed.
    auto fail = std::make_shared<bool>(true);
    server->onHandler("GET", "/v1/store/vats", [fail, body, status](const RecordedRequest& r) {
      // The content type says JSON even for the HTML row, so the form has to notice from the body
      // itself that the answer is unusable.
      if (*fail && r.query.queryItemValue("type") == "single") return ScriptedAnswer::raw(body, status, "application/json");
      return ScriptedAnswer::json({{"status", true}, {"data", Json::array({Json{{"id", 4}, {"name", "ض1"}, {"rate", 5}}})}});
    });
    VatFormScreen* form = openForm();
    QVERIFY(choose(form, "نوع الضريبة", "مجموعة"));
    QVERIFY(!testutil::hasText(form, "لا توجد ضرائب مفردة"));
    QVERIFY(testutil::hasText(form, "تعذر تحميل الضرائب المفردة"));
    // One toast, from the failed load: changing the type to group shows the panel but does not
    // tell the failure again.
    QCOMPARE(testutil::toastTexts(), QStringList{"تعذر تحميل الضرائب المفردة"});
    testutil::click(testutil::findButton(form, "حفظ"));
    // With nothing to tick, a save meets the same refusal as a group left empty, and no request
    // goes out.
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("اختر ضرائب للمجموعة"));
    QCOMPARE(server->count("POST", "/v1/store/vats"), 0);

    *fail = false;
    testutil::click(testutil::findButton(form, "إعادة المحاولة"));
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(form, "ض1"); }));
    QVERIFY(!testutil::hasText(form, "تعذر تحميل الضرائب المفردة"));
  }
};

// Both classes are declared with Q_OBJECT in a source file and not in a header, so the moc output
// has to be included at the end for their meta-objects to be defined.
KESTROVA_TEST(PaymentTypesTest)
KESTROVA_TEST(VatsTest)
#include "payment_vat_test.moc"
