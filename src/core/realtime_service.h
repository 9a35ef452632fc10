#pragma once
// The app's one realtime connection: customer chat messages pushed by the server.
// The shell listens on the store user's channel (unread badge), the chat screen on the channel
// of the conversation it shows. Listeners are bound to a QObject: once it is destroyed its
// callback is never called again.

#include "core/json.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class SocketIoClient;

// Broadcasting channels over a Socket.IO connection: private channel N is "private-N" on the
// wire, joined with "subscribe" and left with "unsubscribe"; an event name is bound under a
// namespace with every dot turned into a backslash; the server sends (channel, data).
class ChannelLayer final : public QObject {
  Q_OBJECT
 public:
  using Callback = std::function<void(const Json& data)>;

  explicit ChannelLayer(SocketIoClient* socket, QString eventNamespace = QStringLiteral("App.Events"));
  ~ChannelLayer() override;
  ChannelLayer(const ChannelLayer&) = delete;
  ChannelLayer& operator=(const ChannelLayer&) = delete;

  // "message.sent" under "App.Events" -> "App\Events\message\sent".
  static QString socketEventName(const QString& eventNamespace, const QString& event);
  static QString privateName(const QString& name) { return QStringLiteral("private-") + name; }
  // The data of an event's arguments (channel, data) when they are for `wireName`, else null:
  // anything shorter, or another channel's event, is not ours.
  static const Json* channelData(const Json& args, const std::string& wireName);

  // Joins "private-<name>" on first use; returns its wire name.
  QString privateChannel(const QString& name);
  void listen(const QString& wireName, const QString& event, Callback callback);
  void stopListening(const QString& wireName, const QString& event);
  // Leaves "private-<name>" and "presence-<name>" where joined.
  void leave(const QString& name);
  QStringList channels() const { return m_channels.keys(); }

 private:
  void subscribe(const QString& wireName);
  Json payload(const QString& wireName) const;

  QPointer<SocketIoClient> m_socket;
  QString m_namespace;
  Json m_auth;
  // wire name -> event -> socket handler ids
  QMap<QString, QHash<QString, QList<quint64>>> m_channels;
};

class RealtimeService final {
 public:
  using MessageCallback = std::function<void(const Json& message)>;

  static RealtimeService& instance();
  RealtimeService(const RealtimeService&) = delete;
  RealtimeService& operator=(const RealtimeService&) = delete;

  // Listens for new messages of one conversation. A second call for a conversation that is
  // already listened to keeps the first listener (unless its context is gone).
  void listenChat(qint64 conversationId, QObject* context, std::function<void(const Json& message)> onMessage);
  void unlistenChat(qint64 conversationId);
  // Listens for every new customer message of the store user.
  void subscribeToUserMessages(QObject* context, std::function<void(const Json& message)> onMessage, qint64 userId);
  // Leaves every channel and closes the connection (sign-out). Always ends in the unconnected state.
  void disposeRealtime();

  bool isConnected() const { return m_connected; }

  // Realtime server: KESTROVA_REALTIME_URL, else the built-in default; ws only for loopback hosts.
  static QUrl url();
  static void setUrl(const QUrl& url);
  static bool isAcceptableUrl(const QUrl& url);

 private:
  RealtimeService() = default;
  void init();
  void listenOn(QSet<QString>& keys, const QString& name, QObject* context, MessageCallback onMessage);

  bool m_connected = false;
  QPointer<SocketIoClient> m_socket;
  std::unique_ptr<ChannelLayer> m_channels;
  QSet<QString> m_chatKeys;  // "private:chat.<id>"
  QSet<QString> m_userKeys;  // "private:store.<id>"
  QHash<QString, QPointer<QObject>> m_contexts;
};
