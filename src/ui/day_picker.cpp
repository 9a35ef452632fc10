/*
 * Keeps one calendar function for the whole program, which setDayPicker() replaces and pickDay()
 * calls, and works out the range of days to offer.
 */
#include "ui/day_picker.h"

#include <algorithm>

namespace {
DayPicker& installedDayPicker() {
  static DayPicker picker;
  return picker;
}
}  // namespace

void setDayPicker(DayPicker picker) { installedDayPicker() = std::move(picker); }

QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, QDate initial, QDate first, QDate last) {
  const DayPicker& picker = installedDayPicker();
  // pickDay() is no coroutine itself, so a small one supplies the finished task that holds no day.
  if (!picker) return []() -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; }();
  return picker(context, initial, first, last);
}

DayRange daysAround(QDate today, int yearsBefore, int yearsAfter, QDate shown) {
  DayRange range{QDate(today.year() - yearsBefore, 1, 1), QDate(today.year() + yearsAfter, 1, 1)};
  // With a range from 2021-01-01, a shown 2019-03-04 becomes the first day.
  if (shown.isValid()) {
    range.first = std::min(range.first, shown);
    range.last = std::max(range.last, shown);
  }
  return range;
}
