/*
 * Decides whether a print job may start and passes accepted jobs to the printer link. mayStart()
 * picks its question by comparing the caller's document key with the one write() stored last. That
 * key is shared by all print paths, so a job written to the link directly would leave the
 * comparison out of date.
 */
#include "services/print_jobs.h"

#include "ui/ui_components.h"

namespace {
const QString kReprintTitle = QStringLiteral("إعادة الطباعة");
const QString kReprintQuestion =
    QStringLiteral("قد تكون الطابعة ما زالت تطبع المستند السابق. إرساله مرة أخرى قد يطبعه مرتين.");
const QString kReprintConfirm = QStringLiteral("طباعة مرة أخرى");
const QString kNewJobTitle = QStringLiteral("طباعة مستند جديد");
const QString kNewJobQuestion =
    QStringLiteral("قد تكون الطابعة ما زالت تطبع المستند السابق. إذا أرسلت هذا المستند الآن فسيُطبع بعد أن تنتهي منه.");
const QString kNewJobConfirm = QStringLiteral("طباعة");

// The document of the last job handed to the link, for the run.
QString& lastDocument() {
  static QString document;
  return document;
}
}  // namespace

// The prefix keeps equal ids of different kinds apart: sale 7 is "sale:7", order 7 is "order:7".
QString PrintJobs::saleDocument(qint64 saleId) { return QStringLiteral("sale:%1").arg(saleId); }
QString PrintJobs::orderDocument(qint64 orderId) { return QStringLiteral("order:%1").arg(orderId); }
QString PrintJobs::statementDocument(qint64 partyId) { return QStringLiteral("statement:%1").arg(partyId); }

QCoro::Task<bool> PrintJobs::mayStart(QPointer<QWidget> askOn, QString document) {
  if (!PrinterLink::instance().mayStillPrint()) co_return true;
  if (!askOn) co_return false;
  // An empty key never counts as a repeat, even after another empty one, so it gets the new
  // document's question.
  const bool same = !document.isEmpty() && document == lastDocument();
  QCoro::Task<std::optional<bool>> asking =
      same ? showConfirmDialog(askOn, kReprintTitle, kReprintQuestion, kReprintConfirm)
           : showConfirmDialog(askOn, kNewJobTitle, kNewJobQuestion, kNewJobConfirm);
  const std::optional<bool> answer = co_await std::move(asking);
  co_return answer.value_or(false);
}

QCoro::Task<PrinterLink::WriteEnd> PrintJobs::write(QByteArray job, QString document) {
  // Stored before the write is awaited, so a question asked during a long send already compares
  // with this job. It stays stored when the write fails.
  lastDocument() = std::move(document);
  co_return co_await PrinterLink::instance().write(std::move(job));
}
