#include "features/orders/order_print_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/order_record.h"
#include "features/pos/pos_print_settings_screen.h"
#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_settings.h"
#include "services/store_profile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString requestError(const ApiResult& r) {
  const ApiError& e = r.error();
  if (!e.detail.isEmpty()) return e.detail;
  if (e.kind == ApiError::Kind::Refused) return QStringLiteral("HTTP %1").arg(e.status);
  return QStringLiteral("Network error");
}

// A pill with an icon and a text.
class Chip final : public QFrame {
 public:
  explicit Chip(const QString& objectName) {
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    m_text = plainLabel(QString(), this);
    m_text->setFont(TextStyle::font(13, 600));
    row->addWidget(m_icon);
    row->addWidget(m_text);
  }
  void set(const QString& icon, const QString& text, const QColor& background, const QColor& foreground) {
    m_icon->setPixmap(appIconPixmap(icon, 18, foreground));
    m_text->setText(text);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid #E6E8EC; border-radius: 15px; }"
                                 "QLabel { color: %3; background: transparent; border: none; }")
                      .arg(objectName(), Palette::css(background), Palette::css(foreground)));
  }

 private:
  QLabel* m_icon;
  QLabel* m_text;
};

// A failure of the start-up or of the drawing, as "⚠️ خطأ: " shows it.
QString errorText(const std::exception& e) {
  if (auto* p = dynamic_cast<const PrintFailure*>(&e)) return p->text();
  if (auto* f = dynamic_cast<const OrderFormError*>(&e)) return f->message();
  return QString::fromUtf8(e.what());
}
}  // namespace

OrderPrintScreen::OrderPrintScreen(qint64 orderId, QWidget* parent) : QWidget(parent), m_orderId(orderId) {
  setObjectName(QStringLiteral("OrderPrintScreen"));
  setLayoutDirection(Qt::RightToLeft);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("🧾 طباعة طلب"));
  auto* settings = new QToolButton;
  settings->setObjectName(QStringLiteral("printSettingsAction"));
  settings->setIcon(appIcon(QStringLiteral("settings"), Palette::text));
  settings->setIconSize(QSize(22, 22));
  settings->setToolTip(QStringLiteral("إعدادات الطباعة"));
  settings->setAccessibleName(QStringLiteral("إعدادات الطباعة"));
  connect(settings, &QToolButton::clicked, this, [this] { _openSettings(); });
  m_bar->addAction(settings);
  root->addWidget(m_bar);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* sp = new QVBoxLayout(spinnerPage);
  sp->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("orderPrintContent"));
  content->setStyleSheet(QStringLiteral("QWidget#orderPrintContent { background: #F6F7F9; }"));
  auto* col = new QVBoxLayout(content);
  // Room below for the floating print button.
  col->setContentsMargins(16, 16, 16, 88);
  col->setSpacing(0);
  m_title = plainLabel();
  m_title->setFont(TextStyle::font(18, 700));
  col->addWidget(m_title);
  col->addSpacing(12);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(12);
  auto* printerChip = new Chip(QStringLiteral("printerChip"));
  auto* connectionChip = new Chip(QStringLiteral("connectionChip"));
  chips->addWidget(printerChip);
  chips->addWidget(connectionChip);
  chips->addStretch(1);
  col->addLayout(chips);
  m_printerChip = printerChip;
  m_connectionChip = connectionChip;
  col->addSpacing(16);
  m_previewLabel = new QLabel;
  m_previewLabel->setObjectName(QStringLiteral("orderPrintPreview"));
  m_previewLabel->setTextFormat(Qt::PlainText);
  m_previewLabel->setAlignment(Qt::AlignCenter);
  col->addWidget(m_previewLabel, 0, Qt::AlignHCenter);
  col->addStretch(1);
  scroll->setWidget(content);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  m_printButton = new QPushButton(appIcon(QStringLiteral("print"), Qt::white), QStringLiteral("طباعة"), this);
  m_printButton->setObjectName(QStringLiteral("orderPrintButton"));
  m_printButton->setCursor(Qt::PointingHandCursor);
  m_printButton->setMinimumHeight(52);
  m_printButton->setIconSize(QSize(22, 22));
  m_printButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                              " font-weight: 800; font-size: 15px; padding: 0 22px; }"
                                              "QPushButton:disabled { background: %2; }")
                                   .arg(Palette::css(Palette::primary), Palette::css(Palette::muted)));
  connect(m_printButton, &QPushButton::clicked, this, [this] { _printNow(); });

  redraw();
  _initAll();
}

void OrderPrintScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  redraw();
}

void OrderPrintScreen::placePrintButton() {
  const QSize s = m_printButton->sizeHint().expandedTo(QSize(124, 52));
  m_printButton->resize(s);
  // The end corner of a right-to-left page is the bottom left.
  m_printButton->move(16, height() - s.height() - 16);
  m_printButton->raise();
}

void OrderPrintScreen::redraw() {
  m_body->setCurrentIndex(m_loading ? 0 : 1);
  QString number;
  if (m_order) number = OrderRecord::valueText(json::at(*m_order, "order_number"));
  m_title->setText(QStringLiteral("طلب رقم ") + (number.isEmpty() ? QStringLiteral("-") : number));

  auto* printerChip = static_cast<Chip*>(m_printerChip);
  printerChip->set(QStringLiteral("print"), m_printerName ? *m_printerName : QStringLiteral("لا توجد طابعة مختارة"),
                   Qt::white, Palette::text);
  auto* connectionChip = static_cast<Chip*>(m_connectionChip);
  if (m_connected)
    connectionChip->set(QStringLiteral("link"), QStringLiteral("متصل"), QColor(0xDC, 0xFC, 0xE7), Palette::success);
  else
    connectionChip->set(QStringLiteral("link_off"), QStringLiteral("غير متصل"), QColor(0xFE, 0xE2, 0xE2), Palette::danger);

  if (m_preview.isEmpty()) {
    m_previewLabel->setPixmap(QPixmap());
    m_previewLabel->setText(QStringLiteral("⏳ جارٍ تجهيز الفاتورة..."));
    m_previewLabel->setStyleSheet(QStringLiteral("QLabel { color: #6B7280; }"));
  } else {
    QPixmap pm;
    pm.loadFromData(m_preview, "PNG");
    // Its own size, scaled down in proportion on a narrower page.
    const int avail = std::max(100, width() - 32 - 2);
    if (pm.width() > avail) pm = pm.scaledToWidth(avail, Qt::SmoothTransformation);
    m_previewLabel->setText(QString());
    m_previewLabel->setPixmap(pm);
    m_previewLabel->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #D1D5DB; border-radius: 8px; }"));
  }
  m_printButton->setEnabled(!m_printing);
  placePrintButton();
}

void OrderPrintScreen::_toast(const QString& message) { showPlainToast(this, message); }

QCoro::Task<> OrderPrintScreen::_initAll() {
  QPointer<OrderPrintScreen> self(this);
  m_loading = true;
  redraw();
  try {
    co_await requestPrinterPermissions();
    if (!self) co_return;
    co_await _loadStoreData();
    if (!self) co_return;
    co_await _loadOrder();
    if (!self) co_return;
    _loadSavedSettings();
    co_await _generateInvoiceImage();
    if (!self) co_return;
    const bool on = co_await PrinterLink::instance().isBluetoothOn();
    if (!self) co_return;
    if (!on) _toast(QStringLiteral("⚠️ Bluetooth غير مفعّل"));
    if (m_printerAddress && !m_printerAddress->isEmpty()) co_await _connectTo(*m_printerAddress);
    if (!self) co_return;
  } catch (const std::exception& e) {
    if (!self) co_return;
    _toast(QStringLiteral("⚠️ خطأ: ") + errorText(e));
  }
  if (!self) co_return;
  m_loading = false;
  redraw();
}

QCoro::Task<> OrderPrintScreen::_loadStoreData() {
  QPointer<OrderPrintScreen> self(this);
  const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/store/config"));
  if (!self) co_return;
  if (!r.ok()) throw PrintFailure(requestError(r));
  const Json& business = json::at(r.body(), "business");
  if (!business.is_null() && !business.is_object()) throw OrderFormError(QStringLiteral("business: not a Map"));
  m_business = business.is_object() ? business : Json::object();
}

QCoro::Task<> OrderPrintScreen::_loadOrder() {
  QPointer<OrderPrintScreen> self(this);
  const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/orders/") + QString::number(m_orderId));
  if (!self) co_return;
  if (!r.ok()) throw PrintFailure(requestError(r));
  if (!envelope::statusS1(r.body())) {
    _toast(QStringLiteral("فشل جلب بيانات الطلب"));
    co_return;
  }
  const Json& data = json::at(r.body(), "data");
  if (!data.is_object()) throw OrderFormError(QStringLiteral("data: not a Map"));
  m_order = data;
}

void OrderPrintScreen::_loadSavedSettings() {
  const PrintSettings s = PrintSettings::load();
  m_printerAddress = s.printerAddress;
  m_printerName = s.printerName;
  m_printWidth = s.widthDots();
  m_fontFamily = s.fontFamily;
  m_align = s.align();
  redraw();
}

QCoro::Task<QImage> OrderPrintScreen::fetchLogo(QString logo) {
  const ApiResult r = co_await ApiClient::getClient()->get(logo);
  if (!r.ok()) co_return QImage();
  const QImage picture = QImage::fromData(r.response().raw);
  if (picture.isNull() || picture.width() <= 0) co_return QImage();
  co_return picture.scaledToWidth(180, Qt::SmoothTransformation);
}

QCoro::Task<> OrderPrintScreen::_generateInvoiceImage() {
  if (!m_order || !m_business) co_return;
  QPointer<OrderPrintScreen> self(this);
  // Read before the logo request, so that a form error fails the drawing without a fetch.
  const Json order = *m_order;
  const Json business = *m_business;
  (void)document(order, business, m_fontFamily, m_align);
  QImage logo;
  const QString logoUrl = StoreProfile::logo(business);
  if (!logoUrl.isEmpty()) {
    logo = co_await fetchLogo(logoUrl);
    if (!self) co_return;
  }
  m_preview = ReceiptRenderer::renderPng(document(order, business, m_fontFamily, m_align, logo));
  redraw();
}

ReceiptDocument OrderPrintScreen::document(const Json& order, const Json& business, const QString& fontFamily,
                                           ReceiptAlign align, const QImage& logo) {
  ReceiptDocument doc(ReceiptStyle::orderScreen(fontFamily, align));
  if (!logo.isNull()) doc.setLogo(logo);
  const OrderReader P = OrderReader::PrintScreen;
  const auto center = ReceiptAlign::Center;
  const auto separator = [&doc] { doc.add(ReceiptDocument::kSeparator31, false, 24); };
  const auto line = [&doc](const QString& text, double size = 24, bool bold = false) { doc.add(text, bold, size); };
  const OrderTotals totals = OrderRecord::totals(P, order);
  const QString shipping = numtext::decimal(totals.shipping);

  doc.add(StoreProfile::displayName(business), true, 30, center);
  const QString phone = StoreProfile::phone(business);
  if (!phone.isEmpty()) doc.add(QStringLiteral("📞 ") + phone, false, 24, center);
  const QString address = StoreProfile::address(business);
  if (!address.isEmpty()) doc.add(QStringLiteral("📍 ") + address, false, 24, center);
  separator();
  doc.add(QStringLiteral("طلب متجر"), true, 28, center);
  separator();
  line(QStringLiteral("رقم الطلب: ") + OrderRecord::field(P, order, "order_number").value_or(QString()));
  line(QStringLiteral("الحالة: ") + OrderRecord::field(P, order, "status").value_or(QString()));
  line(QStringLiteral("الزبون: ") + OrderRecord::field(P, order, "customer_name").value_or(QString()));
  if (auto v = OrderRecord::field(P, order, "customer_phone")) line(QStringLiteral("الهاتف: ") + *v);
  if (auto v = OrderRecord::field(P, order, "shipping_address")) line(QStringLiteral("العنوان: ") + *v);
  if (auto v = OrderRecord::field(P, order, "shipping_company")) line(QStringLiteral("شركة الشحن: ") + *v);
  line(QStringLiteral("رسوم الشحن: ") + shipping);
  if (auto v = OrderRecord::field(P, order, "payment_method")) line(QStringLiteral("طريقة الدفع: ") + *v);
  if (auto v = OrderRecord::field(P, order, "driver")) line(QStringLiteral("السائق: ") + *v);
  if (auto v = OrderRecord::field(P, order, "notes")) line(QStringLiteral("ملاحظات: ") + *v);
  separator();
  doc.add(QStringLiteral("الأصناف"), true, 26, center);
  for (const Json& item : OrderRecord::items(P, order)) {
    const auto f = [&item, P](const char* key) { return OrderRecord::itemField(P, item, key).value_or(QString()); };
    line(f("product"), 24, true);
    line(f("qty") + QStringLiteral(" × ") + f("price") + QStringLiteral(" = ") + f("total"), 22);
  }
  separator();
  line(QStringLiteral("الإجمالي الفرعي: ") + numtext::decimal(totals.subtotal), 26);
  line(QStringLiteral("الشحن: ") + shipping, 26);
  line(QStringLiteral("الإجمالي النهائي: ") + numtext::decimal(totals.finalTotal), 28, true);
  separator();
  doc.add(QStringLiteral("شكراً لطلبكم ❤️"), true, 26, center);
  return doc;
}

QCoro::Task<> OrderPrintScreen::_connectTo(QString address) {
  QPointer<OrderPrintScreen> self(this);
  const bool ok = co_await PrinterLink::instance().connectTo(address);
  if (!self) co_return;
  m_connected = ok;
  redraw();
}

QCoro::Task<> OrderPrintScreen::_printNow() {
  // The button is disabled while printing; a second start is refused here too.
  if (m_printing) co_return;
  QPointer<OrderPrintScreen> self(this);
  if (m_preview.isEmpty()) {
    _toast(QStringLiteral("⛔ لا توجد معاينة للطباعة"));
    co_return;
  }
  if (!m_printerAddress || m_printerAddress->isEmpty()) {
    _toast(printmsg::kOrderScreenNoPrinter);
    co_return;
  }
  if (!m_connected) {
    co_await _connectTo(*m_printerAddress);
    if (!self) co_return;
    if (!m_connected) {
      _toast(printmsg::kScreenConnectFailed);
      co_return;
    }
  }
  m_printing = true;
  redraw();
  try {
    const QByteArray job = EscPosRaster::fromPng(m_preview, m_printWidth);
    const bool written = co_await PrinterLink::instance().write(job);
    if (!self) co_return;
    _toast(written ? printmsg::kScreenPrinted : printmsg::kScreenPrintFailed);
  } catch (const std::exception& e) {
    if (!self) co_return;
    _toast(printmsg::kScreenPrintErrorPrefix + errorText(e));
  }
  if (!self) co_return;
  m_printing = false;
  redraw();
}

QCoro::Task<> OrderPrintScreen::_openSettings() {
  QPointer<OrderPrintScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  co_await nav->push(new PosPrintSettingsScreen);
  if (!self) co_return;
  // The preview stays as drawn: new font and alignment show only when the screen opens again.
  _loadSavedSettings();
}
