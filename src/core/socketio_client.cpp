/*
 * Keeps one Socket.IO connection alive over a QWebSocket and hands incoming events to registered
 * handlers. The sio functions turn text frames into Frame values and back without touching any
 * connection state; SocketIoClient drives them through m_state. An attempt goes Opening,
 * Handshaking, Connected, and a failure goes through lose(), which either waits for the retry
 * timer or ends in Closed. One watchdog timer covers both the handshake and the later silence of
 * the server. Signals and handlers run foreign code that may close or delete the client, so state
 * is set before they run.
 */
#include "core/socketio_client.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcRealtime, "kestrova.realtime")

namespace sio {
namespace {

// Engine.IO packet types (first character of every text frame).
constexpr QChar kOpen = u'0', kClose = u'1', kPing = u'2', kPong = u'3', kMessage = u'4', kNoop = u'6';

Json parseJson(QStringView text) {
  // Bad JSON comes back as a discarded value instead of an exception, so callers test
  // is_discarded() or the type they need.
  const QByteArray bytes = text.toUtf8();
  return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
}

QString dumpJson(const Json& value) {
  // Invalid UTF-8 in a string would make dump() throw; replace it instead.
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Takes the text after the Engine.IO digit, in the order type, namespace, ack id, JSON. For
// `2/chat,12["new",5]` the result is an Event in "/chat" with ackId 12, event "new" and data [5].
std::optional<Frame> parseSocketIo(QStringView s) {
  if (s.isEmpty() || s[0] < u'0' || s[0] > u'6') return std::nullopt;
  const int type = s[0].unicode() - u'0';
  if (type == 5 || type == 6) return std::nullopt;  // binary attachments: never used here
  qsizetype i = 1;
  Frame frame;
  if (i < s.size() && s[i] == u'/') {
    const qsizetype comma = s.indexOf(u',', i);
    // Without a comma the namespace runs to the end of the text, as in `1/chat`, and no id or data
    // follows.
    const qsizetype end = comma < 0 ? s.size() : comma;
    frame.nsp = s.mid(i, end - i).toString();
    i = comma < 0 ? s.size() : comma + 1;
  }
  const qsizetype digitsStart = i;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
  if (i > digitsStart) {
    // Fifteen digits always fit a qint64, so toLongLong() below can't overflow; a longer id
    // rejects the whole frame.
    if (i - digitsStart > 15) return std::nullopt;
    frame.ackId = s.mid(digitsStart, i - digitsStart).toLongLong();
  }
  const QStringView rest = s.mid(i);
  // Stays null when nothing follows the id, which a Connect accepts but an Event or Ack does not.
  Json data;
  if (!rest.isEmpty()) {
    data = parseJson(rest);
    if (data.is_discarded()) return std::nullopt;
  }
  switch (type) {
    case 0:
      if (!data.is_null() && !data.is_object()) return std::nullopt;
      frame.type = Frame::Type::Connect;
      frame.data = std::move(data);
      return frame;
    case 1:
      frame.type = Frame::Type::Disconnect;
      return frame;
    case 2: {
      if (!data.is_array() || data.empty() || !data.front().is_string()) return std::nullopt;
      frame.type = Frame::Type::Event;
      frame.event = QString::fromStdString(data.front().get_ref<const std::string&>());
      // The name is copied out before it is erased, so data holds only the arguments: ["new",5]
      // becomes [5], and ["new"] an empty array.
      data.erase(data.begin());
      frame.data = std::move(data);
      return frame;
    }
    case 3:
      if (!frame.ackId || !data.is_array()) return std::nullopt;
      frame.type = Frame::Type::Ack;
      frame.data = std::move(data);
      return frame;
    case 4:
      frame.type = Frame::Type::ConnectError;
      frame.data = std::move(data);
      return frame;
  }
  return std::nullopt;
}

// Gives the fallback for a missing, non-numeric, zero or negative member and for more than 24
// hours. The upper limit keeps the cast in range, and two members at that limit add up to
// 172,800,000, which still fits an int. `object` must be a JSON object.
int positiveMember(const Json& object, const char* key, int fallback) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  if (!std::isfinite(v) || v <= 0 || v > 24.0 * 3600 * 1000) return fallback;
  return int(v);
}

}  // namespace

std::optional<Frame> parseFrame(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QChar type = text.at(0);
  Frame frame;
  if (type == kOpen) {
    Json handshake = parseJson(QStringView(text).mid(1));
    if (!handshake.is_object()) return std::nullopt;
    frame.type = Frame::Type::Open;
    frame.data = std::move(handshake);
    return frame;
  }
  if (type == kMessage) return parseSocketIo(QStringView(text).mid(1));
  if (type == kClose) frame.type = Frame::Type::Close;
  else if (type == kPing) frame.type = Frame::Type::Ping;
  else if (type == kPong) frame.type = Frame::Type::Pong;
  else if (type == kNoop) frame.type = Frame::Type::Noop;
  else return std::nullopt;  // upgrade and anything unknown
  return frame;
}

// The root namespace is left out on the wire; another one is followed by a comma, so "/chat" gives
// "/chat,".
static QString nspPrefix(const QString& nsp) {
  return nsp.isEmpty() || nsp == u"/" ? QString() : nsp + u',';
}

QString encodeConnect(const QString& nsp, const Json& auth) {
  QString out = QStringLiteral("40") + nspPrefix(nsp);
  if (auth.is_object()) out += dumpJson(auth);
  return out;
}

QString encodeDisconnect(const QString& nsp) {
  QString out = QStringLiteral("41") + nspPrefix(nsp);
  // No data follows a disconnect, so the separating comma goes: "41/chat," becomes "41/chat",
  // while the root stays "41".
  if (out.endsWith(u',')) out.chop(1);
  return out;
}

// An array in `args` is spread into separate arguments: [1,2] for "e" is sent as `42["e",1,2]`. To
// send an array as one argument, wrap it in another array. Null adds no argument, and any other
// value is added as one.
QString encodeEvent(const QString& nsp, const QString& event, const Json& args) {
  Json list = Json::array({event.toStdString()});
  if (args.is_array()) {
    for (const Json& a : args) list.push_back(a);
  } else if (!args.is_null()) {
    list.push_back(args);
  }
  return QStringLiteral("42") + nspPrefix(nsp) + dumpJson(list);
}

// The nominal delay doubles through 1000, 2000 and 4000 ms and then stays at 5000, since the step
// is clamped to 3. The random share scales it: attempt 0 with 0.25 gives 1000 * 0.75 = 750 ms. The
// cap applies again after scaling, so from attempt 3 on the result lies between 2500 and 5000.
int reconnectDelayMs(int attempt, double unitRandom) {
  constexpr int kFirst = 1000, kMax = 5000;
  const int steps = std::clamp(attempt, 0, 3);
  const double nominal = std::min<double>(kFirst << steps, kMax);
  const double r = std::isfinite(unitRandom) ? std::clamp(unitRandom, 0.0, 1.0) : 0.5;
  const double spread = nominal * (0.5 + r);  // nominal * [0.5, 1.5]
  return int(std::min<double>(spread, kMax));
}

Heartbeat heartbeatFrom(const Json& handshake) {
  Heartbeat h;
  if (!handshake.is_object()) return h;
  h.pingIntervalMs = positiveMember(handshake, "pingInterval", h.pingIntervalMs);
  h.pingTimeoutMs = positiveMember(handshake, "pingTimeout", h.pingTimeoutMs);
  return h;
}

}  // namespace sio

// m_nsp is computed from m_options rather than from the moved-from parameter, so m_options must be
// declared before m_nsp in the class.
SocketIoClient::SocketIoClient(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_nsp(namespaceOf(m_options.url)) {
  if (!m_options.reconnectDelay) {
    m_options.reconnectDelay = [](int attempt) {
      return sio::reconnectDelayMs(attempt, QRandomGenerator::global()->generateDouble());
    };
  }
  m_watchdog.setSingleShot(true);
  m_retry.setSingleShot(true);
  connect(&m_watchdog, &QTimer::timeout, this, [this] {
    qCInfo(lcRealtime) << "no answer from the realtime server in time";
    lose(QStringLiteral("ping timeout"));
  });
  connect(&m_retry, &QTimer::timeout, this, [this] {
    if (m_state == State::Waiting) startAttempt();
  });
}

SocketIoClient::~SocketIoClient() {
  // close() emits disconnected() on a live connection; blocking signals keeps listeners from being
  // called with a client that is being destroyed.
  const QSignalBlocker quiet(this);
  close();
}

// Only scheme, host and port are taken from the configured URL. Its path names the namespace
// instead, see namespaceOf(), and any query is dropped. A URL without a port passes on -1, which
// leaves the port unset.
QUrl SocketIoClient::engineUrl(const QUrl& url) {
  QUrl out;
  const QString scheme = url.scheme().toLower();
  out.setScheme(scheme == u"https" || scheme == u"wss" ? QStringLiteral("wss") : QStringLiteral("ws"));
  out.setHost(url.host());
  out.setPort(url.port());
  out.setPath(QStringLiteral("/socket.io/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
  query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
  out.setQuery(query);
  return out;
}

QString SocketIoClient::namespaceOf(const QUrl& url) {
  // The size check keeps a lone "/" intact: "/chat//" becomes "/chat" and "//" becomes "/".
  QString path = url.path();
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path.isEmpty() ? QStringLiteral("/") : path;
}

void SocketIoClient::open() {
  // Does nothing while an attempt, a connection or a pending retry exists, so repeated calls don't
  // restart anything.
  if (m_state != State::Idle && m_state != State::Closed) return;
  m_attempt = 0;
  startAttempt();
}

void SocketIoClient::startAttempt() {
  dropSocket();
  m_state = State::Opening;
  m_ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  QWebSocket* ws = m_ws;
  connect(ws, &QWebSocket::connected, this, [this] {
    if (m_state == State::Opening) m_state = State::Handshaking;
  });
  connect(ws, &QWebSocket::disconnected, this, [this] { lose(QStringLiteral("transport close")); });
  connect(ws, &QWebSocket::textMessageReceived, this, &SocketIoClient::onTextFrame);
  connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, ws] {
    const QString error = ws->errorString();
    qCInfo(lcRealtime) << "realtime socket error:" << error;
    Q_EMIT errorOccurred(error);
    lose(QStringLiteral("transport error"));
  });
  // Started before the socket opens, this limit covers connecting and the wait for the server's
  // Open frame, which then replaces it with the heartbeat limit.
  armWatchdog(m_options.handshakeTimeoutMs);
  ws->open(engineUrl(m_options.url));
}

void SocketIoClient::onTextFrame(const QString& text) {
  // A frame that can't be parsed is skipped without ending the connection, and it does not extend
  // the watchdog either.
  const std::optional<sio::Frame> frame = sio::parseFrame(text);
  if (!frame) {
    qCDebug(lcRealtime) << "ignored a realtime frame of" << text.size() << "characters";
    return;
  }
  handle(*frame);
}

void SocketIoClient::handle(const sio::Frame& frame) {
  using Type = sio::Frame::Type;
  if (m_state == State::Handshaking || m_state == State::Connected) {
    // Any frame proves the server is alive; it pings at least every pingInterval.
    if (frame.type != Type::Open) armWatchdog(m_heartbeat.pingIntervalMs + m_heartbeat.pingTimeoutMs);
  }
  switch (frame.type) {
    case Type::Open:
      if (m_state != State::Handshaking) return;
      // The new intervals must be stored before the watchdog is armed with them. With 25000 and
      // 20000 the server may stay silent for 45000 ms.
      m_heartbeat = sio::heartbeatFrom(frame.data);
      armWatchdog(m_heartbeat.pingIntervalMs + m_heartbeat.pingTimeoutMs);
      // The auth callback is asked on every attempt, so a reconnect sends its current value. The
      // state stays Handshaking until the server confirms the namespace with a Connect frame.
      sendRaw(sio::encodeConnect(m_nsp, m_options.auth ? m_options.auth() : Json()));
      return;
    case Type::Ping:
      sendRaw(QStringLiteral("3"));
      return;
    case Type::Close:
      lose(QStringLiteral("transport close"));
      return;
    case Type::Pong:
    case Type::Noop:
    case Type::Ack:  // this client never asks for acknowledgements
      return;
    default:
      break;
  }
  // The transport frames above carry no namespace, so this check comes after them; what follows
  // concerns only this client's namespace.
  if (frame.nsp != m_nsp) return;
  switch (frame.type) {
    case Type::Connect: {
      if (m_state != State::Handshaking) return;
      m_state = State::Connected;
      m_attempt = 0;
      const bool again = m_everConnected;
      m_everConnected = true;
      // The queue is emptied and sent before connected() is emitted, so events a listener emits
      // from that signal follow the ones queued earlier.
      const QList<QString> queued = std::exchange(m_queue, {});
      for (const QString& text : queued) sendRaw(text);
      const QPointer<SocketIoClient> self(this);
      Q_EMIT connected();
      if (self && again && m_state == State::Connected) Q_EMIT reconnected();
      return;
    }
    case Type::ConnectError: {
      const QPointer<SocketIoClient> self(this);
      Q_EMIT connectError(frame.data);
      // When a listener has already called close(), lose() finds the state Closed and schedules no
      // retry.
      if (self) lose(QStringLiteral("connect error"));
      return;
    }
    case Type::Disconnect:
      lose(QStringLiteral("io server disconnect"));
      return;
    case Type::Event:
      if (m_state == State::Connected) dispatch(frame.event, frame.data);
      return;
    default:
      return;
  }
}

void SocketIoClient::dispatch(const QString& event, const Json& args) {
  // The ids are collected first, so a handler added during the dispatch does not get this event,
  // and m_handlers may change during the loop.
  QList<quint64> ids;
  for (const Registered& r : std::as_const(m_handlers)) {
    if (r.event == event) ids.append(r.id);
  }
  const QPointer<SocketIoClient> self(this);
  for (quint64 id : ids) {
    // A handler may remove others, close the client or delete it.
    auto it = std::find_if(m_handlers.cbegin(), m_handlers.cend(), [id](const Registered& r) { return r.id == id; });
    if (it == m_handlers.cend()) continue;
    // Calls a copy, because a handler that removes itself through off() would otherwise destroy
    // the function while it runs.
    const Handler handler = it->handler;
    handler(args);
    if (!self || m_state != State::Connected) return;
  }
}

void SocketIoClient::lose(const QString& reason) {
  // One failure can be reported more than once, for instance as an error and as a close; only the
  // first report counts, so a single retry is scheduled.
  if (m_state == State::Idle || m_state == State::Closed || m_state == State::Waiting) return;
  const bool wasConnected = m_state == State::Connected;
  dropSocket();
  m_watchdog.stop();
  // Set before disconnected() is emitted, so that a listener's close() or open() takes effect and
  // the check after the signal sees it.
  m_state = m_options.reconnection ? State::Waiting : State::Closed;
  if (wasConnected) {
    qCInfo(lcRealtime) << "realtime connection lost:" << reason;
    const QPointer<SocketIoClient> self(this);
    Q_EMIT disconnected(reason);
    if (!self) return;
  }
  if (m_state != State::Waiting) return;  // closed by a listener, or no reconnection
  // The counter is raised after use, so the first retry gets attempt 0; a confirmed connection or
  // open() resets it.
  const int delay = m_options.reconnectDelay(m_attempt++);
  qCInfo(lcRealtime) << "realtime reconnect in" << delay << "ms";
  m_retry.start(delay);
}

void SocketIoClient::dropSocket() {
  if (!m_ws) return;
  QWebSocket* ws = std::exchange(m_ws, nullptr);
  // Disconnecting first keeps signals raised by abort() from coming back into lose(). The delete
  // is deferred because this may run inside one of the socket's own signals.
  disconnect(ws, nullptr, this, nullptr);
  ws->abort();
  ws->deleteLater();
}

void SocketIoClient::close() {
  m_retry.stop();
  m_watchdog.stop();
  const bool wasConnected = m_state == State::Connected;
  // From here on lose() does nothing and emitEvent() drops its events, even when called from a
  // listener of the signal below.
  m_state = State::Closed;
  m_queue.clear();
  if (m_ws) {
    QWebSocket* ws = std::exchange(m_ws, nullptr);
    disconnect(ws, nullptr, this, nullptr);
    if (QCoreApplication::closingDown()) {
      // The application is going: no event loop runs again to finish a handshake or a delete.
      ws->abort();
      delete ws;
      if (wasConnected) Q_EMIT disconnected(QStringLiteral("io client disconnect"));
      return;
    }
    if (wasConnected) ws->sendTextMessage(sio::encodeDisconnect(m_nsp));
    // Let the close handshake finish on its own; the socket deletes itself afterwards.
    ws->setParent(nullptr);
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
    // Deletes the socket after two seconds if disconnected() never arrives; with the socket as
    // context, the timer is void once it is gone.
    QTimer::singleShot(2000, ws, &QObject::deleteLater);
    ws->close();
  }
  if (wasConnected) Q_EMIT disconnected(QStringLiteral("io client disconnect"));
}

// Before the connection is confirmed and while a retry is pending, the encoded text waits in
// m_queue for the next Connect frame. After close() the event is dropped.
void SocketIoClient::emitEvent(const QString& event, const Json& args) {
  if (m_state == State::Closed) return;
  const QString text = sio::encodeEvent(m_nsp, event, args);
  if (m_state == State::Connected) sendRaw(text);
  else m_queue.append(text);
}

quint64 SocketIoClient::on(const QString& event, Handler handler) {
  const quint64 id = m_nextHandlerId++;
  m_handlers.append({id, event, std::move(handler)});
  return id;
}

void SocketIoClient::off(quint64 handlerId) {
  m_handlers.removeIf([handlerId](const Registered& r) { return r.id == handlerId; });
}

void SocketIoClient::armWatchdog(int ms) {
  // Starting a running timer replaces its deadline, so each call counts from now. The minimum of 1
  // ms covers a heartbeat value truncated to 0.
  m_watchdog.start(std::max(1, ms));
}

void SocketIoClient::sendRaw(const QString& text) {
  // Text is dropped silently when there is no valid socket; only emitEvent() queues.
  if (m_ws && m_ws->isValid()) m_ws->sendTextMessage(text);
}
