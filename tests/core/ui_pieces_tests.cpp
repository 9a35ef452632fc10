/*
 * Runs the shared interface pieces as real widgets: toasts, confirm dialogs, glass cards,
 * navigator pages, the splash screen and the stored preferences. A test that needs pages builds
 * its own Window and moves through its nav, while toast kinds and preferences are reached
 * application-wide, which is why init() resets the app before each test. Results that arrive
 * through timers or coroutines are polled with waitUntil. Where timing matters, a timer started
 * beforehand gives a lower bound, which a slow run cannot break.
 */
#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/ui_components.h"
#include "features/startup/splash_screen.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QCoro/QCoroTask>

namespace {
// Hidden labels are passed over, so an empty result means that no toast is showing, not that no
// toast label exists.
QString visibleToast(QWidget* window) {
  for (QLabel* l : window->findChildren<QLabel*>(QStringLiteral("toastText")))
    if (l->isVisible()) return l->text();
  return {};
}

struct Window : testutil::PageWindow {
  Window() : PageWindow({800, 600}) {}
};

}  // namespace

class UiPiecesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::resetApp(); }

  void toastsQueueInOrderEachForItsTime() {
    Window w;
    auto* page = new QWidget;
    w.nav->pushPage(page);
    QElapsedTimer t;
    t.start();
    showToast(page, "الأول");
    showToast(page, "الثاني", false);
    showToast(page, "الثالث");
    QCOMPARE(visibleToast(w.widget.get()), QString("الأول"));
    QVERIFY(testutil::waitUntil([&] { return visibleToast(w.widget.get()) == "الثاني"; }, 4000));
    // The second toast may appear only once the first has had its full time; 50 ms are allowed for
    // timers that fire early.
    QVERIFY(t.elapsed() >= kToastMs - 50);
    QVERIFY(testutil::waitUntil([&] { return visibleToast(w.widget.get()) == "الثالث"; }, 4000));
    // The clock is never restarted, so the bound is cumulative: two toasts have run out before the
    // third shows.
    QVERIFY(t.elapsed() >= 2 * kToastMs - 50);
    QVERIFY(testutil::waitUntil([&] { return visibleToast(w.widget.get()).isEmpty(); }, 4000));
    QCOMPARE(testutil::toastKinds(), (QList<bool>{true, false, true}));
  }

  void toastSurvivesPageChange() {
    Window w;
    auto* first = new QWidget;
    w.nav->replaceAll(first);
    showToast(first, "تم تسجيل الدخول");
    QPointer<QWidget> gone(first);
    w.nav->replaceAll(new QWidget);
    // The page that showed it is deleted before any timer can run, so the notice's time has not
    // run out however slow the machine is.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Proves the page is really destroyed; otherwise the toast check below would say nothing about
    // outliving it.
    QVERIFY(!gone);
    QCOMPARE(visibleToast(w.widget.get()), QString("تم تسجيل الدخول"));
    QVERIFY(testutil::waitUntil([&] { return visibleToast(w.widget.get()).isEmpty(); }, 4000));
  }

  void confirmDialogResults_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("dialogResult");  // -1 none, 0 false, 1 true
    QTest::addColumn<bool>("confirmResult");
    QTest::newRow("confirm") << "تأكيد" << 1 << true;
    QTest::newRow("cancel") << "إلغاء" << 0 << false;
    QTest::newRow("dismissed") << "" << -1 << false;
  }
  void confirmDialogResults() {
    QFETCH(QString, action);
    QFETCH(int, dialogResult);
    QFETCH(bool, confirmResult);
    Window w;
    for (int pass = 0; pass < 2; ++pass) {
      // The outer optional tells whether the coroutine has finished, the inner one holds the
      // answer and stays empty when the dialog was dismissed.
      std::optional<std::optional<bool>> got;
      // Captures nothing, because captures live in the closure and not in the coroutine frame;
      // parameters are kept by the frame across the suspension.
      auto run = [](QWidget* ctx, int pass, std::optional<std::optional<bool>>* out) -> QCoro::Task<> {
        if (pass == 0)
          out->emplace(co_await showConfirmDialog(ctx, "حذف", "هل أنت متأكد؟"));
        else
          out->emplace(std::optional<bool>(co_await showConfirm(ctx, "هل أنت متأكد؟")));
      };
      // The task starts running at once and suspends at the dialog, so the test can go on to find
      // and answer it.
      run(w.widget.get(), pass, &got);
      QDialog* d = testutil::waitConfirm();
      QVERIFY(d);
      if (pass == 1) QVERIFY(testutil::hasText(d, "تأكيد العملية"));
      if (action.isEmpty())
        d->reject();
      else
        testutil::click(testutil::findButton(d, action));
      QVERIFY(testutil::waitUntil([&] { return got.has_value(); }));
      if (pass == 0) {
        // A dismissal is told apart from a refusal only in the first pass; showConfirm in the
        // second folds both into false.
        if (dialogResult < 0)
          QVERIFY(!got->has_value());
        else
          QCOMPARE(**got, dialogResult == 1);
      } else {
        QCOMPARE(**got, confirmResult);
      }
    }
  }

  void glassCardDefaults() {
    auto* child = new QLabel("x");
    std::unique_ptr<QFrame> card(glassCard(child));
    QCOMPARE(card->layout()->contentsMargins(), QMargins(14, 14, 14, 14));
    // Margins given explicitly, even all zero, replace the default of 14.
    std::unique_ptr<QFrame> tight(glassCard(new QLabel("y"), std::nullopt, QMargins()));
    QCOMPARE(tight->layout()->contentsMargins(), QMargins());
    QVERIFY(card->styleSheet().contains("border-radius: 12px"));
  }

  void pushResolvesWithThePagesResult() {
    Window w;
    w.nav->replaceAll(new QWidget);
    std::optional<QVariant> result;
    auto* page = new QWidget;
    auto open = [](Navigator* n, QWidget* p, std::optional<QVariant>* out) -> QCoro::Task<> { out->emplace(co_await n->push(p)); };
    open(w.nav, page, &result);
    QVERIFY(Navigator::isPushed(page));
    // Closing the pushed page with a value is what resumes the coroutine waiting in open, and the
    // value becomes its result.
    Navigator::closeScreen(page, true);
    QVERIFY(testutil::waitUntil([&] { return result.has_value(); }));
    QCOMPARE(result->toBool(), true);
    QCOMPARE(w.nav->depth(), 1);
    // The root page is not "pushed": it never closes itself.
    QVERIFY(!Navigator::isPushed(w.nav->top()));
  }

  void splashRoute_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("route");
    QTest::newRow("no token") << QString() << "/login";
    // Differs from the row above in being empty but not null; both must lead to sign-in.
    QTest::newRow("empty token") << "" << "/login";
    QTest::newRow("token") << "abc" << "/shell";
  }
  void splashRoute() {
    QFETCH(QString, token);
    QFETCH(QString, route);
    QCOMPARE(SplashScreen::routeForToken(token), route);
  }

  void splashGoesToSignInAfterItsDelay() {
    // A stub page stands in for the real sign-in screen and is recognised by its object name.
    Routes::registerRoute("/login", [](const QVariant&) {
      auto* w = new QWidget;
      w->setObjectName("loginStub");
      return w;
    });
    Preferences::instance().setText("token", "");
    Window w;
    QElapsedTimer opened;
    opened.start();
    auto* splash = new SplashScreen;
    w.nav->replaceAll(splash);
    QCOMPARE(w.nav->top(), splash);
    QVERIFY(testutil::waitUntil([&] { return w.nav->top() && w.nav->top()->objectName() == "loginStub"; }, 5000));
    // Not before its delay (a coarse timer may fire a little early).
    QVERIFY(opened.elapsed() >= SplashScreen::kDelayMs - 100);
  }

  void splashGoneMeansNothingHappens() {
    Window w;
    w.nav->replaceAll(new SplashScreen);
    auto* other = new QWidget;
    w.nav->replaceAll(other);
    // Waits 300 ms past the delay, so a splash timer that was still alive would have replaced the
    // page by now.
    QTest::qWait(SplashScreen::kDelayMs + 300);
    QCOMPARE(w.nav->top(), other);
  }

  void clearRemovesTheToken() {
    auto& prefs = Preferences::instance();
    prefs.setText("token", "abc");
    // A second key shows that clear() reaches beyond the token.
    prefs.setText("preferred_printer_mac", "00:11");
    prefs.clear();
    QCOMPARE(prefs.text("token"), QString());
    QCOMPARE(prefs.text("preferred_printer_mac"), QString());
  }
};

KESTROVA_TEST(UiPiecesTest)
#include "ui_pieces_tests.moc"
