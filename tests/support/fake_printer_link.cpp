/*
 * Answers printer calls from the scripted fields and logs each one before its outcome is decided,
 * so the record also holds calls that then fail. The object registers itself, and its destructor
 * sets the instance to null without looking at which link is set, so the lifetimes of two fakes
 * should not overlap.
 */
#include "support/fake_printer_link.h"

FakePrinterLink::FakePrinterLink() { PrinterLink::setInstance(this); }

FakePrinterLink::~FakePrinterLink() { PrinterLink::setInstance(nullptr); }

QCoro::Task<QList<PairedPrinter>> FakePrinterLink::pairedPrinters() {
  ++listCalls;
  calls.append(QStringLiteral("list"));
  if (listThrows) throw PrinterLinkError(QStringLiteral("listing failed"));
  co_return QList<PairedPrinter>(printers);  // a copy: co_return moves from what it is given
}

QCoro::Task<bool> FakePrinterLink::connectTo(QString address) {
  connectCalls.append(address);
  calls.append(QStringLiteral("connect:") + address);
  // An address already connected succeeds without using up a connectResults entry.
  if (connectedAddress == address) co_return true;
  const bool ok = connectResults.isEmpty() ? connectResult : connectResults.takeFirst();
  // A refused connection leaves the earlier address standing.
  if (ok) connectedAddress = address;
  co_return ok;
}

QCoro::Task<PrinterLink::WriteEnd> FakePrinterLink::write(QByteArray bytes) {
  calls.append(QStringLiteral("write:%1").arg(bytes.size()));
  jobs.append(bytes);
  WriteEnd end = WriteEnd::Written;
  if (!writeEnds.isEmpty()) {
    end = writeEnds.takeFirst();
  } else {
    const bool ok = writeResults.isEmpty() ? writeResult : writeResults.takeFirst();
    end = ok ? WriteEnd::Written : WriteEnd::Failed;
  }
  // Failed leaves the flag as it was, so bytes queued by an earlier job still count.
  if (end == WriteEnd::StillSending) bytesQueued = true;
  if (end == WriteEnd::Written) bytesQueued = false;
  co_return end;
}

QCoro::Task<bool> FakePrinterLink::isBluetoothOn() {
  calls.append(QStringLiteral("bluetooth"));
  co_return bluetoothOn;
}
