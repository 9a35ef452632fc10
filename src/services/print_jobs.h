#pragma once
// The saved printer's jobs, whichever path sends them: the sale, order and statement print
// screens, the counter's silent sale print and the order entry's silent order print. Whether an
// earlier job may still be printing is the link's to tell (it outlives every screen); each path
// asks here before a new job and writes here, so the question knows what went last.

#include "platform/printer_link.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class PrintJobs final {
 public:
  PrintJobs() = delete;

  // What a job prints, one key whatever the path: the counter's silent receipt of a sale and the
  // sale's print screen print the same sale.
  static QString saleDocument(qint64 saleId);
  static QString orderDocument(qint64 orderId);
  static QString statementDocument(qint64 partyId);

  // Whether a job of `document` may go now. true at once while no earlier job may still be
  // printing; otherwise asks on `askOn`: "إعادة الطباعة" when the earlier job was the same
  // document (it may print twice), a new document's question when it was another. A dismissed
  // question, or no screen left to ask on, is no.
  static QCoro::Task<bool> mayStart(QPointer<QWidget> askOn, QString document);
  // Writes `job` through the link as the job of `document`.
  static QCoro::Task<PrinterLink::WriteEnd> write(QByteArray job, QString document);
};
