#pragma once
// A Socket.IO 5 client over Engine.IO 4, websocket transport only.
// One namespace per client; reconnects by itself with a capped, jittered backoff and builds a
// fresh handshake (auth included) at every attempt.

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

class QWebSocket;

namespace sio {

// One received text frame, decoded. Engine.IO control packets carry no Socket.IO part.
struct Frame {
  enum class Type {
    Open,          // data: the handshake object
    Close,
    Ping,
    Pong,
    Noop,
    Connect,       // data: the payload ({sid}) or null
    Disconnect,
    Event,         // event: the name; data: the arguments after the name (a list)
    Ack,           // data: the arguments (a list)
    ConnectError,  // data: the error payload ({message, data}) or null
  };
  Type type = Type::Noop;
  QString nsp = QStringLiteral("/");
  QString event;
  std::optional<qint64> ackId;
  Json data;
};

// Text frame -> frame, or nullopt for anything to ignore (malformed, unknown type, binary
// attachments, an event without a text name). Never throws.
std::optional<Frame> parseFrame(const QString& text);

// Outgoing frames.
QString encodeConnect(const QString& nsp, const Json& auth);
QString encodeDisconnect(const QString& nsp);
QString encodeEvent(const QString& nsp, const QString& event, const Json& args);

// Delay before reconnect attempt `attempt` (0 for the first after a loss): 1 s doubling up to
// 5 s, spread by +/-50 % with `unitRandom` in [0, 1), never above 5 s.
int reconnectDelayMs(int attempt, double unitRandom);

// Handshake timings read leniently from the open packet (defaults when missing or odd).
struct Heartbeat {
  int pingIntervalMs = 25000;
  int pingTimeoutMs = 20000;
};
Heartbeat heartbeatFrom(const Json& handshake);

}  // namespace sio

class SocketIoClient final : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QUrl url;                         // ws(s)://host:port/namespace
    std::function<Json()> auth;       // called at every attempt; null -> no auth object
    bool reconnection = true;
    int handshakeTimeoutMs = 20000;   // open and namespace connect must arrive within this
    std::function<int(int attempt)> reconnectDelay;  // default: sio::reconnectDelayMs with jitter
  };
  using Handler = std::function<void(const Json& args)>;

  explicit SocketIoClient(Options options, QObject* parent = nullptr);
  ~SocketIoClient() override;
  SocketIoClient(const SocketIoClient&) = delete;
  SocketIoClient& operator=(const SocketIoClient&) = delete;

  void open();
  // Leaves the namespace, closes the connection and stops reconnecting. Idempotent.
  void close();

  // Sends at once when the namespace is connected, else queues until it is.
  void emitEvent(const QString& event, const Json& args = Json::array());
  // Handlers receive the event's arguments (a list). Returns an id for off().
  quint64 on(const QString& event, Handler handler);
  void off(quint64 handlerId);

  bool isConnected() const { return m_state == State::Connected; }
  QString nsp() const { return m_nsp; }
  // Engine.IO URL the websocket opens (path /socket.io/, EIO=4, websocket transport).
  static QUrl engineUrl(const QUrl& url);
  static QString namespaceOf(const QUrl& url);

 Q_SIGNALS:
  void connected();
  void reconnected();  // every namespace connect after the first
  void disconnected(const QString& reason);
  void errorOccurred(const QString& error);
  void connectError(const Json& error);

 private:
  enum class State { Idle, Opening, Handshaking, Connected, Waiting, Closed };
  void startAttempt();
  void onTextFrame(const QString& text);
  void handle(const sio::Frame& frame);
  void dispatch(const QString& event, const Json& args);
  void lose(const QString& reason);
  void dropSocket();
  void armWatchdog(int ms);
  void sendRaw(const QString& text);

  Options m_options;
  QString m_nsp;
  State m_state = State::Idle;
  QWebSocket* m_ws = nullptr;
  QTimer m_watchdog;
  QTimer m_retry;
  sio::Heartbeat m_heartbeat;
  int m_attempt = 0;
  bool m_everConnected = false;
  QList<QString> m_queue;
  struct Registered {
    quint64 id;
    QString event;
    Handler handler;
  };
  QList<Registered> m_handlers;
  quint64 m_nextHandlerId = 1;
};
