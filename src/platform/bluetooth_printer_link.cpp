/*
 * Finds paired Bluetooth printers, keeps one RFCOMM socket to the chosen one and sends print jobs
 * over it. Discovery, connecting and writing share a pattern: start a Wake with the longest wait,
 * let Qt signals cut it short, then read the outcome from the socket or local flags when the
 * coroutine resumes. A connectTo must succeed before write, which fails at once without a
 * connected socket. The socket stays open between jobs, so connecting again to the same address
 * reuses it.
 */
#include "platform/bluetooth_printer_link.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcPrinter, "kestrova.printer")

namespace {
// One timer doubles as "the wait is over": it fires at the deadline, or at once when a
// completion signal restarts it with 0 ms.
struct Wake {
  QTimer timer;
  explicit Wake(qint64 ms) {
    timer.setSingleShot(true);
    // QTimer takes an int here, so a longer limit is capped instead of overflowing in the
    // conversion.
    timer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
  }
  // Even 0 ms goes through the event loop, so a signal that arrives before wait() is reached is
  // not lost: the timeout comes only after the coroutine has suspended.
  void now() { timer.start(0); }
  QCoro::Task<> wait() { co_await qCoro(&timer, &QTimer::timeout); }
};

// Asked before Bluetooth is used, so a computer without an adapter gets its answer at once instead
// of after a timeout.
bool haveAdapter() {
  const auto hosts = QBluetoothLocalDevice::allDevices();
  if (hosts.isEmpty()) return false;
  QBluetoothLocalDevice local;
  return local.isValid();
}
}  // namespace

BluetoothPrinterLink::BluetoothPrinterLink() = default;

BluetoothPrinterLink::~BluetoothPrinterLink() {
  // The socket has no parent, so the link must delete it.
  if (m_socket) m_socket->deleteLater();
}

QCoro::Task<QList<PairedPrinter>> BluetoothPrinterLink::pairedPrinters() {
  QList<PairedPrinter> result;
  if (!haveAdapter()) co_return result;

  QBluetoothLocalDevice local;
  QBluetoothDeviceDiscoveryAgent agent;
  QList<QBluetoothDeviceInfo> found;
  bool failed = false;
  QString error;
  Wake wake(kDiscoveryTimeoutMs);
  // The timer is the context of these connections: they end with this coroutine's frame, so no
  // lambda runs on locals that are gone.
  QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &wake.timer,
                   [&](const QBluetoothDeviceInfo& info) { found.append(info); });
  QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, &wake.timer, [&] { wake.now(); });
  QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, &wake.timer, [&] { wake.now(); });
  QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &wake.timer,
                   [&](QBluetoothDeviceDiscoveryAgent::Error) {
                     failed = true;
                     error = agent.errorString();
                     wake.now();
                   });
  // Classic devices only: the printers speak the serial-port profile.
  agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
  co_await wake.wait();
  if (agent.isActive()) agent.stop();
  // An error counts only when nothing was found; a search that broke off after two devices still
  // offers the paired ones among them.
  if (failed && found.isEmpty()) throw PrinterLinkError(error);

  for (const QBluetoothDeviceInfo& info : found) {
    if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired) continue;
    const QString address = info.address().toString();
    // A device can be reported more than once; the first report supplies the name.
    const bool seen = std::any_of(result.begin(), result.end(),
                                  [&](const PairedPrinter& p) { return p.address == address; });
    if (!seen) result.append(PairedPrinter{info.name(), address});
  }
  co_return result;
}

QCoro::Task<bool> BluetoothPrinterLink::connectTo(QString address) {
  if (m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState && m_address == address) {
    co_return true;
  }
  const QBluetoothAddress target(address);
  if (target.isNull() || !haveAdapter()) co_return false;

  if (m_socket) {
    m_socket->abort();
    m_socket->deleteLater();
  }
  // Stays empty until the new connection is up, so a failed attempt leaves no address behind.
  m_address.clear();
  auto* socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
  m_socket = socket;
  Wake wake(kConnectTimeoutMs);
  QObject::connect(socket, &QBluetoothSocket::connected, &wake.timer, [&] { wake.now(); });
  QObject::connect(socket, &QBluetoothSocket::errorOccurred, &wake.timer,
                   [&](QBluetoothSocket::SocketError) { wake.now(); });
  socket->connectToService(target, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
  co_await wake.wait();
  // Another connectTo may have replaced the socket during the wait; this call then gives up and
  // leaves the newer one alone.
  if (!m_socket || m_socket != socket) co_return false;
  if (socket->state() != QBluetoothSocket::SocketState::ConnectedState) {
    qCInfo(lcPrinter) << "printer connection failed:" << socket->errorString();
    socket->abort();
    co_return false;
  }
  m_address = address;
  co_return true;
}

qint64 BluetoothPrinterLink::writeTimeLimitMs(qint64 bytes) {
  // A job of 3,000,000 bytes gets 60000 + 375000 = 435000 ms, a little over seven minutes. A
  // negative size counts as zero.
  return kWriteBaseMs + std::max<qint64>(0, bytes) * 1000 / kSlowestBytesPerSecond;
}

PrinterLink::WriteEnd BluetoothPrinterLink::endAtLimit(qint64 left, qint64 sinceLastMs) {
  if (left <= 0) return WriteEnd::Written;
  // With 500 bytes left, a last flow 4000 ms ago gives StillSending; 12000 ms ago, or -1, gives
  // Failed.
  if (sinceLastMs >= 0 && sinceLastMs <= kStillFlowingMs) return WriteEnd::StillSending;
  return WriteEnd::Failed;
}

QCoro::Task<PrinterLink::WriteEnd> BluetoothPrinterLink::write(QByteArray bytes) {
  QPointer<QBluetoothSocket> socket = m_socket;
  if (!socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState) co_return WriteEnd::Failed;
  if (bytes.isEmpty()) co_return WriteEnd::Written;

  // Written only once every byte has left the socket, not when it was queued; bytes of an earlier
  // job still queued leave first, so they are waited for too.
  qint64 left = socket->bytesToWrite() + bytes.size();
  bool failed = false;
  QElapsedTimer lastFlow;
  Wake wake(writeTimeLimitMs(left));
  QObject::connect(socket, &QBluetoothSocket::bytesWritten, &wake.timer, [&](qint64 n) {
    // With 2000 bytes queued earlier and a job of 5000, left starts at 7000; signals for 4000 and
    // 3000 bytes bring it to 0 and end the wait.
    left -= n;
    lastFlow.start();
    if (left <= 0) wake.now();
  });
  QObject::connect(socket, &QBluetoothSocket::errorOccurred, &wake.timer, [&](QBluetoothSocket::SocketError) {
    failed = true;
    wake.now();
  });
  QObject::connect(socket, &QBluetoothSocket::disconnected, &wake.timer, [&] {
    failed = true;
    wake.now();
  });
  // Written only after the handlers are connected, so no bytesWritten or error signal is missed.
  const qint64 queued = socket->write(bytes);
  if (queued != bytes.size()) co_return WriteEnd::Failed;
  co_await wake.wait();
  if (failed) {
    qCInfo(lcPrinter) << "printer write failed," << left << "bytes not sent";
    co_return WriteEnd::Failed;
  }
  // A lastFlow that was never started is invalid and becomes -1: no byte left during this wait.
  const WriteEnd end = endAtLimit(left, lastFlow.isValid() ? lastFlow.elapsed() : -1);
  if (end != WriteEnd::Written) qCInfo(lcPrinter) << "printer write limit passed," << left << "bytes not sent yet";
  co_return end;
}

bool BluetoothPrinterLink::mayStillPrint() const {
  // Bytes can remain queued after write() has returned, as with StillSending, and may still come
  // out on paper.
  return m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState && m_socket->bytesToWrite() > 0;
}

QCoro::Task<bool> BluetoothPrinterLink::isBluetoothOn() {
  if (!haveAdapter()) co_return false;
  QBluetoothLocalDevice local;
  // An adapter that is on but not discoverable counts as on too.
  co_return local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}
