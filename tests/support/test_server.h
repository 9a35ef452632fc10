#pragma once
// A loopback HTTP server for tests: scripted answers per method and path, deferred answers,
// and a record of every request (method, path, query, headers, exact body, multipart parts).

#include "core/json.h"
#include "support/wait_time.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>

struct RecordedPart {
  QString name;
  QString fileName;  // empty for text parts
  QByteArray contentType;
  QByteArray data;
};

struct RecordedRequest {
  QByteArray method;
  QString path;      // without the query, e.g. "/api/v1/sign-in"
  QString rawQuery;  // as sent, still percent-encoded
  QUrlQuery query;
  QHash<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;
  QList<RecordedPart> parts;  // multipart bodies only

  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
  Json json() const { return json::parse(body); }
  const RecordedPart* part(const QString& name) const;
};

struct ScriptedAnswer {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  bool hang = false;  // never answer (time-out tests)
  static ScriptedAnswer json(const Json& body, int status = 200);
  static ScriptedAnswer raw(const QByteArray& body, int status = 200, QByteArray contentType = "text/plain");
};

class TestServer final : public QObject {
  Q_OBJECT
 public:
  explicit TestServer(QObject* parent = nullptr);
  ~TestServer() override;

  // "http://127.0.0.1:<port>/api": set it with ApiClient::setBaseUrl.
  QUrl apiUrl() const;
  QUrl baseUrl() const;
  quint16 port() const;

  // Answers for method + path (path relative to "/api", e.g. "/v1/sign-in"). Queued answers are
  // used once each in order; the last one stays for every later request.
  void on(const QByteArray& method, const QString& path, ScriptedAnswer answer);
  void onJson(const QByteArray& method, const QString& path, const Json& body, int status = 200);
  // A handler decides at request time.
  void onHandler(const QByteArray& method, const QString& path,
                 std::function<ScriptedAnswer(const RecordedRequest&)> handler);
  // Paths that start with `prefix` (e.g. "/v1/store/stocks/").
  void onPrefix(const QByteArray& method, const QString& prefix,
                std::function<ScriptedAnswer(const RecordedRequest&)> handler);
  // The request is held until release() is called for it (answers in order of arrival).
  void defer(const QByteArray& method, const QString& path);
  int deferredCount() const;
  void release(ScriptedAnswer answer);  // answers the oldest held request
  // Every API request is held, whatever is scripted (close-while-loading tests).
  void holdAll(bool on) { m_holdAll = on; }
  void releaseAll(const ScriptedAnswer& answer);
  void clearScripts();

  // Serves raw bytes at an absolute path (pictures), outside "/api".
  void serveFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType);

  const QList<RecordedRequest>& requests() const { return m_requests; }
  QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const;
  int count(const QByteArray& method, const QString& path) const;
  // "METHOD path" of every request but a read from the `from`th recorded on (what reached the
  // server after a screen closed).
  QStringList writesFrom(qsizetype from) const;
  void clearRequests() { m_requests.clear(); }
  // Waits (processing events) until `n` requests to method+path have arrived.
  bool waitFor(const QByteArray& method, const QString& path, int n = 1, int timeoutMs = testutil::kWaitMs);

 Q_SIGNALS:
  void requestReceived(const RecordedRequest& request);

 private:
  struct Connection;
  void onNewConnection();
  void handle(QTcpSocket* socket, RecordedRequest request);
  void answer(QTcpSocket* socket, const ScriptedAnswer& a);
  QString relative(const QString& path) const;

  QTcpServer m_server;
  QHash<QString, QList<ScriptedAnswer>> m_scripts;
  QHash<QString, std::function<ScriptedAnswer(const RecordedRequest&)>> m_handlers;
  QList<QPair<QString, std::function<ScriptedAnswer(const RecordedRequest&)>>> m_prefixHandlers;
  QHash<QString, QPair<QByteArray, QByteArray>> m_files;
  QSet<QString> m_deferred;
  bool m_holdAll = false;
  QList<QPointer<QTcpSocket>> m_held;
  QList<RecordedRequest> m_requests;
};

namespace testutil {

// The store server's envelope of a successful answer: {"status": true, "data": ...}.
inline Json ok(const Json& data) { return {{"status", true}, {"data", data}}; }
// The same with an empty "message", as the entries' and orders' endpoints send it.
inline Json envelopeOf(const Json& data) { return {{"status", true}, {"message", ""}, {"data", data}}; }

// The answer for method + path from now on, replacing any earlier one.
inline void setAnswer(TestServer& server, const QByteArray& method, const QString& path, const Json& body, int status = 200) {
  server.onHandler(method, path, [body, status](const RecordedRequest&) { return ScriptedAnswer::json(body, status); });
}

}  // namespace testutil
