#pragma once
// A printable receipt page that the server builds, shown inside the app under its own bar. The
// bar's print action and the page's own window.print() both open the desktop's print dialog.
// While the engine prints, every way out waits for the print to end; a page closed anyway (its
// window destroyed) leaves the print to finish on its own.

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

class QLabel;
class QPrinter;
class QToolButton;
class AppBar;
class LeaveGuard;

class InvoicePrintWebView final : public QWidget {
  Q_OBJECT
 public:
  explicit InvoicePrintWebView(const QString& printUrl, QWidget* parent = nullptr);
  ~InvoicePrintWebView() override;

  // Only http(s) pages with a host are opened; anything else (file:, javascript:, data:, junk)
  // is refused and the page says so.
  static bool isLoadable(const QUrl& url);

public Q_SLOTS:
  // Opens the print dialog for the loaded page; ignored while a print is under way.
  void printPage();

 public:
  // Prints the loaded page on a printer already set up (what the dialog's choice does); false
  // when nothing is loaded or a print is under way.
  bool printOn(std::shared_ptr<QPrinter> printer);

 public:

  const QString& printUrl() const { return m_printUrl; }
  QWidget* view() const { return m_view; }
  QLabel* notice() const { return m_notice; }
  QToolButton* printAction() const { return m_printAction; }
  // From the dialog's opening to the engine's end of the print.
  bool printing() const { return m_printer != nullptr; }

 private Q_SLOTS:
  void printFinished(bool ok);

 private:
  void updateAction();

  const QString m_printUrl;
  AppBar* m_bar;
  QToolButton* m_printAction;
  QWidget* m_view = nullptr;
  QLabel* m_notice;
  bool m_loaded = false;
  // The printer of the print under way; the engine paints into it until printFinished, and the
  // view holds a share of it until then.
  std::shared_ptr<QPrinter> m_printer;
  QPointer<QObject> m_dialog;  // the print dialog while it is open
  bool m_enginePrinting = false;
  LeaveGuard* m_guard = nullptr;
};
