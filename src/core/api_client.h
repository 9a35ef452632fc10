#pragma once
// The one HTTP client of the app: sign-in headers on every request to the API's own origin,
// one typed failure, and the token refresh on 401.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPair>
#include <QUrl>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcApiBody)

// A multipart body kept as data, so it can be built again for a repeated request.
struct FormPart {
  QString name;
  QString value;      // text parts
  QString filePath;   // file parts: read at send time
  QString fileName;   // file parts: the name the server sees
  bool isFile() const { return !filePath.isEmpty(); }
  // The part's Content-Disposition value: `form-data; name="..."` (and `; filename="..."` for a
  // file); no name can break out of its quotes or its header.
  QByteArray disposition() const;
};

class MultipartForm {
 public:
  MultipartForm& add(const QString& name, const QString& value);
  // Nested objects and lists become bracketed names (a[b], a[0][c]); null becomes an empty part;
  // numbers by the number-text rule; booleans as 1/0.
  MultipartForm& addJson(const QString& name, const Json& value);
  MultipartForm& addFile(const QString& name, const QString& filePath, const QString& fileName = {});
  static MultipartForm fromJson(const Json& object);
  const QList<FormPart>& parts() const { return m_parts; }

 private:
  QList<FormPart> m_parts;
};

using QueryItems = QList<QPair<QString, QString>>;

// A request as a recipe: sent again unchanged (but for the token) after a refresh.
struct ApiRequest {
  QByteArray method = "GET";
  QString path;                    // appended as text to the base URL ("/v1/...")
  QueryItems query;
  std::optional<Json> json;        // JSON body
  std::optional<MultipartForm> form;  // multipart body
  QHash<QByteArray, QByteArray> headers;  // extra headers for this request
  // False: a successful answer keeps only its bytes (`raw`, with a null `body`), for a reader that
  // decodes them itself. A refusal is decoded as always.
  bool decodeAnswer = true;
};

struct ApiResponse {
  int status = 0;
  // The decoded JSON object or list; null for an answer without content (and for a request that
  // keeps only its bytes).
  Json body;
  QByteArray raw;
};

struct ApiError {
  // BadAnswer: a 2xx answer that cannot be read (not JSON, cut short, a bare text or number).
  // The server answered, but nothing in it can be taken as success or as data.
  enum class Kind { ConnectTimeout, ReceiveTimeout, Refused, Network, BadAnswer };
  Kind kind = Kind::Network;
  int status = 0;       // Refused and BadAnswer
  Json body;            // Refused only: the decoded answer (a text that is not JSON as a JSON string)
  QString detail;       // for logs and "followed by the error's own text" messages
  // Nothing reached the server (a refused connection, an unknown host, a body that could not be
  // built): the write surely did not happen. Every other failure without an answer may have.
  bool neverSent = false;
  bool hasAnswer() const { return kind == Kind::Refused; }
  // The request may have been carried out though no readable answer came (a time-out, a
  // connection lost after sending, a success answer that cannot be read).
  bool outcomeUnknown() const { return !hasAnswer() && !neverSent; }
  bool badAnswer() const { return kind == Kind::BadAnswer; }
  // The reason a BadAnswer carries as its detail.
  static QString badAnswerText() { return QStringLiteral("رد غير صالح من الخادم"); }
};

class ApiResult {
 public:
  ApiResult(ApiResponse r) : m_response(std::move(r)) {}
  ApiResult(ApiError e) : m_error(std::move(e)) {}
  bool ok() const { return m_response.has_value(); }
  explicit operator bool() const { return ok(); }
  const ApiResponse& response() const { return *m_response; }
  const ApiError& error() const { return *m_error; }
  // The decoded body of the answer, success or refusal; null without an answer.
  const Json& body() const;
  int status() const;

 private:
  std::optional<ApiResponse> m_response;
  std::optional<ApiError> m_error;
};

namespace kit {
class Outcomes;
}
class LoginScreen;
struct TestWrites;

// What sending a write takes. Only the write road (ui/kit/write_road.h), sign-in, the token
// refresh and the tests can make one, so a write that goes around the road does not compile.
class WriteAccess final {
  friend class kit::Outcomes;
  friend class LoginScreen;
  friend class ApiClient;
  friend struct TestWrites;
  WriteAccess() = default;
};

class HttpClient final : public std::enable_shared_from_this<HttpClient> {
 public:
  struct Options {
    QUrl baseUrl;
    QHash<QByteArray, QByteArray> defaultHeaders;
    int connectTimeoutMs = 20000;
    int receiveTimeoutMs = 20000;
    bool hooks = true;   // request hook and 401 refresh
  };
  explicit HttpClient(Options options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  QCoro::Task<ApiResult> get(QString path, QueryItems query = {});
  // A read whose answer is kept as bytes (a picture, a large answer its reader decodes itself),
  // never decoded as JSON.
  QCoro::Task<ApiResult> getBytes(QString path);
  // Writes (and any method): see WriteAccess.
  QCoro::Task<ApiResult> send(WriteAccess, ApiRequest request);
  QCoro::Task<ApiResult> post(WriteAccess, QString path, Json body = nullptr);
  QCoro::Task<ApiResult> postMultipart(WriteAccess, QString path, MultipartForm form, QueryItems query = {});

  const Options& options() const { return m_options; }

 private:
  QCoro::Task<ApiResult> send(ApiRequest request);
  QCoro::Task<ApiResult> sendOnce(const ApiRequest& request);
  QCoro::Task<ApiResult> sendWithRefresh(ApiRequest request);
  Options m_options;
  std::unique_ptr<QNetworkAccessManager> m_nam;
};

class ApiClient final {
 public:
  ApiClient() = delete;
  // The shared client; built on first use, rebuilt with forceRefresh (sign-in).
  static std::shared_ptr<HttpClient> getClient(bool forceRefresh = false);
  static QCoro::Task<ApiResult> get(QString path);
  static QCoro::Task<ApiResult> postForm(WriteAccess access, QString path, MultipartForm form);

  // Base URL: KESTROVA_API_URL or the built-in https default; http only for loopback hosts.
  static QUrl baseUrl();
  static void setBaseUrl(const QUrl& url);  // tests and the demo run; drops the cached client
  // The shared client's connect and receive time-outs (20 s; tests shorten them; 0 restores).
  static void setTimeouts(int ms);
  static bool isAcceptableBaseUrl(const QUrl& url);
  // Requests of the app still out, API calls and picture loads alike, one waiting for a token
  // refresh too: the screen gallery and the tests wait until none is left before they look. Read
  // only from there; nothing in the app acts on it.
  static int requestsInFlight();
  // How many requests other than GET the app has seen end (answered, failed or timed out): a read
  // asked before a write ended may be older than what the server holds.
  static quint64 writesEnded();
  // How many reads (GET) the app has seen end without an answer of the server's own about the data:
  // no answer at all (a time-out, a lost connection), a server error (5xx), or one the sign-in or a
  // gateway gave in its place (401, 408, 429). A read that could not tell what it looked for while
  // this stood still was answered by the server (a refusal, an unreadable page, a list that names
  // no end), and trying it again would tell no more.
  static quint64 readsUnanswered();

  // Caps on the refresh loop: one repeat per refused request.
  static constexpr int kMaxRepeats = 1;

 private:
  friend class HttpClient;
  static QCoro::Task<bool> _refreshToken();
};

// Picture loading for screens: no sign-in headers, http(s) only.
class ImageLoader final {
 public:
  static QCoro::Task<QImage> load(QUrl url);
};
