/*
 * Splits a financed amount into dated rows. build() first has the interval checked by
 * periodCount() and intervalProblem(), then dates each row with addPeriod() and rounds its share
 * with r2(). Both the check and the rows take their start from startOf(), so they agree on the
 * last due date as long as they get the same `now`.
 */
#include "features/instalments/installment_schedule.h"

#include "core/json.h"

#include <algorithm>

namespace schedule {

QString normalisedType(const QString& type) {
  if (type == QLatin1String("daily") || type == QLatin1String("weekly")) return type;
  return QStringLiteral("monthly");
}

QString periodLabel(const QString& type) {
  if (type == QLatin1String("daily")) return QStringLiteral("يومي");
  if (type == QLatin1String("weekly")) return QStringLiteral("أسبوعي");
  return QStringLiteral("شهري");
}

QDate lastDueDay() { return QDate(2100, 12, 31); }

std::optional<int> periodCount(const QString& intervalText) {
  const numtext::TypedNumber n = numtext::readTyped(intervalText, kIntervalRule);
  if (n.empty()) return 1;
  if (!n.ok()) return std::nullopt;
  // The cast cannot overflow, as the rule admits no number above 1000.
  return static_cast<int>(*n.whole);
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[std::clamp(month, 1, 12) - 1];
}

QDateTime addPeriod(const QDateTime& start, int k, const QString& type) {
  if (k < 1) return start;
  if (type == QLatin1String("daily")) return start.addDays(k);
  if (type == QLatin1String("weekly")) return start.addDays(qint64(k) * 7);
  const QDate d = start.date();
  // Months are counted from 0 so that division carries the year: November plus 3 gives 10 + 3 =
  // 13, which is one year on and month 2. January 31 plus 1 lands on February 28 or 29.
  const int m = (d.month() - 1) + k;
  const int year = d.year() + m / 12;
  const int month = m % 12 + 1;
  const int day = std::min(d.day(), daysInMonth(year, month));
  const QTime t = start.time();
  return QDateTime(QDate(year, month, day), QTime(t.hour(), t.minute(), 0), start.timeSpec());
}

QString fmtDate(const QDate& date) {
  return QString::number(date.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) +
         QLatin1Char('-') + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString fmtDate(const QDateTime& date) { return fmtDate(date.date()); }

double r2(double value) { return numtext::money2(value).toDouble(); }

namespace {
QDateTime startOf(const Settings& settings, const QDateTime& now) {
  // 2592000 seconds are 30 days of 86400.
  return settings.firstDueDate.isValid() ? settings.firstDueDate : now.addSecs(2592000);
}
}  // namespace

QString intervalProblem(const Settings& settings, const QDateTime& now) {
  const numtext::TypedNumber n = numtext::readTyped(settings.intervalText, kIntervalRule);
  if (!n.empty() && !n.ok()) return numtext::typedReason(n, kIntervalRule);
  const int every = n.ok() ? static_cast<int>(*n.whole) : 1;
  // The first row falls on the start itself, so the last lies count - 1 intervals later: 3 rows
  // every 2 months end 4 months after the start.
  const QDateTime last = addPeriod(startOf(settings, now), (std::max(1, settings.count) - 1) * every,
                                   normalisedType(settings.type));
  if (last.date() > lastDueDay()) return QStringLiteral("آخر قسط يقع بعد ") + fmtDate(lastDueDay());
  return {};
}

std::vector<InstallmentRow> build(double financed, const Settings& settings, const QDateTime& now) {
  std::vector<InstallmentRow> rows;
  // Written as a negation so that NaN is turned away along with 0 and negative amounts.
  if (!(financed > 0)) return rows;
  const std::optional<int> every = periodCount(settings.intervalText);
  if (!every || !intervalProblem(settings, now).isEmpty()) return rows;
  const QDateTime start = startOf(settings, now);
  const int n = std::max(1, settings.count);
  const double share = financed / n;
  const QString type = normalisedType(settings.type);
  rows.reserve(size_t(n));
  // Counting from the start keeps the day: January 31 is followed by February 28 and then March
  // 31, where stepping from row to row would stay on the 28th.
  for (int i = 0; i < n; ++i) rows.push_back({addPeriod(start, i * *every, type), r2(share)});
  double sum = 0;
  for (const InstallmentRow& r : rows) sum += r.amount;
  // 100 over 3 rows gives 33.33 each, 99.99 in all, so the last becomes 33.34; 200 gives 66.67
  // each, 200.01 in all, so the last becomes 66.66. Rounding the difference drops binary residue,
  // which would otherwise count as a difference.
  const double diff = r2(financed - sum);
  if (!rows.empty() && diff != 0) rows.back() = rows.back().copyWith(r2(rows.back().amount + diff));
  return rows;
}

}  // namespace schedule
