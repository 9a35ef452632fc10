#pragma once
// The receipt of one saved counter sale as a preview, printed on the saved printer on demand.
// Its font and alignment are those of the print settings, which it can open.

#include "core/json.h"
#include "services/receipt_renderer.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class PageAppBar;

class PosPrintScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosPrintScreen(qint64 saleId, QWidget* parent = nullptr);

  QCoro::Task<> _initAll();
  QCoro::Task<> _printNow();

  // The receipt's lines. Throws PrintFailure when the business has no name at all.
  static ReceiptDocument document(const Json& sale, const Json& business, const QString& font, ReceiptAlign align);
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
  QCoro::Task<> _loadStoreData();
  QCoro::Task<> _loadPosSale();
  void _generateInvoiceImage();
  QCoro::Task<> _autoConnect();
  QCoro::Task<> openSettings();
  void redraw();
  void placePrintButton();

  qint64 m_saleId;
  bool m_loading = true;
  bool m_printing = false;
  bool m_connected = false;
  std::optional<Json> m_sale;
  std::optional<Json> m_business;
  QByteArray m_preview;
  std::optional<QString> m_printerAddress;
  std::optional<QString> m_printerName;
  QString m_paperSize = QStringLiteral("58mm");
  QString m_fontFamily = QStringLiteral("Tajawal");
  ReceiptAlign m_align = ReceiptAlign::Right;

  PageAppBar* m_bar;
  QStackedWidget* m_body;
  QLabel* m_title;
  QLabel* m_chip;
  QLabel* m_previewLabel;
  QPushButton* m_printButton;
};
