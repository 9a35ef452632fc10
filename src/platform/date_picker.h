#pragma once
// A calendar dialog for picking one day. It is Arabic on every screen: month and day names,
// digits, "تم" and "إلغاء". Keyboard: the arrows move the day (right is the day before, as the
// week runs right to left), Page Up / Page Down the month, Enter picks, Escape cancels.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QLocale>
#include <optional>

class QWidget;

// Opens on `initial` within [first, last]; resolves with the picked day, or none when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last);

// Older callers still name a locale; the picker is Arabic whatever they pass.
inline QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last,
                                                  const QLocale&) {
  return pickDate(context, initial, first, last);
}
