/*
 * Loads one saved sale and the store's business record, turns them into receipt lines and shows
 * the drawn result as a preview. Start-up runs inside the frame: the print settings are read
 * first, then the store is requested, then the sale, then the image is drawn, each step waiting
 * for the one before. Problems travel as PrintFailure exceptions, which skip the remaining steps.
 * m_sale, m_business and m_settings carry the results from step to step; redraw() takes the title
 * from m_sale and the printer chip from the frame.
 */
#include "features/pos/pos_print_screen.h"

#include "core/api_client.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shared/pos_print_settings_screen.h"
#include "core/collections.h"
#include "core/pos_sale_record.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"
#include "services/print_screen_printer.h"
#include "services/store_profile.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The object under `key`: none when absent or null; any other form is a malformed answer.
std::optional<Json> posPrintObjectOrNone(const Json& answer, const char* key, const char* what) {
  // v refers into the answer, while the return makes a copy, so the result may outlive the
  // ApiResult it came from.
  const Json& v = json::at(answer, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) throw PrintFailure(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
  return v;
}

// For failed requests only: the error's own detail wins, and the general "cannot reach the server"
// text stands in when that detail is empty.
QString posPrintRequestError(const ApiResult& r) {
  return r.error().detail.isEmpty() ? QStringLiteral("تعذر الاتصال بالخادم") : r.error().detail;
}
}  // namespace

// The frame, the title and the chip must exist before redraw() runs, because it uses all three.
// _initAll() comes last and is not awaited: the constructor returns while the requests are still
// under way, so the first paint shows "-" as the invoice number.
PosPrintScreen::PosPrintScreen(qint64 saleId, QWidget* parent) : QWidget(parent), m_saleId(saleId) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosPrintScreen"));
  m_frame = new PrintScreenFrame(this,
                                 {.title = QStringLiteral("🧾 طباعة فاتورة POS"),
                                  .noPreview = QStringLiteral("⛔ لا توجد فاتورة للطباعة"),
                                  .noPrinter = printmsg::kScreenNoPrinter,
                                  .loadFailed = QStringLiteral("تعذر تحميل الفاتورة")},
                                 printScreenPrinter(PrintJobs::saleDocument(saleId)));
  connect(m_frame->addSettingsAction(), &QToolButton::clicked, this, [this] {
    // Every way the settings page closes starts the screen over.
    m_frame->openPage(new PosPrintSettingsScreen, [this] { _initAll(); });
  });
  connect(m_frame, &PrintScreenFrame::changed, this, &PosPrintScreen::redraw);

  QVBoxLayout* col = m_frame->column();
  m_title = plainLabel();
  m_title->setObjectName(QStringLiteral("pos_print_title"));
  m_title->setWordWrap(true);
  m_title->setFont(TextStyle::font(18, 700));
  col->addWidget(m_title);
  col->addSpacing(12);
  m_chip = new PrintChip(QStringLiteral("pos_print_chip"));
  col->addWidget(m_chip, 0, Qt::AlignLeft);  // the start of the reading direction
  col->addSpacing(20);
  col->addWidget(m_frame->makePreview(QStringLiteral("⏳ جارٍ تجهيز الفاتورة..."), false, QColor(0xE0, 0xE0, 0xE0), 8));
  col->addStretch(1);
  redraw();
  _initAll();
}

// Can run at any stage of loading, since a sale that is not there yet and an empty invoice number
// both give "-". The chip prefers the printer's name, then its address, then the "no saved
// printer" text; its colour and icon depend on the connection alone, so a saved but unconnected
// printer shows its name in the danger colour.
void PosPrintScreen::redraw() {
  const QString number = m_sale ? saletext::valueOr(json::at(*m_sale, "invoiceNumber"), QStringLiteral("-")) : QString();
  m_title->setText(QStringLiteral("فاتورة رقم ") + (number.isEmpty() ? QStringLiteral("-") : number));
  const auto& address = m_frame->printerAddress();
  const auto& name = m_frame->printerName();
  const QString chipText = address ? (name ? *name : *address) : QStringLiteral("لا توجد طابعة محفوظة");
  const bool on = m_frame->connected();
  const QColor fill = on ? Palette::success : Palette::danger;
  m_chip->set(on ? QStringLiteral("link") : QStringLiteral("link_off"), chipText, fill, fill, Qt::white, 14);
}

// Hands startUp() to the frame as a callable instead of running it here, so the frame surrounds
// the whole sequence. Both the constructor and the closing settings page come through here.
QCoro::Task<> PosPrintScreen::_initAll() { return m_frame->runStartUp([this] { return startUp(); }); }

QCoro::Task<> PosPrintScreen::startUp() {
  // Nothing of an earlier load stays: a reload that fails shows the failure, not the old sale.
  m_sale.reset();
  // Dropped together with the sale: a new sale must not be drawn with the business of an earlier
  // load when the store request fails.
  m_business.reset();
  redraw();
  // Read again on each start, so a font or alignment changed on the settings page reaches the next
  // drawing.
  m_settings = loadPrintSettings(*m_frame);
  co_await _loadStoreData();
  co_await _loadPosSale();
  co_await _generateInvoiceImage();
}

// A failed request throws, and the sale is then not requested. An answer without a business is no
// error here: m_business stays empty and the drawing step ends without a preview.
QCoro::Task<> PosPrintScreen::_loadStoreData() {
  const ApiResult r = co_await m_frame->get(collections::storeConfig());
  if (!r.ok()) throw PrintFailure(posPrintRequestError(r));
  m_business = posPrintObjectOrNone(r.body(), "business", "business");
}

// Three outcomes are kept apart: a failed request or an explicit refusal throws, absent or null
// data leaves m_sale empty, and an object fills it. Only a status of exactly false counts as a
// refusal; an answer with no status at all goes on to its data.
QCoro::Task<> PosPrintScreen::_loadPosSale() {
  const ApiResult r = co_await m_frame->get(collections::posSales() + QLatin1Char('/') + QString::number(m_saleId));
  if (!r.ok()) throw PrintFailure(posPrintRequestError(r));
  // An explicit refusal says why; it is not a sale without data.
  if (json::at(r.body(), "status") == Json(false))
    throw PrintFailure(envelope::messageOr(r.body(), QStringLiteral("تعذر تحميل الفاتورة")));
  m_sale = posPrintObjectOrNone(r.body(), "data", "data");
}

QCoro::Task<> PosPrintScreen::_generateInvoiceImage() {
  // Having no sale or no business ends the step quietly, without an exception; document() needs
  // both.
  if (!m_sale || !m_business) co_return;
  co_await renderPreview(*m_frame, document(*m_sale, *m_business, m_settings.fontFamily, m_settings.align()),
                         QStringLiteral("تعذر رسم الفاتورة"));
}

// Builds the lines from its arguments alone, without touching a screen's state. Heading fields
// fall back to "-" and amounts to "0", while phone, address, note and driver lines are left out
// when they have no value.
ReceiptDocument PosPrintScreen::document(const Json& sale, const Json& business, const QString& font, ReceiptAlign align) {
  const QString name = StoreProfile::displayName(business);
  // Looks at the raw fields, not at the display name: it throws only when both are null or absent.
  // An empty string in either one passes.
  if (json::at(business, "name").is_null() && json::at(business, "companyName").is_null())
    throw PrintFailure(QStringLiteral("store profile without a name"));
  ReceiptDocument doc(ReceiptStyle::saleScreen(font, align));
  const auto center = ReceiptAlign::Center;
  auto separator = [&doc] { doc.add(ReceiptDocument::kSeparator30, false, 22); };
  // Gives an optional, so each line below decides for itself between a placeholder and leaving the
  // line out.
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
    // The caller names the fallback: an item without a name prints an empty line, one without
    // numbers prints zeros.
    auto itemField = [&item](const char* key, const QString& missing) {
      return PosSaleRecord::itemField(SaleReader::PrintScreen, item, key).value_or(missing);
    };
    doc.add(itemField("name", QString()), true);
    // Quantity, price and total are each read from the record; nothing is multiplied here. An item
    // with 2, 500 and 1000 gives "2 × 500 = 1000", and the printed total stays the stored one even
    // where the product would differ.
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
