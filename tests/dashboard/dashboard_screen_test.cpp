// The dashboard through its real widgets against a loopback server.

#include "core/api_client.h"
#include "ui/ui_components.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/dashboard_scrolling.h"
#include "features/dashboard/dashboard_widgets.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

using namespace dashboard;

namespace {

// Builds a successful statistics answer that is uneven on purpose: the count of delivered orders
// is absent, one count is a real, the income is text and the expense comes already formatted. The
// second order has a text id, no customer, no date and a capitalised status. Tests depend on these
// oddities, so changing a value here means changing their expected texts.
Json statsAnswer(int lowStockRows = 2) {
  Json lowStock = Json::array();
  // Each product is named by its index from 0, which lets a test tell exactly where a list was
  // cut.
  for (int i = 0; i < lowStockRows; ++i) lowStock.push_back({{"productName", "منتج " + std::to_string(i)}, {"qty", i}});
  return {{"status", true},
          {"data",
           {{"orders", {{"total_orders", 120}, {"pending", 7}, {"confirmed", 12.0}, {"canceled", 3}}},
            {"parties", {{"customers", 80}, {"suppliers", 9}, {"total_parties", 89}}},
            {"stock", {{"products", 340}, {"stock_qty", 5120}, {"stock_value", 98450.5}}},
            {"sales", {{"today_sales", 1500}}},
            {"today_income", "250.75"},
            {"today_expense", {{"raw", 10}, {"formatted", "10.00 ر.س"}}},
            {"currency", {{"symbol", "$"}}},
            {"top_products", {{{"productName", "قهوة"}, {"total_value", 900}}}},
            {"latest_orders",
             {{{"id", 1001}, {"customer", "أحمد"}, {"total", 45.5}, {"date", "2024-05-01"}, {"status", "canceled"}},
              {{"id", "1002"}, {"total", 10}, {"status", "Delivered"}}}},
            {"low_stock", lowStock}}}};
}

// Three entries of which two are usable: a plain imageUrl, an empty one that hides its image_url,
// and an image_url alone.
Json bannersAnswer() {
  return {{"status", true},
          {"data",
           {{{"imageUrl", "http://127.0.0.1:9/a.png"}},
            {{"imageUrl", ""}, {"image_url", "http://127.0.0.1:9/dropped.png"}},
            {{"image_url", "http://127.0.0.1:9/b.png"}}}}};
}

// Gives every tile as title=value, so a check ties a figure to its own tile rather than to text
// found anywhere. The search goes by type through the whole tree and ignores visibility.
QStringList tileValues(QWidget* root) {
  QStringList out;
  for (KpiTile* tile : root->findChildren<KpiTile*>()) out << tile->title() + "=" + tile->value();
  return out;
}

// Returns null when no card has that name; callers use the result directly, so the names must
// match the object names set by the screen.
ListCard* card(QWidget* root, const char* name) { return root->findChild<ListCard*>(QString::fromLatin1(name)); }

}  // namespace

// Each test drives a real DashboardScreen while a scripted server answers its requests. init()
// starts a fresh server with good answers, a test may script others before calling open(), and
// settled() then waits for the result. Showing the screen starts the loads, so scripts have to be
// in place before open().
class DashboardScreenTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  // Declared after the server so that it is destroyed first, the same order cleanup() follows.
  std::unique_ptr<DashboardScreen> screen;

  // Sets right-to-left explicitly because several tests compare x positions. The new screen is
  // built before the assignment destroys an old one, so a test that opens twice resets the screen
  // in between.
  void open(int width = 1280) {
    screen = std::make_unique<DashboardScreen>();
    screen->setLayoutDirection(Qt::RightToLeft);
    screen->resize(width, 900);
    screen->show();
  }
  // Scripts the four loads afresh (earlier scripts are dropped, not queued behind).
  void serve(const Json& stats, const Json& banners,
             const Json& currencies = {{"status", true}, {"data", {{"current", {{"symbol", "C"}}}}}}) {
    server->clearScripts();
    server->onJson("GET", "/v1/store-dashboard", stats);
    server->onJson("GET", "/v1/banners", banners);
    server->onJson("GET", "/v1/store/business", {{"status", true}, {"data", {{"business_currency", {{"symbol", "B"}}}}}});
    server->onJson("GET", "/v1/store/currencies", currencies);
  }
  // Covers the statistics and the banners only. The two currency loads have no flag here, so tests
  // that depend on them wait for the request or for the text it changes.
  bool settled() {
    return testutil::waitUntil([&] { return !screen->statsLoading() && !screen->bannersLoading(); });
  }

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    serve(statsAnswer(), bannersAnswer());
  }
  void cleanup() {
    // The screen goes first, while the server it talks to still exists.
    screen.reset();
    server.reset();
  }

  void showsLoadedFigures() {
    open();
    QVERIFY(settled());
    // The currencies request is not covered by settled(); waiting for it keeps the competing
    // currency in play for the checks below.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 1; }));
    const QStringList tiles = tileValues(screen.get());
    QVERIFY(tiles.contains("إجمالي الطلبات=120"));
    QVERIFY(tiles.contains("تم التأكيد=12.0"));   // counts as sent
    QVERIFY(tiles.contains("مكتملة=0"));          // missing count
    QVERIFY(tiles.contains("ملغاة=3"));
    QVERIFY(tiles.contains("الأطراف=89"));
    // The statistics' own currency wins over current and business, the stock value included.
    QVERIFY(tiles.contains("قيمة المخزون=$98450.50"));
    QVERIFY(testutil::hasText(screen.get(), "$1500"));
    QVERIFY(testutil::hasText(screen.get(), "$250.75"));
    QVERIFY(testutil::hasText(screen.get(), "10.00 ر.س"));
    QVERIFY(testutil::hasText(screen.get(), "$900"));

    // Orders: the dashboard's own status labels; missing customer and date.
    QVERIFY(testutil::hasText(screen.get(), "ملغي"));
    // This comes from the second order: "Delivered" with a capital is not a known status.
    QVERIFY(testutil::hasText(screen.get(), "غير معروف"));
    QVERIFY(testutil::hasText(screen.get(), "#1002"));
    // The order without a date keeps the separator and shows nothing after it.
    QVERIFY(testutil::hasText(screen.get(), "$10 • "));
    QVERIFY(testutil::hasText(screen.get(), "$45.50 • 2024-05-01"));

    // The banner with an empty imageUrl is dropped.
    QCOMPARE(screen->banners(), (QStringList{"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png"}));
    // One dot for each banner that was kept, not for each entry received.
    QCOMPARE(screen->findChild<PageDots*>()->count(), 2);
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  void currencyFallsBackToStoreSettings() {
    Json stats = statsAnswer();
    // Without its own currency the statistics answer leaves the choice to the store settings, C
    // from current and B from business.
    stats["data"].erase("currency");
    serve(stats, bannersAnswer());
    open();
    QVERIFY(settled());
    // Polled rather than checked once, because the currency answer may arrive after the figures
    // are already drawn.
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen.get(), "C1500"); }));

    // A refused currencies answer leaves the business currency in charge on the next load.
    serve(stats, bannersAnswer(), {{"status", false}, {"data", {{"current", {{"symbol", "C"}}}}}});
    // The old screen is dropped first, so the B1500 found below can only come from the new load.
    screen.reset();
    open();
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(screen.get(), "B1500"); }));
  }

  // Statistics without their figures (or refused) are a failed load: the failure panel stands in
  // for the figures, never zeros and "nothing here". No banners is a plain empty answer.
  void answerWithoutDataShowsTheFailureNotZeros_data() {
    QTest::addColumn<QByteArray>("stats");
    QTest::newRow("no data") << QByteArray(R"({"status":true})");
    QTest::newRow("refused") << QByteArray(R"({"status":false,"data":{"orders":{"total_orders":5}}})");
  }
  void answerWithoutDataShowsTheFailureNotZeros() {
    QFETCH(QByteArray, stats);
    // The banners answer is accepted but empty, so the banner area has to show its empty state
    // next to the failed statistics.
    serve(json::parse(stats), {{"status", true}, {"data", Json::array()}});
    open();
    QVERIFY(settled());
    QVERIFY(screen->statsFailed());
    // isVisibleTo asks whether the widget would show if the screen did, which leaves out the state
    // of the window itself.
    QVERIFY(screen->findChild<QWidget*>("statsError")->isVisibleTo(screen.get()));
    QVERIFY(!screen->findChild<QWidget*>("statsFigures")->isVisibleTo(screen.get()));
    // The texts for empty lists must stay away: they would claim that there is nothing, when in
    // fact nothing was loaded.
    QVERIFY(!testutil::hasText(screen.get(), "لا توجد منتجات قليلة المخزون"));
    QVERIFY(!testutil::hasText(screen.get(), "لا توجد طلبات حديثة"));
    QVERIFY(screen->findChild<QWidget*>("bannerEmpty")->isVisibleTo(screen.get()));

    serve(statsAnswer(), {{"status", true}, {"data", Json::array()}});
    // The button is looked up inside the error panel, so the click cannot land on the retry button
    // of a list card.
    testutil::click(testutil::findButton(screen->findChild<QWidget*>("statsError"), "إعادة المحاولة"));
    // Waits for both flags, since a failure flag that is down during a load would not yet mean
    // that figures have arrived.
    QVERIFY(testutil::waitUntil([&] { return !screen->statsFailed() && !screen->statsLoading(); }));
    QVERIFY(!screen->findChild<QWidget*>("statsError")->isVisibleTo(screen.get()));
    QVERIFY(screen->findChild<QWidget*>("statsFigures")->isVisibleTo(screen.get()));
    QVERIFY(tileValues(screen.get()).contains("إجمالي الطلبات=120"));
  }

  void listsStopAtFiftyRows() {
    serve(statsAnswer(80), bannersAnswer());
    open();
    QVERIFY(settled());
    // 80 products are sent, numbered 0 to 79. The 50 rows hold 0 to 49, so 49 is the last name
    // present and 50 the first one missing.
    QCOMPARE(card(screen.get(), "lowStockCard")->rowCount(), 50);
    QVERIFY(testutil::hasText(screen.get(), "منتج 49"));
    QVERIFY(!testutil::hasText(screen.get(), "منتج 50"));
  }

  void failedReloadKeepsFiguresAndShowsPanels() {
    server->clearScripts();
    server->onJson("GET", "/v1/store/business", {{"status", true}});
    server->onJson("GET", "/v1/store/currencies", {{"status", true}});
    // Two answers are queued for the same path, so the first load succeeds and the reload fails;
    // the banners below are scripted the same way.
    server->on("GET", "/v1/store-dashboard", ScriptedAnswer::json(statsAnswer()));
    server->on("GET", "/v1/store-dashboard", ScriptedAnswer::json({{"message", "boom"}}, 500));
    server->on("GET", "/v1/banners", ScriptedAnswer::json(bannersAnswer()));
    server->on("GET", "/v1/banners", ScriptedAnswer::raw("nope", 502));
    open();
    QVERIFY(settled());

    // Holds back the reload's answer. Without this it could arrive before the loading state has
    // been looked at.
    server->defer("GET", "/v1/store-dashboard");
    screen->refreshAction()->trigger();
    // Request counts run from the start of the test, so 2 means the opening load plus the reload.
    QVERIFY(server->waitFor("GET", "/v1/store-dashboard", 2));
    // While reloading: skeletons in the list cards, tiles keep their values.
    QCOMPARE(card(screen.get(), "lowStockCard")->mode(), ListCard::Mode::Loading);
    QVERIFY(tileValues(screen.get()).contains("إجمالي الطلبات=120"));
    server->release(ScriptedAnswer::json({{"message", "boom"}}, 500));
    // Also waits for the banners, whose 502 answer was not held back.
    QVERIFY(settled());

    QVERIFY(screen->statsFailed());
    QVERIFY(screen->bannersFailed());
    for (const char* name : {"lowStockCard", "latestOrdersCard", "topProductsCard"})
      QCOMPARE(card(screen.get(), name)->mode(), ListCard::Mode::Failed);
    // The figures of the earlier load stay, marked as not updated.
    QVERIFY(tileValues(screen.get()).contains("إجمالي الطلبات=120"));
    QVERIFY(screen->findChild<QWidget*>("statsStale")->isVisibleTo(screen.get()));
    // The full error panel is for a screen with no figures at all; with earlier figures on show
    // the stale mark takes its place.
    QVERIFY(!screen->findChild<QWidget*>("statsError")->isVisibleTo(screen.get()));
    QVERIFY(testutil::hasText(screen.get(), "$1500"));
    QVERIFY(testutil::hasText(screen.get(), "تعذر تحميل البانرات"));
    QCOMPARE(screen->banners().size(), 2);
    // The two failures arrive in either order.
    QStringList toasts = testutil::toastTexts();
    // Sorting makes the comparison independent of arrival order, so the expected list below has to
    // be written in sorted order.
    toasts.sort();
    QCOMPARE(toasts, (QStringList{"⚠️ فشل تحميل الإحصائيات", "⚠️ فشل تحميل البانرات"}));
    QCOMPARE(testutil::toastKinds(), (QList<bool>{false, false}));
  }

  void malformedAnswersFail() {
    // Each answer has the other's shape: the statistics data is an array and the banners data an
    // object. Both claim status true, so only the shape can make them fail.
    serve({{"status", true}, {"data", Json::array()}}, {{"status", true}, {"data", {{"imageUrl", "x"}}}});
    open();
    QVERIFY(settled());
    QVERIFY(screen->statsFailed());
    QVERIFY(screen->bannersFailed());
  }

  void eachRetryReloadsOnlyItsCard() {
    // Starts with both visible loads failing, so that every retry button is there to be pressed.
    server->clearScripts();
    server->onJson("GET", "/v1/store-dashboard", {{"message", "down"}}, 500);
    server->onJson("GET", "/v1/banners", {{"message", "down"}}, 500);
    open();
    QVERIFY(settled());
    serve(statsAnswer(), bannersAnswer());
    // Forgets the requests made while opening, so the counts below are those caused by the retries
    // alone.
    server->clearRequests();

    auto* lowStock = card(screen.get(), "lowStockCard");
    testutil::click(lowStock->findChild<ErrorState*>()->retryButton());
    QVERIFY(testutil::waitUntil([&] { return !screen->statsLoading(); }));
    QCOMPARE(server->count("GET", "/v1/store-dashboard"), 1);
    QCOMPARE(server->count("GET", "/v1/banners"), 0);
    // Exactly one request went out: the card's retry reloads the statistics and touches neither
    // the banners nor the store settings.
    QCOMPARE(server->count("GET", "/v1/store/business"), 0);
    QCOMPARE(lowStock->mode(), ListCard::Mode::Rows);
    // Good banners are being served by now, yet the banner failure stays until its own retry is
    // pressed.
    QVERIFY(screen->bannersFailed());

    auto* bannerError = screen->findChild<ErrorState*>("bannerError");
    testutil::click(bannerError->retryButton());
    QVERIFY(testutil::waitUntil([&] { return !screen->bannersLoading(); }));
    QCOMPARE(server->count("GET", "/v1/banners"), 1);
    // Still 1 from the first retry: reloading the banners did not fetch the statistics again.
    QCOMPARE(server->count("GET", "/v1/store-dashboard"), 1);
    QVERIFY(!screen->bannersFailed());
  }

  void widthClasses_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("banner");
    QTest::addColumn<int>("tile");
    QTest::addColumn<bool>("sideBySide");
    // The same boundaries as in the test of the pure layout functions, here measured on the
    // laid-out widgets. Only the step to 1100 puts the two cards side by side.
    QTest::newRow("699") << 699 << 160 << 200 << false;
    QTest::newRow("700") << 700 << 240 << 230 << false;
    QTest::newRow("1099") << 1099 << 240 << 230 << false;
    QTest::newRow("1100") << 1100 << 240 << 260 << true;
  }
  void widthClasses() {
    QFETCH(int, width);
    QFETCH(int, banner);
    QFETCH(int, tile);
    QFETCH(bool, sideBySide);
    open(width);
    QVERIFY(settled());
    QCOMPARE(screen->width(), width);
    QCOMPARE(screen->findChild<BannerCarousel*>()->height(), banner);
    // Tiles take the class's width where the row has room; a row without may narrow them to fit
    // one more (see stripsWrapWhereTheRowDoesNotFit).
    const QList<KpiStrip*> strips = screen->findChildren<KpiStrip*>();
    // The index matters below: strips[0] is the orders strip, the one with six tiles.
    QCOMPARE(strips.size(), 3);
    for (KpiStrip* strip : strips)
      for (KpiTile* t : strip->findChildren<KpiTile*>()) {
        QVERIFY(t->width() <= tile && t->width() >= 200);
        // From 1000 on, the two shorter strips have room for full-width tiles. The orders strip is
        // left out because six tiles of 230 need 1380 before any gaps, more than the 1099 or 1100
        // tested here.
        if (width >= 1000 && strip != strips[0]) QCOMPARE(t->width(), tile);
      }

    auto* lowStock = card(screen.get(), "lowStockCard");
    auto* orders = card(screen.get(), "latestOrdersCard");
    // Layouts are applied through the event loop, so the positions mean something only once the
    // card has a width.
    QTRY_VERIFY(lowStock->width() > 0);
    if (sideBySide) {
      QCOMPARE(lowStock->y(), orders->y());
      // Low stock at the start side: the right in a right-to-left page.
      QVERIFY(lowStock->x() > orders->x());
      // Side by side, the card's height is capped at 360; stacked, 0 stands for no limit.
      QCOMPARE(lowStock->heightLimit(), 360);
    } else {
      QVERIFY(orders->y() > lowStock->y());
      QCOMPARE(lowStock->heightLimit(), 0);
    }

    // The class follows the dashboard's own width as it changes.
    screen->resize(sideBySide ? 1099 : 1100, 900);
    // Read straight after the resize with no waiting, so the class has to be updated by the resize
    // itself.
    QCOMPARE(screen->layoutClass(), sideBySide ? LayoutClass::Middle : LayoutClass::Wide);
  }

  void f5RefreshesEverything() {
    open();
    QVERIFY(settled());
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 1; }));
    screen->activateWindow();
    // Activation is asynchronous, and a key shortcut works only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    QTest::keyClick(screen.get(), Qt::Key_F5);
    // Each of the four paths must be asked a second time, the first having been the opening load.
    // The path is passed as the message, so a failure names the load that is missing.
    for (const char* path : {"/v1/store-dashboard", "/v1/banners", "/v1/store/business", "/v1/store/currencies"})
      QVERIFY2(server->waitFor("GET", path, 2), path);
  }

  // The visible refresh: everything loads again once, however often it is pressed meanwhile.
  void refreshButtonReloadsOnce() {
    open();
    QVERIFY(settled());
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 1; }));
    QToolButton* button = screen->refreshButton();
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("تحديث"));
    // Holding back the statistics keeps the refresh running while the button is pressed again.
    server->defer("GET", "/v1/store-dashboard");
    testutil::click(button);
    QVERIFY(server->waitFor("GET", "/v1/store-dashboard", 2));
    QVERIFY(!button->isEnabled());
    // A disabled button ignores this click; the direct call that follows goes around the button,
    // so _refreshAll has to refuse a second run by itself.
    testutil::click(button);
    screen->_refreshAll();
    QVERIFY(testutil::onlyHeldOut(*server));
    QCOMPARE(server->count("GET", "/v1/store-dashboard"), 2);
    server->release(ScriptedAnswer::json(statsAnswer()));
    // The button comes back only when the answer that was held has been handled.
    QVERIFY(testutil::waitUntil([&] { return button->isEnabled(); }));
    // Two in all, one from opening and one from the refresh, so the extra presses were not saved
    // up for later.
    QCOMPARE(server->count("GET", "/v1/banners"), 2);
  }

  // A finger pull past the top, let go, refreshes; a short pull does not.
  void pullPastTheTopRefreshes() {
    open(900);
    QVERIFY(settled());
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 1; }));
    // The touches go to the viewport, because it is the widget the scroller is attached to.
    QWidget* viewport = screen->page()->viewport();
    QPointingDevice* finger = QTest::createTouchDevice();
    QScroller* scroller = QScroller::scroller(viewport);
    // Presses near the top and moves down in steps of 8 pixels, so 40 takes 5 moves and 400 takes
    // 50. The pauses matter because a scroller works out speed from the time between moves. It
    // returns only when the scroller is at rest, so one pull cannot run into the next.
    const auto drag = [&](int distance) {
      QPoint at(viewport->width() / 2, 40);
      QTest::touchEvent(viewport, finger).press(0, at, viewport);
      for (int moved = 0; moved < distance; moved += 8) {
        at.ry() += 8;
        QTest::qWait(8);  // the finger's pace
        QTest::touchEvent(viewport, finger).move(0, at, viewport);
      }
      QTest::qWait(8);
      QTest::touchEvent(viewport, finger).release(0, at, viewport);
      QVERIFY(testutil::waitUntil([&] { return scroller->state() == QScroller::Inactive; }));  // bounced back
    };
    drag(40);
    // Still the opening load alone: 40 pixels are too short to count as a pull.
    QCOMPARE(server->count("GET", "/v1/store-dashboard"), 1);
    drag(400);
    QVERIFY(server->waitFor("GET", "/v1/store-dashboard", 2));
    QVERIFY(server->waitFor("GET", "/v1/banners", 2));
  }

  // On a phone-wide page the figure strips turn with the mouse wheel, show their bar while tiles
  // lie past the edge, and hand the wheel to the page at their end.
  void stripsScrollWithTheWheel() {
    // 600 falls in the narrow class, where strips scroll sideways instead of wrapping.
    open(600);
    QVERIFY(settled());
    // value(0) gives null for an empty list instead of asserting, so a missing strip is caught by
    // the check on the next line.
    auto* strip = qobject_cast<QScrollArea*>(screen->findChildren<QWidget*>(QStringLiteral("kpiStrip")).value(0));
    QVERIFY(strip);  // the orders strip: six tiles, wider than the page
    // Six tiles at least 200 wide need 1200 before any gaps, twice the page's width.
    QTRY_VERIFY(strip->horizontalScrollBar()->maximum() > 0);
    QVERIFY(strip->horizontalScrollBar()->isVisible());
    QVERIFY(strip->height() > 82);  // the tiles keep their height above the bar
    // A strip whose tiles all fit has no bar and stays at the bare tile height of 82.
    for (QScrollArea* other : screen->findChildren<QScrollArea*>(QStringLiteral("kpiStrip")))
      if (other->horizontalScrollBar()->maximum() == 0) QCOMPARE(other->height(), 82);

    // Whether the strip took the wheel; one it leaves travels on to the page.
    const auto wheel = [&](int dy) {
      QWidget* target = strip->viewport();
      const QPointF at(target->width() / 2.0, target->height() / 2.0);
      // The turn is purely vertical, as from an ordinary mouse wheel, so any sideways movement
      // comes from the strip's own handling. One notch is 120, negative towards the user.
      QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      // sendEvent delivers before it returns, so the accepted flag can be read from the local
      // event.
      QApplication::sendEvent(target, &e);
      return e.isAccepted();
    };
    QScrollBar* sideways = strip->horizontalScrollBar();
    QCOMPARE(sideways->value(), 0);
    QVERIFY(!wheel(120));  // nothing before the start
    QVERIFY(wheel(-120));
    QVERIFY(sideways->value() > 0);
    // Goes on notch by notch until the end. The limit of 40 makes a strip that stops moving fail
    // the check below instead of hanging the test.
    for (int i = 0; i < 40 && sideways->value() < sideways->maximum(); ++i) QVERIFY(wheel(-120));
    QCOMPARE(sideways->value(), sideways->maximum());
    QVERIFY(!wheel(-120));  // at the end the page takes it
    // The end is not a dead stop: turning back is taken by the strip again.
    QVERIFY(wheel(120));
    QVERIFY(sideways->value() < sideways->maximum());
  }

  // From the tablet width up no strip scrolls sideways: six order tiles that do not fit in one
  // row go into rows of equal length, every tile whole inside its panel.
  void stripsWrapWhereTheRowDoesNotFit_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("orderColumns");
    // Three columns and not more, because six tiles split evenly into 3 and 3, where four in a row
    // would leave 4 and 2.
    QTest::newRow("tablet 760") << 760 << 3;   // 1024 wide with the sidebar
    QTest::newRow("middle 1099") << 1099 << 3;
    QTest::newRow("wide 1100") << 1100 << 3;   // 1366 wide with the sidebar
    // At 1700 the six tiles of 260 take 1560 before gaps and fit in one row.
    QTest::newRow("wide 1700") << 1700 << 6;
  }
  void stripsWrapWhereTheRowDoesNotFit() {
    QFETCH(int, width);
    QFETCH(int, orderColumns);
    open(width);
    QVERIFY(settled());
    const QList<KpiStrip*> strips = screen->findChildren<KpiStrip*>(QStringLiteral("kpiStrip"));
    QCOMPARE(strips.size(), 3);
    // The number of columns follows from the layout, which may still be pending after the load has
    // settled.
    QTRY_COMPARE(strips[0]->columns(), orderColumns);
    // Flushes the layout requests still queued, so the tile positions read below are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (KpiStrip* strip : strips) {
      QVERIFY(strip->wraps());
      QCOMPARE(strip->horizontalScrollBar()->maximum(), 0);
      // Strip and tile are both mapped to the screen's coordinates, since a tile's own position is
      // relative to its parent and could not be compared directly.
      const QRect inside(strip->mapTo(screen.get(), QPoint()), strip->size());
      const QList<KpiTile*> tiles = strip->findChildren<KpiTile*>();
      // With no tiles the loop below would pass without checking anything.
      QVERIFY(!tiles.isEmpty());
      for (KpiTile* tile : tiles) {
        const QRect at(tile->mapTo(screen.get(), QPoint()), tile->size());
        QVERIFY2(inside.contains(at), qPrintable(tile->title()));
      }
    }
    // Six tiles: one row, or two rows of three; the first tile at the start (the right).
    const QList<KpiTile*> orders = strips[0]->findChildren<KpiTile*>();
    const int rows = orderColumns == 6 ? 1 : 2;
    // Each row is 82 high with 10 between rows: one row gives 82, two give 2 * 82 + 10 = 174.
    QCOMPARE(strips[0]->height(), rows * 82 + (rows - 1) * 10);
    QVERIFY(orders[0]->x() > orders[1]->x());
    // The fourth tile opens the second row when there are three columns, 82 + 10 = 92 lower; with
    // six columns it stays in the first row.
    QCOMPARE(orders[3]->y(), orderColumns == 6 ? orders[0]->y() : orders[0]->y() + 92);
  }

  void answersAfterCloseChangeNothing() {
    // Both answers are held back before the screen opens, so it is certain to close with its loads
    // unfinished.
    server->defer("GET", "/v1/store-dashboard");
    server->defer("GET", "/v1/banners");
    open();
    QVERIFY(server->waitFor("GET", "/v1/store-dashboard"));
    QVERIFY(server->waitFor("GET", "/v1/banners"));
    // Destroys the screen while the server still owes it two answers.
    screen.reset();
    server->release(ScriptedAnswer::json({{"message", "x"}}, 500));
    // Both releases carry the same failure, so it does not matter which request gets which. A
    // screen that was still listening would report them with toasts.
    server->release(ScriptedAnswer::json({{"message", "x"}}, 500));
    // Has to come before the toast check, which would otherwise pass simply because the answers
    // had not been processed yet.
    QVERIFY(testutil::answersHandled());
    QVERIFY(testutil::toastTexts().isEmpty());
  }
};

KESTROVA_TEST(DashboardScreenTest)
#include "dashboard_screen_test.moc"
