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
  QCoro::Task<bool> write(QByteArray bytes) override;
  QCoro::Task<bool> isBluetoothOn() override;

  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kDiscoveryTimeoutMs = 8000;
  // A tall receipt is tens of kilobytes at a few kB/s.
  static constexpr int kWriteTimeoutMs = 60000;

 private:
  QPointer<QBluetoothSocket> m_socket;
  QString m_address;  // the address m_socket is connected to
};
