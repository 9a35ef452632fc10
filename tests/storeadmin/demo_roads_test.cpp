// The branches and staff roads against the demo backend: a new branch saved and listed, the
// switch moving the server's working branch (the profile follows), a staff user created,
// refused for a taken e-mail, found by search and deleted. Then the writes of these screens held
// by the backend past the client's time-out and stored late: the switches, a delete and the
// branch switch.

#include "storeadmin_fixture.h"

#include "core/api_client.h"
#include "features/store/advertisements_screen.h"
#include "features/store/branch_form_screen.h"
#include "features/store/branches_screen.h"
#include "features/store/faqs_screen.h"
#include "features/store/payment_types_screen.h"
#include "features/store/staff_users_screen.h"
#include "features/store/store_pages_screen.h"
#include "features/store/vats_screen.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/leave_guard.h"
#include "ui/ui_components.h"
#include "ui/kit/write_road.h"
#include "support/demo_backend.h"
#include "support/earlier_write_panel.h"
#include "support/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <functional>
#include <QLineEdit>
#include <QToolButton>

using namespace admintest;
using namespace satest;

namespace {
std::optional<qint64> profileBranch() {
  std::optional<qint64> id;
  bool done = false;
  auto run = [&]() -> QCoro::Task<> {
    auto client = ApiClient::getClient();
    const ApiResult r = co_await client->get(QStringLiteral("/v1/store/profile"));
    if (r.ok()) id = lenient::integerOrNone(json::at(json::at(r.response().body, "data"), "active_branch_id"));
    done = true;
  };
  run();
  testutil::held(testutil::waitUntil([&] { return done; }), "the profile read");
  return id;
}

// The row `id` of the list GET `path` answers (under data, or data.data), or null; read through
// the app's client.
Json serverRow(const QString& path, qint64 id) {
  Json row;
  bool done = false;
  auto run = [&]() -> QCoro::Task<> {
    auto client = ApiClient::getClient();
    const ApiResult r = co_await client->get(path);
    if (r.ok()) {
      Json rows = json::at(r.response().body, "data");
      if (rows.is_object()) rows = json::at(rows, "data");
      if (rows.is_array())
        for (const Json& one : rows)
          if (kit::idOf(one) == id) row = one;
    }
    done = true;
  };
  run();
  testutil::held(testutil::waitUntil([&] { return done; }), "the list read");
  return row;
}
bool serverFlag(const QString& path, qint64 id, const char* key) { return lenient::flag(json::at(serverRow(path, id), key)); }

// The switch on the card titled `title`.
QCheckBox* cardSwitch(QWidget* root, const QString& title) {
  for (QWidget* name : root->findChildren<QWidget*>(QStringLiteral("cardName")))
    if (name->isVisible() && name->property("text").toString() == title)
      for (QWidget* p = name->parentWidget(); p; p = p->parentWidget())
        if (auto* s = p->findChild<QCheckBox*>(QStringLiteral("activeSwitch"))) return s;
  return nullptr;
}

// One write of these screens, as a user makes it.
struct Road {
  QString fault;                                   // the backend holds this write, then stores it
  std::function<QWidget*()> open;                  // the screen, loaded
  std::function<bool(QWidget*)> press;             // the user's press (false: nothing to press)
  bool confirms = false;                           // a delete asks its own question first
  std::function<bool()> meant;                     // the server holds what the user meant
  std::function<bool(QWidget*)> shown;             // the screen shows it
  QString foundNotice = kit::unknown::landedNotice();
};

// Ends the backend's faults (and what they hold) however the test ends.
struct EndFaults {
  DemoBackend& backend;
  ~EndFaults() { backend.endFaults(); }
};

template <typename Screen>
Screen* loaded(testutil::PageWindow& window) {
  auto* screen = new Screen;
  window.nav->replaceAll(screen);
  testutil::held(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
  return screen;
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
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && screen->rows().size() >= 4; }));
    const int before = int(screen->rows().size());

    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<BranchFormScreen*>(window.nav->top()); }));
    auto* form = qobject_cast<BranchFormScreen*>(window.nav->top());
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    testutil::findField(form, "اسم الفرع")->setText("فرع الخبر");
    testutil::findField(form, "الهاتف")->setText("0131112222");
    testutil::findField(form, "الرصيد الافتتاحي")->setText("3000");
    testutil::click(testutil::findButton(form, "حفظ الفرع"));
    QVERIFY(testutil::waitUntil([&] { return window.nav->top() == screen; }));
    QVERIFY(testutil::waitUntil([&] { return int(screen->rows().size()) == before + 1 && !screen->loading(); }));
    QVERIFY(testutil::hasText(screen, "فرع الخبر"));
    QVERIFY(testutil::hasText(screen, "الرصيد: 3000"));

    const std::optional<qint64> newId = kit::idOf(screen->rows().back());
    QVERIFY(newId);
    QVERIFY(trigger(screen, "فرع الخبر", "تبديل للفرع"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم تبديل الفرع"); }));
    QCOMPARE(profileBranch(), newId);
  }

  void staffRoad() {
    Window window;
    auto* screen = new StaffUsersScreen;
    window.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty() && !screen->branches().empty(); }));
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
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastKinds().first(), false);
    QVERIFY(form->isVisible());

    testutil::findField(form, "البريد الإلكتروني")->setText("salman@kestrova.test");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return int(screen->rows().size()) == before + 1 && !screen->loading(); }));
    QVERIFY(testutil::hasText(screen, "salman@kestrova.test"));
    QVERIFY(testutil::hasText(screen, "الفرع: " + json::text(json::at(json::at(screen->branches(), 1), "name"))));

    QTest::keyClicks(screen->searchField(), "salman");
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 1 && !screen->loading(); }));
    QVERIFY(trigger(screen, "سلمان", "حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return screen->rows().empty() && !screen->loading(); }));
    QVERIFY(testutil::toastTexts().contains("تم حذف الموظف"));
  }

  // Each write held past the client's time-out and stored late. The road reads again and marks
  // the outcome unknown; a press before the write lands waits, showing the seconds left ("إيقاف
  // الانتظار" sends nothing); the natural retry after it landed finds it with its first read, says
  // so and sends nothing; the server holds what was meant once, and the screen shows it.
  void lateWrites_data() {
    QTest::addColumn<int>("road");
    const char* names[] = {"faq switch", "advertisement switch", "store page switch", "payment type status", "vat status",
                           "faq delete", "branch switch"};
    for (int i = 0; i < 7; ++i) QTest::newRow(names[i]) << i;
  }
  void lateWrites() {
    QFETCH(int, road);
    const QString faq = QStringLiteral("كم تستغرق مدة التوصيل؟");
    const QString ad = QStringLiteral("تخفيضات نهاية الموسم حتى 50%");
    const QString page = QStringLiteral("سياسة الاسترجاع");
    auto flip = [](const QString& title) { return [title](QWidget* s) { QCheckBox* b = cardSwitch(s, title); if (b) b->click(); return b != nullptr; }; };
    auto item = [](const QString& card, const QString& entry) { return [card, entry](QWidget* s) { return trigger(s, card, entry); }; };
    auto off = [](const QString& title) { return [title](QWidget* s) { QCheckBox* b = cardSwitch(s, title); return b && !b->isChecked(); }; };
    Window window;
    const QList<Road> roads = {
        {"PATCH /v1/store/faqs hold", [&] { return loaded<FaqsScreen>(window); }, flip(faq), false,
         [] { return !serverFlag("/v1/store/faqs", 2, "status"); }, off(faq)},
        {"PATCH /v1/store/ads hold", [&] { return loaded<AdvertisementsScreen>(window); }, flip(ad), false,
         [] { return !serverFlag("/v1/store/ads", 1, "status"); }, off(ad)},
        {"PATCH /v1/store/pages hold", [&] { return loaded<StorePagesScreen>(window); }, flip(page), false,
         [] { return !serverFlag("/v1/store/pages", 2, "is_active"); }, off(page)},
        {"POST /v1/store/payment-types/status hold", [&] { return loaded<PaymentTypesScreen>(window); },
         item("بطاقة مدى", "تعطيل"), false, [] { return !serverFlag("/v1/store/payment-types", 2, "status"); },
         [](QWidget* s) { return menuTexts(menuOf(s, "بطاقة مدى")).contains("تفعيل"); }},
        {"POST /v1/store/vats/status hold", [&] { return loaded<VatsScreen>(window); }, item("ضريبة مخفضة", "تعطيل"), false,
         [] { return !serverFlag("/v1/store/vats", 2, "status"); },
         [](QWidget* s) { return menuTexts(menuOf(s, "ضريبة مخفضة")).contains("تفعيل"); }},
        {"DELETE /v1/store/faqs hold", [&] { return loaded<FaqsScreen>(window); }, item("هل يمكنني إرجاع المنتج؟", "حذف"), true,
         [] { return serverRow("/v1/store/faqs", 3).is_null(); },
         [](QWidget* s) { return !testutil::hasText(s, "هل يمكنني إرجاع المنتج؟"); }, kit::unknown::goneNotice()},
        {"POST /v1/store/branches/switch hold", [&] { return loaded<BranchesScreen>(window); }, item("فرع الدمام", "تبديل للفرع"),
         false, [] { return profileBranch() == 3; }, [](QWidget* s) { return !kit::anyUnknown(s); }},
    };
    const Road& r = roads.at(road);
    QWidget* screen = r.open();
    QVERIFY(screen);
    QVERIFY(!r.meant());
    auto pressOnce = [&] {
      if (!r.press(screen)) return false;
      return !r.confirms || testutil::answerConfirm("تأكيد");
    };

    QVERIFY(backend.setFaults({r.fault}));
    const QString write = r.fault.section(QLatin1Char(' '), 0, 1);
    const int writes = backend.writesTo(write);
    // Long enough for a loaded machine to send the body, and for the presses below to come while
    // the write may still arrive. The backend holds the write until the test lets it go, so how
    // slow the machine is never decides which comes first.
    ApiClient::setTimeouts(3000);
    const EndFaults restore{backend};
    testutil::clearToasts();
    QVERIFY(pressOnce());
    // No answer in time: read again before the write landed, and marked unknown.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::changeNote()); }));
    QVERIFY(kit::anyUnknown(screen));
    QVERIFY(!r.meant());

    // A press meanwhile waits, with the seconds left; stopping sends nothing.
    QVERIFY(pressOnce());
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY2(testutil::earlierWriteSeconds() > 0, qPrintable(testutil::earlierWriteText()));
    QVERIFY(testutil::stopWaiting());
    QCOMPARE(backend.writesTo(write), writes + 1);
    QVERIFY(kit::anyUnknown(screen));

    // The held write lands, with no fault left to hold a second one.
    QVERIFY2(backend.storeTheHeldWrite(), "the write did not reach the server once before the client gave up");
    QVERIFY(testutil::waitUntil([&] { return r.meant(); }));

    // The natural retry: the read finds it there; nothing is asked, nothing sent.
    testutil::clearToasts();
    QVERIFY(pressOnce());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(r.foundNotice); }));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::waitUntil([&] { return r.shown(screen); }));
    QVERIFY(!kit::anyUnknown(screen));
    QVERIFY(r.meant());
    QCOMPARE(backend.writesTo(write), writes + 1);
  }

  // An edit held past the client's time-out, left by "تجاهل": the list reads again and marks the
  // record; the same edit opened anew waits while the first may still arrive (stopping sends
  // nothing); the first landing during the wait ends it, the user is told, nothing more goes, and
  // the list shows it without the mark.
  void editLeftUnanswered() {
    Window window;
    auto* screen = loaded<StorePagesScreen>(window);
    auto* page = screen->findChild<kit::ListPage*>();
    const QString title = QStringLiteral("سياسة الاسترجاع");
    const QString changed = QStringLiteral("سياسة الاسترجاع والاستبدال");
    const qint64 id = 2;
    const auto onServer = [] { return json::text(json::at(serverRow("/v1/store/pages", 2), "title")); };
    const auto edit = [&](const QString& shown) -> QPointer<kit::FormHost> {
      QToolButton* button = nullptr;
      for (QWidget* name : screen->findChildren<QWidget*>(QStringLiteral("cardName")))
        if (name->isVisible() && name->property("text").toString() == shown)
          for (QWidget* p = name->parentWidget(); p && !button; p = p->parentWidget())
            button = p->findChild<QToolButton*>(QStringLiteral("editButton"));
      if (!button) return nullptr;
      testutil::click(button);
      QPointer<kit::FormHost> form;
      if (!testutil::waitUntil([&] {
            for (QWidget* w : QApplication::allWidgets())
              if (auto* f = qobject_cast<kit::FormHost*>(w); f && f->isVisible() && f->loaded()) form = f;
            return form != nullptr;
          }))
        return nullptr;
      QLineEdit* field = form->findChild<QLineEdit*>(QStringLiteral("العنوان"));
      field->selectAll();
      testutil::typeText(field, changed);
      return form;
    };
    QVERIFY(backend.setFaults({QStringLiteral("PUT /v1/store/pages/2 hold")}));
    // Long enough for the form to be left and opened again while the first may still arrive.
    ApiClient::setTimeouts(3000);
    const EndFaults restore{backend};

    QPointer<kit::FormHost> form = edit(title);
    QVERIFY(form);
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }));
    // Left by the sheet's backdrop: the question says the change may still arrive.
    QTest::mouseClick(BottomSheet::of(form), Qt::LeftButton, {}, QPoint(5, 5));
    QWidget* ask = testutil::waitConfirm();
    QVERIFY(ask && testutil::hasText(ask, kLeaveUnknownText));
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(testutil::waitUntil([&] { return !form || !form->isVisible(); }));
    // The list reads again and marks the page.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && kit::rowUnknown(page, id); }));
    QCOMPARE(onServer(), title);
    QVERIFY(backend.setFaults({QStringLiteral("PUT /v1/store/pages/2 false")}));

    // The same edit again, before the first landed: it waits, and stopping sends nothing and
    // keeps what was typed.
    const int writes = backend.writesTo(QStringLiteral("PUT /v1/store/pages/2"));
    form = edit(title);
    QVERIFY(form);
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY(testutil::earlierWriteSeconds() > 0);
    QVERIFY(testutil::stopWaiting());
    QVERIFY(testutil::waitUntil([&] { return form && !form->saving(); }));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("العنوان"))->text(), changed);

    // Saved again: it waits, and the first landing meanwhile ends the wait; nothing goes.
    testutil::clearToasts();
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY(backend.release());
    QVERIFY(testutil::waitUntil([&] { return onServer() == changed; }));
    QVERIFY(testutil::waitUntil([&] { return !form || !form->isVisible(); }));
    QVERIFY(!testutil::shownEarlierWritePanel());
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    QCOMPARE(backend.writesTo(QStringLiteral("PUT /v1/store/pages/2")), writes);
    QVERIFY(!testutil::toastKinds().contains(false));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !kit::rowUnknown(page, id) && testutil::hasText(screen, changed); }));
    QCOMPARE(onServer(), changed);
  }

  // Every row's switch of a status list posts to one path, yet each row is a target of its own:
  // another row's answer neither waits on, nor settles, one whose answer never came.
  void rowsOfAStatusListAreTargetsOfTheirOwn() {
    Window window;
    auto* screen = loaded<PaymentTypesScreen>(window);
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(backend.setFaults({QStringLiteral("POST /v1/store/payment-types/status hold")}));
    ApiClient::setTimeouts(1500);
    const EndFaults restore{backend};
    testutil::clearToasts();
    QVERIFY(trigger(screen, "تحويل بنكي", "تعطيل"));
    QVERIFY(testutil::waitUntil([&] { return kit::rowUnknown(page, 3) && !screen->loading(); }));
    // Another row goes at once, unasked, and its answer leaves the first one marked.
    QVERIFY(backend.setFaults({}));
    QVERIFY(trigger(screen, "محفظة إلكترونية", "تعطيل"));
    QVERIFY(!testutil::shownConfirm(500));
    QVERIFY(testutil::waitUntil([&] { return !serverFlag("/v1/store/payment-types", 5, "status") && !screen->loading(); }));
    QVERIFY(kit::rowUnknown(page, 3));
    QVERIFY(!kit::rowUnknown(page, 5));
    QVERIFY(serverFlag("/v1/store/payment-types", 3, "status"));

    QVERIFY(backend.release());
    QVERIFY(testutil::waitUntil([&] { return !serverFlag("/v1/store/payment-types", 3, "status"); }));
    // The first row's natural press finds it landed and sends nothing more.
    testutil::clearToasts();
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    if (kit::rowUnknown(page, 3)) {
      QVERIFY(trigger(screen, "تحويل بنكي", "تعطيل"));
      QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::landedNotice()); }));
    }
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !kit::rowUnknown(page, 3); }));
    QVERIFY(!serverFlag("/v1/store/payment-types", 3, "status"));
    QVERIFY(!testutil::toastKinds().contains(false));
  }
};

KESTROVA_TEST(StoreAdminDemoTest)
#include "demo_roads_test.moc"
