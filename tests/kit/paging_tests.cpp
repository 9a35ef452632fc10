// A kit list paged by scrolling over a three-page list whose records change on the server: a
// delete, a refresh that fails and a further page that fails each leave every remaining record
// listed exactly once, in the server's order.

#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"
#include "core/api_client.h"
#include "ui/ui_components.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace {

const QString kPagedPath = QStringLiteral("/v1/test/paged");

// Twenty records, eight a page: pages of 8, 8 and 4. Pages listed in `failing` fail once each.
struct ThreePagedRecords {
  QList<int> ids;
  int perPage = 8;
  QList<int> failing;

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
    return ScriptedAnswer::json(
        {{"status", true}, {"data", rows}, {"pagination", {{"current_page", page}, {"last_page", last}}}});
  }
};

QList<int> pagedIds(const kit::RemoteList* list) {
  QList<int> out;
  for (const Json& row : list->rows()) out << int(lenient::integerOrZero(json::at(row, "id")));
  return out;
}

enum class PagingRoad { Delete, FailedRefresh, FailedFurtherPage };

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
  kit::ListPage* openPage(kit::ListConfig config) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new kit::ListPage(std::move(config), window.get());
    layout->addWidget(page);
    page->setCard([](const Json& row, int) {
      auto* card = plainLabel(json::text(json::at(row, "name")));
      card->setObjectName(QStringLiteral("recordCard"));
      card->setMinimumHeight(70);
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
        QTest::qWait(100);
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
    QCOMPARE(page->findChildren<QLabel*>("recordCard").size(), records.ids.size());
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
    QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("recordCard")).size(), 16);
  }

  // A list that comes whole in one answer (a store's thousands of customers) builds the cards of
  // its first rows and the rest as the user scrolls towards them, without asking the server again;
  // a new search starts from the first rows.
  void wholeListBuildsItsCardsAsTheEndComesNear() {
    const QString path = QStringLiteral("/v1/test/whole");
    server->onHandler("GET", path, [](const RecordedRequest&) {
      Json rows = Json::array();
      for (int id = 1; id <= 500; ++id) rows.push_back({{"id", id}, {"name", "سجل " + std::to_string(id)}});
      return ScriptedAnswer::json({{"status", true}, {"data", rows}});
    });
    kit::ListConfig config;
    config.path = path;
    config.search = kit::Search::Local;
    kit::ListPage* page = openPage(std::move(config));
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QCOMPARE(list->count(), 500);
    const auto cards = [page] { return page->findChildren<QLabel*>(QStringLiteral("recordCard")).size(); };
    QCoreApplication::processEvents();
    const auto first = cards();
    QVERIFY2(first >= 20 && first < 200, qPrintable(QString::number(first)));

    QVERIFY(testutil::scrollToEndUntil(page->scrollArea(), [&] { return cards() == 500; }));
    QCOMPARE(server->requestsTo("GET", path).size(), 1);
    const QList<QLabel*> built = page->findChildren<QLabel*>(QStringLiteral("recordCard"));
    QVERIFY(std::any_of(built.cbegin(), built.cend(), [](QLabel* l) { return l->text() == QStringLiteral("سجل 500"); }));

    list->setSearchTerm(QStringLiteral("سجل"));
    QVERIFY(testutil::waitUntil([&] { return cards() == first; }));
  }
};

KESTROVA_TEST(KitPagingTest)
#include "paging_tests.moc"
