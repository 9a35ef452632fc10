#pragma once
// The instalment schedule of a sale on credit: the financed amount split into instalments that
// fall due every k days, weeks or calendar months from a first due date. No interest, no fees:
// the rows add up to the financed amount, the last row taking the rounding difference.

#include "core/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

struct InstallmentRow {
  QDateTime dueDate;  // only its date is shown and sent
  double amount = 0;  // at most two decimals

  InstallmentRow copyWith(double newAmount) const { return {dueDate, newAmount}; }
};

namespace schedule {

// "daily", "weekly"; any other key counts as "monthly".
QString normalisedType(const QString& type);
// "يومي", "أسبوعي", "شهري".
QString periodLabel(const QString& type);
// The interval field: a whole number of periods, in either kind of digits.
inline constexpr numtext::NumberRule kIntervalRule = {.whole = true, .min = 1, .max = 1000};
// The last day the due-date picker offers: no instalment may fall after it.
QDate lastDueDay();
// The interval field as a number of periods: empty gives 1; what breaks kIntervalRule gives none.
std::optional<int> periodCount(const QString& intervalText);
int daysInMonth(int year, int month);
// k periods after `start`. Days and weeks are counted on the local calendar, so a due date keeps
// its day across a daylight-saving change; months keep the day, clamped to the month's end, and
// the hour and minute (seconds dropped). k below 1 gives `start` unchanged.
QDateTime addPeriod(const QDateTime& start, int k, const QString& type);
// 2025-03-09.
QString fmtDate(const QDateTime& date);
QString fmtDate(const QDate& date);
// Two decimals from the exact binary value, ties away from zero, read back as a number.
double r2(double value);

struct Settings {
  QString type = QStringLiteral("monthly");
  QString intervalText = QStringLiteral("1");
  int count = 2;
  QDateTime firstDueDate;  // null: 30 days from `now`
};
// The rows for `financed`; empty when it is not above 0, when the interval does not read, or when
// the last instalment would fall after lastDueDay(). Every row is counted from the start, never
// from the row before it.
std::vector<InstallmentRow> build(double financed, const Settings& settings, const QDateTime& now);
// Why the interval cannot make a schedule, for its field ("" when it can).
QString intervalProblem(const Settings& settings, const QDateTime& now);

}  // namespace schedule
