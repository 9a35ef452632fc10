#include "platform/date_picker.h"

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
  dialog->setAttribute(Qt::WA_DeleteOnClose);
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
  const int code = co_await qCoro(dialog.data(), &QDialog::finished);
  if (code != QDialog::Accepted || !picked.isValid()) co_return std::nullopt;
  co_return picked;
}
