// The products list through its real widgets: against the loopback server (paging, search, scopes,
// badges, delete, overtaken answers, the form) and the same road against the demo backend.

#include "core/api_client.h"
#include "features/products/product_form_screen.h"
#include "features/products/product_poster_screen.h"
#include "features/products/products_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"
#include "support/demo_backend.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <memory>

namespace {

// A page in the server's form, where the id also serves as the stock and as part of the name. The
// formatted price is empty, which makes the list fall back to the raw one. Only product 1 is on
// offer, and the flags come as 1, false and "1" to cover the mixed forms. The tag ends each name,
// so a test can tell which answer a row came from.
Json rowsPage(int first, int count, const QString& tag = {}) {
  // Made an array at once, so that a count of 0 sends an empty list.
  Json rows = Json::array();
  for (int i = first; i < first + count; ++i)
    rows.push_back({{"id", i},
                    {"productName", (QStringLiteral("منتج %1").arg(i) + tag).toStdString()},
                    {"productStock", i},
                    {"productSalePrice", {{"raw", 1000 + i}, {"formatted", ""}}},
                    {"is_offer", i == 1 ? Json(1) : Json(false)},
                    {"is_featured", "1"}});
  // current_page is 1 whichever page is asked. The list still has to ask for pages 2 and 3 in
  // turn, so it cannot take its position from this field.
  return {{"status", true}, {"data", {{"current_page", 1}, {"data", rows}}}};
}

// A paged catalogue of 25 rows: 20, 5, then an empty page.
ScriptedAnswer pages(const RecordedRequest& r) {
  // A missing or unreadable page number reads as 0 and gets the empty page.
  const int page = r.query.queryItemValue("page").toInt();
  if (page == 1) return ScriptedAnswer::json(rowsPage(1, 20));
  if (page == 2) return ScriptedAnswer::json(rowsPage(21, 5));
  return ScriptedAnswer::json(rowsPage(0, 0));
}

// The menu is a window of its own, so it is looked for among the top-level widgets. Waits until
// one is visible and gives null if none shows up in time.
QMenu* openMenu() {
  QMenu* found = nullptr;
  return testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) found = m;
    return found != nullptr;
  }) ? found : nullptr;
}

// Picks an entry of the row menu that is open, and closes the menu as a click would.
bool pickMenu(const QString& text) {
  // The entry is looked up by its text. If it is missing, the menu is closed all the same, nothing
  // is triggered and the result is false.
  QMenu* menu = openMenu();
  if (!menu) return false;
  QAction* hit = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == text) hit = a;
  menu->close();
  if (hit) hit->trigger();
  return hit != nullptr;
}

}  // namespace

// Each test opens the list in a navigator and works it by clicks, keys and scrolling, then checks
// the requests the server recorded, the rows and the notices. Requests to the list address are
// counted throughout, so one extra or missing reload fails a test. The row at index 0 is product
// 1: a click on index 1 concerns product 2.
class ProductsScreenTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  // Cleanup drops the navigator and with it the page shown in it; the test does not delete the
  // page itself.
  std::unique_ptr<Navigator> nav;
  // A QPointer turns null when the page is deleted, so it is never left dangling.
  QPointer<ProductsScreen> screen;

  void open() {
    nav = std::make_unique<Navigator>();
    screen = testutil::showPage(*nav, {900, 760}, new ProductsScreen);
    QVERIFY(QTest::qWaitForWindowExposed(nav.get()));
  }
  int rows() const { return screen->list()->count(); }
  // The query as sent, still encoded, of the newest request for the list; empty when there was
  // none. Requests for a single product have another path and are not counted.
  QString lastQuery() const {
    const auto all = server->requestsTo("GET", "/v1/store/products");
    return all.isEmpty() ? QString() : all.last().rawQuery;
  }
  // Both conditions are needed. Old rows stay in place during a reload, so the count alone could
  // be met before the new answer arrives.
  bool waitRows(int n) {
    return testutil::waitUntil([&] { return !screen->list()->loading() && rows() == n; });
  }
  // Clicks inside row `index` at a point of its drawn geometry.
  void clickRowAt(int index, QRect ProductsScreen::RowGeometry::*part, int badge = -1) {
    // The badges and the menu button are painted inside the row rather than being widgets, so the
    // point to click is worked out from the same geometry the screen provides. The row must be in
    // view for the click to reach it.
    QListView* view = screen->page()->view();
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    const ProductsScreen::RowGeometry g = ProductsScreen::rowGeometry(rect);
    // With a badge index the part is ignored, which is why those callers pass null for it. Without
    // one the part must be set.
    const QPoint at = badge >= 0 ? g.badges[badge].center() : (g.*part).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  }
  void scrollToEnd() {
    QScrollBar* bar = screen->page()->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    // The default answers for the list. A test that needs others clears the scripts first, so this
    // handler no longer replies.
    server->onHandler("GET", "/v1/store/products", pages);
  }
  void cleanup() {
    // The page goes before the server, so that it cannot send a request to a server already gone.
    nav.reset();
    server.reset();
  }

  void pagesToTheEnd() {
    open();
    QVERIFY(waitRows(20));
    // The first load sends the page alone, with no empty search or scope.
    QCOMPARE(lastQuery(), QString("page=1"));
    // Scrolled again as the appended rows are laid out, until the next page is asked.
    const auto scrollUntilAsked = [&](int pages) {
      return testutil::scrollToEndUntil(screen->page()->view(),
                                        [&] { return server->count("GET", "/v1/store/products") == pages; });
    };
    QVERIFY(scrollUntilAsked(2));
    // The second page adds its 5 rows to the 20 already there.
    QVERIFY(waitRows(25));
    QCOMPARE(lastQuery(), QString("page=2"));
    // A page of 5 rows does not end the list; it takes the empty third page to do that.
    QVERIFY(scrollUntilAsked(3));
    QCOMPARE(lastQuery(), QString("page=3"));
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loadingMore(); }));
    // Lays the rows out and scrolls to the end once more, giving the list a full chance to ask.
    // The count must still be 3 afterwards.
    screen->page()->view()->doItemsLayout();
    scrollToEnd();
    QVERIFY(!screen->list()->loadingMore());  // an empty page ended the list
    QCOMPARE(server->count("GET", "/v1/store/products"), 3);
  }

  void searchAndScopes() {
    open();
    QVERIFY(waitRows(20));
    screen->searchField()->setText("  شاي  ");
    // Lets anything under way finish first; otherwise the unchanged count could just mean that a
    // request had not arrived yet.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", "/v1/store/products"), 1);  // typing alone searches nothing
    testutil::click(testutil::findButton(screen, "العروض"));
    QVERIFY(server->waitFor("GET", "/v1/store/products", 2));
    QCOMPARE(lastQuery(), QString("page=1&scope=offer"));  // the unsubmitted text is not used
    testutil::click(testutil::findButton(screen, "بحث"));
    QVERIFY(server->waitFor("GET", "/v1/store/products", 3));
    // The parsed query is used here because the raw one holds the Arabic text encoded. The blanks
    // around the word are gone, and the scope chosen before is kept.
    const QUrlQuery q = server->requestsTo("GET", "/v1/store/products").last().query;
    QCOMPARE(q.queryItemValue("q"), QString("شاي"));
    QCOMPARE(q.queryItemValue("scope"), QString("offer"));
    testutil::click(testutil::findButton(screen, "الكل"));
    QVERIFY(server->waitFor("GET", "/v1/store/products", 4));
    // Going back to all products drops the scope and keeps the submitted search.
    QVERIFY(lastQuery().contains("q=") && !lastQuery().contains("scope"));
    testutil::click(testutil::findButton(screen, "مسح"));
    QVERIFY(server->waitFor("GET", "/v1/store/products", 5));
    // Clearing removes the search as well, which leaves the query of a first load.
    QCOMPARE(lastQuery(), QString("page=1"));
    // Once that page has come, a search of blanks reads the list again (while it was still on its
    // way, the same query would share it).
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loading(); }));
    screen->searchField()->setText("   ");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QVERIFY(server->waitFor("GET", "/v1/store/products", 6));
    QCOMPARE(lastQuery(), QString("page=1"));
  }

  void badgeToggles() {
    // A flag goes only when the product, read just before, holds it the other way.
    server->onPrefix("GET", "/v1/store/products/", [](const RecordedRequest& r) {
      // The id is the last piece of the path. The answer agrees with rowsPage for offer and
      // featured; popular is missing, so it reads as off.
      const int id = r.path.section(QLatin1Char('/'), -1).toInt();
      return ScriptedAnswer::json({{"status", true}, {"data", {{"id", id}, {"is_offer", id == 1 ? Json(1) : Json(false)}, {"is_featured", "1"}}}});
    });
    // A status of 1 counts as success like true does.
    server->onJson("POST", "/v1/store/products/1/toggle", Json{{"status", 1}});
    open();
    QVERIFY(waitRows(20));
    clickRowAt(0, nullptr, 2);  // popular
    QVERIFY(server->waitFor("POST", "/v1/store/products/1/toggle"));
    // The body names the field but not the wanted value, so the server simply flips it. That is
    // why the product is read again before a toggle is sent.
    QCOMPARE(server->requestsTo("POST", "/v1/store/products/1/toggle").front().body,
             QByteArray(R"({"field":"is_popular"})"));
    QVERIFY(server->waitFor("GET", "/v1/store/products", 2));  // reloads
    QCOMPARE(testutil::toastTexts(), QStringList{"تم تغيير الحالة بنجاح"});
    // A refusal shows its notice and does not reload, so the list count stays at 2.
    server->onJson("POST", "/v1/store/products/2/toggle", Json{{"status", false}});
    QVERIFY(waitRows(20));
    clickRowAt(1, nullptr, 0);
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QString("فشل تغيير الحالة"));
    QCOMPARE(server->count("GET", "/v1/store/products"), 2);

    // No answer: the toggle may have gone through, so the list is read again to show which way.
    ApiClient::setTimeouts(1000);
    ScriptedAnswer lost = ScriptedAnswer::json(Json{{"status", 1}});
    // The server takes the request but never answers, so the client runs into the timeout set
    // above.
    lost.hang = true;
    server->on("POST", "/v1/store/products/3/toggle", lost);
    clickRowAt(2, nullptr, 0);
    QVERIFY(server->waitFor("POST", "/v1/store/products/3/toggle"));
    // Waits longer than usual, because the reload comes only after the toggle has timed out.
    QVERIFY(server->waitFor("GET", "/v1/store/products", 3, 10000));
    // The toggle must not be repeated after a timeout: if the first one did arrive, a second would
    // flip the flag back.
    QCOMPARE(server->count("POST", "/v1/store/products/3/toggle"), 1);
  }

  void textIdTogglesNothing() {
    // Removes the default pages so that the single row below is what the list gets.
    server->clearScripts();
    // The id is the text "5". ProductRow::pathId would read it as 5, but a badge click must not:
    // no product is read and no toggle is sent.
    server->onJson("GET", "/v1/store/products",
                   Json{{"data", {{"data", {{{"id", "5"}, {"productName", "x"}}}}}}});
    open();
    QVERIFY(waitRows(1));
    clickRowAt(0, nullptr, 0);
    QVERIFY(testutil::answersHandled());
    // The one request is the load of the list itself.
    QCOMPARE(server->requests().size(), 1);
  }

  // Two rounds at the same index. The accepted delete takes product 2 out, so the second round
  // hits product 3; its refusal must leave the list as it is.
  void deleteAfterConfirm() {
    server->onJson("DELETE", "/v1/store/products/2", Json{{"status", true}});
    open();
    QVERIFY(waitRows(20));
    clickRowAt(1, &ProductsScreen::RowGeometry::menu);
    QVERIFY(pickMenu("حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/products/2"));
    QVERIFY(testutil::waitUntil([&] { return rows() == 19; }));
    // Product 3 has moved up to index 1, which shows that the right row was removed.
    QCOMPARE(json::text(json::at(json::at(screen->list()->rows(), 1), "id")), QString("3"));
    // The row is taken out of the list in place, so the paging and scroll position need not start
    // again.
    QCOMPARE(server->count("GET", "/v1/store/products"), 1);  // no reload
    QCOMPARE(testutil::toastTexts(), QStringList{"تم حذف المنتج"});

    server->onJson("DELETE", "/v1/store/products/3", Json{{"status", false}});
    clickRowAt(1, &ProductsScreen::RowGeometry::menu);
    QVERIFY(pickMenu("حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QString("فشل الحذف"));
    // A refused delete keeps its row, and the count stays at the 19 left by the first one.
    QCOMPARE(rows(), 19);
  }

  // A slower earlier search, and a page that arrives after a reload, are dropped.
  void overtakenAnswersDropped() {
    open();
    QVERIFY(waitRows(20));
    server->clearScripts();
    // From here on answers are held until released, so the test decides when each one arrives.
    server->defer("GET", "/v1/store/products");
    scrollToEnd();  // page 2 goes out and is held
    QVERIFY(server->waitFor("GET", "/v1/store/products", 2));
    // Called directly because the reload has to start while page 2 is still on its way.
    screen->_fetchProducts();  // a reload while paging
    QVERIFY(server->waitFor("GET", "/v1/store/products", 3));
    // Held requests are answered in the order they came: this one goes to the old page 2, the next
    // to the reload. If the old page were accepted, its 5 rows would be added to the list.
    server->release(ScriptedAnswer::json(rowsPage(21, 5, " قديم")));
    server->release(ScriptedAnswer::json(rowsPage(1, 20, " جديد")));
    QVERIFY(waitRows(20));
    QVERIFY(testutil::onlyHeldOut(*server));
    QCOMPARE(rows(), 20);
    // The last row carries the tag of the reload, so the rows were really replaced and did not
    // just keep their number.
    QVERIFY(json::text(json::at(json::at(screen->list()->rows(), 19), "productName")).endsWith(" جديد"));
    // The view stood at the end when the rows were replaced, so it may ask for page 2 again once
    // they are laid out (laid out here, so it has asked by now if it will): the catalogue ends there.
    screen->page()->view()->doItemsLayout();
    if (screen->list()->loadingMore()) {
      server->release(ScriptedAnswer::json(rowsPage(0, 0)));
      QVERIFY(testutil::waitUntil([&] { return !screen->list()->loadingMore(); }));
    }
    // Counted afresh, because the page asked for above may or may not have gone out.
    const int before = server->count("GET", "/v1/store/products");

    // Two searches in a row, the second sent before the first is answered. The first gets 7 rows
    // and the second 2, so the number of rows tells which answer won.
    screen->searchField()->setText("أ");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    screen->searchField()->setText("ب");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QVERIFY(server->waitFor("GET", "/v1/store/products", before + 2));
    server->release(ScriptedAnswer::json(rowsPage(1, 7, " أ")));
    server->release(ScriptedAnswer::json(rowsPage(1, 2, " ب")));
    QVERIFY(waitRows(2));
    QVERIFY(testutil::onlyHeldOut(*server));
    QVERIFY(json::text(json::at(json::at(screen->list()->rows(), 0), "productName")).endsWith(" ب"));
  }

  void openFormAndReloadAfterSave() {
    // Empty choices are enough for the form to count as loaded.
    server->onJson("GET", "/v1/store/dropdowns", Json{{"status", true}, {"data", Json::object()}});
    server->onJson("POST", "/v1/store/products", Json{{"status", true}});
    open();
    QVERIFY(waitRows(20));
    testutil::click(testutil::findButton(screen->page(), "addButton"));
    ProductFormScreen* form = nullptr;
    // The form is looked up again on each try, since it may not exist yet; it has to be both found
    // and loaded.
    QVERIFY(testutil::waitUntil([&] { return (form = nav->findChild<ProductFormScreen*>()) && form->loaded(); }));
    // No id means the form creates a product rather than editing one.
    QVERIFY(!form->productId());
    form->nameField()->setText("جديد");
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/products"));
    // The second request for the list comes from the save.
    QVERIFY(server->waitFor("GET", "/v1/store/products", 2));
    // The form closes by itself after the save and the list is on top again.
    QVERIFY(testutil::waitUntil([&] { return nav->top() == screen; }));
  }

  void menuOpensEditAndPoster() {
    server->onJson("GET", "/v1/store/dropdowns", Json{{"status", true}, {"data", Json::object()}});
    // Holding the product keeps the edit form in its loading state until the test has closed it.
    server->defer("GET", "/v1/store/products/2");
    open();
    QVERIFY(waitRows(20));
    clickRowAt(1, &ProductsScreen::RowGeometry::menu);
    QVERIFY(pickMenu("تعديل"));
    QVERIFY(server->waitFor("GET", "/v1/store/products/2"));
    nav->pop();  // closed while loading: nothing further, no reload
    // The answer arrives after the form is gone. It must be dropped without touching the closed
    // page or reloading the list.
    server->release(ScriptedAnswer::json(Json{{"status", true}, {"data", Json::object()}}));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", "/v1/store/products"), 1);
    clickRowAt(0, &ProductsScreen::RowGeometry::menu);
    QVERIFY(pickMenu("تصميم/مشاركة"));
    ProductPosterScreen* poster = nullptr;
    QVERIFY(testutil::waitUntil([&] { return (poster = nav->findChild<ProductPosterScreen*>()) != nullptr; }));
    // The poster is built from the clicked row, so its caption names product 1.
    QVERIFY(poster->_buildCaption().contains("منتج 1"));
  }

  // A failed reload (error status, HTML, cut-off JSON) shows its notice and keeps the rows under
  // the "not updated" banner, never an empty list; a failed further page says nothing, a scroll
  // asks nothing more, and its retry asks for the same page again.
  void loadFailures() {
    server->clearScripts();
    // The first load gets rows and the next request, for page 2, gets the error.
    server->on("GET", "/v1/store/products", ScriptedAnswer::json(rowsPage(1, 20)));
    server->on("GET", "/v1/store/products", ScriptedAnswer::raw("down", 500));
    open();
    QVERIFY(waitRows(20));
    scrollToEnd();
    QVERIFY(server->waitFor("GET", "/v1/store/products", 2));
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loadingMore(); }));
    QCOMPARE(lastQuery(), QString("page=2"));
    QVERIFY(testutil::toastTexts().isEmpty());
    QCOMPARE(rows(), 20);
    // Goes to the top first: setting a scroll bar to the value it already has signals nothing, so
    // the second scroll to the end would not be noticed.
    screen->page()->view()->verticalScrollBar()->setValue(0);
    scrollToEnd();
    QVERIFY(!screen->list()->loadingMore());
    QCOMPARE(server->count("GET", "/v1/store/products"), 2);
    // The retry button appears with the failure, so the layout must settle before a click can hit
    // it.
    testutil::settleLayouts();
    testutil::click(screen->page()->moreRetryButton());
    QVERIFY(server->waitFor("GET", "/v1/store/products", 3));
    // The failed page was not counted as read, so the retry asks for page 2 and not page 3.
    QCOMPARE(lastQuery(), QString("page=2"));
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loadingMore(); }));

    // Two of the three arrive with status 200. A good status is not enough: the body must also be
    // complete JSON.
    const QList<ScriptedAnswer> failures{ScriptedAnswer::raw("down", 500),
                                         ScriptedAnswer::raw("<html><body>OK</body></html>", 200, "text/html"),
                                         ScriptedAnswer::raw(R"({"status":true,"data":{"data":[{"id":1,)", 200,
                                                             "application/json")};
    for (const ScriptedAnswer& failure : failures) {
      // Clears the notices of the round before, so that exactly one is expected each time.
      testutil::clearToasts();
      server->clearScripts();
      server->on("GET", "/v1/store/products", failure);
      screen->_fetchProducts();
      QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
      QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل المنتجات"});
      QVERIFY(testutil::waitUntil([&] { return !screen->list()->loading(); }));
      QCOMPARE(rows(), 20);
      // The rows are still the ones of the first load, so the list has to say that they are out of
      // date.
      QVERIFY(screen->list()->stale());
      auto* stale = screen->findChild<QWidget*>(QStringLiteral("staleNotice"));
      QVERIFY(stale && stale->isVisibleTo(screen));
    }
  }

  // The same road against the demo backend.
  void demoBackendRoad() {
    // This backend is local to the test and takes the place of the loopback server from init()
    // once the base address is changed. The waits are given 10 seconds each. The steps build on
    // one another, as each works on the rows the one before left.
    DemoBackend demo;
    QVERIFY(demo.start());
    testutil::resetApp();
    ApiClient::setBaseUrl(demo.apiUrl());
    QVERIFY(demo.signIn());
    open();
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loading() && rows() == 20; }, 10000));
    scrollToEnd();
    // A full second page brings the list to 40 rows.
    QVERIFY(testutil::waitUntil([&] { return rows() == 40; }, 10000));
    screen->searchField()->setText("عصير");
    testutil::click(testutil::findButton(screen, "بحث"));
    // Fewer than 40 rows shows that the search took effect, and more than 0 keeps the loop below
    // from passing on an empty list.
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loading() && rows() > 0 && rows() < 40; }, 10000));
    for (const Json& row : screen->list()->rows())
      QVERIFY(json::text(json::at(row, "productName")).contains("عصير"));
    // Kept as the measure for the following steps: offers must give fewer rows, going back to all
    // the same number, and the delete one less.
    const int found = rows();
    testutil::click(testutil::findButton(screen, "العروض"));
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loading(); }, 10000));
    QVERIFY(rows() < found);
    testutil::click(testutil::findButton(screen, "الكل"));
    QVERIFY(testutil::waitUntil([&] { return !screen->list()->loading() && rows() == found; }, 10000));
    // The flag is remembered before the click because its starting value is not known; the check
    // afterwards is that it has changed.
    const bool featured = json::at(json::at(screen->list()->rows(), 0), "is_featured") == Json(true);
    clickRowAt(0, nullptr, 1);
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم تغيير الحالة بنجاح"); }, 10000));
    QVERIFY(testutil::waitUntil(
        [&] {
          // The row count is checked as well, to show that the reload kept the search.
          return !screen->list()->loading() && rows() == found &&
                 (json::at(json::at(screen->list()->rows(), 0), "is_featured") == Json(true)) != featured;
        },
        10000));
    // A copy of the row, since the list is reloaded after the save.
    const Json first = json::at(screen->list()->rows(), 0);
    screen->_openForm(json::at(first, "id").get<qint64>());
    ProductFormScreen* form = nullptr;
    QVERIFY(testutil::waitUntil([&] { return (form = nav->findChild<ProductFormScreen*>()) && form->loaded(); }, 10000));
    // The form has read the same product that the row shows.
    QCOMPARE(form->nameField()->text(), json::text(json::at(first, "productName")));
    form->nameField()->setText(form->nameField()->text() + " جديد");
    testutil::click(form->saveButton());
    // The form closes and the list reloads with the saved name.
    QVERIFY(testutil::waitUntil(
        [&] {
          return nav->top() == screen && !screen->list()->loading() &&
                 json::text(json::at(json::at(screen->list()->rows(), 0), "productName")).endsWith(" جديد");
        },
        10000));
    clickRowAt(0, &ProductsScreen::RowGeometry::menu);
    QVERIFY(pickMenu("حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    // The delete is refused or accepted by the backend itself, so a missing row shows that it went
    // through.
    QVERIFY(testutil::waitUntil([&] { return rows() == found - 1; }, 10000));
    // The page is closed here and not left to cleanup(), because the backend is destroyed at the
    // end of this function and the page must not outlive it.
    nav.reset();
  }
};

KESTROVA_TEST(ProductsScreenTest)
#include "products_screen_test.moc"
