// The reads that prove a write:
// - the one walker over a list's pages ends where the answers say the list ends, and cannot tell
//   (never "complete") when they do not say;
// - a write costs the same few reads whatever the size of the store: on the demo backend seeded
//   large, one read before and one after each write on a healthy server, three to settle a write
//   whose answer never came, and the screen's list read once when it returns.

#include "support/demo_backend.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/test_writes.h"
#include "support/widget_helpers.h"
#include "support/write_kinds.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/remote_list.h"
#include "ui/navigator.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace {

const QString kThingsPath = QStringLiteral("/v1/test/things");

// A page of two rows whose answer carries `paging` (a JSON object text merged into the answer).
Json thingsPage(int page, const char* paging, bool paginator, bool empty = false) {
  Json rows = Json::array();
  if (!empty)
    for (int i = 0; i < 2; ++i) rows.push_back(Json{{"id", page * 10 + i}});
  Json extra = json::parse(QByteArray(paging));
  if (paginator) {
    Json data = extra.is_object() ? extra : Json::object();
    data["data"] = rows;
    return Json{{"status", true}, {"data", data}};
  }
  Json answer{{"status", true}, {"data", rows}};
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) answer[it.key()] = it.value();
  return answer;
}

// A list of `count` records, ids from `count` down to 1 (the newest first), `perPage` a page;
// a search gives those whose name holds the term. What a create's read before, its reads after
// and a record's seek by id cost, whatever the length of the list or the share of the name.
struct Listed {
  QList<qint64> ids;  // the newest first
  int perPage = 10;
  QString (*name)(qint64 id) = nullptr;
};
void serveList(TestServer& server, std::shared_ptr<Listed> list) {
  server.onHandler("GET", kThingsPath, [list](const RecordedRequest& r) {
    const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
    const QString term = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    QList<qint64> rows;
    for (qint64 id : list->ids)
      if (term.isEmpty() || list->name(id).contains(term)) rows.append(id);
    Json data = Json::array();
    for (int i = (page - 1) * list->perPage; i < std::min<int>(rows.size(), page * list->perPage); ++i)
      data.push_back(Json{{"id", rows[i]}, {"name", list->name(rows[i]).toStdString()}});
    const int last = std::max<int>(1, (int(rows.size()) + list->perPage - 1) / list->perPage);
    return ScriptedAnswer::json(Json{{"status", true}, {"data", data}, {"pagination", Json{{"current_page", page}, {"last_page", last}}}});
  });
}

}  // namespace

class ProofReadsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DemoBackend> m_large;

 private Q_SLOTS:
  void walkerEndsByTheAnswers_data() {
    QTest::addColumn<QString>("paging");  // per page: "%1" is the page number
    QTest::addColumn<bool>("paginator");
    QTest::addColumn<int>("emptyFrom");   // the first page with no rows (0: none)
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("end");
    const int complete = int(kit::PagesEnd::Complete), cannot = int(kit::PagesEnd::CannotTell);
    QTest::newRow("whole list, no paging") << QString::fromUtf8("{}") << false << 0 << 1 << complete;
    QTest::newRow("last_page in pagination") << QString::fromUtf8(R"({"pagination":{"current_page":%1,"last_page":3}})") << false << 0 << 3 << complete;
    QTest::newRow("paginator names its last page") << QString::fromUtf8(R"({"current_page":%1,"last_page":2})") << true << 0 << 2 << complete;
    QTest::newRow("paginator without next page") << QString::fromUtf8(R"({"current_page":%1,"next_page_url":null})") << true << 0 << 1 << complete;
    QTest::newRow("total reached") << QString::fromUtf8(R"({"pagination":{"current_page":%1,"total":4}})") << false << 0 << 2 << complete;
    QTest::newRow("paginator naming nothing ends empty") << QString::fromUtf8(R"({"current_page":%1})") << true << 3 << 3 << complete;
    QTest::newRow("pagination naming no end") << QString::fromUtf8(R"({"pagination":{"current_page":%1}})") << false << 0 << 1 << cannot;
    QTest::newRow("server ignores the page asked") << QString::fromUtf8(R"({"pagination":{"current_page":1,"last_page":9}})") << false << 0 << 2 << cannot;
    QTest::newRow("longer than the pages allowed") << QString::fromUtf8(R"({"pagination":{"current_page":%1,"last_page":99}})") << false << 0 << 5 << cannot;
  }

  void walkerEndsByTheAnswers() {
    QFETCH(QString, paging);
    QFETCH(bool, paginator);
    QFETCH(int, emptyFrom);
    QFETCH(int, requests);
    QFETCH(int, end);
    auto server = testutil::freshServer();
    server->onHandler("GET", kThingsPath, [=](const RecordedRequest& r) {
      const int page = r.query.hasQueryItem(QStringLiteral("page")) ? r.query.queryItemValue(QStringLiteral("page")).toInt() : 1;
      const QByteArray text = paging.contains(QLatin1String("%1")) ? paging.arg(page).toUtf8() : paging.toUtf8();
      return ScriptedAnswer::json(thingsPage(page, text.constData(), paginator, emptyFrom && page >= emptyFrom));
    });
    std::optional<kit::PagesRead> read;
    QCoro::connect(kit::walkPages(kThingsPath, {}, {}, 5), qApp, [&](kit::PagesRead r) { read = std::move(r); });
    QVERIFY(testutil::waitUntil([&] { return read.has_value(); }));
    QCOMPARE(int(read->end), end);
    QCOMPARE(read->requests, requests);
    QCOMPARE(int(server->requests().size()), requests);
    // Only a complete walk is given as the list.
    std::optional<std::optional<Json>> every;
    QCoro::connect(kit::readEveryPage(kThingsPath, {}, {}, 5), qApp, [&](std::optional<Json> rows) { every = std::move(rows); });
    QVERIFY(testutil::waitUntil([&] { return every.has_value(); }));
    QCOMPARE(every->has_value(), end == int(kit::PagesEnd::Complete));
  }

  // A list asked again for the same first page while it is out is read once, unless a write went
  // between; a paginator on its last page is not asked past it.
  void listAskedOnce_data() {
    QTest::addColumn<QString>("second");  // what follows the first reload while its answer is out
    QTest::addColumn<int>("requests");
    QTest::newRow("reloaded again") << QStringLiteral("reload") << 1;
    QTest::newRow("emptied and reloaded") << QStringLiteral("emptied") << 1;
    QTest::newRow("another query") << QStringLiteral("search") << 2;
    QTest::newRow("a write between") << QStringLiteral("write") << 2;
    // Its read was asked while the write was out: it may not show the write.
    QTest::newRow("a write out before, answered between") << QStringLiteral("write out") << 2;
  }

  void listAskedOnce() {
    QFETCH(QString, second);
    QFETCH(int, requests);
    auto server = testutil::freshServer();
    server->onJson("POST", kThingsPath, Json{{"status", true}});
    kit::ListConfig config;
    config.path = kThingsPath;
    config.paging = kit::Paging::Paginator;
    config.search = kit::Search::EveryKey;
    kit::RemoteList list(config);
    std::optional<bool> wrote;
    const auto write = [&] {
      QCoro::connect(ApiClient::getClient()->post(TestWrites::access(), kThingsPath, Json::object()), qApp, [&](ApiResult r) { wrote = r.ok(); });
    };
    const bool writeOut = second == QLatin1String("write out");
    if (writeOut) {
      server->defer("POST", kThingsPath);
      write();
      QVERIFY(server->waitFor("POST", kThingsPath, 1));
    }
    server->defer("GET", kThingsPath);
    list.reload();
    QVERIFY(server->waitFor("GET", kThingsPath, 1));
    if (writeOut) {
      server->release(ScriptedAnswer::json(Json{{"status", true}}));  // the write, the oldest held
      QVERIFY(testutil::waitUntil([&] { return wrote.has_value(); }));
      list.reload();
    } else if (second == QLatin1String("reload")) {
      list.reload();
    } else if (second == QLatin1String("emptied")) {
      list.reloadEmptied();
      QVERIFY(list.rows().empty());
    } else if (second == QLatin1String("search")) {
      list.setSearchTerm(QStringLiteral("x"));
    } else {
      write();
      QVERIFY(testutil::waitUntil([&] { return wrote.has_value(); }));
      list.reload();
    }
    const ScriptedAnswer lastPage = ScriptedAnswer::json(thingsPage(1, R"({"current_page":1,"last_page":1})", true));
    if (requests > 1) QVERIFY(server->waitFor("GET", kThingsPath, requests));
    server->releaseAll(lastPage);
    QVERIFY(testutil::waitUntil([&] { return !list.loading(); }));
    QCOMPARE(list.rows().size(), std::size_t(2));
    QVERIFY(!list.hasMore());
    list.loadMore();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", kThingsPath), requests);
  }

  void writeCosts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("healthy");
    const QList<std::shared_ptr<writekinds::Kind>> kinds = writekinds::all();
    for (int i = 0; i < kinds.size(); ++i) {
      QTest::newRow(qPrintable(kinds[i]->name + QStringLiteral(", healthy"))) << i << true;
      QTest::newRow(qPrintable(kinds[i]->name + QStringLiteral(", unknown outcome"))) << i << false;
    }
  }

  // Each kind of write on the store seeded large costs what it costs on a small one.
  void writeCosts() {
    QFETCH(int, kind);
    QFETCH(bool, healthy);
    if (!m_large) {
      m_large = std::make_unique<DemoBackend>();
      QVERIFY2(m_large->start({QStringLiteral("--seed-large")}), DemoBackend::kNotStarted);
    }
    QVERIFY(m_large->signInAfresh());
    std::shared_ptr<writekinds::Kind> k = writekinds::all()[kind];
    Navigator nav;
    QVERIFY2(writekinds::open(*m_large, *k, nav), "the screen did not load");
    static int serial = 0;
    const int n = ++serial;
    const writekinds::Cost cost = healthy ? writekinds::healthy(*m_large, *k, nav, n) : writekinds::unknown(*m_large, *k, nav, n);
    m_large->endFaults();
    QVERIFY2(cost.ok, qPrintable(cost.failure + QLatin1Char('\n') + cost.log.join(QLatin1Char('\n'))));
    const QByteArray log = cost.log.join(QLatin1Char('\n')).toUtf8();
    QVERIFY2(cost.writes == 1, log.constData());
    QVERIFY2(cost.readsBefore == 1, log.constData());
    if (healthy) {
      // The screen's own load of its list, once.
      QVERIFY2(cost.readsAfter == 1, log.constData());
    } else {
      // The read before, the one after the time-out, the check's.
      QVERIFY2(cost.settleReads <= 3, log.constData());
      QVERIFY2(cost.screenReads <= 1, log.constData());
    }
  }

  void createReadsStaySmall_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("added");  // records the list gains after the read before
    QTest::addColumn<bool>("ours");  // the last of them has the create's name
    QTest::addColumn<int>("pagesAfter");
    QTest::addColumn<bool>("complete");
    QTest::newRow("a name 1,000 records hold, one added") << 1000 << 1 << true << 1 << true;
    QTest::newRow("nothing added yet") << 1000 << 0 << false << 1 << true;
    QTest::newRow("more added than a page holds") << 1000 << 14 << true << 2 << true;
    QTest::newRow("a short list, whole on its page") << 3 << 1 << true << 1 << true;
  }
  void createReadsStaySmall() {
    QFETCH(int, count);
    QFETCH(int, added);
    QFETCH(bool, ours);
    QFETCH(int, pagesAfter);
    QFETCH(bool, complete);
    auto server = testutil::freshServer();
    auto list = std::make_shared<Listed>();
    list->name = [](qint64 id) { return id > 5000 ? QStringLiteral("سارة %1").arg(id) : QStringLiteral("سارة قديمة"); };
    for (qint64 id = count; id >= 1; --id) list->ids.append(id);
    serveList(*server, list);
    const kit::ListQuery query{kThingsPath, {{QStringLiteral("q"), QStringLiteral("سارة")}}, {}};
    std::optional<std::optional<kit::ListedIds>> before;
    QCoro::connect(kit::readBefore(query), qApp, [&](std::optional<kit::ListedIds> b) { before = std::move(b); });
    QVERIFY(testutil::waitUntil([&] { return before.has_value(); }));
    QVERIFY(before->has_value() && (*before)->known);
    QCOMPARE((*before)->newest, qint64(count));
    QCOMPARE(server->count("GET", kThingsPath), 1);
    for (int i = 1; i <= added; ++i) list->ids.prepend(5000 + i);
    std::optional<std::optional<kit::NewRows>> after;
    QCoro::connect(kit::readNewRows(query, **before), qApp, [&](std::optional<kit::NewRows> n) { after = std::move(n); });
    QVERIFY(testutil::waitUntil([&] { return after.has_value(); }));
    QVERIFY(after->has_value());
    QCOMPARE((*after)->requests, pagesAfter);
    QCOMPARE((*after)->complete, complete);
    bool found = false;
    for (const Json& row : (*after)->rows)
      if (const std::optional<qint64> id = kit::idOf(row); id && (*before)->absent(*id) == true && *id == 5000 + added) found = true;
    QCOMPARE(found, ours && added > 0);
  }

  // A first page whose ids do not fall cannot tell what is new after it: the read went through, so
  // the create still goes, and no row proves it.
  void createReadBeforeCannotTell() {
    auto server = testutil::freshServer();
    auto list = std::make_shared<Listed>();
    list->name = [](qint64) { return QStringLiteral("أ"); };
    for (qint64 id = 1; id <= 40; ++id) list->ids.append(id);  // the oldest first
    serveList(*server, list);
    std::optional<std::optional<kit::ListedIds>> before;
    QCoro::connect(kit::readBefore(kit::ListQuery{kThingsPath, {}, {}}), qApp, [&](std::optional<kit::ListedIds> b) { before = std::move(b); });
    QVERIFY(testutil::waitUntil([&] { return before.has_value(); }));
    QVERIFY(before->has_value() && (*before)->read && !(*before)->known);
    QVERIFY(!(*before)->absent(41));
  }

  void seekFindsARecordById_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("gaps");  // ids missing from the list, comma separated
    QTest::addColumn<int>("finding");
    QTest::addColumn<int>("maxReads");
    const int found = int(kit::Finding::Found), gone = int(kit::Finding::Gone);
    QTest::newRow("on the first page") << 1020 << 10 << qint64(1015) << QString() << found << 1;
    QTest::newRow("deep in 102 pages") << 1020 << 10 << qint64(7) << QString() << found << 3;
    QTest::newRow("in the middle") << 1020 << 10 << qint64(500) << QString() << found << 3;
    QTest::newRow("ids with holes") << 1020 << 10 << qint64(300) << QStringLiteral("400,401,402,403,404,405,406,407,408,409,410,411,600,601,602,603,604,605,606,607,608,609,610") << found << 6;
    QTest::newRow("deleted, within a page") << 1020 << 10 << qint64(505) << QStringLiteral("505") << gone << 3;
    QTest::newRow("deleted, between two pages") << 1020 << 10 << qint64(500) << QStringLiteral("500") << gone << 6;
    QTest::newRow("newer than the newest") << 1020 << 10 << qint64(5000) << QString() << gone << 1;
    QTest::newRow("10,000 records") << 10000 << 20 << qint64(3) << QString() << found << 4;
  }
  void seekFindsARecordById() {
    QFETCH(int, count);
    QFETCH(int, perPage);
    QFETCH(qint64, id);
    QFETCH(QString, gaps);
    QFETCH(int, finding);
    QFETCH(int, maxReads);
    auto server = testutil::freshServer();
    auto list = std::make_shared<Listed>();
    list->perPage = perPage;
    list->name = [](qint64) { return QStringLiteral("طرف"); };
    const QStringList missing = gaps.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (qint64 n = count; n >= 1; --n)
      if (!missing.contains(QString::number(n))) list->ids.append(n);
    serveList(*server, list);
    std::optional<kit::FoundRecord> got;
    QCoro::connect(kit::seekById(kit::ListQuery{kThingsPath, {}, {}}, id), qApp, [&](kit::FoundRecord f) { got = std::move(f); });
    QVERIFY(testutil::waitUntil([&] { return got.has_value(); }));
    QCOMPARE(int(got->finding), finding);
    if (finding == int(kit::Finding::Found)) QCOMPARE(kit::idOf(got->record), std::optional<qint64>(id));
    QVERIFY2(got->requests <= maxReads, qPrintable(QString::number(got->requests)));
    QCOMPARE(server->count("GET", kThingsPath), got->requests);
  }

  void cleanupTestCase() { m_large.reset(); }
};

KESTROVA_TEST(ProofReadsTest)
#include "proof_reads_test.moc"
