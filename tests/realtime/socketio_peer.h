#pragma once
// Starts tests/peers/socketio_peer.js (a real Socket.IO server) on a free loopback port and
// drives its HTTP control surface.

#include "core/json.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

class SocketIoPeer final {
 public:
  SocketIoPeer() = default;
  ~SocketIoPeer();
  SocketIoPeer(const SocketIoPeer&) = delete;
  SocketIoPeer& operator=(const SocketIoPeer&) = delete;

  // Empty on success, else why the peer could not start.
  QString start(const QStringList& args = {});
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)); }

  Json log();                                   // GET /log (null when the peer does not answer)
  bool post(const QString& path, const Json& body = Json::object());
  bool broadcast(const QString& channel, const QString& event, const Json& data);
  bool reset() { return post(QStringLiteral("/reset")); }

  // Shortcuts over log().
  Json connections();
  Json channelRequests(const QString& type);  // "subscribe" / "unsubscribe"
  QStringList channelNames(const QString& type);

 private:
  Json request(const QByteArray& method, const QString& path, const Json& body);
  QProcess m_process;
  quint16 m_port = 0;
};
