#pragma once
// The receipt of one store order as a preview, printed on the saved printer on demand. It loads
// the store profile and the order itself, draws once when it opens, and takes its printer, paper
// width, font and alignment from the print settings, which it can open.

#include "core/json.h"
#include "services/print_settings.h"
#include "services/receipt_renderer.h"
#include "ui/print_screen_frame.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

class OrderPrintScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit OrderPrintScreen(qint64 orderId, QWidget* parent = nullptr);

  QCoro::Task<> _initAll();
  QCoro::Task<> _loadStoreData();
  QCoro::Task<> _loadOrder();
  void _loadSavedSettings();
  QCoro::Task<> _generateInvoiceImage();
  QCoro::Task<> _printNow() { return m_frame->printNow(); }
  QCoro::Task<> _openSettings();
  void _toast(const QString& message) { m_frame->toast(message); }

  // The receipt's lines (the logo, when given, goes above them). Throws OrderFormError when a
  // value has a form the receipt cannot print (a shipping cost that is not a number...).
  static ReceiptDocument document(const Json& order, const Json& business, const QString& fontFamily,
                                  ReceiptAlign align, const QImage& logo = {});
  // The store's logo through the shared client, scaled to 180 px wide; a null image when it
  // cannot be fetched or decoded.
  static QCoro::Task<QImage> fetchLogo(QString logo);

  // State, for tests and the gallery.
  qint64 orderId() const { return m_orderId; }
  bool loading() const { return m_frame->loading(); }
  bool printing() const { return m_frame->printing(); }
  bool connected() const { return m_frame->connected(); }
  const QByteArray& preview() const { return m_frame->preview(); }
  int printWidth() const { return m_frame->widthDots(); }
  const QString& fontFamily() const { return m_settings.fontFamily; }
  ReceiptAlign alignment() const { return m_settings.align(); }
  QPushButton* printButton() const { return m_frame->printButton(); }

 private:
  QCoro::Task<> startUp();
  void redraw();

  const qint64 m_orderId;
  std::optional<Json> m_order;
  std::optional<Json> m_business;
  PrintSettings m_settings;

  PrintScreenFrame* m_frame;
  QLabel* m_title;
  PrintChip* m_printerChip;
  PrintChip* m_connectionChip;
};
