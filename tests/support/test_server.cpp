/*
 * Plays an HTTP backend on loopback within the test's own event loop, so requests arrive only
 * while events are processed. A socket's bytes gather in its Connection until a whole request can
 * be cut out; handle() records it, then answers it or parks its socket in m_held. Parked sockets
 * wait for release() or releaseAll(), and the destructor aborts those left. The scripts, handlers,
 * prefixes and deferrals share the keys built by key(), with paths relative to "/api", while
 * m_files goes by the full path.
 */
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

namespace {
// The method comes first, as in "GET /v1/stocks/", so that a prefix handler's key can be matched
// with startsWith and still tells methods apart.
QString key(const QByteArray& method, const QString& path) { return QString::fromLatin1(method) + QLatin1Char(' ') + path; }

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 419: return "Page Expired";
    case 422: return "Unprocessable Content";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Walks from delimiter to delimiter; a part counts only once the delimiter after it is found, so a
// body cut short loses its last part.
QList<RecordedPart> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  QList<RecordedPart> parts;
  const int b = contentType.indexOf("boundary=");
  if (b < 0) return parts;
  QByteArray boundary = contentType.mid(b + 9);
  // For "abc" in quotes the closing quote is at 4, so mid(1, 3) leaves abc.
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray delimiter = "--" + boundary;
  int pos = body.indexOf(delimiter);
  while (pos >= 0) {
    int start = pos + delimiter.size();
    // Two dashes right after the delimiter mark the end of the whole body.
    if (body.mid(start, 2) == "--") break;
    start += 2;  // CRLF
    const int next = body.indexOf(delimiter, start);
    if (next < 0) break;
    const QByteArray chunk = body.mid(start, next - start - 2);  // drop the CRLF before the delimiter
    const int split = chunk.indexOf("\r\n\r\n");
    RecordedPart part;
    const QList<QByteArray> headerLines = chunk.left(split).split('\n');
    for (QByteArray line : headerLines) {
      line = line.trimmed();
      if (line.toLower().startsWith("content-disposition:")) {
        const int n = line.indexOf("name=\"");
        if (n >= 0) part.name = QString::fromUtf8(line.mid(n + 6, line.indexOf('"', n + 6) - n - 6));
        const int f = line.indexOf("filename=\"");
        if (f >= 0) part.fileName = QString::fromUtf8(line.mid(f + 10, line.indexOf('"', f + 10) - f - 10));
      } else if (line.toLower().startsWith("content-type:")) {
        part.contentType = line.mid(13).trimmed();
      }
    }
    part.data = split >= 0 ? chunk.mid(split + 4) : QByteArray();
    parts.append(part);
    pos = next;
  }
  return parts;
}
}  // namespace

// The first part of that name, or null. The pointer leads into this request's own list and is good
// only as long as that list is unchanged.
const RecordedPart* RecordedRequest::part(const QString& name) const {
  for (const RecordedPart& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

ScriptedAnswer ScriptedAnswer::json(const Json& body, int status) {
  ScriptedAnswer a;
  a.status = status;
  a.body = json::dump(body);
  return a;
}

ScriptedAnswer ScriptedAnswer::raw(const QByteArray& body, int status, QByteArray contentType) {
  ScriptedAnswer a;
  a.status = status;
  a.body = body;
  a.contentType = std::move(contentType);
  return a;
}

// What a socket has sent and no request has used yet: one readyRead may bring half a request or
// several.
struct TestServer::Connection {
  QByteArray buffer;
};

TestServer::TestServer(QObject* parent) : QObject(parent) {
  connect(&m_server, &QTcpServer::newConnection, this, &TestServer::onNewConnection);
  // Port 0 lets the system pick a free one, so test programs can run side by side; port() tells
  // which it was.
  m_server.listen(QHostAddress::LocalHost, 0);
}

TestServer::~TestServer() {
  for (auto& s : m_held)
    if (s) s->abort();
  m_server.close();
}

quint16 TestServer::port() const { return m_server.serverPort(); }
QUrl TestServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }
QUrl TestServer::apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port())); }

void TestServer::on(const QByteArray& method, const QString& path, ScriptedAnswer answer) {
  m_scripts[key(method, path)].append(std::move(answer));
}

void TestServer::onJson(const QByteArray& method, const QString& path, const Json& body, int status) {
  on(method, path, ScriptedAnswer::json(body, status));
}

void TestServer::onHandler(const QByteArray& method, const QString& path,
                           std::function<ScriptedAnswer(const RecordedRequest&)> handler) {
  m_handlers.insert(key(method, path), std::move(handler));
}

void TestServer::onPrefix(const QByteArray& method, const QString& prefix,
                          std::function<ScriptedAnswer(const RecordedRequest&)> handler) {
  // Kept in order of registration: where two prefixes fit, the earlier one answers.
  m_prefixHandlers.append({key(method, prefix), std::move(handler)});
}

// Stays in force after a release(): the next request to the same path is held again, until
// clearScripts().
void TestServer::defer(const QByteArray& method, const QString& path) { m_deferred.insert(key(method, path)); }

// Counts answers scripted to hang as well, since they wait in the same list. A socket deleted
// meanwhile has turned null and is left out.
int TestServer::deferredCount() const {
  int n = 0;
  for (const auto& s : m_held)
    if (s) ++n;
  return n;
}

// Passes over sockets that are gone, so the answer goes to the oldest one still there; with none
// left it is dropped.
void TestServer::release(ScriptedAnswer answer) {
  while (!m_held.isEmpty()) {
    QPointer<QTcpSocket> s = m_held.takeFirst();
    if (s) {
      this->answer(s, answer);
      return;
    }
  }
}

// Leaves m_holdAll as it is: requests that come later are still held until holdAll(false).
void TestServer::releaseAll(const ScriptedAnswer& answer) {
  while (!m_held.isEmpty()) {
    QPointer<QTcpSocket> s = m_held.takeFirst();
    if (s) this->answer(s, answer);
  }
}

// Files, held sockets, m_holdAll and the recorded requests all stay.
void TestServer::clearScripts() {
  m_scripts.clear();
  m_handlers.clear();
  m_prefixHandlers.clear();
  m_deferred.clear();
}

void TestServer::serveFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType) {
  m_files.insert(path, {bytes, contentType});
}

QList<RecordedRequest> TestServer::requestsTo(const QByteArray& method, const QString& path) const {
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : m_requests)
    if (r.method == method && relative(r.path) == path) out.append(r);
  return out;
}

int TestServer::count(const QByteArray& method, const QString& path) const { return int(requestsTo(method, path).size()); }

// Pass the size of requests() noted earlier as `from`. Unlike requestsTo(), the paths here keep
// their "/api", as in "POST /api/v1/sign-in".
QStringList TestServer::writesFrom(qsizetype from) const {
  QStringList out;
  for (qsizetype i = from; i < m_requests.size(); ++i)
    if (m_requests[i].method != "GET") out << QString::fromLatin1(m_requests[i].method) + QLatin1Char(' ') + m_requests[i].path;
  return out;
}

// Requests recorded before the call count too, so a repeat of the same request needs a higher `n`
// or clearRequests() first.
bool TestServer::waitFor(const QByteArray& method, const QString& path, int n, int timeoutMs) {
  return testutil::waitUntil([&] { return count(method, path) >= n; }, timeoutMs);
}

QString TestServer::relative(const QString& path) const {
  return path.startsWith(QLatin1String("/api")) ? path.mid(4) : path;
}

void TestServer::onNewConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    auto* conn = new Connection;
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The buffer is freed with its socket, which deletes itself once disconnected.
    connect(socket, &QObject::destroyed, this, [conn] { delete conn; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, conn] {
      conn->buffer += socket->readAll();
      // Takes out every complete request in the buffer; an unfinished head or body stays there for
      // the next readyRead.
      for (;;) {
        const int headerEnd = conn->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = conn->buffer.left(headerEnd).split('\n');
        RecordedRequest req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        const QByteArray target = first.value(1);
        const int q = target.indexOf('?');
        // Cut at the question mark before decoding, so an encoded one (%3F) stays part of the
        // path.
        req.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q >= 0 ? target.left(q) : target));
        req.rawQuery = q >= 0 ? QString::fromLatin1(target.mid(q + 1)) : QString();
        req.query = QUrlQuery(req.rawQuery);
        for (int i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].trimmed();
          const int colon = line.indexOf(':');
          if (colon > 0) req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const int length = req.headers.value("content-length", "0").toInt();
        // With the head ending at 100 and a length of 20, the request is whole at 124 bytes: the
        // blank line takes 4.
        if (conn->buffer.size() < headerEnd + 4 + length) return;
        req.body = conn->buffer.mid(headerEnd + 4, length);
        conn->buffer.remove(0, headerEnd + 4 + length);
        if (req.headers.value("content-type").startsWith("multipart/"))
          req.parts = parseMultipart(req.headers.value("content-type"), req.body);
        handle(socket, std::move(req));
      }
    });
  }
}

// The first match decides: file, hold, exact handler, queued script, prefix handler, then 404.
// Recording comes before all of them, so a held request is already seen by count() and waitFor().
void TestServer::handle(QTcpSocket* socket, RecordedRequest request) {
  m_requests.append(request);
  Q_EMIT requestReceived(request);
  const QString rel = relative(request.path);
  const QString k = key(request.method, rel);

  if (m_files.contains(request.path) && request.method == "GET") {
    const auto& [bytes, type] = m_files.value(request.path);
    answer(socket, ScriptedAnswer::raw(bytes, 200, type));
    return;
  }
  // Checked after the files, so pictures are served even under holdAll().
  if (m_holdAll || m_deferred.contains(k)) {
    m_held.append(socket);
    return;
  }
  if (auto it = m_handlers.constFind(k); it != m_handlers.constEnd()) {
    const ScriptedAnswer a = (*it)(request);
    if (a.hang) {
      m_held.append(socket);
      return;
    }
    answer(socket, a);
    return;
  }
  auto sit = m_scripts.find(k);
  if (sit != m_scripts.end() && !sit->isEmpty()) {
    // With a 500 and then a 200 queued, the first request gets the 500 and all later ones the 200.
    const ScriptedAnswer a = sit->size() > 1 ? sit->takeFirst() : sit->first();
    if (a.hang) {
      m_held.append(socket);
      return;
    }
    answer(socket, a);
    return;
  }
  for (const auto& [prefix, handler] : m_prefixHandlers) {
    if (k.startsWith(prefix)) {
      const ScriptedAnswer a = handler(request);
      if (a.hang) {
        m_held.append(socket);
        return;
      }
      answer(socket, a);
      return;
    }
  }
  // A path nobody scripted fails at once instead of leaving the client to wait.
  answer(socket, ScriptedAnswer::json(Json{{"status", false}, {"message", "not scripted"}}, 404));
}

void TestServer::answer(QTcpSocket* socket, const ScriptedAnswer& a) {
  // The client may have closed the connection while its request was held.
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
  out += "Content-Type: " + a.contentType + "\r\n";
  // The connection stays open after the answer, so this length is how the client knows where the
  // body ends.
  out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
  out += "Connection: keep-alive\r\n\r\n";
  out += a.body;
  socket->write(out);
  socket->flush();
}
