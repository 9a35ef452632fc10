/*
 * Runs the demo server as a child node process, learns its port from its output, signs in through
 * the app's own client and steers the server's test switches over plain HTTP. start() has to
 * succeed first: the port is 0 until then, and both URLs are built from it. Signing in leaves the
 * token and ids in Preferences. The switch calls report failure by their return value, so a test
 * can tell "no answer" from an empty one.
 */
#include "support/demo_backend.h"
#include "support/test_writes.h"
#include "support/widget_helpers.h"

#include "core/api_client.h"
#include "core/json.h"
#include "core/preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QCoro/QCoroTask>

DemoBackend::~DemoBackend() {
  // Asks the process to end, kills it if it is still there after 2 s, then waits up to 1 s more so
  // that QProcess is not destroyed with a running child.
  if (m_process.state() != QProcess::NotRunning) {
    m_process.terminate();
    if (!m_process.waitForFinished(2000)) m_process.kill();
    m_process.waitForFinished(1000);
  }
}

QString DemoBackend::sourceDir() {
  // The environment variable wins over the path compiled in; the current directory serves only
  // when neither is there.
  const QString env = qEnvironmentVariable("KESTROVA_SOURCE_DIR");
  if (!env.isEmpty()) return env;
#ifdef KESTROVA_SOURCE_DIR
  return QStringLiteral(KESTROVA_SOURCE_DIR);
#else
  return QDir::currentPath();
#endif
}

namespace {
// Waits for the backend's own work. Generous: a loaded two-core machine starting node next to
// other test programs is slow, and a wait that holds ends as soon as it does.
constexpr int kStartMs = 60000;
constexpr int kAnswerMs = 30000;
}  // namespace

bool DemoBackend::start(const QStringList& extraArgs) {
  const QString dir = sourceDir() + QStringLiteral("/tools/demo-server");
  m_process.setWorkingDirectory(dir);
  // Separate channels keep error output out of the text searched for the ready line; it is read
  // only for the warning when node ends early.
  m_process.setProcessChannelMode(QProcess::SeparateChannels);
  m_process.start(QStringLiteral("node"), QStringList{QStringLiteral("server.js"), QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
  if (!m_process.waitForStarted(kStartMs)) {
    qWarning("demo backend: node did not start: %s", qPrintable(m_process.errorString()));
    return false;
  }
  QByteArray buffer;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < kStartMs) {
    // Waits in slices of 200 ms, so that both the end of the process and the overall time limit
    // are noticed while nothing is printed.
    if (!m_process.waitForReadyRead(200)) {
      if (m_process.state() == QProcess::NotRunning) {
        qWarning("demo backend: node ended (exit code %d): %s", m_process.exitCode(),
                 m_process.readAllStandardError().constData());
        return false;
      }
      continue;
    }
    buffer += m_process.readAllStandardOutput();
    // Output comes in arbitrary pieces, hence the growing buffer and the demand for a newline:
    // without it, a half-read port could pass for the whole. The marker is 18 characters long, so
    // "DEMO_SERVER_READY 51234" and a newline gives at = 0, end = 23 and the five characters from
    // 18 on. Text that isn't a number becomes 0 and counts as a failed start.
    const int at = buffer.indexOf("DEMO_SERVER_READY ");
    const int end = buffer.indexOf('\n', at);
    if (at >= 0 && end > at) {
      m_port = quint16(buffer.mid(at + 18, end - at - 18).trimmed().toUInt());
      return m_port != 0;
    }
  }
  qWarning("demo backend: not ready after %d s", kStartMs / 1000);
  return false;
}

QUrl DemoBackend::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
QUrl DemoBackend::apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port)); }

namespace {
// The texts are taken by value because the coroutine goes on after its caller's arguments may be
// gone. `done` is set after a failed request too, so the wait in signIn ends at once; `ok` turns
// true only for an answer that carried a token.
QCoro::Task<> signInTask(QString email, QString password, bool* done, bool* ok) {
  auto client = ApiClient::getClient(true);
  Json body;
  body["email"] = email.toStdString();
  body["password"] = password.toStdString();
  const ApiResult r = co_await client->post(TestWrites::access(), QStringLiteral("/v1/sign-in"), body);
  if (r.ok()) {
    const Json& answer = r.response().body;
    const Json& data = json::at(answer, "data");
    QString token = json::text(json::at(data, "token"));
    // The token is looked for inside "data" first, then at the top of the answer; the business id
    // likewise in "data", then in its "user".
    if (token.isEmpty()) token = json::text(json::at(answer, "token"));
    const Json& user = json::at(data, "user");
    QString business = json::text(json::at(data, "business_id"));
    if (business.isEmpty()) business = json::text(json::at(user, "business_id"));
    Preferences::instance().setText(QStringLiteral("token"), token);
    // An id the answer lacks is not stored, so no empty text is written over a setting.
    if (!business.isEmpty()) Preferences::instance().setText(QStringLiteral("business_id"), business);
    const QString userId = json::text(json::at(user, "id"));
    if (!userId.isEmpty()) Preferences::instance().setText(QStringLiteral("user_id"), userId);
    ApiClient::getClient(true);
    *ok = !token.isEmpty();
  }
  *done = true;
}
}  // namespace

bool DemoBackend::signIn(const QString& email, const QString& password) {
  bool done = false, ok = false;
  signInTask(email, password, &done, &ok);
  return testutil::waitUntil([&] { return done; }, kAnswerMs) && ok;
}

bool DemoBackend::signInAfresh() {
  testutil::resetApp(nullptr);
  // The address is set after the reset and before the sign-in, which already posts through the
  // client.
  ApiClient::setBaseUrl(apiUrl());
  const bool ok = signIn();
  // Cleared after the sign-in, whether it worked or not, so that notices it raised don't reach the
  // test.
  testutil::clearToasts();
  return ok;
}

namespace {
// The backend's own switches sit outside the API: plain requests, not the app's client.
// `answer` takes the backend's answer, when one is wanted.
bool sendSwitch(const QUrl& base, const QString& path, const QByteArray& method, const QByteArray& body,
                QByteArray* answer = nullptr, const QUrlQuery& query = {}) {
  // The manager lives for this one call and owns the reply, so the answer has to be copied out
  // before returning.
  QNetworkAccessManager manager;
  QUrl url = base;
  url.setPath(path);
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
  testutil::pauseUntil([reply] { return reply->isFinished(); }, kAnswerMs);  // read just below
  // isFinished() is asked first because a reply still under way when the time runs out also
  // reports NoError.
  const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
  if (ok && answer) *answer = reply->readAll();
  reply->deleteLater();
  return ok;
}
}  // namespace

bool DemoBackend::setFaults(const QStringList& faults) {
  // The body is a JSON array of the fault texts, such as ["PUT /v1/store/vats/4 hold"]; an empty
  // list is sent as [].
  const QByteArray body = QJsonDocument(QJsonArray::fromStringList(faults)).toJson(QJsonDocument::Compact);
  return sendSwitch(baseUrl(), QStringLiteral("/__demo/faults"), "PUT", body);
}

bool DemoBackend::storeTheHeldWrite() {
  int released = 0;
  // The faults end before the release, and a failure there stops the chain with the write still
  // held.
  return setFaults({}) && release(&released) && released == 1;
}

void DemoBackend::endFaults() {
  // Results are ignored so that a step that fails doesn't keep the next from running.
  ApiClient::setTimeouts(0);
  setFaults({});
  release();
}

int DemoBackend::writesTo(const QString& methodAndPrefix) {
  QUrlQuery query;
  // Splits at the first space: "PUT /v1/store/vats" asks for method PUT and prefix /v1/store/vats.
  query.addQueryItem(QStringLiteral("method"), methodAndPrefix.section(QLatin1Char(' '), 0, 0));
  query.addQueryItem(QStringLiteral("prefix"), methodAndPrefix.section(QLatin1Char(' '), 1));
  QByteArray answer;
  if (!sendSwitch(baseUrl(), QStringLiteral("/__demo/writes"), "GET", {}, &answer, query)) return -1;
  return int(lenient::integerOrZero(json::at(json::parse(answer), "count")));
}

bool DemoBackend::release(int* released) {
  QByteArray answer;
  if (!sendSwitch(baseUrl(), QStringLiteral("/__demo/release"), "POST", "{}", &answer)) return false;
  // Written only when the backend answered; on failure the caller's value stays as it was.
  if (released) *released = int(lenient::integerOrZero(json::at(json::parse(answer), "released")));
  return true;
}

std::optional<QStringList> DemoBackend::requests() {
  QByteArray answer;
  if (!sendSwitch(baseUrl(), QStringLiteral("/__demo/requests"), "GET", {}, &answer)) return std::nullopt;
  QStringList out;
  const Json parsed = json::parse(answer);
  for (const Json& r : json::at(parsed, "requests")) {
    QString line = json::text(json::at(r, "method")) + QLatin1Char(' ') + json::text(json::at(r, "path"));
    QStringList query;
    // A request with the query page=2 becomes "GET /path?page=2"; one with no query gets no
    // question mark.
    const Json& q = json::at(r, "query");
    if (q.is_object())
      for (auto it = q.begin(); it != q.end(); ++it) query.append(QString::fromStdString(it.key()) + QLatin1Char('=') + json::text(it.value()));
    if (!query.isEmpty()) line += QLatin1Char('?') + query.join(QLatin1Char('&'));
    out.append(line);
  }
  return out;
}

bool DemoBackend::clearRequests() { return sendSwitch(baseUrl(), QStringLiteral("/__demo/requests"), "DELETE", {}); }
