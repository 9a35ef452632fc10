#include "platform/date_picker.h"
#include "ui/day_picker.h"
#include "ui/icons.h"
#include "ui/result_relay.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last) {
  const QLocale arabic(QLocale::Arabic);
  QWidget* parent = context ? context->window() : nullptr;
  QPointer<QDialog> dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("date_picker_dialog"));
  // Not deleted on close: the awaited finished() is delivered queued through the dialog, and a
  // dialog already deleted would never deliver it. It is deleted once the result is in.
  dialog->setLocale(arabic);
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setWindowTitle(QStringLiteral("اختر التاريخ"));
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(14, 14, 14, 12);
  col->setSpacing(12);
  // The dialog grows with its content and never below it: the last week row and the buttons
  // always show.
  col->setSizeConstraint(QLayout::SetMinimumSize);
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setObjectName(QStringLiteral("date_picker_calendar"));
  calendar->setLocale(arabic);
  calendar->setMinimumDate(first);
  calendar->setMaximumDate(last);
  calendar->setSelectedDate(std::clamp(initial, first, last));
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendar->setGridVisible(true);
  // The week's days off in the locale's colour of warning, the working days plain.
  const QList<Qt::DayOfWeek> working = arabic.weekdays();
  for (int d = Qt::Monday; d <= Qt::Sunday; ++d) {
    QTextCharFormat format = calendar->weekdayTextFormat(Qt::DayOfWeek(d));
    format.setForeground(working.contains(Qt::DayOfWeek(d)) ? Palette::text : Palette::danger);
    calendar->setWeekdayTextFormat(Qt::DayOfWeek(d), format);
  }

  calendar->setMinimumSize(calendar->sizeHint().expandedTo(QSize(340, 280)));
  col->addWidget(calendar, 1);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->setObjectName(QStringLiteral("date_picker_buttons"));
  auto* ok = new QPushButton(QStringLiteral("تم"));
  auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
  cancel->setProperty("kind", "outlined");
  for (QPushButton* b : {ok, cancel}) b->setMinimumWidth(96);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  // Enter belongs to the day grid (it picks the day shown); the buttons take it only when focused.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  col->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // A double click or Enter on a day picks it.
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
  QDate picked;
  QObject::connect(dialog, &QDialog::accepted, dialog, [&picked, calendar] { picked = calendar->selectedDate(); });
  dialog->open();
  // The month arrows point the way the months run, right to left (set once shown: the calendar
  // puts the style's own arrows back as it is polished).
  if (auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
    previous->setIcon(appIcon(QStringLiteral("chevron_right"), Palette::text));
  if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
    next->setIcon(appIcon(QStringLiteral("chevron_left"), Palette::text));
  // The arrows work at once: the day grid holds the focus.
  if (auto* grid = calendar->findChild<QTableView*>()) grid->setFocus(Qt::OtherFocusReason);
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  const int code = answer.toInt();
  if (dialog) dialog->deleteLater();
  if (code != QDialog::Accepted || !picked.isValid()) co_return std::nullopt;
  co_return picked;
}

// The ui pieces open this calendar through ui/day_picker.h. Installed as the program loads: every
// binary that links the features links this file, as they call pickDate too.
namespace {
const bool kDatePickerInstalled = [] {
  setDayPicker([](QWidget* context, QDate initial, QDate first, QDate last) { return pickDate(context, initial, first, last); });
  return true;
}();
}  // namespace
