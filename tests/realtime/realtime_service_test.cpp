// RealtimeService against the real Socket.IO peer: token, channels, listeners, reconnect, release.

#include "core/preferences.h"
#include "core/realtime_service.h"
#include "socketio_peer.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <limits>
#include <memory>

using testutil::waitUntil;

namespace {

// Runs the single RealtimeService instance against one peer that serves the whole class. A test
// registers listeners, waits until the peer has seen the subscribe requests, lets the peer send
// events and compares the ids each Inbox collected. That wait matters, because a broadcast goes
// only to clients that have already joined the channel. Service, stored token and peer records are
// shared between tests, so init resets them and cleanup disposes the service and waits for its
// connections to close.
const QString kEvent = QStringLiteral("App\\Events\\message\\sent");

// Collects the ids of the messages one listener received.
struct Inbox {
  // The listener's lifetime is tied to this object: once it is destroyed, the service no longer
  // calls the callback.
  QObject context;
  QList<qint64> ids;
  std::function<void(const Json&)> callback() {
    // Captures this, so the Inbox must not move while it is registered. A message that is no
    // object, or has no id, is recorded as -1 and so still counts as a call.
    return [this](const Json& m) { ids << (m.is_object() ? m.value("id", qint64(-1)) : qint64(-1)); };
  }
};

Json message(qint64 id) { return Json{{"id", id}, {"sender_id", 3}, {"body", "مرحبا"}, {"image", nullptr}}; }

// The service takes the token from the preferences when it connects, so a change made here affects
// the next connection, not the current one.
void setToken(const QString& token) { Preferences::instance().setText(Preferences::kToken, token); }

}  // namespace

class RealtimeServiceTest : public QObject {
  Q_OBJECT
  SocketIoPeer m_peer;
  RealtimeService& rt = RealtimeService::instance();

  // Counts the subscribe requests since the peer's last reset, over all connections, so a rejoin
  // adds to the total. It accepts more than asked for; tests that need an exact number check it
  // separately.
  bool subscribed(int count) {
    return waitUntil([&] { return m_peer.channelRequests("subscribe").size() >= size_t(count); });
  }
  // Sends a raw event frame straight to the client, past the server's rooms.
  bool rawEvent(const Json& args) {
    // A Socket.IO event is the packet type 2 followed by an array of name and arguments. The
    // arguments are appended one by one, not nested: a channel and a message give
    // 2["<event>","private-chat.12",{...}].
    Json list = Json::array({kEvent.toStdString()});
    for (const Json& a : args) list.push_back(a);
    return m_peer.post("/raw", Json{{"packet", "2" + list.dump()}});
  }

 private Q_SLOTS:
  void initTestCase() {
    const QString error = m_peer.start();
    if (!error.isEmpty()) QFAIL(qPrintable(error));
    // Must be set before the first listen call, which is what opens a connection.
    RealtimeService::setUrl(m_peer.url());
  }
  void init() {
    testutil::resetApp();
    setToken("tok-1");
    // Tests count connections and subscribe requests from zero, so the peer has to forget earlier
    // ones.
    QVERIFY(m_peer.reset());
  }
  void cleanup() {
    rt.disposeRealtime();
    // The peer learns of the close a little later. Waiting here keeps a connection that is still
    // closing out of the next test; with no connections the check passes at once.
    QVERIFY(waitUntil([&] {
      for (const Json& c : m_peer.connections()) {
        if (!c["closed"].get<bool>()) return false;
      }
      return true;
    }));
  }

  // While the first listener is alive, a second listenChat for the same conversation neither
  // replaces it nor joins again: message 41 reaches only the first.
  void bareTokenAndOneSubscribePerConversation() {
    Inbox first, second;
    rt.listenChat(12, &first.context, first.callback());
    rt.listenChat(12, &second.context, second.callback());
    // Already true without waiting for the handshake, so it does not prove that the peer has
    // accepted the connection.
    QVERIFY(rt.isConnected());
    QVERIFY(subscribed(1));
    QVERIFY(m_peer.broadcast("private-chat.12", kEvent, message(41)));
    QVERIFY(waitUntil([&] { return !first.ids.isEmpty(); }));
    QCOMPARE(first.ids, QList<qint64>{41});
    QVERIFY(second.ids.isEmpty());

    const Json conns = m_peer.connections();
    QCOMPARE(conns.size(), 1u);
    // The token is sent as stored, with no scheme word before it.
    QCOMPARE(conns[0]["token"], Json("tok-1"));
    const Json subs = m_peer.channelRequests("subscribe");
    QCOMPARE(subs.size(), 1u);
    QCOMPARE(QString::fromStdString(subs[0]["payload"].dump()),
             QString(R"({"channel":"private-chat.12","auth":{"headers":{}}})"));
  }

  void noTokenNoConnection() {
    setToken("");
    Inbox inbox;
    // Without a token both calls return without opening a connection.
    rt.listenChat(12, &inbox.context, inbox.callback());
    rt.subscribeToUserMessages(&inbox.context, inbox.callback(), 7);
    QVERIFY(!rt.isConnected());
    rt.unlistenChat(12);  // nothing to leave: no error
    // With a token the next call connects; the peer saw no earlier attempt.
    setToken("tok-2");
    rt.listenChat(12, &inbox.context, inbox.callback());
    QVERIFY(subscribed(1));
    const Json conns = m_peer.connections();
    QCOMPARE(conns.size(), 1u);
    // The token is read when connecting, so the peer sees the new one and not the one from init.
    QCOMPARE(conns[0]["token"], Json("tok-2"));
  }

  void eventsReachOnlyTheirChannel() {
    Inbox chat12, chat13, store;
    rt.listenChat(12, &chat12.context, chat12.callback());
    rt.listenChat(13, &chat13.context, chat13.callback());
    rt.subscribeToUserMessages(&store.context, store.callback(), 7);
    QVERIFY(subscribed(3));
    QStringList joined = m_peer.channelNames("subscribe");
    // The order in which the joins arrive is not part of the check.
    joined.sort();
    QCOMPARE(joined, (QStringList{"private-chat.12", "private-chat.13", "private-store.7"}));
    QVERIFY(m_peer.broadcast("private-chat.12", kEvent, message(1)));
    QVERIFY(m_peer.broadcast("private-chat.12", "App\\Events\\message.sent", message(2)));  // other event name
    // Sent last on purpose: frames arrive in order, so once it has come the two before it have
    // been handled and the empty and one-item lists below are final.
    QVERIFY(m_peer.broadcast("private-store.7", kEvent, message(3)));
    QVERIFY(waitUntil([&] { return !store.ids.isEmpty(); }));
    QCOMPARE(chat12.ids, QList<qint64>{1});
    QVERIFY(chat13.ids.isEmpty());
    QCOMPARE(store.ids, QList<qint64>{3});
  }

  // Each bad frame must be dropped without a call to the listener and without losing the
  // connection. The valid message 6 after them proves both: it is the only id received, and there
  // is still one connection.
  void malformedPacketsAreIgnored() {
    Inbox chat;
    rt.listenChat(12, &chat.context, chat.callback());
    QVERIFY(subscribed(1));
    QVERIFY(rawEvent(Json::array()));                                     // no arguments
    QVERIFY(rawEvent(Json::array({"private-chat.12"})));                  // no data
    QVERIFY(rawEvent(Json::array({12, message(5)})));                     // channel not text
    QVERIFY(m_peer.post("/raw", Json{{"packet", "2[\"" + kEvent.toStdString() + "\","}}));  // cut short
    QVERIFY(m_peer.post("/raw", Json{{"packet", "9[1]"}}));              // unknown packet type
    // An event packet without even a name.
    QVERIFY(m_peer.post("/raw", Json{{"packet", "2[]"}}));
    QVERIFY(rawEvent(Json::array({"private-chat.12", message(6)})));
    QVERIFY(waitUntil([&] { return !chat.ids.isEmpty(); }));
    QCOMPARE(chat.ids, QList<qint64>{6});
    QCOMPARE(m_peer.connections().size(), 1u);
    // An id past 64 bits still reaches the listener, and the log names it as it was sent.
    QTest::ignoreMessage(QtInfoMsg, R"(message "18446744073709551615" on "private-chat.12")");
    // The largest unsigned 64-bit value does not fit the signed id of the Inbox. The ignoreMessage
    // above does more than hide the log line: the test fails if that line never comes.
    QVERIFY(rawEvent(Json::array({"private-chat.12", Json{{"id", std::numeric_limits<std::uint64_t>::max()}}})));
    // Only the number of calls is checked, since the id cannot be held exactly in a qint64.
    QVERIFY(waitUntil([&] { return chat.ids.size() == 2; }));
  }

  void unlistenSilencesAndRejoins() {
    Inbox before, after;
    rt.listenChat(12, &before.context, before.callback());
    QVERIFY(subscribed(1));
    rt.unlistenChat(12);
    // The server is told as well: leaving sends an unsubscribe for the channel.
    QVERIFY(waitUntil([&] { return m_peer.channelNames("unsubscribe") == QStringList{"private-chat.12"}; }));
    QCOMPARE(m_peer.channelRequests("unsubscribe")[0]["payload"],
             Json::parse(R"({"channel":"private-chat.12","auth":{"headers":{}}})"));
    // Even an event the server still pushes for it reaches nobody.
    QVERIFY(rawEvent(Json::array({"private-chat.12", message(7)})));
    // After leaving, the channel counts as new, so this call has to send a second subscribe.
    rt.listenChat(12, &after.context, after.callback());
    QVERIFY(subscribed(2));
    QVERIFY(m_peer.broadcast("private-chat.12", kEvent, message(8)));
    QVERIFY(waitUntil([&] { return !after.ids.isEmpty(); }));
    QCOMPARE(after.ids, QList<qint64>{8});
    // Its context is still alive, so the silence comes from unlistenChat and not from a destroyed
    // object.
    QVERIFY(before.ids.isEmpty());
  }

  void closedListenerIsNeverCalled() {
    // Held by pointer so that it can be destroyed in the middle of the test, as a closing screen
    // would be.
    auto gone = std::make_unique<Inbox>();
    bool goneCalled = false;
    Inbox marker;  // frames come in order: once its event came, the one before it was handled
    rt.listenChat(13, &marker.context, marker.callback());
    // Sets a flag outside the Inbox, because a list inside it would be gone by the time of the
    // check.
    rt.listenChat(12, &gone->context, [&goneCalled](const Json&) { goneCalled = true; });
    QVERIFY(subscribed(2));
    gone.reset();  // the screen closed without unlistening
    QVERIFY(rawEvent(Json::array({"private-chat.12", message(9)})));
    QVERIFY(rawEvent(Json::array({"private-chat.13", message(99)})));
    QVERIFY(waitUntil([&] { return !marker.ids.isEmpty(); }));
    // A new screen for the same conversation takes over without joining twice.
    Inbox reopened;
    // Takes over because the earlier listener's context is destroyed; a living one would have kept
    // its place.
    rt.listenChat(12, &reopened.context, reopened.callback());
    QVERIFY(m_peer.broadcast("private-chat.12", kEvent, message(10)));
    QVERIFY(waitUntil([&] { return !reopened.ids.isEmpty(); }));
    QCOMPARE(reopened.ids, QList<qint64>{10});
    QVERIFY(!goneCalled);
    // The channel was never left, so the one join from the start is still the only one.
    QCOMPARE(m_peer.channelNames("subscribe").count(QStringLiteral("private-chat.12")), 1);
  }

  void staysUpThenReconnectsWithCurrentToken() {
    Inbox chat, store;
    rt.subscribeToUserMessages(&store.context, store.callback(), 7);
    rt.listenChat(12, &chat.context, chat.callback());
    QVERIFY(subscribed(2));
    // Several server ping intervals (300 ms) on the one connection.
    QVERIFY(waitUntil([&] {
      const Json c = m_peer.connections();
      return c.size() == 1 && c[0]["heartbeats"].get<int>() >= 4;
    }));
    QCOMPARE(m_peer.connections().size(), 1u);

    // Changed while the connection is up, so it can show only in the handshake of the next one.
    setToken("tok-refreshed");
    QVERIFY(m_peer.post("/drop"));
    // Two joins on the first connection and two again on the second.
    QVERIFY(subscribed(4));
    const Json conns = m_peer.connections();
    QCOMPARE(conns.size(), 2u);
    QCOMPARE(conns[1]["token"], Json("tok-refreshed"));
    QVERIFY(rt.isConnected());
    QStringList again;
    for (const Json& s : m_peer.channelRequests("subscribe")) {
      // The list covers both connections, so only the requests made on the new one are kept.
      if (s["connection"] == conns[1]["id"]) again << QString::fromStdString(s["channel"].get<std::string>());
    }
    again.sort();
    QCOMPARE(again, (QStringList{"private-chat.12", "private-store.7"}));
    // The callbacks given before the drop must still work without a new listen call.
    QVERIFY(m_peer.broadcast("private-chat.12", kEvent, message(11)));
    QVERIFY(m_peer.broadcast("private-store.7", kEvent, message(12)));
    QVERIFY(waitUntil([&] { return chat.ids.size() == 1 && store.ids.size() == 1; }));
  }

  void disposeClosesAndNextListenOpensANewConnection() {
    rt.disposeRealtime();  // nothing connected yet: completes and stays unconnected
    QVERIFY(!rt.isConnected());
    Inbox old;
    rt.listenChat(12, &old.context, old.callback());
    rt.subscribeToUserMessages(&old.context, old.callback(), 7);
    QVERIFY(subscribed(2));
    rt.disposeRealtime();
    // False as soon as dispose returns, while the peer notices the close later and has to be
    // waited for.
    QVERIFY(!rt.isConnected());
    QVERIFY(waitUntil([&] { return m_peer.connections()[0]["closed"].get<bool>(); }));

    setToken("tok-3");
    Inbox fresh;
    rt.listenChat(12, &fresh.context, fresh.callback());
    // The two joins before the dispose still count, so the new one is the third.
    QVERIFY(subscribed(3));
    const Json conns = m_peer.connections();
    QCOMPARE(conns.size(), 2u);
    QCOMPARE(conns[1]["token"], Json("tok-3"));
    QVERIFY(m_peer.broadcast("private-chat.12", kEvent, message(13)));
    QVERIFY(waitUntil([&] { return !fresh.ids.isEmpty(); }));
    // Dispose drops the listeners too: the old one had the same channel and a living context, yet
    // gets nothing.
    QVERIFY(old.ids.isEmpty());
  }

  // The listener ends the service from inside its own callback, so the service must survive being
  // torn down while it is still delivering an event.
  void disposeFromInsideAListener() {
    Inbox store;
    int calls = 0;
    rt.subscribeToUserMessages(&store.context, [&](const Json&) {
      ++calls;
      RealtimeService::instance().disposeRealtime();
    }, 7);
    rt.listenChat(12, &store.context, store.callback());
    QVERIFY(subscribed(2));
    QVERIFY(m_peer.broadcast("private-store.7", kEvent, message(14)));
    // May already be on its way when the first message triggers the dispose; it must not lead to a
    // second call.
    QVERIFY(m_peer.broadcast("private-store.7", kEvent, message(15)));
    QVERIFY(waitUntil([&] { return calls > 0 && !rt.isConnected(); }));
    QVERIFY(waitUntil([&] { return m_peer.connections()[0]["closed"].get<bool>(); }));
    QCOMPARE(calls, 1);
  }
};

KESTROVA_TEST(RealtimeServiceTest)
#include "realtime_service_test.moc"
