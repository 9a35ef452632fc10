// The one leave check over every way out (back arrow, Escape from a field, sidebar, branch
// switch, window close) and what a screen holds (nothing, typed work, a save in flight), on a kit
// form, a feature's page form and an entry.

#include "core/api_client.h"
#include "features/shell/shell_registry.h"
#include "features/shell/shell_sidebar.h"
#include "features/shell/store_shell_erp.h"
#include "features/store/branch_form_screen.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace testutil;

namespace leavetest {

const QString kThingsPath = QStringLiteral("/v1/test/things");

// The smallest kit form: one field, saved with a POST.
class ThingForm final : public kit::FormHost {
 public:
  explicit ThingForm(Shown shown = Shown::Page) : FormHost(shown, texts()) { fields()->addWidget(m_name = new LabeledField(QStringLiteral("الاسم"))); }

 protected:
  std::optional<ApiRequest> saveRequest() override {
    return kit::request("POST", kThingsPath, Json{{"name", m_name->text().toStdString()}});
  }

 private:
  static kit::FormTexts texts() {
    kit::FormTexts t;
    t.title = QStringLiteral("شيء");
    return t;
  }
  LabeledField* m_name = nullptr;
};

// An entry: its work is what was typed in its field; its save is the session's.
QWidget* entryScreen() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("leaveEntry"));
  auto* column = new QVBoxLayout(w);
  column->addWidget(new AppBar(w, QStringLiteral("فاتورة")));
  auto* field = new QLineEdit;
  column->addWidget(field);
  auto* session = new EntrySession(w);
  session->unsavedWork = [field] { return !field->text().isEmpty(); };
  return w;
}

// A screen that declares nothing: a write it sends on the road holds it all the same.
QWidget* roadScreen() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("leaveRoad"));
  auto* column = new QVBoxLayout(w);
  column->addWidget(new AppBar(w, QStringLiteral("سجل")));
  column->addWidget(new QLineEdit);
  return w;
}

QWidget* build(const QString& kind) {
  if (kind == QLatin1String("kit")) return new ThingForm;
  if (kind == QLatin1String("road")) return roadScreen();
  if (kind == QLatin1String("page")) return new BranchFormScreen;
  return entryScreen();
}

QWidget* plainProbe(const QString& key) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("probe_") + key);
  auto* field = new QLineEdit(w);
  field->setObjectName(QStringLiteral("probeField"));
  return w;
}

struct Fixture {
  TestServer server;
  Navigator nav;
  QPointer<StoreShellERP> shell;
  Fixture() {
    resetApp(&server);
    ApiClient::setBaseUrl(server.apiUrl());
    server.onJson("GET", "/v1/store/profile", Json{{"data", Json::object()}});
    server.onJson("GET", "/v1/store/branches", Json{{"data", Json::array()}});
    // The list a new thing is read in just before it goes.
    server.onJson("GET", kThingsPath, Json{{"data", Json::array()}});
    shell = testutil::showPage(nav, {1280, 800}, new StoreShellERP(0));
    QCoreApplication::processEvents();
  }
  QAbstractButton* tile(const QString& name) {
    auto* bar = shell->findChild<ShellSidebar*>(QStringLiteral("shellSidebar"));
    return bar ? bar->findChild<QAbstractButton*>(name) : nullptr;
  }
};

}  // namespace leavetest

using namespace leavetest;

class LeaveTests : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    ShellRegistry::registerScreen(QStringLiteral("orders"), [] { return plainProbe(QStringLiteral("orders")); });
    ShellRegistry::registerScreen(QStringLiteral("sale_report"), [] { return plainProbe(QStringLiteral("sale_report")); });
  }

  void everyWayOutPassesTheCheck_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("state");
    for (const char* screen : {"kit", "page", "entry"})
      for (const char* way : {"back", "escape", "sidebar", "branch", "close"})
        for (const char* state : {"untouched", "typed", "saving"})
          QTest::addRow("%s %s %s", screen, way, state) << screen << way << state;
    for (const char* way : {"back", "escape", "sidebar", "branch", "close"})
      QTest::addRow("road %s saving", way) << "road" << way << "saving";
  }
  void everyWayOutPassesTheCheck() {
    QFETCH(QString, screen);
    QFETCH(QString, way);
    QFETCH(QString, state);
    cleanup();
    ShellRegistry::registerScreen(QStringLiteral("orders"), [screen] { return build(screen); });
    Fixture f;
    const bool pushed = way == QLatin1String("back") || way == QLatin1String("escape");
    QPointer<QWidget> shown;
    if (pushed) {
      shown = build(screen);
      f.nav.pushPage(shown);
      QVERIFY(waitUntil([&] { return f.nav.depth() == 2; }));
    } else {
      click(f.tile(QStringLiteral("entry_orders")));
      QCOMPARE(f.shell->contentKey(), QStringLiteral("orders"));
      shown = f.shell->contentWidget();
    }
    auto* form = qobject_cast<kit::FormHost*>(shown.data());
    if (form) QVERIFY(waitUntil([&] { return form->loaded(); }));
    QLineEdit* field = shown->findChildren<QLineEdit*>().value(0);
    QVERIFY(field);
    field->setFocus();

    if (state != QLatin1String("untouched")) QTest::keyClicks(field, QStringLiteral("w12"));
    if (state == QLatin1String("saving")) {
      if (form) {
        f.server.defer("POST", form->inherits("BranchFormScreen") ? QStringLiteral("/v1/store/branches") : kThingsPath);
        click(form->saveButton());
        QVERIFY(waitUntil([&] { return f.server.deferredCount() == 1; }));
        QVERIFY(form->saving());
      } else if (screen == QLatin1String("road")) {
        f.server.defer("POST", kThingsPath);
        QCoro::connect(kit::send(field, kit::request("POST", kThingsPath, Json{{"name", "w12"}}),
                                 kit::Reread::nothingShown(kit::Change::Action)),
                       &f.nav, [](const kit::Sent&) {});
        QVERIFY(waitUntil([&] { return f.server.deferredCount() == 1; }));
      } else {
        QVERIFY(entrySessionOf(shown)->begin());
      }
    }

    f.server.onJson("POST", "/v1/store/profile/switch", Json{{"data", Json{{"active_branch_id", 2}}}});
    auto wayOut = [&] {
      if (way == QLatin1String("back")) click(shown->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
      // A form's fields are off while it saves: Escape then comes from the page.
      else if (way == QLatin1String("escape")) QTest::keyClick(field->isEnabled() ? static_cast<QWidget*>(field) : shown.data(), Qt::Key_Escape);
      else if (way == QLatin1String("sidebar")) click(f.tile(QStringLiteral("entry_sale_report")));
      else if (way == QLatin1String("branch")) f.shell->switchBranch(2);
      else f.nav.close();
    };
    auto left = [&] {
      if (way == QLatin1String("close")) return !f.nav.isVisible();
      if (way == QLatin1String("sidebar")) return !shown && f.shell->contentKey() == QStringLiteral("sale_report");
      if (way == QLatin1String("branch")) return !shown && f.shell->contentWidget() != nullptr;
      return !shown && f.nav.depth() == 1;
    };
    const QString question = screen == QLatin1String("entry") ? QStringLiteral("تجاهل الفاتورة الحالية؟")
                                                              : QStringLiteral("تجاهل التغييرات غير المحفوظة؟");

    if (state == QLatin1String("untouched")) {
      wayOut();
      QVERIFY(waitUntil(left));
      QVERIFY(!visibleConfirm());
      return;
    }

    if (state == QLatin1String("typed")) {
      wayOut();
      QDialog* ask = waitConfirm();
      QVERIFY(ask);
      QVERIFY(hasText(ask, question));
      QVERIFY(answerConfirm(QStringLiteral("إلغاء")));  // stays where it was, with what was typed
      QVERIFY(answersHandled());
      QVERIFY(shown && shown->isVisible());
      QVERIFY(!left());
      QCOMPARE(field->text(), QStringLiteral("w12"));
      wayOut();
      QVERIFY(answerConfirm(QStringLiteral("تجاهل")));
      QVERIFY(waitUntil(left));
      return;
    }

    // A save in flight: the way out waits for its answer without a question.
    wayOut();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QVERIFY(shown && shown->isVisible());
    QVERIFY(!left());
    QVERIFY(!visibleConfirm());
    if (form || screen == QLatin1String("road")) {
      // Saved: the form closes with its notice, and nothing is left to ask about.
      f.server.release(ScriptedAnswer::json(Json{{"status", true}, {"message", "تم"}, {"data", Json::object()}}));
      QVERIFY(waitUntil(left));
      QVERIFY(!visibleConfirm());
    } else {
      // The entry's work is still there once its save has ended: now the question comes.
      entrySessionOf(shown)->end();
      QDialog* ask = waitConfirm();
      QVERIFY(ask && hasText(ask, question));
      QVERIFY(answerConfirm(QStringLiteral("تجاهل")));
      QVERIFY(waitUntil(left));
    }
  }

  // A sheet over the shell: Tab goes round its own controls, never to the sidebar behind it. The
  // sidebar beside it stays live: a pick there, clicked where the user sees it, first passes the
  // sheet's leave check and closes it, then is carried out, so no sheet stays open over another
  // screen and no pick is lost.
  void sheetsGoWithTheirScreen() {
    cleanup();
    Fixture f;
    click(f.tile(QStringLiteral("entry_orders")));
    const auto openSheet = [&](bool* closed) {
      auto* form = new ThingForm(kit::FormHost::Shown::Sheet);
      QCoro::connect(kit::openForm(f.shell->contentWidget(), form), &f.nav, [closed](bool) { *closed = true; });
      return waitUntil([&] { return form->loaded() && form->isVisible(); }) ? form : nullptr;
    };
    // As the pointer hits it, its section open and the tile scrolled into view: whatever stands
    // over the tile takes the click.
    const auto pick = [&](const QString& entry) {
      for (const ShellSection& section : f.shell->sections())
        for (const ShellItem& item : section.items)
          if (item.key == entry && !f.shell->isSectionOpen(section.key)) f.shell->toggleSection(section.key);
      QAbstractButton* t = f.tile(QStringLiteral("entry_") + entry);
      QVERIFY(waitUntil([t] { return t->isVisible(); }));
      for (QWidget* p = t->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(t);
      QWidget* window = f.nav.window();
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, t->mapTo(window, t->rect().center()));
    };

    // Nothing typed: the pick goes at once, the sheet with it.
    bool closed = false;
    QVERIFY(openSheet(&closed));
    pick(QStringLiteral("sale_report"));
    QVERIFY(waitUntil([&] { return closed && f.shell->contentKey() == QStringLiteral("sale_report"); }));
    QVERIFY(!visibleConfirm());
    click(f.tile(QStringLiteral("entry_orders")));
    QVERIFY(waitUntil([&] { return f.shell->contentKey() == QStringLiteral("orders"); }));

    closed = false;
    ThingForm* form = openSheet(&closed);
    QVERIFY(form);
    QLineEdit* field = form->findChild<QLineEdit*>();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ab"));
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
      QVERIFY(BottomSheet::of(QApplication::focusWidget()));
    }

    pick(QStringLiteral("sale_report"));
    QVERIFY(answerConfirm(QStringLiteral("إلغاء")));  // stays, with what was typed
    QVERIFY(answersHandled());
    QVERIFY(!closed && form->isVisible());
    QCOMPARE(f.shell->contentKey(), QStringLiteral("orders"));
    QCOMPARE(field->text(), QStringLiteral("ab"));

    pick(QStringLiteral("sale_report"));
    QVERIFY(answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return closed && f.shell->contentKey() == QStringLiteral("sale_report"); }));
    QVERIFY(BottomSheet::openOver(f.nav.window()).isEmpty());
  }

  // Escape on a pushed page while its save is out, in a window that holds its page stack as the
  // app's does: the form's fields turn off and the focus leaves them, so the key may reach the
  // window itself. It waits like the back arrow (the page stays and says why), then asks once the
  // save is refused and the typed work remains.
  void escapeDuringASaveWaitsThenAsks() {
    TestServer server;
    resetApp(&server);
    ApiClient::setBaseUrl(server.apiUrl());
    testutil::PageWindow window({900, 700});
    window.nav->replaceAll(new QWidget);
    auto* form = new ThingForm;
    window.nav->pushPage(form);
    QVERIFY(waitUntil([&] { return form->loaded(); }));
    window.widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.widget.get()));
    QLineEdit* field = form->findChild<QLineEdit*>();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("w12"));
    server.onJson("GET", kThingsPath, Json{{"data", Json::array()}});
    server.defer("POST", kThingsPath);
    click(form->saveButton());
    QVERIFY(waitUntil([&] { return server.deferredCount() == 1; }));
    QVERIFY(form->saving());
    // Where Qt sends the key: the focused widget, else the window.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    QVERIFY(waitUntil([&] {
      auto* waiting = window.widget->findChild<QLabel*>(QStringLiteral("leaveWaitNotice"));
      return waiting && waiting->isVisible();
    }));
    QCOMPARE(window.nav->depth(), 2);
    QVERIFY(!visibleConfirm());
    server.release(ScriptedAnswer::json(Json{{"status", false}, {"message", "مرفوض"}}));
    QDialog* ask = waitConfirm();
    QVERIFY(ask && hasText(ask, kDiscardChangesText));
    QVERIFY(answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.nav->depth() == 1; }));
  }

  // A branch switch over a screen whose save does not end waits as long as a way out does, then
  // asks; "مغادرة" switches, and the panel is built again without waiting on that save again.
  void branchSwitchAsksAfterTheBound() {
    cleanup();
    ShellRegistry::registerScreen(QStringLiteral("orders"), [] { return build(QStringLiteral("entry")); });
    Fixture f;
    click(f.tile(QStringLiteral("entry_orders")));
    QPointer<QWidget> shown = f.shell->contentWidget();
    QVERIFY(shown && entrySessionOf(shown)->begin());
    ApiClient::setTimeouts(500);  // a way out waits three of them, and no less than 3 s
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    f.server.onJson("POST", "/v1/store/profile/switch", Json{{"data", Json{{"active_branch_id", 2}}}});
    QElapsedTimer waited;
    waited.start();
    f.shell->switchBranch(2);
    QDialog* ask = waitConfirm(10000);
    QVERIFY(ask && hasText(ask, kLeaveUnknownText));
    QVERIFY(waited.elapsed() >= 2900);
    QCOMPARE(f.server.count("POST", "/v1/store/profile/switch"), 0);
    QVERIFY(answerConfirm(QStringLiteral("مغادرة")));
    QVERIFY(waitUntil([&] { return f.server.count("POST", "/v1/store/profile/switch") == 1 && !shown && f.shell->contentWidget(); }, 10000));
    QVERIFY(!visibleConfirm());
  }

  // Waiting for the saves of a screen about to be built again ends too: after as long as a way out
  // waits it asks, the waiting notice gone from under the question; "إلغاء" waits as long again,
  // "مغادرة" goes on without the answer.
  void waitForSavesAsksAfterTheBound() {
    std::unique_ptr<QWidget> screen(entryScreen());
    screen->resize(600, 400);
    screen->show();
    QVERIFY(entrySessionOf(screen.get())->begin());
    ApiClient::setTimeouts(500);
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    bool done = false, goOn = false;
    QCoro::connect(waitForSaves(screen.get()), screen.get(), [&](bool r) {
      done = true;
      goOn = r;
    });
    QVERIFY(waitConfirm(10000));
    const auto* waiting = screen->findChild<QLabel*>(QStringLiteral("leaveWaitNotice"));
    QVERIFY(!waiting || !waiting->isVisible());
    QVERIFY(answerConfirm(QStringLiteral("إلغاء"), 10000));
    QVERIFY(!done);
    QVERIFY(answerConfirm(QStringLiteral("مغادرة"), 10000));
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(goOn);
  }

  // The window closed over a form whose save went unanswered asks whether to leave anyway. A read
  // at the save's bound decides it while the question is open: the question goes and the close
  // goes on as for a decided save. Found stored, the form has closed and so does the window; not
  // stored, what was typed is the user's again and the close asks about that instead.
  void leaveQuestionFollowsTheDecision_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("found stored") << true;
    QTest::newRow("not stored") << false;
  }
  void leaveQuestionFollowsTheDecision() {
    QFETCH(bool, stored);
    TestServer server;
    resetApp(&server);
    ApiClient::setBaseUrl(server.apiUrl());
    ApiClient::setTimeouts(500);  // its bound is 3 s
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    testutil::PageWindow window({900, 700});
    window.nav->replaceAll(new QWidget);
    auto* form = new ThingForm;
    window.nav->pushPage(form);
    QVERIFY(waitUntil([&] { return form->loaded(); }));
    QTest::keyClicks(form->findChild<QLineEdit*>(), QStringLiteral("w12"));
    setAnswer(server, "GET", kThingsPath, Json{{"status", true}, {"data", Json::array()}});
    ScriptedAnswer hang;
    hang.hang = true;
    server.on("POST", kThingsPath, hang);
    click(form->saveButton());
    QVERIFY(waitUntil([&] { return form->outcomeUnknown() && !form->saving(); }, 10000));

    window.widget->close();
    QDialog* ask = waitConfirm();
    QVERIFY(ask && hasText(ask, kLeaveUnknownText));
    if (stored) setAnswer(server, "GET", kThingsPath, Json{{"status", true}, {"data", Json::array({Json{{"id", 7}, {"name", "w12"}}})}});
    QVERIFY2(waitUntil([&] { return !ask || !ask->isVisible(); }, kit::landingBoundMs() + 5000), "the question stays about a decided save");
    if (stored) {
      QVERIFY(waitUntil([&] { return !window.widget->isVisible(); }));
      QVERIFY(!visibleConfirm());
    } else {
      ask = waitConfirm();
      QVERIFY(ask && hasText(ask, kDiscardChangesText));
      QVERIFY(window.widget->isVisible());
      QVERIFY(answerConfirm(QStringLiteral("تجاهل")));
      QVERIFY(waitUntil([&] { return !window.widget->isVisible(); }));
    }
  }

  // The same on the sidebar over a screen with no form, whose create went unanswered while the way
  // out waited for it: once a read at the bound finds it stored, the question goes and the sidebar
  // opens what was picked.
  void sidebarQuestionFollowsTheDecision() {
    cleanup();
    ShellRegistry::registerScreen(QStringLiteral("orders"), [] { return build(QStringLiteral("road")); });
    Fixture f;
    ApiClient::setTimeouts(500);
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    click(f.tile(QStringLiteral("entry_orders")));
    QPointer<QWidget> shown = f.shell->contentWidget();
    QLineEdit* field = shown->findChild<QLineEdit*>();
    setAnswer(f.server, "GET", kThingsPath, Json{{"status", true}, {"data", Json::array()}});
    ScriptedAnswer hang;
    hang.hang = true;
    f.server.on("POST", kThingsPath, hang);
    kit::Reread create = kit::Reread::created(kThingsPath, QStringLiteral("w12"), [](const Json& row) { return json::text(json::at(row, "name")) == "w12"; });
    create.searchedIn(kit::ListQuery{kThingsPath, {}, {}});
    QCoro::connect(kit::send(field, kit::request("POST", kThingsPath, Json{{"name", "w12"}}), std::move(create)), &f.nav,
                   [](const kit::Sent&) {});
    QVERIFY(waitUntil([&] { return f.server.count("POST", kThingsPath) == 1; }));
    click(f.tile(QStringLiteral("entry_sale_report")));
    QDialog* ask = waitConfirm(10000);
    QVERIFY(ask && hasText(ask, kLeaveUnknownText));
    setAnswer(f.server, "GET", kThingsPath, Json{{"status", true}, {"data", Json::array({Json{{"id", 7}, {"name", "w12"}}})}});
    QVERIFY2(waitUntil([&] { return !ask || !ask->isVisible(); }, kit::landingBoundMs() + 5000), "the question stays about a decided write");
    QVERIFY(waitUntil([&] { return !shown && f.shell->contentKey() == QStringLiteral("sale_report"); }));
    QVERIFY(!visibleConfirm());
  }

  // Values a form fills in itself are no work; a drop-down picked by hand is.
  void onlyTheUsersEditsCount() {
    Fixture f;
    auto* form = new ThingForm;
    f.nav.pushPage(form);
    QVERIFY(waitUntil([&] { return form->loaded(); }));
    form->findChild<LabeledField*>()->setText(QStringLiteral("من الخادم"));
    QCOMPARE(form->leaveState(), Held::Nothing);
    QTest::keyClick(form->findChild<LabeledField*>()->edit(), Qt::Key_A);
    QCOMPARE(form->leaveState(), Held::Work);
  }
};

KESTROVA_TEST(LeaveTests)
#include "leave_tests.moc"
