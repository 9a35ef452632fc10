/*
 * Drives the API client over real loopback connections and checks both what a scripted server
 * receives and what the caller gets back. A test scripts answers on its server, awaits one request
 * through run(), then compares the recorded requests with the typed result. The stored token, the
 * stored business id and the client got from getClient() are shared state, so tests store their
 * values before taking a client. Peers that must read slowly or break off an answer are written on
 * bare sockets and used with a separate HttpClient.
 */
#include "core/api_client.h"
#include "support/test_writes.h"
#include "core/log_redaction.h"
#include "core/preferences.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

namespace {
// Runs a request task to completion on the test's event loop.
ApiResult run(QCoro::Task<ApiResult> task) {
  // Empty until the request ends; run() waits on that, because a finished request may hold a
  // success or a failure.
  std::optional<ApiResult> out;
  // The lambda captures nothing and takes the task and the target as parameters. Parameters are
  // kept in the coroutine's frame across a suspension, while captures live in the lambda object,
  // which can be gone by then.
  auto wrapper = [](QCoro::Task<ApiResult> t, std::optional<ApiResult>* o) -> QCoro::Task<> { o->emplace(co_await std::move(t)); };
  wrapper(std::move(task), &out);
  testutil::held(testutil::waitUntil([&] { return out.has_value(); }, 30000), "the request's end");
  // A request that never finished becomes a Network failure, so the test fails in its own checks
  // instead of reading an empty optional.
  return out.value_or(ApiResult(ApiError{ApiError::Kind::Network, 0, nullptr, QStringLiteral("test timed out")}));
}

// Builds the usual success envelope; with no argument, data is an empty object rather than null.
Json ok(const Json& data = Json::object()) { return Json{{"status", true}, {"data", data}}; }

// A loopback HTTP peer that takes a request body at a set pace (bytes per tick) and answers
// once it has read all of it: a slow uplink.
class SlowReader final : public QObject {
 public:
  // With 0 bytes per tick the head is never completed, so m_length stays -1 and no answer goes
  // out: that is the stalled peer. fastTail is the number of last body bytes that are no longer
  // paced.
  SlowReader(qint64 bytesPerTick, int tickMs, qint64 fastTail) : m_perTick(bytesPerTick), m_fastTail(fastTail) {
    // No port is given, so the system picks a free one, and apiUrl() has to read it back from the
    // server.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
      // Qt reads a buffer size of 0 as no limit. The lower bound of 1 keeps a peer with 0 bytes
      // per tick from buffering the whole upload, which would let the client finish sending.
      m_socket = m_server.nextPendingConnection();
      // Qt stops taking bytes from the system once its own buffer is full: the link stalls.
      m_socket->setReadBufferSize(std::max<qint64>(m_perTick, 1));
    });
    QObject::connect(&m_tick, &QTimer::timeout, this, [this] { take(); });
    m_tick.start(tickMs);
  }
  QUrl apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort())); }
  qint64 bodyRead() const { return m_bodyRead; }

 private:
  // Runs on each tick and moves through three stages: collect the head, read the body at the set
  // pace, then drain the tail and answer once. After the answer, or before a connection, a tick
  // does nothing.
  void take() {
    if (!m_socket || m_answered) return;
    if (m_length < 0) {  // the head first
      m_head += m_socket->read(m_perTick);
      const qsizetype end = m_head.indexOf("\r\n\r\n");
      if (end < 0) return;
      // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
      // The 15 is the length of "content-length:".
      for (const QByteArray& line : m_head.left(end).split('\n'))
        if (line.toLower().startsWith("content-length:")) m_length = line.mid(15).trimmed().toLongLong();
      // The read that completes the head may already hold the start of the body. Those bytes must
      // count, or m_bodyRead would never reach m_length; the 4 is the blank line's separator.
      m_bodyRead = m_head.size() - end - 4;
      m_head.clear();
    } else if (m_length - m_bodyRead <= m_fastTail) {
      // The last stretch at full speed: what sits in the system's buffers goes at once.
      m_socket->setReadBufferSize(0);
      // The lifted limit applies to later arrivals, so the tail may still take several ticks, each
      // one taking all that has come in.
      m_bodyRead += m_socket->readAll().size();
    } else {
      m_bodyRead += m_socket->read(m_perTick).size();
    }
    // The check on m_length matters for a head without a length: m_bodyRead is at least 0, which
    // is above -1, so the answer would go out at once.
    if (m_length >= 0 && m_bodyRead >= m_length) {
      m_answered = true;
      // The announced length must match the body exactly: {"status":true} is 15 bytes. A wrong
      // number would make the client see a cut answer or stray bytes.
      m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
                      "Connection: close\r\n\r\n{\"status\":true}");
    }
  }
  QTcpServer m_server;
  // Becomes null by itself when the socket is deleted, and take() checks that before it reads.
  QPointer<QTcpSocket> m_socket;
  QTimer m_tick;
  const qint64 m_perTick;
  const qint64 m_fastTail;
  QByteArray m_head;
  // -1 means the head has not been read yet, which is different from a body of 0 bytes.
  qint64 m_length = -1;
  qint64 m_bodyRead = 0;
  bool m_answered = false;
};
}  // namespace

class ApiClientTest : public QObject {
  Q_OBJECT
  TestServer* server = nullptr;
  // The same store the client reads its token and business id from, so a value set here changes
  // the next request's headers.
  Preferences& prefs = Preferences::instance();

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so scripted answers and
  // recorded requests of one row cannot reach the next.
  void init() {
    server = new TestServer(this);
    testutil::resetApp(server);
  }
  // The server is also a child of the test object, but without this deletion the servers of all
  // rows would stay listening until the end of the run.
  void cleanup() { delete server; }

  // The two headers follow the store differently: the token is looked up for each request, while
  // the business id is fixed when the client is built. That is why both are stored before the
  // client is taken.
  void signInHeadersFollowTheStore() {
    server->onJson("GET", "/v1/x", ok());
    prefs.setText("token", "abc");
    prefs.setText("business_id", "7");
    auto client = ApiClient::getClient();
    QVERIFY(run(client->get("/v1/x")).ok());
    auto r = server->requestsTo("GET", "/v1/x").last();
    // The path is joined to the base URL's own path, so "/v1/x" arrives as "/api/v1/x".
    QCOMPARE(r.path, QString("/api/v1/x"));
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer abc"));
    QCOMPARE(r.header("X-Business-Id"), QByteArray("7"));
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));

    // Removing the token removes the header at once; a removed business id keeps the one the
    // client was built with until the next rebuild.
    prefs.remove("token");
    prefs.remove("business_id");
    QVERIFY(run(client->get("/v1/x")).ok());
    r = server->requestsTo("GET", "/v1/x").last();
    QVERIFY(!r.hasHeader("Authorization"));
    QCOMPARE(r.header("X-Business-Id"), QByteArray("7"));
    // The true argument asks for a rebuilt client, and only then does the removed business id
    // disappear from the requests.
    QVERIFY(run(ApiClient::getClient(true)->get("/v1/x")).ok());
    QVERIFY(!server->requestsTo("GET", "/v1/x").last().hasHeader("X-Business-Id"));
  }

  // A complete URL is used as it stands instead of being joined to the base. The second server is
  // another origin, so it must see neither the token nor the business id although both are stored.
  void signInHeadersNeverLeaveTheOrigin() {
    TestServer other;
    other.onJson("GET", "/elsewhere", ok());
    prefs.setText("token", "secret");
    prefs.setText("business_id", "7");
    const QString url = other.baseUrl().toString() + "/elsewhere";
    QVERIFY(run(ApiClient::getClient()->get(url)).ok());
    const auto r = other.requests().last();
    QVERIFY(!r.hasHeader("Authorization"));
    QVERIFY(!r.hasHeader("X-Business-Id"));
  }

  // Plain http is accepted for loopback only, in its three spellings: the IPv4 address, localhost
  // and the IPv6 address. A loopback host does not help another scheme, as the ftp row shows.
  void baseUrlPolicy_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://api.example.com/api" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/api" << true;
    QTest::newRow("http localhost") << "http://localhost:8080/api" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:8080/api" << true;
    QTest::newRow("http remote") << "http://api.example.com/api" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/api" << false;
    QTest::newRow("garbage") << "not a url" << false;
  }
  void baseUrlPolicy() {
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QCOMPARE(ApiClient::isAcceptableBaseUrl(QUrl(url)), accepted);
  }

  // A bare plus in a query is commonly read as a space, so "a+b c" must travel as "a%2Bb%20c": the
  // plus escaped and the space not written as a plus. The parameters also keep the order they were
  // given in.
  void queryAndPathsKeepPlusAndApiPrefix() {
    server->onJson("GET", "/v1/store/products", ok(Json::array()));
    QVERIFY(run(ApiClient::getClient()->get("/v1/store/products", {{"q", "a+b c"}, {"page", "1"}})).ok());
    const auto r = server->requests().last();
    QCOMPARE(r.path, QString("/api/v1/store/products"));
    QCOMPARE(r.rawQuery, QString("q=a%2Bb%20c&page=1"));
  }

  // The keys leave in the order they were set, where sorting would put "a" first. 5000.0 keeps its
  // decimal point while the integer 3 gets none, null is sent rather than dropped, and Arabic text
  // goes as plain UTF-8 without escapes.
  void jsonBodyKeepsOrderAndDecimals() {
    server->onJson("POST", "/v1/body", ok());
    Json body;
    body["name"] = "شحن";
    body["cost"] = 5000.0;
    body["count"] = 3;
    body["a"] = nullptr;
    QVERIFY(run(ApiClient::getClient()->post(TestWrites::access(), "/v1/body", body)).ok());
    const auto r = server->requests().last();
    QCOMPARE(r.body, QByteArray(R"({"name":"شحن","cost":5000.0,"count":3,"a":null})"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
  }

  void multipartBody() {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.jpg");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("JPEGDATA");
    f.close();
    server->onJson("POST", "/v1/form", ok());
    Json nested;
    nested["shipping"] = Json{{"city", "بغداد"}, {"zip", nullptr}};
    nested["items"] = Json::array({Json{{"id", 4}, {"qty", 1.5}}});
    nested["active"] = true;
    // fromJson flattens the nesting into bracketed names: the city under shipping becomes
    // "shipping[city]" and the first item's id becomes "items[0][id]". Each leaf becomes one part;
    // null turns into an empty part and true into "1".
    MultipartForm form = MultipartForm::fromJson(nested);
    form.add("_method", "PUT").add("empty", QString()).addFile("image", file, "profile.jpg");
    // This file name has a quote and a line break that would end the quoted name or start a new
    // header line if written as they are.
    form.addFile("odd", file, "a\"b\r\nX-Evil: 1.jpg");
    QVERIFY(run(ApiClient::postForm(TestWrites::access(), "/v1/form", form)).ok());
    const auto r = server->requests().last();
    QStringList names;
    for (const auto& p : r.parts) names << p.name;
    QCOMPARE(names, QStringList({"shipping[city]", "shipping[zip]", "items[0][id]", "items[0][qty]", "active",
                                 "_method", "empty", "image", "odd"}));
    // The quote arrives as %22 and the carriage return and line feed are dropped, so the rest of
    // the text is still part of the name.
    QCOMPARE(r.part("odd")->fileName, QString("a%22bX-Evil: 1.jpg"));  // stays inside its header
    QCOMPARE(r.part("shipping[city]")->data, QString("بغداد").toUtf8());
    QCOMPARE(r.part("shipping[zip]")->data, QByteArray());
    QCOMPARE(r.part("items[0][qty]")->data, QByteArray("1.5"));
    QCOMPARE(r.part("active")->data, QByteArray("1"));
    QCOMPARE(r.part("image")->fileName, QString("profile.jpg"));
    // addFile() was given no type, so image/jpeg has been worked out for the part.
    QCOMPARE(r.part("image")->contentType, QByteArray("image/jpeg"));
    QCOMPARE(r.part("image")->data, QByteArray("JPEGDATA"));

    // The recipe is sent again after a refresh: the body is rebuilt, not reused.
    server->clearRequests();
    // A token has to be stored here, because a 401 without one is handed over without a refresh.
    prefs.setText("token", "old");
    // Answers scripted with on() for the same route are given in turn: the first send gets the 401
    // and the repeat gets the success.
    server->on("POST", "/v1/form2", ScriptedAnswer::json(Json{{"message", "Unauthenticated."}}, 401));
    server->on("POST", "/v1/form2", ScriptedAnswer::json(ok()));
    server->onJson("POST", "/refresh-token", Json{{"token", "new"}});
    QVERIFY(run(ApiClient::postForm(TestWrites::access(), "/v1/form2", form)).ok());
    const auto repeats = server->requestsTo("POST", "/v1/form2");
    QCOMPARE(repeats.size(), 2);
    // A file source already read to its end would give an empty part here; the full bytes show
    // that the file was read again.
    QCOMPARE(repeats[1].part("image")->data, QByteArray("JPEGDATA"));
    QCOMPARE(repeats[1].header("Authorization"), QByteArray("Bearer new"));
  }

  // An HTTP error status gives the kind Refused and keeps status and body, so a caller can show
  // the server's message. A connection that never opened has no answer to read.
  void failuresAreTyped() {
    server->onJson("GET", "/v1/refused", Json{{"status", false}, {"message", "لا"}}, 422);
    server->on("GET", "/v1/page", ScriptedAnswer::raw("<html>Bad Gateway</html>", 502, "text/html"));
    auto client = ApiClient::getClient();
    const ApiResult refused = run(client->get("/v1/refused"));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, ApiError::Kind::Refused);
    QCOMPARE(refused.error().status, 422);
    QCOMPARE(json::text(json::at(refused.body(), "message")), QString("لا"));
    // A refusal that is not JSON keeps its text.
    const ApiResult page = run(client->get("/v1/page"));
    QCOMPARE(page.error().kind, ApiError::Kind::Refused);
    // The page cannot be parsed, so the body is a JSON string holding the whole text.
    QCOMPARE(json::text(page.body()), QString("<html>Bad Gateway</html>"));

    // Nobody listening: a network failure without an answer.
    ApiClient::setBaseUrl(QUrl("http://127.0.0.1:1/api"));
    // The client is taken again after the base URL has changed, because the one in the variable
    // above was built for the test server.
    const ApiResult down = run(ApiClient::getClient()->get("/v1/x"));
    QVERIFY(!down.ok());
    QVERIFY(!down.error().hasAnswer());
  }

  // A 2xx answer is success only when it can be read: an object, a list, or no content at all.
  void unreadableAnswersFail_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("decoded");  // the body as read, when ok
    QTest::newRow("HTML page") << QByteArray("POST") << QByteArray("<!DOCTYPE html><html><body>OK</body></html>") << 200
                               << false << QByteArray();
    QTest::newRow("cut JSON") << QByteArray("PUT") << QByteArray("{\"status\":true,\"data\":{\"id\":1,\"na") << 200 << false
                              << QByteArray();
    QTest::newRow("cut list") << QByteArray("GET") << QByteArray(R"({"status":true,"data":[{"id":1},{"id")") << 200
                              << false << QByteArray();
    // A quoted text or a number is valid JSON, but neither is an object or a list, so both rows
    // fail like broken JSON.
    QTest::newRow("JSON text") << QByteArray("POST") << QByteArray(R"("done")") << 200 << false << QByteArray();
    QTest::newRow("JSON number") << QByteArray("GET") << QByteArray("1") << 200 << false << QByteArray();
    // The text starts with a complete object; the row makes sure the parser does not stop there
    // and accept what follows it.
    QTest::newRow("JSON and more") << QByteArray("GET") << QByteArray(R"({"status":true}<br>)") << 200 << false
                                   << QByteArray();
    // No content reads as JSON null, and so does a body of blanks only, whatever the 2xx status.
    QTest::newRow("empty body") << QByteArray("GET") << QByteArray() << 200 << true << QByteArray("null");
    QTest::newRow("empty delete") << QByteArray("DELETE") << QByteArray() << 204 << true << QByteArray("null");
    QTest::newRow("blank body") << QByteArray("POST") << QByteArray(" \n") << 201 << true << QByteArray("null");
    // Rows that are an object reach the list reader, which refuses them (the kit's list states).
    QTest::newRow("rows that are an object")
        << QByteArray("GET") << QByteArray(R"({"status":true,"data":{"id":1}})") << 200 << true
        << QByteArray(R"({"status":true,"data":{"id":1}})");
    QTest::newRow("bare list") << QByteArray("GET") << QByteArray(R"([{"id":1}])") << 200 << true
                               << QByteArray(R"([{"id":1}])");
  }
  void unreadableAnswersFail() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(QByteArray, decoded);
    // Every row is sent as text/html, even the good ones, so the verdict must come from the body
    // and not from the content type.
    server->on(method, "/v1/x", ScriptedAnswer::raw(body, status, "text/html"));
    ApiRequest request;
    request.method = method;
    request.path = QStringLiteral("/v1/x");
    // The general send() is used because the method changes per row. It takes the write access
    // that post() takes and get() does not, as some rows are writes.
    const ApiResult r = run(ApiClient::getClient()->send(TestWrites::access(), request));
    QCOMPARE(r.ok(), ok);
    if (ok) {
      QCOMPARE(r.status(), status);
      QCOMPARE(json::dump(r.body()), decoded);
      return;
    }
    QCOMPARE(r.error().kind, ApiError::Kind::BadAnswer);
    QVERIFY(r.error().badAnswer());
    QVERIFY(!r.error().hasAnswer());  // nothing in it to read as a refusal
    // The failure keeps the server's 2xx status, so it cannot be told from a success by status
    // alone; callers must go by ok() or the kind.
    QCOMPARE(r.error().status, status);
    QCOMPARE(r.error().detail, QStringLiteral("رد غير صالح من الخادم"));
    QVERIFY(r.body().is_null());
    // Counted before the second send below, which goes to the same route and would make it 2.
    QCOMPARE(server->count(method, "/v1/x"), 1);  // never sent again

    // A reader of bytes (a picture) takes any 2xx body as it came.
    request.decodeAnswer = false;
    const ApiResult bytes = run(ApiClient::getClient()->send(TestWrites::access(), request));
    QVERIFY(bytes.ok());
    QCOMPARE(bytes.response().raw, body);
  }

  // An answer whose connection breaks before its announced length holds only part of it, even
  // when that part happens to read as JSON.
  void answerCutShortFails() {
    // A bare socket server is needed to announce a false length: the head promises 400 bytes and
    // the body has 25, a complete JSON object on its own.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    connect(&peer, &QTcpServer::newConnection, &peer, [&peer] {
      QTcpSocket* socket = peer.nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
                      "{\"status\":true,\"data\":[]}");
        socket->flush();
        // Qt sends what is still waiting before it closes, so the client gets the head and the 25
        // bytes and then the early end.
        socket->disconnectFromHost();
      });
    });
    HttpClient::Options o;
    o.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(peer.serverPort()));
    auto client = std::make_shared<HttpClient>(o);
    const ApiResult r = run(client->get("/v1/cut"));
    QVERIFY(!r.ok());
    // The kind is BadAnswer and not Network because the head did arrive, and its status 200 stays
    // readable.
    QCOMPARE(r.error().kind, ApiError::Kind::BadAnswer);
    QCOMPARE(r.error().status, 200);
  }

  void receiveTimeout() {
    // The server holds this request and the test never releases it, so only the client's own limit
    // of 300 ms can end it, long before the 30 seconds run() waits.
    server->defer("GET", "/v1/slow");
    HttpClient::Options o;
    o.baseUrl = server->apiUrl();
    o.receiveTimeoutMs = 300;
    auto client = std::make_shared<HttpClient>(o);
    const ApiResult r = run(client->get("/v1/slow"));
    QVERIFY(!r.ok());
    QCOMPARE(r.error().kind, ApiError::Kind::ReceiveTimeout);
  }

  // A large body on a slow link: the receive time-out waits until the body is out, and a
  // stalled upload still ends.
  void slowUploadOutlastsTheReceiveTimeout() {
    // The system's socket buffers take a few MB at once; the tail past them goes fast, so only
    // the paced part decides how long the upload takes (about 3.7 s against 1 s).
    constexpr qint64 kPaced = 12 * 1024 * 1024;
    // The paced part is 12 MiB at 128 KiB per tick: 96 ticks of 40 ms, or 3840 ms. That leaves
    // room above the 3000 ms checked below, so a change to one of these numbers needs the others
    // worked out again.
    constexpr qint64 kTail = 12 * 1024 * 1024;
    SlowReader peer(128 * 1024, 40, kTail);
    HttpClient::Options o;
    o.baseUrl = peer.apiUrl();
    o.receiveTimeoutMs = 1000;
    auto client = std::make_shared<HttpClient>(o);
    QElapsedTimer clock;
    clock.start();
    const ApiResult r = run(client->post(TestWrites::access(), "/v1/upload", Json(std::string(kPaced + kTail, 'x'))));
    // The inner check keeps error() from being called on a successful result while the message is
    // built.
    QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().detail));
    QVERIFY(clock.elapsed() > 3 * o.receiveTimeoutMs);  // the pace really outlasted it
    QCOMPARE(peer.bodyRead(), kPaced + kTail + 2);      // the quotes of the JSON string

    // Nobody reads at all: the upload stalls and ends with the time-out.
    SlowReader stalled(0, 40, 0);
    o.baseUrl = stalled.apiUrl();
    auto stalledClient = std::make_shared<HttpClient>(o);
    const ApiResult dead = run(stalledClient->post(TestWrites::access(), "/v1/upload", Json(std::string(kPaced + kTail, 'x'))));
    QVERIFY(!dead.ok());
    // An upload that stalls ends with the same kind as an answer that never comes, so callers
    // cannot tell the two apart by kind.
    QCOMPARE(dead.error().kind, ApiError::Kind::ReceiveTimeout);
  }

  void redactedForLog_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("sign-in answer") << QByteArray(R"({"status":true,"token":"eyJabc","data":{"user_id":5}})")
                                    << QByteArray(R"({"status":true,"token":"***","data":{"user_id":5}})");
    // A key need not be exactly "token" or "password", and case does not matter: all three longer
    // names are masked. The number 7 also becomes the text "***", so the type of a masked value
    // may change.
    QTest::newRow("nested and named alike")
        << QByteArray(R"({"data":[{"access_token":"a1","new_password":"p","Password_Confirmation":7,"name":"x"}]})")
        << QByteArray(R"({"data":[{"access_token":"***","new_password":"***","Password_Confirmation":"***","name":"x"}]})");
    // A null reveals nothing, and keeping it lets the log show that no token was there.
    QTest::newRow("null stays null") << QByteArray(R"({"token":null})") << QByteArray(R"({"token":null})");
    QTest::newRow("nothing secret") << QByteArray(R"({"status":false,"message":"لا"})")
                                    << QByteArray(R"({"status":false,"message":"لا"})");
    // Masking has to work on text that does not parse. The escaped quote inside the first value
    // must not end it, or "abc" would stay visible; the second value has no closing quote and is
    // masked to the end of the text.
    QTest::newRow("cut JSON") << QByteArray(R"({"token": "eyJ\"abc", "refresh_token":"zz)")
                              << QByteArray(R"({"token": "***", "refresh_token":"***")");
    // In form text a value ends at the next ampersand, so remember=1 stays. The mask keeps its
    // quotes here too.
    QTest::newRow("form text") << QByteArray("email=a%40b.c&password=hunter2&remember=1")
                               << QByteArray("email=a%40b.c&password=\"***\"&remember=1");
  }
  void redactedForLog() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    // The leading colons are needed: this test has the same name as the function and would hide it
    // inside the class.
    QCOMPARE(::redactedForLog(body), expected);
  }

  // With the body category on, a sign-in answer reaches the log without its token.
  void loggedBodiesCarryNoToken() {
    server->onJson("POST", "/v1/sign-in", Json{{"status", true}, {"token", "tok-SECRET-1"}, {"user_id", 3}});
    // A Qt message handler is a plain function pointer, so its lambda cannot capture. A static
    // list can be used without a capture, but it outlives the call and must be cleared first.
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.api.body.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    const ApiResult r = run(ApiClient::getClient()->post(TestWrites::access(), "/v1/sign-in", Json{{"email", "a@b.c"}, {"password", "pw"}}));
    // The old handler and the rules are put back before the first check, because a failing check
    // returns from the test at once and would leave them in place for the following tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(r.ok());
    QCOMPARE(json::text(json::at(r.body(), "token")), QString("tok-SECRET-1"));  // callers still get it
    const QString all = lines.join('\n');
    // Shows that the body was logged at all; without it the next check would also pass on an empty
    // log.
    QVERIFY2(all.contains("\"token\":\"***\""), qPrintable(all));
    QVERIFY(!all.contains("tok-SECRET-1"));
  }

  // The refresh flow on 401.
  void refreshFlow_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("refreshStatus");
    QTest::addColumn<QByteArray>("refreshBody");
    QTest::addColumn<int>("expectedRefreshes");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("storedToken");
    QTest::newRow("no token: no refresh") << "" << 401 << 200 << QByteArray(R"({"token":"n"})") << 0 << 401 << "";
    // Only a 401 starts a refresh. With 403 and 419 the refresh route would have given a token,
    // yet it is not asked and the stored token stays.
    QTest::newRow("403 never refreshes") << "t" << 403 << 200 << QByteArray(R"({"token":"n"})") << 0 << 403 << "t";
    QTest::newRow("419 never refreshes") << "t" << 419 << 200 << QByteArray(R"({"token":"n"})") << 0 << 419 << "t";
    // The refresh counts only with status 200 and an object that has a token. In the failing rows
    // one refresh is tried, the old token stays stored and the caller sees the 401.
    QTest::newRow("refresh 201 fails") << "t" << 401 << 201 << QByteArray(R"({"token":"n"})") << 1 << 401 << "t";
    QTest::newRow("refresh without token") << "t" << 401 << 200 << QByteArray(R"({"status":true})") << 1 << 401 << "t";
    QTest::newRow("refresh not an object") << "t" << 401 << 200 << QByteArray(R"(["n"])") << 1 << 401 << "t";
    QTest::newRow("refresh refused") << "t" << 401 << 401 << QByteArray(R"({"message":"no"})") << 1 << 401 << "t";
    // A numeric token is accepted and stored as text: 12345 becomes "12345", and the repeat then
    // succeeds.
    QTest::newRow("numeric token stored as text") << "t" << 401 << 200 << QByteArray(R"({"token":12345})") << 1 << 200 << "12345";
    QTest::newRow("refresh succeeds") << "t" << 401 << 200 << QByteArray(R"({"token":"n"})") << 1 << 200 << "n";
  }
  void refreshFlow() {
    QFETCH(QString, token);
    QFETCH(int, firstStatus);
    QFETCH(int, refreshStatus);
    QFETCH(QByteArray, refreshBody);
    QFETCH(int, expectedRefreshes);
    QFETCH(int, expectedStatus);
    QFETCH(QString, storedToken);
    if (!token.isEmpty()) prefs.setText("token", token);
    // The first GET gets the row's status and the second would succeed, so a final 200 can come
    // only from a repeat.
    server->on("GET", "/v1/me", ScriptedAnswer::json(Json{{"message", "first"}}, firstStatus));
    server->on("GET", "/v1/me", ScriptedAnswer::json(ok(Json{{"id", 1}})));
    server->on("POST", "/refresh-token", ScriptedAnswer::raw(refreshBody, refreshStatus, "application/json"));
    const ApiResult r = run(ApiClient::getClient()->get("/v1/me"));
    QCOMPARE(r.status(), expectedStatus);
    QCOMPARE(server->count("POST", "/refresh-token"), expectedRefreshes);
    QCOMPARE(prefs.text("token"), storedToken);
    if (expectedRefreshes) {
      const auto refresh = server->requestsTo("POST", "/refresh-token").first();
      // The refresh is authorised by the very token that was just refused, and it has no body.
      QCOMPARE(refresh.header("Authorization"), ("Bearer " + token).toUtf8());
      QVERIFY(refresh.body.isEmpty());
    }
    // The texts tell the answers apart: "first" belongs to the GET, while the refused refresh said
    // "no", which must not reach the caller.
    if (expectedStatus == 401 && expectedRefreshes)  // the caller gets the first 401
      QCOMPARE(json::text(json::at(r.body(), "message")), QString("first"));
  }

  void concurrent401sShareOneRefresh() {
    prefs.setText("token", "old");
    // The answer depends on the header and not on the count, so a repeat succeeds only if it
    // really carries the new token.
    server->onHandler("GET", "/v1/a", [](const RecordedRequest& r) {
      return r.header("Authorization") == "Bearer new" ? ScriptedAnswer::json(ok()) : ScriptedAnswer::json(Json::object(), 401);
    });
    server->onHandler("GET", "/v1/b", [](const RecordedRequest& r) {
      return r.header("Authorization") == "Bearer new" ? ScriptedAnswer::json(ok()) : ScriptedAnswer::json(Json::object(), 401);
    });
    // Holding the refresh open makes both 401s fall into the same refresh; an immediate answer
    // could end it before the second 401 arrives.
    server->defer("POST", "/refresh-token");
    std::optional<ApiResult> a, b;
    auto client = ApiClient::getClient();
    auto wrap = [](QCoro::Task<ApiResult> t, std::optional<ApiResult>* o) -> QCoro::Task<> { o->emplace(co_await std::move(t)); };
    // A QCoro task starts running when it is called, so both requests are under way before the
    // wait begins.
    wrap(client->get("/v1/a"), &a);
    wrap(client->get("/v1/b"), &b);
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/a") == 1 && server->count("GET", "/v1/b") == 1 &&
                                             server->deferredCount() == 1; }));
    testutil::pause(100);  // let the second 401 reach the gate
    server->release(ScriptedAnswer::json(Json{{"token", "new"}}));
    QVERIFY(testutil::waitUntil([&] { return a && b; }));
    QVERIFY(a->ok());
    QVERIFY(b->ok());
    // Separate refreshes would make this 2.
    QCOMPARE(server->count("POST", "/refresh-token"), 1);
  }

  // After a successful refresh the repeat's outcome is final: the caller gets the 500 with
  // "second", not the earlier 401.
  void aFailedRepeatHandsOverTheNewFailure() {
    prefs.setText("token", "old");
    server->on("GET", "/v1/x", ScriptedAnswer::json(Json{{"message", "first"}}, 401));
    server->on("GET", "/v1/x", ScriptedAnswer::json(Json{{"message", "second"}}, 500));
    server->onJson("POST", "/refresh-token", Json{{"token", "new"}});
    const ApiResult r = run(ApiClient::getClient()->get("/v1/x"));
    QCOMPARE(r.status(), 500);
    QCOMPARE(json::text(json::at(r.body(), "message")), QString("second"));
  }

  void repeatedRefusalStopsAfterOneRepeat() {
    prefs.setText("token", "old");
    // The only scripted answer stays in force, so the repeat with the new token is refused again.
    // Two GETs and one refresh show that a second 401 does not start another round.
    server->on("GET", "/v1/x", ScriptedAnswer::json(Json{{"message", "again"}}, 401));
    server->onJson("POST", "/refresh-token", Json{{"token", "new"}});
    const ApiResult r = run(ApiClient::getClient()->get("/v1/x"));
    QCOMPARE(r.status(), 401);
    QCOMPARE(server->count("GET", "/v1/x"), 2);
    QCOMPARE(server->count("POST", "/refresh-token"), 1);
  }

  void picturesCarryNoSignInHeaders() {
    prefs.setText("token", "secret");
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    server->serveFile("/static/p.png", png, "image/png");
    std::optional<QImage> out;
    auto wrap = [](QUrl u, std::optional<QImage>* o) -> QCoro::Task<> { o->emplace(co_await ImageLoader::load(u)); };
    wrap(QUrl(server->baseUrl().toString() + "/static/p.png"), &out);
    QVERIFY(testutil::waitUntil([&] { return out.has_value(); }));
    QCOMPARE(out->size(), QSize(4, 4));
    QVERIFY(!server->requests().last().hasHeader("Authorization"));
    for (int again = 0; again < 3; ++again) {  // later loads come from the cache, whole
      // Without the reset the value of the previous load would satisfy the wait at once, and the
      // size check would look at the old picture.
      out.reset();
      wrap(QUrl(server->baseUrl().toString() + "/static/p.png"), &out);
      QVERIFY(testutil::waitUntil([&] { return out.has_value(); }));
      QCOMPARE(out->size(), QSize(4, 4));
    }
    out.reset();
    wrap(QUrl("file:///etc/passwd"), &out);
    QVERIFY(testutil::waitUntil([&] { return out.has_value(); }));
    // A file URL still completes the load, with a null image, so a caller sees the lack of a
    // picture by isNull().
    QVERIFY(out->isNull());
  }

  // A catalogue-sized answer is decoded on a worker: the window keeps handling events meanwhile,
  // and the screen's step resumes on the interface thread with the whole answer.
  void largeAnswerDecodesOffTheInterfaceThread() {
    // The answer has to be big enough to go to a worker and keep it busy for longer than the
    // ticker's 1 ms.
    Json rows = Json::array();
    for (int i = 0; i < 30000; ++i)
      rows.push_back({{"id", i}, {"productName", "منتج " + std::to_string(i)}, {"productSalePrice", i * 0.5}});
    server->onJson("GET", "/v1/store/pos/config", ok(Json{{"products", rows}}));

    QWidget screen;
    screen.show();
    int ticksWhileDecoding = 0;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, [&] {
      // A tick counts only while a thread of the global pool is busy, so the counter shows that
      // events were handled during the worker's time and not just before or after it.
      if (QThreadPool::globalInstance()->activeThreadCount() > 0) ++ticksWhileDecoding;
    });
    ticker.start();

    QThread* resumedOn = nullptr;
    std::size_t products = 0;
    bool done = false;
    // The widget is passed as a QPointer because it could be deleted while the step is suspended,
    // and the step must be able to notice that when it resumes.
    auto step = [](QPointer<QWidget> self, QThread** thread, std::size_t* count, bool* finished) -> QCoro::Task<> {
      const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/pos/config"));
      *finished = true;
      // The finished flag is set before this check, so the wait below ends even if the widget is
      // gone.
      if (!self) co_return;
      *thread = QThread::currentThread();
      *count = json::at(json::at(r.body(), "data"), "products").size();
    };
    step(&screen, &resumedOn, &products, &done);
    QVERIFY(testutil::waitUntil([&] { return done; }, 60000));
    // Widgets may be touched only on the interface thread, so the code after co_await must run
    // there even though the decoding did not.
    QCOMPARE(resumedOn, qApp->thread());
    QCOMPARE(products, std::size_t(30000));
    QVERIFY2(ticksWhileDecoding > 0, "no event was handled while the answer was decoded");

    // A small answer needs no worker and decodes the same.
    server->onJson("GET", "/v1/small", ok(Json{{"n", 15.0}}));
    // 15.0 keeps its decimal point on this path too, so the size of an answer does not change how
    // its numbers read.
    QCOMPARE(json::dump(run(ApiClient::getClient()->get("/v1/small")).body()), QByteArray(R"({"status":true,"data":{"n":15.0}})"));
  }
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included after
// it, as the next line does.
KESTROVA_TEST(ApiClientTest)
#include "api_client_tests.moc"
