/*
 * Shows a store order's receipt as a preview and prints it on demand through a shared print frame.
 * Opening starts a chain: store profile, order, saved settings, drawing, Bluetooth question. The
 * steps pass data through m_business, m_order and m_settings, so their order matters, and an
 * exception in one skips the rest. document() is static and builds the lines from its arguments
 * alone; the member that draws calls it once to check the values and again with the logo. The
 * frame's changed signal refreshes the title and chips from the current state.
 */
#include "features/orders/order_print_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/order_record.h"
#include "features/shared/pos_print_settings_screen.h"
#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"
#include "services/print_screen_printer.h"
#include "services/store_profile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The server's own detail wins; a refusal without one shows its status, such as "HTTP 404", and
// the other failures share one text.
QString requestError(const ApiResult& r) {
  const ApiError& e = r.error();
  if (!e.detail.isEmpty()) return e.detail;
  if (e.kind == ApiError::Kind::Refused) return QStringLiteral("HTTP %1").arg(e.status);
  return QStringLiteral("Network error");
}

// A failure of the start-up or of the drawing, as "⚠️ خطأ: " shows it.
QString errorText(const std::exception& e) {
  // A form error carries its text as a QString, which is used as it is; other exceptions go to the
  // shared wording.
  if (auto* f = dynamic_cast<const OrderFormError*>(&e)) return f->message();
  return printErrorText(e);
}
}  // namespace

OrderPrintScreen::OrderPrintScreen(qint64 orderId, QWidget* parent) : QWidget(parent), m_orderId(orderId) {
  setObjectName(QStringLiteral("OrderPrintScreen"));
  setLayoutDirection(Qt::RightToLeft);
  PrintScreenPrinter printer = printScreenPrinter(PrintJobs::orderDocument(orderId));
  printer.errorText = errorText;
  m_frame = new PrintScreenFrame(this,
                                 {.title = QStringLiteral("🧾 طباعة طلب"),
                                  .noPreview = QStringLiteral("⛔ لا توجد معاينة للطباعة"),
                                  .noPrinter = printmsg::kOrderScreenNoPrinter,
                                  .emptyAddressIsNone = true,
                                  .loadFailed = QStringLiteral("تعذر تحميل الطلب")},
                                 printer);
  m_frame->printButton()->setObjectName(QStringLiteral("orderPrintButton"));
  connect(m_frame->addSettingsAction(), &QToolButton::clicked, this, [this] { _openSettings(); });
  connect(m_frame, &PrintScreenFrame::changed, this, &OrderPrintScreen::redraw);

  QVBoxLayout* col = m_frame->column();
  m_title = plainLabel();
  m_title->setWordWrap(true);
  m_title->setFont(TextStyle::font(18, 700));
  col->addWidget(m_title);
  col->addSpacing(12);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(12);
  m_printerChip = new PrintChip(QStringLiteral("printerChip"));
  m_connectionChip = new PrintChip(QStringLiteral("connectionChip"));
  chips->addWidget(m_printerChip, 1);
  chips->addWidget(m_connectionChip);
  chips->addStretch(0);
  col->addLayout(chips);
  col->addSpacing(16);
  PrintPreview* preview = m_frame->makePreview(QStringLiteral("⏳ جارٍ تجهيز الفاتورة..."), false, QColor(0xD1, 0xD5, 0xDB), 8);
  preview->setObjectName(QStringLiteral("orderPrintPreview"));
  col->addWidget(preview);
  col->addStretch(1);
  // redraw() writes to the title and both chips, so the first call has to follow their creation;
  // no order is loaded yet, so the title shows a dash.
  redraw();
  _initAll();
}

void OrderPrintScreen::redraw() {
  QString number;
  // A null number gives empty text, which ends as the same dash as no order at all.
  if (m_order) number = OrderRecord::valueText(json::at(*m_order, "order_number"));
  m_title->setText(QStringLiteral("طلب رقم ") + (number.isEmpty() ? QStringLiteral("-") : number));
  const auto& name = m_frame->printerName();
  m_printerChip->set(QStringLiteral("print"), name ? *name : QStringLiteral("لا توجد طابعة مختارة"), Qt::white,
                     Palette::border, Palette::text, 15);
  if (m_frame->connected())
    m_connectionChip->set(QStringLiteral("link"), QStringLiteral("متصل"), QColor(0xDC, 0xFC, 0xE7), Palette::border,
                          Palette::success, 15);
  else
    m_connectionChip->set(QStringLiteral("link_off"), QStringLiteral("غير متصل"), QColor(0xFE, 0xE2, 0xE2),
                          Palette::border, Palette::danger, 15);
}

QCoro::Task<> OrderPrintScreen::_initAll() { return m_frame->runStartUp([this] { return startUp(); }); }

QCoro::Task<> OrderPrintScreen::startUp() {
  m_order.reset();  // a reload that fails never shows the order of an earlier one
  // The settings have to be read before the drawing, which takes its font and alignment from them.
  // An order answer without success only shows a toast and returns, so the later steps still run
  // and the drawing finds m_order empty.
  co_await _loadStoreData();
  co_await _loadOrder();
  _loadSavedSettings();
  co_await _generateInvoiceImage();
  // Only this screen asks; it still connects when Bluetooth is off.
  const bool on = co_await m_frame->guard(PrinterLink::instance().isBluetoothOn());
  if (!on) _toast(QStringLiteral("⚠️ Bluetooth غير مفعّل"));
}

QCoro::Task<> OrderPrintScreen::_loadStoreData() {
  const ApiResult r = co_await m_frame->get(collections::storeConfig());
  if (!r.ok()) throw PrintFailure(requestError(r));
  const Json& business = json::at(r.body(), "business");
  // A null profile is accepted and becomes an empty object, so m_business is set and the order can
  // still be drawn; text, a number or a list throws.
  if (!business.is_null() && !business.is_object()) throw OrderFormError::wrongForm(QStringLiteral("business"), business, OrderFormError::Form::Record);
  m_business = business.is_object() ? business : Json::object();
}

QCoro::Task<> OrderPrintScreen::_loadOrder() {
  const ApiResult r = co_await m_frame->get(collections::orders() + QLatin1Char('/') + QString::number(m_orderId));
  if (!r.ok()) throw PrintFailure(requestError(r));
  // An answer that arrived but does not report success ends with a toast and leaves m_order empty,
  // instead of throwing as a failed request does.
  if (!envelope::statusTrue(r.body())) {
    _toast(QStringLiteral("فشل جلب بيانات الطلب"));
    co_return;
  }
  const Json& data = json::at(r.body(), "data");
  if (!data.is_object()) throw OrderFormError::wrongForm(QStringLiteral("data"), data, OrderFormError::Form::Record);
  // Set only after the form check, so a filled m_order holds an object.
  m_order = data;
}

void OrderPrintScreen::_loadSavedSettings() { m_settings = loadPrintSettings(*m_frame); }

QCoro::Task<QImage> OrderPrintScreen::fetchLogo(QString logo) {
  // A picture: its bytes are read as they came, never as a JSON answer.
  const ApiResult r = co_await ApiClient::getClient()->getBytes(std::move(logo));
  if (!r.ok()) co_return QImage();
  const QImage picture = QImage::fromData(r.response().raw);
  // Bytes that cannot be decoded give a null image. The scaling below keeps the proportions: 360 ×
  // 200 becomes 180 × 100.
  if (picture.isNull() || picture.width() <= 0) co_return QImage();
  co_return picture.scaledToWidth(180, Qt::SmoothTransformation);
}

QCoro::Task<> OrderPrintScreen::_generateInvoiceImage() {
  if (!m_order || !m_business) co_return;
  // Read before the logo request, so that a form error fails the drawing without a fetch.
  const Json order = *m_order;
  const Json business = *m_business;
  const QString font = m_settings.fontFamily;
  const ReceiptAlign align = m_settings.align();
  (void)document(order, business, font, align);
  QImage logo;
  const QString logoUrl = StoreProfile::logo(business);
  if (!logoUrl.isEmpty()) {
    // A failed fetch comes back as a null image, which document() leaves out, so a missing logo
    // costs the picture and not the receipt.
    logo = co_await m_frame->guard(fetchLogo(logoUrl));
  }
  co_await renderPreview(*m_frame, document(order, business, font, align, logo), QStringLiteral("تعذر رسم الفاتورة"));
}

// Builds the lines from top to bottom: store heading, order header, items, totals. Order values go
// through the print screen's reader, which decides which lines may be dropped and which forms
// throw.
ReceiptDocument OrderPrintScreen::document(const Json& order, const Json& business, const QString& fontFamily,
                                           ReceiptAlign align, const QImage& logo) {
  ReceiptDocument doc(ReceiptStyle::orderScreen(fontFamily, align));
  if (!logo.isNull()) doc.setLogo(logo);
  const OrderReader P = OrderReader::PrintScreen;
  const auto center = ReceiptAlign::Center;
  const auto separator = [&doc] { doc.add(ReceiptDocument::kSeparator31, false, 24); };
  // Takes size before bold, the reverse of ReceiptDocument::add(); swapped arguments would still
  // compile, since bool and double convert to each other.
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
  // A nullopt drops the whole line, label included, while the three lines above print their label
  // even with no value.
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
    // The three figures are shown as sent, with 0 for a missing one: quantity 2 and price 5
    // without a total print "2 × 5 = 0".
    line(f("qty") + QStringLiteral(" × ") + f("price") + QStringLiteral(" = ") + f("total"), 22);
  }
  separator();
  line(QStringLiteral("الإجمالي الفرعي: ") + numtext::decimal(totals.subtotal), 26);
  line(QStringLiteral("الشحن: ") + shipping, 26);
  // The order's own total is preferred over the sum, so the three figures need not add up.
  line(QStringLiteral("الإجمالي النهائي: ") + numtext::decimal(totals.finalTotal), 28, true);
  separator();
  doc.add(QStringLiteral("شكراً لطلبكم ❤️"), true, 26, center);
  return doc;
}

QCoro::Task<> OrderPrintScreen::_openSettings() {
  // The preview stays as drawn: new font and alignment show only when the screen opens again.
  return m_frame->openPage(new PosPrintSettingsScreen, [this] { _loadSavedSettings(); });
}
