// Branches and staff users through their real widgets: the branch cards and switch (with the
// shell's header following it), delete, the branch form's bodies and its load rule; the staff
// search, the sheet's bodies with and without a password, and the branch picker.

#include "storeadmin_fixture.h"

#include "core/api_client.h"
#include "features/shell/store_shell_erp.h"
#include "features/store/branch_form_screen.h"
#include "features/store/branches_screen.h"
#include "features/store/staff_users_screen.h"
#include "support/page_window.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

using namespace admintest;
using namespace satest;

namespace {
const Json kBranches = Json::array({{{"id", 1}, {"name", "الفرع الرئيسي"}, {"phone", "0112345678"}, {"branchRemainingBalance", 1500.5},
                                     {"email", "main@x.test"}, {"address", "الرياض"}, {"branchOpeningBalance", 100}, {"status", 1}},
                                    {{"id", 2}, {"name", "فرع جدة"}, {"status", "1"}, {"branchOpeningBalance", "250.5"}},
                                    {{"name", "بلا رقم"}, {"phone", ""}}});

QWidget* cardOf(QWidget* root, const QString& name) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName")))
    if (label->isVisible() && label->text() == name)
      for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
        if (p->objectName() == QLatin1String("branchCard")) return p;
  return nullptr;
}

}  // namespace

class BranchesTest : public QObject, testutil::ScreenTest<BranchesScreen, Window> {
  Q_OBJECT
  int loads() { return server->count("GET", "/v1/store/branches"); }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/branches", ok(kBranches));
  }
  void cleanup() { closeAll(); }

  void cardsShowPhoneBalanceAndFallbacks() {
    open();
    QWidget* main = cardOf(screen, "الفرع الرئيسي");
    QVERIFY(main);
    QCOMPARE(main->findChild<QLabel*>("branchPhone")->text(), QStringLiteral("0112345678"));
    QCOMPARE(main->findChild<QLabel*>("branchBalance")->text(), QStringLiteral("الرصيد: 1500.5"));
    QWidget* jeddah = cardOf(screen, "فرع جدة");
    QCOMPARE(jeddah->findChild<QLabel*>("branchPhone")->text(), QStringLiteral("-"));
    QCOMPARE(jeddah->findChild<QLabel*>("branchBalance")->text(), QStringLiteral("الرصيد: 0"));
    QCOMPARE(cardOf(screen, "بلا رقم")->findChild<QLabel*>("branchPhone")->text(), QString());
    QCOMPARE(menuTexts(menuOf(screen, "فرع جدة")), (QStringList{"تبديل للفرع", "تعديل", "حذف"}));
  }

  // The card switches at once; the shell re-reads its profile and names the new branch.
  void switchByTapUpdatesShellHeader() {
    server->onHandler("GET", "/v1/store/profile", [this](const RecordedRequest&) {
      const bool switched = server->count("POST", "/v1/store/branches/switch") > 0;
      return ScriptedAnswer::json(ok({{"name", "سارة"}, {"active_branch_id", switched ? 2 : 1},
                                      {"active_branch_name", switched ? "فرع جدة" : "الفرع الرئيسي"}}));
    });
    setAnswer(*server, "POST", "/v1/store/branches/switch", {{"status", true}, {"message", "تم"}});
    Navigator shellWindow;
    auto* shell = testutil::showPage(shellWindow, {1280, 800}, new StoreShellERP(0));
    QVERIFY(testutil::waitUntil([&] { return shell->branchLabel() == QStringLiteral("الفرع الرئيسي"); }));

    open();
    QVERIFY(trigger(screen, "فرع جدة", "تبديل للفرع"));
    QVERIFY(server->waitFor("POST", "/v1/store/branches/switch"));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/branches/switch").first()), QStringLiteral(R"({"branch_id":2})"));
    QVERIFY(testutil::waitUntil([&] { return shell->branchLabel() == QStringLiteral("فرع جدة"); }));
    QVERIFY(testutil::toastTexts().contains(QStringLiteral("تم تبديل الفرع")));
  }

  // A switch whose answer never came: the screen's read of the profile tells the memory and the
  // shell's header which branch the server holds; the shell, which showed that read, reads nothing
  // more when it learns the switch landed. The profile is read once before the switch (it goes only
  // when the server works in another branch) and once after.
  void unansweredSwitchReadsTheProfileOnce() {
    server->onHandler("GET", "/v1/store/profile", [this](const RecordedRequest&) {
      // Stored once it arrived, though its answer never left.
      const bool switched = server->count("POST", "/v1/store/branches/switch") > 0;
      return ScriptedAnswer::json(ok({{"name", "سارة"}, {"active_branch_id", switched ? 2 : 1},
                                      {"active_branch_name", switched ? "فرع جدة" : "الفرع الرئيسي"}}));
    });
    Navigator shellWindow;
    auto* shell = testutil::showPage(shellWindow, {1280, 800}, new StoreShellERP(0));
    QVERIFY(testutil::waitUntil([&] { return shell->branchLabel() == QStringLiteral("الفرع الرئيسي"); }));
    open();
    ApiClient::setTimeouts(1500);
    server->defer("POST", "/v1/store/branches/switch");
    const int readsBefore = int(server->count("GET", "/v1/store/profile"));
    QVERIFY(trigger(screen, "فرع جدة", "تبديل للفرع"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(QStringLiteral("تم تبديل الفرع")); }));
    ApiClient::setTimeouts(20000);
    QCOMPARE(shell->branchLabel(), QStringLiteral("فرع جدة"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", "/v1/store/profile"), readsBefore + 2);
    QCOMPARE(server->count("POST", "/v1/store/branches/switch"), 1);
    server->releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
  }

  void refusedOrFailedSwitchIsNoSuccess() {
    // The server works in neither branch: each switch goes (the profile is read just before it).
    setAnswer(*server, "GET", "/v1/store/profile", ok({{"active_branch_id", 3}}));
    open();
    // The switch goes at once, without a question.
    setAnswer(*server, "POST", "/v1/store/branches/switch", {{"status", true}});
    QVERIFY(trigger(screen, "الفرع الرئيسي", "تبديل للفرع"));
    QVERIFY(server->waitFor("POST", "/v1/store/branches/switch"));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/branches/switch").first()), QStringLiteral(R"({"branch_id":1})"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 1; }));
    testutil::clearToasts();
    server->clearRequests();
    setAnswer(*server, "POST", "/v1/store/branches/switch", {{"status", false}, {"message", "الفرع موقوف"}});
    QVERIFY(trigger(screen, "فرع جدة", "تبديل للفرع"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 1; }));
    QCOMPARE(testutil::toastTexts().first(), QStringLiteral("الفرع موقوف"));
    QCOMPARE(testutil::toastKinds().first(), false);

    setAnswer(*server, "POST", "/v1/store/branches/switch", {{"message", "x"}}, 500);
    QVERIFY(trigger(screen, "فرع جدة", "تبديل للفرع"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("خطأ أثناء التبديل"));

    // A card without a readable id does nothing.
    QVERIFY(trigger(screen, "بلا رقم", "حذف"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/branches/switch"), 2);  // the two above only
  }

  void deleteAsksThenReloads() {
    open();
    setAnswer(*server, "DELETE", "/v1/store/branches/2", {{"status", false}});
    QVERIFY(trigger(screen, "فرع جدة", "حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog && testutil::hasText(dialog, "هل تريد حذف هذا الفرع؟"));
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل الحذف"); }));
    QCOMPARE(loads(), 1);
    setAnswer(*server, "DELETE", "/v1/store/branches/2", {{"status", true}});
    QVERIFY(trigger(screen, "فرع جدة", "حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 2; }));
    QVERIFY(testutil::toastTexts().contains("تم الحذف"));
  }

  void newBranchBodyAndReloadOnce() {
    open();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<BranchFormScreen*>(window->nav->top()); }));
    auto* form = qobject_cast<BranchFormScreen*>(window->nav->top());
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    testutil::findField(form, "اسم الفرع")->setText("   ");
    testutil::click(testutil::findButton(form, "حفظ الفرع"));
    QVERIFY(testutil::hasText(form, "هذا الحقل مطلوب"));
    QCOMPARE(server->count("POST", "/v1/store/branches"), 0);

    // An opening balance that does not read as one is marked and nothing is sent.
    testutil::findField(form, "اسم الفرع")->setText(" فرع الخبر ");
    testutil::findField(form, "الرصيد الافتتاحي")->setText(QStringLiteral("abc"));
    testutil::click(testutil::findButton(form, "حفظ الفرع"));
    QVERIFY(testutil::hasText(form, "رقم غير صحيح"));
    QCOMPARE(server->count("POST", "/v1/store/branches"), 0);

    setAnswer(*server, "POST", "/v1/store/branches", {{"status", true}});
    testutil::findField(form, "الرصيد الافتتاحي")->setText(QStringLiteral("٥٠٠"));
    form->findChild<QCheckBox*>("activeSwitch")->setChecked(false);
    testutil::click(testutil::findButton(form, "حفظ الفرع"));
    QVERIFY(testutil::waitUntil([&] { return window->nav->top() == screen; }));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/branches").first()),
             QStringLiteral(R"({"name":" فرع الخبر ","phone":"","email":"","address":"","branchOpeningBalance":"500","status":0})"));
    // The create's read of the list just before it went, then the list's one reload.
    QVERIFY(testutil::waitUntil([&] { return loads() == 3; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads(), 3);
  }

  void editLoadsFromListAndPuts() {
    open();
    QVERIFY(trigger(screen, "الفرع الرئيسي", "تعديل"));
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<BranchFormScreen*>(window->nav->top()); }));
    auto* form = qobject_cast<BranchFormScreen*>(window->nav->top());
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    QCOMPARE(testutil::findField(form, "الرصيد الافتتاحي")->text(), QStringLiteral("100"));
    QVERIFY(form->findChild<QCheckBox*>("activeSwitch")->isChecked());
    setAnswer(*server, "PUT", "/v1/store/branches/1", {{"status", true}, {"message", "تم التحديث"}});
    // An untouched save sends nothing: the address changes.
    testutil::findField(form, "العنوان")->setText(QStringLiteral("جدة"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/branches/1"));
    QCOMPARE(body(server->requestsTo("PUT", "/v1/store/branches/1").first()),
             QStringLiteral(R"({"name":"الفرع الرئيسي","phone":"0112345678","email":"main@x.test","address":"جدة","branchOpeningBalance":"100","status":1})"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم التحديث"); }));
  }

  // An opening balance may be negative (a branch can start in debt), and a stored value nobody
  // touched goes back as it is and never blocks the save of a name change.
  void openingBalanceOfAnEditedBranch_data() {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<QString>("typed");  // "" leaves the field as loaded
    QTest::addColumn<QString>("sent");
    QTest::newRow("stored negative, untouched") << Json(-250) << QString() << R"("branchOpeningBalance":"-250")";
    QTest::newRow("stored negative text, untouched") << Json("-250.75") << QString() << R"("branchOpeningBalance":"-250.75")";
    QTest::newRow("stored unreadable, untouched") << Json("1e3") << QString() << R"("branchOpeningBalance":"1e3")";
    QTest::newRow("typed negative") << Json(100) << QStringLiteral("-75.5") << R"("branchOpeningBalance":"-75.5")";
  }
  void openingBalanceOfAnEditedBranch() {
    QFETCH(Json, stored);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    Json rows = kBranches;
    rows[1]["branchOpeningBalance"] = stored;
    setAnswer(*server, "GET", "/v1/store/branches", ok(rows));
    setAnswer(*server, "PUT", "/v1/store/branches/2", {{"status", true}});
    open();
    auto* form = new BranchFormScreen(2);
    window->nav->pushPage(form);
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    testutil::findField(form, "اسم الفرع")->setText("فرع جدة الجديد");
    if (!typed.isEmpty()) testutil::findField(form, "الرصيد الافتتاحي")->setText(typed);
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/branches/2"));
    QVERIFY2(body(server->requestsTo("PUT", "/v1/store/branches/2").first()).contains(sent),
             qPrintable(body(server->requestsTo("PUT", "/v1/store/branches/2").first())));
  }

  // A branch the list does not hold (or a failed load) leaves nothing to edit: save stays off.
  void editOfUnknownOrFailedLoadCannotSave() {
    open();
    auto* form = new BranchFormScreen(99);
    window->nav->pushPage(form);
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(form, "فشل تحميل بيانات الفرع"); }));
    QVERIFY(!form->loaded());
    QVERIFY(!form->saveButton()->isEnabled());
    form->save();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("PUT", "/v1/store/branches/99"), 0);

    // "1" as the status of a found branch reads as on.
    setAnswer(*server, "GET", "/v1/store/branches", {{"message", "x"}}, 500);
    auto* failed = new BranchFormScreen(2);
    window->nav->pushPage(failed);
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل تحميل بيانات الفرع"); }));
    QVERIFY(!failed->saveButton()->isEnabled());
    setAnswer(*server, "GET", "/v1/store/branches", ok(kBranches));
    testutil::click(testutil::findButton(failed, "إعادة المحاولة"));
    QVERIFY(testutil::waitUntil([&] { return failed->loaded(); }));
    QVERIFY(failed->findChild<QCheckBox*>("activeSwitch")->isChecked());
    QCOMPARE(testutil::findField(failed, "الرصيد الافتتاحي")->text(), QStringLiteral("250.5"));
  }
};

class StaffUsersTest : public QObject, testutil::ScreenTest<StaffUsersScreen, Window> {
  Q_OBJECT
  const Json users = Json::array({{{"id", 5}, {"name", "أحمد"}, {"email", "a@x.test"}, {"branch", {{"id", 1}, {"name", "الرئيسي"}}}, {"visibility", 1}},
                                  {{"id", 6}, {"name", "منى"}, {"email", ""}, {"branch_id", 2}, {"visibility", 0}},
                                  {{"id", 7}, {"name", "يوسف"}}});

  void open() { QVERIFY(showScreen([&] { return !screen->branchesLoading(); })); }
  int loads() { return server->count("GET", "/v1/store/staff-users"); }
  QLabel* rowLabel(const QString& user, const char* name) {
    for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("cardName")))
      if (label->isVisible() && label->text() == user)
        for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
          if (auto* l = p->findChild<QLabel*>(QString::fromLatin1(name))) return l;
    return nullptr;
  }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/staff-users", ok(users));
    setAnswer(*server, "GET", "/v1/store/branches", ok(kBranches));
  }
  void cleanup() { closeAll(); }

  void rowsShowBranchEmailAndVisibility() {
    open();
    QCOMPARE(server->requestsTo("GET", "/v1/store/staff-users").first().rawQuery, QStringLiteral("q="));
    QCOMPARE(rowLabel("أحمد", "userBranch")->text(), QStringLiteral("الفرع: الرئيسي"));
    QCOMPARE(rowLabel("منى", "userBranch")->text(), QStringLiteral("الفرع: غير محدد"));
    QCOMPARE(rowLabel("منى", "userEmail")->text(), QStringLiteral("-"));
    QCOMPARE(rowLabel("منى", "visibilityPill")->text(), QStringLiteral("مخفي"));
    QCOMPARE(rowLabel("يوسف", "visibilityPill")->text(), QStringLiteral("مرئي"));
  }

  // One request per keystroke with the text of that moment; the box keeps its focus meanwhile.
  void searchEveryKeystrokeUntrimmed() {
    open();
    QLineEdit* search = screen->searchField();
    search->setFocus();
    QTest::keyClicks(search, "ab ");
    QVERIFY(testutil::waitUntil([&] { return loads() == 4 && !screen->loading(); }));
    // The keystrokes' requests are out together and may reach the server in any order.
    QStringList sent;
    for (const RecordedRequest& r : server->requestsTo("GET", "/v1/store/staff-users"))
      sent << r.query.queryItemValue("q", QUrl::FullyDecoded);
    QVERIFY(sent.contains(QStringLiteral("a")));
    QVERIFY(sent.contains(QStringLiteral("ab ")));
    QVERIFY(search->isVisible());

    setAnswer(*server, "GET", "/v1/store/staff-users", {{"status", false}, {"data", users}});
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 5 && !screen->loading(); }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/staff-users").last().query.queryItemValue("q"), QStringLiteral("ab"));
    // A silent refusal is still a failed load: the retry panel, not "no staff".
    QVERIFY(!testutil::hasText(screen, "لا يوجد موظفون حالياً"));
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  void newUserNeedsPasswordAndSendsItTrimmed() {
    open();
    setAnswer(*server, "POST", "/v1/store/staff-users", {{"status", true}});
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = openForm<StaffUserForm>();
    QVERIFY(form);
    QLineEdit* password = form->findChild<QLineEdit*>("passwordField");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    testutil::findField(form, "اسم الموظف")->setText(" ليلى ");
    testutil::findField(form, "البريد الإلكتروني")->setText(" l@x.test ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "مطلوب"));
    QCOMPARE(server->count("POST", "/v1/store/staff-users"), 0);
    password->setText("  s3cret99 ");
    // Picker: "بدون تحديد" then the branches with a numeric id.
    QComboBox* picker = form->branchBox();
    QCOMPARE(picker->currentText(), QStringLiteral("بدون تحديد"));
    QCOMPARE(picker->count(), 3);
    testutil::choose(picker, 2);
    form->findChild<QCheckBox*>("visibleSwitch")->setChecked(false);
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/staff-users"));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/staff-users").first()),
             QStringLiteral(R"({"name":"ليلى","email":"l@x.test","branch_id":2,"visibility":0,"password":"s3cret99"})"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 3; }));  // the create's list read, then the reload
    QVERIFY(testutil::toastTexts().contains("تم الحفظ"));
  }

  // Editing: a blank password is left out, a bare branch_id is preselected and sent back.
  void editWithoutPasswordKeepsBranch() {
    open();
    setAnswer(*server, "PUT", "/v1/store/staff-users/6", {{"status", false}});
    QVERIFY(trigger(screen, "منى", "تعديل"));
    auto* form = openForm<StaffUserForm>();
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, "كلمة المرور (اختياري)"));
    QCOMPARE(form->branchBox()->currentText(), QStringLiteral("فرع جدة"));
    form->findChild<QLineEdit*>("passwordField")->setText("   ");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::hasText(form, "مطلوب"));  // her e-mail is empty
    testutil::findField(form, "البريد الإلكتروني")->setText("m@x.test");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/staff-users/6"));
    QCOMPARE(body(server->requestsTo("PUT", "/v1/store/staff-users/6").first()),
             QStringLiteral(R"({"name":"منى","email":"m@x.test","branch_id":2,"visibility":0})"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("⚠️ فشل الحفظ"); }));
    QVERIFY(form->isVisible());  // the sheet stays with what was typed

    // Its header's close button closes it without saving.
    QVERIFY(testutil::hasText(form, "تعديل موظف"));
    QPointer<StaffUserForm> closing(form);
    testutil::click(form->findChild<QAbstractButton*>("sheetClose"));
    QVERIFY(testutil::waitUntil([&] { return !closing || !closing->isVisible(); }));
    QCOMPARE(server->count("PUT", "/v1/store/staff-users/6"), 1);

    // With the branch list missing, the user's branch shows a hint and travels unchanged.
    setAnswer(*server, "GET", "/v1/store/branches", {{"status", false}});
    window.reset();
    open();
    QVERIFY(trigger(screen, "منى", "تعديل"));
    form = openForm<StaffUserForm>();
    QCOMPARE(form->branchBox()->currentText(), QStringLiteral("اختر الفرع (اختياري)"));
    QCOMPARE(form->branchId(), std::optional<qint64>(2));
  }

  // A branch id of 12.5 or 0 is no branch: never cut to another branch's id, never a choice.
  void branchIdThatIsNoIdIsNoBranch() {
    Json branches = kBranches;
    branches.push_back({{"id", 2.5}, {"name", "فرع كسري"}});
    branches.push_back({{"id", 0}, {"name", "فرع صفر"}});
    setAnswer(*server, "GET", "/v1/store/branches", ok(branches));
    setAnswer(*server, "GET", "/v1/store/staff-users",
              ok(Json::array({{{"id", 8}, {"name", "سارة"}, {"email", "s@x.test"}, {"branch", {{"id", 1.5}, {"name", "؟"}}}},
                              {{"id", 9}, {"name", "هالة"}, {"email", "h@x.test"}, {"branch_id", 0}}})));
    open();
    for (const char* user : {"سارة", "هالة"}) {
      QVERIFY(trigger(screen, user, "تعديل"));
      auto* form = openForm<StaffUserForm>();
      QVERIFY(form);
      QCOMPARE(form->branchId(), std::nullopt);
      QComboBox* picker = form->branchBox();
      QCOMPARE(picker->currentText(), QStringLiteral("بدون تحديد"));
      QCOMPARE(picker->count(), 3);  // "بدون تحديد" and the two branches with an id
      QPointer<StaffUserForm> closing(form);
      testutil::click(form->findChild<QAbstractButton*>("sheetClose"));
      QVERIFY(testutil::waitUntil([&] { return !closing || !closing->isVisible(); }));
    }
  }

  // A row that gives the user's branch only as its `branch` object still shows every value an edit
  // sent: an edit whose answer never came is found there, and the sheet closes.
  void unansweredEditIsFoundThroughTheBranchObject() {
    open();
    QVERIFY(trigger(screen, "أحمد", "تعديل"));
    auto* form = openForm<StaffUserForm>();
    QVERIFY(form);
    QPointer<StaffUserForm> held(form);
    testutil::findField(form, "اسم الموظف")->setText(QStringLiteral("أحمد علي"));
    ApiClient::setTimeouts(1500);
    server->defer("PUT", "/v1/store/staff-users/5");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(testutil::waitUntil([&] { return held && !held->saving() && held->outcomeUnknown(); }, 10000));
    ApiClient::setTimeouts(20000);
    // The server stored it after all.
    Json stored = users;
    stored[0]["name"] = "أحمد علي";
    setAnswer(*server, "GET", "/v1/store/staff-users", ok(stored));
    testutil::click(held->checkButton());
    QVERIFY(testutil::waitUntil([&] { return !held || !held->isVisible(); }));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    server->releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
  }

  void deleteConfirmsWithTitle() {
    open();
    setAnswer(*server, "DELETE", "/v1/store/staff-users/5", {{"status", true}});
    QVERIFY(trigger(screen, "أحمد", "حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog && testutil::hasText(dialog, "تأكيد الحذف") && testutil::hasText(dialog, "هل تريد حذف هذا الموظف؟"));
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return loads() == 2; }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم حذف الموظف"});
  }
};

KESTROVA_TEST(BranchesTest)
KESTROVA_TEST(StaffUsersTest)
#include "branches_staff_test.moc"
