/*
 * Prints a party's account statement: it loads the store's details and the statement, lays them
 * out as a receipt document and hands the drawn picture to the shared print frame. The constructor
 * builds the widgets and starts the load; startUp then runs the business, statement and drawing
 * steps in that order, passing results on through m_business, m_statement and m_party. A step that
 * fails throws PrintFailure, which skips the steps after it. DueStatement's functions work from
 * their arguments alone, so the layout does not depend on the screen.
 */
#include "features/dues/due_statement_print_screen.h"

#include "core/api_client.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "core/collections.h"
#include "core/pos_sale_record.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"
#include "services/print_screen_printer.h"
#include "services/store_profile.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A list that may be absent or null; any other form is a malformed statement.
Json listOrEmpty(const Json& statement, const char* key) {
  const Json& v = json::at(statement, key);
  if (v.is_null()) return Json::array();
  // Throwing, rather than giving an empty list, keeps a malformed statement from being printed as
  // one that has no invoices or collections.
  if (!v.is_array()) throw PrintFailure(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
  return v;
}

// Only null takes `missing`; an empty text is a value and does not turn into the dash or the zero.
QString orText(const Json& v, const QString& missing) {
  return v.is_null() ? missing : saletext::valueText(v);
}

// Absent and malformed differ here: none lets the load go on and end without a picture, while a
// wrong kind stops it with a failure.
std::optional<Json> objectOrNone(const Json& answer, const char* key) {
  const Json& v = json::at(answer, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) throw PrintFailure(QStringLiteral("%1 is not an object").arg(QLatin1String(key)));
  return v;
}
}  // namespace

// Dashes and spaces go wherever they stand, so "inv-00 12" and "INV0012" both give "INV0012" and
// group together. This is looser than dues::invoiceKey, which keeps dashes. The last trim takes
// other white space, such as a tab, off the ends. A number sent as a JSON number is refused, not
// converted.
QString DueStatement::normalize(const Json& invoiceNumber) {
  if (invoiceNumber.is_null()) return {};
  if (!invoiceNumber.is_string()) throw PrintFailure(QStringLiteral("invoiceNumber is not a text"));
  QString t = QString::fromStdString(invoiceNumber.get_ref<const std::string&>()).toUpper();
  t.remove(QLatin1Char('-'));
  t.remove(QLatin1Char(' '));
  return t.trimmed();
}

// The text before the first space: "D 10:30" gives "D", and a text without a space comes back
// whole.
QString DueStatement::datePart(const Json& value) {
  return saletext::valueText(value).section(QLatin1Char(' '), 0, 0);
}

// Throws PrintFailure when a list or an invoice number is malformed, so the caller gets a complete
// document or none.
ReceiptDocument DueStatement::document(const Json& statement, const Json& business, const QString& font,
                                       ReceiptAlign align) {
  ReceiptDocument doc(ReceiptStyle::statementScreen(font, align));
  const auto center = ReceiptAlign::Center;
  auto separator = [&doc] { doc.add(ReceiptDocument::kSeparator30, false, 22, std::nullopt, 6); };

  // The day comes from the statement's own `now`, not from this device's clock; both the mark on
  // today's collections and the printing date at the foot use it.
  const QString today = datePart(json::at(statement, "now"));
  const Json party = json::at(statement, "party");

  // Copies with normalized numbers; collections grouped by invoice, in their order.
  QList<Json> invoices;
  // Runs parallel to `invoices`: the two are appended together and later read by the same index.
  QList<QString> invoiceNumbers;
  for (const Json& inv : listOrEmpty(statement, "invoices")) {
    invoices.append(inv);
    invoiceNumbers.append(normalize(json::at(inv, "invoiceNumber")));
  }
  // The hash has no order of its own, which does not matter because groups are only looked up by
  // number; within a group the statement's order stays.
  QHash<QString, QList<Json>> groups;
  QList<Json> loose;
  for (const Json& c : listOrEmpty(statement, "collections")) {
    const QString number = normalize(json::at(c, "invoiceNumber"));
    if (number.isEmpty())
      loose.append(c);
    else
      groups[number].append(c);
  }

  // The lines are gathered before any is drawn, because the optional user and notes lines decide
  // which one is last and takes the wider gap. With a user and no notes there are three lines,
  // followed by gaps of 6, 6 and 10. A collection of the statement's day stands out by ⚡ and size
  // 25, where others have • and 23.
  auto collectionBlock = [&](const Json& c) {
    const QString day = datePart(json::at(c, "date"));
    const bool isToday = day == today;
    QList<ReceiptLine> lines;
    lines << doc.txt((isToday ? QStringLiteral("⚡ ") : QStringLiteral("• ")) + QStringLiteral("تحصيل: ") +
                         orText(json::at(c, "amount"), QStringLiteral("0")) + QStringLiteral(" | متبقي: ") +
                         orText(json::at(c, "remaining"), QStringLiteral("0")),
                     isToday, isToday ? 25 : 23);
    lines << doc.txt(QStringLiteral("النوع: ") + orText(json::at(c, "payment_type"), QStringLiteral("-")) +
                         QStringLiteral(" | التاريخ: ") + (day.isEmpty() ? QStringLiteral("-") : day),
                     false, 22);
    const QString user = saletext::valueText(json::at(c, "user"));
    if (!user.isEmpty()) lines << doc.txt(QStringLiteral("المستخدم: ") + user, false, 22);
    const QString notes = saletext::valueText(json::at(c, "notes"));
    // Trimming only decides whether the line appears; the notes themselves are printed untrimmed.
    if (!notes.trimmed().isEmpty()) lines << doc.txt(QStringLiteral("ملاحظة: ") + notes, false, 22);
    // The block ends with a further 4 px below its last line.
    for (int i = 0; i < lines.size(); ++i) doc.draw(lines[i], i + 1 == lines.size() ? 6 + 4 : 6);
  };

  doc.add(StoreProfile::displayName(business), true, 30, center, 8);
  const QString phone = StoreProfile::phone(business);
  // A store without a phone or an address loses the whole line, whereas the party's missing phone
  // below still prints as a dash.
  if (!phone.isEmpty()) doc.add(QStringLiteral("📞 ") + phone, false, 24, center, 6);
  const QString address = StoreProfile::address(business);
  if (!address.isEmpty()) doc.add(QStringLiteral("📍 ") + address, false, 24, center, 6);
  separator();
  doc.add(QStringLiteral("كشف حساب طرف"), true, 30, center, 10);
  separator();
  doc.add(QStringLiteral("الطرف: ") + orText(json::at(party, "name"), QStringLiteral("-")), true, 26, std::nullopt, 6);
  doc.add(QStringLiteral("الهاتف: ") + orText(json::at(party, "phone"), QStringLiteral("-")), false, 24, std::nullopt, 6);
  const Json& type = json::at(party, "type");
  // The match is exact; any other type, or none, prints as a customer.
  const bool supplier = type.is_string() && type.get_ref<const std::string&>() == "Supplier";
  doc.add(QStringLiteral("النوع: ") + (supplier ? QStringLiteral("مورد") : QStringLiteral("عميل")), false, 24,
          std::nullopt, 6);
  doc.add(QStringLiteral("الرصيد الحالي: ") + orText(json::at(party, "due"), QStringLiteral("0")), false, 24,
          std::nullopt, 10);
  separator();
  doc.add(QStringLiteral("📄 الفواتير وتحصيلاتها"), true, 28, center, 10);

  // This branch closes with its own separator, as each invoice does, so whatever follows starts
  // below a line in both cases.
  if (invoices.isEmpty()) {
    doc.add(QStringLiteral("لا توجد فواتير"), false, 24, std::nullopt, 6);
    separator();
  }
  for (int i = 0; i < invoices.size(); ++i) {
    const Json& inv = invoices[i];
    const QString number = invoiceNumbers[i];
    // The paper shows the normalized number, so "INV-7" is printed as "INV7".
    doc.add(QStringLiteral("فاتورة: ") + number, true, 26, std::nullopt, 4);
    doc.add(QStringLiteral("التاريخ: ") + orText(json::at(inv, "date"), QStringLiteral("-")), false, 24, std::nullopt, 6);
    doc.add(QStringLiteral("الإجمالي: ") + orText(json::at(inv, "total"), QStringLiteral("0")) +
                QStringLiteral(" | مدفوع: ") + orText(json::at(inv, "paid"), QStringLiteral("0")) +
                QStringLiteral(" | متبقي: ") + orText(json::at(inv, "due"), QStringLiteral("0")),
            false, 24, std::nullopt, 6);
    // value() gives an empty list for a number with no group and adds nothing to the hash, as
    // operator[] would. A blank number is not looked up, since collections without one went to
    // `loose`.
    const QList<Json> own = number.isEmpty() ? QList<Json>() : groups.value(number);
    if (own.isEmpty()) {
      doc.add(QStringLiteral("لا توجد تحصيلات لهذه الفاتورة"), false, 22, std::nullopt, 8);
    } else {
      doc.add(QStringLiteral("تحصيلات هذه الفاتورة:"), true, 24, std::nullopt, 4);
      for (const Json& c : own) collectionBlock(c);
    }
    separator();
  }
  // With no loose collections the section is left out, heading included, unlike the invoices
  // section, which says that it is empty.
  if (!loose.isEmpty()) {
    doc.add(QStringLiteral("💰 تحصيلات بدون فاتورة"), true, 26, center, 8);
    for (const Json& c : loose) collectionBlock(c);
    separator();
  }
  doc.add(QStringLiteral("تاريخ الطباعة: ") + (today.isEmpty() ? QStringLiteral("-") : today), false, 22, std::nullopt, 6);
  doc.add(QStringLiteral("تم بواسطة: ") + orText(json::at(statement, "printed_by"), QStringLiteral("-")), false, 22,
          std::nullopt, 6);
  separator();
  doc.add(QStringLiteral("شكراً لثقتكم ❤️"), true, 26, center, 6);
  return doc;
}

// The frame is made first because the column, the preview and the printer state all come from it.
DueStatementPrintScreen::DueStatementPrintScreen(qint64 partyId, QWidget* parent) : QWidget(parent), m_partyId(partyId) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("DueStatementPrintScreen"));
  m_frame = new PrintScreenFrame(this,
                                 {.title = QStringLiteral("طباعة كشف الحساب"),
                                  .drawing = QStringLiteral("جارٍ تجهيز كشف الحساب..."),
                                  .noPreview = QStringLiteral("⛔ لا توجد بيانات للطباعة"),
                                  .noPrinter = printmsg::kScreenNoPrinter,
                                  .busyLabel = true,
                                  .loadFailed = QStringLiteral("تعذر تحميل كشف الحساب")},
                                 printScreenPrinter(PrintJobs::statementDocument(partyId)));
  m_frame->printButton()->setObjectName(QStringLiteral("statement_print_button"));
  connect(m_frame, &PrintScreenFrame::changed, this, &DueStatementPrintScreen::redraw);
  if (auto* title = m_frame->appBar()->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setAlignment(Qt::AlignCenter);

  QVBoxLayout* col = m_frame->column();
  col->setSpacing(14);
  // The selector carries the object's name because QLabel is itself a QFrame: a bare QFrame rule
  // would draw the card's border around the labels inside too. Each card's name must therefore be
  // set before its style is filled in.
  const QString cardCss = QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E6E8EC; border-radius: 16px; }");
  auto* header = new QFrame;
  header->setObjectName(QStringLiteral("statement_header"));
  header->setStyleSheet(cardCss.arg(header->objectName()));
  auto* hcol = new QVBoxLayout(header);
  hcol->setContentsMargins(14, 14, 14, 14);
  hcol->setSpacing(10);
  m_partyName = plainLabel();
  m_partyName->setObjectName(QStringLiteral("statement_party"));
  m_partyName->setWordWrap(true);
  m_partyName->setFont(TextStyle::font(16, 900));
  hcol->addWidget(m_partyName);
  auto* hrow = new QHBoxLayout;
  m_chip = new PrintChip(QStringLiteral("statement_printer_chip"));
  hrow->addWidget(m_chip, 1);
  hrow->addStretch(0);
  m_size = plainLabel();
  m_size->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::muted)));
  hrow->addWidget(m_size);
  hcol->addLayout(hrow);
  col->addWidget(header);

  auto* previewCard = new QFrame;
  previewCard->setObjectName(QStringLiteral("statement_preview_card"));
  previewCard->setStyleSheet(cardCss.arg(previewCard->objectName()));
  auto* pcol = new QVBoxLayout(previewCard);
  pcol->setContentsMargins(12, 12, 12, 12);
  PrintPreview* preview = m_frame->makePreview(QStringLiteral("جارٍ تجهيز كشف الحساب..."), true, QColor(), 12);
  preview->setObjectName(QStringLiteral("statement_preview"));
  pcol->addWidget(preview);
  col->addWidget(previewCard);
  col->addStretch(1);
  // Has to follow the creation of m_partyName, m_chip and m_size, which redraw uses without a null
  // check. It also gives them their texts before anything is loaded.
  redraw();
  // The task is not awaited: a QCoro task starts at once and runs on after the constructor
  // returns. It stays last because startUp itself redraws the finished widgets.
  _initAll();
}

// Works from the members and the frame's state alone, so it can run at any stage of a load, and
// whenever the frame reports a change.
void DueStatementPrintScreen::redraw() {
  const QString name = m_party ? saletext::valueText(json::at(*m_party, "name")) : QString();
  m_partyName->setText(name.isEmpty() ? QStringLiteral("كشف حساب") : name);
  const bool on = m_frame->connected();
  const QColor c = on ? Palette::success : Palette::danger;
  const auto& address = m_frame->printerAddress();
  const auto& printer = m_frame->printerName();
  // The name is preferred, then the address, then the line for no saved printer. The text does not
  // depend on the connection, so a known printer that is not connected keeps its name and only the
  // icon and colour change.
  const QString chipText = printer ? *printer : address ? *address : QStringLiteral("لا توجد طابعة محفوظة");
  m_chip->set(on ? QStringLiteral("link") : QStringLiteral("link_off"), chipText, Palette::tint(c, 0.10),
              Palette::tint(c, 0.25), c, 12);
  m_size->setText(QStringLiteral("الحجم: ") + m_settings.paperSize);
}

QCoro::Task<> DueStatementPrintScreen::_initAll() { return m_frame->runStartUp([this] { return startUp(); }); }

QCoro::Task<> DueStatementPrintScreen::startUp() {
  // Nothing of an earlier load stays: a reload that fails shows the failure, not the old statement.
  m_statement.reset();
  m_party.reset();
  m_business.reset();
  redraw();
  // Read again on each start-up and before the drawing, so a reload takes up a changed font,
  // alignment or paper size.
  m_settings = loadPrintSettings(*m_frame);
  // One after the other, since the drawing needs both answers. A throw in either load skips the
  // drawing, so no picture is made from half the data.
  co_await _loadBusiness();
  co_await _loadStatement();
  co_await _generateStatementImage();
}

QCoro::Task<> DueStatementPrintScreen::_loadBusiness() {
  const ApiResult r = co_await m_frame->get(collections::storeConfig());
  if (!r.ok()) throw PrintFailure(r.error().detail);
  m_business = objectOrNone(r.body(), "business");
}

QCoro::Task<> DueStatementPrintScreen::_loadStatement() {
  const ApiResult r =
      co_await m_frame->get(collections::dues() + QStringLiteral("/print-statement/") + QString::number(m_partyId));
  if (!r.ok()) throw PrintFailure(r.error().detail);
  // A request that went through can still carry a refusal in its body, so the body's status is
  // checked as well before `data` is read.
  if (!envelope::statusTrue(r.body())) throw PrintFailure(QStringLiteral("Statement Load Failed"));
  m_statement = objectOrNone(r.body(), "data");
  // Taken out for the screen's header only; the document reads the party from the statement again.
  // The redraw that follows shows the name before the slower drawing begins.
  m_party = m_statement ? objectOrNone(*m_statement, "party") : std::nullopt;
  redraw();
}

QCoro::Task<> DueStatementPrintScreen::_generateStatementImage() {
  // An answer without `business` or `data` is not an error here: the step ends and no picture is
  // made.
  if (!m_statement || !m_business) co_return;
  // A long statement is a tall picture: drawn and encoded on a worker, then handed to the
  // preview and the printer as it is (no decode between).
  co_await renderPreview(*m_frame, DueStatement::document(*m_statement, *m_business, m_settings.fontFamily, m_settings.align()),
                         QStringLiteral("تعذر رسم كشف الحساب"));
}
