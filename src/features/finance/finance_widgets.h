#pragma once
// Small pieces the finance screens share: a click on any widget, the filter card's inputs, pills.

#include "ui/day_picker.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QLayout;
class QLineEdit;
class QFrame;
class QWidget;

namespace finance {

// Runs `run` when `target` is clicked (pressed and released with the left button).
void onClick(QWidget* target, std::function<void()> run);

// The white filter card (1 px border, radius 14) around `layout`.
QFrame* filterCard(QLayout* layout);
// A search input with a leading search icon and a trailing submit mark; Enter submits too.
QLineEdit* searchInput(const QString& hint, const QString& submitTip, std::function<void()> submit,
                       const QString& submitIcon = QStringLiteral("done"));
// A read-only input with a calendar icon; a click runs `pick`.
QLineEdit* dateInput(const QString& label, std::function<void()> pick);
// The days the money date pickers offer: 1 January six years back to 1 January four years on, so
// the range moves with today; widened to take in `shown` (a stored date outside it stays pickable).
DayRange moneyDays(QDate today, QDate shown = {});
// A rounded pill: the text in `color` on the colour at 10 % with a border at 22 %.
QLabel* pill(const QString& text, const QColor& color);
// "label: value" on one line, the label bold; the value extra bold when `strong`.
QWidget* infoLine(const QString& label, const QString& value, bool strong = false);

}  // namespace finance
