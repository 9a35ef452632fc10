#include "platform/date_picker.h"
#include "ui/result_relay.h"

#include <QCalendarWidget>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last,
                                           QLocale locale) {
  QWidget* parent = context ? context->window() : nullptr;
  QPointer<QDialog> dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("date_picker_dialog"));
  // Not deleted on close: the awaited finished() is delivered queued through the dialog, and a
  // dialog already deleted would never deliver it. It is deleted once the result is in.
  dialog->setLocale(locale);
  dialog->setLayoutDirection(locale.textDirection());
  dialog->setWindowTitle(locale.language() == QLocale::Arabic ? QStringLiteral("اختر التاريخ")
                                                               : QStringLiteral("Select date"));
  auto* col = new QVBoxLayout(dialog);
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setLocale(locale);
  calendar->setMinimumDate(first);
  calendar->setMaximumDate(last);
  calendar->setSelectedDate(std::clamp(initial, first, last));
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setGridVisible(true);
  col->addWidget(calendar);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  if (locale.language() == QLocale::Arabic) {
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("إلغاء"));
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
  QDate picked;
  QObject::connect(dialog, &QDialog::accepted, dialog, [&picked, calendar] { picked = calendar->selectedDate(); });
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  const int code = answer.toInt();
  if (dialog) dialog->deleteLater();
  if (code != QDialog::Accepted || !picked.isValid()) co_return std::nullopt;
  co_return picked;
}
