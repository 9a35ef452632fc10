#pragma once
// A party's account statement: balance, each invoice with the collections made against it and
// the collections without invoice, drawn as one long receipt and printed on the saved printer.

#include "core/json.h"
#include "services/print_settings.h"
#include "services/receipt_renderer.h"
#include "ui/print_screen_frame.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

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
  QCoro::Task<> _printNow() { return m_frame->printNow(); }
  int widthPx() const { return m_settings.widthDots(); }

  bool loading() const { return m_frame->loading(); }
  bool printing() const { return m_frame->printing(); }
  bool connected() const { return m_frame->connected(); }
  const QByteArray& preview() const { return m_frame->preview(); }
  bool hasPreview() const { return m_frame->hasPreview(); }
  const PrintPicture& picture() const { return m_frame->picture(); }
  QPushButton* printButton() const { return m_frame->printButton(); }

 private:
  QCoro::Task<> startUp();
  QCoro::Task<> _loadBusiness();
  QCoro::Task<> _loadStatement();
  QCoro::Task<> _generateStatementImage();
  void _toast(const QString& message) { m_frame->toast(message); }
  void redraw();

  qint64 m_partyId;
  std::optional<Json> m_statement;
  std::optional<Json> m_party;
  std::optional<Json> m_business;
  PrintSettings m_settings;

  PrintScreenFrame* m_frame;
  QLabel* m_partyName;
  PrintChip* m_chip;
  QLabel* m_size;
};
