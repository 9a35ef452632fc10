/*
 * Runs the entry of one purchase invoice, from the supplier and the goods to the saved result.
 * m_state holds the values; bound fields write into it, and the redraw functions bring the widgets
 * in line with it after a change. EntrySession controls the saving and reports through a callback
 * that sets m_state.saving, during which the cart actions do nothing. The cards are built once and
 * only placed anew when the width passes the limit between one and two columns. A successful save
 * clears the entry, loads the configuration again and may then show the result.
 */
#include "features/purchasing/pos_purchase_create_screen.h"

#include "core/collections.h"
#include "core/invoice_record.h"
#include "core/log_redaction.h"
#include "features/shared/barcode_scan_screen.h"
#include "ui/entry/entry_kit.h"
#include "features/purchasing/purchase_widgets.h"
#include "ui/elided_label.h"
#include "ui/leave_guard.h"

#include <QGridLayout>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPurchase, "kestrova.purchases")
// Refused answers' bodies only for a developer who asks for them.
Q_LOGGING_CATEGORY(lcPurchaseBody, "kestrova.purchases.body", QtInfoMsg)

using purchaseui::line;

namespace {

constexpr int kPurchaseTileHeight = 214;
const QMargins kColumnMargins(12, 10, 12, 16);

// Both places in a cart row that show the quantity use this, so they cannot differ in form.
QString qtyText(double q) { return invoicetext::wholeText(q); }

}  // namespace

// The order matters: buildUi binds its fields through m_bind, which must exist by then, and
// _loadConfig comes last because its callbacks redraw the widgets buildUi makes.
PosPurchaseCreateScreen::PosPurchaseCreateScreen(QWidget* parent) : QWidget(parent) {
  // The session asks the first callback whether leaving would lose work and tells the second when
  // the entry is held. The flag is set before redrawSaving, which reads it.
  m_session = new EntrySession(this, QStringLiteral("PosPurchaseCreateScreen"), [this] { return m_state.hasUnsavedWork(); }, [this](bool held) {
    m_state.saving = held;
    redrawSaving();
  });
  // A check takes the same path as a press on save, with the same blockers and the same handling
  // of the result.
  connect(m_session, &EntrySession::checkRequested, this, [this] { _savePurchase(); });
  connect(m_session, &EntrySession::numberTaken, this, [this](const QString& number) {
    // The number goes into the state as well as the header, because _savePurchase takes it from
    // the state.
    m_state.invoiceNo = number;
    m_head.show(m_state.invoiceDate, number);
  });
  m_bind = new EntryBinder(this);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);
  buildUi();
  redrawLoading();
  _loadConfig();
}

// The cards come first, then the panels that arrange them, then the page around the panels. The
// last three calls need the finished widgets.
void PosPurchaseCreateScreen::buildUi() {
  m_headerCard = _buildHeaderCard();
  m_totalsRow = _buildTotalsQuickRow();
  m_productsCard = _buildProductsCard();
  m_cartCard = _buildCartCard();
  m_paymentCard = _buildPaymentCard();
  m_actions = _buildActionsRow();
  m_panels = new EntryPanels({m_headerCard, m_totalsRow, m_productsCard, m_cartCard, m_paymentCard, m_actions});
  // The page wraps m_panels, so it can be made only now. Its refresh action runs _loadConfig
  // again.
  m_page.emplace(this, QStringLiteral("إنشاء مشتريات"), m_panels, [this] { _loadConfig(); }, QStringLiteral("تحديث"));
  // The narrow layout is the starting point; resizeEvent changes it once the real width is known.
  applyLayout(false);
  // Draws the empty cart and its totals now, so the screen is complete before the configuration
  // arrives.
  redrawCart();
  redrawTotals();
}

QWidget* PosPurchaseCreateScreen::_buildHeaderCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  m_head = entryui::invoiceHead(false, this, &m_state.invoiceDate, [this] { syncFieldsFromState(); });
  col->addLayout(m_head.row);

  // The binder gets the address of the chosen id and of the list. New configurations therefore
  // have to land in the same m_state.config, and fill() has to run afterwards to show the new
  // entries.
  m_supplierBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("المورد")), &m_state.supplierId,
                                 {&m_state.config.suppliers, {}, entryui::nameOrDash});
  m_paymentBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("طريقة الدفع")), &m_state.paymentTypeId,
                                {&m_state.config.paymentTypes, {}, entryui::nameOrDash});
  // A drop-down cuts a name that does not fit: the two stand one above the other on a card too
  // narrow for both whole (see redrawAfterConfig).
  m_supplierRow = new entryui::BreakingRow({entryui::captioned(QStringLiteral("المورد"), m_supplierBox),
                                            entryui::captioned(QStringLiteral("طريقة الدفع"), m_paymentBox)},
                                           0);
  col->addWidget(m_supplierRow);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildTotalsQuickRow() {
  // The order total, paid, due is the one in which redrawTotals hands over the values.
  m_tiles = new EntryTiles({{QStringLiteral("الإجمالي"), Palette::primary}, {QStringLiteral("المدفوع"), Palette::success},
                            {QStringLiteral("الباقي"), Palette::warning}},
                           16, 700, 8, 10);
  return m_tiles;
}

QWidget* PosPurchaseCreateScreen::_buildProductsCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  m_scanButton = entryui::iconButton(QStringLiteral("qr_code_scanner"), Palette::primary, QStringLiteral("Scan Barcode"));
  connect(m_scanButton, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  m_search = entryui::field(QStringLiteral("purchase_search"), QStringLiteral("search"));
  m_search->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الكود..."));
  // One callback serves the search, the category and the brand. Only the search text is passed on,
  // because the other two are bound straight to the state, so changing the brand keeps the typed
  // search.
  auto* filters = new ProductFilters({.title = line(QStringLiteral("قائمة المنتجات (مشتريات)"), Palette::text, 16, 900), .scan = m_scanButton,
                                      .search = m_search, .label = entryui::nameOrDash},
                                     m_bind, {&m_state.searchText, &m_state.categoryId, &m_state.brandId, &m_state.config.categories, &m_state.config.brands},
                                     [this] { _filterProducts(m_search->text()); });
  m_categoryBox = filters->category();
  m_brandBox = filters->brand();
  col->addWidget(filters);

  // Two tiles to a row whatever the width.
  ProductCardSettings tiles;
  tiles.quantityBar = false;
  tiles.stockLine = false;
  tiles.lowStockBorder = false;
  // The row type is shared with sales, so the tile is told to show the purchase price.
  tiles.price = [](const SaleProductRow& p, int) { return QStringLiteral("سعر الشراء: ") + numtext::money2(p.purchasePrice); };
  m_grid = new ProductGrid(std::move(tiles));
  m_grid->setObjectName(QStringLiteral("purchase_products"));
  // applyLayout later changes whether the grid grows with its content; the two columns and the
  // tile height stay as set here.
  m_grid->setSizing({.fixedColumns = 2, .cellHeight = kPurchaseTileHeight, .growToContent = true, .maxRows = 3});
  // The grid looks at these two lists through their addresses, so a change to either is followed
  // by redrawProducts, which reloads it.
  m_grid->setSource(&m_state.config.products, &m_state.shown);
  connect(m_grid, &ProductGrid::cardTapped, this, [this](int row) {
    // `row` is a place among the filtered tiles and not in the full product list: with a filter
    // on, tile 0 may be the eighth product. shownProduct does the translation, and the range test
    // comes before it.
    if (row >= 0 && row < int(m_state.shown.size())) _addToCart(m_state.shownProduct(row));
  });
  col->addWidget(m_grid);
  m_noProducts = entryui::noProductsLabel(14, 700, 60);
  col->addWidget(m_noProducts);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildCartCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  col->addWidget(line(QStringLiteral("سلة المشتريات"), Palette::text, 16, 900));
  m_cartRows = new EntryCartView({.rowName = QStringLiteral("purchase_cart_line"),
                                  .qtyName = QStringLiteral("purchase_cart_qty"),
                                  .margins = {2, 8, 2, 8},
                                  .spacing = 6,
                                  .editable = true,
                                  .qtyMinWidth = 22,
                                  .emptyText = QStringLiteral("السلة فارغة"),
                                  .emptyLabel = [](const QString& t) { return line(t, Palette::muted, 14, 700); }});
  m_cartRows->setObjectName(QStringLiteral("purchase_cart_rows"));
  // The signals carry the index of the cart line. cartChanged rebuilds the rows after each change,
  // which keeps these indexes in step with the cart.
  connect(m_cartRows, &EntryCartView::minusTapped, this, [this](int i) { _changeQty(i, -1); });
  connect(m_cartRows, &EntryCartView::plusTapped, this, [this](int i) { _changeQty(i, +1); });
  connect(m_cartRows, &EntryCartView::editTapped, this, [this](int i) { _editItem(i); });
  connect(m_cartRows, &EntryCartView::removeTapped, this, [this](int i) { _removeItem(i); });
  col->addWidget(m_cartRows);
  return purchaseui::card(col);
}

QWidget* PosPurchaseCreateScreen::_buildPaymentCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(line(QStringLiteral("الضريبة / الخصم / الشحن / المدفوع"), Palette::text, 16, 900));

  // Given to each control that affects the sums. The note does not, so it is bound without it.
  const auto totals = [this] { redrawTotals(); };
  m_discount = entryui::amountField(QStringLiteral("الخصم"));
  // The state keeps the amount as typed text. totals() reads it and gives a reason when it cannot
  // be used, which redrawTotals shows on the field.
  m_bind->text(m_discount->edit(), &m_state.discountText, totals);
  m_discountTypeBox = m_bind->key(entryui::discountTypeBox(QStringLiteral("مبلغ ثابت"), QStringLiteral("نسبة %")),
                                  &m_state.discountType, totals);
  // Unlike the supplier and the payment type, the tax has a text for no choice, so an invoice
  // without tax is an entry the user can pick.
  m_vatBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("الضريبة")), &m_state.vatId,
                            {&m_state.config.vats, QStringLiteral("بدون ضريبة"), [](const LookupItem& it) {
                               // A tax named A with rate 15 is listed as "A (15%)"; when the rate
                               // gives no text, it reads "A (0%)".
                               const QString rate = invoicetext::fallbackText(json::at(it.raw, "rate"), QStringLiteral("0"));
                               return entryui::nameOrDash(it) + QStringLiteral(" (") + rate + QStringLiteral("%)");
                             }},
                            totals);
  // The three controls wrap: as many 220 px wide controls per row as the card holds.
  col->addWidget(new entryui::WrapRow({entryui::captioned(QStringLiteral("الخصم"), m_discount),
                                       entryui::captioned(QStringLiteral("نوع الخصم"), m_discountTypeBox),
                                       entryui::captioned(QStringLiteral("الضريبة"), m_vatBox)},
                                      220, 220));

  m_shipping = entryui::amountField(QStringLiteral("تكاليف أخرى / شحن"));
  m_bind->text(m_shipping->edit(), &m_state.shippingText, totals);
  m_paid = entryui::amountField(QStringLiteral("المبلغ المدفوع للمورد"));
  m_bind->text(m_paid->edit(), &m_state.paidText, totals);
  m_note = m_bind->note(entryui::noteField(QStringLiteral("ملاحظات")), &m_state.note);
  entryui::addCaptioned(col, {m_shipping, m_paid, m_note});

  const QColor t = Palette::text;
  m_summary = new EntrySummary({{QStringLiteral("الإجمالي الفرعي: "), t},
                                {QStringLiteral("الضريبة: "), t},
                                {QStringLiteral("الخصم: "), t},
                                {QStringLiteral("الشحن: "), t},
                                {QStringLiteral("الإجمالي المستحق: "), Palette::primary, 17, 900, true},
                                {QStringLiteral("المدفوع: "), t},
                                {QStringLiteral("الباقي على المورد: "), t},
                                {QStringLiteral("فرق/ترجيع: "), t}},
                               false, 0, 3);
  col->addWidget(m_summary);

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
  // The total is taken at the moment of the press and written as two-decimal text. Goods added
  // later do not raise the paid amount; the button has to be pressed again.
  connect(m_payFull, &QPushButton::clicked, this, [this] { m_paid->setText(numtext::money2(m_state.totals().total)); });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { _savePurchase(); });
  // Cancel empties the entry and stays on the screen.
  connect(m_cancel, &QPushButton::clicked, this, [this] { _clearAll(); });
  return a.widget;
}

void PosPurchaseCreateScreen::applyLayout(bool wide) {
  // Resizing calls this again and again, and placing the panels is needed only when the side of
  // the limit changes. m_layoutSet lets the first call through even when `wide` equals the initial
  // m_wide.
  if (m_layoutSet && wide == m_wide) return;
  m_layoutSet = true;
  m_wide = wide;
  if (wide) {
    // The products keep their side and the grid is its only scroll: the search and whole tiles
    // are in view at once. The supplier, the cart and the payment scroll on the other side, over
    // the totals and the actions, which stay in view.
    m_panels->place({{.parts = {m_productsCard}, .scroll = false, .margins = kColumnMargins, .grow = 0},
                     {.parts = {m_headerCard, m_cartCard, m_paymentCard}, .margins = kColumnMargins,
                      .pinned = {m_totalsRow, m_actions}, .finger = true}});
    m_grid->setGrowToContent(false);
  } else {
    m_panels->place({{.parts = {m_headerCard, m_totalsRow, m_productsCard, m_cartCard, m_paymentCard, m_actions}, .margins = kColumnMargins, .finger = true}});
    // Three rows show and the rest scroll inside, so the cart is never far below.
    m_grid->setGrowToContent(true, 3);
  }
}

void PosPurchaseCreateScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The limit itself still counts as narrow: 700 px gives one column, 701 px gives two.
  applyLayout(width() > 700);
}

void PosPurchaseCreateScreen::redrawLoading() { m_page->showLoading(m_state.loading); }

void PosPurchaseCreateScreen::redrawAfterConfig() {
  // The boxes are filled first, because the width measured next depends on their entries and the
  // sync after it needs them to show the chosen ones.
  m_bind->fill();
  // Both boxes get the width of the wider one plus the gap of 10: with 180 and 210 px the row
  // breaks below 2 * 210 + 10 = 430 px.
  m_supplierRow->setBreakAt(2 * std::max(entryui::widthForEntries(m_supplierBox), entryui::widthForEntries(m_paymentBox)) + 10);
  syncFieldsFromState();
  redrawProducts();
  redrawTotals();
}

void PosPurchaseCreateScreen::syncFieldsFromState() {
  // Without an invoice number the header shows an empty text.
  m_head.show(m_state.invoiceDate, m_state.invoiceNo.value_or(QString()));
  m_bind->sync();
}

void PosPurchaseCreateScreen::redrawProducts() {
  m_grid->reload();
  // The grid and the label take turns: exactly one of them is set visible, depending on whether
  // the filter left a product.
  const bool none = m_state.shown.empty();
  m_grid->setVisible(!none);
  m_noProducts->setVisible(none);
}

void PosPurchaseCreateScreen::redrawCart() {
  using namespace PurchaseCartLine;
  // The rows are drawn from the cart's stored lines, so a change to a line shows only after this
  // has run again.
  const auto& lines = m_state.cart.lines();
  m_cartRows->setRows(
      int(lines.size()),
      [&](QVBoxLayout* texts, int i) {
        const Json& cartLine = lines[size_t(i)];
        // The line's sum is worked out here as price times quantity, without tax or discount: 12.5
        // times 3 shows as 37.50.
        const double price = number(cartLine, "price"), qty = number(cartLine, "qty");
        const QString name = text(cartLine, "name");
        // One line, cut with an ellipsis when the row is narrow.
        auto* title = new ElidedLabel(name.isEmpty() ? QStringLiteral("-") : name, TextStyle::font(14, 800), Palette::text);
        title->setObjectName(QStringLiteral("purchase_cart_name"));
        texts->addWidget(title);
        texts->addWidget(line(QStringLiteral("سعر: ") + numtext::money2(price) + QStringLiteral(" • كمية: ") + qtyText(qty) +
                                  QStringLiteral(" • المجموع: ") + numtext::money2(price * qty),
                              Palette::muted, 12, 600));
        const QString batch = text(cartLine, "batch_no"), expiry = text(cartLine, "expire_date");
        // The second line appears when the batch or the expiry is known, with a dash for the
        // other: batch B7 alone reads "Batch: B7 • Exp: -". With neither, the row stays shorter.
        if (!batch.isEmpty() || !expiry.isEmpty()) {
          texts->addWidget(line(QStringLiteral("Batch: ") + (batch.isEmpty() ? QStringLiteral("-") : batch) +
                                    QStringLiteral(" • Exp: ") + (expiry.isEmpty() ? QStringLiteral("-") : expiry),
                                Palette::muted, 11, 600));
        }
      },
      [&](int i) { return qtyText(number(lines[size_t(i)], "qty")); });
}

void PosPurchaseCreateScreen::redrawTotals() {
  // One calculation feeds the tiles, the summary and the field marks, so they cannot show
  // different sums.
  const InvoiceTotals t = m_state.totals();
  m_tiles->setValues({t.total, t.paid, t.due});
  m_summary->setValues({t.subtotal, t.vat, t.discount, t.shipping, t.total, t.paid, t.due, t.change});
  m_summary->setLook(6, t.due > 0 ? Palette::warning : Palette::success, 14, 800);
  // Called on each redraw, also with an empty reason, so that a mark goes away once the text can
  // be read.
  entryui::markAmount(m_discount, t.discountReason);
  entryui::markAmount(m_shipping, t.shippingReason);
  entryui::markAmount(m_paid, t.paidReason);
}

// Two conditions are at work: the save slot follows the session, the cards follow m_state.saving.
// They can differ, which is how the goods stay locked while the save button can be pressed to
// check.
void PosPurchaseCreateScreen::redrawSaving() {
  // The save stays pressable while an unanswered purchase is held: it checks.
  m_saveSlot->setCurrentIndex(m_session->saving() ? 1 : 0);
  // What the purchase sends is what stays on screen: the goods and fields wait for the answer.
  holdWhileSaving({m_headerCard, m_productsCard, m_cartCard, m_paymentCard, m_payFull, m_cancel}, m_state.saving);
}

// Cart changes end here, because a changed line alters the rows and the sums together.
void PosPurchaseCreateScreen::cartChanged() {
  redrawCart();
  redrawTotals();
}

// Runs at the start, on refresh and after a stored purchase. The loading flag goes through the
// state and redrawLoading, and the last callback puts the answer in place.
QCoro::Task<> PosPurchaseCreateScreen::_loadConfig() {
  auto loading = loadEntryConfig(this, {collections::posPurchases() + QStringLiteral("/config"), {}, QStringLiteral("فشل تحميل بيانات المشتريات"), {},
                                  QStringLiteral("خطأ في الاتصال بالخادم"), false,
                                  [this](bool on) {
                                    m_state.loading = on;
                                    redrawLoading();
                                  },
                                  [this](ProductAnswer& answer) {
                                    // The products are moved out of the answer into the
                                    // configuration, so answer.products must not be read after
                                    // this line.
                                    PurchaseConfig config = PurchaseConfig::fromData(answer.data(), std::move(answer.products));
                                    m_state.applyConfig(std::move(config));
                                    // Has to follow applyConfig directly: the boxes and the grid
                                    // look into the lists that were just replaced.
                                    redrawAfterConfig();
                                    return true;
                                  }});
  co_await loading;
}

void PosPurchaseCreateScreen::_filterProducts(const QString& text) {
  m_state.filterProducts(text);
  redrawProducts();
}

void PosPurchaseCreateScreen::_addToCart(const SaleProductRow& product) {
  // The cards are held during a save, and this test also stops calls that reach the cart by
  // another way, so the goods on screen stay those being sent.
  if (m_state.saving) return;
  // The cart may refuse the product; then nothing has changed and nothing is redrawn.
  if (m_state.cart.add(product)) cartChanged();
}

void PosPurchaseCreateScreen::_changeQty(int index, double step) {
  if (m_state.saving) return;
  // The cart decides what a step does to the quantity. Its result is not looked at here, and the
  // rows are redrawn in either case.
  m_state.cart.changeQty(index, step);
  cartChanged();
}

void PosPurchaseCreateScreen::_removeItem(int index) {
  if (m_state.saving) return;
  m_state.cart.removeItem(index);
  cartChanged();
}

QCoro::Task<> PosPurchaseCreateScreen::_editItem(int index) {
  // Refuses an index outside the cart, a second sheet over an open one, and an edit during a save.
  if (index < 0 || index >= m_state.cart.lineCount() || m_lineSheet || m_state.saving) co_return;
  QPointer<PosPurchaseCreateScreen> self(this);
  const Json& cartLine = m_state.cart.lines()[size_t(index)];
  // The values are copied out of the line before the sheet opens. `cartLine` refers into the cart,
  // which may change during the wait, so it must not be used after exec().
  const PurchaseLineEdit start = PurchaseLineEdit::of(cartLine);
  const QString lineName = PurchaseCartLine::text(cartLine, "name");

  auto* content = new QWidget;
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  QLabel* title = line(lineName, Palette::text, 16, 900);
  title->setAlignment(Qt::AlignCenter);
  // Leaves room for two lines of text plus 12 px, so a very long name cannot push the fields down.
  title->setMaximumHeight(QFontMetrics(title->font()).height() * 2 + 12);
  col->addWidget(title);
  struct Entry { QString label, value; bool decimal; };
  // The order is fixed in two ways: the save handler reads the edits by position, 0 to 5, and the
  // four prices come first so that prices[i] belongs to reasons[i].
  const QList<Entry> entries{{QStringLiteral("سعر الشراء"), start.price, true},
                             {QStringLiteral("سعر البيع"), start.salesPrice, true},
                             {QStringLiteral("سعر الجملة"), start.wholeSalePrice, true},
                             {QStringLiteral("سعر الموزع"), start.dealerPrice, true},
                             {QStringLiteral("رقم الدفعة (Batch)"), start.batchNo, false},
                             {QStringLiteral("تاريخ الصلاحية (YYYY-MM-DD)"), start.expireDate, false}};
  QList<QLineEdit*> edits;
  QList<NumberField*> prices;
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  for (int i = 0; i < entries.size(); ++i) {
    QWidget* editor = nullptr;
    // For a price, `edits` gets the inner line edit, which holds the text, and `prices` the field
    // around it, which shows the mark. The batch and the expiry have no such field and are not
    // checked in this sheet.
    if (entries[i].decimal) {
      prices.append(entryui::amountField(entries[i].label));
      edits.append(prices.last()->edit());
      editor = prices.last();
    } else {
      edits.append(entryui::field(entries[i].label));
      editor = edits.last();
    }
    edits.last()->setText(entries[i].value);
    // Two fields to a row: entry 3, the dealer price, lands in row 1, column 1.
    grid->addWidget(entryui::captioned(entries[i].label, editor), i / 2, i % 2, Qt::AlignTop);
  }
  col->addLayout(grid);
  QPushButton* save = entryui::actionButton(QStringLiteral("حفظ البيانات"), QStringLiteral("save"), Palette::primary, true);
  col->addWidget(save);
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(glassCard(col));

  auto* sheet = new BottomSheet(this, content);
  m_lineSheet = sheet;
  // What was typed is taken when "حفظ البيانات" is pressed; any other way out (Escape, the
  // backdrop) drops it, so it asks first once a value differs from what the sheet opened with.
  QStringList opened;
  // Read back from the fields and not from `entries`, so a text that a field shows in another form
  // does not count as a change by the user.
  for (QLineEdit* e : edits) opened << e->text();
  new LeaveGuard(content, kDiscardChangesText, [edits, opened] {
    for (int i = 0; i < edits.size(); ++i)
      if (edits[i] && edits[i]->text() != opened[i]) return Held::Work;
    return Held::Nothing;
  });
  // Shared between the click handler, which fills it, and this coroutine, which reads it after the
  // sheet has closed. It stays empty when the sheet is left in another way.
  auto typed = std::make_shared<std::optional<PurchaseLineEdit>>();
  connect(save, &QPushButton::clicked, sheet, [sheet, edits, prices, typed] {
    const PurchaseLineEdit edit{edits[0]->text(), edits[1]->text(), edits[2]->text(),
                                edits[3]->text(), edits[4]->text(), edits[5]->text()};
    // A price that does not read is marked and the sheet stays: nothing of the line changes.
    const std::array<QString, 4> reasons = edit.priceReasons();
    bool usable = true;
    // Goes through all four prices without stopping at the first bad one, so a single press marks
    // each price that needs correcting and removes marks no longer due.
    for (int i = 0; i < prices.size(); ++i) {
      entryui::markAmount(prices[i], reasons[size_t(i)]);
      usable = usable && reasons[size_t(i)].isEmpty();
    }
    if (!usable) return;
    *typed = edit;
    sheet->close(true);
  });
  co_await sheet->exec();
  // The wait can outlast the screen, and a save may have begun in the meantime. In that case the
  // typed values are dropped, because the lines being sent must stay as they are.
  if (!self || !*typed || m_state.saving) co_return;
  m_state.cart.edit(index, **typed);
  cartChanged();
}

QCoro::Task<> PosPurchaseCreateScreen::_scanBarcode() {
  QPointer<PosPurchaseCreateScreen> self(this);
  // The scan searches the full product list, so a product hidden by the current filter is found
  // too. The callback lets it ask about a running save at the time of the scan.
  auto scanning = scanProduct(this, new BarcodeScanScreen, &m_state.config.products, [this] { return m_state.saving; });
  const std::optional<int> i = co_await scanning;
  if (!self || !i) co_return;
  // The notice below appears only when the cart took the product, so it never confirms a scan that
  // added nothing.
  if (!m_state.cart.add(m_state.config.products[size_t(*i)])) co_return;
  cartChanged();
  showScannedNotice(this);
}

void PosPurchaseCreateScreen::_clearAll() {
  if (m_state.saving) return;
  // The state is emptied first, and then each part is drawn from it. No request is sent; the
  // loaded configuration is not fetched again.
  m_state.clearAll();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
}

QCoro::Task<> PosPurchaseCreateScreen::_savePurchase() {
  // One save at a time: a second press, Enter or click while the answer is awaited does nothing.
  if (!m_session->begin(m_state.saveBlocker())) co_return;
  QPointer<PosPurchaseCreateScreen> self(this);
  // The request is built from the state here, before the first wait, together with the invoice
  // number and the total of that same moment.
  auto sending = m_session->save(InvoicePost::purchase(PurchaseInvoiceRequest::build(m_state), m_state.invoiceNo, m_state.totals().total));
  const InvoicePostResult r = co_await sending;
  if (!self) co_return;
  // This branch only writes the log. A result may come without an answer at all, so its presence
  // is tested before it is asked.
  if (r.answer && !r.answer->ok()) {
    const ApiError& e = r.answer->error();
    // The status is a dash when no answer arrived from the server, which sets a lost connection
    // apart from a refusal.
    qCWarning(lcPurchase).noquote() << "SAVE PURCHASE ERROR status=" << (e.hasAnswer() ? QString::number(e.status) : QStringLiteral("-"));
    // The body passes through redactedForLog and goes to its own category as a debug message. That
    // category starts at the info level, so the message is not written until debug output is
    // turned on for it.
    qCDebug(lcPurchaseBody).noquote() << "SAVE PURCHASE ERROR data=" << redactedForLog(e.body);
    qCWarning(lcPurchase).noquote() << "SAVE PURCHASE ERROR msg=" << e.detail;
  }
  // After a failure nothing is cleared, so the goods and amounts remain for another try.
  if (!r.ok()) co_return;
  // The figures come from the result of the save and not from m_state, which the reset below
  // empties. A missing figure shows as a dash.
  const QString total = invoicetext::fallbackText(r.figure(InvoicePostResult::Figure::Total), QStringLiteral("-"));
  const QString due = invoicetext::fallbackText(r.figure(InvoicePostResult::Figure::Due), QStringLiteral("-"));
  co_await _resetAfterSuccess();
  // The reset waits for a load, during which the screen may be closed, so `self` is tested a
  // second time.
  if (!self) co_return;
  // Comes after the reset, so the dialog opens over an entry that is already empty. endStored
  // decides whether it opens at all.
  if (m_session->endStored(r)) openResultDialog(total, due);
}

QCoro::Task<> PosPurchaseCreateScreen::_resetAfterSuccess() {
  Navigator::setResult(this, true);  // a purchase was saved: the list that opened the entry reloads
  m_state.resetAfterSuccess();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
  // The load comes last, so the fields and the cart are already cleared while the request runs.
  co_await _loadConfig();
}

void PosPurchaseCreateScreen::openResultDialog(const QString& total, const QString& due) {
  auto* close = new QPushButton(QStringLiteral("إغلاق"));
  close->setProperty("kind", "text");
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("purchase_result_card"));
  // The rule is tied to the object name because a QLabel is a QFrame too: a plain QFrame rule
  // would also give the lines inside the card the white background and round corners.
  card->setStyleSheet(QStringLiteral("QFrame#purchase_result_card { background: white; border-radius: 18px; }"));
  m_resultDialog = EntryResultOverlay::open(this, QStringLiteral("purchase_result_dialog"), card, 460, {22, 20, 22, 14}, 10,
                                            {line(QStringLiteral("تم إنشاء فاتورة المشتريات ✔️"), Palette::text, 17, 900),
                                             line(QStringLiteral("الإجمالي: ") + total, Palette::text, 14, 700),
                                             line(QStringLiteral("الباقي: ") + due, Palette::text, 14, 700)},
                                            {close}, true);
}
