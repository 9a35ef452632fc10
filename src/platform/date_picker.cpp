#include "platform/date_picker.h"
#include "ui/result_relay.h"

#include <QCalendarWidget>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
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
  calendar->setMinimumSize(calendar->sizeHint().expandedTo(QSize(340, 280)));
  col->addWidget(calendar, 1);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->setObjectName(QStringLiteral("date_picker_buttons"));
  QPushButton* ok = buttons->addButton(QStringLiteral("موافق"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("إلغاء"), QDialogButtonBox::RejectRole);
  cancel->setProperty("kind", "outlined");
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
  // The arrows work at once: the day grid holds the focus.
  if (auto* grid = calendar->findChild<QTableView*>()) grid->setFocus(Qt::OtherFocusReason);
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  const int code = answer.toInt();
  if (dialog) dialog->deleteLater();
  if (code != QDialog::Accepted || !picked.isValid()) co_return std::nullopt;
  co_return picked;
}
