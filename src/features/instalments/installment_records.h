#pragma once
// Reading rules of the instalment records: ids, counts, the paid flag and the display status of
// one instalment.

#include "core/json.h"

#include <QDate>
#include <QString>

namespace instalrec {
// A row id: the value's text form read as a whole number, 0 when that fails (12.5 and 5.0 give 0).
qint64 rowId(const Json& value);
// A count: a number's whole part (7.9 gives 7), else the text read as a whole number, else 0.
qint64 count(const Json& value);
// Paid only when the value is the number 1 (1 or 1.0; true and "1" are not).
bool isPaid(const Json& value);
// Text of a value, `missing` when absent or null.
QString text(const Json& value, const QString& missing = QStringLiteral("-"));
// Two decimals of a lenient number.
QString money(const Json& value);
}  // namespace instalrec

enum class InstallmentStatus { Paid, Overdue, Unpaid };

// From `is_paid` and `due_date` (an ISO date or date-time); overdue when its moment is before
// `today`'s local midnight.
InstallmentStatus installmentStatus(const Json& isPaid, const QString& dueDate, const QDate& today);
QString statusLabel(InstallmentStatus s);
