#include "features/pos/pos_print_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/pos/page_app_bar.h"
#include "features/pos/pos_print_settings_screen.h"
#include "features/pos/pos_sale_record.h"
#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_settings.h"
#include "services/store_profile.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The object under `key`: none when absent or null; any other form is a malformed answer.
std::optional<Json> objectOrNone(const Json& answer, const char* key, const char* what) {
  const Json& v = json::at(answer, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) throw PrintFailure(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
  return v;
}

QString requestError(const ApiResult& r) {
  return r.error().detail.isEmpty() ? QStringLiteral("تعذر الاتصال بالخادم") : r.error().detail;
}
}  // namespace

PosPrintScreen::PosPrintScreen(qint64 saleId, QWidget* parent) : QWidget(parent), m_saleId(saleId) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosPrintScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new PageAppBar(this, QStringLiteral("🧾 طباعة فاتورة POS"));
  QToolButton* settings = m_bar->addAction(QStringLiteral("settings"), QStringLiteral("إعدادات الطباعة"));
  connect(settings, &QToolButton::clicked, this, [this] { openSettings(); });
  root->addWidget(m_bar);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* sp = new QVBoxLayout(spinnerPage);
  sp->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 16, 16, 80);
  col->setSpacing(0);
  m_title = plainLabel();
  m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
  col->addWidget(m_title);
  col->addSpacing(12);
  m_chip = new QLabel;
  m_chip->setTextFormat(Qt::PlainText);
  col->addWidget(m_chip, 0, Qt::AlignLeft);  // the start of the line
  col->addSpacing(20);
  m_previewLabel = new QLabel;
  m_previewLabel->setObjectName(QStringLiteral("pos_print_preview"));
  m_previewLabel->setTextFormat(Qt::PlainText);
  m_previewLabel->setAlignment(Qt::AlignCenter);
  col->addWidget(m_previewLabel, 0, Qt::AlignHCenter);
  col->addStretch(1);
  scroll->setWidget(content);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  m_printButton = new QPushButton(appIcon(QStringLiteral("print"), Qt::white), QStringLiteral("طباعة"), this);
  m_printButton->setCursor(Qt::PointingHandCursor);
  m_printButton->setMinimumHeight(48);
  m_printButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                              " font-weight: 800; font-size: 15px; padding: 0 20px; }"
                                              "QPushButton:disabled { background: %2; }")
                                   .arg(Palette::css(Palette::primary), Palette::css(Palette::muted)));
  connect(m_printButton, &QPushButton::clicked, this, [this] { _printNow(); });
  m_printButton->raise();
  redraw();
  _initAll();
}

void PosPrintScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placePrintButton();
  redraw();
}

void PosPrintScreen::placePrintButton() {
  m_printButton->adjustSize();
  const QSize s = m_printButton->sizeHint().expandedTo(QSize(120, 48));
  m_printButton->resize(s);
  // The end corner of a right-to-left page is the bottom left.
  m_printButton->move(16, height() - s.height() - 16);
  m_printButton->raise();
}

void PosPrintScreen::redraw() {
  m_body->setCurrentIndex(m_loading ? 0 : 1);
  const QString number = m_sale ? saletext::valueOr(json::at(*m_sale, "invoiceNumber"), QStringLiteral("-")) : QString();
  m_title->setText(QStringLiteral("فاتورة رقم ") + (number.isEmpty() ? QStringLiteral("-") : number));
  const QString chipText = m_printerAddress ? (m_printerName ? *m_printerName : *m_printerAddress)
                                            : QStringLiteral("لا توجد طابعة محفوظة");
  m_chip->setText(QStringLiteral("  ") + chipText + QStringLiteral("  "));
  m_chip->setObjectName(QStringLiteral("pos_print_chip"));
  m_chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 14px; padding: 6px 10px;"
                                       " font-weight: 700; }")
                            .arg(Palette::css(m_connected ? Palette::success : Palette::danger)));
  m_chip->setToolTip(m_connected ? QStringLiteral("متصل") : QStringLiteral("غير متصل"));
  if (m_preview.isEmpty()) {
    m_previewLabel->setPixmap(QPixmap());
    m_previewLabel->setText(QStringLiteral("⏳ جارٍ تجهيز الفاتورة..."));
    m_previewLabel->setStyleSheet(QString());
  } else {
    QPixmap pm;
    pm.loadFromData(m_preview, "PNG");
    const int avail = std::max(100, width() - 32 - 2);
    if (pm.width() > avail) pm = pm.scaledToWidth(avail, Qt::SmoothTransformation);
    m_previewLabel->setPixmap(pm);
    m_previewLabel->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));
  }
  m_printButton->setEnabled(!m_printing);
  placePrintButton();
}

QCoro::Task<> PosPrintScreen::_initAll() {
  QPointer<PosPrintScreen> self(this);
  m_loading = true;
  redraw();
  try {
    co_await requestPrinterPermissions();
    if (!self) co_return;
    _loadSettings();
    co_await _loadStoreData();
    if (!self) co_return;
    co_await _loadPosSale();
    if (!self) co_return;
    _generateInvoiceImage();
    co_await _autoConnect();
    if (!self) co_return;
  } catch (const PrintFailure& e) {
    if (self) showPlainToast(this, QStringLiteral("⚠️ خطأ: ") + e.text());
  } catch (const std::exception& e) {
    if (self) showPlainToast(this, QStringLiteral("⚠️ خطأ: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  m_loading = false;
  redraw();
}

void PosPrintScreen::_loadSettings() {
  const PrintSettings s = PrintSettings::load();
  m_printerAddress = s.printerAddress;
  m_printerName = s.printerName;
  m_paperSize = s.paperSize;
  m_fontFamily = s.fontFamily;
  m_align = s.align();
}

QCoro::Task<> PosPrintScreen::_loadStoreData() {
  ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/store/config"));
  if (!r.ok()) throw PrintFailure(requestError(r));
  m_business = objectOrNone(r.body(), "business", "business");
}

QCoro::Task<> PosPrintScreen::_loadPosSale() {
  ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/pos/sales/") + QString::number(m_saleId));
  if (!r.ok()) throw PrintFailure(requestError(r));
  m_sale = objectOrNone(r.body(), "data", "data");
}

void PosPrintScreen::_generateInvoiceImage() {
  if (!m_sale || !m_business) return;
  const QByteArray png = ReceiptRenderer::renderPng(document(*m_sale, *m_business, m_fontFamily, m_align));
  if (png.isEmpty()) throw PrintFailure(QStringLiteral("تعذر رسم الفاتورة"));
  m_preview = png;
}

QCoro::Task<> PosPrintScreen::_autoConnect() {
  if (!m_printerAddress) co_return;
  QPointer<PosPrintScreen> self(this);
  const bool ok = co_await PrinterLink::instance().connectTo(*m_printerAddress);
  if (!self) co_return;
  m_connected = ok;
  redraw();
}

ReceiptDocument PosPrintScreen::document(const Json& sale, const Json& business, const QString& font, ReceiptAlign align) {
  const QString name = StoreProfile::displayName(business);
  if (json::at(business, "name").is_null() && json::at(business, "companyName").is_null())
    throw PrintFailure(QStringLiteral("store profile without a name"));
  ReceiptDocument doc(ReceiptStyle::saleScreen(font, align));
  const auto center = ReceiptAlign::Center;
  auto separator = [&doc] { doc.add(ReceiptDocument::kSeparator30, false, 22); };
  auto field = [&sale](const char* key) {
    return PosSaleRecord::field(SaleReader::PrintScreen, sale, key);
  };
  doc.add(name, true, 32, center);
  const QString phone = StoreProfile::phone(business);
  if (!phone.isEmpty()) doc.add(QStringLiteral("📞 ") + phone, false, 24, center);
  const QString address = StoreProfile::address(business);
  if (!address.isEmpty()) doc.add(QStringLiteral("📍 ") + address, false, 24, center);
  separator();
  doc.add(QStringLiteral("فاتورة POS"), true, 30, center);
  separator();
  doc.add(QStringLiteral("رقم الفاتورة: ") + field("invoiceNumber").value_or(QStringLiteral("-")));
  doc.add(QStringLiteral("التاريخ: ") + field("saleDate").value_or(QStringLiteral("-")));
  doc.add(QStringLiteral("طريقة الدفع: ") + field("payment_type").value_or(QStringLiteral("-")));
  doc.add(QStringLiteral("الزبون: ") + field("customer_name").value_or(QStringLiteral("-")));
  if (auto v = field("customer_phone")) doc.add(QStringLiteral("الهاتف: ") + *v);
  if (auto v = field("note")) doc.add(QStringLiteral("ملاحظة: ") + *v);
  if (auto v = field("driver")) doc.add(QStringLiteral("السائق: ") + *v);
  separator();
  doc.add(QStringLiteral("الأصناف"), true, 28, center);
  const Json items = PosSaleRecord::items(sale);
  for (const Json& item : items) {
    auto itemField = [&item](const char* key, const QString& missing) {
      return PosSaleRecord::itemField(SaleReader::PrintScreen, item, key).value_or(missing);
    };
    doc.add(itemField("name", QString()), true);
    doc.add(itemField("qty", QStringLiteral("0")) + QStringLiteral(" × ") + itemField("price", QStringLiteral("0")) +
                QStringLiteral(" = ") + itemField("total", QStringLiteral("0")),
            false, 22);
  }
  separator();
  doc.add(QStringLiteral("الإجمالي الفرعي: ") + field("subtotal").value_or(QStringLiteral("0")));
  doc.add(QStringLiteral("الضريبة: ") + field("vat_amount").value_or(QStringLiteral("0")));
  doc.add(QStringLiteral("الخصم: ") + field("discountAmount").value_or(QStringLiteral("0")));
  doc.add(QStringLiteral("الإجمالي النهائي: ") + field("totalAmount").value_or(QStringLiteral("0")), true);
  doc.add(QStringLiteral("المدفوع: ") + field("paidAmount").value_or(QStringLiteral("0")));
  doc.add(QStringLiteral("الباقي: ") + field("dueAmount").value_or(QStringLiteral("0")));
  doc.add(QStringLiteral("الترجيع: ") + field("change_amount").value_or(QStringLiteral("0")));
  separator();
  doc.add(QStringLiteral("شكراً لزيارتكم ❤️"), true, 26, center);
  return doc;
}

QCoro::Task<> PosPrintScreen::_printNow() {
  if (m_printing) co_return;
  QPointer<PosPrintScreen> self(this);
  if (m_preview.isEmpty()) {
    showPlainToast(this, QStringLiteral("⛔ لا توجد فاتورة للطباعة"));
    co_return;
  }
  if (!m_printerAddress) {
    showPlainToast(this, printmsg::kScreenNoPrinter);
    co_return;
  }
  if (!m_connected) {
    const bool ok = co_await PrinterLink::instance().connectTo(*m_printerAddress);
    if (!self) co_return;
    m_connected = ok;
    redraw();
    if (!ok) {
      showPlainToast(this, printmsg::kScreenConnectFailed);
      co_return;
    }
  }
  m_printing = true;
  redraw();
  try {
    const QByteArray job = EscPosRaster::fromPng(m_preview, widthPx());
    const bool written = co_await PrinterLink::instance().write(job);
    if (self) showPlainToast(this, written ? printmsg::kScreenPrinted : printmsg::kScreenPrintFailed);
  } catch (const PrintFailure& e) {
    if (self) showPlainToast(this, printmsg::kScreenPrintErrorPrefix + e.text());
  } catch (const std::exception& e) {
    if (self) showPlainToast(this, printmsg::kScreenPrintErrorPrefix + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  m_printing = false;
  redraw();
}

QCoro::Task<> PosPrintScreen::openSettings() {
  QPointer<PosPrintScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  co_await nav->push(new PosPrintSettingsScreen);
  if (!self) co_return;
  co_await _initAll();
}
