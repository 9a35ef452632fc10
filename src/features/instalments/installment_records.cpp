/*
 * Turns loosely typed values of instalment records into ids, counts, flags and display text, and
 * works out the status of an instalment from its paid flag and due date.
 */
#include "features/instalments/installment_records.h"

#include <QDateTime>
#include <QTimeZone>

namespace instalrec {

qint64 rowId(const Json& value) { return lenient::idFromText(value).value_or(0); }

qint64 count(const Json& value) { return lenient::integerOrZero(value); }

bool isPaid(const Json& value) { return lenient::flag(value); }

QString text(const Json& value, const QString& missing) { return value.is_null() ? missing : json::text(value); }

QString money(const Json& value) { return numtext::money2(lenient::number(value)); }

}  // namespace instalrec

// The paid flag wins over the date. Due 2025-03-14 is unpaid all through that day and overdue from
// the 15th; a date that does not read counts as unpaid.
InstallmentStatus installmentStatus(const Json& isPaid, const QString& dueDate, const QDate& today) {
  if (instalrec::isPaid(isPaid)) return InstallmentStatus::Paid;
  const QString d = dueDate.trimmed();
  QDateTime due;
  const QDate dateOnly = QDate::fromString(d, Qt::ISODate);
  // The length test matters because Qt can also read a day from the front of a longer date-time,
  // whose time would then be lost.
  if (dateOnly.isValid() && d.size() == 10) due = QDateTime(dateOnly, QTime(0, 0));
  else due = QDateTime::fromString(d, Qt::ISODateWithMs);
  if (!due.isValid()) due = QDateTime::fromString(d, Qt::ISODate);
  if (due.isValid() && due < QDateTime(today, QTime(0, 0))) return InstallmentStatus::Overdue;
  return InstallmentStatus::Unpaid;
}

QString statusLabel(InstallmentStatus s) {
  switch (s) {
    case InstallmentStatus::Paid: return QStringLiteral("مدفوع");
    case InstallmentStatus::Overdue: return QStringLiteral("متأخر");
    case InstallmentStatus::Unpaid: return QStringLiteral("غير مدفوع");
  }
  return {};
}
