/*
 * Shows Qt's print dialog without blocking and reports the choice through a callback. One
 * replaceable instance serves the process, built on first use.
 */
#include "platform/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {
std::unique_ptr<PrintDialog>& dialogSlot() {
  static std::unique_ptr<PrintDialog> dialog;
  return dialog;
}
}  // namespace

PrintDialog& PrintDialog::instance() {
  if (!dialogSlot()) dialogSlot() = std::make_unique<DesktopPrintDialog>();
  return *dialogSlot();
}

void PrintDialog::setInstance(std::unique_ptr<PrintDialog> dialog) { dialogSlot() = std::move(dialog); }

QObject* DesktopPrintDialog::open(QWidget* context, std::shared_ptr<QPrinter> printer, const QString& title,
                                  std::function<void(bool chosen)> done) {
  auto* dialog = new QPrintDialog(printer.get(), context);
  // The dialog writes into the printer for as long as it lives.
  QObject::connect(dialog, &QObject::destroyed, [keep = std::move(printer)] {});
  // Closing deletes the dialog, and that releases the share of the printer held by the connection
  // above.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  // With `context` as receiver, the connection ends when it is destroyed, so `done` is not called
  // afterwards.
  QObject::connect(dialog, &QDialog::finished, context,
                   [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
  dialog->open();
  return dialog;
}
