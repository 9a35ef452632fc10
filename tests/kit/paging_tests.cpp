// A kit list paged by scrolling over a three-page list whose records change on the server: a
// delete, a refresh that fails, a further page that fails and rows saved between two page reads
// each leave every remaining record listed exactly once, in the server's order. A list that comes
// whole in thousands of rows reaches its last row in one drag and keeps its place over a reload. A
// reload deep in a paged list reads the page in view, not those above it, and two that overlap
// end at the user's place.

#include "ui/kit/list_page.h"
#include "features/orders/orders_list_model.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"
#include "core/api_client.h"
#include "ui/ui_components.h"
#include "support/list_places.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kPagedPath = QStringLiteral("/v1/test/paged");

// Twenty records, eight a page: pages of 8, 8 and 4, by number (`pagination`) or as a paginator.
// Pages listed in `failing` fail once each; `afterFirstPage` changes the records once page 1 went.
struct ThreePagedRecords {
  QList<int> ids;
  int perPage = 8;
  QList<int> failing;
  bool paginator = false;
  std::function<void(QList<int>& ids)> afterFirstPage;

  ThreePagedRecords() {
    for (int id = 1; id <= 20; ++id) ids << id;
  }
  ScriptedAnswer answer(const RecordedRequest& r) {
    // A read without a page (the app's own read of the list) is of the first.
    const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
    if (failing.removeOne(page)) return ScriptedAnswer::json({{"message", "down"}}, 500);
    Json rows = Json::array();
    for (int i = (page - 1) * perPage; i < std::min(int(ids.size()), page * perPage); ++i)
      rows.push_back({{"id", ids[i]}, {"name", "سجل " + std::to_string(ids[i])}});
    const int last = std::max(1, int((ids.size() + perPage - 1) / perPage));
    if (page == 1 && afterFirstPage) std::exchange(afterFirstPage, nullptr)(ids);
    if (paginator)
      return ScriptedAnswer::json({{"status", true}, {"data", {{"data", rows}, {"current_page", page}, {"last_page", last}}}});
    return ScriptedAnswer::json(
        {{"status", true}, {"data", rows}, {"pagination", {{"current_page", page}, {"last_page", last}}}});
  }
};

QList<int> pagedIds(const kit::RemoteList* list) {
  QList<int> out;
  for (const Json& row : list->rows()) out << int(lenient::integerOrZero(json::at(row, "id")));
  return out;
}

// The texts of the cards built now (those in view and near it), each row's once.
QStringList builtCards(QWidget* page) {
  QStringList names;
  for (QLabel* card : page->findChildren<QLabel*>(QStringLiteral("recordCard"))) names << card->text();
  return names;
}
bool eachOnce(const QStringList& names) { return QSet<QString>(names.cbegin(), names.cend()).size() == names.size(); }

QLabel* cardNamed(QWidget* page, const QString& name) {
  for (QLabel* card : page->findChildren<QLabel*>(QStringLiteral("recordCard")))
    if (card->text() == name) return card;
  return nullptr;
}
// Whether the whole of `card` shows in the list's view.
bool wholeInView(kit::ListPage* page, const QWidget* card) {
  QWidget* view = page->scrollArea()->viewport();
  return card && card->isVisible() && view->rect().contains(QRect(card->mapTo(view, QPoint(0, 0)), card->size()));
}
// Where `card` stands in the list's view.
int topInView(kit::ListPage* page, const QWidget* card) { return card->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y(); }

enum class PagingRoad { Delete, FailedRefresh, FailedFurtherPage };

QList<int> idsFrom(int first, int last) {
  QList<int> out;
  for (int id = first; id <= last; ++id) out << id;
  return out;
}

void pagingWheel(QWidget* target, int steps) {
  const QPointF at = QRectF(target->rect()).center();
  QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

}  // namespace

Q_DECLARE_METATYPE(PagingRoad)

class KitPagingTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<QWidget> window;
  ThreePagedRecords records;

  kit::ListPage* openPage() {
    kit::ListConfig config;
    config.path = kPagedPath;
    config.paging = kit::Paging::Envelope;
    config.clearRowsOnRefusal = false;  // the lists that keep their rows on a failure
    config.texts = {QStringLiteral("سجلات"), QStringLiteral("لا توجد سجلات"), QStringLiteral("فشل تحميل السجلات"), {}};
    return openPage(std::move(config));
  }
  // Cards 70 px high, or as `heightOf` the row says.
  kit::ListPage* openPage(kit::ListConfig config, std::function<int(const Json& row)> heightOf = {}) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new kit::ListPage(std::move(config), window.get());
    layout->addWidget(page);
    page->setCard([heightOf](const Json& row, int) {
      auto* card = plainLabel(json::text(json::at(row, "name")));
      card->setObjectName(QStringLiteral("recordCard"));
      card->setMinimumHeight(heightOf ? heightOf(row) : 70);
      return card;
    });
    window->resize(480, 420);  // about five cards: a page of eight has to be scrolled
    window->show();
    return page;
  }
  bool settled(kit::RemoteList* list) {
    return testutil::waitUntil([&] { return !list->loading() && !list->loadingMore(); });
  }
  // Scrolls to the end until the list has no further page to ask for (or one failed).
  bool scrollToTheEnd(kit::ListPage* page) {
    kit::RemoteList* list = page->list();
    return testutil::scrollToEndUntil(page->scrollArea(), [&] {
      return !list->loading() && !list->loadingMore() && (!list->hasMore() || list->moreFailed());
    });
  }

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    records = ThreePagedRecords();
    server->onHandler("GET", kPagedPath, [this](const RecordedRequest& r) { return records.answer(r); });
  }
  void cleanup() {
    window.reset();
    server.reset();
  }

  void everyRecordOnce_data() {
    QTest::addColumn<PagingRoad>("road");
    QTest::addColumn<int>("pagesFirst");  // pages loaded before the road is taken
    QTest::newRow("delete on page 1 of 3") << PagingRoad::Delete << 1;
    QTest::newRow("delete after two pages") << PagingRoad::Delete << 2;
    QTest::newRow("refresh fails, then scroll") << PagingRoad::FailedRefresh << 2;
    QTest::newRow("further page fails, then retry") << PagingRoad::FailedFurtherPage << 1;
  }
  void everyRecordOnce() {
    QFETCH(PagingRoad, road);
    QFETCH(int, pagesFirst);
    if (road == PagingRoad::FailedFurtherPage) records.failing << 2;
    kit::ListPage* page = openPage();
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    if (pagesFirst > 1) {
      QVERIFY(testutil::scrollToEndUntil(page->scrollArea(), [&] { return list->count() == 8 * pagesFirst; }));
      QVERIFY(settled(list));
    }

    switch (road) {
      case PagingRoad::Delete: {
        // The screen's delete went through: the record leaves the server and the rows.
        records.ids.removeOne(3);
        QCOMPARE(list->removeRows([](const Json& row) { return lenient::integerOrZero(json::at(row, "id")) == 3; }), 1);
        break;
      }
      case PagingRoad::FailedRefresh: {
        records.failing << 1;
        testutil::click(page->findChild<QAbstractButton*>("refreshAction"));
        QVERIFY(settled(list));
        QVERIFY(list->stale());
        QCOMPARE(list->count(), 16);
        break;
      }
      case PagingRoad::FailedFurtherPage: {
        QVERIFY(scrollToTheEnd(page));
        QVERIFY(list->moreFailed());
        QCOMPARE(list->count(), 8);
        // The end of the rows offers the retry, and only the retry asks again: scrolls and wheel
        // steps at the end send nothing.
        testutil::settleLayouts();
        QPushButton* retry = page->moreRetryButton();
        QVERIFY(retry && retry->isVisible());
        const int asked = server->count("GET", kPagedPath);
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        for (int step = 0; step < 6; ++step) {
          bar->setValue(bar->maximum() - 150);
          pagingWheel(page->scrollArea()->viewport(), 2);
          bar->setValue(bar->maximum());
        }
        QVERIFY(testutil::answersHandled());
        QCOMPARE(server->count("GET", kPagedPath), asked);
        testutil::click(retry);
        QVERIFY(settled(list));
        QVERIFY(!list->moreFailed());
        QVERIFY(!retry->isVisible());
        QCOMPARE(list->count(), 16);
        break;
      }
    }

    QVERIFY(scrollToTheEnd(page));
    QVERIFY(!list->hasMore());
    QCOMPARE(pagedIds(list), records.ids);
    QVERIFY(eachOnce(builtCards(page)));
  }

  // Rows saved (or moved) on the server between two page reads shift its pages: a row already
  // listed comes again on a later page, and is not listed again. A page holding nothing but such
  // rows is passed over to the next. The rows saved at the top show on the next refresh.
  void rowsWrittenBetweenPagesAreListedOnce_data() {
    QTest::addColumn<bool>("paginator");
    QTest::addColumn<QList<int>>("saved");  // new rows put first after page 1 went
    QTest::addColumn<int>("moved");         // a row taken from page 1 to after record 10 (0: none)
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("by number, one saved") << false << QList<int>{101} << 0 << idsFrom(1, 20);
    QTest::newRow("by paginator, two saved") << true << QList<int>{101, 102} << 0 << idsFrom(1, 20);
    QTest::newRow("by number, a page saved") << false << idsFrom(101, 108) << 0 << idsFrom(1, 20);
    QTest::newRow("by paginator, a page saved") << true << idsFrom(101, 108) << 0 << idsFrom(1, 20);
    // Record 9 rises onto page 1, read already: page numbers cannot show it until a refresh.
    QTest::newRow("by number, a row moved down") << false << QList<int>{} << 3 << (idsFrom(1, 8) + idsFrom(10, 20));
  }
  void rowsWrittenBetweenPagesAreListedOnce() {
    QFETCH(bool, paginator);
    QFETCH(QList<int>, saved);
    QFETCH(int, moved);
    QFETCH(QList<int>, listed);
    records.paginator = paginator;
    records.afterFirstPage = [saved, moved](QList<int>& ids) {
      ids = saved + ids;
      if (moved) {
        ids.removeOne(moved);
        ids.insert(ids.indexOf(10) + 1, moved);
      }
    };
    kit::ListConfig config;
    config.path = kPagedPath;
    config.paging = paginator ? kit::Paging::Paginator : kit::Paging::Envelope;
    kit::ListPage* page = openPage(std::move(config));
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QVERIFY(scrollToTheEnd(page));
    QCOMPARE(pagedIds(list), listed);
    QVERIFY(eachOnce(builtCards(page)));
    QVERIFY(!list->moreFailed());
  }

  // The orders and counter sales lists page into a model of their own, by the same rule.
  void pagedModelAppendsOnlyRowsNotListed_data() {
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QList<int>>("added");  // indexes into `page`
    QTest::newRow("last row again") << R"([{"id":7},{"id":8}])" << R"([{"id":8},{"id":9}])" << QList<int>{1};
    QTest::newRow("id as text") << R"([{"id":8}])" << R"([{"id":"8"},{"id":"9"}])" << QList<int>{1};
    QTest::newRow("rows without ids, whole") << R"([{"n":"a"},{"id":3}])" << R"([{"n":"a"},{"n":"b"},{"id":0,"n":"c"}])"
                                              << QList<int>{1, 2};
    QTest::newRow("a page of repeats") << R"([{"id":1},{"id":2}])" << R"([{"id":2},{"id":1}])" << QList<int>{};
  }
  void pagedModelAppendsOnlyRowsNotListed() {
    QFETCH(QString, listed);
    QFETCH(QString, page);
    QFETCH(QList<int>, added);
    OrdersListModel model;
    const Json first = json::parse(listed.toUtf8());
    const Json next = json::parse(page.toUtf8());
    model.append(first);
    QCOMPARE(model.append(next), int(added.size()));
    QCOMPARE(model.recordCount(), int(first.size() + added.size()));
    for (int i = 0; i < added.size(); ++i) QCOMPARE(model.record(int(first.size()) + i), next[std::size_t(added[i])]);
  }

  void deleteWhileAFurtherPageIsOutAsksItAgain() {
    // The page out was counted before the delete; its answer would start one record late.
    kit::ListPage* page = openPage();
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    server->defer("GET", kPagedPath);
    list->loadMore();
    QVERIFY(server->waitFor("GET", kPagedPath, 2));
    const RecordedRequest held = server->requests().last();
    records.ids.removeOne(5);
    list->removeRows([](const Json& row) { return lenient::integerOrZero(json::at(row, "id")) == 5; });
    QVERIFY(server->waitFor("GET", kPagedPath, 3));
    QCOMPARE(server->requests().last().query.queryItemValue("page"), QStringLiteral("1"));
    server->release(records.answer(held));
    server->release(records.answer(server->requests().last()));
    QVERIFY(settled(list));
    server->clearScripts();
    server->onHandler("GET", kPagedPath, [this](const RecordedRequest& r) { return records.answer(r); });
    QVERIFY(scrollToTheEnd(page));
    QCOMPARE(pagedIds(list), records.ids);
  }

  void searchWithoutPagesAfterALongerOneOffersNoMore() {
    // The last page known belongs to the query that reported it, even where a missing number
    // keeps the one known.
    kit::ListConfig config;
    config.path = kPagedPath;
    config.paging = kit::Paging::Envelope;
    config.lastPage = PagedList::LastPageDefault::KeepEarlier;
    config.lenientPageNumbers = true;
    config.search = kit::Search::OnSubmit;
    kit::RemoteList list(config);
    list.reload();
    QVERIFY(settled(&list));
    QVERIFY(list.hasMore());
    testutil::setAnswer(*server, "GET", kPagedPath, testutil::ok(Json::array({{{"id", 1}}})));
    list.setSearchTerm(QStringLiteral("سجل"));
    list.submitSearch();
    QVERIFY(settled(&list));
    QCOMPARE(list.count(), 1);
    QVERIFY(!list.hasMore());
  }

  // A further page whose rows settle one write whose answer never came (a create its rows show)
  // and mark another (a switch of a row on that page): its cards are built once, not twice.
  void furtherPageThatSettlesAndMarksBuildsItsCardsOnce() {
    ScriptedAnswer hang;
    hang.hang = true;
    server->onHandler("POST", kPagedPath, [hang](const RecordedRequest&) { return hang; });
    server->onHandler("POST", kPagedPath + QStringLiteral("/status"), [hang](const RecordedRequest&) { return hang; });
    ApiClient::setTimeouts(1000);
    kit::ListPage* page = openPage();
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QCOMPARE(list->rows().size(), std::size_t(8));

    kit::Reread created = kit::Reread::created(kPagedPath, QStringLiteral("سجل 10"), [](const Json& row) {
      return json::text(json::at(row, "name")) == QStringLiteral("سجل 10");
    });
    // The memory's own read after the time-out sees the first page only, as this page does.
    const kit::Reread::ListRead firstPage = []() -> QCoro::Task<std::optional<Json>> {
      const ApiResult r = co_await ApiClient::getClient()->get(kPagedPath);
      const Json* rows = r.ok() ? envelope::listRows(r.body()) : nullptr;
      if (!rows) co_return std::nullopt;
      co_return *rows;
    };
    created.anyRow().listedBy(firstPage);
    auto creating = kit::send(page, kit::request("POST", kPagedPath, Json{{"name", "سجل 10"}}), created);
    kit::Reread flag = kit::Reread::record(kit::Change::Switch, kPagedPath, 12, [](const Json* row) {
      return row && lenient::flag(json::at(*row, "status"));
    });
    flag.part(QStringLiteral("status")).listedBy(firstPage);
    auto switching = kit::send(page, kit::request("POST", kPagedPath + QStringLiteral("/status"), Json{{"id", 12}}), flag);
    QVERIFY(testutil::waitUntil([] { return kit::unknownCreateIn(kPagedPath) && kit::unknownRow(kPagedPath, 12); }, 10000));
    QVERIFY(settled(list));

    list->loadMore();
    QVERIFY(settled(list));
    QCOMPARE(list->rows().size(), std::size_t(16));
    QVERIFY(!kit::unknownCreateIn(kPagedPath));
    QVERIFY(kit::rowUnknown(page, 12));
    QCoreApplication::processEvents();
    QVERIFY(eachOnce(builtCards(page)));
  }

  // A list that comes whole in thousands of rows (a store's customers) has room for every row from
  // its first answer: one drag of the scroll bar to the end shows the last row, with a few dozen
  // cards built however far it went. A reload after a save keeps the row in view where it stood,
  // with what was saved, though another till's new row came above it.
  void longListReachesItsEndAndKeepsItsPlace() {
    const QString path = QStringLiteral("/v1/test/whole");
    QList<int> ids = idsFrom(1, 3000);
    QHash<int, QString> names;
    server->onHandler("GET", path, [&](const RecordedRequest&) {
      Json rows = Json::array();
      for (int id : ids)
        rows.push_back({{"id", id}, {"name", names.value(id, QStringLiteral("سجل %1").arg(id)).toStdString()}});
      return ScriptedAnswer::json({{"status", true}, {"data", rows}});
    });
    kit::ListConfig config;
    config.path = path;
    // Cards of differing heights: where no card stands yet, the room is a guess.
    kit::ListPage* page = openPage(std::move(config), [](const Json& row) { return 60 + int(lenient::integerOrZero(json::at(row, "id")) % 4) * 25; });
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QVERIFY(testutil::waitUntil([&] { return wholeInView(page, cardNamed(page, QStringLiteral("سجل 1"))); }));

    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(testutil::waitUntil([&] { return wholeInView(page, cardNamed(page, QStringLiteral("سجل 3000"))); }));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY2(builtCards(page).size() < 60, qPrintable(QString::number(builtCards(page).size())));
    QCOMPARE(server->requestsTo("GET", path).size(), 1);

    // A row in the middle of the view is saved; another till adds a row at the top.
    bar->setValue(bar->maximum() / 2);
    QLabel* middle = nullptr;
    QVERIFY(testutil::waitUntil([&] {
      for (QLabel* card : page->findChildren<QLabel*>(QStringLiteral("recordCard")))
        if (wholeInView(page, card) && topInView(page, card) > 60) return (middle = card) != nullptr;
      return false;
    }));
    const int savedId = middle->text().section(QLatin1Char(' '), 1).toInt();
    const int standsAt = topInView(page, middle);
    names.insert(savedId, QStringLiteral("سجل محفوظ"));
    ids.prepend(3001);
    page->readAgainAfterWrite();
    QVERIFY(settled(list));
    QCOMPARE(list->count(), 3001);
    QLabel* saved = nullptr;
    QVERIFY(testutil::waitUntil([&] { return wholeInView(page, saved = cardNamed(page, QStringLiteral("سجل محفوظ"))); }));
    QCOMPARE(topInView(page, saved), standsAt);
  }

  // A reload of rows deep in a list reads the page in view, not the pages above it: the row stands
  // where it stood. Scrolled up, the pages before it come as the user reaches their top; one that
  // fails stays unread (the first page left where it was) until its retry asks again, and every
  // record is listed once, in the server's order.
  void reloadReadsThePageInViewAndEarlierOnesAsTheUserScrollsUp() {
    kit::ListPage* page = openPage();
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QVERIFY(scrollToTheEnd(page));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QLabel* last = nullptr;
    QVERIFY(testutil::waitUntil([&] { return wholeInView(page, last = cardNamed(page, QStringLiteral("سجل 20"))); }));
    QVERIFY(settled(list));
    const int standsAt = topInView(page, last);
    const testutil::TopOfView top = testutil::topOfView(page);
    QVERIFY(top.id > 8);  // the view's top is past the first page
    const int loads = server->count("GET", kPagedPath);
    page->readAgainAfterWrite();
    QVERIFY(testutil::waitUntil([&] { return !list->loading() && !list->loadingMore() && list->count() > 0; }));
    QVERIFY(testutil::waitUntil([&] { return wholeInView(page, last = cardNamed(page, QStringLiteral("سجل 20"))); }));
    QCOMPARE(topInView(page, last), standsAt);
    QCOMPARE(testutil::topOfView(page), top);
    QStringList asked;
    for (const RecordedRequest& r : server->requestsTo("GET", kPagedPath).mid(loads)) asked << r.query.queryItemValue("page");
    QVERIFY2(!asked.contains(QStringLiteral("1")) && asked.size() <= 2, qPrintable(asked.join(',')));
    QCOMPARE(list->firstPage(), 2);

    // Up to the top: the first page fails once, then its retry brings it.
    records.failing << 1;
    QVERIFY(testutil::waitUntil([&] {
      pagingWheel(page->scrollArea()->viewport(), -3);
      return list->earlierFailed();
    }));
    QCOMPARE(list->firstPage(), 2);
    QVERIFY(page->earlierRetryButton()->isVisible());
    testutil::pause(100);  // more wheel at the top asks nothing more: only the retry does
    pagingWheel(page->scrollArea()->viewport(), -3);
    QVERIFY(testutil::answersHandled(*server));
    QCOMPARE(server->count("GET", kPagedPath), loads + int(asked.size()) + 1);
    testutil::click(page->earlierRetryButton());
    QVERIFY(testutil::waitUntil([&] { return list->firstPage() == 1 && !list->loadingEarlier(); }));
    QCOMPARE(pagedIds(list), idsFrom(1, 20));
    QVERIFY(!page->earlierRetryButton()->isVisible());
    QVERIFY(testutil::waitUntil([&] { return wholeInView(page, cardNamed(page, QStringLiteral("سجل 1"))) || bar->value() > 0; }));
  }

  // Two reloads that overlap (a save's and a decision's) end at the user's place, reading the page
  // in view and the one after it, whatever rows came above it meanwhile: the second while the first
  // is out, or as the first's answer comes and the row it kept is still sought on the next page.
  void overlappingReloadsKeepThePlace_data() {
    QTest::addColumn<bool>("painted");
    QTest::addColumn<bool>("asTheFirstComes");
    QTest::newRow("cards, the second while the first is out") << false << false;
    QTest::newRow("cards, the second as the first's answer comes") << false << true;
    QTest::newRow("painted, the second while the first is out") << true << false;
    QTest::newRow("painted, the second as the first's answer comes") << true << true;
  }
  void overlappingReloadsKeepThePlace() {
    QFETCH(bool, painted);
    QFETCH(bool, asTheFirstComes);
    records.ids = idsFrom(1, 240);  // thirty pages of eight
    kit::ListConfig config;
    config.path = kPagedPath;
    config.paging = kit::Paging::Envelope;
    kit::ListPage* page = nullptr;
    if (painted) {
      window = std::make_unique<QWidget>();
      auto* layout = new QVBoxLayout(window.get());
      layout->setContentsMargins(0, 0, 0, 0);
      page = new kit::ListPage(std::move(config), window.get());
      layout->addWidget(page);
      page->setDelegate(new kit::RowDelegate(64, [](QPainter*, const QRect&, const Json&, bool) {}));
      window->resize(480, 420);
      window->show();
    } else {
      page = openPage(std::move(config));
    }
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    while (list->count() < 12 * 8) {
      list->loadMore();
      QVERIFY(settled(list));
    }
    QVERIFY(testutil::putAtTop(page, 89, 10));  // record 90, on page 12
    QVERIFY(settled(list));
    QVERIFY(testutil::answersHandled(*server));
    const testutil::TopOfView place = testutil::topOfView(page);
    QCOMPARE(place.id, 90);

    // Another till adds a page of records at the top: the row in view moves to the next page.
    QList<int> added = idsFrom(241, 248);
    std::reverse(added.begin(), added.end());
    records.ids = added + records.ids;
    const int loads = server->count("GET", kPagedPath);
    if (asTheFirstComes) {
      QObject::connect(list, &kit::RemoteList::rowsReset, page, [page] { QTimer::singleShot(0, page, [page] { page->reload(); }); },
                       Qt::SingleShotConnection);
      page->readAgainAfterWrite();
    } else {
      page->readAgainAfterWrite();
      page->reload();
    }
    QVERIFY(testutil::waitUntil([&] {
      return !list->loading() && !list->loadingMore() && testutil::topOfView(page) == place;
    }));
    QVERIFY(testutil::answersHandled(*server));
    QCOMPARE(testutil::topOfView(page), place);
    QList<int> asked;
    for (const RecordedRequest& r : server->requestsTo("GET", kPagedPath).mid(loads)) asked << r.query.queryItemValue("page").toInt();
    QVERIFY2(asked.size() <= 5 && *std::min_element(asked.cbegin(), asked.cend()) >= 11,
             qPrintable(QStringList([&] { QStringList t; for (int n : asked) t << QString::number(n); return t; }()).join(',')));
  }

  // A painted list of many pages (the products list is one) keeps its place over a reload after a
  // save deep in it: the page that holds the row in view is read again, and the row stands where it
  // stood, with what was saved.
  void paintedListKeepsItsPlaceDeepInItsPages() {
    const QString path = QStringLiteral("/v1/test/painted");
    constexpr int kPerPage = 20, kPages = 30;
    QHash<int, QString> names;
    server->onHandler("GET", path, [&](const RecordedRequest& r) {
      const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
      Json rows = Json::array();
      for (int id = (page - 1) * kPerPage + 1; id <= std::min(page, kPages) * kPerPage; ++id)
        rows.push_back({{"id", id}, {"name", names.value(id, QStringLiteral("سجل %1").arg(id)).toStdString()}});
      return ScriptedAnswer::json({{"status", true}, {"data", {{"data", rows}, {"current_page", page}, {"last_page", kPages}}}});
    });
    kit::ListConfig config;
    config.path = path;
    config.paging = kit::Paging::Paginator;
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new kit::ListPage(std::move(config), window.get());
    layout->addWidget(page);
    page->setDelegate(new kit::RowDelegate(64, [](QPainter*, const QRect&, const Json&, bool) {}));
    window->resize(480, 420);
    window->show();
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QListView* view = page->view();
    // Down to the tenth page, and row 195 a little above the view's top.
    QVERIFY(testutil::scrollToEndUntil(view, [&] { return list->count() >= 10 * kPerPage && !list->loadingMore(); }));
    const auto indexOf = [&](int id) {
      for (int i = 0; i < list->count(); ++i)
        if (kit::idOf(json::at(list->rows(), i)) == id) return view->model()->index(i, 0);
      return QModelIndex();
    };
    view->scrollTo(indexOf(195), QAbstractItemView::PositionAtTop);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 25);
    const int standsAt = view->visualRect(indexOf(195)).top();
    QCOMPARE(standsAt, -25);
    QVERIFY(settled(list));

    names.insert(195, QStringLiteral("سجل محفوظ"));
    const int loads = server->count("GET", path);
    page->readAgainAfterWrite();
    QVERIFY(testutil::waitUntil([&] {
      return server->count("GET", path) > loads && !list->loading() && !list->loadingMore() && indexOf(195).isValid();
    }));
    QVERIFY(testutil::waitUntil([&] { return view->visualRect(indexOf(195)).top() == standsAt; }));
    QCOMPARE(json::text(json::at(json::at(list->rows(), indexOf(195).row()), "name")), QStringLiteral("سجل محفوظ"));
    // The page that holds it and the one after it (its row stands low in its page), not the pages
    // above it.
    QVERIFY(testutil::answersHandled(*server));
    QStringList asked;
    for (const RecordedRequest& r : server->requestsTo("GET", path).mid(loads)) asked << r.query.queryItemValue("page");
    QCOMPARE(asked, QStringList({QStringLiteral("10"), QStringLiteral("11")}));
  }
};

KESTROVA_TEST(KitPagingTest)
#include "paging_tests.moc"
