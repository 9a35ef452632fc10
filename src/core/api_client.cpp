#include "core/api_client.h"

#include "core/log_redaction.h"
#include "core/preferences.h"
#include "core/worker.h"

#include <QMimeDatabase>
#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcApi, "kestrova.api")
Q_LOGGING_CATEGORY(lcApiBody, "kestrova.api.body", QtWarningMsg)

namespace {

const QUrl kDefaultBaseUrl(QStringLiteral("https://api.kestrova.app/api"));

QUrl& configuredBaseUrl() {
  static QUrl url = [] {
    const QString env = qEnvironmentVariable("KESTROVA_API_URL");
    if (!env.isEmpty()) {
      QUrl u(env);
      if (ApiClient::isAcceptableBaseUrl(u)) return u;
      qCWarning(lcApi) << "KESTROVA_API_URL refused: https is required except on loopback";
    }
    return kDefaultBaseUrl;
  }();
  return url;
}

std::shared_ptr<HttpClient>& cachedClient() {
  static std::shared_ptr<HttpClient> client;
  return client;
}

int& configuredTimeoutMs() {
  static int ms = 20000;
  return ms;
}

// A network manager runs a thread of its own. One that outlives the application object gets
// events there after the application is gone and crashes the exit: the shared ones go while the
// application is still being taken down.
QNetworkAccessManager*& pictureManager() {
  static QNetworkAccessManager* nam = nullptr;
  return nam;
}
void releaseManagersAtExit() {
  static const bool registered = [] {
    qAddPostRoutine([] {
      cachedClient().reset();
      delete std::exchange(pictureManager(), nullptr);
    });
    return true;
  }();
  Q_UNUSED(registered);
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

QByteArray percentEncode(const QString& s) {
  // Everything but unreserved characters is escaped, so '+' travels as %2B and never as a space.
  return QUrl::toPercentEncoding(s);
}

QString joinPath(const QUrl& base, const QString& path) {
  QString b = base.toString(QUrl::StripTrailingSlash);
  if (path.isEmpty()) return b;
  if (path.startsWith(QLatin1Char('/'))) return b + path;
  return b + QLatin1Char('/') + path;
}

QUrl requestUrl(const QUrl& base, const QString& path, const QueryItems& query) {
  QString text;
  if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
    text = path;
  else
    text = joinPath(base, path);
  if (!query.isEmpty()) {
    QByteArray q;
    for (const auto& [key, value] : query) {
      if (!q.isEmpty()) q += '&';
      q += percentEncode(key) + '=' + percentEncode(value);
    }
    text += (text.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QString::fromLatin1(q);
  }
  return QUrl(text, QUrl::StrictMode);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Null for an empty body; discarded when the bytes are not JSON.
Json decodeBody(const QByteArray& raw) {
  if (raw.trimmed().isEmpty()) return nullptr;
  return json::parse(raw);
}

QCoro::Task<Json> decodeBodyOffThread(QByteArray raw) {
  auto job = [raw] { return decodeBody(raw); };  // a named local, see receipt_renderer.cpp
  auto task = onWorkerWhenLarge(raw.size(), std::move(job));
  Json body = co_await task;
  co_return body;
}

// Coordinates token refreshes: a 401 that arrives while one runs waits for it.
class RefreshGate final : public QObject {
  Q_OBJECT
 public:
  static RefreshGate& instance() {
    static RefreshGate gate;
    return gate;
  }
  bool running = false;
  bool lastResult = false;
 Q_SIGNALS:
  void finished(bool ok);
};

QString methodText(const QByteArray& m) { return QString::fromLatin1(m); }

std::atomic<int> g_requestsInFlight{0};
std::atomic<quint64> g_writesEnded{0};
std::atomic<quint64> g_readsUnanswered{0};

// Whether a read's result came from the server itself (see ApiClient::readsUnanswered).
bool serverAnswered(const ApiResult& r) {
  if (r.ok()) return true;
  const ApiError& e = r.error();
  if (e.badAnswer()) return true;
  if (!e.hasAnswer()) return false;
  // A server error is no answer about the data: the server is away, as with no answer at all.
  return e.status < 500 && e.status != 401 && e.status != 408 && e.status != 429;
}

// Counts a request as out for as long as it lives (also when its coroutine is dropped midway).
struct InFlight {
  InFlight() { ++g_requestsInFlight; }
  ~InFlight() { --g_requestsInFlight; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// Counts a write as ended when its request ends, answered or not: a read asked before then may
// not show it.
struct WriteEnds {
  bool write;
  ~WriteEnds() {
    if (write) ++g_writesEnded;
  }
};

// A part's name or file name inside its Content-Disposition: quotes and line breaks would let a
// picked file's name break out of the header.
QString dispositionValue(QString v) {
  v.replace(QLatin1Char('"'), QStringLiteral("%22"));
  v.remove(QLatin1Char('\r'));
  v.remove(QLatin1Char('\n'));
  return v;
}

}  // namespace

// ----- MultipartForm ---------------------------------------------------------------------------

QByteArray FormPart::disposition() const {
  QString out = QStringLiteral("form-data; name=\"%1\"").arg(dispositionValue(name));
  if (isFile()) out += QStringLiteral("; filename=\"%1\"").arg(dispositionValue(fileName));
  return out.toUtf8();
}

MultipartForm& MultipartForm::add(const QString& name, const QString& value) {
  m_parts.append(FormPart{name, value, {}, {}});
  return *this;
}

MultipartForm& MultipartForm::addJson(const QString& name, const Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      addJson(name + QLatin1Char('[') + QString::fromStdString(it.key()) + QLatin1Char(']'), it.value());
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i)
      addJson(name + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), value[i]);
  } else if (value.is_boolean()) {
    add(name, value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0"));
  } else {
    add(name, json::text(value));  // null -> empty part
  }
  return *this;
}

MultipartForm& MultipartForm::addFile(const QString& name, const QString& filePath, const QString& fileName) {
  m_parts.append(FormPart{name, {}, filePath, fileName.isEmpty() ? QFileInfo(filePath).fileName() : fileName});
  return *this;
}

MultipartForm MultipartForm::fromJson(const Json& object) {
  MultipartForm form;
  if (!object.is_object()) return form;
  for (auto it = object.begin(); it != object.end(); ++it)
    form.addJson(QString::fromStdString(it.key()), it.value());
  return form;
}

// ----- ApiResult ---------------------------------------------------------------------------------

const Json& ApiResult::body() const {
  static const Json null;
  if (m_response) return m_response->body;
  if (m_error && m_error->hasAnswer()) return m_error->body;
  return null;
}

int ApiResult::status() const {
  if (m_response) return m_response->status;
  if (m_error) return m_error->status;
  return 0;
}

// ----- HttpClient --------------------------------------------------------------------------------

HttpClient::HttpClient(Options options)
    : m_options(std::move(options)), m_nam(std::make_unique<QNetworkAccessManager>()) {
  m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  m_nam->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

QCoro::Task<ApiResult> HttpClient::send(ApiRequest request) {
  const bool read = request.method.trimmed().toUpper() == "GET";
  // Not in a `?:`: GCC 12 mishandles co_await there.
  std::optional<ApiResult> result;
  if (m_options.hooks) result.emplace(co_await sendWithRefresh(std::move(request)));
  else result.emplace(co_await sendOnce(request));
  if (read && !serverAnswered(*result)) ++g_readsUnanswered;
  co_return std::move(*result);
}

QCoro::Task<ApiResult> HttpClient::send(WriteAccess, ApiRequest request) { return send(std::move(request)); }

namespace {
ApiRequest recipe(QByteArray method, QString path, QueryItems query = {}, Json body = nullptr,
                  std::optional<MultipartForm> form = std::nullopt) {
  ApiRequest r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.query = std::move(query);
  if (!body.is_null()) r.json = std::move(body);  // null: no body at all
  r.form = std::move(form);
  return r;
}
}  // namespace

// send() takes the recipe by value, so these need no coroutine frame of their own.
QCoro::Task<ApiResult> HttpClient::get(QString path, QueryItems query) {
  return send(recipe("GET", std::move(path), std::move(query)));
}

QCoro::Task<ApiResult> HttpClient::getBytes(QString path) {
  ApiRequest request = recipe("GET", std::move(path), {});
  request.decodeAnswer = false;
  return send(std::move(request));
}

QCoro::Task<ApiResult> HttpClient::post(WriteAccess, QString path, Json body) {
  return send(recipe("POST", std::move(path), {}, std::move(body)));
}

QCoro::Task<ApiResult> HttpClient::postMultipart(WriteAccess, QString path, MultipartForm form, QueryItems query) {
  return send(recipe("POST", std::move(path), std::move(query), nullptr, std::move(form)));
}

QCoro::Task<ApiResult> HttpClient::sendWithRefresh(ApiRequest request) {
  auto self = shared_from_this();  // the client outlives its requests even when replaced
  ApiResult first = co_await sendOnce(request);
  if (first.ok() || !first.error().hasAnswer() || first.error().status != 401) co_return first;

  for (int repeat = 0; repeat < ApiClient::kMaxRepeats; ++repeat) {
    bool refreshed = false;
    {
      // Still out while it waits for the token (another request's refresh resumes it through the
      // event queue): the count never reads zero between the refusal and the repeat.
      const InFlight waiting;
      refreshed = co_await ApiClient::_refreshToken();
    }
    if (!refreshed) co_return first;
    // The request hook reads the new token; the repeat goes through the same client.
    ApiResult again = co_await sendOnce(request);
    if (again.ok() || !again.error().hasAnswer() || again.error().status != 401) co_return again;
    if (repeat + 1 == ApiClient::kMaxRepeats) co_return again;
  }
  co_return first;
}

QCoro::Task<ApiResult> HttpClient::sendOnce(const ApiRequest& request) {
  auto self = shared_from_this();
  const InFlight inFlight;  // up to the decoded answer
  const WriteEnds writeEnds{request.method.trimmed().toUpper() != "GET"};
  const QUrl url = requestUrl(m_options.baseUrl, request.path, request.query);
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
    co_return ApiError{ApiError::Kind::Network, 0, nullptr, QStringLiteral("invalid URL"), true};
  }
  QHash<QByteArray, QByteArray> headers;
  headers.insert("Accept", "application/json");
  // Sign-in headers go only to the API's own origin.
  if (sameOrigin(url, m_options.baseUrl)) {
    for (auto it = m_options.defaultHeaders.cbegin(); it != m_options.defaultHeaders.cend(); ++it)
      headers.insert(it.key(), it.value());
    if (m_options.hooks) {
      const QString token = Preferences::instance().text(QStringLiteral("token"));
      const QString business = Preferences::instance().text(QStringLiteral("business_id"));
      if (!business.isEmpty()) headers.insert("X-Business-Id", business.toUtf8());
      if (!token.isEmpty())
        headers.insert("Authorization", "Bearer " + token.toUtf8());
      else
        headers.remove("Authorization");
    }
  }
  for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) headers.insert(it.key(), it.value());
  QNetworkRequest req(url);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) req.setRawHeader(it.key(), it.value());

  QHttpMultiPart* multi = nullptr;
  QByteArray payload;
  if (request.form) {
    multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart& part : request.form->parts()) {
      QHttpPart p;
      if (part.isFile()) {
        QFile file(part.filePath);
        if (!file.open(QIODevice::ReadOnly)) {
          delete multi;
          co_return ApiError{ApiError::Kind::Network, 0, nullptr,
                             QStringLiteral("cannot read file %1").arg(QFileInfo(part.filePath).fileName()), true};
        }
        // The content type follows from the file name the server sees (driver_1.jpg: image/jpeg).
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(part.fileName, QMimeDatabase::MatchExtension);
        p.setHeader(QNetworkRequest::ContentTypeHeader,
                    mime.isDefault() ? QByteArrayLiteral("application/octet-stream") : mime.name().toLatin1());
        p.setBody(file.readAll());
      } else {
        p.setBody(part.value.toUtf8());
      }
      p.setRawHeader("Content-Disposition", part.disposition());
      multi->append(p);
    }
  } else if (request.json) {
    payload = json::dump(*request.json);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  }

  QNetworkReply* raw = nullptr;
  if (multi)
    raw = m_nam->sendCustomRequest(req, request.method, multi);
  else if (request.method == "GET" && payload.isEmpty())
    raw = m_nam->get(req);
  else
    raw = m_nam->sendCustomRequest(req, request.method, payload);
  if (multi) multi->setParent(raw);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });

  qCDebug(lcApi).noquote() << methodText(request.method) << request.path;

  // A connect time-out until the request is on its way. A body keeps the request in its sending
  // phase, where each bit of upload progress restarts the clock (a slow link may take minutes for
  // a large picture; only a stalled one ends); the receive time-out starts once the whole body is
  // out. requestSent fires before the body has gone, so it ends only a bodyless request's connect phase.
  enum class Phase { Connecting, Sending, Receiving } phase = Phase::Connecting;
  const bool hasBody = multi || !payload.isEmpty();
  std::optional<ApiError::Kind> timedOut;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, raw, [&] {
    timedOut = phase == Phase::Connecting ? ApiError::Kind::ConnectTimeout : ApiError::Kind::ReceiveTimeout;
    raw->abort();
  });
  timer.start(m_options.connectTimeoutMs);
  const auto toReceiving = [&] {
    phase = Phase::Receiving;
    timer.start(m_options.receiveTimeoutMs);
  };
  QObject::connect(raw, &QNetworkReply::requestSent, raw, [&] {
    if (!hasBody && phase == Phase::Connecting) toReceiving();
  });
  QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&](qint64 sent, qint64 total) {
    if (phase == Phase::Receiving || sent <= 0) return;
    if (total > 0 && sent >= total) {
      toReceiving();
    } else {
      phase = Phase::Sending;
      timer.start(m_options.receiveTimeoutMs);
    }
  });
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, toReceiving);
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&](qint64, qint64) {
    if (phase == Phase::Receiving) timer.start(m_options.receiveTimeoutMs);
  });

  co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
  timer.stop();
  QObject::disconnect(raw, nullptr, nullptr, nullptr);  // the lambdas above hold this frame's locals

  const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (timedOut) {
    qCInfo(lcApi).noquote() << methodText(request.method) << request.path << "timed out";
    co_return ApiError{*timedOut, 0, nullptr, QStringLiteral("timeout")};
  }
  if (!statusAttr.isValid()) {
    qCInfo(lcApi).noquote() << methodText(request.method) << request.path << "failed:" << raw->error();
    const bool neverSent = raw->error() == QNetworkReply::ConnectionRefusedError || raw->error() == QNetworkReply::HostNotFoundError;
    co_return ApiError{ApiError::Kind::Network, 0, nullptr, raw->errorString(), neverSent};
  }
  const int status = statusAttr.toInt();
  const QByteArray bytes = raw->readAll();
  qCDebug(lcApi).noquote() << methodText(request.method) << request.path << status;
  // Redacted before it is cut, so a cut never leaves half a secret in the clear.
  if (lcApiBody().isDebugEnabled()) qCDebug(lcApiBody).noquote() << redactedForLog(bytes).left(4000);
  const bool success = status >= 200 && status <= 299;
  const auto unreadable = [&](const char* why) {
    qCInfo(lcApi).noquote() << methodText(request.method) << request.path << status << why;
    return ApiError{ApiError::Kind::BadAnswer, status, nullptr, ApiError::badAnswerText()};
  };
  // A 2xx answer whose connection broke before its end holds only part of what was sent.
  if (success && raw->error() != QNetworkReply::NoError) co_return unreadable("answer cut short");
  if (success && !request.decodeAnswer) co_return ApiResponse{status, nullptr, bytes};
  Json body = co_await decodeBodyOffThread(bytes);
  if (success) {
    // Every answer the screens read is an object or a list, or no content at all (204, a delete,
    // an empty list answer: each reader says what nothing means to it). Anything else (an HTML
    // page, cut JSON, a bare text or number) must never pass for success or for an empty list.
    if (body.is_object() || body.is_array() || body.is_null())
      co_return ApiResponse{status, std::move(body), bytes};
    co_return unreadable(body.is_discarded() ? "answer is not JSON" : "answer is not an object or a list");
  }
  // A refusal that is not JSON keeps its text, for the screens that show it.
  if (body.is_discarded()) body = Json(bytes.toStdString());
  co_return ApiError{ApiError::Kind::Refused, status, std::move(body), QStringLiteral("HTTP %1").arg(status)};
}

// ----- ApiClient ---------------------------------------------------------------------------------

QUrl ApiClient::baseUrl() { return configuredBaseUrl(); }

void ApiClient::setBaseUrl(const QUrl& url) {
  configuredBaseUrl() = url;
  cachedClient().reset();
}

void ApiClient::setTimeouts(int ms) {
  configuredTimeoutMs() = ms > 0 ? ms : 20000;
  cachedClient().reset();
}

bool ApiClient::isAcceptableBaseUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}


int ApiClient::requestsInFlight() { return g_requestsInFlight.load(); }
quint64 ApiClient::writesEnded() { return g_writesEnded.load(); }
quint64 ApiClient::readsUnanswered() { return g_readsUnanswered.load(); }

std::shared_ptr<HttpClient> ApiClient::getClient(bool forceRefresh) {
  auto& cached = cachedClient();
  if (cached && !forceRefresh) return cached;
  const QString token = Preferences::instance().text(QStringLiteral("token"));
  const QString business = Preferences::instance().text(QStringLiteral("business_id"));
  HttpClient::Options options;
  options.baseUrl = baseUrl();
  options.connectTimeoutMs = options.receiveTimeoutMs = configuredTimeoutMs();
  options.defaultHeaders.insert("Accept", "application/json");
  if (!token.isEmpty()) options.defaultHeaders.insert("Authorization", "Bearer " + token.toUtf8());
  if (!business.isEmpty()) options.defaultHeaders.insert("X-Business-Id", business.toUtf8());
  cached = std::make_shared<HttpClient>(std::move(options));
  releaseManagersAtExit();
  return cached;
}

QCoro::Task<ApiResult> ApiClient::get(QString path) {
  auto client = getClient();
  co_return co_await client->get(std::move(path));
}

QCoro::Task<ApiResult> ApiClient::postForm(WriteAccess access, QString path, MultipartForm form) {
  auto client = getClient();
  co_return co_await client->postMultipart(access, std::move(path), std::move(form));
}

QCoro::Task<bool> ApiClient::_refreshToken() {
  auto& gate = RefreshGate::instance();
  if (gate.running) {
    const bool result = co_await qCoro(&gate, &RefreshGate::finished);
    co_return result;
  }
  const QString oldToken = Preferences::instance().text(QStringLiteral("token"));
  if (oldToken.isEmpty()) co_return false;

  gate.running = true;
  HttpClient::Options options;
  options.baseUrl = baseUrl();
  options.defaultHeaders.insert("Accept", "application/json");
  options.defaultHeaders.insert("Authorization", "Bearer " + oldToken.toUtf8());
  options.hooks = false;  // a failed refresh never starts another one
  auto client = std::make_shared<HttpClient>(std::move(options));
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/refresh-token");
  const ApiResult answer = co_await client->send(WriteAccess(), request);

  bool ok = false;
  if (answer.ok() && answer.response().status == 200 && answer.response().body.is_object() &&
      json::has(answer.response().body, "token")) {
    const QString token = json::text(json::at(answer.response().body, "token"));
    if (!token.isEmpty()) {
      Preferences::instance().setText(QStringLiteral("token"), token);
      ok = true;
    }
  }
  qCInfo(lcApi) << "token refresh" << (ok ? "succeeded" : "failed");
  gate.running = false;
  gate.lastResult = ok;
  Q_EMIT gate.finished(ok);
  co_return ok;
}

// ----- ImageLoader -------------------------------------------------------------------------------

QCoro::Task<QImage> ImageLoader::load(QUrl url) {
  QNetworkAccessManager*& nam = pictureManager();
  if (!nam) {
    nam = new QNetworkAccessManager(qApp);
    nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    releaseManagersAtExit();
  }
  static QCache<QString, QImage> cache(64 * 1024 * 1024 / 4);  // cost in pixels
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    co_return QImage();
  const QString key = url.toString();
  // QCoro moves from an lvalue given to co_return: hand it a copy, never the cached image.
  if (QImage* hit = cache.object(key)) co_return QImage(*hit);

  QNetworkRequest req(url);  // no sign-in headers for pictures
  req.setTransferTimeout(20000);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam->get(req), [](QNetworkReply* r) { r->deleteLater(); });
  {
    // The decoding below runs on this thread, so the caller has the picture before anything
    // else can look at the count.
    const InFlight inFlight;
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
  }
  if (reply->error() != QNetworkReply::NoError) co_return QImage();
  const QByteArray bytes = reply->readAll();
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Refuse absurd sizes before decoding.
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > 40'000'000) co_return QImage();
  QImage image = reader.read();
  if (image.isNull()) co_return QImage();
  cache.insert(key, new QImage(image), int(std::min<qint64>(qint64(image.width()) * image.height(), INT_MAX)));
  co_return image;
}

#include "api_client.moc"
