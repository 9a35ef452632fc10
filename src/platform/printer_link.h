#pragma once
// The Bluetooth thermal-printer link: the only four operations any print path uses.
// A connection, once made, stays open for the rest of the run; nothing disconnects it.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <stdexcept>

struct PairedPrinter {
  QString name;
  QString address;
  bool operator==(const PairedPrinter&) const = default;
};

// Thrown by pairedPrinters() when the list cannot be read.
class PrinterLinkError : public std::runtime_error {
 public:
  explicit PrinterLinkError(const QString& message)
      : std::runtime_error(message.toStdString()) {}
};

class PrinterLink {
 public:
  virtual ~PrinterLink() = default;

  // How a write ended.
  enum class WriteEnd {
    Written,      // every byte has left for the printer
    Failed,       // the link refused or lost the bytes
    StillSending  // the time limit passed while bytes were still leaving: the printer may still
                  // be printing the job, so sending it again may print it twice
  };

  // The printers paired with this computer; an empty list means none can be chosen.
  // May throw PrinterLinkError.
  virtual QCoro::Task<QList<PairedPrinter>> pairedPrinters() = 0;
  // true once the printer is connected; answers true at once while a connection to the same
  // address is open (the silent printers connect before every print).
  virtual QCoro::Task<bool> connectTo(QString address) = 0;
  // The whole job in one call, in order. A job written while an earlier one is still queued goes
  // after it.
  virtual QCoro::Task<WriteEnd> write(QByteArray bytes) = 0;
  // true while bytes of a job are still waiting to leave for the printer: a write under way, or
  // one that ended at its time limit (still sending, or stalled) with bytes still queued. The
  // printer may still print that job, whichever path sent it.
  virtual bool mayStillPrint() const = 0;
  // false when the computer's Bluetooth is off (or there is no adapter).
  virtual QCoro::Task<bool> isBluetoothOn() = 0;

  // The process-wide link: the Bluetooth one unless a test installed another.
  static PrinterLink& instance();
  // Installs `link` (not owned); nullptr goes back to the Bluetooth link.
  static void setInstance(PrinterLink* link);
};

// The runtime permissions the print paths ask for before they list or connect (Bluetooth,
// Bluetooth scan, Bluetooth connect, location). Desktop systems have none: nothing is asked.
// The answers are never read.
QCoro::Task<> requestPrinterPermissions();
