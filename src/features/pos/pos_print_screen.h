#pragma once
// The receipt of one saved counter sale as a preview, printed on the saved printer on demand.
// Its font and alignment are those of the print settings, which it can open.

#include "core/json.h"
#include "services/print_settings.h"
#include "services/receipt_renderer.h"
#include "ui/print_screen_frame.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

class PosPrintScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosPrintScreen(qint64 saleId, QWidget* parent = nullptr);

  QCoro::Task<> _initAll();
  QCoro::Task<> _printNow() { return m_frame->printNow(); }

  // The receipt's lines. Throws PrintFailure when the business has no name at all.
  static ReceiptDocument document(const Json& sale, const Json& business, const QString& font, ReceiptAlign align);
  int widthPx() const { return m_settings.widthDots(); }

  bool loading() const { return m_frame->loading(); }
  bool printing() const { return m_frame->printing(); }
  bool connected() const { return m_frame->connected(); }
  const QByteArray& preview() const { return m_frame->preview(); }
  QPushButton* printButton() const { return m_frame->printButton(); }
  const QString& fontFamily() const { return m_settings.fontFamily; }

 private:
  QCoro::Task<> startUp();
  QCoro::Task<> _loadStoreData();
  QCoro::Task<> _loadPosSale();
  QCoro::Task<> _generateInvoiceImage();
  void redraw();

  qint64 m_saleId;
  std::optional<Json> m_sale;
  std::optional<Json> m_business;
  PrintSettings m_settings;

  PrintScreenFrame* m_frame;
  QLabel* m_title;
  PrintChip* m_chip;
};
