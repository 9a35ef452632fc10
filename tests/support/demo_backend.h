#pragma once
// Starts the demo backend (tools/demo-server) on a free loopback port for end-to-end tests and
// the gallery, and stops it with the object.

#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <optional>

class DemoBackend final {
 public:
  DemoBackend() = default;
  ~DemoBackend();
  DemoBackend(const DemoBackend&) = delete;
  DemoBackend& operator=(const DemoBackend&) = delete;

  bool start(const QStringList& extraArgs = {});
  QUrl apiUrl() const;
  QUrl baseUrl() const;
  quint16 port() const { return m_port; }
  // Signs the demo user in through the API and stores what sign-in stores.
  bool signIn(const QString& email = QStringLiteral("manager@kestrova.test"),
              const QString& password = QStringLiteral("demo1234"));
  // Fresh settings pointed at this backend, the demo user signed in and no notices left.
  bool signInAfresh();
  // Replaces the faults in force (texts as `--fault` takes them, e.g. "POST /v1/store/faqs
  // late:900"); an empty list ends them. True once the backend took them.
  bool setFaults(const QStringList& faults);
  // Lets every request that a "hold" fault keeps go on: stored and answered, in the order they
  // came. True once the backend took it; `released` takes how many went on.
  bool release(int* released = nullptr);
  // Ends the faults, then lets the one held write go on; true only when exactly one did (with no
  // fault left to hold a second one).
  bool storeTheHeldWrite();
  // After a test of held writes, passed or not: no fault, nothing held, the client's own time-out.
  void endFaults();
  // How many writes ("METHOD /path-prefix") reached the API since the backend started; -1 when the
  // backend did not answer.
  int writesTo(const QString& methodAndPrefix);
  // The API requests the backend took since the last clearRequests(), in order, each as
  // "METHOD /path?key=value&..." (the query in the order sent); nullopt when it did not answer.
  std::optional<QStringList> requests();
  bool clearRequests();
  // What a test says when start() fails.
  static constexpr const char* kNotStarted = "the demo backend did not start (npm ci in tools/demo-server?)";
  static QString sourceDir();

 private:
  QProcess m_process;
  quint16 m_port = 0;
};
