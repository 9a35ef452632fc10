#include "features/dues/due_statement_print_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/page_app_bar.h"
#include "features/pos/pos_sale_record.h"
#include "platform/printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_settings.h"
#include "services/store_profile.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kNoData = QStringLiteral("⛔ لا توجد بيانات للطباعة");

// A list that may be absent or null; any other form is a malformed statement.
Json listOrEmpty(const Json& statement, const char* key) {
  const Json& v = json::at(statement, key);
  if (v.is_null()) return Json::array();
  if (!v.is_array()) throw PrintFailure(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
  return v;
}

QString orText(const Json& v, const QString& missing) {
  return v.is_null() ? missing : saletext::valueText(v);
}

std::optional<Json> objectOrNone(const Json& answer, const char* key) {
  const Json& v = json::at(answer, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) throw PrintFailure(QStringLiteral("%1 is not an object").arg(QLatin1String(key)));
  return v;
}
}  // namespace

QString DueStatement::normalize(const Json& invoiceNumber) {
  if (invoiceNumber.is_null()) return {};
  if (!invoiceNumber.is_string()) throw PrintFailure(QStringLiteral("invoiceNumber is not a text"));
  QString t = QString::fromStdString(invoiceNumber.get_ref<const std::string&>()).toUpper();
  t.remove(QLatin1Char('-'));
  t.remove(QLatin1Char(' '));
  return t.trimmed();
}

QString DueStatement::datePart(const Json& value) {
  return saletext::valueText(value).section(QLatin1Char(' '), 0, 0);
}

ReceiptDocument DueStatement::document(const Json& statement, const Json& business, const QString& font,
                                       ReceiptAlign align) {
  ReceiptDocument doc(ReceiptStyle::statementScreen(font, align));
  const auto center = ReceiptAlign::Center;
  auto separator = [&doc] { doc.add(ReceiptDocument::kSeparator30, false, 22, std::nullopt, 6); };

  const QString today = datePart(json::at(statement, "now"));
  const Json party = json::at(statement, "party");

  // Copies with normalized numbers; collections grouped by invoice, in their order.
  QList<Json> invoices;
  QList<QString> invoiceNumbers;
  for (const Json& inv : listOrEmpty(statement, "invoices")) {
    invoices.append(inv);
    invoiceNumbers.append(normalize(json::at(inv, "invoiceNumber")));
  }
  QHash<QString, QList<Json>> groups;
  QList<Json> loose;
  for (const Json& c : listOrEmpty(statement, "collections")) {
    const QString number = normalize(json::at(c, "invoiceNumber"));
    if (number.isEmpty())
      loose.append(c);
    else
      groups[number].append(c);
  }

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
    if (!notes.trimmed().isEmpty()) lines << doc.txt(QStringLiteral("ملاحظة: ") + notes, false, 22);
    // The block ends with a further 4 px below its last line.
    for (int i = 0; i < lines.size(); ++i) doc.draw(lines[i], i + 1 == lines.size() ? 6 + 4 : 6);
  };

  doc.add(StoreProfile::displayName(business), true, 30, center, 8);
  const QString phone = StoreProfile::phone(business);
  if (!phone.isEmpty()) doc.add(QStringLiteral("📞 ") + phone, false, 24, center, 6);
  const QString address = StoreProfile::address(business);
  if (!address.isEmpty()) doc.add(QStringLiteral("📍 ") + address, false, 24, center, 6);
  separator();
  doc.add(QStringLiteral("كشف حساب طرف"), true, 30, center, 10);
  separator();
  doc.add(QStringLiteral("الطرف: ") + orText(json::at(party, "name"), QStringLiteral("-")), true, 26, std::nullopt, 6);
  doc.add(QStringLiteral("الهاتف: ") + orText(json::at(party, "phone"), QStringLiteral("-")), false, 24, std::nullopt, 6);
  const Json& type = json::at(party, "type");
  const bool supplier = type.is_string() && type.get_ref<const std::string&>() == "Supplier";
  doc.add(QStringLiteral("النوع: ") + (supplier ? QStringLiteral("مورد") : QStringLiteral("عميل")), false, 24,
          std::nullopt, 6);
  doc.add(QStringLiteral("الرصيد الحالي: ") + orText(json::at(party, "due"), QStringLiteral("0")), false, 24,
          std::nullopt, 10);
  separator();
  doc.add(QStringLiteral("📄 الفواتير وتحصيلاتها"), true, 28, center, 10);

  if (invoices.isEmpty()) {
    doc.add(QStringLiteral("لا توجد فواتير"), false, 24, std::nullopt, 6);
    separator();
  }
  for (int i = 0; i < invoices.size(); ++i) {
    const Json& inv = invoices[i];
    const QString number = invoiceNumbers[i];
    doc.add(QStringLiteral("فاتورة: ") + number, true, 26, std::nullopt, 4);
    doc.add(QStringLiteral("التاريخ: ") + orText(json::at(inv, "date"), QStringLiteral("-")), false, 24, std::nullopt, 6);
    doc.add(QStringLiteral("الإجمالي: ") + orText(json::at(inv, "total"), QStringLiteral("0")) +
                QStringLiteral(" | مدفوع: ") + orText(json::at(inv, "paid"), QStringLiteral("0")) +
                QStringLiteral(" | متبقي: ") + orText(json::at(inv, "due"), QStringLiteral("0")),
            false, 24, std::nullopt, 6);
    const QList<Json> own = number.isEmpty() ? QList<Json>() : groups.value(number);
    if (own.isEmpty()) {
      doc.add(QStringLiteral("لا توجد تحصيلات لهذه الفاتورة"), false, 22, std::nullopt, 8);
    } else {
      doc.add(QStringLiteral("تحصيلات هذه الفاتورة:"), true, 24, std::nullopt, 4);
      for (const Json& c : own) collectionBlock(c);
    }
    separator();
  }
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

DueStatementPrintScreen::DueStatementPrintScreen(qint64 partyId, QWidget* parent) : QWidget(parent), m_partyId(partyId) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("DueStatementPrintScreen"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new PageAppBar(this, QStringLiteral("طباعة كشف الحساب"));
  root->addWidget(m_bar);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* sp = new QVBoxLayout(spinnerPage);
  sp->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 16, 16, 90);
  col->setSpacing(14);
  const QString cardCss = QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E6E8EC; border-radius: 16px; }");

  auto* header = new QFrame;
  header->setObjectName(QStringLiteral("statement_header"));
  header->setStyleSheet(cardCss.arg(header->objectName()));
  auto* hcol = new QVBoxLayout(header);
  hcol->setContentsMargins(14, 14, 14, 14);
  hcol->setSpacing(10);
  m_partyName = plainLabel();
  m_partyName->setObjectName(QStringLiteral("statement_party"));
  m_partyName->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 900;"));
  hcol->addWidget(m_partyName);
  auto* hrow = new QHBoxLayout;
  m_chip = plainLabel();
  m_chip->setObjectName(QStringLiteral("statement_printer_chip"));
  hrow->addWidget(m_chip);
  hrow->addStretch(1);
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
  m_previewStack = new QStackedWidget;
  auto* waiting = new QWidget;
  auto* wcol = new QVBoxLayout(waiting);
  wcol->addWidget(new Spinner(waiting), 0, Qt::AlignCenter);
  auto* waitText = new QLabel(QStringLiteral("جارٍ تجهيز كشف الحساب..."));
  waitText->setAlignment(Qt::AlignCenter);
  wcol->addWidget(waitText);
  m_previewStack->addWidget(waiting);
  m_previewLabel = new QLabel;
  m_previewLabel->setObjectName(QStringLiteral("statement_preview"));
  m_previewLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_previewStack->addWidget(m_previewLabel);
  pcol->addWidget(m_previewStack);
  col->addWidget(previewCard);
  col->addStretch(1);
  scroll->setWidget(content);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  m_printButton = new QPushButton(this);
  m_printButton->setObjectName(QStringLiteral("statement_print_button"));
  m_printButton->setCursor(Qt::PointingHandCursor);
  m_printButton->setMinimumHeight(48);
  m_printButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                              " font-weight: 800; font-size: 15px; padding: 0 20px; }")
                                   .arg(Palette::css(Palette::primary)));
  connect(m_printButton, &QPushButton::clicked, this, [this] {
    if (!m_printing) _printNow();
  });
  redraw();
  _initAll();
}

void DueStatementPrintScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  redraw();
}

void DueStatementPrintScreen::placePrintButton() {
  const QSize s = m_printButton->sizeHint().expandedTo(QSize(130, 48));
  m_printButton->resize(s);
  // The end corner of a right-to-left page is the bottom left.
  m_printButton->move(16, height() - s.height() - 16);
  m_printButton->raise();
}

void DueStatementPrintScreen::redraw() {
  m_body->setCurrentIndex(m_loading ? 0 : 1);
  const QString name = m_party ? saletext::valueText(json::at(*m_party, "name")) : QString();
  m_partyName->setText(name.isEmpty() ? QStringLiteral("كشف حساب") : name);
  const QColor c = m_connected ? Palette::success : Palette::danger;
  const QString chipText = m_printerName ? *m_printerName
                           : m_printerAddress ? *m_printerAddress
                                              : QStringLiteral("لا توجد طابعة محفوظة");
  m_chip->setText(chipText);
  m_chip->setToolTip(m_connected ? QStringLiteral("متصل") : QStringLiteral("غير متصل"));
  m_chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; color: %3; border-radius: 12px;"
                                       " padding: 6px 10px; font-weight: 700; }")
                            .arg(Palette::css(Palette::tint(c, 0.10)), Palette::css(Palette::tint(c, 0.25)),
                                 Palette::css(c)));
  m_size->setText(QStringLiteral("الحجم: ") + m_paperSize);
  if (m_preview.isEmpty()) {
    m_previewStack->setCurrentIndex(0);
  } else {
    QPixmap pm;
    pm.loadFromData(m_preview, "PNG");
    const int avail = std::max(100, m_previewStack->width());
    if (pm.width() > avail) pm = pm.scaledToWidth(avail, Qt::SmoothTransformation);
    m_previewLabel->setPixmap(pm);
    m_previewStack->setCurrentIndex(1);
  }
  if (m_printing) {
    m_printButton->setText(QStringLiteral("جارٍ الطباعة..."));
    m_printButton->setIcon(appIcon(QStringLiteral("sync"), Qt::white));
  } else {
    m_printButton->setText(QStringLiteral("طباعة"));
    m_printButton->setIcon(appIcon(QStringLiteral("print"), Qt::white));
  }
  placePrintButton();
}

void DueStatementPrintScreen::_toast(const QString& message) { showPlainToast(this, message); }

QCoro::Task<> DueStatementPrintScreen::_initAll() {
  QPointer<DueStatementPrintScreen> self(this);
  m_loading = true;
  redraw();
  try {
    co_await requestPrinterPermissions();
    if (!self) co_return;
    _loadSettings();
    co_await _loadBusiness();
    if (!self) co_return;
    co_await _loadStatement();
    if (!self) co_return;
    _generateStatementImage();
    co_await _autoConnect();
    if (!self) co_return;
  } catch (const PrintFailure& e) {
    if (self) _toast(QStringLiteral("⚠️ خطأ: ") + e.text());
  } catch (const std::exception& e) {
    if (self) _toast(QStringLiteral("⚠️ خطأ: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  m_loading = false;
  redraw();
}

void DueStatementPrintScreen::_loadSettings() {
  const PrintSettings s = PrintSettings::load();
  m_printerAddress = s.printerAddress;
  m_printerName = s.printerName;
  m_paperSize = s.paperSize;
  m_fontFamily = s.fontFamily;
  m_alignKey = s.alignKey;
}

QCoro::Task<> DueStatementPrintScreen::_loadBusiness() {
  ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/store/config"));
  if (!r.ok()) throw PrintFailure(r.error().detail);
  m_business = objectOrNone(r.body(), "business");
}

QCoro::Task<> DueStatementPrintScreen::_loadStatement() {
  ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/dues/print-statement/") +
                                                     QString::number(m_partyId));
  if (!r.ok()) throw PrintFailure(r.error().detail);
  if (!envelope::statusS1(r.body())) throw PrintFailure(QStringLiteral("Statement Load Failed"));
  m_statement = objectOrNone(r.body(), "data");
  m_party = m_statement ? objectOrNone(*m_statement, "party") : std::nullopt;
  redraw();
}

void DueStatementPrintScreen::_generateStatementImage() {
  if (!m_statement || !m_business) return;
  const QByteArray png =
      ReceiptRenderer::renderPng(DueStatement::document(*m_statement, *m_business, m_fontFamily, receiptAlignFromKey(m_alignKey)));
  if (png.isEmpty()) throw PrintFailure(QStringLiteral("تعذر رسم كشف الحساب"));
  m_preview = png;
  redraw();
}

QCoro::Task<> DueStatementPrintScreen::_autoConnect() {
  if (!m_printerAddress) co_return;
  QPointer<DueStatementPrintScreen> self(this);
  const bool ok = co_await PrinterLink::instance().connectTo(*m_printerAddress);
  if (!self) co_return;
  m_connected = ok;
  redraw();
}

QCoro::Task<> DueStatementPrintScreen::_printNow() {
  QPointer<DueStatementPrintScreen> self(this);
  if (m_preview.isEmpty()) {
    _toast(kNoData);
    co_return;
  }
  if (!m_printerAddress) {
    _toast(printmsg::kScreenNoPrinter);
    co_return;
  }
  if (!m_connected) {
    const bool ok = co_await PrinterLink::instance().connectTo(*m_printerAddress);
    if (!self) co_return;
    m_connected = ok;
    if (!ok) {
      _toast(printmsg::kScreenConnectFailed);
      redraw();
      co_return;
    }
    redraw();
  }
  m_printing = true;
  redraw();
  try {
    const QByteArray job = EscPosRaster::fromPng(m_preview, widthPx());
    const bool written = co_await PrinterLink::instance().write(job);
    if (self) _toast(written ? printmsg::kScreenPrinted : printmsg::kScreenPrintFailed);
  } catch (const PrintFailure& e) {
    if (self) _toast(printmsg::kScreenPrintErrorPrefix + e.text());
  } catch (const std::exception& e) {
    if (self) _toast(printmsg::kScreenPrintErrorPrefix + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  m_printing = false;
  redraw();
}
