#pragma once
// The printer link over QtBluetooth: RFCOMM to the serial-port profile of a paired printer.

#include "platform/printer_link.h"

#include <QPointer>
#include <memory>

class QBluetoothSocket;

class BluetoothPrinterLink final : public PrinterLink {
 public:
  BluetoothPrinterLink();
  ~BluetoothPrinterLink() override;
  BluetoothPrinterLink(const BluetoothPrinterLink&) = delete;
  BluetoothPrinterLink& operator=(const BluetoothPrinterLink&) = delete;

  QCoro::Task<QList<PairedPrinter>> pairedPrinters() override;
  QCoro::Task<bool> connectTo(QString address) override;
  QCoro::Task<WriteEnd> write(QByteArray bytes) override;
  QCoro::Task<bool> isBluetoothOn() override;
  bool mayStillPrint() const override;

  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kDiscoveryTimeoutMs = 8000;
  // A write's time limit grows with the job. These printers take 18 to 33 kB of raster a second
  // (a 3 MB statement prints in 90 to 165 s); the limit counts 8 kB a second, under half the
  // slowest of them, on top of a minute for waking and feeding.
  static constexpr qint64 kSlowestBytesPerSecond = 8000;
  static constexpr qint64 kWriteBaseMs = 60000;
  static qint64 writeTimeLimitMs(qint64 bytes);
  // Bytes that left the link this recently at the limit mean the job is still flowing.
  static constexpr qint64 kStillFlowingMs = 10000;
  // How a write that has `left` bytes unsent at its limit ended, the last bytes having left
  // `sinceLastMs` ago (negative: none of the job left).
  static WriteEnd endAtLimit(qint64 left, qint64 sinceLastMs);

 private:
  QPointer<QBluetoothSocket> m_socket;
  QString m_address;  // the address m_socket is connected to
};
