// The dues list through its real widgets against TestServer: the query in its order, kind chips,
// search on Enter only, balances read from numbers or numeric text, the blank-name avatar, a failed
// further page asked again by its retry, and a party opening its due details.

#include "dues/dues_fixture.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/dues_list_screen.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "ui/kit/list_page.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace duestest;
using testutil::click;
using testutil::waitUntil;

namespace {
const QString kList = QStringLiteral("/v1/store/dues");

Json row(int id, const Json& name, const Json& due, const char* type = "Retailer", const Json& phone = "0770") {
  Json r = Json::object();
  r["id"] = id;
  r["name"] = name;
  r["phone"] = phone;
  r["type"] = type;
  r["due"] = due;
  return r;
}
Json pageOf(const Json& rows, int current, int last) {
  Json answer = {{"status", true}, {"data", rows}};
  answer["pagination"] = {{"current_page", current}, {"last_page", last}};
  return answer;
}
Json manyRows(int page) {
  Json rows = Json::array();
  for (int i = 0; i < 10; ++i) rows.push_back(row(page * 100 + i, "طرف", 10));
  return rows;
}
}  // namespace

class DuesListTest : public QObject, testutil::ScreenTest<DuesListScreen, Window> {
  Q_OBJECT
  void open() {
    screen = new DuesListScreen;
    window->nav->replaceAll(screen);
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
  }
  QList<RecordedRequest> loads() const { return server->requestsTo("GET", kList); }
  QString lastQuery() const { return loads().last().rawQuery; }
  void scrollToEnd() {
    QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
    QVERIFY(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
  }

 private Q_SLOTS:
  void init() {
    startServer();
    window = std::make_unique<Window>();
  }
  void cleanup() { closeAll(); }

  void rowsShowTheirBalances() {
    Json rows = Json::array({row(1, "أحمد", 85000), row(2, "   ", "150.00", "Supplier", "  "), row(3, "زينب", -20),
                             row(4, nullptr, nullptr, "Retailer", nullptr), row(5, "نور", "abc")});
    setAnswer(*server, "GET", kList, pageOf(rows, 1, 1));
    open();
    QCOMPARE(lastQuery(), QStringLiteral("page=1"));
    QCOMPARE(texts(screen, "partyAvatar"), (QStringList{"أ", "؟", "ز", "؟", "ن"}));
    // Numeric text reads as the number it holds; unreadable text as 0.
    QCOMPARE(texts(screen, "dueBalance"), (QStringList{"85000.00", "150.00", "-20.00", "0.00", "0.00"}));
    QList<QLabel*> balances = screen->findChildren<QLabel*>("dueBalance");
    QVERIFY(!balances[1]->styleSheet().contains(Palette::css(Palette::success)));
    QVERIFY(balances[2]->styleSheet().contains(Palette::css(Palette::success)));
    QCOMPARE(texts(screen, "dueKind"), (QStringList{"عميل", "مورد", "عميل", "عميل", "عميل"}));
    QCOMPARE(texts(screen, "duePhone").size(), 3);  // blank and missing phones leave the line out

    // A tap opens the party's due details with its id and name.
    setAnswer(*server, "GET", "/v1/store/dues/1", details());
    auto* first = screen->findChildren<TapFrame*>("dueTile").first();
    QVERIFY(waitUntil([&] { return first->isVisible() && first->height() > 40; }));  // laid out
    // The finger scroller may hold a quick press back on a loaded machine: tap again until it opens.
    for (int tries = 0; tries < 3 && !window->top<DueDetailsScreen>(); ++tries) {
      QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 20));
      testutil::pauseUntil([&] { return window->top<DueDetailsScreen>() != nullptr; }, 1500);
    }
    QVERIFY(window->top<DueDetailsScreen>() != nullptr);
    QVERIFY(testutil::hasText(window->nav->top(), "تفاصيل أحمد"));
    QVERIFY(server->waitFor("GET", "/v1/store/dues/1"));
  }

  void kindAndSearch() {
    server->onHandler("GET", kList, [](const RecordedRequest&) { return ScriptedAnswer::json(pageOf(Json::array(), 1, 1)); });
    open();
    QVERIFY(testutil::hasText(screen, "لا توجد ديون حالياً"));
    click(screen->chip("Supplier"));
    QVERIFY(waitUntil([&] { return loads().size() == 2; }));
    QCOMPARE(lastQuery(), QStringLiteral("page=1&type=Supplier"));
    // Typing sends nothing; Enter sends the text trimmed, after the kind.
    screen->searchField()->insert(QStringLiteral("  علي "));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads().size(), 2);
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return loads().size() == 3; }));
    QCOMPARE(item(loads().last(), "search"), QStringLiteral("علي"));
    QVERIFY(lastQuery().startsWith(QStringLiteral("page=1&type=Supplier&search=")));
    // The chosen chip again loads page 1 again; "all" sends no kind.
    click(screen->chip("Supplier"));
    QVERIFY(waitUntil([&] { return loads().size() == 4; }));
    click(screen->chip("All"));
    QVERIFY(waitUntil([&] { return loads().size() == 5; }));
    QVERIFY(!loads().last().query.hasQueryItem("type"));
    // An emptied field sends no search once submitted.
    screen->searchField()->clear();
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return loads().size() == 6; }));
    QCOMPARE(lastQuery(), QStringLiteral("page=1"));
  }

  void failedFurtherPageIsAskedAgain() {
    int failures = 1;
    server->onHandler("GET", kList, [&failures](const RecordedRequest& r) {
      const int page = item(r, "page").toInt();
      if (page == 2 && failures-- > 0) return ScriptedAnswer::json(Json{{"message", "down"}}, 500);
      return ScriptedAnswer::json(pageOf(manyRows(page), page, 3));
    });
    open();
    scrollToEnd();
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("خطأ في الاتصال بالخادم"); }));
    QVERIFY(waitUntil([&] { return !screen->loadingMore(); }));
    QCOMPARE(int(screen->rows().size()), 10);
    // Scrolling on asks nothing; the retry at the end asks for page 2 again, then the next scroll
    // for page 3; none past the last.
    const auto scrollAgain = [&] {
      QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
      bar->setValue(bar->maximum() - 1);
      scrollToEnd();
    };
    scrollAgain();
    QVERIFY(!screen->loadingMore());
    QCOMPARE(loads().size(), 2);
    testutil::settleLayouts();
    testutil::click(screen->page()->moreRetryButton());
    QVERIFY(waitUntil([&] { return loads().size() == 3 && !screen->loadingMore(); }));
    scrollAgain();
    QVERIFY(waitUntil([&] { return loads().size() == 4 && !screen->loadingMore(); }));
    scrollAgain();
    QVERIFY(!screen->loadingMore());  // a further page is asked at once, or not at all
    QStringList asked;
    for (const RecordedRequest& r : loads()) asked << item(r, "page");
    QCOMPARE(asked, (QStringList{"1", "2", "2", "3"}));
    QCOMPARE(int(screen->rows().size()), 30);
  }

  void refusedLoadShowsItsOwnText() {
    setAnswer(*server, "GET", kList, Json{{"status", false}, {"message", "server text"}});
    open();
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("فشل تحميل الديون"); }));
    QVERIFY(screen->rows().empty());
    // The failure panel with its retry, never "no dues".
    QVERIFY(!testutil::hasText(screen, "لا توجد ديون حالياً"));
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    QCOMPARE(screen->page()->list()->state(), kit::RemoteList::State::Failed);
  }
};
KESTROVA_TEST(DuesListTest)
#include "dues_list_test.moc"
