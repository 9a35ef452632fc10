#pragma once
// A scripted printer link for tests: installs itself as PrinterLink::instance() while it lives
// and records every call and every job.

#include "platform/printer_link.h"

#include <QList>
#include <QStringList>
#include <optional>

class FakePrinterLink final : public PrinterLink {
 public:
  FakePrinterLink();   // installs itself
  ~FakePrinterLink() override;  // restores the Bluetooth link

  // Script.
  QList<PairedPrinter> printers;          // what pairedPrinters() answers
  bool listThrows = false;                // pairedPrinters() throws PrinterLinkError
  QList<bool> connectResults;             // used once each in order; then connectResult
  bool connectResult = true;
  QList<WriteEnd> writeEnds;              // used once each in order before writeResults
  QList<bool> writeResults;               // used once each in order; then writeResult
  bool writeResult = true;
  bool bluetoothOn = true;
  // Bytes of a job still waiting to leave: what mayStillPrint() answers. A write ending
  // StillSending leaves bytes queued and one ending Written empties the queue; a test sets it for
  // a write that failed at its time limit with bytes still queued, and clears it when they drain.
  bool bytesQueued = false;

  // Record.
  int listCalls = 0;
  QStringList connectCalls;               // every address asked for, in order
  QList<QByteArray> jobs;                 // every write, in order
  std::optional<QString> connectedAddress;  // the open connection, if any
  // Every call in order: "list", "connect:<address>", "write:<n bytes>", "bluetooth".
  QStringList calls;

  QCoro::Task<QList<PairedPrinter>> pairedPrinters() override;
  QCoro::Task<bool> connectTo(QString address) override;
  QCoro::Task<WriteEnd> write(QByteArray bytes) override;
  QCoro::Task<bool> isBluetoothOn() override;
  bool mayStillPrint() const override { return bytesQueued; }
};
