// Pure functions of the realtime client: frame parsing, encoding, backoff, URLs, event names.

#include "core/realtime_service.h"
#include "core/socketio_client.h"
#include "support/test_main.h"

using Type = sio::Frame::Type;
// Test table columns are stored by meta type. Registering the enum under its short alias is what
// addColumn<Type> and QFETCH(Type, ...) below rely on.
Q_DECLARE_METATYPE(Type)
Q_DECLARE_METATYPE(Json)

class SocketIoFrameTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each row is one wire text and the fields expected from it. The first digit is the engine type.
  // After a 4 comes the packet type, then an optional namespace ended by a comma, optional ack id
  // digits and a JSON payload. Frames without a namespace report "/", and those without a payload
  // report null.
  void parsesFrames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Type>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("data");  // compact JSON of Frame::data
    QTest::addColumn<qint64>("ackId");  // -1: none

    QTest::newRow("open") << R"(0{"sid":"a","upgrades":[],"pingInterval":300,"pingTimeout":200})" << Type::Open
                          << "/" << "" << R"({"sid":"a","upgrades":[],"pingInterval":300,"pingTimeout":200})" << -1LL;
    QTest::newRow("close") << "1" << Type::Close << "/" << "" << "null" << -1LL;
    QTest::newRow("ping") << "2" << Type::Ping << "/" << "" << "null" << -1LL;
    // Text after the ping digit is accepted and dropped: data stays null, as for a plain "2".
    QTest::newRow("ping probe") << "2probe" << Type::Ping << "/" << "" << "null" << -1LL;
    QTest::newRow("pong") << "3" << Type::Pong << "/" << "" << "null" << -1LL;
    QTest::newRow("noop") << "6" << Type::Noop << "/" << "" << "null" << -1LL;
    QTest::newRow("connect") << R"(40{"sid":"x"})" << Type::Connect << "/" << "" << R"({"sid":"x"})" << -1LL;
    QTest::newRow("connect no payload") << "40" << Type::Connect << "/" << "" << "null" << -1LL;
    QTest::newRow("connect nsp") << R"(40/chat,{"sid":"x"})" << Type::Connect << "/chat" << "" << R"({"sid":"x"})" << -1LL;
    // With no payload there is no comma either, so the namespace runs to the end of the text.
    QTest::newRow("connect nsp bare") << "40/chat" << Type::Connect << "/chat" << "" << "null" << -1LL;
    QTest::newRow("disconnect") << "41" << Type::Disconnect << "/" << "" << "null" << -1LL;
    // The first list element becomes the event name and is taken out of data, which keeps only the
    // arguments. The doubled backslashes are JSON escapes, so the parsed name has single ones.
    QTest::newRow("event") << R"(42["App\\Events\\message\\sent","private-chat.12",{"id":5,"body":"مرحبا"}])"
                           << Type::Event << "/" << R"(App\Events\message\sent)"
                           << R"(["private-chat.12",{"id":5,"body":"مرحبا"}])" << -1LL;
    QTest::newRow("event no args") << R"(42["tick"])" << Type::Event << "/" << "tick" << "[]" << -1LL;
    // Reads as 4, 2, namespace /chat, ack id 17, name "e". The argument must stay 1.0, since a
    // real turned into an integer would dump as [1].
    QTest::newRow("event nsp ack") << R"(42/chat,17["e",1.0])" << Type::Event << "/chat" << "e" << "[1.0]" << 17LL;
    // There is no separator between type and id: 4317 is engine type 4, packet type 3 and ack id
    // 17.
    QTest::newRow("ack") << R"(4317[true])" << Type::Ack << "/" << "" << "[true]" << 17LL;
    QTest::newRow("connect error") << R"(44{"message":"unauthorized"})" << Type::ConnectError << "/" << ""
                                   << R"({"message":"unauthorized"})" << -1LL;
  }
  void parsesFrames() {
    QFETCH(QString, text);
    const auto frame = sio::parseFrame(text);
    QFETCH(Type, type);
    QFETCH(QString, nsp);
    QFETCH(QString, event);
    QFETCH(QString, data);
    QFETCH(qint64, ackId);
    // Must come before the dereferences below; QVERIFY leaves the test here when the frame was
    // refused.
    QVERIFY(frame.has_value());
    QCOMPARE(frame->type, type);
    QCOMPARE(frame->nsp, nsp);
    QCOMPARE(frame->event, event);
    // Compares compact text with non-ASCII left unescaped. This also checks key order: the "open"
    // row expects sid, upgrades, pingInterval, which is not alphabetical, so Json has to keep the
    // order it read.
    QCOMPARE(QString::fromStdString(frame->data.dump(-1, ' ', false)), data);
    QCOMPARE(frame->ackId.value_or(-1), ackId);
  }

  // Every row has to give no frame at all, rather than a partly filled one.
  void ignoresBadFrames_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown engine type") << "9";
    QTest::newRow("letter type") << "x42[\"e\"]";
    QTest::newRow("upgrade") << "5";
    QTest::newRow("open not json") << "0{sid";
    QTest::newRow("open not object") << "0[1]";
    QTest::newRow("message empty") << "4";
    QTest::newRow("unknown packet type") << "47[\"e\"]";
    // Packet types 5 and 6 announce binary attachments ("1-" is their count) and are refused
    // whole, so a placeholder object never reaches a handler as data.
    QTest::newRow("binary event") << "451-[\"e\",{\"_placeholder\":true,\"num\":0}]";
    QTest::newRow("binary ack") << "461-1[{\"_placeholder\":true,\"num\":0}]";
    QTest::newRow("event malformed json") << "42[\"e\",";
    QTest::newRow("event trailing garbage") << "42[\"e\"]x";
    QTest::newRow("event no payload") << "42";
    QTest::newRow("event empty list") << "42[]";
    QTest::newRow("event name not text") << "42[5,\"x\"]";
    QTest::newRow("event object") << "42{\"e\":1}";
    // The id is 1234567890123456789, 19 digits. It would still fit a qint64, so this row expects a
    // limit tighter than the range of the type.
    QTest::newRow("event huge ack id") << "421234567890123456789[\"e\"]";
    QTest::newRow("connect payload list") << "40[1]";
    // An event may come without an id, but an ack without one could not be matched to a request.
    QTest::newRow("ack without id") << "43[1]";
    QTest::newRow("ack not list") << "431{}";
    // The JSON escape is half of a surrogate pair. It has no UTF-8 form, so the payload counts as
    // malformed.
    QTest::newRow("invalid utf8 escape") << "42[\"\\ud800\"]";
  }
  void ignoresBadFrames() {
    QFETCH(QString, text);
    QVERIFY(!sio::parseFrame(text).has_value());
  }

  void encodesFrames() {
    QCOMPARE(sio::encodeConnect("/", Json{{"token", "abc"}}), QString(R"(40{"token":"abc"})"));
    QCOMPARE(sio::encodeConnect("/chat", Json{{"token", "abc"}}), QString(R"(40/chat,{"token":"abc"})"));
    // A null payload adds nothing after the type digits, not the word null.
    QCOMPARE(sio::encodeConnect("/", nullptr), QString("40"));
    QCOMPARE(sio::encodeDisconnect("/"), QString("41"));
    // The comma only separates a namespace from a payload, so a disconnect ends without one,
    // unlike the connect above.
    QCOMPARE(sio::encodeDisconnect("/chat"), QString("41/chat"));
    const Json payload = {{"channel", "private-chat.12"}, {"auth", {{"headers", Json::object()}}}};
    // The argument list is spread after the name: ["subscribe", payload], not ["subscribe",
    // [payload]].
    QCOMPARE(sio::encodeEvent("/", "subscribe", Json::array({payload})),
             QString(R"(42["subscribe",{"channel":"private-chat.12","auth":{"headers":{}}}])"));
    // Round trip through the parser keeps non-ASCII text and 5.0 as written.
    const auto back = sio::parseFrame(sio::encodeEvent("/", "e", Json::array({"مرحبا", 5.0})));
    QVERIFY(back && back->event == "e");
    QCOMPARE(QString::fromStdString(back->data.dump(-1, ' ', false)), QString(R"(["مرحبا",5.0])"));
  }

  // The delay is 1000 ms doubled per attempt, times a factor of 0.5 + random, so a random of 0.5
  // gives the plain value. The limit of 5000 ms applies both before and after the factor, as the
  // third and fourth attempts show together.
  void backoffSchedule_data() {
    QTest::addColumn<int>("attempt");
    QTest::addColumn<double>("random");
    QTest::addColumn<int>("delay");
    QTest::newRow("first, middle") << 0 << 0.5 << 1000;
    QTest::newRow("first, low") << 0 << 0.0 << 500;
    QTest::newRow("first, high") << 0 << 1.0 << 1500;
    QTest::newRow("second") << 1 << 0.5 << 2000;
    QTest::newRow("third") << 2 << 0.5 << 4000;
    // 4000 * 1.5 is 6000, which the limit after the random factor cuts to 5000.
    QTest::newRow("third, high capped") << 2 << 1.0 << 5000;
    QTest::newRow("fourth capped") << 3 << 0.5 << 5000;
    // 8000 is cut to 5000 first and then halved. Limiting only the final result would give 4000.
    QTest::newRow("fourth, low") << 3 << 0.0 << 2500;
    // Plain integer doubling would overflow long before this attempt, so the growth itself has to
    // be bounded.
    QTest::newRow("far attempt") << 1000 << 0.99 << 5000;
    QTest::newRow("negative attempt") << -3 << 0.5 << 1000;
    // A random above 1 counts as 1: 1000 * 1.5. The NaN in the next row counts as the middle, 0.5.
    QTest::newRow("random out of range") << 0 << 7.0 << 1500;
    QTest::newRow("random nan") << 0 << std::nan("") << 1000;
  }
  void backoffSchedule() {
    QFETCH(int, attempt);
    QFETCH(double, random);
    QFETCH(int, delay);
    QCOMPARE(sio::reconnectDelayMs(attempt, random), delay);
  }

  void heartbeatFromHandshake() {
    auto hb = sio::heartbeatFrom(Json::parse(R"({"pingInterval":300,"pingTimeout":200})"));
    QCOMPARE(hb.pingIntervalMs, 300);
    QCOMPARE(hb.pingTimeoutMs, 200);
    // Odd values fall back to the protocol defaults instead of a zero-length watchdog.
    hb = sio::heartbeatFrom(Json::parse(R"({"pingInterval":"300","pingTimeout":-1})"));
    // The interval came as the text "300", which is not converted to a number, and the timeout was
    // negative.
    QCOMPARE(hb.pingIntervalMs, 25000);
    QCOMPARE(hb.pingTimeoutMs, 20000);
  }

  void urls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("nsp");
    QTest::newRow("wss") << "wss://rt.example.com" << true << "wss://rt.example.com/socket.io/?EIO=4&transport=websocket" << "/";
    // https becomes wss and the port is kept. The path turns into the namespace, without its
    // trailing slash, and does not appear in the engine URL, whose own path is /socket.io/.
    QTest::newRow("https port nsp") << "https://rt.example.com:6001/store/" << true
                                    << "wss://rt.example.com:6001/socket.io/?EIO=4&transport=websocket" << "/store";
    QTest::newRow("ws loopback") << "ws://127.0.0.1:6001" << true << "ws://127.0.0.1:6001/socket.io/?EIO=4&transport=websocket" << "/";
    QTest::newRow("ws localhost") << "ws://localhost:6001" << true << "ws://localhost:6001/socket.io/?EIO=4&transport=websocket" << "/";
    QTest::newRow("ws ipv6 loopback") << "ws://[::1]:6001" << true << "ws://[::1]:6001/socket.io/?EIO=4&transport=websocket" << "/";
    // Unencrypted schemes pass for loopback hosts only; the private address in the next row is
    // refused as well.
    QTest::newRow("ws remote") << "ws://rt.example.com" << false << "" << "";
    QTest::newRow("http remote") << "http://10.0.0.5:6001" << false << "" << "";
    QTest::newRow("ftp") << "ftp://127.0.0.1" << false << "" << "";
    QTest::newRow("no host") << "wss://" << false << "" << "";
  }
  void urls() {
    QFETCH(QString, url);
    QFETCH(bool, acceptable);
    QCOMPARE(RealtimeService::isAcceptableUrl(QUrl(url)), acceptable);
    // Refused rows leave engine and nsp blank, so there is nothing more to compare.
    if (!acceptable) return;
    QFETCH(QString, engine);
    QFETCH(QString, nsp);
    QCOMPARE(SocketIoClient::engineUrl(QUrl(url)).toString(), engine);
    QCOMPARE(SocketIoClient::namespaceOf(QUrl(url)), nsp);
  }

  void eventNames() {
    // Dots in both parts become backslashes and one more joins them. This is the name form the
    // "event" row of parsesFrames receives.
    QCOMPARE(ChannelLayer::socketEventName("App.Events", "message.sent"), QString(R"(App\Events\message\sent)"));
    QCOMPARE(ChannelLayer::socketEventName("App.Events", "Typing"), QString(R"(App\Events\Typing)"));
    QCOMPARE(ChannelLayer::privateName("chat.12"), QString("private-chat.12"));
  }
};

KESTROVA_TEST(SocketIoFrameTest)
#include "socketio_frame_test.moc"
