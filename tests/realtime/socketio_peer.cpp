/*
 * Runs a Node script as a child process and controls it over HTTP on the loopback address. start()
 * has to succeed before anything else, because it reads the port that request() needs from the
 * child's first output line. The control calls go through request(), which blocks in a local event
 * loop and answers null on failure; the log readers turn that null into empty lists. The
 * destructor ends the child.
 */
#include "socketio_peer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString peerDir() {
  const QString source = qEnvironmentVariable("KESTROVA_SOURCE_DIR");
  if (!source.isEmpty()) return QDir(source).filePath(QStringLiteral("tests/peers"));
  // Outside CTest: next to this file's directory in the source tree.
  return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../peers"));
}

}  // namespace

// Asks the child to end first and kills it only if it is still running after two seconds, so a
// stuck peer does not outlive its test.
SocketIoPeer::~SocketIoPeer() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.closeWriteChannel();  // the peer exits when its stdin ends
  if (!m_process.waitForFinished(2000)) {
    m_process.kill();
    m_process.waitForFinished(2000);
  }
}

QString SocketIoPeer::start(const QStringList& args) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) return QStringLiteral("node is not on PATH (run scripts/setup)");
  const QDir dir(peerDir());
  if (!dir.exists(QStringLiteral("node_modules/socket.io"))) {
    return QStringLiteral("%1 has no node_modules (run scripts/setup)").arg(dir.path());
  }
  m_process.setWorkingDirectory(dir.path());
  // The child's error output goes straight to the test's own, which leaves standard output to the
  // READY line parsed below.
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start(node, QStringList{dir.filePath(QStringLiteral("socketio_peer.js"))} + args);
  if (!m_process.waitForStarted(5000)) return QStringLiteral("node did not start");
  QByteArray out;
  // Output can arrive in pieces, so it is collected until a line is complete. The ten seconds
  // apply to each wait, not to the whole loop.
  while (!out.contains('\n')) {
    if (!m_process.waitForReadyRead(10000)) return QStringLiteral("the peer printed no READY line");
    out += m_process.readAllStandardOutput();
  }
  const QList<QByteArray> words = out.left(out.indexOf('\n')).trimmed().split(' ');
  if (words.size() != 2 || words.at(0) != "READY") return QStringLiteral("unexpected peer output");
  // toUInt gives 0 for text that is no number, so "READY abc" ends as a missing port on the next
  // line.
  m_port = quint16(words.at(1).toUInt());
  return m_port ? QString() : QStringLiteral("the peer gave no port");
}

// Sends one request and waits for its answer. The result is null on a timeout, a network or HTTP
// error, or a body that is not JSON. The body argument is ignored for GET.
Json SocketIoPeer::request(const QByteArray& method, const QString& path, const Json& body) {
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  const QByteArray bytes = method == "GET" ? QByteArray() : QByteArray::fromStdString(body.dump());
  QNetworkReply* reply = nam.sendCustomRequest(req, method, bytes);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Quits the loop after five seconds if the reply has not. With the loop as context, the timer
  // cannot fire once the loop is gone.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  Json answer;
  if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
    const QByteArray text = reply->readAll();
    // Parsing without exceptions marks bad text as discarded, which the next line turns into the
    // null that callers test for.
    answer = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (answer.is_discarded()) answer = nullptr;
  }
  reply->deleteLater();
  return answer;
}

Json SocketIoPeer::log() { return request("GET", QStringLiteral("/log"), nullptr); }

bool SocketIoPeer::post(const QString& path, const Json& body) {
  // Success needs a non-null JSON answer: an HTTP success with an empty body counts as a failure.
  return !request("POST", path, body).is_null();
}

bool SocketIoPeer::broadcast(const QString& channel, const QString& event, const Json& data) {
  return post(QStringLiteral("/broadcast"),
              Json{{"channel", channel.toStdString()}, {"event", event.toStdString()}, {"data", data}});
}

Json SocketIoPeer::connections() {
  const Json l = log();
  return l.is_object() && l.contains("connections") ? l["connections"] : Json::array();
}

Json SocketIoPeer::channelRequests(const QString& type) {
  Json out = Json::array();
  const Json l = log();
  if (!l.is_object() || !l.contains("channels")) return out;
  for (const Json& c : l["channels"]) {
    if (c.value("type", "") == type.toStdString()) out.push_back(c);
  }
  return out;
}

QStringList SocketIoPeer::channelNames(const QString& type) {
  QStringList names;
  for (const Json& c : channelRequests(type)) {
    // A channel that is not text gives an empty name instead of being skipped, so positions and
    // counts still match channelRequests().
    names << (c["channel"].is_string() ? QString::fromStdString(c["channel"].get<std::string>()) : QString());
  }
  return names;
}
