// The shell driven through its widgets: layouts, navigation, keyboard, header actions, sign-out.

#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/account/edit_profile_screen.h"
#include "features/auth/login_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/shell/shell_dialogs.h"
#include "features/shell/shell_registry.h"
#include "features/shell/shell_sidebar.h"
#include "features/shell/shell_widgets.h"
#include "features/shell/store_shell_erp.h"
#include "features/shell/shell_events.h"
#include "support/earlier_write_panel.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"

#include <memory>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace testutil;

namespace {

// A stand-in screen with a field, to see whether the panel kept or rebuilt it.
QWidget* probe(const QString& key) {
  auto* w = new QWidget;
  // The object name carries the registry key, so a test can tell from
  // contentWidget()->objectName() which factory built the panel's screen.
  w->setObjectName(QStringLiteral("probe_") + key);
  auto* field = new QLineEdit(w);
  // The same field name in each probe lets a test reach the field with findChild. Text typed there
  // is state a rebuilt screen would have lost.
  field->setObjectName(QStringLiteral("probeField"));
  return w;
}

// A stand-in entry screen: its unsaved work is the "work" property.
QWidget* entryProbe() {
  auto* w = probe(QStringLiteral("entry"));
  auto* session = new EntrySession(w);
  // The property is read anew at each call, so a test turns unsaved work on or off at any moment
  // with setProperty. While it is unset, property() gives an invalid QVariant, whose toBool() is
  // false: a fresh entry has nothing to lose.
  session->unsavedWork = [w] { return w->property("work").toBool(); };
  return w;
}

// Searches from the top-level window, so a dialog parented to another widget of that window is
// found too. Closed dialogs may still exist as children, hence the visibility test. Returns
// nullptr when no question is up, which lets a test also check that none was asked.
QDialog* visibleConfirm(QWidget* root) {
  for (QDialog* d : root->window()->findChildren<QDialog*>(QStringLiteral("confirmDialog")))
    if (d->isVisible()) return d;
  return nullptr;
}

// A new shell as the only page of `nav`, shown `width` wide.
StoreShellERP* showShell(Navigator& nav, int width = 1280) {
  return testutil::showPage(nav, {width, 800}, new StoreShellERP(0));
}

// The keys that initTestCase backs with probes. A key outside this list, such as pos_sales_index,
// shows whatever the registry gives for it, so a test can check its content key but not a probe
// name. A test that registers its own screen under one of these keys has to put the probe back,
// since the registry is shared by the tests.
const QStringList kProbeKeys = {"home", "products_tab", "pos_tab", "create_order", "create_installment",
                                "orders", "sale_report", "sale_report2", "edit_profile"};

// Texts are compared whole, so a change of wording in the shell has to be made here as well. This
// is the toast for a switch with an unknown outcome; the next constant is the header chip that
// goes with it.
const QString kUnknownSwitch = QStringLiteral("لم يصل رد الخادم على تبديل الفرع؛ يظهر الفرع المسجل على الخادم الآن");
const QString kUnsureChip = QStringLiteral("الفرع: عام · التبديل غير مؤكد");

// Member order matters: members are destroyed in reverse, so the navigator goes before the server
// that its pages talk to. The shell is held by a QPointer because the fixture doesn't own it, and
// the pointer turns null once the shell is deleted, as can happen after sign-out.
struct ShellFixture {
  TestServer server;
  Navigator nav;
  QPointer<StoreShellERP> shell;
  // Passing reset as false keeps the preferences an earlier fixture stored, so a second shell can
  // be checked for what it restores. The address is set in either case, because each fixture
  // brings its own server.
  explicit ShellFixture(int width = 1280, bool reset = true) {
    if (reset) resetApp(&server);
    ApiClient::setBaseUrl(server.apiUrl());
    // These answers must be in place before the shell is shown, since it reads the profile as it
    // opens. An empty profile object names no user and no branch, so the shell starts in the
    // general mode with its default texts.
    server.onJson("GET", "/v1/store/profile", Json{{"data", Json::object()}});
    server.onJson("GET", "/v1/store/branches", Json{{"data", Json::array()}});
    shell = showShell(nav, width);
    // Lets the first layout and posted events run before a test looks at widgets. It doesn't wait
    // for the profile's answer; tests that depend on that wait for it themselves.
    QCoreApplication::processEvents();
  }
  // The navigator is resized, not the shell, because the shell is a page inside it. The events are
  // run at once so that the new layout is in place when this returns.
  void resize(int width) {
    nav.resize(width, 800);
    QCoreApplication::processEvents();
  }
  QAbstractButton* tile(const QString& name, bool drawer = false) {
    // The fixed sidebar and the drawer's sidebar are separate widgets holding tiles of the same
    // names, so the search starts at the right bar. Searching the whole shell could return the
    // tile of the hidden one.
    auto* bar = shell->findChild<ShellSidebar*>(drawer ? QStringLiteral("shellDrawerSidebar")
                                                       : QStringLiteral("shellSidebar"));
    return bar ? bar->findChild<QAbstractButton*>(name) : nullptr;
  }
  QString chip() const {
    auto* l = shell->findChild<QLabel*>(QStringLiteral("branchChip"));
    // A missing label gives an empty string, so a comparison fails with a readable message instead
    // of a crash on a null pointer.
    return l ? l->text() : QString();
  }
  template <typename T>
  T* waitDialog() {
    // Returns the visible dialog of type T, or nullptr when the wait runs out, so callers check
    // the result first. With T as QDialog this matches any dialog class, and with several visible
    // the last one found wins; use that form only when one dialog can be open.
    T* d = nullptr;
    return waitUntil([&] {
      for (T* c : shell->findChildren<T*>())
        if (c->isVisible()) d = c;
      return d != nullptr;
    }) ? d : nullptr;
  }
};

const QString kProfile = QStringLiteral("/v1/store/profile");

// A switch to branch 3 ("الكرادة") whose answer never came, the server still in the general mode.
bool leaveSwitchUnconfirmed(ShellFixture& f) {
  // The read when the shell opened has its answer (a profile without a name).
  if (!waitUntil([] { return !profileReadOut(); })) return false;
  // The switch request gets no answer, so it ends through this timeout. 1500 is well inside the
  // 10000 allowed for the toast below; with the usual 20000 the wait would give up first.
  ApiClient::setTimeouts(1500);
  f.server.clearScripts();
  f.server.onJson("GET", "/v1/store/branches", Json{{"data", Json::array({Json{{"id", 3}, {"name", "الكرادة"}}})}});
  // The request is held without an answer until a test releases it, which stands for a switch that
  // may still arrive. Callers release it at their end.
  f.server.defer("POST", "/v1/store/profile/switch");
  // This profile names a user but no active branch. The read that follows the timeout therefore
  // can't confirm the switch to branch 3, and the shell has to report it as unknown.
  testutil::setAnswer(f.server, "GET", kProfile, Json{{"data", Json{{"name", "سارة"}, {"email", "sara@example.com"}}}});
  // Without this, an older toast could satisfy the contains() check below.
  clearToasts();
  f.shell->switchBranch(3);
  const bool unknown = waitUntil([&] { return toastTexts().contains(kUnknownSwitch); }, 10000);
  // Put back before the result is looked at, so the short timeout doesn't leak into later requests
  // even when the toast never came.
  ApiClient::setTimeouts(20000);
  // The result is returned as a bool because a failed QVERIFY only leaves the function it stands
  // in. The calling test wraps this call in its own QVERIFY and so stops itself.
  return unknown && f.chip() == kUnsureChip;
}

// The profile once the switch landed.
const Json kSwitchedProfile = Json{{"data", Json{{"name", "سارة"}, {"email", "sara@example.com"}, {"active_branch_id", 3},
                                                  {"active_branch_name", "الكرادة"}}}};

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the test of the same name. The screen registry, the preferences and the check interval
// outlive a single test, so each test either sets what it needs or restores what it changed.
class ShellTests : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    // The key is captured by value: the factory is stored and called long after the loop variable
    // is gone.
    for (const QString& key : kProbeKeys) ShellRegistry::registerScreen(key, [key] { return probe(key); });
  }
  // Qt Test calls this after each test and each data row, failed ones included, so a short check
  // interval set by one test can't cause extra profile reads in the next.
  void cleanup() { StoreShellERP::setSwitchCheckInterval(0); }

  // An entry with unsaved work asks before the shell throws it away for another entry or tab.
  void discardQuestionOnSwitch_data() {
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("discard");
    // With no work there is no question to answer, so the discard column has no effect in this
    // row.
    QTest::newRow("nothing to lose: no question") << false << false;
    QTest::newRow("work, discarded") << true << true;
    QTest::newRow("work, kept") << true << false;
  }
  void discardQuestionOnSwitch() {
    QFETCH(bool, work);
    QFETCH(bool, discard);
    // Registered before the tab is opened, because the factory runs when the panel builds the
    // screen. pos_tab is the screen of the tab with index 2.
    ShellRegistry::registerScreen(QStringLiteral("pos_tab"), [] { return entryProbe(); });
    ShellFixture f(1280);
    f.shell->selectPrimary(2);
    // A QPointer, because discarding the entry deletes this widget. A raw pointer would dangle,
    // and a new screen could even be given the same address.
    QPointer<QWidget> entry = f.shell->contentWidget();
    QCOMPARE(entry->objectName(), QStringLiteral("probe_entry"));
    entry->setProperty("work", work);
    click(f.tile(QStringLiteral("entry_orders")));
    if (work) {
      QDialog* ask = nullptr;
      // The assignment inside the condition is meant: the wait polls until the dialog shows and
      // leaves it in ask for the lines below.
      QVERIFY(waitUntil([&] { return (ask = visibleConfirm(f.shell)); }));
      QVERIFY(hasText(ask, QStringLiteral("تجاهل الفاتورة الحالية؟")));
      // While the question is open the tab must still be there; moving on before the answer would
      // make keeping the entry impossible.
      QCOMPARE(f.shell->contentKey(), QStringLiteral("tab_2"));
      click(findButton(ask, discard ? QStringLiteral("تجاهل") : QStringLiteral("إلغاء")));
    }
    // Read as (!work) || discard. The three rows give: no work, orders; work discarded, orders;
    // work kept, tab_2.
    const QString expected = !work || discard ? QStringLiteral("orders") : QStringLiteral("tab_2");
    QVERIFY(waitUntil([&] { return f.shell->contentKey() == expected; }));
    // Comparing the widget as well as the key shows that a kept entry is the same object with its
    // work, not a new screen under the old key. The pointers may match only in the row with work
    // and no discard.
    QCOMPARE(bool(f.shell->contentWidget() == entry), work && !discard);
    ShellRegistry::registerScreen(QStringLiteral("pos_tab"), [] { return probe(QStringLiteral("pos_tab")); });
  }

  // While a save is out the switch waits for its answer; a saved (emptied) entry then goes unasked.
  void switchWaitsForTheSave() {
    ShellRegistry::registerScreen(QStringLiteral("pos_tab"), [] { return entryProbe(); });
    ShellFixture f(1280);
    f.shell->selectPrimary(2);
    QPointer<QWidget> entry = f.shell->contentWidget();
    entry->setProperty("work", true);
    EntrySession* session = entrySessionOf(entry);
    // begin() marks a save as being out. It has to come before the tab change, or the shell would
    // see plain unsaved work and ask about it.
    QVERIFY(session->begin());
    f.shell->selectPrimary(0);
    // Gives the shell a chance to act before its inaction is checked. Without this the two checks
    // below would pass merely because nothing had run yet.
    QVERIFY(answersHandled());
    QCOMPARE(f.shell->contentKey(), QStringLiteral("tab_2"));
    QVERIFY(!visibleConfirm(f.shell));
    f.shell->selectPrimary(1);  // the latest choice wins
    // The work is cleared before end(), as a successful save would do. In the other order the
    // waiting switch could find unsaved work and open the question.
    entry->setProperty("work", false);
    session->end();
    // Tab 1 and not tab 0: the second choice replaced the first while both waited for the save.
    QVERIFY(waitUntil([&] { return f.shell->contentKey() == QStringLiteral("tab_1"); }));
    QVERIFY(waitUntil([&] { return !entry; }));
    ShellRegistry::registerScreen(QStringLiteral("pos_tab"), [] { return probe(QStringLiteral("pos_tab")); });
  }

  void layoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kind");
    // The widths sit on both sides of each limit: 1120 is the narrowest desktop, 1119 and 720 are
    // the ends of the tablet range, and 719 is the widest mobile. The kind travels as an int, a
    // type that test columns take without further registration.
    QTest::newRow("1120") << 1120 << int(StoreShellERP::LayoutKind::Desktop);
    QTest::newRow("1119") << 1119 << int(StoreShellERP::LayoutKind::Tablet);
    QTest::newRow("720") << 720 << int(StoreShellERP::LayoutKind::Tablet);
    QTest::newRow("719") << 719 << int(StoreShellERP::LayoutKind::Mobile);
  }
  void layoutByWidth() {
    QFETCH(int, width);
    QFETCH(int, kind);
    ShellFixture f(width);
    QCOMPARE(int(f.shell->layoutKind()), kind);
    const bool mobile = kind == int(StoreShellERP::LayoutKind::Mobile);
    // findChild also finds hidden widgets. The sidebar, top bar, app bar and bottom bar exist in
    // each of these layouts and only their visibility changes, so the pointers can be used without
    // a check for the layout.
    auto* sidebar = f.shell->findChild<QWidget*>(QStringLiteral("shellSidebar"));
    QCOMPARE(sidebar->isVisible(), !mobile);
    // The sidebar has a fixed width per layout, 300 on desktop and 290 on tablet. It is hidden on
    // mobile, where its width means nothing and isn't checked.
    if (!mobile) QCOMPARE(sidebar->width(), kind == int(StoreShellERP::LayoutKind::Desktop) ? 300 : 290);
    QCOMPARE(f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar"))->isVisible(), !mobile);
    QCOMPARE(f.shell->findChild<QWidget*>(QStringLiteral("shellAppBar"))->isVisible(), mobile);
    QCOMPARE(f.shell->findChild<QWidget*>(QStringLiteral("shellBottomNav"))->isVisible(), mobile);
    QCOMPARE(f.shell->contentKey(), QStringLiteral("tab_0"));
  }

  void entryOpenedWideSurvivesNarrowing() {
    ShellFixture f(1280);
    click(f.tile(QStringLiteral("entry_orders")));
    QCOMPARE(f.shell->contentKey(), QStringLiteral("orders"));
    QCOMPARE(f.shell->contentWidget()->objectName(), QStringLiteral("probe_orders"));
    QVERIFY(findLabel(f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar")), QStringLiteral("لوحة التحكم / الطلبات")));
    // Kept for comparison after the resize: the same pointer means the narrow layout took over the
    // existing screen and didn't build another.
    QWidget* screen = f.shell->contentWidget();

    // 600 is below the mobile limit of 720, so the shell passes from desktop straight to mobile
    // with the entry still open.
    f.resize(600);
    QCOMPARE(f.shell->layoutKind(), StoreShellERP::LayoutKind::Mobile);
    QCOMPARE(f.shell->contentWidget(), screen);
    QCOMPARE(f.shell->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("الطلبات"));
    // Escape does nothing on a narrow window; the bottom bar's tabs close the entry.
    QTest::keyClick(f.shell, Qt::Key_Escape);
    QCOMPARE(f.shell->contentKey(), QStringLiteral("orders"));
    // The bottom bar's names count from zero, so bottomNav1 leads to tab_1. Pressing it both
    // closes the open entry and changes the tab.
    click(qobject_cast<QAbstractButton*>(f.shell->findChild<QWidget*>(QStringLiteral("bottomNav1"))));
    QVERIFY(!f.shell->openItem());
    QCOMPARE(f.shell->contentKey(), QStringLiteral("tab_1"));
  }

  void keyboard() {
    ShellFixture f(900);
    click(f.tile(QStringLiteral("entry_orders")));
    auto* field = f.shell->contentWidget()->findChild<QLineEdit*>(QStringLiteral("probeField"));
    // The keys are sent to a focused text field, because the shortcuts have to reach the shell
    // even while the user is typing in the panel.
    field->setFocus();
    // A digit beyond the tabs does nothing: Ctrl+7 matches no tab, so the open entry has to stay.
    QTest::keyClick(field, Qt::Key_7, Qt::ControlModifier);
    QCOMPARE(f.shell->contentKey(), QStringLiteral("orders"));
    // The digits count from one and the tab index from zero: Ctrl+3 gives index 2, whose screen is
    // pos_tab. The open entry is closed on the way.
    QTest::keyClick(field, Qt::Key_3, Qt::ControlModifier);
    QVERIFY(!f.shell->openItem());
    QCOMPARE(f.shell->tabIndex(), 2);
    QCOMPARE(f.shell->contentWidget()->objectName(), QStringLiteral("probe_pos_tab"));
    // A tab change builds the tab's screen afresh.
    QWidget* pos = f.shell->contentWidget();
    QTest::keyClick(f.shell, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(f.shell, Qt::Key_3, Qt::ControlModifier);
    QVERIFY(f.shell->contentWidget() != pos);
    click(f.tile(QStringLiteral("entry_sale_report")));
    // With a wide window Escape closes the entry and returns to the tab beneath it, here tab_2 as
    // chosen by the last Ctrl+3. On mobile the same key is ignored.
    QTest::keyClick(f.shell, Qt::Key_Escape);
    QVERIFY(!f.shell->openItem());
    QCOMPARE(f.shell->contentKey(), QStringLiteral("tab_2"));
  }

  void twinEntriesHighlightByKey() {
    ShellFixture f(1280);
    // Both sections are opened first, so each twin's tile is there to be clicked.
    click(f.tile(QStringLiteral("section_sales")));
    click(f.tile(QStringLiteral("section_reports")));
    auto* first = qobject_cast<SideSubTile*>(f.tile(QStringLiteral("entry_sale_report")));
    auto* twin = qobject_cast<SideSubTile*>(f.tile(QStringLiteral("entry_sale_report2")));
    click(first);
    // The two entries differ in key only by the trailing 2. Both tiles are checked after each
    // click, since a highlight that went by anything the twins share would light them together.
    QVERIFY(first->selected() && !twin->selected());
    click(twin);
    QVERIFY(!first->selected() && twin->selected());
    // The section headers follow the selected entry too: with the twin chosen, reports is marked
    // and sales is not.
    QVERIFY(qobject_cast<SideTile*>(f.tile(QStringLiteral("section_reports")))->selected());
    QVERIFY(!qobject_cast<SideTile*>(f.tile(QStringLiteral("section_sales")))->selected());
  }

  void panelKeepsItsScreenAcrossRepaints() {
    ShellFixture f(1280);
    click(f.tile(QStringLiteral("entry_orders")));
    QPointer<QWidget> screen = f.shell->contentWidget();
    // Typed text is a second proof beside the pointer: it would be lost if the screen were rebuilt
    // or its contents reset.
    screen->findChild<QLineEdit*>()->setText(QStringLiteral("نص مكتوب"));
    // A message changes the unread badge, and the resize to 900 takes the layout from desktop to
    // tablet. Both make the shell repaint its frame, and neither may touch the panel's screen.
    f.shell->onUserMessage(Json::object());
    f.resize(900);
    QCOMPARE(f.shell->contentWidget(), screen.data());
    QCOMPARE(screen->findChild<QLineEdit*>()->text(), QStringLiteral("نص مكتوب"));
  }

  // What the panel showed was read for the branch left behind: a switch builds it afresh, so it
  // loads again; a failed switch leaves it alone. Work on the panel is asked about before the
  // switch goes: kept, nothing is sent and the screen stays.
  void branchSwitchBuildsThePanelScreenAfresh() {
    // An entry probe takes the place of the plain one here, because only a screen with an entry
    // session can report unsaved work and so cause the question.
    ShellRegistry::registerScreen(QStringLiteral("orders"), [] { return entryProbe(); });
    ShellFixture f(1280);
    click(f.tile(QStringLiteral("entry_orders")));
    QPointer<QWidget> screen = f.shell->contentWidget();
    // The two answers are used up in the order they are added: the first switch that is sent gets
    // the 500, the next one the success. The cancelled attempt between them sends nothing and so
    // must not consume the second.
    f.server.onJson("POST", "/v1/store/profile/switch", Json{{"message", "x"}}, 500);
    f.server.onJson("POST", "/v1/store/profile/switch", Json{{"data", Json{{"active_branch_id", 2}}}});
    f.shell->switchBranch(2);
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("❌ فشل تبديل الفرع"); }));
    QCOMPARE(f.shell->contentWidget(), screen.data());

    screen->setProperty("work", true);
    f.shell->switchBranch(2);
    QVERIFY(answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(answersHandled());
    // The one counted request is the failed switch from before. A cancelled question must not add
    // another.
    QCOMPARE(f.server.count("POST", "/v1/store/profile/switch"), 1);
    QCOMPARE(f.shell->contentWidget(), screen.data());
    QCOMPARE(f.chip(), QStringLiteral("الفرع: عام"));

    // The work property is still true from the cancelled attempt, so the question comes again.
    // This time the discard answer lets the switch go.
    f.shell->switchBranch(2);
    QVERIFY(answerConfirm(QStringLiteral("تجاهل")));
    // The answer holds an id but no name, so the chip falls back to the number: 2 becomes #2.
    QVERIFY(waitUntil([&] { return f.chip() == QStringLiteral("الفرع: #2"); }));
    QVERIFY(waitUntil([&] { return !screen; }));
    QVERIFY(f.shell->contentWidget());
    // The entry stays open under its key, but its widget is a new one from the same factory. A
    // switch closes nothing; it replaces what was read for the old branch.
    QCOMPARE(f.shell->contentWidget()->objectName(), QStringLiteral("probe_entry"));
    QCOMPARE(f.shell->contentKey(), QStringLiteral("orders"));
    ShellRegistry::registerScreen(QStringLiteral("orders"), [] { return probe(QStringLiteral("orders")); });
  }

  void narrowWindowPushesEntries() {
    ShellFixture f(400);
    click(qobject_cast<QAbstractButton*>(f.shell->findChild<QWidget*>(QStringLiteral("bottomNav5"))));
    // Button 5 of the bottom bar isn't a tab: it opens the drawer, whose own sidebar holds the
    // entries on a narrow window.
    QVERIFY(f.shell->drawerOpen());
    click(f.tile(QStringLiteral("entry_orders"), true));
    QVERIFY(!f.shell->drawerOpen());
    // On mobile an entry becomes a page of its own above the shell, so the depth goes from 1 to 2
    // and the shell's panel has no open item. Going back then shows the tab unchanged.
    QVERIFY(waitUntil([&] { return f.nav.depth() == 2; }));
    QCOMPARE(f.nav.top()->objectName(), QStringLiteral("probe_orders"));
    QVERIFY(!f.shell->openItem());
    f.nav.pop();
    QVERIFY(waitUntil([&] { return f.nav.top() == f.shell.data(); }));
    QCOMPARE(f.shell->contentKey(), QStringLiteral("tab_0"));
  }

  void sidebarStateIsKept() {
    {
      // The inner block destroys the first shell before the second one is built, so only the
      // stored preferences can carry the sidebar's state across.
      ShellFixture f(1280);
      QVERIFY(f.shell->isSectionOpen(QStringLiteral("store")));
      // The store section starts open, so this click closes it, while the next one opens reports.
      // The second shell then has one section of each kind to restore.
      click(f.tile(QStringLiteral("section_store")));
      click(f.tile(QStringLiteral("section_reports")));
      click(findButton(f.shell->findChild<QWidget*>(QStringLiteral("shellSidebar")), QStringLiteral("تصغير")));
      QCOMPARE(f.shell->findChild<QWidget*>(QStringLiteral("shellSidebar"))->width(), 86);
      // Collapsed: a section header opens no section; it lists the section's entries beside it,
      // and picking one opens it.
      click(f.tile(QStringLiteral("section_sales")));
      QVERIFY(!f.shell->isSectionOpen(QStringLiteral("sales")));
      QMenu* menu = nullptr;
      QVERIFY(waitUntil([&] {
        // A popup menu is a window of its own, so it is looked for among the application's
        // top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == QLatin1String("sectionMenu") && w->isVisible()) menu = qobject_cast<QMenu*>(w);
        return menu != nullptr;
      }));
      QAction* entry = menu->findChild<QAction*>(QStringLiteral("menu_pos_sales_index"));
      QVERIFY(entry);
      // trigger() fires the action without a mouse press on the menu, so the menu doesn't close by
      // itself and is closed by hand on the next line.
      entry->trigger();
      menu->close();
      QVERIFY(waitUntil([&] { return f.shell->contentKey() == QStringLiteral("pos_sales_index"); }));
      QCOMPARE(f.shell->findChild<QWidget*>(QStringLiteral("shellSidebar"))->width(), 86);
    }
    // The reset is skipped here, since clearing the preferences would wipe the state this half of
    // the test is about.
    ShellFixture again(900, false);
    QVERIFY(again.shell->isSectionOpen(QStringLiteral("store")));  // starts open whatever was stored
    QVERIFY(again.shell->isSectionOpen(QStringLiteral("reports")));
    QVERIFY(again.shell->sidebarCollapsed());
    // The stored collapsed flag is true, yet the tablet layout keeps its 290. The flag isn't lost
    // by that: widening to 1280 below brings the 86 back.
    QCOMPARE(again.shell->findChild<QWidget*>(QStringLiteral("shellSidebar"))->width(), 290);  // never on tablets
    again.resize(1280);
    QCOMPARE(again.shell->findChild<QWidget*>(QStringLiteral("shellSidebar"))->width(), 86);
  }

  void profile_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("storedBranch");  // -1: removed
    // One answer covers several lenient readings: the id is the text "3" and becomes 3, the branch
    // name is trimmed of its blanks, and an image of one blank must do no harm.
    const QByteArray full =
        R"({"data":{"name":"سارة","role":"مدير","image":" ","active_branch_id":"3","active_branch_name":" الكرادة "}})";
    QTest::newRow("text id") << 200 << full << "سارة" << "مدير" << "الفرع: الكرادة" << 3;
    // An id no integer can hold is no branch, never branch 0.
    QTest::newRow("id past 64 bits") << 200 << QByteArray(R"({"data":{"active_branch_id":18446744073709551615}})")
                                     << "اسم المستخدم" << "—" << "الفرع: عام" << -1;
    // A readable profile without a branch means the general mode, so the stored branch 8 is
    // removed. That differs from the failed reads further down, which keep it.
    QTest::newRow("no branch") << 200 << QByteArray(R"({"data":{"role":null}})") << "اسم المستخدم" << "—"
                               << "الفرع: عام" << -1;
    QTest::newRow("no data") << 200 << QByteArray(R"({"status":true})") << "اسم المستخدم" << "—" << "الفرع: عام" << -1;
    // Here data is present but isn't an object, which counts as a failed read and not as an empty
    // profile. The stored branch 8 and its name stay, unlike in the row with no data at all.
    QTest::newRow("data a list") << 200 << QByteArray(R"({"data":[1,2]})") << "اسم المستخدم" << "—"
                                 << "الفرع: قديم" << 8;
    QTest::newRow("refused") << 500 << QByteArray(R"({"message":"x"})") << "اسم المستخدم" << "—" << "الفرع: قديم" << 8;
    QTest::newRow("status false") << 200 << QByteArray(R"({"status":false,"message":"x"})") << "اسم المستخدم" << "—"
                                  << "الفرع: قديم" << 8;
    // A status of 0 is a refusal just like false, even with HTTP 200 and a data object beside it:
    // the name x must not reach the sidebar.
    QTest::newRow("status 0 with data") << 200 << QByteArray(R"({"status":0,"data":{"name":"x"}})") << "اسم المستخدم"
                                        << "—" << "الفرع: قديم" << 8;
    // An answer that cannot be read is a failure: the stored branch stays.
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "اسم المستخدم" << "—" << "الفرع: قديم" << 8;
  }
  void profile() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    QFETCH(QString, role);
    QFETCH(QString, chip);
    QFETCH(int, storedBranch);
    TestServer server;
    resetApp(&server);
    // Stored after the reset, which would clear it, and before the shell is built, which shows it
    // until a profile arrives. Branch 8 makes the two outcomes distinct: replaced or removed by a
    // good read, kept by a failed one.
    Preferences::instance().setInteger(QStringLiteral("active_branch_id"), 8);
    Preferences::instance().setText(QStringLiteral("active_branch_name"), QStringLiteral("قديم"));
    server.on("GET", "/v1/store/profile", ScriptedAnswer::raw(body, status, "application/json"));
    Navigator nav;
    StoreShellERP* shell = showShell(nav);
    QVERIFY(server.waitFor("GET", "/v1/store/profile"));
    // waitFor only shows that the request reached the server. The labels are checked after the
    // shell has worked through the answer.
    QVERIFY(answersHandled());
    auto* sidebar = shell->findChild<QWidget*>(QStringLiteral("shellSidebar"));
    QCOMPARE(sidebar->findChild<QLabel*>(QStringLiteral("sidebarUserName"))->text(), name);
    QCOMPARE(sidebar->findChild<QLabel*>(QStringLiteral("sidebarUserRole"))->text(), role);
    QCOMPARE(shell->findChild<QLabel*>(QStringLiteral("branchChip"))->text(), chip);
    auto& prefs = Preferences::instance();
    // Presence is checked apart from the value, so a leftover key holding 0 can't pass for a
    // removed branch.
    QCOMPARE(prefs.contains(QStringLiteral("active_branch_id")), storedBranch >= 0);
    if (storedBranch >= 0) QCOMPARE(prefs.integer(QStringLiteral("active_branch_id")), storedBranch);
    // Reading the profile on opening is silent: even the failing rows may not raise a toast.
    QVERIFY(toastTexts().isEmpty());
  }

  void branchSwitch() {
    ShellFixture f(1280);
    f.server.clearScripts();
    // Of the four elements two can be offered. Branch 4 has an empty name and is listed as #4; the
    // one without an id and the bare string are dropped. With the general mode in front that makes
    // the three choices checked in choose().
    const Json branches = Json{{"data", Json::array({Json{{"id", 3}, {"name", "فرع الكرادة"}}, Json{{"id", 4}, {"name", ""}},
                                                     Json{{"name", "بلا رقم"}}, "x"})}};
    f.server.onJson("GET", "/v1/store/branches", branches);
    // The profile names the branch the server works in: read just before each switch goes.
    auto active = std::make_shared<Json>(nullptr);
    // Kept as a function because clearScripts() removes the handler too, and each later part of
    // the test has to install it again.
    const auto profile = [&f, active] {
      f.server.onHandler("GET", "/v1/store/profile", [active](const RecordedRequest&) {
        return ScriptedAnswer::json(Json{{"status", true}, {"data", {{"active_branch_id", *active}}}});
      });
    };
    profile();
    f.server.onHandler("POST", "/v1/store/profile/switch", [active](const RecordedRequest& r) {
      const Json body = r.json();
      const Json id = json::at(body, "branch_id");
      *active = id;
      // Going back to the general mode is answered with an empty data object, so the shell has to
      // accept a success that names no branch.
      if (id.is_null()) return ScriptedAnswer::json(Json{{"status", true}, {"data", Json::object()}});
      return ScriptedAnswer::json(
          Json{{"data", Json{{"active_branch_id", id}, {"active_branch", Json{{"id", id}, {"name", "فرع الكرادة"}}}}}});
    });
    // Goes the user's way through the dialog: open it from the top bar, check the entries, pick
    // one and apply. The index is the position in the list, so 0 is the general mode and 1 is
    // branch 3.
    auto choose = [&](int index) {
      click(findButton(f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar")), QStringLiteral("تبديل الفرع")));
      auto* dialog = f.waitDialog<BranchSwitchDialog>();
      QVERIFY(dialog);
      QComboBox* combo = dialog->combo();
      QCOMPARE(combo->count(), 3);
      QCOMPARE(combo->itemText(0), QStringLiteral("عام (بدون فرع)"));
      QCOMPARE(combo->itemText(1), QStringLiteral("فرع الكرادة"));
      QCOMPARE(combo->itemText(2), QStringLiteral("#4"));
      combo->setCurrentIndex(index);
      QVERIFY(findLabel(dialog, index == 0 ? QStringLiteral("الوضع العام") : QStringLiteral("سيتم التبديل للفرع رقم: ")));
      click(findButton(dialog, QStringLiteral("تطبيق")));
    };

    choose(1);
    // The toasts aren't cleared between the parts, so a growing count marks the end of each
    // switch: 1, 2, 3, then 4.
    QVERIFY(waitUntil([&] { return toastTexts().size() == 1; }));
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/profile/switch").last().body, QByteArray(R"({"branch_id":3})"));
    QCOMPARE(toastTexts().last(), QStringLiteral("✅ تم تبديل الفرع بنجاح"));
    QCOMPARE(f.chip(), QStringLiteral("الفرع: فرع الكرادة"));
    QCOMPARE(Preferences::instance().integer(QStringLiteral("active_branch_id")), 3);
    QCOMPARE(Preferences::instance().text(QStringLiteral("active_branch_name")), QStringLiteral("فرع الكرادة"));

    choose(0);
    QVERIFY(waitUntil([&] { return toastTexts().size() == 2; }));
    // The general mode is sent as an explicit null and not by leaving the field out. The whole
    // body is compared to hold that format.
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/profile/switch").last().body, QByteArray(R"({"branch_id":null})"));
    QCOMPARE(toastTexts().last(), QStringLiteral("✅ تم الرجوع للوضع العام"));
    QCOMPARE(f.chip(), QStringLiteral("الفرع: عام"));
    QVERIFY(!Preferences::instance().contains(QStringLiteral("active_branch_id")));

    // Refused: the server's reason, nothing changes; an answer that cannot be read: the
    // failure notice.
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/branches", branches);
    profile();
    // This handler takes the place of the one that writes to active, so from here on the profile
    // keeps naming the general mode whatever the dialog sends.
    f.server.on("POST", "/v1/store/profile/switch", ScriptedAnswer::json(Json{{"message", "الفرع موقوف"}}, 422));
    choose(1);
    QVERIFY(waitUntil([&] { return toastTexts().size() == 3; }));
    QCOMPARE(toastTexts().last(), QStringLiteral("الفرع موقوف"));
    QCOMPARE(toastKinds().last(), false);
    QCOMPARE(f.chip(), QStringLiteral("الفرع: عام"));
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/branches", branches);
    profile();
    // HTTP 200 alone is no success. The body isn't JSON, so the shell can't know whether the
    // switch was made.
    f.server.on("POST", "/v1/store/profile/switch", ScriptedAnswer::raw("<html><body>OK</body></html>", 200, "text/html"));
    choose(1);
    // An answer that cannot be read may hide a switch: the profile says which branch holds.
    QVERIFY(waitUntil([&] { return toastTexts().size() == 4; }));
    QCOMPARE(toastTexts().last(), kUnknownSwitch);
    QCOMPARE(toastKinds().last(), false);
    // The header says the switch may still arrive until a read of the profile shows it.
    QCOMPARE(f.chip(), kUnsureChip);
    QVERIFY(f.shell->branchSwitchUnknown());

    // Cancelled: nothing is sent.
    const int sent = f.server.count("POST", "/v1/store/profile/switch");
    click(findButton(f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar")), QStringLiteral("تبديل الفرع")));
    auto* dialog = f.waitDialog<BranchSwitchDialog>();
    QVERIFY(dialog);
    click(findButton(dialog, QStringLiteral("إلغاء")));
    QVERIFY(answersHandled());
    QCOMPARE(f.server.count("POST", "/v1/store/profile/switch"), sent);
  }

  // A switch whose answer never came: the profile is read, and the chip, the stored branch and the
  // panel follow what the server holds. Stored there, the panel is built for the new branch.
  void unansweredSwitchShowsTheServersBranch_data() {
    QTest::addColumn<bool>("switched");
    QTest::newRow("the server switched") << true;
    QTest::newRow("the server did not") << false;
  }
  void unansweredSwitchShowsTheServersBranch() {
    QFETCH(bool, switched);
    ShellFixture f(1280);
    ApiClient::setTimeouts(1500);
    click(f.tile(QStringLiteral("entry_orders")));
    QPointer<QWidget> screen = f.shell->contentWidget();
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/branches", Json{{"data", Json::array({Json{{"id", 3}, {"name", "الكرادة"}}})}});
    f.server.defer("POST", "/v1/store/profile/switch");
    // The profile, read just before the switch goes, names no branch; once the switch reached the
    // server it names the new one when the server switched.
    f.server.onHandler("GET", "/v1/store/profile", [&f, switched](const RecordedRequest&) {
      // Example with switched true: the read before the switch sees a count of 0 and names no
      // branch; the read after the timeout sees 1 and names branch 3. With switched false both
      // reads name none.
      const bool there = switched && f.server.count("POST", "/v1/store/profile/switch") > 0;
      return ScriptedAnswer::json(there ? Json{{"data", Json{{"active_branch_id", 3}, {"active_branch_name", "الكرادة"}}}}
                                        : Json{{"data", Json::object()}});
    });
    clearToasts();
    f.shell->switchBranch(3);
    // A held request has reached the server but has no answer, which is exactly the state in which
    // the overlay must be up.
    QVERIFY(waitUntil([&] { return f.server.deferredCount() == 1; }));
    // While it is out the panel takes no input.
    QVERIFY(f.shell->findChild<ShellBusyOverlay*>());
    QVERIFY(waitUntil([&] { return !toastTexts().isEmpty(); }, 10000));
    ApiClient::setTimeouts(20000);
    QVERIFY(!f.shell->findChild<ShellBusyOverlay*>());
    // A profile that names the wanted branch is as good as an answer: the user sees the ordinary
    // success toast, and the lost reply is never mentioned.
    if (switched) {
      QCOMPARE(toastTexts().last(), QStringLiteral("✅ تم تبديل الفرع بنجاح"));
      QCOMPARE(f.chip(), QStringLiteral("الفرع: الكرادة"));
      QCOMPARE(Preferences::instance().integer(QStringLiteral("active_branch_id")), 3);
      QVERIFY(waitUntil([&] { return screen.isNull(); }));  // built again for the new branch
    } else {
      QCOMPARE(toastTexts().last(), kUnknownSwitch);
      QCOMPARE(f.chip(), kUnsureChip);
      QCOMPARE(f.shell->contentWidget(), screen.data());
      // It lands later: the next read of the profile (whoever asks for it) shows it, the mark
      // goes and the panel is built again for the new branch.
      testutil::setAnswer(f.server, "GET", "/v1/store/profile", Json{{"data", Json{{"active_branch_id", 3}, {"active_branch_name", "الكرادة"}}}});
      f.server.releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
      // Stands for any other part of the program reporting a change. The shell reads the profile
      // in response and discovers the late switch without a new request to switch.
      Q_EMIT ShellEvents::instance().workingBranchChanged();
      QVERIFY(waitUntil([&] { return f.chip() == QStringLiteral("الفرع: الكرادة"); }));
      QVERIFY(!f.shell->branchSwitchUnknown());
      QVERIFY(waitUntil([&] { return screen.isNull(); }));
      QCOMPARE(toastTexts().last(), QStringLiteral("✅ تم تبديل الفرع بنجاح"));
    }
    // Whatever the outcome, the switch was sent once. An unanswered switch is settled by reading
    // the profile, not by sending it again.
    QCOMPARE(f.server.count("POST", "/v1/store/profile/switch"), 1);
    f.server.releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
  }

  // While a switch is unconfirmed the shell reads the profile itself, no screen asking, until a
  // read shows the switch on the server. The general mode chosen again meanwhile waits while the
  // earlier switch may still arrive: the earlier landing during the wait ends it, and the general
  // mode goes after it, so the server ends where the user last chose.
  void unconfirmedSwitchIsReadUntilSettled_data() {
    QTest::addColumn<bool>("lands");
    QTest::newRow("it lands") << true;
    QTest::newRow("the general mode chosen while it may arrive") << false;
  }
  void unconfirmedSwitchIsReadUntilSettled() {
    QFETCH(bool, lands);
    // A short interval makes the repeated reads come quickly. It is set before the shell is built,
    // and cleanup() puts it back.
    StoreShellERP::setSwitchCheckInterval(50);
    ShellFixture f(1280);
    QVERIFY(leaveSwitchUnconfirmed(f));
    const int unsure = f.server.count("GET", kProfile);
    // Nothing is touched here, so three further reads can only come from the shell's own timer.
    // The chip must still say unconfirmed, as each of them named no branch.
    QVERIFY(waitUntil([&] { return f.server.count("GET", kProfile) >= unsure + 3; }));
    QCOMPARE(f.chip(), kUnsureChip);
    if (lands) {
      testutil::setAnswer(f.server, "GET", kProfile, kSwitchedProfile);
      QVERIFY(waitUntil([&] { return f.chip() == QStringLiteral("الفرع: الكرادة"); }));
      QVERIFY(waitUntil([&] { return toastTexts().contains(QStringLiteral("✅ تم تبديل الفرع بنجاح")); }));
    } else {
      // The server's branch, which a switch answered from now on sets.
      auto branch = std::make_shared<Json>(nullptr);
      f.server.clearScripts();
      f.server.onHandler("GET", kProfile, [branch](const RecordedRequest&) {
        Json data{{"name", "سارة"}, {"email", "sara@example.com"}};
        if (!branch->is_null()) data.update(Json{{"active_branch_id", *branch}, {"active_branch_name", "الكرادة"}});
        return ScriptedAnswer::json(Json{{"data", data}});
      });
      f.server.onHandler("POST", "/v1/store/profile/switch", [branch](const RecordedRequest& r) {
        *branch = json::at(r.json(), "branch_id");
        return ScriptedAnswer::json(Json{{"data", Json{{"active_branch_id", *branch}}}});
      });
      f.shell->switchBranch(std::nullopt);
      // The earlier switch may still arrive: the general mode waits, and nothing more goes.
      QVERIFY(waitEarlierWritePanel());
      QVERIFY(earlierWriteSeconds() > 0);
      // The one request counted is the first, still unanswered switch. Sending the second now
      // would risk the first arriving after it and undoing the user's last choice.
      QCOMPARE(f.server.count("POST", "/v1/store/profile/switch"), 1);
      QCOMPARE(f.chip(), kUnsureChip);
      // The earlier switch lands during the wait: a read shows it and ends the wait; the general
      // mode goes after it, and the server ends where the user last chose.
      *branch = 3;
      QVERIFY(waitUntil([&] { return f.server.count("POST", "/v1/store/profile/switch") == 2; }));
      QVERIFY(!shownEarlierWritePanel());
      // Two checks, because an explicit null differs from a missing field: the key has to be
      // there, and its value has to be null.
      QVERIFY(f.server.requestsTo("POST", "/v1/store/profile/switch").last().json().contains("branch_id"));
      QVERIFY(json::at(f.server.requestsTo("POST", "/v1/store/profile/switch").last().json(), "branch_id").is_null());
      QVERIFY(branch->is_null());
      QVERIFY(waitUntil([&] { return toastTexts().contains(QStringLiteral("✅ تم الرجوع للوضع العام")); }));
      QVERIFY(toastTexts().contains(kit::unknown::landedNotice()));
      QVERIFY(waitUntil([&] { return f.chip() == QStringLiteral("الفرع: عام"); }));
      QVERIFY(!visibleConfirm());
    }
    QVERIFY(!f.shell->branchSwitchUnknown());
    QVERIFY(waitUntil([] { return !profileReadOut(); }));
    // The count is taken once no read is out, so a read that was already under way can't be
    // mistaken for a new one.
    const int settled = f.server.count("GET", kProfile);
    pause(500);  // ten intervals: no read follows
    QVERIFY(answersHandled());
    QCOMPARE(f.server.count("GET", kProfile), settled);
    f.server.releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
  }

  // A screen change reads the profile while a switch is unconfirmed; the profile screen reads it
  // as it opens, and that read is the only one, whether it shows the switch or not. The header
  // keeps the user it read when it opened.
  void screenChangeReadsAnUnconfirmedSwitch_data() {
    QTest::addColumn<bool>("landed");
    QTest::newRow("landed") << true;
    QTest::newRow("not yet") << false;
  }
  void screenChangeReadsAnUnconfirmedSwitch() {
    QFETCH(bool, landed);
    StoreShellERP::setSwitchCheckInterval(3600 * 1000);  // no reads by the clock here
    ShellRegistry::registerScreen(QStringLiteral("edit_profile"), [] { return new EditProfileScreen; });
    // A scope guard puts the probe back on any way out, including the early return of a failed
    // QVERIFY. Otherwise later tests would open the real profile screen.
    const auto restore = qScopeGuard([] {
      ShellRegistry::registerScreen(QStringLiteral("edit_profile"), [] { return probe(QStringLiteral("edit_profile")); });
    });
    ShellFixture f(1280);
    QVERIFY(leaveSwitchUnconfirmed(f));
    int reads = f.server.count("GET", kProfile);
    // Changing the tab is what causes this one read, as the timer is out of play. The profile
    // still names no branch, so the chip stays unconfirmed.
    f.shell->selectPrimary(1);
    QVERIFY(waitUntil([&] { return f.server.count("GET", kProfile) == reads + 1; }));
    QVERIFY(waitUntil([&] { return !profileReadOut(); }));
    QCOMPARE(f.chip(), kUnsureChip);

    if (landed) testutil::setAnswer(f.server, "GET", kProfile, kSwitchedProfile);
    reads = f.server.count("GET", kProfile);
    click(f.tile(QStringLiteral("entry_edit_profile")));
    // If the shell built the panel again, this pointer would turn null, which the wait below and
    // the final comparison would both notice.
    QPointer<EditProfileScreen> screen = qobject_cast<EditProfileScreen*>(f.shell->contentWidget());
    QVERIFY(screen);
    QVERIFY(waitUntil([&] { return screen && screen->loaded(); }));
    QCOMPARE(f.chip(), landed ? QStringLiteral("الفرع: الكرادة") : kUnsureChip);
    // The profile screen's own read settles the question for the shell as well: branch 3 in it
    // clears the mark, and a profile without a branch leaves it.
    QCOMPARE(f.shell->branchSwitchUnknown(), !landed);
    if (landed) QVERIFY(waitUntil([&] { return toastTexts().contains(QStringLiteral("✅ تم تبديل الفرع بنجاح")); }));
    QVERIFY(answersHandled());  // nothing follows: no read of the shell's, the screen not built again
    // Exactly one more read: the shell mustn't add its own to the one the profile screen makes.
    QCOMPARE(f.server.count("GET", kProfile), reads + 1);
    QCOMPARE(f.shell->contentWidget(), screen.data());
    // The opening read held no name, so the header shows the default. The later answers do carry
    // one, yet they serve only to settle the branch.
    QCOMPARE(f.shell->userNameText(), QStringLiteral("اسم المستخدم"));
    f.server.releaseAll(ScriptedAnswer::json(Json{{"status", true}}));
  }

  // A double press opens one dialog; a list that answers after the user left opens none.
  void branchDialogOpensOnce() {
    ShellFixture f(1280);
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/profile", Json{{"data", Json::object()}});
    // Holding the list back keeps the first press pending, so the second press falls into the gap
    // before any dialog exists.
    f.server.defer("GET", "/v1/store/branches");
    QWidget* bar = f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar"));
    click(findButton(bar, QStringLiteral("تبديل الفرع")));
    click(findButton(bar, QStringLiteral("تبديل الفرع")));
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/branches") >= 1; }));
    QCOMPARE(f.server.count("GET", "/v1/store/branches"), 1);
    f.server.release(ScriptedAnswer::json(Json{{"data", Json::array()}}));
    auto* dialog = f.waitDialog<BranchSwitchDialog>();
    QVERIFY(dialog);
    QCOMPARE(f.shell->findChildren<BranchSwitchDialog*>().size(), 1);
    click(findButton(dialog, QStringLiteral("إلغاء")));

    // Asked again, then the user opens another page before the list answers.
    QVERIFY(waitUntil([&] { return !f.shell->switchingBranch(); }));
    f.server.defer("GET", "/v1/store/branches");
    click(findButton(bar, QStringLiteral("تبديل الفرع")));
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/branches") == 2; }));
    auto* page = new QWidget;
    f.nav.pushPage(page);
    QVERIFY(waitUntil([&] { return f.nav.top() == page; }));
    f.server.release(ScriptedAnswer::json(Json{{"data", Json::array()}}));
    QVERIFY(waitUntil([&] { return f.server.deferredCount() == 0; }));
    QCoreApplication::processEvents();
    // Dismissed dialogs may still be children of the shell, so what counts is that none is
    // visible, not that none exists.
    for (auto* d : f.shell->findChildren<BranchSwitchDialog*>()) QVERIFY(!d->isVisible());
  }

  // A switch the server refused with a 2xx answer is no switch: the chip, the stored branch and
  // the panel stay; the server's reason shows.
  void refusedSwitchChangesNothing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("status false") << QByteArray(R"({"status":false,"message":"الفرع موقوف"})") << "الفرع موقوف";
    QTest::newRow("status false, no text") << QByteArray(R"({"status":false})") << "❌ فشل تبديل الفرع";
  }
  void refusedSwitchChangesNothing() {
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    ShellFixture f(1280);
    // Answers are used in order: this one lets the first switch succeed, so there is a branch to
    // keep, and the one after it refuses the second switch with HTTP 200.
    f.server.onJson("POST", "/v1/store/profile/switch",
                    Json{{"data", Json{{"active_branch_id", 3}, {"active_branch", Json{{"name", "الكرادة"}}}}}});
    f.server.on("POST", "/v1/store/profile/switch", ScriptedAnswer::raw(body, 200, "application/json"));
    f.shell->switchBranch(3);
    QVERIFY(waitUntil([&] { return f.chip() == QStringLiteral("الفرع: الكرادة"); }));
    // The server works in that branch now: the next switch, read just before it goes, changes it.
    testutil::setAnswer(f.server, "GET", "/v1/store/profile", Json{{"data", Json{{"active_branch_id", 3}, {"active_branch_name", "الكرادة"}}}});
    click(f.tile(QStringLiteral("entry_orders")));
    QPointer<QWidget> screen = f.shell->contentWidget();
    clearToasts();
    f.shell->switchBranch(std::nullopt);
    QVERIFY(waitUntil([&] { return !toastTexts().isEmpty(); }));
    // The whole list is compared, so a success toast beside the refusal would fail the test as
    // well. Without a message from the server the shell's own failure text stands in.
    QCOMPARE(toastTexts(), QStringList{toast});
    QCOMPARE(toastKinds().last(), false);
    QCOMPARE(f.chip(), QStringLiteral("الفرع: الكرادة"));
    QCOMPARE(Preferences::instance().integer(QStringLiteral("active_branch_id")), 3);
    QCOMPARE(Preferences::instance().text(QStringLiteral("active_branch_name")), QStringLiteral("الكرادة"));
    QCOMPARE(f.shell->contentWidget(), screen.data());
  }

  void branchListFailsOffersGeneralOnly() {
    ShellFixture f(1280);
    f.server.clearScripts();
    // The list comes back as a string where an array belongs. The dialog still opens, so a user
    // can return to the general mode without the branch list.
    f.server.onJson("GET", "/v1/store/branches", Json{{"data", "nope"}});
    f.shell->openSwitchBranchDialog();
    auto* dialog = f.waitDialog<BranchSwitchDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->combo()->count(), 1);
    dialog->reject();
  }

  // The active branch is where the dialog starts, listed or not, so "تطبيق" keeps it.
  void branchDialogStartsAtTheActiveBranch_data() {
    QTest::addColumn<QByteArray>("branches");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("listed") << QByteArray(R"({"data":[{"id":3,"name":"الكرادة"},{"id":9,"name":"المنصور"}]})") << "المنصور"
                            << QStringList{"عام (بدون فرع)", "الكرادة", "المنصور"};
    // The active branch 9 isn't in the list, so it is added right after the general mode and ahead
    // of the listed branch 3, under its stored name.
    QTest::newRow("missing from the list") << QByteArray(R"({"data":[{"id":3,"name":"الكرادة"}]})") << "المنصور"
                                           << QStringList{"عام (بدون فرع)", "المنصور", "الكرادة"};
    // With neither a list nor a stored name, the number is what remains: branch 9 is shown as #9.
    QTest::newRow("list failed, no name") << QByteArray(R"({"data":"x"})") << ""
                                          << QStringList{"عام (بدون فرع)", "#9"};
    // 9.5 is no id: never branch 9, nor any branch, and 0 is none either.
    QTest::newRow("ids that are none") << QByteArray(R"({"data":[{"id":3,"name":"الكرادة"},{"id":9.5,"name":"كسري"},{"id":0,"name":"صفر"}]})")
                                       << "المنصور" << QStringList{"عام (بدون فرع)", "المنصور", "الكرادة"};
  }
  void branchDialogStartsAtTheActiveBranch() {
    QFETCH(QByteArray, branches);
    QFETCH(QString, storedName);
    QFETCH(QStringList, entries);
    TestServer server;
    resetApp(&server);
    // Set after the reset and before the shell is built. The name is left out when the row has
    // none, so the key is truly absent rather than empty.
    Preferences::instance().setInteger(QStringLiteral("active_branch_id"), 9);
    if (!storedName.isEmpty()) Preferences::instance().setText(QStringLiteral("active_branch_name"), storedName);
    server.on("GET", "/v1/store/profile", ScriptedAnswer::json(Json::object(), 500));  // keeps the stored branch
    server.on("GET", "/v1/store/branches", ScriptedAnswer::raw(branches, 200, "application/json"));
    server.onJson("POST", "/v1/store/profile/switch",
                  Json{{"data", Json{{"active_branch_id", 9}, {"active_branch", Json{{"name", "المنصور"}}}}}});
    Navigator nav;
    StoreShellERP* shell = showShell(nav);
    QVERIFY(server.waitFor("GET", "/v1/store/profile"));
    QVERIFY(answersHandled());
    shell->openSwitchBranchDialog();
    BranchSwitchDialog* dialog = nullptr;
    QVERIFY(waitUntil([&] { return (dialog = shell->findChild<BranchSwitchDialog*>()) && dialog->isVisible(); }));
    QStringList shown;
    for (int i = 0; i < dialog->combo()->count(); ++i) shown << dialog->combo()->itemText(i);
    QCOMPARE(shown, entries);
    QCOMPARE(dialog->combo()->currentText(), storedName.isEmpty() ? QStringLiteral("#9") : storedName);
    QVERIFY(findLabel(dialog, QStringLiteral("سيتم التبديل للفرع رقم: 9")));
    // The profile read just before the switch goes names another branch than the stored one.
    testutil::setAnswer(server, "GET", "/v1/store/profile", Json{{"data", Json{{"active_branch_id", 3}}}});
    click(findButton(dialog, QStringLiteral("تطبيق")));
    QVERIFY(server.waitFor("POST", "/v1/store/profile/switch"));
    QCOMPARE(server.requestsTo("POST", "/v1/store/profile/switch").last().body, QByteArray(R"({"branch_id":9})"));
  }

  // Sign-out against a slow server: the shell is covered while it waits, and neither a second
  // confirmation nor a second call sends a second request.
  void signOutIsBusyAndRunsOnce() {
    ShellFixture f(1280);
    f.server.defer("POST", "/v1/sign-out");
    Preferences::instance().setText(Preferences::kToken, QStringLiteral("tok"));
    click(f.tile(QStringLiteral("logoutTile")));
    auto* dialog = f.waitDialog<QDialog>();
    QVERIFY(dialog);
    click(findButton(dialog, QStringLiteral("confirmLogout")));
    QVERIFY(f.server.waitFor("POST", "/v1/sign-out"));
    auto* busy = f.shell->findChild<QWidget*>(QStringLiteral("shellBusy"));
    QVERIFY(busy && busy->isVisible());
    // The overlay has to cover the whole shell, sidebar included, so that no tile can be pressed
    // while the request is out.
    QCOMPARE(busy->geometry(), f.shell->rect());
    QVERIFY(findLabel(busy, QStringLiteral("جارٍ تسجيل الخروج…")));
    QVERIFY(f.shell->signingOut());

    // Both ways in are tried: the question and the call behind it. Each has to notice that a
    // sign-out is already running.
    f.shell->confirmLogout();
    f.shell->logout();
    QVERIFY(onlyHeldOut(f.server));
    for (QDialog* d : f.shell->findChildren<QDialog*>()) QVERIFY(!d->isVisible());
    // The count shows that no second request was sent, and the held count below shows that the
    // first is still waiting for its answer.
    QCOMPARE(f.server.count("POST", "/v1/sign-out"), 1);
    QCOMPARE(f.server.deferredCount(), 1);

    f.server.release(ScriptedAnswer::json(Json{{"status", true}}));
    QVERIFY(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav.top()) != nullptr; }));
    QCOMPARE(f.server.count("POST", "/v1/sign-out"), 1);
    QVERIFY(Preferences::instance().text(Preferences::kToken).isEmpty());
  }

  // "/order-details" takes a whole number only.
  void orderDetailsRouteTakesIntegersOnly_data() {
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<qint64>("orderId");  // 0: no page
    QTest::newRow("int") << QVariant(12) << qint64(12);
    // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so an id cut to 32 bits
    // anywhere on the way would show up here.
    QTest::newRow("long long") << QVariant::fromValue(qint64(5000000000)) << qint64(5000000000);
    QTest::newRow("text digits") << QVariant(QStringLiteral("12")) << qint64(0);
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << qint64(0);
    QTest::newRow("fraction") << QVariant(12.5) << qint64(0);
    // The type decides, not the value: 12.0 is refused although it equals a whole number.
    QTest::newRow("whole double") << QVariant(12.0) << qint64(0);
    QTest::newRow("nothing") << QVariant() << qint64(0);
    // 1 shifted by 63 is 9223372036854775808, one more than a qint64 can hold. Converted without a
    // range check it would turn negative.
    QTest::newRow("too large") << QVariant::fromValue(quint64(1) << 63) << qint64(0);
  }
  void orderDetailsRouteTakesIntegersOnly() {
    QFETCH(QVariant, argument);
    QFETCH(qint64, orderId);
    TestServer server;
    resetApp(&server);
    Navigator nav;
    // A plain first page makes the depth start at 1, so a refused route leaves 1 and an opened one
    // gives 2.
    nav.replaceAll(new QWidget);
    QCOMPARE(nav.pushNamed(QStringLiteral("/order-details"), argument), orderId != 0);
    QCOMPARE(nav.depth(), orderId != 0 ? 2 : 1);
    if (orderId) QCOMPARE(qobject_cast<OrderDetailsScreen*>(nav.top())->orderId(), orderId);
  }

  void unreadBadge() {
    ShellFixture f(1280);
    auto* badge = f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar"))->findChild<QLabel*>(QStringLiteral("chatBadge"));
    QVERIFY(!badge->isVisible());
    f.shell->onUserMessage(Json::object());
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->text(), QStringLiteral("1"));
    QCOMPARE(toastTexts().first(), QStringLiteral("💬 رسالة جديدة من زبون"));
    // The loop adds 98 to the first message, which makes 99, the highest number shown as it is.
    // One more gives 100 and the text 99+.
    for (int i = 1; i < 99; ++i) f.shell->onUserMessage(Json::object());
    QCOMPARE(badge->text(), QStringLiteral("99"));
    f.shell->onUserMessage(Json::object());
    QCOMPARE(badge->text(), QStringLiteral("99+"));
    // This adds 905 messages to the 100 before, 1005 in all, and the stored count stops at 999.
    // The count and its text therefore have separate limits.
    for (int i = 100; i < 1005; ++i) f.shell->onUserMessage(Json::object());
    QCOMPARE(f.shell->unreadBadge(), 999);
    // Opening the conversations counts as reading them: the count returns to 0 and the badge
    // hides.
    click(findButton(f.shell->findChild<QWidget*>(QStringLiteral("shellTopBar")), QStringLiteral("المحادثات")));
    QVERIFY(!badge->isVisible());
    QCOMPARE(f.shell->unreadBadge(), 0);
  }

  void signOutWithoutServer() {
    ShellFixture f(1280);
    // Done after the fixture has its shell and before the preferences are written, since a reset
    // would clear them.
    resetApp(nullptr);  // nothing listens at the API address any more
    auto& prefs = Preferences::instance();
    prefs.setText(Preferences::kToken, QStringLiteral("tok"));
    prefs.setInteger(QStringLiteral("user_id"), 7);
    prefs.setFlag(QStringLiteral("erp.shell.sidebarCollapsed"), true);
    prefs.setText(QStringLiteral("pos_print_size"), QStringLiteral("80"));

    // Cancelling keeps everything.
    click(f.tile(QStringLiteral("logoutTile")));
    auto* dialog = f.waitDialog<QDialog>();
    QVERIFY(dialog);
    QVERIFY(findLabel(dialog, QStringLiteral("هل تريد تسجيل الخروج من التطبيق؟")));
    click(findButton(dialog, QStringLiteral("إلغاء")));
    QVERIFY(answersHandled());
    QCOMPARE(prefs.text(Preferences::kToken), QStringLiteral("tok"));

    click(f.tile(QStringLiteral("logoutTile")));
    dialog = f.waitDialog<QDialog>();
    QVERIFY(dialog);
    click(findButton(dialog, QStringLiteral("confirmLogout")));
    // Signing out has to succeed on the device even when the request fails. The wait is longer
    // here because that failure has to come back first.
    QVERIFY(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav.top()) != nullptr; }, 10000));
    // The login page replaces the whole stack, so there is no way back to the shell of the
    // signed-out user.
    QCOMPARE(f.nav.depth(), 1);
    QVERIFY(prefs.text(Preferences::kToken).isEmpty());
    // Sign-out clears user data, the sidebar's state and print settings alike, not just the token.
    // QVERIFY2 names the key that was left over.
    for (const char* key : {"user_id", "erp.shell.sidebarCollapsed", "pos_print_size"})
      QVERIFY2(!prefs.contains(QString::fromLatin1(key)), key);
  }

  void signOutPostsAndClears() {
    ShellFixture f(400);
    f.server.onJson("POST", "/v1/sign-out", Json{{"status", true}});
    Preferences::instance().setText(Preferences::kToken, QStringLiteral("tok"));
    // Called directly, past the question, and on a narrow window, where the fixed sidebar with its
    // sign-out tile is hidden.
    f.shell->logout();
    QVERIFY(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav.top()) != nullptr; }));
    QCOMPARE(f.server.count("POST", "/v1/sign-out"), 1);
    QVERIFY(Preferences::instance().text(Preferences::kToken).isEmpty());
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output is included below it, where the
// class is already fully declared.
KESTROVA_TEST(ShellTests)
#include "shell_tests.moc"
