/*
 * Lets the user put together an order from a customer, shipping details and a cart of products,
 * saves it, and then offers to print it or open its details. m_state holds the data: m_bind ties
 * the fields to it, and redraw, renderCart and renderTotals draw it, so a handler changes m_state
 * first and draws afterwards. _loadConfig brings the choices and products, taps and scans change
 * the cart, and _saveOrder sends the order through m_session, resets the state and shows the
 * success dialog. While m_state.saving is set the cards are held, so the screen keeps showing what
 * was sent.
 */
#include "features/orders/create_order_screen.h"

#include "ui/entry/entry_kit.h"
#include "core/collections.h"
#include "features/shared/barcode_scan_screen.h"
#include "features/orders/order_silent_printer.h"
#include "services/print_failure.h"
#include "features/shell/shell_registry.h"
#include "ui/elided_label.h"
#include "ui/result_relay.h"

#include <QDialog>
#include <QCoro/QCoroSignal>

KESTROVA_REGISTER_SCREEN("create_order", [] { return new CreateOrderScreen; });
// Whatever argument the route is given is ignored; each opening makes a new screen with its own
// state.
static RouteRegistrar route("/order-create", [](const QVariant&) { return new CreateOrderScreen; });

namespace {
// For display only: 12.0 reads 12, and so does 12.4, while the cart keeps the exact number.
QString whole(double v) { return QString::number(v, 'f', 0); }

// A function-local static is made on first use, so it can be set at any point of start-up. While
// it is empty the success dialog falls back to defaultOrderPrint.
CreateOrderScreen::OrderPrinter& printerHook() {
  static CreateOrderScreen::OrderPrinter p;
  return p;
}

// The saved Bluetooth printer; its failures are shown by their text. A job the user chose not to
// send (the printer may still be printing) leaves as PrintNotSent.
QCoro::Task<std::optional<QString>> defaultOrderPrint(qint64 orderId, QPointer<QWidget> askOn) {
  // Gives nullopt for a print that worked and a text for one that failed. PrintNotSent is caught
  // first and passed on, so that no broader handler below can turn the user's "no" into a failure
  // text.
  try {
    co_await OrderSilentPrinter::printOrder(orderId, std::move(askOn));
  } catch (const PrintNotSent&) {
    throw;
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
  // QDialog sends both Escape and the window's close button through reject. The buttons close by
  // calling done, which does not pass through here.
  void reject() override {}
};

QLabel* cardTitle(const QString& t) { return entryui::line(t, Palette::text, 15, 800, false); }

// The item data are the keys that priceModeFromKey and priceModeKey translate. renderCart finds a
// row's entry by them, so a key changed only here would leave the row's drop-down without a
// selection.
void fillPriceTypes(QComboBox* c) {
  c->addItem(QStringLiteral("سعر البيع"), QStringLiteral("sale"));
  c->addItem(QStringLiteral("سعر الجملة"), QStringLiteral("wholesale"));
  c->addItem(QStringLiteral("سعر التاجر"), QStringLiteral("dealer"));
}

}  // namespace

// The printer is shared by all screens of this class, not kept per screen; setting an empty one
// brings back defaultOrderPrint.
void CreateOrderScreen::setOrderPrinter(OrderPrinter printer) { printerHook() = std::move(printer); }

namespace {
// The columns follow the window's width, not the card's: the grid keeps them beside a sidebar.
// In the one-column layout the grid shows three rows and scrolls the rest, so the cart stays near.
void placeOrderGrid(ProductGrid* grid, int windowWidth, bool oneColumn) {
  // Examples: a window of 1000 px gives three columns of 270 px high cells, 800 px gives two of
  // 260, and 700 px gives two of 240.
  ProductGridSizing s;
  s.fixedColumns = windowWidth > 1200 ? 4 : windowWidth > 900 ? 3 : 2;
  s.cellHeight = windowWidth > 900 ? 270 : windowWidth > 700 ? 260 : 240;
  s.growToContent = oneColumn;
  s.maxRows = oneColumn ? 3 : 0;
  grid->setSizing(s);
}
}  // namespace

// The order of the steps matters: buildBlocks needs m_bind, the panels need the cards it makes,
// and arrange and redraw need all of these together with the page and the save bar. The load comes
// last, as it redraws as soon as its state changes.
CreateOrderScreen::CreateOrderScreen(QWidget* parent) : QWidget(parent) {
  // Two callbacks tie the session to m_state: the first tells whether leaving would lose work, the
  // second copies the session's hold into m_state.saving and redraws, which is what locks the
  // cards.
  m_session = new EntrySession(this, QStringLiteral("CreateOrderScreen"), [this] { return m_state.hasUnsavedWork(); }, [this](bool held) {
    m_state.saving = held;
    redraw();
  });
  // An order is no invoice: leaving asks about the order.
  m_session->setDiscardQuestion(QStringLiteral("تجاهل الطلب الحالي؟"));
  // Takes the same way as a press on the save button, so the session's begin decides in both
  // cases.
  connect(m_session, &EntrySession::checkRequested, this, [this] { _saveOrder(); });
  m_bind = new EntryBinder(this);
  // A QWidget subclass paints a style sheet background only with this attribute. The rule below
  // names the object, so the page colour does not spread to the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#CreateOrderScreen { background: %1; }").arg(Palette::css(Palette::page)));
  auto* scan = entryui::iconButton(QStringLiteral("qr_code_scanner"), Palette::text, QStringLiteral("باركود"), 22);
  scan->setObjectName(QStringLiteral("barScan"));
  connect(scan, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  buildBlocks();
  m_panels = new EntryPanels({m_customerCard, m_shippingCard, m_productsCard, m_cartCard});
  m_page.emplace(this, QStringLiteral("إنشاء طلب جديد"), m_panels, [this] { _loadConfig(); }, QString(), scan);

  // Bottom bar, shown also while loading.
  auto* totals = new QVBoxLayout;
  totals->setSpacing(2);
  m_total = plainLabel();
  m_total->setObjectName(QStringLiteral("orderTotal"));
  m_total->setFont(TextStyle::font(16.5, 800));
  m_subline = entryui::line({}, Palette::muted, 14, 500, false);
  m_subline->setObjectName(QStringLiteral("orderSubline"));
  totals->addWidget(m_total);
  totals->addWidget(m_subline);
  m_save = new QPushButton(appIcon(QStringLiteral("check_circle"), Qt::white), QStringLiteral("إنشاء الطلب"));
  m_save->setObjectName(QStringLiteral("orderSave"));
  m_save->setFixedHeight(44);
  m_save->setMinimumWidth(150);
  connect(m_save, &QPushButton::clicked, this, [this] { _saveOrder(); });
  m_page->root->addWidget(entryui::saveBar(QStringLiteral("totalsBar"), m_save, totals, {12, 8, 12, 8}, QStringLiteral("rgba(255,255,255,0.92)")));

  arrange(true);
  redraw();
  _loadConfig();
}

// Makes the four cards and binds their fields. The lookups, the filters and the grid are given
// addresses inside m_state, so those members must stay where they are; when their contents change,
// m_bind->fill and m_grid->reload have to read them again.
void CreateOrderScreen::buildBlocks() {
  // Customer and payment.
  auto* cl = new QVBoxLayout;
  cl->setSpacing(10);
  cl->addWidget(cardTitle(QStringLiteral("العميل والدفع")));
  m_customer = m_bind->lookup(entryui::choiceBox(QStringLiteral("العميل"), 8), &m_state.customerId,
                              {&m_state.config.customers, {}, lookupNameWithPhone}, [this] {
                                // The binder has already written the picked id into
                                // m_state.customerId. chooseCustomer may change other bound values
                                // with it, and sync brings those to the fields.
                                m_state.chooseCustomer(m_state.customerId);
                                m_bind->sync();
                              });
  m_payment = m_bind->lookup(entryui::choiceBox(QStringLiteral("طريقة الدفع"), 8), &m_state.paymentMethodId,
                             {&m_state.config.paymentMethods});
  entryui::addCaptioned(cl, {m_customer, m_payment}, 4);
  m_customerCard = glassCard(cl, std::nullopt, QMargins(12, 12, 12, 12));

  // Shipping.
  auto* sl = new QVBoxLayout;
  sl->setSpacing(10);
  sl->addWidget(cardTitle(QStringLiteral("الشحن")));
  m_company = m_bind->lookup(entryui::choiceBox(QStringLiteral("شركة الشحن"), 8), &m_state.shippingCompanyId,
                             {&m_state.config.shippingCompanies}, [this] {
                               // The totals are drawn as well as the fields, since the company's
                               // fee may be part of them.
                               m_state.chooseShippingCompany(m_state.shippingCompanyId);
                               m_bind->sync();
                               renderTotals();
                             });
  m_driver = m_bind->lookup(entryui::choiceBox(QStringLiteral("السائق (اختياري)"), 8), &m_state.driverId,
                            {&m_state.config.drivers, QStringLiteral("بدون سائق")});
  m_fee = entryui::amountField(QStringLiteral("رسوم الشحن"));
  // Typing a fee draws only the totals; a full redraw would go through the cart rows at each
  // keystroke.
  m_bind->text(m_fee->edit(), &m_state.shippingFee, [this] { renderTotals(); });
  m_address = m_bind->text(entryui::field(QStringLiteral("العنوان")), &m_state.address);
  m_city = m_bind->text(entryui::field(QStringLiteral("المدينة")), &m_state.city);
  m_province = m_bind->text(entryui::field(QStringLiteral("المقاطعة")), &m_state.province);
  m_country = m_bind->text(entryui::field(QStringLiteral("الدولة")), &m_state.country);
  m_notes = m_bind->note(entryui::noteField(QStringLiteral("ملاحظات")), &m_state.notes);
  entryui::addCaptioned(sl, {m_company, m_driver, m_fee, m_address, m_city, m_province, m_country, m_notes}, 4);
  m_shippingCard = glassCard(sl, std::nullopt, QMargins(12, 12, 12, 12));

  // Products.
  auto* pl = new QVBoxLayout;
  pl->setSpacing(8);
  auto* scan = entryui::iconButton(QStringLiteral("qr_code_scanner"), Palette::primary, QStringLiteral("باركود"), 22);
  scan->setObjectName(QStringLiteral("productsScan"));
  connect(scan, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  m_search = entryui::field(QStringLiteral("بحث بالاسم أو الكود..."), QStringLiteral("search"), {}, Palette::muted);
  m_search->setPlaceholderText(QStringLiteral("بحث بالاسم أو الكود..."));
  m_priceMode = entryui::choiceBox(QStringLiteral("نوع السعر الافتراضي"), 8);
  fillPriceTypes(m_priceMode);
  auto* filters = new ProductFilters({.title = cardTitle(QStringLiteral("المنتجات")), .scan = scan, .search = m_search, .filterChars = 8, .captionSpacing = 4,
                                      .extra = entryui::captioned(QStringLiteral("نوع السعر الافتراضي"), m_priceMode, nullptr, nullptr, 4)},
                                     m_bind, {&m_state.search, &m_state.categoryId, &m_state.brandId, &m_state.config.categories, &m_state.config.brands},
                                     [this] {
                                       // The filter renews m_state.shown, the grid then reloads
                                       // from it, and redraw last swaps the grid and the "no
                                       // products" label by whether anything is left.
                                       m_state._filterProducts(m_search->text());
                                       m_grid->reload();
                                       redraw();
                                     });
  m_category = filters->category();
  pl->addWidget(filters);
  pl->addSpacing(4);
  m_noProducts = entryui::noProductsLabel(14, 500, 80);
  pl->addWidget(m_noProducts);
  ProductCardSettings cards;
  cards.nameLines = 1;
  // Price and quantity are worked out from priceMode and the cart when a card is drawn, so a
  // handler that changes either has to call refreshCards.
  cards.price = [this](const SaleProductRow& p, int) {
    return numtext::money2(m_state._getProductPriceForMode(p)) + QStringLiteral(" IQD");
  };
  cards.picture = [this](const SaleProductRow&, int i) {
    // A photo list shorter than the product list gives an empty picture address instead of a read
    // past its end.
    return size_t(i) < m_state.config.photos.size() ? m_state.config.photos[size_t(i)] : QString();
  };
  // Cart lines are looked up by product id, so a product without one shows 0.
  cards.quantity = [this](const SaleProductRow& p) { return p.id ? m_state.cart._getCartQtyForProduct(*p.id) : 0.0; };
  m_grid = new ProductGrid(std::move(cards));
  m_grid->setObjectName(QStringLiteral("orderProductGrid"));
  // The grid gets two pointers and no copies: the full product list, and the indexes into it that
  // passed the filter.
  m_grid->setSource(&m_state.config.products, &m_state.shown);
  pl->addWidget(m_grid, 1);
  m_productsCard = glassCard(pl, std::nullopt, QMargins(12, 12, 12, 12));
  // activated comes only from the user's own choice. The new mode sets the prices on the cards and
  // of later additions; lines already in the cart keep their own type.
  connect(m_priceMode, &QComboBox::activated, this, [this](int) {
    m_state.priceMode = priceModeFromKey(m_priceMode->currentData().toString());
    m_grid->refreshCards();
  });
  // The row is a place in the filtered list, while _selectBatchAndAdd expects an index into all
  // products: with shown holding 4 and 9, row 1 means product 9.
  connect(m_grid, &ProductGrid::cardTapped, this, [this](int row) {
    if (row >= 0 && row < int(m_state.shown.size())) _selectBatchAndAdd(m_state.shown[size_t(row)]);
  });
  connect(m_grid, &ProductGrid::plusTapped, this, &CreateOrderScreen::productPlus);
  connect(m_grid, &ProductGrid::minusTapped, this, &CreateOrderScreen::productMinus);

  // Cart.
  auto* kl = new QVBoxLayout;
  kl->setSpacing(8);
  kl->addWidget(cardTitle(QStringLiteral("السلة")));
  m_cartRows = new EntryCartView({.rowName = QStringLiteral("cartRow"),
                                  .qtyName = QStringLiteral("cartRowQty"),
                                  .minusName = QStringLiteral("cartRowMinus"),
                                  .plusName = QStringLiteral("cartRowPlus"),
                                  .deleteName = QStringLiteral("cartRowDelete"),
                                  .margins = {0, 8, 0, 8},
                                  .spacing = 10,
                                  .textSpacing = 3,
                                  .stacked = true,
                                  .controlSpacing = 4,
                                  .minusColor = Palette::text,
                                  .qtyMinWidth = 26,
                                  .qtyStyle = QStringLiteral("font-size: 13.5px; font-weight: 800;"),
                                  .emptyText = QStringLiteral("السلة فارغة"),
                                  .emptyLabel = [](const QString& t) {
                                    QLabel* l = entryui::line(t, Palette::muted, 14, 500);
                                    l->setAlignment(Qt::AlignCenter);
                                    l->setFixedHeight(90);
                                    return l;
                                  }});
  // Wraps a change to one cart line so that its three users also refresh the quantities on the
  // product cards, the cart rows and the totals.
  auto cartStep = [this](auto step) {
    return [this, step](int i) {
      step(i);
      m_grid->refreshCards();
      redraw();
    };
  };
  connect(m_cartRows, &EntryCartView::minusTapped, this, cartStep([this](int i) { m_state.cart.changeRowQty(i, -1); }));
  connect(m_cartRows, &EntryCartView::plusTapped, this, cartStep([this](int i) { m_state.cart.changeRowQty(i, 1); }));
  connect(m_cartRows, &EntryCartView::removeTapped, this, cartStep([this](int i) { m_state.cart._removeItem(i); }));
  kl->addWidget(m_cartRows);
  m_cartCard = glassCard(kl, std::nullopt, QMargins(12, 12, 12, 12));
  m_cartCard->setObjectName(QStringLiteral("cartCard"));
  m_cartCard->setStyleSheet(QStringLiteral("QFrame#cartCard { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"));
}

void CreateOrderScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange(false);
}

// The grid is sized at each call, as it follows the window, but the panels are moved only when the
// choice of one or two columns changes or `force` is set. The two widths can differ: a 950 px
// window with a 300 px sidebar leaves a 650 px screen, which stacks its cards in one column but
// shows three products side by side.
void CreateOrderScreen::arrange(bool force) {
  const bool two = width() > 700;
  const int windowWidth = window() ? window()->width() : width();
  placeOrderGrid(m_grid, windowWidth, !two);
  if (m_arranged && !force && two == m_twoColumns) return;
  m_arranged = true;
  m_twoColumns = two;
  if (two)
    m_panels->place({{{m_productsCard}, 6, false, {}, 0, 0}, {{m_customerCard, m_shippingCard, m_cartCard}, 5, true, {}, 110}}, {},
                    {12, 12, 12, 12}, 10);
  else
    m_panels->place({{{m_customerCard, m_shippingCard, m_productsCard, m_cartCard}, 1, true, {12, 12, 12, 12}, 110}});
}

// Draws the whole screen from m_state and sets nothing in it, so it can follow a change of any
// kind.
void CreateOrderScreen::redraw() {
  m_page->showLoading(m_state.loading);
  const bool none = m_state.shown.empty();
  m_noProducts->setVisible(none);
  m_grid->setVisible(!none);
  renderCart();
  renderTotals();
  // The order and its fields wait for the answer: what was sent is what the screen shows.
  holdWhileSaving({m_customerCard, m_shippingCard, m_productsCard, m_cartCard}, m_state.saving);
  // The save stays pressable while an unanswered order is held: it asks before sending it again.
  const bool sending = m_state.saving && !m_session->outcomeUnknown();
  m_save->setEnabled(!sending);
  m_save->setText(sending ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("إنشاء الطلب"));
  m_save->setIcon(sending ? QIcon() : appIcon(QStringLiteral("check_circle"), Qt::white));
}

// The mark on the fee field comes from the same calculation as the sums, so the two cannot
// disagree.
void CreateOrderScreen::renderTotals() {
  const EntryTotals t = m_state.totals();
  m_total->setText(QStringLiteral("الإجمالي: ") + numtext::money2(t.total));
  m_subline->setText(QStringLiteral("فرعي: ") + numtext::money2(t.subtotal) + QStringLiteral(" • شحن: ") +
                     numtext::money2(t.shipping));
  entryui::markAmount(m_fee, t.shippingReason);
}

// The first callback fills the text column of a row, the second gives its quantity text. Both
// capture by reference, so they hold good only during this call.
void CreateOrderScreen::renderCart() {
  const auto& lines = m_state.cart.lines();
  m_cartRows->setRows(
      m_state.cart.size(),
      [&](QVBoxLayout* v, int index) {
        const Json& line = lines[size_t(index)];
        v->addWidget(new ElidedLabel(json::text(json::at(line, "name")), TextStyle::font(13.5, 800), Palette::text));
        const double price = OrderCart::linePrice(line), qty = OrderCart::lineQty(line);
        auto* info = entryui::line(QStringLiteral("السعر: ") + numtext::money2(price) + QStringLiteral(" • كمية: ") + whole(qty) +
                                       QStringLiteral(" • مجموع: ") + numtext::money2(price * qty),
                                   Palette::muted, 14, 500);
        info->setObjectName(QStringLiteral("cartRowInfo"));
        v->addWidget(info);
        // The caption over its drop-down, as every choice of this screen: side by side they would
        // hold the cart wider than its column beside a laptop's sidebar.
        v->addWidget(plainLabel(QStringLiteral("نوع السعر:")));
        auto* type = entryui::choiceBox(QStringLiteral("نوع السعر"), 8);
        type->setObjectName(QStringLiteral("cartRowType"));
        type->setMinimumHeight(32);
        fillPriceTypes(type);
        // setCurrentIndex does not emit activated, so building a row does not set off the handler
        // below.
        type->setCurrentIndex(type->findData(priceModeKey(OrderCart::linePriceType(line))));
        v->addWidget(type, 0, Qt::AlignLeft);
        connect(type, &QComboBox::activated, this, [this, index, type](int) {
          const PriceMode mode = priceModeFromKey(type->currentData().toString());
          // Queued because redraw sets the cart rows again, which could remove this drop-down
          // while it is still emitting. The mode is read beforehand, as the box may be gone when
          // the call runs.
          QMetaObject::invokeMethod(this, [this, index, mode] { m_state.cart.changeRowPriceType(index, mode); redraw(); }, Qt::QueuedConnection);
        });
      },
      [&](int i) { return whole(OrderCart::lineQty(lines[size_t(i)])); });
}

void CreateOrderScreen::productPlus(int row) { productStep(row, 1); }
void CreateOrderScreen::productMinus(int row) { productStep(row, -1); }

// Finds the product through shown, as the row counts only filtered products, and changes its cart
// quantity by delta, 1 or -1. A row out of range or a tap during a save is dropped silently.
void CreateOrderScreen::productStep(int row, double delta) {
  if (m_state.saving || row < 0 || row >= int(m_state.shown.size())) return;
  const SaleProductRow& p = m_state.config.products[size_t(m_state.shown[size_t(row)])];
  m_state.cart._changeCartQtyByProductId(p.id.value_or(-1), delta, m_state.config.products, m_state.priceMode);
  m_grid->refreshCards();
  redraw();
}

// Gives loadEntryConfig one callback for the start and end of loading and one that takes the
// answer. The second returns false when the answer has no `data`, before anything in m_state is
// touched.
QCoro::Task<> CreateOrderScreen::_loadConfig() {
  const QString offline = QStringLiteral("فشل الاتصال بالخادم");
  auto loading = loadEntryConfig(this, {collections::adminCheckout(), CheckoutConfig::kReading, QStringLiteral("فشل تحميل بيانات الطلب"),
                                  offline, offline, false,
                                  [this](bool on) {
                                    m_state.loading = on;
                                    redraw();
                                    if (!on) arrange(false);
                                  },
                                  [this](ProductAnswer& answer) {
                                    if (!json::has(answer.answer, "data")) return false;
                                    m_state.applyConfig(CheckoutConfig::fromData(answer.data(), std::move(answer.products)));
                                    // Both read the lists in m_state.config through the addresses
                                    // given in buildBlocks, so they must come after applyConfig.
                                    m_bind->fill();
                                    m_grid->reload();
                                    return true;
                                  }});
  co_await loading;
}

// The saving state is passed as a function so that it can be asked at the moment of the scan and
// not only when the scanner opens. A scanned product goes into the cart without a choice of batch,
// unlike a tapped card.
QCoro::Task<> CreateOrderScreen::_scanBarcode() {
  QPointer<CreateOrderScreen> self(this);
  auto scanning = scanProduct(this, new BarcodeScanScreen, &m_state.config.products, [this] { return m_state.saving; });
  const std::optional<int> i = co_await scanning;
  if (!self || !i) co_return;
  m_state.cart._addToCart(m_state.config.products[size_t(*i)], m_state.priceMode);
  m_grid->refreshCards();
  redraw();
  showScannedNotice(this);
}

// Adds a tapped product, by batch where it has any. It can wait twice, for the batches and for the
// user's pick, and after each wait it checks that the screen still exists.
QCoro::Task<> CreateOrderScreen::_selectBatchAndAdd(int productIndex) {
  QPointer<CreateOrderScreen> self(this);
  if (productIndex < 0 || productIndex >= int(m_state.config.products.size())) co_return;
  // A copy: a reload while the request runs replaces the list.
  const SaleProductRow product = m_state.config.products[size_t(productIndex)];
  auto loading = loadProductBatches(this, product, QStringLiteral("فشل جلب دفعات المنتج"));
  const std::optional<Json> batches = co_await loading;
  // No value and an empty list differ: the first means the batches could not be had and ends here,
  // the second goes on to add the product without a batch.
  if (!self || !batches) co_return;
  // A single batch is taken without asking, several open the sheet, and none leaves `chosen`
  // empty.
  std::optional<int> chosen = batches->size() == 1 ? std::optional<int>(0) : std::nullopt;
  if (batches->size() > 1) {
    auto picking = pickBatch(this, *batches, {.sheetName = QStringLiteral("batchSheet"), .rowName = QStringLiteral("batchTile"),
                                                 .sheetTitle = false, .rowSpacing = 6, .rowHeight = 52,
                                                 .rowStyle = QStringLiteral("QPushButton { text-align: right; padding: 6px 12px; }"),
                                                 .outlined = true, .rowText = [](const Json& b) {
                                                   return QStringLiteral("Batch: ") + json::textOr(json::at(b, "batch_no"), QStringLiteral("-")) +
                                                          QStringLiteral("\nالكمية المتاحة: ") + whole(lenient::number(json::at(b, "productStock"))) +
                                                          QStringLiteral("  •  Sale: ") + numtext::money2(lenient::number(json::at(b, "productSalePrice")));
                                                 }});
    chosen = co_await picking;
    if (!self || !chosen) co_return;
  }
  // A save may have begun while the batches loaded or the sheet was open; a line added now would
  // be in the cart but not in the order that was sent.
  if (m_state.saving) {
    showToast(this, savingHoldsCartText(), false);
    co_return;
  }
  if (chosen)
    m_state.cart._addBatchToCart(product, (*batches)[size_t(*chosen)], m_state.priceMode);
  else
    m_state.cart._addToCart(product, m_state.priceMode);
  m_grid->refreshCards();
  redraw();
}

// begin receives what the state gives as a reason not to save and ends the attempt by returning
// false. Only an order known to be stored is cleared from the screen.
QCoro::Task<> CreateOrderScreen::_saveOrder() {
  if (!m_session->begin(m_state.saveBlocker())) co_return;
  QPointer<CreateOrderScreen> self(this);
  // The request, the total and the customer are taken from m_state before the wait, so the order
  // sent is the one on show at the press.
  auto sending = m_session->save(InvoicePost::order(m_state.storeOrderRequest(), m_state.total(), m_state.config.customers, m_state.customerId));
  const InvoicePostResult r = co_await sending;
  // When the save failed or its outcome is unknown, m_state keeps the whole order for another try.
  if (!self || !r.ok()) co_return;
  // A success answer stores the order, whether or not its `order_id` can be read: without one the
  // order is shown as saved with no number, never as a failure that invites sending it again.
  const std::optional<qint64> orderId = r.id();
  // Each view of the old order has to be renewed after the reset: the bound fields by fill and
  // sync, the grid by reload, the cart and totals by redraw.
  m_state._resetAfterSuccess();
  m_bind->fill();
  m_bind->sync();
  m_grid->reload();
  redraw();
  if (m_session->endStored(r)) {
    // The shell may switch tabs while the dialog is open; the screen stays held until it closes.
    m_state.saving = true;
    redraw();
    co_await _showSuccessDialog(orderId);
    if (!self) co_return;
    // The flag was raised by hand above and not through the session's callback, so it has to be
    // lowered by hand too, or the cards would stay held.
    m_state.saving = false;
    redraw();
  }
}

// Finishes when the dialog is answered or destroyed; _saveOrder holds the screen until then.
QCoro::Task<> CreateOrderScreen::_showSuccessDialog(std::optional<qint64> orderId) {
  QPointer<CreateOrderScreen> self(this);
  // A screen hidden by now, for instance behind another tab, gets no dialog, and the caller
  // releases it at once.
  if (!isVisible()) co_return;
  // Deleted only after its result was delivered: the awaited signal arrives queued.
  QPointer<QDialog> dialog = new StickyDialog(window());
  dialog->setObjectName(QStringLiteral("orderSuccessDialog"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  dialog->setWindowTitle(QStringLiteral("✅ تم إنشاء الطلب بنجاح"));
  auto* close = new QPushButton(QStringLiteral("إغلاق"), dialog);
  close->setProperty("kind", "text");
  auto* details = new QPushButton(appIcon(QStringLiteral("visibility"), Palette::primary), QStringLiteral("عرض التفاصيل"), dialog);
  details->setProperty("kind", "outlined");
  auto* print = new QPushButton(appIcon(QStringLiteral("print"), Qt::white), QStringLiteral("طباعة صامتة"), dialog);
  print->setObjectName(QStringLiteral("silentPrint"));
  // Lives in the coroutine's frame, which lasts through the wait below, so the button callback can
  // write to it by reference.
  bool openDetails = false;
  EntryResultOverlay::fill(dialog, {22, 20, 22, 12}, 12,
                           {entryui::line(QStringLiteral("✅ تم إنشاء الطلب بنجاح"), Palette::text, 16, 800, false),
                            plainLabel(orderId ? QStringLiteral("رقم الطلب: ") + QString::number(*orderId)
                                               : QStringLiteral("لم يصل رقم الطلب من الخادم؛ تجده في قائمة الطلبات"))},
                           {close, details, print}, false, [d = dialog.data(), &openDetails](int i) {
                             // The index follows the button list above: 0 closes, 1 closes and
                             // opens the details, 2 is handled by the click connection below.
                             if (i == 2) return;  // the print keeps the dialog open
                             openDetails = i == 1;
                             d->done(i);
                           });
  // Without a number there is nothing to open or print from here.
  details->setEnabled(orderId.has_value());
  print->setEnabled(orderId.has_value());
  QPointer<QPushButton> printButton = print;
  connect(print, &QPushButton::clicked, this, [this, orderId = orderId.value_or(0), printButton, dialog] {
    // Captures nothing on purpose: captures would die with the lambda when the click handler
    // returns, while parameters stay in the coroutine's frame as long as the print runs. Screen,
    // button and dialog are guarded one by one, as each can go at its own time.
    auto run = [](QPointer<CreateOrderScreen> self, QPointer<QPushButton> button, QPointer<QDialog> dialog,
                  qint64 id) -> QCoro::Task<> {
      if (button) {
        // One job at a time: the button stays off until this print has ended, whatever the
        // outcome.
        button->setEnabled(false);
        button->setText(QStringLiteral("جارٍ الطباعة..."));
        button->setIcon(QIcon());
      }
      // The question while the printer may still be printing is asked on this dialog.
      const OrderPrinter printer = printerHook() ? printerHook() : OrderPrinter([dialog](qint64 orderId) {
        return defaultOrderPrint(orderId, dialog.data());
      });
      // Two values tell three outcomes apart: a text in `failure` is a failed print, an empty one
      // with `sent` still true is a finished print, and `sent` false is a job the user declined,
      // which shows no toast.
      std::optional<QString> failure;
      bool sent = true;
      try {
        failure = co_await printer(id);
      } catch (const PrintNotSent&) {
        sent = false;  // the user said no: nothing went, nothing to report
      }
      // The toast goes to the screen and not to the dialog, so the result is told even if the
      // dialog was closed during the print.
      if (self && sent) {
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
    // The handler does not wait for the task, which runs on by itself, so the dialog stays usable
    // while printing.
    run(QPointer<CreateOrderScreen>(this), printButton, dialog, orderId);
  });
  dialog->setMinimumWidth(380);
  // open returns at once and starts no nested event loop, unlike exec; the waiting is done by the
  // co_await below.
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  co_await finished;
  if (dialog) dialog->deleteLater();
  if (!self) co_return;
  // The details open only after the dialog is done, and only if the screen still exists and sits
  // under a navigator.
  if (openDetails && orderId)
    if (Navigator* nav = Navigator::of(this)) nav->pushNamed(QStringLiteral("/order-details"), QVariant::fromValue(*orderId));
}
