// The instalment schedule: amounts that add up to the financed amount, due dates counted from
// the first due date on the local calendar, and the interval read from what was typed.

#include "features/instalments/installment_schedule.h"
#include "support/test_main.h"

#include <QTimeZone>
#include <ctime>

namespace {

// No time zone is passed, so Qt reads these parts as local time in whatever zone the process has
// when the value is used.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The interval stays a string here, because reading the typed text is part of what is under test.
schedule::Settings settings(const QString& type, const QString& interval, int count, const QDateTime& first) {
  schedule::Settings s;
  s.type = type;
  s.intervalText = interval;
  s.count = count;
  s.firstDueDate = first;
  return s;
}

// Comparing text with two decimals keeps binary noise in the doubles from failing a match, and a
// failure prints readable amounts.
QStringList amounts(const std::vector<InstallmentRow>& rows) {
  QStringList out;
  for (const InstallmentRow& r : rows) out << QString::number(r.amount, 'f', 2);
  return out;
}

QStringList dates(const std::vector<InstallmentRow>& rows) {
  QStringList out;
  for (const InstallmentRow& r : rows) out << schedule::fmtDate(r.dueDate);
  return out;
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Most tests call schedule::build with a fixed "now", so results do not depend on the
// day they run. One test changes the process time zone, which initTestCase and cleanup save and
// restore around it.
class ScheduleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void amountsAddUp_data() {
    QTest::addColumn<double>("financed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    // Each row but the last gets the rounded share, and the last takes what is left: 1000 / 3
    // gives 333.33 twice, then 1000 - 666.66 = 333.34.
    QTest::newRow("1000 in 3: last row above") << 1000.0 << 3 << QStringList{"333.33", "333.33", "333.34"};
    QTest::newRow("200 in 3: last row below") << 200.0 << 3 << QStringList{"66.67", "66.67", "66.66"};
    QTest::newRow("1000 in 7") << 1000.0 << 7
                               << QStringList{"142.86", "142.86", "142.86", "142.86", "142.86", "142.86", "142.84"};
    // 99.99 / 2 is 49.995 on paper, but the double falls just under it and rounds down to 49.99,
    // leaving 50.00 for the last row.
    QTest::newRow("99.99 in 2: half-cent below the tie") << 99.99 << 2 << QStringList{"49.99", "50.00"};
    QTest::newRow("0.01 in 3") << 0.01 << 3 << QStringList{"0.00", "0.00", "0.01"};
    QTest::newRow("count 1 holds everything") << 1234.567 << 1 << QStringList{"1234.57"};
    QTest::newRow("nothing financed") << 0.0 << 3 << QStringList{};
    QTest::newRow("negative financed") << -5.0 << 3 << QStringList{};
  }
  void amountsAddUp() {
    QFETCH(double, financed);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    const auto rows = schedule::build(financed, settings("monthly", "1", count, local(2025, 1, 15)), local(2025, 1, 1));
    QCOMPARE(amounts(rows), expected);
    double sum = 0;
    for (const InstallmentRow& r : rows) sum += r.amount;
    // A zero or negative amount gives no rows, so there is no sum to match; -5 would be compared
    // with 0. Both sides are rounded because 1234.567 is paid as 1234.57.
    if (!rows.empty()) QCOMPARE(schedule::r2(sum), schedule::r2(financed));
  }

  void dueDates_data() {
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    // Every month is counted from the first date, not from the row before. Stepping on from 28
    // February would give 28 March instead of 31 March.
    QTest::newRow("month ends from the 31st") << local(2025, 1, 31, 10, 15, 42) << "monthly" << "1" << 5
                                             << QStringList{"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31"};
    QTest::newRow("leap February") << local(2024, 1, 31) << "monthly" << "1" << 2 << QStringList{"2024-01-31", "2024-02-29"};
    QTest::newRow("from the 30th, every 2 months") << local(2025, 11, 30) << "monthly" << "2" << 3
                                                   << QStringList{"2025-11-30", "2026-01-30", "2026-03-30"};
    QTest::newRow("from the 29th into February") << local(2025, 1, 29) << "monthly" << "1" << 3
                                                 << QStringList{"2025-01-29", "2025-02-28", "2025-03-29"};
    QTest::newRow("29 February, yearly") << local(2024, 2, 29) << "monthly" << "12" << 3
                                         << QStringList{"2024-02-29", "2025-02-28", "2026-02-28"};
    QTest::newRow("weekly by 2") << local(2025, 3, 15) << "weekly" << "2" << 3
                                 << QStringList{"2025-03-15", "2025-03-29", "2025-04-12"};
    QTest::newRow("daily by 10") << local(2025, 1, 25) << "daily" << "10" << 3
                                 << QStringList{"2025-01-25", "2025-02-04", "2025-02-14"};
    QTest::newRow("unknown type counts as monthly") << local(2025, 1, 31) << "yearly" << "1" << 2
                                                    << QStringList{"2025-01-31", "2025-02-28"};
    QTest::newRow("interval with blanks") << local(2025, 1, 1) << "daily" << " 3 " << 2 << QStringList{"2025-01-01", "2025-01-04"};
    QTest::newRow("arabic-indic interval") << local(2025, 1, 1) << "daily" << QStringLiteral("٣") << 2
                                           << QStringList{"2025-01-01", "2025-01-04"};
    QTest::newRow("empty interval reads 1") << local(2025, 1, 1) << "daily" << "" << 2 << QStringList{"2025-01-01", "2025-01-02"};
    // An interval that does not read, or dates past the picker's last day: no schedule at all.
    for (const char* odd : {"0", "-3", "2.5", "abc", "1e2", "99999"}) {
      QTest::newRow(qPrintable(QStringLiteral("interval '%1' makes none").arg(odd)))
          << local(2025, 1, 1) << "daily" << odd << 2 << QStringList{};
    }
    // The last row is 23 steps of 100 months after the first, 2300 months in all, which lands in
    // 2216. One date out of range drops the whole schedule, not just the late rows.
    QTest::newRow("last instalment past 2100") << local(2025, 1, 1) << "monthly" << "100" << 24 << QStringList{};
    // The limit is inclusive: 2100-12-31 itself is still accepted.
    QTest::newRow("last instalment on the last day") << local(2100, 10, 31) << "monthly" << "2" << 2
                                                     << QStringList{"2100-10-31", "2100-12-31"};
  }
  void dueDates() {
    QFETCH(QDateTime, first);
    QFETCH(QString, type);
    QFETCH(QString, interval);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    // "Now" lies years before every first date, so a schedule wrongly counted from it would show
    // up in the dates.
    const auto rows = schedule::build(300, settings(type, interval, count, first), local(2020, 1, 1));
    QCOMPARE(dates(rows), expected);
  }

  // An empty string means the interval is usable. The messages are compared word for word, so
  // rewording one means changing it here too.
  void intervalProblems() {
    const QDateTime now = local(2025, 1, 1);
    QCOMPARE(schedule::intervalProblem(settings("monthly", "12", 24, now), now), QString());
    QCOMPARE(schedule::intervalProblem(settings("monthly", "abc", 2, now), now), QStringLiteral("رقم غير صحيح"));
    QCOMPARE(schedule::intervalProblem(settings("daily", "0", 2, now), now), QStringLiteral("أقل قيمة مسموحة 1"));
    QCOMPARE(schedule::intervalProblem(settings("monthly", "100", 24, now), now), QStringLiteral("آخر قسط يقع بعد 2100-12-31"));
  }

  // Only the first row is the given moment unchanged, 10:15:42; the next keeps hour and minute but
  // has its seconds set to zero.
  void firstRowKeepsItsTimeLaterMonthsDropSeconds() {
    const QDateTime first = local(2025, 1, 31, 10, 15, 42);
    const auto rows = schedule::build(100, settings("monthly", "1", 3, first), first);
    QCOMPARE(rows[0].dueDate, first);
    QCOMPARE(rows[1].dueDate, local(2025, 2, 28, 10, 15, 0));
  }

  // A default QDateTime is invalid and stands for "no date chosen"; 1 June plus 30 days is 1 July.
  void noFirstDueDateCountsThirtyDaysFromNow() {
    const QDateTime now = local(2025, 6, 1, 9, 0);
    const auto rows = schedule::build(100, settings("monthly", "1", 1, QDateTime()), now);
    QCOMPARE(schedule::fmtDate(rows[0].dueDate), QStringLiteral("2025-07-01"));
  }

  // Days and weeks are calendar steps: across a clock change a midnight due date keeps its day.
  void daylightSavingChange_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    // The night clocks go back makes 2 November 25 hours long. Adding 48 hours to midnight on 1
    // November would end at 23:00 on 2 November, repeating that day.
    QTest::newRow("daily over the autumn change") << QDate(2025, 11, 1) << "daily"
                                                  << QStringList{"2025-11-01", "2025-11-02", "2025-11-03"};
    QTest::newRow("weekly over the autumn change") << QDate(2025, 10, 26) << "weekly"
                                                   << QStringList{"2025-10-26", "2025-11-02", "2025-11-09"};
    QTest::newRow("daily over the spring change") << QDate(2025, 3, 8) << "daily"
                                                  << QStringList{"2025-03-08", "2025-03-09", "2025-03-10"};
  }
  void daylightSavingChange() {
    QFETCH(QDate, first);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    // The zone must be in place before the first QDateTime is built, and tzset makes the C library
    // read the new value.
    qputenv("TZ", "America/New_York");
    tzset();
    const QDateTime start(first, QTime(0, 0));
    // Proves the zone took effect: the first and last rows, two steps apart, must have different
    // UTC offsets. Otherwise the test would pass without crossing a clock change.
    QCOMPARE(start.offsetFromUtc() != start.addDays(type == QLatin1String("daily") ? 2 : 14).offsetFromUtc(), true);
    const auto rows = schedule::build(90, settings(type, "1", 3, start), start);
    QCOMPARE(dates(rows), expected);
    // The date alone would miss the spring case, where fixed 24-hour steps reach the right day but
    // at 01:00.
    for (const InstallmentRow& r : rows) QCOMPARE(r.dueDate.time(), QTime(0, 0));
  }

  void fmtDatePadsMonthAndDay() {
    QCOMPARE(schedule::fmtDate(QDate(2025, 3, 9)), QStringLiteral("2025-03-09"));
    // Only month and day are padded; a year below 1000 keeps its three digits.
    QCOMPARE(schedule::fmtDate(QDate(987, 12, 31)), QStringLiteral("987-12-31"));
  }

  void initTestCase() { m_oldTz = qgetenv("TZ"); }
  // Runs after every test and every data row, even a failed one. QCOMPARE returns early on
  // failure, so restoring the zone at the end of the test itself could be skipped.
  void cleanup() {
    if (m_oldTz.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", m_oldTz);
    tzset();
  }

 private:
  QByteArray m_oldTz;
};

KESTROVA_TEST(ScheduleTest)
#include "schedule_test.moc"
