#pragma once
// The calendar the ui pieces open to pick a day. The dialog itself is a platform device
// (platform/date_picker.h); it installs itself here, so ui code reaches it without including
// a layer above its own.

#include <QCoro/QCoroTask>
#include <QDate>
#include <functional>
#include <optional>

class QWidget;

using DayPicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial, QDate first, QDate last)>;

void setDayPicker(DayPicker picker);

// The days a picker offers: 1 January `yearsBefore` years back to 1 January `yearsAfter` years on,
// so the range moves with today; widened to take in `shown` (a stored date outside it stays
// pickable).
struct DayRange {
  QDate first;
  QDate last;
};
DayRange daysAround(QDate today, int yearsBefore, int yearsAfter, QDate shown = {});

// Opens the installed calendar on `initial` within [first, last]; resolves with the picked day,
// or none when cancelled or when no calendar is installed.
QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, QDate initial, QDate first, QDate last);
