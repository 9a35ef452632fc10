/*
 * Delivers realtime messages from private channels to callbacks over one shared socket. A listen
 * call opens the connection if needed, joins the channel and registers a handler. ChannelLayer
 * remembers the handler ids by channel and event, rejoins its channels after a reconnect and
 * passes on only messages addressed to the right channel. RealtimeService adds one owner per
 * channel and drops messages whose owner is gone. A stored token is needed before listening, and
 * disposeRealtime() undoes everything so that the service can start again.
 */
#include "core/realtime_service.h"

#include "core/preferences.h"
#include "core/socketio_client.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <exception>

// ---- channel layer ----

ChannelLayer::ChannelLayer(SocketIoClient* socket, QString eventNamespace)
    : m_socket(socket), m_namespace(std::move(eventNamespace)), m_auth({{"headers", Json::object()}}) {
  // A new connection has no rooms: join every held channel on each namespace connect, the
  // first one included (channels made before it are joined then).
  if (m_socket) {
    connect(m_socket, &SocketIoClient::connected, this, [this] {
      for (const QString& wire : m_channels.keys()) subscribe(wire);
    });
  }
}

// Handlers are registered on the socket, which can outlive this layer, so they are taken off by
// id.
ChannelLayer::~ChannelLayer() {
  if (!m_socket) return;
  for (const auto& events : std::as_const(m_channels)) {
    for (const auto& ids : events) {
      for (quint64 id : ids) m_socket->off(id);
    }
  }
}

// Joins namespace and event, then turns every dot into a backslash: "App.Events" with
// "message.sent" gives `App\Events\message\sent`, and an empty namespace gives `message\sent`.
QString ChannelLayer::socketEventName(const QString& eventNamespace, const QString& event) {
  QString name = eventNamespace.isEmpty() ? event : eventNamespace + u'.' + event;
  return name.replace(u'.', u'\\');
}

Json ChannelLayer::payload(const QString& wireName) const {
  return Json{{"channel", wireName.toStdString()}, {"auth", m_auth}};
}

// Sends nothing while disconnected; the channel is already in m_channels, so the connected handler
// joins it later.
void ChannelLayer::subscribe(const QString& wireName) {
  if (m_socket && m_socket->isConnected()) {
    m_socket->emitEvent(QStringLiteral("subscribe"), Json::array({payload(wireName)}));
  }
}

QString ChannelLayer::privateChannel(const QString& name) {
  const QString wire = privateName(name);
  // A channel already held is not joined twice. Its handlers stay as they are.
  if (!m_channels.contains(wire)) {
    m_channels.insert(wire, {});
    subscribe(wire);
  }
  return wire;
}

void ChannelLayer::listen(const QString& wireName, const QString& event, Callback callback) {
  // The channel must be joined with privateChannel() first, otherwise the listener is dropped
  // silently.
  if (!m_socket || !m_channels.contains(wireName)) return;
  const std::string wire = wireName.toStdString();
  // The socket dispatches by event name alone, so this handler also sees the same event from other
  // channels and must filter by wire name.
  const quint64 id = m_socket->on(socketEventName(m_namespace, event), [wire, callback](const Json& args) {
    if (const Json* data = channelData(args, wire)) callback(*data);
  });
  m_channels[wireName][event].append(id);
}

// Expects [channel, data, ...] and returns the second element when the first equals `wireName`,
// else null. The pointer leads into `args` and is valid only as long as that is.
const Json* ChannelLayer::channelData(const Json& args, const std::string& wireName) {
  if (!args.is_array() || args.size() < 2) return nullptr;
  auto it = args.begin();
  if (!it->is_string() || it->get_ref<const std::string&>() != wireName) return nullptr;
  ++it;
  return &*it;
}

void ChannelLayer::stopListening(const QString& wireName, const QString& event) {
  auto channel = m_channels.find(wireName);
  if (channel == m_channels.end()) return;
  // Forgets the handlers of this event but keeps the channel joined.
  const QList<quint64> ids = channel->take(event);
  if (m_socket) {
    for (quint64 id : ids) m_socket->off(id);
  }
}

void ChannelLayer::leave(const QString& name) {
  // `name` comes without a prefix; both its private and its presence form are left if held.
  for (const QString& wire : {privateName(name), QStringLiteral("presence-") + name}) {
    auto channel = m_channels.find(wire);
    if (channel == m_channels.end()) continue;
    // Copied because the erase below destroys the entry. Erasing also keeps a later reconnect from
    // joining the channel again.
    const QHash<QString, QList<quint64>> events = *channel;
    m_channels.erase(channel);
    if (!m_socket) continue;
    for (const auto& ids : events) {
      for (quint64 id : ids) m_socket->off(id);
    }
    if (m_socket->isConnected()) {
      m_socket->emitEvent(QStringLiteral("unsubscribe"), Json::array({payload(wire)}));
    }
  }
}

// ---- service ----

namespace {

const QString kMessageSent = QStringLiteral("message.sent");
const QString kKeyPrefix = QStringLiteral("private:");
const char* const kDefaultUrl = "wss://realtime.kestrova.app";

QUrl& urlOverride() {
  static QUrl url;
  return url;
}

// The id a log line names a message by: an integer in digits, a text cut short, else "-".
QString messageIdText(const Json& message) {
  const Json& id = json::at(message, "id");
  // Other types of id are logged as a dash, and 40 characters bound the length of the log line.
  if (id.is_number_integer() || id.is_string()) return json::text(id).left(40);
  return QStringLiteral("-");
}

}  // namespace

RealtimeService& RealtimeService::instance() {
  // Never destroyed: the socket belongs to the application object and goes with it.
  static RealtimeService* service = new RealtimeService;
  return *service;
}

bool RealtimeService::isAcceptableUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"wss" || scheme == u"https") return true;
  if (scheme != u"ws" && scheme != u"http") return false;
  const QString host = url.host().toLower();
  return host == u"localhost" || QHostAddress(host).isLoopback();
}

// The order is the override from setUrl(), then an acceptable environment value, then the default.
QUrl RealtimeService::url() {
  if (urlOverride().isValid()) return urlOverride();
  const QString env = qEnvironmentVariable("KESTROVA_REALTIME_URL").trimmed();
  if (!env.isEmpty()) {
    const QUrl fromEnv(env);
    if (isAcceptableUrl(fromEnv)) return fromEnv;
    qCWarning(lcRealtime) << "KESTROVA_REALTIME_URL ignored: use wss, or ws on a loopback host";
  }
  return QUrl(QString::fromLatin1(kDefaultUrl));
}

// Does not move an open connection: init() reads the address only when it opens one, so a change
// takes effect after disposeRealtime().
void RealtimeService::setUrl(const QUrl& url) {
  if (!url.isEmpty() && !isAcceptableUrl(url)) {
    qCWarning(lcRealtime) << "realtime URL refused: use wss, or ws on a loopback host";
    return;
  }
  urlOverride() = url;  // empty: back to the environment or the default
}

void RealtimeService::init() {
  // m_connected means that start-up has run, not that the socket is currently up. Without a token
  // it stays false, so a later call tries again.
  if (m_connected) return;
  if (Preferences::instance().text(Preferences::kToken).isEmpty()) {
    qCInfo(lcRealtime) << "realtime start-up stopped: no token stored";
    return;
  }
  const QUrl server = url();
  qCInfo(lcRealtime) << "opening the realtime connection to" << server.host();

  SocketIoClient::Options options;
  options.url = server;
  // Read at every attempt, so a reconnect presents the token refreshed meanwhile.
  options.auth = [] {
    return Json{{"token", Preferences::instance().text(Preferences::kToken).toStdString()}};
  };
  auto* socket = new SocketIoClient(std::move(options), QCoreApplication::instance());
  QObject::connect(socket, &SocketIoClient::connected, socket, [] {
    qCInfo(lcRealtime) << "realtime connected";
  });
  QObject::connect(socket, &SocketIoClient::disconnected, socket, [](const QString& reason) {
    qCInfo(lcRealtime) << "realtime disconnected:" << reason;
  });
  QObject::connect(socket, &SocketIoClient::errorOccurred, socket, [](const QString& error) {
    qCInfo(lcRealtime) << "realtime error:" << error;
  });
  QObject::connect(socket, &SocketIoClient::connectError, socket, [](const Json& error) {
    QString message;
    // The error may have any JSON shape; only a text `message` is logged, otherwise an empty one.
    if (error.is_object()) {
      const auto it = error.find("message");
      if (it != error.end() && it->is_string()) message = QString::fromStdString(it->get_ref<const std::string&>());
    }
    qCInfo(lcRealtime) << "realtime connection refused:" << message.left(200);
  });
  m_socket = socket;
  socket->open();
  m_channels = std::make_unique<ChannelLayer>(socket);
  m_connected = true;
}

void RealtimeService::listenOn(QSet<QString>& keys, const QString& name, QObject* context, MessageCallback onMessage) {
  if (!context || !onMessage) {
    qCWarning(lcRealtime) << "listener without a context ignored for" << name;
    return;
  }
  init();
  // init() made no layer, as when no token is stored. The request is not remembered, so the caller
  // must listen again after sign-in.
  if (!m_channels) return;
  const QString key = kKeyPrefix + name;
  const QString wire = ChannelLayer::privateName(name);
  if (keys.contains(key)) {
    // While the first owner lives, a second call is ignored, its callback included, even if it
    // comes from another context.
    if (m_contexts.value(key)) return;  // the first listener stays
    // Its owner is gone without leaving: the new listener takes over the joined channel.
    m_channels->stopListening(wire, kMessageSent);
  } else {
    keys.insert(key);
    qCInfo(lcRealtime) << "listening on" << wire;
    m_channels->privateChannel(name);
  }
  m_contexts.insert(key, context);
  m_channels->listen(wire, kMessageSent,
                     [guard = QPointer<QObject>(context), onMessage = std::move(onMessage), wire](const Json& message) {
                       // The handler stays registered after its owner is destroyed; this test
                       // keeps the callback from running on a dead object.
                       if (!guard) return;
                       qCInfo(lcRealtime) << "message" << messageIdText(message) << "on" << wire;
                       onMessage(message);
                     });
}

void RealtimeService::listenChat(qint64 conversationId, QObject* context, std::function<void(const Json&)> onMessage) {
  // Conversation 42 gives the name "chat.42" and the key "private:chat.42".
  listenOn(m_chatKeys, QStringLiteral("chat.") + QString::number(conversationId), context, std::move(onMessage));
}

void RealtimeService::subscribeToUserMessages(QObject* context, std::function<void(const Json&)> onMessage,
                                              qint64 userId) {
  listenOn(m_userKeys, QStringLiteral("store.") + QString::number(userId), context, std::move(onMessage));
}

// Ends the listening whoever owns it. Key and context are both removed, so the next listenChat()
// joins the channel afresh.
void RealtimeService::unlistenChat(qint64 conversationId) {
  if (!m_channels) return;
  const QString name = QStringLiteral("chat.") + QString::number(conversationId);
  m_channels->stopListening(ChannelLayer::privateName(name), kMessageSent);
  m_channels->leave(name);
  m_chatKeys.remove(kKeyPrefix + name);
  m_contexts.remove(kKeyPrefix + name);
  qCInfo(lcRealtime) << "stopped listening on" << ChannelLayer::privateName(name);
}

void RealtimeService::disposeRealtime() {
  // Take everything out first: whatever happens below, the service is back to new.
  std::unique_ptr<ChannelLayer> channels = std::move(m_channels);
  QPointer<SocketIoClient> socket = std::exchange(m_socket, nullptr);
  const QSet<QString> chatKeys = std::exchange(m_chatKeys, {});
  const QSet<QString> userKeys = std::exchange(m_userKeys, {});
  m_contexts.clear();
  m_connected = false;
  try {
    if (channels) {
      for (const QSet<QString>* keys : {&chatKeys, &userKeys}) {
        // The sets hold prefixed keys while leave() takes the bare name: "private:chat.42" becomes
        // "chat.42".
        for (const QString& key : *keys) channels->leave(key.mid(kKeyPrefix.size()));
      }
    }
    // The layer goes before the socket, because its destructor still takes handlers off it.
    channels.reset();
    if (socket) {
      socket->close();
      // Cuts the signal handlers before the deferred deletion, so nothing the socket emits in
      // between reaches them.
      socket->disconnect();
      socket->deleteLater();
    }
    qCInfo(lcRealtime) << "realtime released";
  } catch (const std::exception& e) {
    qCWarning(lcRealtime) << "releasing realtime failed:" << e.what();
  } catch (...) {
    qCWarning(lcRealtime) << "releasing realtime failed";
  }
}
