// SocketIoClient against the real Socket.IO peer, and a silent websocket server for the watchdog.

#include "core/socketio_client.h"
#include "socketio_peer.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QWebSocket>
#include <QWebSocketServer>

using testutil::waitUntil;

namespace {

// Answers the handshake and the namespace connect, then never speaks again.
class SilentServer : public QObject {
 public:
  SilentServer() : m_server(QStringLiteral("silent"), QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system pick a free one, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
      QWebSocket* ws = m_server.nextPendingConnection();
      ws->setParent(this);
      ++connections;
      // The Engine.IO open packet. It promises a ping every 100 ms with 100 ms of grace, so a
      // client that hears nothing for about 200 ms must take the connection as dead.
      ws->sendTextMessage(R"(0{"sid":"s","upgrades":[],"pingInterval":100,"pingTimeout":100,"maxPayload":1000})");
      connect(ws, &QWebSocket::textMessageReceived, ws, [ws](const QString& text) {
        // Answering the connect to the default namespace makes the client count as connected; no
        // ping ever follows.
        if (text.startsWith(u"40")) ws->sendTextMessage(R"(40{"sid":"n"})");
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }
  // Connections accepted so far; a second one shows that the client came back.
  int connections = 0;

 private:
  QWebSocketServer m_server;
};

// The same 20 ms whatever the argument, so the tests that reconnect stay short.
int quickRetry(int) { return 20; }

}  // namespace

// Each test makes its own client from a URL and a function that supplies the auth data, and some
// shorten the retry delay. Handlers are attached before open(), so no early event is missed.
class SocketIoClientTest : public QObject {
  Q_OBJECT
  SocketIoPeer m_peer;

 private Q_SLOTS:
  void initTestCase() {
    const QString error = m_peer.start();
    if (!error.isEmpty()) QFAIL(qPrintable(error));
  }
  // Connections are counted per test, so the peer's records start empty.
  void init() { QVERIFY(m_peer.reset()); }

  void queuedEmitAndEventArguments() {
    SocketIoClient client({m_peer.url(), [] { return Json{{"token", "t1"}}; }});
    Json echoed;
    client.on("echo", [&](const Json& args) { echoed = args; });
    // Text, a fraction, an object and null together: the echo must bring back every argument in
    // place and unchanged.
    const Json args = Json::array({"مرحبا", 5.5, Json{{"a", 1}}, nullptr});
    client.emitEvent("echo", args);  // before the namespace is connected: queued
    client.open();
    QVERIFY(waitUntil([&] { return !echoed.is_null(); }));
    QCOMPARE(QString::fromStdString(echoed.dump()), QString::fromStdString(args.dump()));
    const Json conns = m_peer.connections();
    QCOMPARE(conns.size(), 1u);
    QCOMPARE(conns[0]["token"], Json("t1"));
  }

  void staysUpAcrossPings() {
    SocketIoClient client({m_peer.url(), [] { return Json{{"token", "t1"}}; }});
    int drops = 0;
    // Counts drops, since a quick reconnect could otherwise hide one behind isConnected().
    connect(&client, &SocketIoClient::disconnected, this, [&] { ++drops; });
    client.open();
    QVERIFY(waitUntil([&] { return client.isConnected(); }));
    // The peer pings every 300 ms; each heartbeat is a pong the client sent back.
    QVERIFY(waitUntil([&] {
      const Json c = m_peer.connections();
      return c.size() == 1 && c[0]["heartbeats"].get<int>() >= 4;
    }));
    QCOMPARE(drops, 0);
    QVERIFY(client.isConnected());
    QCOMPARE(m_peer.connections().size(), 1u);
  }

  void refusedHandshakeRetriesWithCurrentAuth() {
    QVERIFY(m_peer.post("/refuse", Json{{"token", "old"}}));
    std::string token = "old";
    // Captures the token by reference, so each attempt asks for its value at that moment.
    SocketIoClient::Options options{m_peer.url(), [&token] { return Json{{"token", token}}; }};
    options.reconnectDelay = quickRetry;
    SocketIoClient client(options);
    QString refusal;
    connect(&client, &SocketIoClient::connectError, this, [&](const Json& e) {
      refusal = QString::fromStdString(e.value("message", ""));
    });
    client.open();
    QVERIFY(waitUntil([&] { return !refusal.isEmpty(); }));
    QCOMPARE(refusal, QString("unauthorized"));
    // Changed between attempts: the client retries by itself and must pick this up without a new
    // open().
    token = "new";
    QVERIFY(waitUntil([&] { return client.isConnected(); }));
    const Json conns = m_peer.connections();
    // How many attempts were refused before the change depends on timing, so only the first and
    // last are checked.
    QVERIFY(conns.size() >= 2);
    QCOMPARE(conns.front()["token"], Json("old"));
    QCOMPARE(conns.back()["token"], Json("new"));
    QCOMPARE(conns.back()["accepted"], Json(true));
  }

  void watchdogDropsASilentServer() {
    SilentServer server;
    SocketIoClient::Options options{server.url(), [] { return Json{{"token", "t"}}; }};
    options.reconnectDelay = quickRetry;
    SocketIoClient client(options);
    QStringList reasons;
    connect(&client, &SocketIoClient::disconnected, this, [&](const QString& r) { reasons << r; });
    client.open();
    QVERIFY(waitUntil([&] { return client.isConnected(); }));
    // A second connection proves that the client both gave up on the silent one and tried again.
    QVERIFY(waitUntil([&] { return server.connections >= 2; }));
    // Only the first reason is compared, because the next connection is silent too and may time
    // out as well.
    QCOMPARE(reasons.value(0), QString("ping timeout"));
  }

  void closeStopsReconnecting() {
    SocketIoClient::Options options{m_peer.url(), [] { return Json{{"token", "t1"}}; }};
    options.reconnectDelay = quickRetry;
    SocketIoClient client(options);
    client.open();
    QVERIFY(waitUntil([&] { return client.isConnected(); }));
    client.close();
    QVERIFY(!client.isConnected());
    QVERIFY(waitUntil([&] { return m_peer.connections()[0]["closed"].get<bool>(); }));
    client.emitEvent("echo", Json::array({1}));  // dropped, not queued for a later connection
    // Five times the 20 ms retry delay, so a reconnect still pending would have shown up by now.
    QTest::qWait(100);
    QCOMPARE(m_peer.connections().size(), 1u);
  }
};

KESTROVA_TEST(SocketIoClientTest)
#include "socketio_client_test.moc"
