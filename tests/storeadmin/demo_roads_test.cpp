// The branches and staff roads against the demo backend: a new branch saved and listed, the
// switch moving the server's working branch (the profile follows), a staff user created,
// refused for a taken e-mail, found by search and deleted.

#include "storeadmin_fixture.h"

#include "core/api_client.h"
#include "features/store/branch_form_screen.h"
#include "features/store/branches_screen.h"
#include "features/store/staff_users_screen.h"
#include "support/demo_backend.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QLineEdit>

using namespace admintest;
using namespace satest;

namespace {
std::optional<qint64> profileBranch() {
  std::optional<qint64> id;
  bool done = false;
  auto run = [&]() -> QCoro::Task<> {
    auto client = ApiClient::getClient();
    const ApiResult r = co_await client->get(QStringLiteral("/v1/store/profile"));
    if (r.ok()) id = lenient::n2(json::at(json::at(r.response().body, "data"), "active_branch_id"));
    done = true;
  };
  run();
  testutil::waitUntil([&] { return done; }, 10000);
  return id;
}
}  // namespace

class StoreAdminDemoTest : public QObject {
  Q_OBJECT
  DemoBackend backend;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(backend.start(), DemoBackend::kNotStarted);
    QVERIFY(backend.signInAfresh());
  }
  // Let answers still under way arrive before the backend and the app go.
  void cleanupTestCase() { QVERIFY(testutil::answersHandled()); }

  void branchesRoad() {
    Window window;
    auto* screen = new BranchesScreen;
    window.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && screen->rows().size() >= 4; }, 10000));
    const int before = int(screen->rows().size());

    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<BranchFormScreen*>(window.nav->top()); }));
    auto* form = qobject_cast<BranchFormScreen*>(window.nav->top());
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    testutil::findField(form, "اسم الفرع")->setText("فرع الخبر");
    testutil::findField(form, "الهاتف")->setText("0131112222");
    testutil::findField(form, "الرصيد الافتتاحي")->setText("3000");
    testutil::click(testutil::findButton(form, "حفظ الفرع"));
    QVERIFY(testutil::waitUntil([&] { return window.nav->top() == screen; }, 10000));
    QVERIFY(testutil::waitUntil([&] { return int(screen->rows().size()) == before + 1 && !screen->loading(); }, 10000));
    QVERIFY(testutil::hasText(screen, "فرع الخبر"));
    QVERIFY(testutil::hasText(screen, "الرصيد: 3000"));

    const std::optional<qint64> newId = kit::idOf(screen->rows().back());
    QVERIFY(newId);
    QVERIFY(trigger(screen, "فرع الخبر", "تبديل للفرع"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم تبديل الفرع"); }, 10000));
    QCOMPARE(profileBranch(), newId);
  }

  void staffRoad() {
    Window window;
    auto* screen = new StaffUsersScreen;
    window.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty() && !screen->branches().empty(); }, 10000));
    const int before = int(screen->rows().size());

    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = openForm<StaffUserForm>();
    QVERIFY(form);
    testutil::findField(form, "اسم الموظف")->setText("سلمان");
    testutil::findField(form, "البريد الإلكتروني")->setText("ahmed@kestrova.test");  // taken
    form->findChild<QLineEdit*>("passwordField")->setText("pass12345");
    testutil::choose(form->branchBox(), 2);
    testutil::clearToasts();
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }, 10000));
    QCOMPARE(testutil::toastKinds().first(), false);
    QVERIFY(form->isVisible());

    testutil::findField(form, "البريد الإلكتروني")->setText("salman@kestrova.test");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return int(screen->rows().size()) == before + 1 && !screen->loading(); }, 10000));
    QVERIFY(testutil::hasText(screen, "salman@kestrova.test"));
    QVERIFY(testutil::hasText(screen, "الفرع: " + json::text(json::at(json::at(screen->branches(), 1), "name"))));

    QTest::keyClicks(screen->searchField(), "salman");
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 1 && !screen->loading(); }, 10000));
    QVERIFY(trigger(screen, "سلمان", "حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return screen->rows().empty() && !screen->loading(); }, 10000));
    QVERIFY(testutil::toastTexts().contains("تم حذف الموظف"));
  }
};

KESTROVA_TEST(StoreAdminDemoTest)
#include "demo_roads_test.moc"
