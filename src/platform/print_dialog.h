#pragma once
// The desktop's print dialog: the user picks the printer and its options for a document the
// caller then prints. Tests install a stand-in that answers at once.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

class PrintDialog {
 public:
  virtual ~PrintDialog() = default;
  // Asks, over `context`, how to print on `printer` (which the dialog sets up and keeps a share of
  // while it is open). `done` gets true when the user chose to print, false when they cancelled;
  // it is not called once `context` is gone. Answers the dialog window still open, for its opener
  // to close with itself, or nullptr when nothing stays open.
  virtual QObject* open(QWidget* context, std::shared_ptr<QPrinter> printer, const QString& title,
                        std::function<void(bool chosen)> done) = 0;

  static PrintDialog& instance();
  static void setInstance(std::unique_ptr<PrintDialog> dialog);  // nullptr restores the desktop one
};

class DesktopPrintDialog final : public PrintDialog {
 public:
  QObject* open(QWidget* context, std::shared_ptr<QPrinter> printer, const QString& title,
                std::function<void(bool chosen)> done) override;
};
