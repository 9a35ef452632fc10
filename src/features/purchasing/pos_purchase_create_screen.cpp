#include "features/purchasing/pos_purchase_create_screen.h"

#include "core/api_client.h"
#include "core/invoice_record.h"
#include "core/log_redaction.h"
#include "features/orders/barcode_scan_screen.h"
#include "ui/entry/product_grid.h"
#include "features/purchasing/purchase_widgets.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_result_overlay.h"
#include "ui/entry/entry_session.h"
#include "ui/entry/entry_widgets.h"
#include "platform/date_picker.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcPurchase, "kestrova.purchases")
// Refused answers' bodies only for a developer who asks for them.
Q_LOGGING_CATEGORY(lcPurchaseBody, "kestrova.purchases.body", QtInfoMsg)

using purchaseui::line;

namespace {

constexpr int kPurchaseTileHeight = 214;
const QString kPosPurchaseCreateCaptionStyle = QStringLiteral("color: %1; font-size: 12px; font-weight: 700;");

QString qtyText(double q) { return invoicetext::wholeText(q); }

void takeAll(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->setParent(nullptr);
    delete item;
  }
}

QScrollArea* scrollColumn(QVBoxLayout** column) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  *column = new QVBoxLayout(inner);
  (*column)->setContentsMargins(12, 10, 12, 16);
  (*column)->setSpacing(10);
  scroll->setWidget(inner);
  QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
  return scroll;
}

// The text of a refused or failed save: the answer's message, its text body, the client's own
// description, else a fixed text; then the status code.
QString saveFailureText(const ApiError& e) {
  QString text;
  const Json& msg = json::at(e.body, "message");
  if (e.body.is_object() && (msg.is_string() || msg.is_number())) text = json::text(msg);
  if (text.isEmpty() && e.body.is_string()) text = json::text(e.body);
  if (text.trimmed().isEmpty()) text = e.detail;
  if (text.trimmed().isEmpty()) text = QStringLiteral("حدث خطأ أثناء الحفظ");
  const QString status = e.hasAnswer() ? QString::number(e.status) : QStringLiteral("-");
  return text + QStringLiteral(" (HTTP: ") + status + QLatin1Char(')');
}


}  // namespace

PosPurchaseCreateScreen::PosPurchaseCreateScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosPurchaseCreateScreen"));
  m_session = new EntrySession(this);
  m_session->unsavedWork = [this] { return m_state.hasUnsavedWork(); };
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);
  buildUi();
  redrawLoading();
  _loadConfig();
}

PosPurchaseCreateScreen::~PosPurchaseCreateScreen() {
  // Cards outside the layout in use have no parent.
  for (QWidget* w : {m_headerCard, m_totalsRow, m_productsCard, m_cartCard, m_paymentCard, m_actions}) {
    if (w && !w->parent()) delete w;
  }
}

// ---------------------------------------------------------------- building

void PosPurchaseCreateScreen::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("إنشاء مشتريات"));
  connect(m_bar->addAction(QStringLiteral("refresh"), QStringLiteral("تحديث")), &QToolButton::clicked, this,
          [this] { _loadConfig(); });
  root->addWidget(m_bar);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  (new QVBoxLayout(spinnerPage))->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);
  m_layouts = new QStackedWidget;
  m_body->addWidget(m_layouts);
  root->addWidget(m_body, 1);

  m_widePage = new QWidget;
  auto* wide = new QVBoxLayout(m_widePage);
  wide->setContentsMargins(0, 0, 0, 0);
  wide->setSpacing(0);
  auto* top = new QWidget;
  m_wideTop = new QVBoxLayout(top);
  m_wideTop->setContentsMargins(12, 10, 12, 0);
  m_wideTop->setSpacing(10);
  wide->addWidget(top);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(0);
  columns->addWidget(scrollColumn(&m_wideFirst), 1);
  columns->addWidget(scrollColumn(&m_wideSecond), 1);
  wide->addLayout(columns, 1);
  m_layouts->addWidget(m_widePage);
  m_narrowScroll = scrollColumn(&m_narrowColumn);
  m_layouts->addWidget(m_narrowScroll);

  m_headerCard = _buildHeaderCard();
  m_totalsRow = _buildTotalsQuickRow();
  m_productsCard = _buildProductsCard();
  m_cartCard = _buildCartCard();
  m_paymentCard = _buildPaymentCard();
  m_actions = _buildActionsRow();
  applyLayout(false);
  redrawCart();
  redrawTotals();
}

QWidget* PosPurchaseCreateScreen::_buildHeaderCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  m_dateButton = new QPushButton;
  m_dateButton->setObjectName(QStringLiteral("purchase_date"));
  m_dateButton->setIcon(appIcon(QStringLiteral("calendar_today"), Palette::primary));
  m_dateButton->setMinimumHeight(40);
  m_dateButton->setCursor(Qt::PointingHandCursor);
  m_dateButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                             " font-weight: 700; text-align: right; padding: 0 10px; }")
                                  .arg(Palette::css(Palette::page), Palette::css(Palette::text), Palette::css(Palette::border)));
  connect(m_dateButton, &QPushButton::clicked, this, [this] { _pickDate(); });
  first->addWidget(entryui::captioned(QStringLiteral("تاريخ الفاتورة"), m_dateButton), 1);
  m_invoiceLabel = plainLabel(QStringLiteral("-"));
  m_invoiceLabel->setObjectName(QStringLiteral("purchase_invoice_no"));
  m_invoiceLabel->setMinimumHeight(40);
  m_invoiceLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 900; font-size: 15px;").arg(Palette::css(Palette::primary)));
  first->addWidget(entryui::captioned(QStringLiteral("رقم الفاتورة"), m_invoiceLabel), 1);
  col->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(10);
  m_supplierBox = entryui::choiceBox(QStringLiteral("المورد"));
  m_paymentBox = entryui::choiceBox(QStringLiteral("طريقة الدفع"));
  connect(m_supplierBox, &QComboBox::activated, this, [this](int i) { m_state.supplierId = entryui::idOf(m_supplierBox->itemData(i)); });
  connect(m_paymentBox, &QComboBox::activated, this, [this](int i) { m_state.paymentTypeId = entryui::idOf(m_paymentBox->itemData(i)); });
  second->addWidget(entryui::captioned(QStringLiteral("المورد"), m_supplierBox), 1);
  second->addWidget(entryui::captioned(QStringLiteral("طريقة الدفع"), m_paymentBox), 1);
  col->addLayout(second);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildTotalsQuickRow() {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto tile = [row](const QString& label, const QColor& color, QLabel** value) {
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    QLabel* l = plainLabel(label);
    l->setStyleSheet(kPosPurchaseCreateCaptionStyle.arg(Palette::css(Palette::muted)));
    *value = plainLabel(QStringLiteral("0.00"));
    (*value)->setStyleSheet(QStringLiteral("color: %1; font-weight: 900; font-size: 16px;").arg(Palette::css(color)));
    col->addWidget(l);
    col->addWidget(*value);
    row->addWidget(glassCard(col, QMargins(), QMargins(12, 10, 12, 10)), 1);
  };
  tile(QStringLiteral("الإجمالي"), Palette::primary, &m_tileTotal);
  tile(QStringLiteral("المدفوع"), Palette::success, &m_tilePaid);
  tile(QStringLiteral("الباقي"), Palette::warning, &m_tileDue);
  return w;
}

QWidget* PosPurchaseCreateScreen::_buildProductsCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->addWidget(line(QStringLiteral("قائمة المنتجات (مشتريات)"), Palette::text, 16, 900), 1);
  m_scanButton = entryui::iconButton(QStringLiteral("qr_code_scanner"), Palette::primary, QStringLiteral("Scan Barcode"));
  connect(m_scanButton, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  head->addWidget(m_scanButton);
  col->addLayout(head);

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("purchase_search"));
  m_search->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الكود..."));
  m_search->setMinimumHeight(40);
  m_search->addAction(appIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!m_syncing) _filterProducts(t);
  });
  col->addWidget(m_search);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(10);
  m_categoryBox = entryui::choiceBox(QStringLiteral("التصنيف"));
  m_brandBox = entryui::choiceBox(QStringLiteral("الماركة"));
  connect(m_categoryBox, &QComboBox::activated, this, [this](int i) {
    m_state.categoryId = entryui::idOf(m_categoryBox->itemData(i));
    _filterProducts(m_search->text());
  });
  connect(m_brandBox, &QComboBox::activated, this, [this](int i) {
    m_state.brandId = entryui::idOf(m_brandBox->itemData(i));
    _filterProducts(m_search->text());
  });
  filters->addWidget(entryui::captioned(QStringLiteral("التصنيف"), m_categoryBox), 1);
  filters->addWidget(entryui::captioned(QStringLiteral("الماركة"), m_brandBox), 1);
  col->addLayout(filters);

  // Two tiles to a row whatever the width; three rows show and the rest scroll inside.
  ProductCardSettings tiles;
  tiles.quantityBar = false;
  tiles.stockLine = false;
  tiles.lowStockBorder = false;
  tiles.price = [](const SaleProductRow& p, int) { return QStringLiteral("سعر الشراء: ") + numtext::money2(p.purchasePrice); };
  m_grid = new ProductGrid(std::move(tiles));
  m_grid->setObjectName(QStringLiteral("purchase_products"));
  m_grid->setSizing({.fixedColumns = 2, .cellHeight = kPurchaseTileHeight, .growToContent = true, .maxRows = 3});
  m_grid->setSource(&m_state.config.products, &m_state.shown);
  connect(m_grid, &ProductGrid::cardTapped, this, [this](int row) {
    if (row >= 0 && row < int(m_state.shown.size())) _addToCart(m_state.shownProduct(row));
  });
  col->addWidget(m_grid);
  m_noProducts = line(QStringLiteral("لا توجد منتجات مطابقة"), Palette::muted, 14, 700);
  m_noProducts->setAlignment(Qt::AlignCenter);
  m_noProducts->setMinimumHeight(60);
  col->addWidget(m_noProducts);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildCartCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  col->addWidget(line(QStringLiteral("سلة المشتريات"), Palette::text, 16, 900));
  m_cartEmpty = line(QStringLiteral("السلة فارغة"), Palette::muted, 14, 700);
  col->addWidget(m_cartEmpty);
  m_cartRows = new QWidget;
  m_cartRows->setObjectName(QStringLiteral("purchase_cart_rows"));
  auto* rows = new QVBoxLayout(m_cartRows);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  col->addWidget(m_cartRows);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildPaymentCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(line(QStringLiteral("الضريبة / الخصم / الشحن / المدفوع"), Palette::text, 16, 900));

  m_discount = entryui::amountField(QStringLiteral("الخصم"));
  m_discountTypeBox = entryui::choiceBox(QStringLiteral("نوع الخصم"));
  m_discountTypeBox->addItem(QStringLiteral("مبلغ ثابت"), QStringLiteral("flat"));
  m_discountTypeBox->addItem(QStringLiteral("نسبة %"), QStringLiteral("percent"));
  m_vatBox = entryui::choiceBox(QStringLiteral("الضريبة"));
  auto* controls = new QWidget;
  controls->setObjectName(QStringLiteral("purchase_payment_controls"));
  auto* grid = new QGridLayout(controls);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  const QList<QWidget*> parts{entryui::captioned(QStringLiteral("الخصم"), m_discount),
                              entryui::captioned(QStringLiteral("نوع الخصم"), m_discountTypeBox),
                              entryui::captioned(QStringLiteral("الضريبة"), m_vatBox)};
  for (QWidget* p : parts) p->setMaximumWidth(220);
  // The three controls wrap: as many 220 px wide controls per row as the card holds.
  auto place = [grid, parts](int width) {
    const int perRow = std::clamp((width + 10) / 230, 1, 3);
    for (QWidget* p : parts) grid->removeWidget(p);
    for (int i = 0; i < parts.size(); ++i) grid->addWidget(parts[i], i / perRow, i % perRow);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, c < perRow ? 1 : 0);
  };
  place(700);
  m_placeControls = place;
  m_paymentControls = controls;
  controls->installEventFilter(this);
  col->addWidget(controls);

  m_shipping = entryui::amountField(QStringLiteral("تكاليف أخرى / شحن"));
  m_paid = entryui::amountField(QStringLiteral("المبلغ المدفوع للمورد"));
  m_note = new QPlainTextEdit;
  m_note->setObjectName(QStringLiteral("ملاحظات"));
  m_note->setFixedHeight(64);
  col->addWidget(entryui::captioned(QStringLiteral("تكاليف أخرى / شحن"), m_shipping));
  col->addWidget(entryui::captioned(QStringLiteral("المبلغ المدفوع للمورد"), m_paid));
  col->addWidget(entryui::captioned(QStringLiteral("ملاحظات"), m_note));

  connect(m_discount, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_syncing) return;
    m_state.discountText = t;
    redrawTotals();
  });
  connect(m_shipping, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_syncing) return;
    m_state.shippingText = t;
    redrawTotals();
  });
  connect(m_paid, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_syncing) return;
    m_state.paidText = t;
    redrawTotals();
  });
  connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_syncing) m_state.note = m_note->toPlainText();
  });
  connect(m_discountTypeBox, &QComboBox::activated, this, [this](int i) {
    const QString type = m_discountTypeBox->itemData(i).toString();
    m_state.discountType = type == QLatin1String("percent") ? type : QStringLiteral("flat");
    redrawTotals();
  });
  connect(m_vatBox, &QComboBox::activated, this, [this](int i) {
    m_state.vatId = entryui::idOf(m_vatBox->itemData(i));
    redrawTotals();
  });

  auto* summary = new QVBoxLayout;
  summary->setSpacing(0);
  const QStringList labels{QStringLiteral("الإجمالي الفرعي: "), QStringLiteral("الضريبة: "), QStringLiteral("الخصم: "),
                           QStringLiteral("الشحن: "),           QStringLiteral("الإجمالي المستحق: "),
                           QStringLiteral("المدفوع: "),          QStringLiteral("الباقي على المورد: "),
                           QStringLiteral("فرق/ترجيع: ")};
  for (int i = 0; i < labels.size(); ++i) {
    if (i == 4) summary->addWidget(purchaseui::divider());
    QLabel* l = line(labels[i], i == 4 ? Palette::primary : Palette::text, i == 4 ? 17 : 14, i == 4 ? 900 : 700);
    l->setProperty("caption", labels[i]);
    l->setContentsMargins(0, 3, 0, 3);
    summary->addWidget(l);
    m_summary.append(l);
  }
  col->addLayout(summary);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildActionsRow() {
  const entryui::EntryActions a = entryui::actionColumn(
      entryui::actionButton(QStringLiteral("Pay Full Amount to Supplier"), QStringLiteral("payments"), Palette::success),
      entryui::actionButton(QStringLiteral("حفظ فاتورة المشتريات"), QStringLiteral("check_circle"), Palette::primary),
      entryui::actionButton(QStringLiteral("إلغاء"), QString(), Palette::danger, false), 50);
  m_payFull = a.payAll;
  m_saveSlot = a.saveSlot;
  m_saveButton = a.save;
  m_cancel = a.cancel;
  connect(m_payFull, &QPushButton::clicked, this, [this] { m_paid->setText(numtext::money2(m_state.totals().total)); });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { _savePurchase(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { _clearAll(); });
  return a.widget;
}

void PosPurchaseCreateScreen::applyLayout(bool wide) {
  if (m_layoutSet && wide == m_wide) return;
  m_layoutSet = true;
  m_wide = wide;
  for (QLayout* l : {static_cast<QLayout*>(m_wideTop), static_cast<QLayout*>(m_wideFirst),
                     static_cast<QLayout*>(m_wideSecond), static_cast<QLayout*>(m_narrowColumn)}) {
    takeAll(l);
  }
  if (wide) {
    m_wideTop->addWidget(m_headerCard);
    m_wideTop->addWidget(m_totalsRow);
    m_wideFirst->addWidget(m_productsCard);
    m_wideFirst->addStretch(1);
    m_wideSecond->addWidget(m_cartCard);
    m_wideSecond->addWidget(m_paymentCard);
    m_wideSecond->addWidget(m_actions);
    m_wideSecond->addStretch(1);
    m_layouts->setCurrentWidget(m_widePage);
  } else {
    for (QWidget* w : {m_headerCard, m_totalsRow, m_productsCard, m_cartCard, m_paymentCard, m_actions}) {
      m_narrowColumn->addWidget(w);
    }
    m_narrowColumn->addStretch(1);
    m_layouts->setCurrentWidget(m_narrowScroll);
  }
}

void PosPurchaseCreateScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyLayout(width() > 700);
}

bool PosPurchaseCreateScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == m_paymentControls && e->type() == QEvent::Resize && m_placeControls) {
    m_placeControls(static_cast<QResizeEvent*>(e)->size().width());
  }
  return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- redraws

void PosPurchaseCreateScreen::redrawLoading() { m_body->setCurrentIndex(m_state.loading ? 0 : 1); }

void PosPurchaseCreateScreen::redrawAfterConfig() {
  const PurchaseConfig& c = m_state.config;
  entryui::fillLookup(m_supplierBox, c.suppliers, QString(), m_state.supplierId, entryui::nameOrDash);
  entryui::fillLookup(m_paymentBox, c.paymentTypes, QString(), m_state.paymentTypeId, entryui::nameOrDash);
  entryui::fillLookup(m_categoryBox, c.categories, QStringLiteral("كل التصنيفات"), m_state.categoryId, entryui::nameOrDash);
  entryui::fillLookup(m_brandBox, c.brands, QStringLiteral("كل الماركات"), m_state.brandId, entryui::nameOrDash);
  entryui::fillLookup(m_vatBox, c.vats, QStringLiteral("بدون ضريبة"), m_state.vatId, [](const LookupItem& it) {
    const QString rate = invoicetext::fallbackText(json::at(it.raw, "rate"), QStringLiteral("0"));
    return entryui::nameOrDash(it) + QStringLiteral(" (") + rate + QStringLiteral("%)");
  });
  syncFieldsFromState();
  redrawProducts();
  redrawTotals();
}

void PosPurchaseCreateScreen::syncFieldsFromState() {
  m_syncing = true;
  m_invoiceLabel->setText(m_state.invoiceNo.value_or(QStringLiteral("-")));
  m_dateButton->setText(m_state.invoiceDate);
  if (m_discount->text() != m_state.discountText) m_discount->setText(m_state.discountText);
  if (m_shipping->text() != m_state.shippingText) m_shipping->setText(m_state.shippingText);
  if (m_paid->text() != m_state.paidText) m_paid->setText(m_state.paidText);
  if (m_note->toPlainText() != m_state.note) m_note->setPlainText(m_state.note);
  if (m_search->text() != m_state.searchText) m_search->setText(m_state.searchText);
  m_discountTypeBox->setCurrentIndex(m_state.discountType == QLatin1String("percent") ? 1 : 0);
  const auto select = entryui::selectId;
  select(m_vatBox, m_state.vatId, true);
  select(m_categoryBox, m_state.categoryId, true);
  select(m_brandBox, m_state.brandId, true);
  select(m_supplierBox, m_state.supplierId, false);
  select(m_paymentBox, m_state.paymentTypeId, false);
  m_syncing = false;
}

void PosPurchaseCreateScreen::redrawProducts() {
  m_grid->reload();
  const bool none = m_state.shown.empty();
  m_grid->setVisible(!none);
  m_noProducts->setVisible(none);
}

void PosPurchaseCreateScreen::redrawCart() {
  QLayout* rows = m_cartRows->layout();
  while (QLayoutItem* item = rows->takeAt(0)) {
    // Later: a row's own button may be the one whose click led here.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const auto& lines = m_state.cart.lines();
  m_cartEmpty->setVisible(lines.empty());
  m_cartRows->setVisible(!lines.empty());
  using namespace PurchaseCartLine;
  for (int i = 0; i < int(lines.size()); ++i) {
    const Json& cartLine = lines[size_t(i)];
    if (i > 0) rows->addWidget(purchaseui::divider());
    auto* row = new QPushButton;  // the whole row opens the line sheet
    row->setObjectName(QStringLiteral("purchase_cart_line"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton#purchase_cart_line { border: none; background: transparent; text-align: right; }"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(2, 8, 2, 8);
    h->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const double price = number(cartLine, "price");
    const double qty = number(cartLine, "qty");
    const QString name = text(cartLine, "name");
    // One line, cut with an ellipsis when the row is narrow.
    auto* title = new ElidedLabel(name.isEmpty() ? QStringLiteral("-") : name, TextStyle::font(14, 800), Palette::text);
    title->setObjectName(QStringLiteral("purchase_cart_name"));
    texts->addWidget(title);
    texts->addWidget(line(QStringLiteral("سعر: ") + numtext::money2(price) + QStringLiteral(" • كمية: ") + qtyText(qty) +
                              QStringLiteral(" • المجموع: ") + numtext::money2(price * qty),
                          Palette::muted, 12, 600));
    const QString batch = text(cartLine, "batch_no"), expiry = text(cartLine, "expire_date");
    if (!batch.isEmpty() || !expiry.isEmpty()) {
      texts->addWidget(line(QStringLiteral("Batch: ") + (batch.isEmpty() ? QStringLiteral("-") : batch) +
                                QStringLiteral(" • Exp: ") + (expiry.isEmpty() ? QStringLiteral("-") : expiry),
                            Palette::muted, 11, 600));
    }
    h->addLayout(texts, 1);
    QToolButton* minus = entryui::iconButton(QStringLiteral("remove"), Palette::muted, QStringLiteral("إنقاص"));
    QLabel* q = plainLabel(qtyText(qty));
    q->setObjectName(QStringLiteral("purchase_cart_qty"));
    q->setAlignment(Qt::AlignCenter);
    q->setMinimumWidth(22);
    q->setStyleSheet(QStringLiteral("font-weight: 900; font-size: 14px;"));
    QToolButton* plus = entryui::iconButton(QStringLiteral("add"), Palette::primary, QStringLiteral("زيادة"));
    QToolButton* edit = entryui::iconButton(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"));
    QToolButton* del = entryui::iconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"));
    for (QWidget* c : {static_cast<QWidget*>(minus), static_cast<QWidget*>(q), static_cast<QWidget*>(plus),
                       static_cast<QWidget*>(edit), static_cast<QWidget*>(del)}) {
      h->addWidget(c);
    }
    connect(minus, &QToolButton::clicked, this, [this, i] { _changeQty(i, -1); });
    connect(plus, &QToolButton::clicked, this, [this, i] { _changeQty(i, +1); });
    connect(edit, &QToolButton::clicked, this, [this, i] { _editItem(i); });
    connect(del, &QToolButton::clicked, this, [this, i] { _removeItem(i); });
    connect(row, &QPushButton::clicked, this, [this, i] { _editItem(i); });
    row->setMinimumHeight(h->sizeHint().height());
    rows->addWidget(row);
  }
}

void PosPurchaseCreateScreen::redrawTotals() {
  const InvoiceTotals t = m_state.totals();
  m_tileTotal->setText(numtext::money2(t.total));
  m_tilePaid->setText(numtext::money2(t.receiveAmount));
  m_tileDue->setText(numtext::money2(t.due));
  const QList<double> values{t.subtotal, t.vatAmount, t.discountValue, t.shippingCharge,
                             t.total,    t.receiveAmount, t.due,     t.change};
  for (int i = 0; i < m_summary.size(); ++i) {
    m_summary[i]->setText(m_summary[i]->property("caption").toString() + numtext::money2(values[i]));
  }
  const QColor dueColor = t.due > 0 ? Palette::warning : Palette::success;
  m_summary[6]->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 800;").arg(Palette::css(dueColor)));
}

void PosPurchaseCreateScreen::redrawSaving() {
  m_saveSlot->setCurrentIndex(m_state.saving ? 1 : 0);
  // What the purchase sends is what stays on screen: the goods and fields wait for the answer.
  holdWhileSaving({m_headerCard, m_productsCard, m_cartCard, m_paymentCard, m_payFull, m_cancel}, m_state.saving);
}

void PosPurchaseCreateScreen::cartChanged() {
  redrawCart();
  redrawTotals();
}

// ---------------------------------------------------------------- configuration

QCoro::Task<> PosPurchaseCreateScreen::_loadConfig() {
  QPointer<PosPurchaseCreateScreen> self(this);
  m_state.loading = true;
  redrawLoading();
  std::optional<ProductAnswer> answer = co_await fetchProductAnswer(QStringLiteral("/v1/store/pos/purchases/config"));
  if (!self) co_return;
  if (answer && envelope::statusS1(answer->answer)) {
    PurchaseConfig config = PurchaseConfig::fromData(answer->data(), std::move(answer->products));
    m_session->ledger().numberLoaded(config.invoiceNo);
    m_state.applyConfig(std::move(config));
    redrawAfterConfig();
  } else if (answer) {
    showToast(this, QStringLiteral("فشل تحميل بيانات المشتريات"), false);
  } else {
    showToast(this, QStringLiteral("خطأ في الاتصال بالخادم"), false);
  }
  m_state.loading = false;
  redrawLoading();
}

QCoro::Task<> PosPurchaseCreateScreen::_pickDate() {
  QPointer<PosPurchaseCreateScreen> self(this);
  const std::optional<QString> day = co_await entryui::pickInvoiceDay(this, m_state.invoiceDate);
  if (!self || !day) co_return;
  m_state.invoiceDate = *day;
  syncFieldsFromState();
}

// ---------------------------------------------------------------- products and cart

void PosPurchaseCreateScreen::_filterProducts(const QString& text) {
  m_state.filterProducts(text);
  redrawProducts();
}

void PosPurchaseCreateScreen::_addToCart(const SaleProductRow& product) {
  if (m_state.saving) return;
  if (m_state.cart.add(product)) cartChanged();
}

void PosPurchaseCreateScreen::_changeQty(int index, double step) {
  if (m_state.saving) return;
  m_state.cart.changeQty(index, step);
  cartChanged();
}

void PosPurchaseCreateScreen::_removeItem(int index) {
  if (m_state.saving) return;
  m_state.cart.removeItem(index);
  cartChanged();
}

QCoro::Task<> PosPurchaseCreateScreen::_editItem(int index) {
  if (index < 0 || index >= m_state.cart.lineCount() || m_lineSheet || m_state.saving) co_return;
  QPointer<PosPurchaseCreateScreen> self(this);
  const Json& cartLine = m_state.cart.lines()[size_t(index)];
  const PurchaseLineEdit start = PurchaseLineEdit::of(cartLine);
  const QString lineName = PurchaseCartLine::text(cartLine, "name");

  auto* content = new QWidget;
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  QLabel* title = line(lineName, Palette::text, 16, 900);
  title->setAlignment(Qt::AlignCenter);
  title->setMaximumHeight(QFontMetrics(title->font()).height() * 2 + 12);
  col->addWidget(title);
  struct Entry {
    QString label;
    QString value;
    bool decimal;
  };
  const QList<Entry> entries{{QStringLiteral("سعر الشراء"), start.price, true},
                             {QStringLiteral("سعر البيع"), start.salesPrice, true},
                             {QStringLiteral("سعر الجملة"), start.wholeSalePrice, true},
                             {QStringLiteral("سعر الموزع"), start.dealerPrice, true},
                             {QStringLiteral("رقم الدفعة (Batch)"), start.batchNo, false},
                             {QStringLiteral("تاريخ الصلاحية (YYYY-MM-DD)"), start.expireDate, false}};
  QList<QLineEdit*> edits;
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  for (int i = 0; i < entries.size(); ++i) {
    auto* e = new QLineEdit(entries[i].value);
    e->setObjectName(entries[i].label);
    e->setMinimumHeight(40);
    if (entries[i].decimal) e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edits.append(e);
    grid->addWidget(entryui::captioned(entries[i].label, e), i / 2, i % 2);
  }
  col->addLayout(grid);
  QPushButton* save = entryui::actionButton(QStringLiteral("حفظ البيانات"), QStringLiteral("save"), Palette::primary, true);
  col->addWidget(save);
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(glassCard(col));

  auto* sheet = new BottomSheet(this, content);
  m_lineSheet = sheet;
  // What was typed is taken when "حفظ البيانات" is pressed; any other way out changes nothing.
  auto typed = std::make_shared<std::optional<PurchaseLineEdit>>();
  connect(save, &QPushButton::clicked, sheet, [sheet, edits, typed] {
    *typed = PurchaseLineEdit{edits[0]->text(), edits[1]->text(), edits[2]->text(),
                              edits[3]->text(), edits[4]->text(), edits[5]->text()};
    sheet->close(true);
  });
  co_await sheet->exec();
  if (!self || !*typed || m_state.saving) co_return;
  m_state.cart.edit(index, **typed);
  cartChanged();
}

QCoro::Task<> PosPurchaseCreateScreen::_scanBarcode() {
  QPointer<PosPurchaseCreateScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  const QVariant result = co_await nav->push(new BarcodeScanScreen);
  if (!self) co_return;
  const QString code = result.isValid() ? result.toString() : QString();
  if (code.isEmpty()) co_return;
  if (m_state.saving) {
    showToast(this, savingHoldsCartText(), false);
    co_return;
  }
  if (m_state.addByBarcode(code)) {
    cartChanged();
    showToast(this, QStringLiteral("تم إضافة المنتج بواسطة الباركود"), true);
  } else {
    showToast(this, QStringLiteral("لم يتم العثور على منتج بهذا الباركود"), false);
  }
}

void PosPurchaseCreateScreen::_clearAll() {
  if (m_state.saving) return;
  m_state.clearAll();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
}

// ---------------------------------------------------------------- saving

QCoro::Task<> PosPurchaseCreateScreen::_savePurchase() {
  // One save at a time: a second press, Enter or click while the answer is awaited does nothing.
  if (m_state.saving) co_return;
  if (const std::optional<QString> blocker = m_state.saveBlocker()) {
    showToast(this, *blocker, false);
    co_return;
  }
  QPointer<PosPurchaseCreateScreen> self(this);
  m_session->begin();
  m_state.saving = true;
  redrawSaving();
  const QString purchases = QStringLiteral("/v1/store/pos/purchases");
  const QString number = m_state.invoiceNo.value_or(QString()).trimmed();
  InvoicePost purchase{purchases, PurchaseInvoiceRequest::build(m_state), number, purchases};
  auto sending = m_session->post(std::move(purchase));
  const InvoicePostResult r = co_await sending;
  if (!self) co_return;
  if (r.ok()) {
    // A purchase found stored after an unanswered save shows the figures of its list row.
    const bool found = r.outcome == InvoicePostResult::Outcome::Found;
    const Json& data = found ? r.found : json::at(r.answer->body(), "data");
    const QString total = invoicetext::fallbackText(json::at(data, found ? "totalAmount" : "total"), QStringLiteral("-"));
    const QString due = invoicetext::fallbackText(json::at(data, found ? "dueAmount" : "due"), QStringLiteral("-"));
    co_await _resetAfterSuccess();
    if (!self) co_return;
    openResultDialog(total, due);
  } else if (r.outcome == InvoicePostResult::Outcome::Refused) {
    showToast(this, envelope::refusalM1(r.answer->body(), QStringLiteral("فشل حفظ المشتريات")), false);
  } else if (r.answer) {
    const ApiError& e = r.answer->error();
    qCWarning(lcPurchase).noquote() << "SAVE PURCHASE ERROR status=" << (e.hasAnswer() ? QString::number(e.status) : QStringLiteral("-"));
    qCDebug(lcPurchaseBody).noquote() << "SAVE PURCHASE ERROR data=" << redactedForLog(e.body);
    qCWarning(lcPurchase).noquote() << "SAVE PURCHASE ERROR msg=" << e.detail;
    showToast(this, saveFailureText(e), false);
  }
  m_state.saving = false;
  m_session->end();
  redrawSaving();
}

QCoro::Task<> PosPurchaseCreateScreen::_resetAfterSuccess() {
  Navigator::setResult(this, true);  // a purchase was saved: the list that opened the entry reloads
  m_state.resetAfterSuccess();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
  co_await _loadConfig();
}

void PosPurchaseCreateScreen::openResultDialog(const QString& total, const QString& due) {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  auto* dialog = new EntryResultOverlay(this, QStringLiteral("purchase_result_dialog"),
                                        glassCard(col, QMargins(), QMargins(22, 20, 22, 14), 18), 460);
  col->addWidget(line(QStringLiteral("تم إنشاء فاتورة المشتريات ✔️"), Palette::text, 17, 900));
  col->addWidget(line(QStringLiteral("الإجمالي: ") + total, Palette::text, 14, 700));
  col->addWidget(line(QStringLiteral("الباقي: ") + due, Palette::text, 14, 700));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("إغلاق"));
  close->setProperty("kind", "text");
  connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
  row->addWidget(close);
  col->addLayout(row);
  m_resultDialog = dialog;
  dialog->open();
}
