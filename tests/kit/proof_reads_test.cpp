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

  void cleanupTestCase() { m_large.reset(); }
};

KESTROVA_TEST(ProofReadsTest)
#include "proof_reads_test.moc"
