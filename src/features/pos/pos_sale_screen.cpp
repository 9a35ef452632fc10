#include "features/pos/pos_sale_screen.h"

#include "core/worker.h"

#include "core/api_client.h"
#include "ui/entry/product_grid.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/searchable_picker.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/barcode_scan_screen.h"
#include "ui/ui_components.h"
#include "features/shared/pos_details_screen.h"
#include "features/pos/sale_invoice_request.h"
#include "features/shell/shell_registry.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_result_overlay.h"
#include "ui/entry/entry_session.h"
#include "ui/entry/entry_widgets.h"
#include "platform/date_picker.h"
#include "services/invoice_image_builder.h"
#include "services/silent_pos_printer.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

Q_LOGGING_CATEGORY(lcPos, "kestrova.pos")

KESTROVA_REGISTER_SCREEN("pos_tab", [] { return new PosSaleScreen; });

namespace {

const QString kMoneyStyle = QStringLiteral("color: %1; font-weight: %2; font-size: %3px;");

QString posSaleQtyText(double q) { return QString::number(std::llround(q)); }

QLabel* posSaleMutedLabel(const QString& text, int px = 12, int weight = 600) {
  QLabel* l = plainLabel(text);
  l->setStyleSheet(kMoneyStyle.arg(Palette::css(Palette::muted)).arg(weight).arg(px));
  return l;
}

QLabel* titleLabel(const QString& text, int px = 16) {
  QLabel* l = plainLabel(text);
  l->setStyleSheet(kMoneyStyle.arg(Palette::css(Palette::text)).arg(900).arg(px));
  return l;
}

// A label that cuts its text with an ellipsis instead of growing.
class PosSaleElidedLabel final : public QLabel {
 public:
  explicit PosSaleElidedLabel(const QString& text) : m_full(text) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(text);
  }
 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
  }
 private:
  QString m_full;
};

// A figure that shrinks its font to stay whole in a narrow tile.
class FitLabel final : public QLabel {
 public:
  FitLabel(const QColor& color, double points) : m_points(points) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(color)));
    setFont(TextStyle::font(points, 900));
  }
  void setFigure(const QString& text) {
    setText(text);
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    fit();
  }

 private:
  void fit() {
    double points = m_points;
    QFont f = TextStyle::font(points, 900);
    while (points > 9 && QFontMetrics(f).horizontalAdvance(text()) > contentsRect().width()) {
      points -= 0.5;
      f = TextStyle::font(points, 900);
    }
    if (f != font()) setFont(f);
  }
  double m_points;
};

QFrame* card(QLayout* layout, int padding) {
  return glassCard(layout, QMargins(), QMargins(padding, padding, padding, padding), 12);
}

// Takes the parts out of a layout so they can be placed again; the parts stay alive.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->setParent(nullptr);
    delete item;
  }
}

// Empties a layout of widgets built for it. Deleted later: a row's own button may be the one
// whose click is being handled.
void discardLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}



}  // namespace

PosSaleScreen::PosSaleScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosSaleScreen"));
  m_session = new EntrySession(this);
  m_session->unsavedWork = [this] { return m_state.hasUnsavedWork(); };
  buildUi();
  redrawLoading();
  _loadConfig();
}

PosSaleScreen::~PosSaleScreen() {
  // Parts not in a layout right now are not children of the screen.
  for (QWidget* w : {static_cast<QWidget*>(m_headerCard), m_totalsRow, m_productsHeader,
                     static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_cartCard),
                     static_cast<QWidget*>(m_paymentCard), m_actions}) {
    if (w && !w->parent()) delete w;
  }
}

// ---------------------------------------------------------------- building

void PosSaleScreen::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("فاتورة نقطة البيع"));
  QToolButton* refresh = m_bar->addAction(QStringLiteral("refresh"), QStringLiteral("تحديث البيانات"));
  connect(refresh, &QToolButton::clicked, this, [this] { _loadConfig(); });
  root->addWidget(m_bar);

  m_body = new QStackedWidget(this);
  root->addWidget(m_body, 1);
  auto* spinnerPage = new QWidget;
  auto* sp = new QVBoxLayout(spinnerPage);
  sp->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);

  m_content = new QWidget;
  m_content->setObjectName(QStringLiteral("pos_body"));
  m_content->setStyleSheet(QStringLiteral("#pos_body { background: %1; }").arg(Palette::css(Palette::page)));
  auto* col = new QVBoxLayout(m_content);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(10);
  col->addWidget(buildTopBar());
  m_layouts = new QStackedWidget;
  col->addWidget(m_layouts, 1);
  m_pinnedBelow = new QVBoxLayout;
  m_pinnedBelow->setContentsMargins(0, 0, 0, 0);
  m_pinnedBelow->setSpacing(10);
  col->addLayout(m_pinnedBelow);
  m_body->addWidget(m_content);

  // The parts; applyLayout() places them.
  m_headerCard = buildHeaderCard();
  m_totalsRow = buildTotalsRow();
  m_productsHeader = buildProductsHeader();
  ProductCardSettings cards;
  cards.price = [this](const SaleProductRow& p, int) {
    return numtext::money2(productPriceForMode(p, m_state.priceMode)) + QStringLiteral(" IQD");
  };
  cards.quantity = [this](const SaleProductRow& p) { return m_state.cart.qtyForProduct(p.idValue()); };
  m_grid = new ProductGrid(std::move(cards));
  m_grid->setObjectName(QStringLiteral("pos_product_grid"));
  m_grid->setSource(&m_state.config.products, &m_state.shown);
  m_noProducts = posSaleMutedLabel(QStringLiteral("لا توجد منتجات مطابقة"), 13, 700);
  m_noProducts->setAlignment(Qt::AlignCenter);
  m_noProducts->setFixedHeight(120);
  m_cartCard = buildCartCard();
  m_paymentCard = buildPaymentCard();
  m_actions = buildActions();
  connect(m_grid, &ProductGrid::cardTapped, this, [this](int row) { _changeQtyForProductCard(row, +1); });
  connect(m_grid, &ProductGrid::plusTapped, this, [this](int row) { _changeQtyForProductCard(row, +1); });
  connect(m_grid, &ProductGrid::minusTapped, this,
          [this](int row) { _changeQtyForProductCard(row, -1); });

  // Two panels.
  m_widePage = new QWidget;
  auto* wideRow = new QHBoxLayout(m_widePage);
  wideRow->setContentsMargins(0, 0, 0, 0);
  wideRow->setSpacing(12);
  auto* left = new QWidget;
  m_wideLeft = new QVBoxLayout(left);
  m_wideLeft->setContentsMargins(0, 0, 0, 0);
  m_wideLeft->setSpacing(10);
  auto* productsLayout = new QVBoxLayout;
  productsLayout->setSpacing(10);
  m_productsCardLayout = productsLayout;
  m_productsCard = card(productsLayout, 12);
  auto* rightScroll = new QScrollArea;
  rightScroll->setWidgetResizable(true);
  rightScroll->setFrameShape(QFrame::NoFrame);
  rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rightInner = new QWidget;
  rightInner->setObjectName(QStringLiteral("pos_right_inner"));
  rightInner->setStyleSheet(QStringLiteral("#pos_right_inner { background: transparent; }"));
  m_wideRight = new QVBoxLayout(rightInner);
  m_wideRight->setContentsMargins(0, 0, 0, 0);
  m_wideRight->setSpacing(0);
  rightScroll->setWidget(rightInner);
  rightScroll->viewport()->setAutoFillBackground(false);
  auto* rightLayout = new QVBoxLayout;
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(10);
  rightLayout->addWidget(rightScroll, 1);
  m_wideRightPinned = new QVBoxLayout;
  m_wideRightPinned->setContentsMargins(0, 0, 0, 0);
  m_wideRightPinned->setSpacing(10);
  rightLayout->addLayout(m_wideRightPinned);
  QFrame* rightCard = card(rightLayout, 12);
  wideRow->addWidget(left, 6);
  wideRow->addWidget(rightCard, 4);
  m_layouts->addWidget(m_widePage);

  // One scrolling column.
  m_mobileScroll = new QScrollArea;
  m_mobileScroll->setWidgetResizable(true);
  m_mobileScroll->setFrameShape(QFrame::NoFrame);
  m_mobileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* mobileInner = new QWidget;
  mobileInner->setObjectName(QStringLiteral("pos_mobile_inner"));
  mobileInner->setStyleSheet(QStringLiteral("#pos_mobile_inner { background: transparent; }"));
  m_mobileColumn = new QVBoxLayout(mobileInner);
  m_mobileColumn->setContentsMargins(0, 0, 0, 0);
  m_mobileColumn->setSpacing(0);
  m_mobileScroll->setWidget(mobileInner);
  m_mobileScroll->viewport()->setAutoFillBackground(false);
  m_layouts->addWidget(m_mobileScroll);

  applyLayout(Arrangement::Panels, true);
}

QWidget* PosSaleScreen::buildTopBar() {
  m_topBar = new QWidget;
  m_topBarLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_topBar);
  m_topBarLayout->setContentsMargins(0, 0, 0, 0);
  m_topBarLayout->setSpacing(10);
  auto* chips = new QWidget;
  chips->setMinimumWidth(280);
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  for (PriceMode mode : {PriceMode::Sale, PriceMode::Wholesale, PriceMode::Dealer}) {
    auto* chip = new QPushButton(priceModeChipText(mode));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(34);
    chip->setMinimumWidth(72);
    connect(chip, &QPushButton::clicked, this, [this, mode] { _setPriceMode(mode); });
    chipRow->addWidget(chip);
    m_modeChips.append(chip);
  }
  chipRow->addStretch();
  m_topBarLayout->addWidget(chips);
  m_topBarLayout->addStretch();
  m_cartSummary = plainLabel();
  m_cartSummary->setObjectName(QStringLiteral("pos_cart_summary"));
  m_cartSummary->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid %1; border-radius: 12px;"
                                              " padding: 8px 12px; font-weight: 800; color: %2; }")
                                   .arg(Palette::css(Palette::border), Palette::css(Palette::text)));
  m_topBarLayout->addWidget(m_cartSummary);
  m_topBar->installEventFilter(this);
  redrawPriceChips();
  return m_topBar;
}

QFrame* PosSaleScreen::buildHeaderCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(0);

  auto readOnlyBox = [](const QString& caption, const QString& icon, QLabel** value) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("pos_readonly_box"));
    box->setAccessibleName(caption);
    box->setStyleSheet(QStringLiteral("QFrame#pos_readonly_box { background: white; border: 1px solid %1; border-radius: 12px; }")
                           .arg(Palette::css(Palette::border)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 12, 6);
    auto* ic = new QLabel;
    ic->setPixmap(appIconPixmap(icon, 20, Palette::muted));
    row->addWidget(ic);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(posSaleMutedLabel(caption, 11, 600));
    *value = plainLabel(QStringLiteral("-"));
    (*value)->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    texts->addWidget(*value);
    row->addLayout(texts, 1);
    box->setMinimumHeight(52);
    return box;
  };
  auto* firstRow = new QHBoxLayout;
  firstRow->setSpacing(10);
  QFrame* dateBox = readOnlyBox(QStringLiteral("تاريخ الفاتورة"), QStringLiteral("calendar_today"), &m_dateValue);
  dateBox->setCursor(Qt::PointingHandCursor);
  dateBox->installEventFilter(this);
  m_dateBox = dateBox;
  firstRow->addWidget(dateBox, 1);
  firstRow->addWidget(readOnlyBox(QStringLiteral("رقم الفاتورة"), QStringLiteral("receipt_long"), &m_invoiceValue), 1);
  col->addLayout(firstRow);
  col->addSpacing(12);

  auto* secondRowHost = new QWidget;
  auto* secondRow = new QBoxLayout(QBoxLayout::LeftToRight, secondRowHost);
  secondRow->setContentsMargins(0, 0, 0, 0);
  secondRow->setSpacing(10);
  m_pickerRow = secondRow;
  m_customerPicker = new SearchablePicker(QStringLiteral("العميل"), QStringLiteral("people"),
                                          QStringLiteral("ابحث عن عميل بالاسم أو الهاتف..."));
  connect(m_customerPicker, &SearchablePicker::picked, this, [this](int i) { _setCustomerFromSelection(i); });
  secondRow->addWidget(m_customerPicker, 1);
  m_paymentBox = entryui::choiceBox(QStringLiteral("طريقة الدفع"));
  connect(m_paymentBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    m_state.paymentTypeId = entryui::idOf(m_paymentBox->currentData());
  });
  auto* payWrap = new QWidget;
  auto* payRow = new QHBoxLayout(payWrap);
  payRow->setContentsMargins(0, 0, 0, 0);
  auto* payIcon = new QLabel;
  payIcon->setPixmap(appIconPixmap(QStringLiteral("payments"), 20, Palette::muted));
  payRow->addWidget(payIcon);
  payRow->addWidget(entryui::captioned(QStringLiteral("طريقة الدفع"), m_paymentBox), 1);
  secondRow->addWidget(payWrap, 1);
  col->addWidget(secondRowHost);
  col->addSpacing(10);

  m_nameField = entryui::field(QStringLiteral("اسم الزبون (اختياري)"), QStringLiteral("person"));
  m_phoneField = entryui::field(QStringLiteral("هاتف الزبون (اختياري)"), QStringLiteral("phone"));
  m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_nameHint = posSaleMutedLabel(QStringLiteral("زبون نقدي: الاسم اختياري"), 11, 600);
  m_phoneHint = posSaleMutedLabel(QStringLiteral("زبون نقدي: الهاتف اختياري"), 11, 600);
  connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!m_syncing) m_state.customerName = t;
  });
  connect(m_phoneField, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!m_syncing) m_state.customerPhone = t;
  });
  auto* nameRowHost = new QWidget;
  m_nameRow = new QBoxLayout(QBoxLayout::LeftToRight, nameRowHost);
  m_nameRow->setContentsMargins(0, 0, 0, 0);
  m_nameRow->setSpacing(10);
  m_nameRow->addWidget(entryui::captioned(QStringLiteral("اسم الزبون (اختياري)"), m_nameField, m_nameHint), 1);
  m_nameRow->addWidget(entryui::captioned(QStringLiteral("هاتف الزبون (اختياري)"), m_phoneField, m_phoneHint), 1);
  col->addWidget(nameRowHost);

  QFrame* c = card(col, 12);
  c->installEventFilter(this);
  return c;
}

QWidget* PosSaleScreen::buildTotalsRow() {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto tile = [&](const QString& caption, const QColor& color, QLabel** value) {
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(posSaleMutedLabel(caption, 12, 600));
    auto* figure = new FitLabel(color, 17);
    figure->setFigure(QStringLiteral("0.00"));
    *value = figure;
    col->addWidget(figure);
    row->addWidget(card(col, 10), 1);
  };
  tile(QStringLiteral("الإجمالي"), Palette::primary, &m_tileTotal);
  tile(QStringLiteral("المدفوع"), Palette::success, &m_tilePaid);
  tile(QStringLiteral("الباقي"), Palette::warning, &m_tileDue);
  return w;
}

QWidget* PosSaleScreen::buildProductsHeader() {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  m_productsTitleRow = titleRow;
  titleRow->addWidget(titleLabel(QStringLiteral("قائمة المنتجات")), 1);
  m_scanButton = new QToolButton;
  m_scanButton->setIcon(appIcon(QStringLiteral("qr_code_scanner"), Palette::primary));
  m_scanButton->setIconSize(QSize(28, 28));
  m_scanButton->setAutoRaise(true);
  m_scanButton->setToolTip(QStringLiteral("Scan Barcode"));
  m_scanButton->setAccessibleName(QStringLiteral("Scan Barcode"));
  m_scanButton->setObjectName(QStringLiteral("Scan Barcode"));
  m_scanButton->setCursor(Qt::PointingHandCursor);
  connect(m_scanButton, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  titleRow->addWidget(m_scanButton);
  col->addLayout(titleRow);
  m_searchGap = new QWidget;
  m_searchGap->setFixedHeight(8);
  col->addWidget(m_searchGap);
  m_productsHeaderColumn = col;
  m_searchField = entryui::field(QStringLiteral("ابحث عن منتج بالاسم أو الكود..."), QStringLiteral("search"));
  m_searchField->setPlaceholderText(QStringLiteral("ابحث عن منتج بالاسم أو الكود..."));
  m_searchField->setClearButtonEnabled(true);
  connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!m_syncing) _filterProducts(t);
  });
  col->addWidget(m_searchField);
  col->addSpacing(10);
  auto* filterHost = new QWidget;
  m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight, filterHost);
  m_filterRow->setContentsMargins(0, 0, 0, 0);
  m_filterRow->setSpacing(10);
  m_categoryBox = entryui::choiceBox(QStringLiteral("التصنيف"));
  m_brandBox = entryui::choiceBox(QStringLiteral("الماركة"));
  m_filterRow->addWidget(entryui::captioned(QStringLiteral("التصنيف"), m_categoryBox), 1);
  m_filterRow->addWidget(entryui::captioned(QStringLiteral("الماركة"), m_brandBox), 1);
  connect(m_categoryBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    m_state.categoryId = entryui::idOf(m_categoryBox->currentData());
    _filterProducts(m_searchField->text());
  });
  connect(m_brandBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    m_state.brandId = entryui::idOf(m_brandBox->currentData());
    _filterProducts(m_searchField->text());
  });
  col->addWidget(filterHost);
  w->installEventFilter(this);
  return w;
}

QFrame* PosSaleScreen::buildCartCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  col->addWidget(titleLabel(QStringLiteral("السلة")));
  m_cartEmpty = posSaleMutedLabel(QStringLiteral("السلة فارغة"), 13, 700);
  m_cartEmpty->setAlignment(Qt::AlignCenter);
  m_cartEmpty->setFixedHeight(80);
  col->addWidget(m_cartEmpty);
  m_cartScroll = new QScrollArea;
  m_cartScroll->setWidgetResizable(true);
  m_cartScroll->setFrameShape(QFrame::NoFrame);
  m_cartScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_cartRows = new QWidget;
  m_cartRows->setObjectName(QStringLiteral("pos_cart_rows"));
  m_cartRows->setStyleSheet(QStringLiteral("#pos_cart_rows { background: white; }"));
  auto* rows = new QVBoxLayout(m_cartRows);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  m_cartScroll->setWidget(m_cartRows);
  col->addWidget(m_cartScroll);
  m_cartScroll->hide();
  return card(col, 12);
}

QFrame* PosSaleScreen::buildPaymentCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(titleLabel(QStringLiteral("الضريبة / الخصم / الشحن / المبلغ"), 15));

  auto pairRow = [this, col](QWidget* a, QWidget* b) {
    auto* host = new QWidget;
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    m_paymentRows.append(row);
    col->addWidget(host);
  };

  m_discountField = entryui::field(QStringLiteral("الخصم"), {}, QStringLiteral("0"));
  m_discountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_discountTypeBox = entryui::choiceBox(QStringLiteral("نوع الخصم"));
  m_discountTypeBox->addItem(QStringLiteral("مبلغ ثابت"), QStringLiteral("flat"));
  m_discountTypeBox->addItem(QStringLiteral("نسبة %"), QStringLiteral("percent"));
  pairRow(entryui::captioned(QStringLiteral("الخصم"), m_discountField), entryui::captioned(QStringLiteral("نوع الخصم"), m_discountTypeBox));
  m_vatBox = entryui::choiceBox(QStringLiteral("الضريبة"));
  col->addWidget(entryui::captioned(QStringLiteral("الضريبة"), m_vatBox));
  m_shippingBox = entryui::choiceBox(QStringLiteral("شركة الشحن"));
  m_feeField = entryui::field(QStringLiteral("رسوم التوصيل"), {}, QStringLiteral("0"));
  m_feeField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  pairRow(entryui::captioned(QStringLiteral("شركة الشحن"), m_shippingBox), entryui::captioned(QStringLiteral("رسوم التوصيل"), m_feeField));
  m_driverBox = entryui::choiceBox(QStringLiteral("السائق"));
  col->addWidget(entryui::captioned(QStringLiteral("السائق"), m_driverBox));
  m_receivedField = entryui::field(QStringLiteral("المبلغ المستلم"), {}, QStringLiteral("0"));
  m_receivedField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  col->addWidget(entryui::captioned(QStringLiteral("المبلغ المستلم"), m_receivedField));
  m_noteField = new QPlainTextEdit;
  m_noteField->setObjectName(QStringLiteral("ملاحظات"));
  m_noteField->setAccessibleName(QStringLiteral("ملاحظات"));
  m_noteField->setTabChangesFocus(true);
  m_noteField->setFixedHeight(m_noteField->fontMetrics().lineSpacing() * 2 + 18);
  col->addWidget(entryui::captioned(QStringLiteral("ملاحظات"), m_noteField));

  connect(m_discountField, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_syncing) return;
    m_state.discountText = t;
    redrawTotals();
  });
  connect(m_feeField, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_syncing) return;
    m_state.shippingText = t;
    redrawTotals();
  });
  connect(m_receivedField, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_syncing) return;
    m_state.receivedText = t;
    redrawTotals();
  });
  connect(m_noteField, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_syncing) m_state.note = m_noteField->toPlainText();
  });
  connect(m_discountTypeBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    const QString type = m_discountTypeBox->currentData().toString();
    m_state.discountType = type.isEmpty() ? QStringLiteral("flat") : type;
    redrawTotals();
  });
  connect(m_vatBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    m_state.vatId = entryui::idOf(m_vatBox->currentData());
    redrawTotals();
  });
  connect(m_shippingBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    m_state.shippingCompanyId = entryui::idOf(m_shippingBox->currentData());
    if (m_state.shippingCompanyId) {
      for (const LookupItem& c : m_state.config.shippingCompanies) {
        if (c.id == m_state.shippingCompanyId) {
          m_state.shippingText = numtext::decimal(lenient::n1(c.cost));
          m_syncing = true;
          m_feeField->setText(m_state.shippingText);
          m_syncing = false;
          break;
        }
      }
    }
    redrawTotals();
  });
  connect(m_driverBox, &QComboBox::activated, this, [this] {
    if (m_syncing) return;
    m_state.driverId = entryui::idOf(m_driverBox->currentData());
    redrawTotals();
  });

  // Totals column.
  auto* sums = new QVBoxLayout;
  sums->setSpacing(2);
  auto sumLine = [sums](QLabel** l) {
    *l = plainLabel();
    (*l)->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    (*l)->setStyleSheet(kMoneyStyle.arg(Palette::css(Palette::muted)).arg(600).arg(13));
    sums->addWidget(*l);
  };
  sumLine(&m_sumSubtotal);
  sumLine(&m_sumVat);
  sumLine(&m_sumDiscount);
  sumLine(&m_sumShipping);
  sums->addSpacing(4);
  sumLine(&m_sumTotal);
  m_sumTotal->setStyleSheet(kMoneyStyle.arg(Palette::css(Palette::primary)).arg(900).arg(16));
  sumLine(&m_sumPaid);
  sumLine(&m_sumDue);
  sumLine(&m_sumChange);
  col->addLayout(sums);
  QFrame* c = card(col, 12);
  c->installEventFilter(this);
  return c;
}

QWidget* PosSaleScreen::buildActions() {
  const entryui::EntryActions a = entryui::actionColumn(
      entryui::actionButton(QStringLiteral("دفع كامل المبلغ"), QStringLiteral("payments"), Palette::primary),
      entryui::actionButton(QStringLiteral("حفظ الفاتورة"), QStringLiteral("check"), Palette::primary),
      entryui::actionButton(QStringLiteral("إلغاء"), QStringLiteral("close"), Palette::danger, false), 46);
  m_payAllButton = a.payAll;
  m_saveSlot = a.saveSlot;
  m_saveButton = a.save;
  m_cancelButton = a.cancel;
  connect(m_payAllButton, &QPushButton::clicked, this, [this] {
    m_state.receivedText = numtext::money2(m_state.totals().total);
    m_syncing = true;
    m_receivedField->setText(m_state.receivedText);
    m_syncing = false;
    redrawTotals();
  });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { _saveSale(); });
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { _clearAll(); });
  return a.widget;
}

void PosSaleScreen::applyLayout(Arrangement arrangement, bool force) {
  if (!force && arrangement == m_arrangement) return;
  m_arrangement = arrangement;
  m_wide = arrangement == Arrangement::Panels || arrangement == Arrangement::PanelsShort;
  clearLayout(m_wideLeft);
  clearLayout(m_productsCardLayout);
  clearLayout(m_wideRight);
  clearLayout(m_wideRightPinned);
  clearLayout(m_pinnedBelow);
  clearLayout(m_mobileColumn);
  setProductsHeaderCompact(m_wide);
  if (arrangement == Arrangement::Panels) {
    m_wideLeft->addWidget(m_headerCard);
    m_wideLeft->addWidget(m_totalsRow);
  }
  if (m_wide) {
    m_productsCardLayout->addWidget(m_productsHeader);
    m_productsCardLayout->addWidget(m_noProducts);
    m_productsCardLayout->addWidget(m_grid, 1);
    m_wideLeft->addWidget(m_productsCard, 1);
    m_wideRight->addWidget(m_cartCard);
    m_wideRight->addSpacing(10);
    if (arrangement == Arrangement::PanelsShort) {
      // The products keep the whole left panel; the buyer joins the invoice side, and the totals
      // and the actions stay in view under it: a short window never scrolls away the save.
      m_wideRight->addWidget(m_headerCard);
      m_wideRight->addSpacing(10);
      m_wideRight->addWidget(m_paymentCard);
      m_wideRight->addStretch(1);
      m_wideRightPinned->addWidget(m_totalsRow);
      m_wideRightPinned->addWidget(m_actions);
    } else {
      m_wideRight->addWidget(m_paymentCard);
      m_wideRight->addSpacing(14);
      m_wideRight->addWidget(m_actions);
      m_wideRight->addSpacing(10);
      m_wideRight->addStretch(1);
    }
    m_grid->setGrowToContent(false);
    m_cartLimit = 420;
    m_layouts->setCurrentWidget(m_widePage);
  } else {
    const bool pinned = arrangement == Arrangement::OneScrollPinned;
    for (QWidget* w : {static_cast<QWidget*>(m_headerCard), m_totalsRow, m_productsHeader, static_cast<QWidget*>(m_noProducts),
                       static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_cartCard),
                       static_cast<QWidget*>(m_paymentCard)}) {
      if (pinned && w == m_totalsRow) continue;
      m_mobileColumn->addWidget(w);
      m_mobileColumn->addSpacing(10);
    }
    if (pinned) {
      m_pinnedBelow->addWidget(m_totalsRow);
      m_pinnedBelow->addWidget(m_actions);
    } else {
      m_mobileColumn->addSpacing(4);
      m_mobileColumn->addWidget(m_actions);
      m_mobileColumn->addSpacing(20);
    }
    m_mobileColumn->addStretch(1);
    // A row or two of cards show and the rest scroll inside, so the cart is never far below.
    m_grid->setSizing({.fixedColumns = 2, .maxColumns = 2, .growToContent = true, .maxRows = pinned ? 1 : 2});
    m_cartLimit = 340;
    m_layouts->setCurrentWidget(m_mobileScroll);
  }
  // Parts moved into a shown layout come back visible; the grid and its empty text follow the list.
  for (QWidget* w : {static_cast<QWidget*>(m_headerCard), m_totalsRow, m_productsHeader,
                     static_cast<QWidget*>(m_cartCard), static_cast<QWidget*>(m_paymentCard), m_actions})
    w->show();
  m_noProducts->setVisible(m_state.shown.empty());
  m_grid->setVisible(!m_state.shown.empty());
  redrawCart();
}

void PosSaleScreen::setProductsHeaderCompact(bool compact) {
  if (compact == m_headerCompact) return;
  m_headerCompact = compact;
  // Side by side with the title on a wide panel: every line saved goes to the products.
  if (compact) {
    m_productsHeaderColumn->removeWidget(m_searchField);
    m_productsTitleRow->insertWidget(1, m_searchField, 2);
  } else {
    m_productsTitleRow->removeWidget(m_searchField);
    m_productsHeaderColumn->insertWidget(m_productsHeaderColumn->indexOf(m_searchGap) + 1, m_searchField);
  }
  m_searchGap->setVisible(!compact);
}

PosSaleScreen::Arrangement PosSaleScreen::arrangementFor(QSize size) const {
  const int bodyWidth = size.width() - 24;
  if (bodyWidth < 700) return bodyWidth >= 600 && size.height() < 900 ? Arrangement::OneScrollPinned : Arrangement::OneScroll;
  // The buyer form and the totals stay above the products only while two full rows of cards still
  // fit under them at the columns the width gives.
  const int leftWidth = (bodyWidth - 12) * 6 / 10;
  const int gridWidth = leftWidth - 24 - m_grid->verticalScrollBar()->sizeHint().width();
  const int columns = ProductGrid::columnsFor(leftWidth - 24, bodyWidth >= 1100 ? 5 : 4);
  const int bodyHeight = size.height() - m_bar->height() - 24 - m_topBar->sizeHint().height() - 10;
  const int above = m_headerCard->sizeHint().height() + 10 + m_totalsRow->sizeHint().height() + 10;
  const int productsCard = 24 + m_productsHeader->sizeHint().height() + 10;
  const int rows = ProductGrid::kRowsInView * m_grid->cellSizeFor(gridWidth, columns).height();
  return bodyHeight - above - productsCard >= rows ? Arrangement::Panels : Arrangement::PanelsShort;
}

// ---------------------------------------------------------------- redraws

void PosSaleScreen::redrawLoading() { m_body->setCurrentIndex(m_state.loading ? 0 : 1); }

void PosSaleScreen::redrawAfterConfig() {
  m_syncing = true;
  const PosConfig& c = m_state.config;
  QStringList customerTexts;
  for (const LookupItem& e : m_state.customersWithCash()) customerTexts << lookupNameWithPhone(e);
  m_customerPicker->setEntries(customerTexts);

  auto fill = [](QComboBox* box, const QString& none, const QList<LookupItem>& items, auto text) {
    box->clear();
    if (!none.isNull()) box->addItem(none, QVariant());
    for (const LookupItem& i : items) box->addItem(text(i), entryui::idData(i.id));
  };
  auto byName = [](const LookupItem& i) { return i.name; };
  fill(m_paymentBox, QString(), c.paymentTypes, byName);
  fill(m_vatBox, QStringLiteral("بدون ضريبة"), c.vats, [](const LookupItem& i) {
    return i.name + QStringLiteral(" (") + json::text(json::at(i.raw, "rate")) + QStringLiteral("%)");
  });
  fill(m_shippingBox, QStringLiteral("بدون شحن"), c.shippingCompanies, byName);
  fill(m_driverBox, QStringLiteral("بدون سائق"), c.drivers, lookupNameWithPhone);
  fill(m_categoryBox, QStringLiteral("كل التصنيفات"), c.categories, byName);
  fill(m_brandBox, QStringLiteral("كل الماركات"), c.brands, byName);
  m_syncing = false;
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
}

void PosSaleScreen::syncFieldsFromState() {
  m_syncing = true;
  m_dateValue->setText(m_state.dateText.isEmpty() ? QStringLiteral("-") : m_state.dateText);
  const QString invoice = m_state.invoiceNo.value_or(QString());
  m_invoiceValue->setText(invoice.isEmpty() ? QStringLiteral("-") : invoice);
  m_customerPicker->setCurrentIndex(m_state.customerPickerIndex());
  {
    const int i = m_paymentBox->findData(entryui::idData(m_state.paymentTypeId));
    m_paymentBox->setCurrentIndex(i);
  }
  entryui::selectId(m_vatBox, m_state.vatId);
  entryui::selectId(m_shippingBox, m_state.shippingCompanyId);
  entryui::selectId(m_driverBox, m_state.driverId);
  entryui::selectId(m_categoryBox, m_state.categoryId);
  entryui::selectId(m_brandBox, m_state.brandId);
  m_discountTypeBox->setCurrentIndex(m_state.discountType == QLatin1String("percent") ? 1 : 0);
  if (m_nameField->text() != m_state.customerName) m_nameField->setText(m_state.customerName);
  if (m_phoneField->text() != m_state.customerPhone) m_phoneField->setText(m_state.customerPhone);
  if (m_noteField->toPlainText() != m_state.note) m_noteField->setPlainText(m_state.note);
  if (m_discountField->text() != m_state.discountText) m_discountField->setText(m_state.discountText);
  if (m_feeField->text() != m_state.shippingText) m_feeField->setText(m_state.shippingText);
  if (m_receivedField->text() != m_state.receivedText) m_receivedField->setText(m_state.receivedText);
  if (m_searchField->text() != m_state.searchText) m_searchField->setText(m_state.searchText);
  m_syncing = false;
  redrawCustomerHints();
}

void PosSaleScreen::redrawCustomerHints() {
  m_nameHint->setVisible(!m_state.partyId);
  m_phoneHint->setVisible(!m_state.partyId);
}

void PosSaleScreen::redrawPriceChips() {
  const PriceMode modes[] = {PriceMode::Sale, PriceMode::Wholesale, PriceMode::Dealer};
  for (int i = 0; i < m_modeChips.size(); ++i) {
    const bool on = modes[i] == m_state.priceMode;
    m_modeChips[i]->setStyleSheet(
        on ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 17px;"
                            " font-weight: 800; padding: 0 16px; }")
                 .arg(Palette::css(Palette::tint(Palette::primary, 0.10)), Palette::css(Palette::primary))
           : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 17px;"
                            " font-weight: 700; padding: 0 16px; }")
                 .arg(Palette::css(Palette::muted), Palette::css(Palette::border)));
  }
}

void PosSaleScreen::redrawTotals() {
  const InvoiceTotals t = m_state.totals();
  m_cartSummary->setText(QStringLiteral("سلة: ") + QString::number(m_state.cart.lineCount()) +
                         QStringLiteral(" • Qty: ") + posSaleQtyText(m_state.cart.totalQty()) +
                         QStringLiteral(" • الإجمالي: ") + numtext::money2(t.total));
  static_cast<FitLabel*>(m_tileTotal)->setFigure(numtext::money2(t.total));
  static_cast<FitLabel*>(m_tilePaid)->setFigure(numtext::money2(t.receiveAmount));
  static_cast<FitLabel*>(m_tileDue)->setFigure(numtext::money2(t.due));
  m_sumSubtotal->setText(QStringLiteral("الإجمالي الفرعي: ") + numtext::money2(t.subtotal));
  m_sumVat->setText(QStringLiteral("الضريبة: ") + numtext::money2(t.vatAmount));
  m_sumDiscount->setText(QStringLiteral("الخصم: ") + numtext::money2(t.discountValue));
  m_sumShipping->setText(QStringLiteral("الشحن: ") + numtext::money2(t.shippingCharge));
  m_sumTotal->setText(QStringLiteral("الإجمالي المستحق: ") + numtext::money2(t.total));
  m_sumPaid->setText(QStringLiteral("المدفوع: ") + numtext::money2(t.receiveAmount));
  m_sumDue->setText(QStringLiteral("الباقي: ") + numtext::money2(t.due));
  m_sumDue->setStyleSheet(
      kMoneyStyle.arg(Palette::css(t.due > 0 ? Palette::warning : Palette::success)).arg(900).arg(14));
  m_sumChange->setText(QStringLiteral("الترجيع: ") + numtext::money2(t.change));
}

void PosSaleScreen::redrawCart() {
  QLayout* rows = m_cartRows->layout();
  discardLayout(rows);
  const auto& lines = m_state.cart.lines();
  m_cartEmpty->setVisible(lines.empty());
  m_cartScroll->setVisible(!lines.empty());
  int height = 0;
  for (int i = 0; i < int(lines.size()); ++i) {
    const Json& line = lines[size_t(i)];
    if (i > 0) {
      auto* divider = new QFrame;
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::css(Palette::border)));
      rows->addWidget(divider);
    }
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("pos_cart_line"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 8, 4, 8);
    h->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new PosSaleElidedLabel(json::text(json::at(line, "name")));
    name->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 14px;"));
    texts->addWidget(name);
    const double price = PosCart::linePrice(line);
    const double qty = PosCart::lineQty(line);
    QLabel* detail = posSaleMutedLabel(PosCart::priceTypeLabel(line) + QStringLiteral(": ") + numtext::money2(price) +
                                    QStringLiteral(" • كمية: ") + posSaleQtyText(qty) + QStringLiteral(" • المجموع: ") +
                                    numtext::money2(price * qty),
                                11, 600);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    const Json& stockId = json::at(line, "stock_id");
    if (!stockId.is_null()) texts->addWidget(posSaleMutedLabel(QStringLiteral("Batch/Stock ID: ") + json::text(stockId), 11, 600));
    h->addLayout(texts, 1);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(0);
    auto* qtyRow = new QHBoxLayout;
    qtyRow->setSpacing(2);
    QToolButton* minus = entryui::iconButton(QStringLiteral("remove"), Palette::muted, QStringLiteral("إنقاص"), 22);
    QToolButton* plus = entryui::iconButton(QStringLiteral("add"), Palette::primary, QStringLiteral("زيادة"), 22);
    QLabel* q = plainLabel(posSaleQtyText(qty));
    q->setObjectName(QStringLiteral("pos_cart_qty"));
    q->setAlignment(Qt::AlignCenter);
    q->setMinimumWidth(24);
    q->setStyleSheet(QStringLiteral("font-weight: 900; font-size: 14px;"));
    qtyRow->addWidget(minus);
    qtyRow->addWidget(q);
    qtyRow->addWidget(plus);
    controls->addLayout(qtyRow);
    QToolButton* del = entryui::iconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"), 22);
    controls->addWidget(del, 0, Qt::AlignHCenter);
    h->addLayout(controls);
    connect(minus, &QToolButton::clicked, this, [this, i] { _changeQty(i, -1); });
    connect(plus, &QToolButton::clicked, this, [this, i] { _changeQty(i, +1); });
    connect(del, &QToolButton::clicked, this, [this, i] { _removeItem(i); });
    rows->addWidget(row);
    height += row->sizeHint().height() + (i > 0 ? 1 : 0);
  }
  m_cartScroll->setFixedHeight(std::min(height + 2, m_cartLimit));
}

void PosSaleScreen::redrawSaving() {
  m_saveSlot->setCurrentIndex(m_state.saving ? 1 : 0);
  // The cart and the form are held while the sale is out: what it sends is what stays on screen.
  holdWhileSaving({m_topBar, m_headerCard, m_productsHeader, m_grid, m_cartCard, m_paymentCard, m_payAllButton,
                   m_cancelButton},
                  m_state.saving);
}

void PosSaleScreen::cartChanged() {
  redrawCart();
  redrawTotals();
  m_grid->productModel()->refreshCards();
}

// ---------------------------------------------------------------- events

void PosSaleScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int bodyWidth = width() - 24;
  applyLayout(arrangementFor(size()));
  if (m_wide) m_grid->setColumns(0, bodyWidth >= 1100 ? 5 : 4);
}

bool PosSaleScreen::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize) {
    auto* w = static_cast<QWidget*>(o);
    const bool narrow = w->width() < 520;
    const auto dir = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (o == m_headerCard) {
      m_nameRow->setDirection(dir);
      // The picker and the payment drop-down share a row as long as both fit their texts.
      m_pickerRow->setDirection(w->width() < 420 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
    if (o == m_productsHeader) m_filterRow->setDirection(dir);
    if (o == m_paymentCard)
      for (QBoxLayout* row : m_paymentRows) row->setDirection(dir);
    if (o == m_topBar) m_topBarLayout->setDirection(w->width() < 560 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  } else if (o == m_dateBox && e->type() == QEvent::MouseButtonRelease) {
    _pickDate();
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- configuration

QCoro::Task<> PosSaleScreen::_loadConfig() {
  QPointer<PosSaleScreen> self(this);
  m_state.loading = true;
  redrawLoading();
  // The catalogue can hold tens of thousands of products: it is read straight from the answer's
  // bytes into rows, on a worker when large, without a Json value of every record.
  std::optional<ProductAnswer> answer = co_await fetchProductAnswer(QStringLiteral("/v1/store/pos/config"));
  if (!self) co_return;
  std::optional<PosConfig> config = answer ? PosConfig::fromAnswer(std::move(*answer)) : std::nullopt;
  if (config) {
    m_session->ledger().numberLoaded(config->invoiceNo);
    m_state.applyConfig(std::move(*config));
    redrawAfterConfig();
  } else if (answer) {
    showToast(this, QStringLiteral("فشل تحميل بيانات المبيعات"), false);
  } else {
    showToast(this, QStringLiteral("خطأ في الاتصال بالخادم"), false);
  }
  m_state.loading = false;
  redrawLoading();
}

void PosSaleScreen::_setCustomerFromSelection(int pickerIndex) {
  const QList<LookupItem> entries = m_state.customersWithCash();
  const LookupItem* entry = pickerIndex >= 0 && pickerIndex < entries.size() ? &entries[pickerIndex] : nullptr;
  m_state.setCustomerFromSelection(entry);
  syncFieldsFromState();
}

void PosSaleScreen::_filterProducts(const QString& text) {
  m_state.filterProducts(text);
  redrawProducts();
}

void PosSaleScreen::redrawProducts() {
  m_grid->productModel()->reload();
  m_noProducts->setVisible(m_state.shown.empty());
  m_grid->setVisible(!m_state.shown.empty());
}

void PosSaleScreen::_setPriceMode(PriceMode mode) {
  m_state.priceMode = mode;
  redrawPriceChips();
  m_grid->productModel()->refreshCards();
}

QCoro::Task<> PosSaleScreen::_pickDate() {
  QPointer<PosSaleScreen> self(this);
  const std::optional<QString> day = co_await entryui::pickInvoiceDay(this, m_state.dateText);
  if (!self || !day) co_return;
  m_state.dateText = *day;
  syncFieldsFromState();
}

// ---------------------------------------------------------------- cart

QCoro::Task<bool> PosSaleScreen::_selectBatchAndAddToCart(SaleProductRow product) {
  QPointer<PosSaleScreen> self(this);
  if (m_state.saving) co_return false;
  if (!product.id) {
    // Without an integer id there is no batch path to ask for.
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return false;
  }
  ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/stocks/") + QString::number(*product.id));
  if (!self) co_return false;
  if (!r.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return false;
  }
  if (!envelope::statusS1(r.body())) {
    showToast(this, QStringLiteral("فشل جلب الدفعات"), false);
    co_return false;
  }
  if (m_state.saving) {
    // A save went out meanwhile: its reset would sweep the line away unseen.
    showToast(this, savingHoldsCartText(), false);
    co_return false;
  }
  const Json& stocks = json::at(json::at(r.body(), "data"), "stocks");
  // Batches that cannot be read are no reason to sell from none.
  if (!stocks.is_null() && !stocks.is_array()) {
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return false;
  }
  const Json rows = stocks.is_array() ? stocks : Json::array();
  if (rows.empty()) {
    m_state.cart.addProduct(product, m_state.priceMode);
  } else if (rows.size() == 1) {
    m_state.cart.addBatch(product, rows[0], m_state.priceMode);
  } else {
    const std::optional<int> chosen = co_await showBatchSheet(product, rows);
    if (!self || !chosen) co_return false;
    if (m_state.saving) {
      showToast(this, savingHoldsCartText(), false);
      co_return false;
    }
    m_state.cart.addBatch(product, rows[size_t(*chosen)], m_state.priceMode);
  }
  cartChanged();
  co_return true;
}

QCoro::Task<std::optional<int>> PosSaleScreen::showBatchSheet(const SaleProductRow&, const Json& rows) {
  QPointer<PosSaleScreen> self(this);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pos_batch_sheet"));
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  auto* listCol = new QVBoxLayout(list);
  listCol->setContentsMargins(0, 0, 0, 0);
  listCol->setSpacing(10);
  BottomSheet* sheet = nullptr;
  QList<QPushButton*> buttons;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Json& b = rows[i];
    const QString text = QStringLiteral("Batch No: ") + json::textOr(json::at(b, "batch_no"), QStringLiteral("-")) +
                         QStringLiteral("\nالكمية المتاحة: ") + json::textOr(json::at(b, "productStock"), QStringLiteral("0")) +
                         QStringLiteral("\nسعر البيع: ") + json::textOr(json::at(b, "productSalePrice"), QStringLiteral("0"));
    auto* row = new QPushButton(text);
    row->setObjectName(QStringLiteral("pos_batch_row"));
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: right; background: white; color: #1F2937; border: 1px solid %1;"
                                      " border-radius: 12px; padding: 10px 12px; font-size: 13px; font-weight: 600; }"
                                      "QPushButton:hover { border-color: %2; }")
                           .arg(Palette::css(Palette::border), Palette::css(Palette::primary)));
    listCol->addWidget(row);
    buttons.append(row);
  }
  listCol->addStretch(1);
  scroll->setWidget(list);
  col->addWidget(scroll, 1);
  const int screenH = window() ? window()->height() : 800;
  content->setFixedHeight(int(screenH * 0.75) - 60);
  sheet = new BottomSheet(this, content, QStringLiteral("اختر الدفعة (Batch)"));
  for (int i = 0; i < buttons.size(); ++i)
    connect(buttons[i], &QPushButton::clicked, sheet, [sheet, i] { sheet->close(i); });
  const QVariant result = co_await sheet->exec();
  if (!self || !result.isValid()) co_return std::nullopt;
  const int index = result.toInt();
  if (index < 0 || index >= int(rows.size())) co_return std::nullopt;
  co_return index;
}

void PosSaleScreen::_changeQty(int index, double delta) {
  if (m_state.saving) return;
  m_state.cart.changeQty(index, delta);
  cartChanged();
}

void PosSaleScreen::_removeItem(int index) {
  if (m_state.saving) return;
  m_state.cart.removeItem(index);
  cartChanged();
}

QCoro::Task<> PosSaleScreen::_changeQtyForProductCard(int shownRow, int delta) {
  if (m_state.saving) co_return;
  if (shownRow < 0 || shownRow >= int(m_state.shown.size())) co_return;
  SaleProductRow product = m_state.shownProduct(shownRow);
  if (delta > 0) {
    co_await _selectBatchAndAddToCart(std::move(product));
  } else {
    m_state.cart.lowerLastLineOf(product.idValue());
    cartChanged();
  }
}

void PosSaleScreen::_clearAll() {
  m_state.clearForm();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
}

QCoro::Task<> PosSaleScreen::_scanBarcode() {
  QPointer<PosSaleScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  const QVariant result = co_await nav->push(new BarcodeScanScreen);
  if (!self) co_return;
  const QString code = result.isValid() ? result.toString() : QString();
  if (code.isEmpty()) co_return;
  const int index = findProductByBarcode(m_state.config.products, code);
  if (index < 0) {
    showToast(this, QStringLiteral("لم يتم العثور على منتج بهذا الباركود"), false);
    co_return;
  }
  const bool added = co_await _selectBatchAndAddToCart(m_state.config.products[size_t(index)]);
  if (!self) co_return;
  // Only a line that went into the cart earns the notice; failures showed their own.
  if (added) showToast(this, QStringLiteral("تم إضافة المنتج بواسطة الباركود"), true);
}

// ---------------------------------------------------------------- saving

QCoro::Task<> PosSaleScreen::_saveSale() {
  if (m_state.saving) co_return;
  if (const std::optional<QString> blocker = m_state.saveBlocker()) {
    showToast(this, *blocker, false);
    co_return;
  }
  QPointer<PosSaleScreen> self(this);
  m_session->begin();
  m_state.saving = true;
  redrawSaving();
  m_state.trimStoredTexts();
  const QString sales = QStringLiteral("/v1/store/pos/sales");
  InvoicePost sale{sales, SaleInvoiceRequest::build(m_state), m_state.invoiceNo.value_or(QString()), sales};
  auto sending = m_session->post(std::move(sale));
  const InvoicePostResult r = co_await sending;
  if (!self) co_return;
  if (r.ok()) {
    // A sale found stored after an unanswered save is the same sale: its list row carries its id.
    const Json& id = r.outcome == InvoicePostResult::Outcome::Found ? json::at(r.found, "id")
                                                                      : json::at(json::at(r.answer->body(), "data"), "sale_id");
    const std::optional<qint64> saleId = lenient::n2(id);
    const bool printed = saleId ? co_await _silentPrintSale(*saleId) : false;
    if (!self) co_return;
    co_await _resetAfterSuccess();
    if (!self) co_return;
    m_state.saving = false;
    m_session->end();
    redrawSaving();
    if (printed)
      showToast(this, QStringLiteral("تم الحفظ والطباعة ✅"), true);
    else
      showToast(this, QStringLiteral("تم الحفظ ✅ (تعذر الطباعة الصامتة)"), false);
    openResultDialog(saleId.value_or(0), saleId.has_value());
    co_return;
  }
  if (r.outcome == InvoicePostResult::Outcome::Refused)
    showToast(this, envelope::refusalM1(r.answer->body(), QStringLiteral("فشل الحفظ")), false);
  else if (r.answer)
    showToast(this, QStringLiteral("حدث خطأ أثناء الحفظ: ") + r.answer->error().detail, false);
  m_state.saving = false;
  m_session->end();
  redrawSaving();
}

QCoro::Task<bool> PosSaleScreen::_silentPrintSale(qint64 saleId) {
  try {
    auto client = ApiClient::getClient();
    ApiResult saleAnswer = co_await client->get(QStringLiteral("/v1/store/pos/sales/") + QString::number(saleId));
    if (!saleAnswer.ok()) throw std::runtime_error("sale request failed: " + saleAnswer.error().detail.toStdString());
    ApiResult storeAnswer = co_await client->get(QStringLiteral("/store/config"));
    if (!storeAnswer.ok()) throw std::runtime_error("store request failed: " + storeAnswer.error().detail.toStdString());
    const Json& sale = json::at(saleAnswer.body(), "data");
    const Json& business = json::at(storeAnswer.body(), "business");
    if (!sale.is_object()) throw std::runtime_error("sale answer without data");
    if (!business.is_object()) throw std::runtime_error("store answer without business");
    RenderedReceipt receipt = co_await InvoiceImageBuilder::build(sale, business);
    co_await SilentPosPrinter::printInvoice(std::move(receipt));
    co_return true;
  } catch (const std::exception& e) {
    qCDebug(lcPos).noquote() << "SILENT PRINT ERROR:" << QString::fromUtf8(e.what());
  }
  co_return false;
}

QCoro::Task<> PosSaleScreen::_resetAfterSuccess() {
  QPointer<PosSaleScreen> self(this);
  _clearAll();
  co_await _loadConfig();
  if (!self) co_return;
}

void PosSaleScreen::openResultDialog(qint64 saleId, bool hasId) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("pos_result_card"));
  card->setStyleSheet(QStringLiteral("QFrame#pos_result_card { background: white; border-radius: 18px; }"));
  auto* dialog = new EntryResultOverlay(this, QStringLiteral("pos_result_dialog"), card, 520);
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(22, 20, 22, 18);
  col->setSpacing(14);
  col->addWidget(titleLabel(QStringLiteral("تم إنشاء الفاتورة ✔️"), 18));
  col->addWidget(plainLabel(QStringLiteral("ماذا تريد أن تفعل الآن؟")));
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
  row->setSpacing(8);
  dialog->setActions(row);
  QPushButton* close = entryui::actionButton(QStringLiteral("إغلاق"), {}, Palette::primary, false);
  QPushButton* details = entryui::actionButton(QStringLiteral("فتح التفاصيل"), QStringLiteral("receipt_long"), Palette::primary);
  QPushButton* print = entryui::actionButton(QStringLiteral("طباعة صامتة"), QStringLiteral("print"), Palette::primary);
  row->addWidget(close);
  row->addWidget(details);
  row->addWidget(print);
  col->addLayout(row);
  connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
  connect(details, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
  connect(print, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
  QPointer<PosSaleScreen> self(this);
  dialog->onFinished = [self, saleId, hasId](int action) {
    if (!self || !hasId) return;
    PosSaleScreen* screen = self.data();
    if (action == 1) {
      if (Navigator* nav = Navigator::of(screen)) nav->pushPage(new PosDetailsScreen(saleId));
    } else if (action == 2) {
      [](QPointer<PosSaleScreen> self, qint64 id) -> QCoro::Task<> {
        const bool ok = co_await _silentPrintSale(id);
        if (!self) co_return;
        if (ok)
          showToast(self, QStringLiteral("تمت إعادة الطباعة ✅"), true);
        else
          showToast(self, QStringLiteral("فشلت إعادة الطباعة ❌"), false);
      }(self, saleId);
    }
  };
  m_resultDialog = dialog;
  dialog->open();
}
