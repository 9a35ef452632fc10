#pragma once
// A calendar dialog for picking one day, shown in the locale given (the counter sale opens it
// in Arabic).

#include <QCoro/QCoroTask>
#include <QDate>
#include <QLocale>
#include <optional>

// Opens on `initial` within [first, last]; resolves with the picked day, or none when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last,
                                           QLocale locale = QLocale(QLocale::Arabic));
