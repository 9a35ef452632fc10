#include "features/orders/create_order_screen.h"

#include "core/api_client.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_session.h"
#include "ui/entry/entry_widgets.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/barcode_scan_screen.h"
#include "features/orders/order_silent_printer.h"
#include "services/print_failure.h"
#include "ui/entry/product_grid.h"
#include "features/shell/shell_registry.h"
#include "ui/result_relay.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>
#include <cmath>

KESTROVA_REGISTER_SCREEN("create_order", [] { return new CreateOrderScreen; });
static RouteRegistrar route("/order-create", [](const QVariant&) { return new CreateOrderScreen; });

namespace {
QString createOrderCss(const QColor& c) { return Palette::css(c); }
QString whole(double v) { return QString::number(v, 'f', 0); }

CreateOrderScreen::OrderPrinter& printerHook() {
  static CreateOrderScreen::OrderPrinter p;
  return p;
}

// The saved Bluetooth printer; its failures are shown by their text.
QCoro::Task<std::optional<QString>> defaultOrderPrint(qint64 orderId) {
  try {
    co_await OrderSilentPrinter::printOrder(orderId);
  } catch (const PrintFailure& e) {
    co_return e.text();
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}

// A tap outside does not close it and Escape does nothing: only its buttons do.
class StickyDialog final : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {}
};

QLabel* cardTitle(const QString& t) {
  auto* l = plainLabel(t);
  l->setFont(TextStyle::font(15, 800));
  return l;
}

void fillPriceTypes(QComboBox* c) {
  c->addItem(QStringLiteral("سعر البيع"), QStringLiteral("sale"));
  c->addItem(QStringLiteral("سعر الجملة"), QStringLiteral("wholesale"));
  c->addItem(QStringLiteral("سعر التاجر"), QStringLiteral("dealer"));
}

int indexOfId(QComboBox* c, const std::optional<qint64>& id, int from = 0) {
  if (!id) return -1;
  for (int i = from; i < c->count(); ++i)
    if (c->itemData(i).isValid() && c->itemData(i).toLongLong() == *id) return i;
  return -1;
}
}  // namespace

void CreateOrderScreen::setOrderPrinter(OrderPrinter printer) { printerHook() = std::move(printer); }

namespace {
// The columns follow the window's width, not the card's: the grid keeps them beside a sidebar.
// In the one-column layout the grid shows three rows and scrolls the rest, so the cart stays near.
void placeOrderGrid(ProductGrid* grid, int windowWidth, bool oneColumn) {
  ProductGridSizing s;
  s.fixedColumns = windowWidth > 1200 ? 4 : windowWidth > 900 ? 3 : 2;
  s.cellHeight = windowWidth > 900 ? 270 : windowWidth > 700 ? 260 : 240;
  s.growToContent = oneColumn;
  s.maxRows = oneColumn ? 3 : 0;
  grid->setSizing(s);
}
}  // namespace

// ----- screen ------------------------------------------------------------------------------------

CreateOrderScreen::CreateOrderScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CreateOrderScreen"));
  setLayoutDirection(Qt::RightToLeft);
  m_session = new EntrySession(this);
  m_session->unsavedWork = [this] { return m_state.hasUnsavedWork(); };
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#CreateOrderScreen { background: %1; }").arg(createOrderCss(Palette::page)));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("إنشاء طلب جديد"));
  auto* scan = new QToolButton;
  scan->setObjectName(QStringLiteral("barScan"));
  scan->setIcon(appIcon(QStringLiteral("qr_code_scanner"), Palette::text));
  scan->setIconSize(QSize(22, 22));
  scan->setToolTip(QStringLiteral("باركود"));
  m_bar->addAction(scan);
  m_bar->addRefreshAction();
  connect(scan, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  connect(m_bar, &AppBar::refreshRequested, this, [this] { _loadConfig(); });
  root->addWidget(m_bar);

  m_body = new QStackedWidget(this);
  auto* spinnerPage = new QWidget;
  auto* sl = new QVBoxLayout(spinnerPage);
  sl->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_content = new QWidget;
  m_body->addWidget(spinnerPage);
  m_body->addWidget(m_content);
  root->addWidget(m_body, 1);

  // Bottom bar, shown also while loading.
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("totalsBar"));
  bar->setStyleSheet(QStringLiteral("QFrame#totalsBar { background: rgba(255,255,255,0.92); border-top: 1px solid #E5E7EB; }"));
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(12, 8, 12, 8);
  bl->setSpacing(10);
  auto* totals = new QVBoxLayout;
  totals->setSpacing(2);
  m_total = plainLabel({}, bar);
  m_total->setObjectName(QStringLiteral("orderTotal"));
  m_total->setFont(TextStyle::font(16.5, 800));
  m_subline = plainLabel({}, bar);
  m_subline->setObjectName(QStringLiteral("orderSubline"));
  m_subline->setStyleSheet(QStringLiteral("color: %1;").arg(createOrderCss(Palette::muted)));
  totals->addWidget(m_total);
  totals->addWidget(m_subline);
  bl->addLayout(totals, 1);
  m_save = new QPushButton(appIcon(QStringLiteral("check_circle"), Qt::white), QStringLiteral("إنشاء الطلب"), bar);
  m_save->setObjectName(QStringLiteral("orderSave"));
  m_save->setFixedHeight(44);
  m_save->setMinimumWidth(150);
  bl->addWidget(m_save);
  connect(m_save, &QPushButton::clicked, this, [this] { _saveOrder(); });
  root->addWidget(bar);

  buildBlocks();
  arrange(true);
  redraw();
  _loadConfig();
}

void CreateOrderScreen::buildBlocks() {
  // Customer and payment.
  auto* cl = new QVBoxLayout;
  cl->setSpacing(10);
  cl->addWidget(cardTitle(QStringLiteral("العميل والدفع")));
  m_customer = entryui::choiceBox(QStringLiteral("العميل"), 8);
  m_payment = entryui::choiceBox(QStringLiteral("طريقة الدفع"), 8);
  cl->addWidget(entryui::captioned(QStringLiteral("العميل"), m_customer, nullptr, nullptr, 4));
  cl->addWidget(entryui::captioned(QStringLiteral("طريقة الدفع"), m_payment, nullptr, nullptr, 4));
  m_customerCard = glassCard(cl, std::nullopt, QMargins(12, 12, 12, 12));
  connect(m_customer, &QComboBox::activated, this, [this](int i) {
    if (m_filling || i < 0) return;
    m_state.chooseCustomer(entryui::idOf(m_customer->itemData(i)));
    syncFieldsFromState();
  });
  connect(m_payment, &QComboBox::activated, this, [this](int i) {
    if (m_filling || i < 0) return;
    m_state.paymentMethodId = entryui::idOf(m_payment->itemData(i));
  });

  // Shipping.
  auto* sl = new QVBoxLayout;
  sl->setSpacing(10);
  sl->addWidget(cardTitle(QStringLiteral("الشحن")));
  m_company = entryui::choiceBox(QStringLiteral("شركة الشحن"), 8);
  m_driver = entryui::choiceBox(QStringLiteral("السائق (اختياري)"), 8);
  m_fee = entryui::field(QStringLiteral("رسوم الشحن"));
  m_fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_address = entryui::field(QStringLiteral("العنوان"));
  m_city = entryui::field(QStringLiteral("المدينة"));
  m_province = entryui::field(QStringLiteral("المقاطعة"));
  m_country = entryui::field(QStringLiteral("الدولة"));
  m_notes = new QPlainTextEdit;
  m_notes->setAccessibleName(QStringLiteral("ملاحظات"));
  m_notes->setFixedHeight(64);
  sl->addWidget(entryui::captioned(QStringLiteral("شركة الشحن"), m_company, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("السائق (اختياري)"), m_driver, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("رسوم الشحن"), m_fee, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("العنوان"), m_address, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("المدينة"), m_city, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("المقاطعة"), m_province, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("الدولة"), m_country, nullptr, nullptr, 4));
  sl->addWidget(entryui::captioned(QStringLiteral("ملاحظات"), m_notes, nullptr, nullptr, 4));
  m_shippingCard = glassCard(sl, std::nullopt, QMargins(12, 12, 12, 12));
  connect(m_company, &QComboBox::activated, this, [this](int i) {
    if (m_filling || i < 0) return;
    m_state.chooseShippingCompany(entryui::idOf(m_company->itemData(i)));
    syncFieldsFromState();
    renderTotals();
  });
  connect(m_driver, &QComboBox::activated, this, [this](int i) {
    if (m_filling || i < 0) return;
    m_state.driverId = entryui::idOf(m_driver->itemData(i));
  });
  connect(m_fee, &QLineEdit::textEdited, this, [this](const QString& t) {
    m_state.shippingFee = t;
    renderTotals();
  });
  connect(m_address, &QLineEdit::textEdited, this, [this](const QString& t) { m_state.address = t; });
  connect(m_city, &QLineEdit::textEdited, this, [this](const QString& t) { m_state.city = t; });
  connect(m_province, &QLineEdit::textEdited, this, [this](const QString& t) { m_state.province = t; });
  connect(m_country, &QLineEdit::textEdited, this, [this](const QString& t) { m_state.country = t; });
  connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_state.notes = m_notes->toPlainText(); });

  // Products.
  auto* pl = new QVBoxLayout;
  pl->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->addWidget(cardTitle(QStringLiteral("المنتجات")), 1);
  auto* scan = new QToolButton;
  scan->setObjectName(QStringLiteral("productsScan"));
  scan->setIcon(appIcon(QStringLiteral("qr_code_scanner"), Palette::primary));
  scan->setIconSize(QSize(22, 22));
  scan->setToolTip(QStringLiteral("باركود"));
  connect(scan, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  header->addWidget(scan);
  pl->addLayout(header);
  auto* filters = new QVBoxLayout;
  filters->setSpacing(10);
  m_search = entryui::field(QStringLiteral("بحث بالاسم أو الكود..."));
  m_search->setPlaceholderText(QStringLiteral("بحث بالاسم أو الكود..."));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  filters->addWidget(m_search);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(10);
  m_category = entryui::choiceBox(QStringLiteral("التصنيف"), 8);
  m_brand = entryui::choiceBox(QStringLiteral("الماركة"), 8);
  pair->addWidget(entryui::captioned(QStringLiteral("التصنيف"), m_category, nullptr, nullptr, 4), 1);
  pair->addWidget(entryui::captioned(QStringLiteral("الماركة"), m_brand, nullptr, nullptr, 4), 1);
  filters->addLayout(pair);
  m_priceMode = entryui::choiceBox(QStringLiteral("نوع السعر الافتراضي"), 8);
  fillPriceTypes(m_priceMode);
  filters->addWidget(entryui::captioned(QStringLiteral("نوع السعر الافتراضي"), m_priceMode, nullptr, nullptr, 4));
  pl->addLayout(filters);
  pl->addSpacing(4);
  m_noProducts = plainLabel(QStringLiteral("لا توجد منتجات مطابقة"));
  m_noProducts->setAlignment(Qt::AlignCenter);
  m_noProducts->setContentsMargins(0, 30, 0, 30);
  m_noProducts->setStyleSheet(QStringLiteral("color: %1;").arg(createOrderCss(Palette::muted)));
  pl->addWidget(m_noProducts);
  ProductCardSettings cards;
  cards.nameLines = 1;
  cards.price = [this](const SaleProductRow& p, int) {
    return numtext::money2(m_state._getProductPriceForMode(p)) + QStringLiteral(" IQD");
  };
  cards.picture = [this](const SaleProductRow&, int i) {
    return size_t(i) < m_state.config.photos.size() ? m_state.config.photos[size_t(i)] : QString();
  };
  cards.quantity = [this](const SaleProductRow& p) { return p.id ? m_state.cart._getCartQtyForProduct(*p.id) : 0.0; };
  m_grid = new ProductGrid(std::move(cards));
  m_grid->setObjectName(QStringLiteral("orderProductGrid"));
  m_grid->setSource(&m_state.config.products, &m_state.shown);
  pl->addWidget(m_grid, 1);
  m_productsCard = glassCard(pl, std::nullopt, QMargins(12, 12, 12, 12));
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString& t) {
    m_state._filterProducts(t);
    m_grid->reload();
    redraw();
  });
  auto onFilter = [this] {
    if (m_filling) return;
    m_state.categoryId = entryui::idOf(m_category->currentData());
    m_state.brandId = entryui::idOf(m_brand->currentData());
    m_state._filterProducts(m_search->text());
    m_grid->reload();
    redraw();
  };
  connect(m_category, &QComboBox::activated, this, onFilter);
  connect(m_brand, &QComboBox::activated, this, onFilter);
  connect(m_priceMode, &QComboBox::activated, this, [this](int) {
    m_state.priceMode = priceModeFromKey(m_priceMode->currentData().toString());
    m_grid->refreshCards();
  });
  connect(m_grid, &ProductGrid::cardTapped, this, [this](int row) {
    if (row >= 0 && row < int(m_state.shown.size())) _selectBatchAndAdd(m_state.shown[size_t(row)]);
  });
  connect(m_grid, &ProductGrid::plusTapped, this, &CreateOrderScreen::productPlus);
  connect(m_grid, &ProductGrid::minusTapped, this, &CreateOrderScreen::productMinus);

  // Cart.
  auto* kl = new QVBoxLayout;
  kl->setSpacing(8);
  kl->addWidget(cardTitle(QStringLiteral("السلة")));
  m_cartRows = new QVBoxLayout;
  m_cartRows->setSpacing(0);
  kl->addLayout(m_cartRows);
  m_cartCard = glassCard(kl, std::nullopt, QMargins(12, 12, 12, 12));
  m_cartCard->setObjectName(QStringLiteral("cartCard"));
  m_cartCard->setStyleSheet(QStringLiteral("QFrame#cartCard { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"));
}

void CreateOrderScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange(false);
}

void CreateOrderScreen::arrange(bool force) {
  const bool two = width() > 700;
  const int windowWidth = window() ? window()->width() : width();
  placeOrderGrid(m_grid, windowWidth, !two);
  if (m_arranged && !force && two == m_twoColumns) return;
  m_arranged = true;
  m_twoColumns = two;
  // Take the blocks out of the old arrangement before it goes.
  for (QWidget* w : {m_customerCard, m_shippingCard, m_productsCard, m_cartCard}) w->setParent(nullptr);
  delete m_content->layout();
  for (QWidget* child : m_content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  auto* outer = new QHBoxLayout(m_content);
  outer->setContentsMargins(0, 0, 0, 0);
  if (two) {
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);
    outer->addWidget(m_productsCard, 6);
    auto* side = new QScrollArea;
    side->setWidgetResizable(true);
    side->setFrameShape(QFrame::NoFrame);
    side->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("orderSide"));
    holder->setStyleSheet(QStringLiteral("QWidget#orderSide { background: %1; }").arg(createOrderCss(Palette::page)));
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(m_customerCard);
    v->addWidget(m_shippingCard);
    v->addWidget(m_cartCard);
    v->addSpacing(110);
    v->addStretch(1);
    side->setWidget(holder);
    outer->addWidget(side, 5);
  } else {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("orderColumn"));
    holder->setStyleSheet(QStringLiteral("QWidget#orderColumn { background: %1; }").arg(createOrderCss(Palette::page)));
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(10);
    v->addWidget(m_customerCard);
    v->addWidget(m_shippingCard);
    v->addWidget(m_productsCard);
    v->addWidget(m_cartCard);
    v->addSpacing(110);
    v->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
  }
  for (QWidget* w : {m_customerCard, m_shippingCard, m_productsCard, m_cartCard}) w->show();
  placeOrderGrid(m_grid, windowWidth, !two);
}

void CreateOrderScreen::syncFieldsFromState() {
  // Programmatic text changes do not count as typing (textEdited does not fire).
  auto set = [](QLineEdit* e, const QString& t) {
    if (e->text() != t) e->setText(t);
  };
  set(m_fee, m_state.shippingFee);
  set(m_address, m_state.address);
  set(m_city, m_state.city);
  set(m_province, m_state.province);
  set(m_country, m_state.country);
  set(m_search, m_state.search);
  if (m_notes->toPlainText() != m_state.notes) m_notes->setPlainText(m_state.notes);
}

void CreateOrderScreen::fillChoices() {
  m_filling = true;
  const CheckoutConfig& c = m_state.config;
  m_customer->clear();
  for (const LookupItem& it : c.customers)
    m_customer->addItem(lookupNameWithPhone(it), entryui::idData(it.id));
  m_customer->setCurrentIndex(indexOfId(m_customer, m_state.customerId));
  m_payment->clear();
  for (const LookupItem& it : c.paymentMethods) m_payment->addItem(it.name, entryui::idData(it.id));
  m_payment->setCurrentIndex(indexOfId(m_payment, m_state.paymentMethodId));
  m_company->clear();
  for (const LookupItem& it : c.shippingCompanies) m_company->addItem(it.name, entryui::idData(it.id));
  m_company->setCurrentIndex(indexOfId(m_company, m_state.shippingCompanyId));
  m_driver->clear();
  m_driver->addItem(QStringLiteral("بدون سائق"), QVariant());
  for (const LookupItem& it : c.drivers) m_driver->addItem(it.name, entryui::idData(it.id));
  if (m_state.driverId && indexOfId(m_driver, m_state.driverId, 1) < 0) m_state.driverId.reset();
  m_driver->setCurrentIndex(m_state.driverId ? indexOfId(m_driver, m_state.driverId, 1) : 0);
  m_category->clear();
  m_category->addItem(QStringLiteral("كل التصنيفات"), QVariant());
  for (const LookupItem& it : c.categories) m_category->addItem(it.name, entryui::idData(it.id));
  m_brand->clear();
  m_brand->addItem(QStringLiteral("كل الماركات"), QVariant());
  for (const LookupItem& it : c.brands) m_brand->addItem(it.name, entryui::idData(it.id));
  // A filter choice the new lists no longer hold goes back to all.
  bool refilter = false;
  for (auto [box, id] : {std::pair{m_category, &m_state.categoryId}, std::pair{m_brand, &m_state.brandId}}) {
    const int i = indexOfId(box, *id, 1);
    if (*id && i < 0) {
      id->reset();
      refilter = true;
    }
    box->setCurrentIndex(*id ? i : 0);
  }
  if (refilter) m_state._filterProducts(m_state.search);
  m_filling = false;
}

void CreateOrderScreen::redraw() {
  m_body->setCurrentIndex(m_state.loading ? 0 : 1);
  const bool none = m_state.shown.empty();
  m_noProducts->setVisible(none);
  m_grid->setVisible(!none);
  renderCart();
  renderTotals();
  // The order and its fields wait for the answer: what was sent is what the screen shows.
  holdWhileSaving({m_customerCard, m_shippingCard, m_productsCard, m_cartCard}, m_state.saving);
  m_save->setEnabled(!m_state.saving);
  m_save->setText(m_state.saving ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("إنشاء الطلب"));
  m_save->setIcon(m_state.saving ? QIcon() : appIcon(QStringLiteral("check_circle"), Qt::white));
}

void CreateOrderScreen::renderTotals() {
  m_total->setText(QStringLiteral("الإجمالي: ") + numtext::money2(m_state.total()));
  m_subline->setText(QStringLiteral("فرعي: ") + numtext::money2(m_state.subtotal()) + QStringLiteral(" • شحن: ") +
                     numtext::money2(m_state.shippingCost()));
}

void CreateOrderScreen::renderCart() {
  while (QLayoutItem* item = m_cartRows->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (m_state.cart.isEmpty()) {
    auto* empty = plainLabel(QStringLiteral("السلة فارغة"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setFixedHeight(90);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(createOrderCss(Palette::muted)));
    m_cartRows->addWidget(empty);
    return;
  }
  for (int i = 0; i < m_state.cart.size(); ++i) {
    if (i > 0) {
      auto* line = new QFrame;
      line->setFixedHeight(1);
      line->setStyleSheet(QStringLiteral("background: #E5E7EB; border: none;"));
      m_cartRows->addWidget(line);
    }
    m_cartRows->addWidget(_cartRow(i));
  }
}

QWidget* CreateOrderScreen::_cartRow(int index) {
  const Json& line = m_state.cart.lines()[size_t(index)];
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("cartRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 8);
  h->setSpacing(10);
  auto* v = new QVBoxLayout;
  v->setSpacing(3);
  auto* name = plainLabel(json::text(json::at(line, "name")));
  name->setFont(TextStyle::font(13.5, 800));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  v->addWidget(name);
  const double price = OrderCart::linePrice(line), qty = OrderCart::lineQty(line);
  auto* info = plainLabel(QStringLiteral("السعر: ") + numtext::money2(price) + QStringLiteral(" • كمية: ") + whole(qty) +
                          QStringLiteral(" • مجموع: ") + numtext::money2(price * qty));
  info->setObjectName(QStringLiteral("cartRowInfo"));
  info->setWordWrap(true);
  info->setStyleSheet(QStringLiteral("color: %1;").arg(createOrderCss(Palette::muted)));
  v->addWidget(info);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(plainLabel(QStringLiteral("نوع السعر:")));
  auto* type = entryui::choiceBox(QStringLiteral("نوع السعر"), 8);
  type->setObjectName(QStringLiteral("cartRowType"));
  type->setMinimumHeight(32);
  fillPriceTypes(type);
  type->setCurrentIndex(type->findData(priceModeKey(OrderCart::linePriceType(line))));
  typeRow->addWidget(type);
  typeRow->addStretch(1);
  v->addLayout(typeRow);
  h->addLayout(v, 1);
  auto* controls = new QVBoxLayout;
  controls->setSpacing(4);
  auto* qtyRow = new QHBoxLayout;
  qtyRow->setSpacing(4);
  auto* minus = new QToolButton;
  minus->setObjectName(QStringLiteral("cartRowMinus"));
  minus->setIcon(appIcon(QStringLiteral("remove"), Palette::text));
  auto* figure = plainLabel(whole(qty));
  figure->setObjectName(QStringLiteral("cartRowQty"));
  figure->setMinimumWidth(26);
  figure->setAlignment(Qt::AlignCenter);
  figure->setFont(TextStyle::font(13.5, 800));
  auto* plus = new QToolButton;
  plus->setObjectName(QStringLiteral("cartRowPlus"));
  plus->setIcon(appIcon(QStringLiteral("add"), Palette::primary));
  qtyRow->addWidget(minus);
  qtyRow->addWidget(figure);
  qtyRow->addWidget(plus);
  controls->addLayout(qtyRow);
  auto* del = new QToolButton;
  del->setObjectName(QStringLiteral("cartRowDelete"));
  del->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  controls->addWidget(del, 0, Qt::AlignHCenter);
  h->addLayout(controls);
  // Handlers run after the click returns: they rebuild the rows, this one included.
  connect(plus, &QToolButton::clicked, this, [this, index] {
    QMetaObject::invokeMethod(this, [this, index] { m_state.cart.changeRowQty(index, 1); m_grid->refreshCards(); redraw(); }, Qt::QueuedConnection);
  });
  connect(minus, &QToolButton::clicked, this, [this, index] {
    QMetaObject::invokeMethod(this, [this, index] { m_state.cart.changeRowQty(index, -1); m_grid->refreshCards(); redraw(); }, Qt::QueuedConnection);
  });
  connect(del, &QToolButton::clicked, this, [this, index] {
    QMetaObject::invokeMethod(this, [this, index] { m_state.cart._removeItem(index); m_grid->refreshCards(); redraw(); }, Qt::QueuedConnection);
  });
  connect(type, &QComboBox::activated, this, [this, index, type](int) {
    const PriceMode mode = priceModeFromKey(type->currentData().toString());
    QMetaObject::invokeMethod(this, [this, index, mode] { m_state.cart.changeRowPriceType(index, mode); redraw(); }, Qt::QueuedConnection);
  });
  return row;
}

void CreateOrderScreen::productPlus(int row) {
  if (m_state.saving) return;
  if (row < 0 || row >= int(m_state.shown.size())) return;
  const SaleProductRow& p = m_state.config.products[size_t(m_state.shown[size_t(row)])];
  m_state.cart._changeCartQtyByProductId(p.id.value_or(-1), 1, m_state.config.products, m_state.priceMode);
  m_grid->refreshCards();
  redraw();
}

void CreateOrderScreen::productMinus(int row) {
  if (m_state.saving) return;
  if (row < 0 || row >= int(m_state.shown.size())) return;
  const SaleProductRow& p = m_state.config.products[size_t(m_state.shown[size_t(row)])];
  m_state.cart._changeCartQtyByProductId(p.id.value_or(-1), -1, m_state.config.products, m_state.priceMode);
  m_grid->refreshCards();
  redraw();
}

QCoro::Task<> CreateOrderScreen::_loadConfig() {
  QPointer<CreateOrderScreen> self(this);
  m_state.loading = true;
  redraw();
  std::optional<ProductAnswer> answer =
      co_await fetchProductAnswer(QStringLiteral("/v1/store/admincheckout"), CheckoutConfig::kReading);
  if (!self) co_return;
  if (!answer) {
    showToast(this, QStringLiteral("فشل الاتصال بالخادم"), false);
  } else if (!envelope::statusS1(answer->answer)) {
    showToast(this, QStringLiteral("فشل تحميل بيانات الطلب"), false);
  } else if (!json::has(answer->answer, "data")) {
    showToast(this, QStringLiteral("فشل الاتصال بالخادم"), false);
  } else {
    m_state.applyConfig(CheckoutConfig::fromData(answer->data(), std::move(answer->products)));
    fillChoices();
    syncFieldsFromState();
    m_grid->reload();
  }
  m_state.loading = false;
  redraw();
  arrange(false);
}

QCoro::Task<> CreateOrderScreen::_scanBarcode() {
  QPointer<CreateOrderScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  const QVariant result = co_await nav->push(new BarcodeScanScreen);
  if (!self) co_return;
  const QString code = result.toString();
  if (!result.isValid() || code.isEmpty()) co_return;
  if (m_state.saving) {
    showToast(this, savingHoldsCartText(), false);
    co_return;
  }
  const int i = findProductByBarcode(m_state.config.products, code);
  if (i < 0) {
    showToast(this, QStringLiteral("لم يتم العثور على منتج بهذا الباركود"), false);
    co_return;
  }
  m_state.cart._addToCart(m_state.config.products[size_t(i)], m_state.priceMode);
  m_grid->refreshCards();
  redraw();
  showToast(this, QStringLiteral("تم إضافة المنتج بواسطة الباركود"), true);
}

QCoro::Task<> CreateOrderScreen::_selectBatchAndAdd(int productIndex) {
  QPointer<CreateOrderScreen> self(this);
  if (productIndex < 0 || productIndex >= int(m_state.config.products.size())) co_return;
  // A copy: a reload while the request runs replaces the list.
  const SaleProductRow product = m_state.config.products[size_t(productIndex)];
  if (!product.id) {
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return;
  }
  const ApiResult answer = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/stocks/%1").arg(*product.id));
  if (!self) co_return;
  if (!answer.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return;
  }
  const Json& body = answer.response().body;
  if (!envelope::statusS1(body)) {
    showToast(this, QStringLiteral("فشل جلب دفعات المنتج"), false);
    co_return;
  }
  const Json& data = json::at(body, "data");
  if (data.is_null()) {
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return;
  }
  if (m_state.saving) {
    showToast(this, savingHoldsCartText(), false);
    co_return;
  }
  Json batches = Json::array();
  const Json& stocks = json::at(data, "stocks");
  // Batches that cannot be read are no reason to sell from none.
  if (!stocks.is_null() && !stocks.is_array()) {
    showToast(this, QStringLiteral("خطأ أثناء تحميل الدفعات"), false);
    co_return;
  }
  if (stocks.is_array())
    for (const Json& b : stocks)
      if (b.is_object()) batches.push_back(b);
  if (batches.empty()) {
    m_state.cart._addToCart(product, m_state.priceMode);
  } else if (batches.size() == 1) {
    m_state.cart._addBatchToCart(product, batches[0], m_state.priceMode);
  } else {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("batchSheet"));
    content->setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* title = plainLabel(QStringLiteral("اختر الدفعة (Batch)"));
    title->setFont(TextStyle::font(15.5, 800));
    v->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(std::max(200, int((window() ? window()->height() : 600) * 0.75) - 80));
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(6);
    auto* sheet = new BottomSheet(this, content);
    for (int i = 0; i < int(batches.size()); ++i) {
      const Json& b = batches[size_t(i)];
      auto* tile = new QPushButton;
      tile->setObjectName(QStringLiteral("batchTile"));
      tile->setProperty("kind", "outlined");
      tile->setMinimumHeight(52);
      tile->setText(QStringLiteral("Batch: ") + json::textOr(json::at(b, "batch_no"), QStringLiteral("-")) +
                    QStringLiteral("\nالكمية المتاحة: ") + whole(lenient::n1(json::at(b, "productStock"))) +
                    QStringLiteral("  •  Sale: ") + numtext::money2(lenient::n1(json::at(b, "productSalePrice"))));
      tile->setStyleSheet(QStringLiteral("QPushButton { text-align: right; padding: 6px 12px; }"));
      connect(tile, &QPushButton::clicked, sheet, [sheet, i] { sheet->close(i); });
      lv->addWidget(tile);
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll);
    // Waits for the sheet without holding the caller: the tap adds the batch.
    auto wait = [](QPointer<CreateOrderScreen> self, BottomSheet* sheet, SaleProductRow product, Json batches) -> QCoro::Task<> {
      const QVariant picked = co_await sheet->exec();
      if (!self || !picked.isValid()) co_return;
      const int i = picked.toInt();
      if (i < 0 || i >= int(batches.size()) || self->m_state.saving) co_return;
      self->m_state.cart._addBatchToCart(product, batches[size_t(i)], self->m_state.priceMode);
      self->m_grid->refreshCards();
      self->redraw();
    };
    wait(self, sheet, product, batches);
    co_return;
  }
  m_grid->refreshCards();
  redraw();
}

QCoro::Task<> CreateOrderScreen::_saveOrder() {
  if (m_state.saving) co_return;
  if (const auto blocker = m_state.saveBlocker()) {
    showToast(this, *blocker, false);
    co_return;
  }
  QPointer<CreateOrderScreen> self(this);
  m_session->begin();
  m_state.saving = true;
  redraw();
  // An order carries no number of its own: after an unanswered save the user is asked before it goes again.
  InvoicePost order{QStringLiteral("/v1/store/admincheckout/submit"), m_state.storeOrderRequest(), {}, {}};
  auto sending = m_session->post(std::move(order));
  const InvoicePostResult r = co_await sending;
  if (!self) co_return;
  if (r.outcome == InvoicePostResult::Outcome::Refused) {
    showToast(this, envelope::refusalM1(r.answer->body(), QStringLiteral("فشل الإنشاء")), false);
  } else if (r.outcome == InvoicePostResult::Outcome::Saved) {
    const Json& orderId = json::at(r.answer->body(), "order_id");
    if (!orderId.is_number()) {
      showToast(this, QStringLiteral("خطأ أثناء إنشاء الطلب: ") + QStringLiteral("order_id is not a number"), false);
    } else {
      const qint64 id = lenient::n2(orderId).value_or(0);
      m_state._resetAfterSuccess();
      fillChoices();
      syncFieldsFromState();
      m_grid->reload();
      redraw();
      m_session->end();
      co_await _showSuccessDialog(id);
      if (!self) co_return;
    }
  } else if (r.answer) {
    showToast(this, QStringLiteral("خطأ أثناء إنشاء الطلب: ") + r.answer->error().detail, false);
  }
  m_state.saving = false;
  m_session->end();
  redraw();
}

QCoro::Task<> CreateOrderScreen::_showSuccessDialog(qint64 orderId) {
  QPointer<CreateOrderScreen> self(this);
  if (!isVisible()) co_return;
  // Deleted only after its result was delivered: the awaited signal arrives queued.
  QPointer<QDialog> dialog = new StickyDialog(window());
  dialog->setObjectName(QStringLiteral("orderSuccessDialog"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  dialog->setWindowTitle(QStringLiteral("✅ تم إنشاء الطلب بنجاح"));
  auto* v = new QVBoxLayout(dialog);
  v->setContentsMargins(22, 20, 22, 12);
  v->setSpacing(12);
  auto* title = plainLabel(QStringLiteral("✅ تم إنشاء الطلب بنجاح"), dialog);
  title->setFont(TextStyle::font(16, 800));
  v->addWidget(title);
  v->addWidget(plainLabel(QStringLiteral("رقم الطلب: ") + QString::number(orderId), dialog));
  auto* actions = new QHBoxLayout;
  auto* close = new QPushButton(QStringLiteral("إغلاق"), dialog);
  close->setProperty("kind", "text");
  auto* details = new QPushButton(appIcon(QStringLiteral("visibility"), Palette::primary), QStringLiteral("عرض التفاصيل"), dialog);
  details->setProperty("kind", "outlined");
  auto* print = new QPushButton(appIcon(QStringLiteral("print"), Qt::white), QStringLiteral("طباعة صامتة"), dialog);
  print->setObjectName(QStringLiteral("silentPrint"));
  actions->addWidget(close);
  actions->addWidget(details);
  actions->addWidget(print);
  v->addLayout(actions);
  bool openDetails = false;
  connect(close, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  connect(details, &QPushButton::clicked, dialog, [d = dialog.data(), &openDetails] {
    openDetails = true;
    d->done(1);
  });
  QPointer<QPushButton> printButton = print;
  connect(print, &QPushButton::clicked, this, [this, orderId, printButton] {
    auto run = [](QPointer<CreateOrderScreen> self, QPointer<QPushButton> button, qint64 id) -> QCoro::Task<> {
      if (button) {
        button->setEnabled(false);
        button->setText(QStringLiteral("جارٍ الطباعة..."));
        button->setIcon(QIcon());
      }
      const OrderPrinter printer = printerHook() ? printerHook() : OrderPrinter(&defaultOrderPrint);
      const std::optional<QString> failure = co_await printer(id);
      if (self) {
        if (failure)
          showToast(self, QStringLiteral("🔴 فشلت الطباعة: ") + *failure, false);
        else
          showToast(self, QStringLiteral("🟢 تمت الطباعة"), true);
      }
      if (button) {
        button->setEnabled(true);
        button->setText(QStringLiteral("طباعة صامتة"));
        button->setIcon(appIcon(QStringLiteral("print"), Qt::white));
      }
    };
    run(QPointer<CreateOrderScreen>(this), printButton, orderId);
  });
  dialog->setMinimumWidth(380);
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  co_await finished;
  if (dialog) dialog->deleteLater();
  if (!self) co_return;
  if (openDetails)
    if (Navigator* nav = Navigator::of(this)) nav->pushNamed(QStringLiteral("/order-details"), QVariant::fromValue(orderId));
}
