#pragma once
// A party's account statement: balance, each invoice with the collections made against it and
// the collections without invoice, drawn as one long receipt and printed on the saved printer.

#include "core/json.h"
#include "services/receipt_renderer.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class PageAppBar;

// How the statement answer reads and groups.
namespace DueStatement {
// Upper case, "-" and spaces removed, trimmed; absent gives "". Throws PrintFailure when the
// number is neither text nor absent.
QString normalize(const Json& invoiceNumber);
// The part of a "date time" text before its first space.
QString datePart(const Json& value);
// The statement's lines. Throws PrintFailure when a list or an invoice number has the wrong form.
ReceiptDocument document(const Json& statement, const Json& business, const QString& font, ReceiptAlign align);
}  // namespace DueStatement

class DueStatementPrintScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DueStatementPrintScreen(qint64 partyId, QWidget* parent = nullptr);

  QCoro::Task<> _initAll();
  QCoro::Task<> _printNow();
  int widthPx() const { return m_paperSize == QLatin1String("80mm") ? 576 : 384; }

  bool loading() const { return m_loading; }
  bool printing() const { return m_printing; }
  bool connected() const { return m_connected; }
  const QByteArray& preview() const { return m_preview; }
  QPushButton* printButton() const { return m_printButton; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void _loadSettings();
  QCoro::Task<> _loadBusiness();
  QCoro::Task<> _loadStatement();
  void _generateStatementImage();
  QCoro::Task<> _autoConnect();
  void _toast(const QString& message);
  void redraw();
  void placePrintButton();

  qint64 m_partyId;
  bool m_loading = true;
  bool m_printing = false;
  bool m_connected = false;
  std::optional<Json> m_statement;
  std::optional<Json> m_party;
  std::optional<Json> m_business;
  QByteArray m_preview;
  std::optional<QString> m_printerAddress;
  std::optional<QString> m_printerName;
  QString m_paperSize = QStringLiteral("58mm");
  QString m_fontFamily = QStringLiteral("Tajawal");
  QString m_alignKey = QStringLiteral("right");

  PageAppBar* m_bar;
  QStackedWidget* m_body;
  QLabel* m_partyName;
  QLabel* m_chip;
  QLabel* m_size;
  QStackedWidget* m_previewStack;
  QLabel* m_previewLabel;
  QPushButton* m_printButton;
};
