/*
 * Runs the counter sale screen, where the product grid, the cart, the buyer and the payment form
 * all work on one m_state. Edits change that state first, and the redraw functions then copy it to
 * the widgets. A tapped or scanned product passes through the batch choice before it becomes a
 * cart line. A save goes out through m_session; once stored, the sale is printed, the form is
 * cleared and the configuration is loaded again. Cart edits are refused while m_state.saving is
 * set, and code that resumes after a wait checks that the screen still exists before touching it.
 */
#include "features/pos/pos_sale_screen.h"

#include "core/collections.h"
#include "ui/entry/entry_kit.h"

#include "ui/searchable_picker.h"
#include "features/shared/barcode_scan_screen.h"
#include "platform/barcode_scanner.h"
#include "features/shared/pos_details_screen.h"
#include "features/pos/sale_invoice_request.h"
#include "features/shell/shell_registry.h"
#include "ui/elided_label.h"
#include "services/invoice_image_builder.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"
#include "services/silent_pos_printer.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <cmath>

Q_LOGGING_CATEGORY(lcPos, "kestrova.pos")

KESTROVA_REGISTER_SCREEN("pos_tab", [] { return new PosSaleScreen; });

namespace {

// Shows whole units only, halves rounded away from zero: 2.5 reads 3. This is for display; the
// sums use the quantity itself.
QString posSaleQtyText(double q) { return QString::number(std::llround(q)); }
QLabel* posSaleMutedLabel(const QString& text, int px = 12, int weight = 600) { return entryui::line(text, Palette::muted, px, weight, false); }
QLabel* titleLabel(const QString& text, int px = 16) { return entryui::line(text, Palette::text, px, 900, false); }
QFrame* card(QLayout* layout, int padding) { return glassCard(layout, QMargins(), QMargins(padding, padding, padding, padding), 12); }

}  // namespace

// The order matters: the field builders in buildUi() bind through m_bind, and the first load
// redraws widgets that buildUi() makes. The load is started without waiting, so the constructor
// returns while the request is still out.
PosSaleScreen::PosSaleScreen(QWidget* parent) : QWidget(parent) {
  // The session asks the first callback whether there is work to lose, and reports through the
  // second when the form must be held or released. That second callback is the only place in this
  // code that writes m_state.saving.
  m_session = new EntrySession(this, QStringLiteral("PosSaleScreen"), [this] { return m_state.hasUnsavedWork(); }, [this](bool held) {
    m_state.saving = held;
    redrawSaving();
  });
  // A check of an unanswered sale takes the same path as a press of the save button.
  connect(m_session, &EntrySession::checkRequested, this, [this] { _saveSale(); });
  // The state takes the new number as well as the heading, because the next request is built from
  // m_state and not from what is on screen.
  connect(m_session, &EntrySession::numberTaken, this, [this](const QString& number) {
    m_state.invoiceNo = number;
    m_head.show(m_state.dateText, number);
  });
  // A desk scanner types its codes wherever the keyboard is, the batch sheet included: each burst
  // is a scan, never a press of the focused button.
  auto* typedScans = new KeyboardScanWatch(this);
  // The target is the widget the burst was typed into; _scanTyped() needs it to decide whether the
  // scan may go ahead.
  connect(typedScans, &KeyboardScanWatch::scanned, this,
          [this](const QString& code, QWidget* target) { _scanTyped(code, target); });
  m_bind = new EntryBinder(this);
  buildUi();
  redrawLoading();
  _loadConfig();
}

// Creates every part once and keeps pointers to them; switching arrangement later only moves these
// widgets, so typed text and bindings survive a resize.
void PosSaleScreen::buildUi() {
  m_content = new QWidget;
  m_page.emplace(this, QStringLiteral("فاتورة نقطة البيع"), m_content, [this] { _loadConfig(); }, QStringLiteral("تحديث البيانات"));
  m_content->setObjectName(QStringLiteral("pos_body"));
  m_content->setStyleSheet(QStringLiteral("#pos_body { background: %1; }").arg(Palette::css(Palette::page)));
  auto* col = new QVBoxLayout(m_content);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(10);
  col->addWidget(buildTopBar());
  // The parts; applyLayout() places them.
  m_headerCard = buildHeaderCard();
  m_totalsRow = buildTotalsRow();
  m_productsHeader = buildProductsHeader();
  ProductCardSettings cards;
  // The closure reads the price mode each time it is called, which is why _setPriceMode() only has
  // to refresh the cards.
  cards.price = [this](const SaleProductRow& p, int) {
    return numtext::money2(productPriceForMode(p, m_state.priceMode)) + QStringLiteral(" IQD");
  };
  cards.quantity = [this](const SaleProductRow& p) { return m_state.cart.qtyForProduct(p.idValue()); };
  m_grid = new ProductGrid(std::move(cards));
  m_grid->setObjectName(QStringLiteral("pos_product_grid"));
  // The grid is given the addresses of the full product list and of the filtered selection. Code
  // that changes either must call redrawProducts() afterwards, or the cards no longer match the
  // rows behind them.
  m_grid->setSource(&m_state.config.products, &m_state.shown);
  m_noProducts = entryui::noProductsLabel(13, 700, 120);
  m_cartCard = buildCartCard();
  m_paymentCard = buildPaymentCard();
  m_actions = buildActions();
  // A tap on the card and its plus button do the same thing: both add one through the batch
  // choice.
  connect(m_grid, &ProductGrid::cardTapped, this, [this](int row) { _changeQtyForProductCard(row, +1); });
  connect(m_grid, &ProductGrid::plusTapped, this, [this](int row) { _changeQtyForProductCard(row, +1); });
  connect(m_grid, &ProductGrid::minusTapped, this,
          [this](int row) { _changeQtyForProductCard(row, -1); });

  // This layout starts empty. In the wide arrangements applyLayout() moves the products header,
  // the empty text and the grid into it.
  auto* productsLayout = new QVBoxLayout;
  productsLayout->setSpacing(10);
  m_productsCardLayout = productsLayout;
  m_productsCard = card(productsLayout, 12);
  m_panels = new EntryPanels({m_headerCard, m_totalsRow, m_productsHeader, m_noProducts, m_grid, m_productsCard, m_cartCard,
                              m_paymentCard, m_actions});
  col->addWidget(m_panels, 1);
  // Forced, because an arrangement equal to the stored one would otherwise return before anything
  // is placed.
  applyLayout(Arrangement::Panels, true);
}

QWidget* PosSaleScreen::buildTopBar() {
  auto* chips = new QWidget;
  chips->setMinimumWidth(280);
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  // Chips are found by position later: this order must match the modes array in
  // redrawPriceChips(), or the wrong chip lights up.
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
  m_cartSummary = plainLabel();
  m_cartSummary->setObjectName(QStringLiteral("pos_cart_summary"));
  m_cartSummary->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid %1; border-radius: 12px;"
                                              " padding: 8px 12px; font-weight: 800; color: %2; }")
                                   .arg(Palette::css(Palette::border), Palette::css(Palette::text)));
  m_topBar = new entryui::BreakingRow({chips, nullptr, m_cartSummary}, 560, false);
  // The chips have no look until this call, which needs m_modeChips filled.
  redrawPriceChips();
  return m_topBar;
}

QFrame* PosSaleScreen::buildHeaderCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(0);

  // The heading edits the date text in the state directly; the callback then brings the other
  // fields in line with it.
  m_head = entryui::invoiceHead(true, this, &m_state.dateText, [this] { syncFieldsFromState(); });
  col->addLayout(m_head.row);
  col->addSpacing(12);

  m_customerPicker = new SearchablePicker(QStringLiteral("العميل"), QStringLiteral("people"),
                                          QStringLiteral("ابحث عن عميل بالاسم أو الهاتف..."));
  // The picker reports a position, not an id. It is resolved against customersWithCash(), the same
  // list that filled the picker.
  connect(m_customerPicker, &SearchablePicker::picked, this, [this](int i) { _setCustomerFromSelection(i); });
  // The box is bound to the id in the state and to the address of the list, which is filled only
  // when the configuration arrives; redrawAfterConfig() then calls fill().
  m_paymentBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("طريقة الدفع")), &m_state.paymentTypeId,
                                {&m_state.config.paymentTypes});
  auto* payWrap = new QWidget;
  auto* payRow = new QHBoxLayout(payWrap);
  payRow->setContentsMargins(0, 0, 0, 0);
  auto* payIcon = new QLabel;
  payIcon->setPixmap(appIconPixmap(QStringLiteral("payments"), 20, Palette::muted));
  payRow->addWidget(payIcon);
  payRow->addWidget(entryui::captioned(QStringLiteral("طريقة الدفع"), m_paymentBox), 1);
  // The picker and the payment drop-down share a row as long as both fit their texts.
  col->addWidget(new entryui::BreakingRow({m_customerPicker, payWrap}, 396));
  col->addSpacing(10);

  m_nameField = m_bind->text(entryui::field(QStringLiteral("اسم الزبون (اختياري)"), QStringLiteral("person")), &m_state.customerName);
  m_phoneField = m_bind->text(entryui::field(QStringLiteral("هاتف الزبون (اختياري)"), QStringLiteral("phone")), &m_state.customerPhone);
  // This guides on-screen keyboards towards a dialling layout; it does not validate pasted or
  // typed text.
  m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // Both hints are shown only while no stored customer is chosen; syncFieldsFromState() switches
  // them.
  m_nameHint = posSaleMutedLabel(QStringLiteral("زبون نقدي: الاسم اختياري"), 11, 600);
  m_phoneHint = posSaleMutedLabel(QStringLiteral("زبون نقدي: الهاتف اختياري"), 11, 600);
  col->addWidget(new entryui::BreakingRow({entryui::captioned(QStringLiteral("اسم الزبون (اختياري)"), m_nameField, m_nameHint),
                                           entryui::captioned(QStringLiteral("هاتف الزبون (اختياري)"), m_phoneField, m_phoneHint)},
                                          496));
  return card(col, 12);
}

QWidget* PosSaleScreen::buildTotalsRow() {
  // The tile order is total, paid, due, and redrawTotals() passes its values by that order.
  m_tiles = new EntryTiles({{QStringLiteral("الإجمالي"), Palette::primary}, {QStringLiteral("المدفوع"), Palette::success},
                            {QStringLiteral("الباقي"), Palette::warning}},
                           17, 600, 10, 10);
  return m_tiles;
}

QWidget* PosSaleScreen::buildProductsHeader() {
  m_scanButton = entryui::iconButton(QStringLiteral("qr_code_scanner"), Palette::primary, QStringLiteral("Scan Barcode"), 28);
  m_scanButton->setObjectName(QStringLiteral("Scan Barcode"));
  connect(m_scanButton, &QToolButton::clicked, this, [this] { _scanBarcode(); });
  m_searchField = entryui::field(QStringLiteral("ابحث عن منتج بالاسم أو الكود..."), QStringLiteral("search"));
  m_searchField->setPlaceholderText(QStringLiteral("ابحث عن منتج بالاسم أو الكود..."));
  m_searchField->setClearButtonEnabled(true);
  // Search text, category and brand are bound to the state. Whichever of them changes, the
  // callback filters again with the text now in the search field, so the conditions always apply
  // together.
  m_filters = new ProductFilters({.title = titleLabel(QStringLiteral("قائمة المنتجات")), .scan = m_scanButton, .search = m_searchField, .stackBelow = 520},
                                 m_bind, {&m_state.searchText, &m_state.categoryId, &m_state.brandId, &m_state.config.categories, &m_state.config.brands},
                                 [this] { _filterProducts(m_searchField->text()); });
  return m_filters;
}

QFrame* PosSaleScreen::buildCartCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  col->addWidget(titleLabel(QStringLiteral("السلة")));
  m_cartScroll = new QScrollArea;
  m_cartScroll->setWidgetResizable(true);
  m_cartScroll->setFrameShape(QFrame::NoFrame);
  m_cartScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CartRowLook look{.rowName = QStringLiteral("pos_cart_line"), .qtyName = QStringLiteral("pos_cart_qty"), .stacked = true,
                   .iconSize = 22, .emptyText = QStringLiteral("السلة فارغة")};
  // The empty cart gets a fixed height so that the card does not collapse to a single line of
  // text.
  look.emptyLabel = [](const QString& text) {
    QLabel* l = posSaleMutedLabel(text, 13, 700);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedHeight(80);
    return l;
  };
  m_cart = new EntryCartView(std::move(look));
  m_cart->setObjectName(QStringLiteral("pos_cart_rows"));
  m_cart->setStyleSheet(QStringLiteral("#pos_cart_rows { background: white; }"));
  // The row number is the index of the cart line, so the rows must be redrawn after each edit;
  // cartChanged() does that.
  connect(m_cart, &EntryCartView::minusTapped, this, [this](int i) { _changeQty(i, -1); });
  connect(m_cart, &EntryCartView::plusTapped, this, [this](int i) { _changeQty(i, +1); });
  connect(m_cart, &EntryCartView::removeTapped, this, [this](int i) { _removeItem(i); });
  m_cartScroll->setWidget(m_cart);
  col->addWidget(m_cartScroll);
  return card(col, 12);
}

// Every input that affects a sum is bound with a callback to redrawTotals(), so the tiles, the
// summary and the field marks follow each edit. The note changes no amount and has none.
QFrame* PosSaleScreen::buildPaymentCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(titleLabel(QStringLiteral("الضريبة / الخصم / الشحن / المبلغ"), 15));

  const auto pairRow = [col](QWidget* a, QWidget* b) { col->addWidget(new entryui::WrapRow({a, b}, 243)); };

  const auto totals = [this] { redrawTotals(); };
  m_discountField = entryui::amountField(QStringLiteral("الخصم"));
  m_bind->text(m_discountField->edit(), &m_state.discountText, totals);
  m_discountTypeBox = m_bind->key(entryui::discountTypeBox(QStringLiteral("مبلغ ثابت"), QStringLiteral("نسبة %")),
                                  &m_state.discountType, totals);
  pairRow(entryui::captioned(QStringLiteral("الخصم"), m_discountField), entryui::captioned(QStringLiteral("نوع الخصم"), m_discountTypeBox));
  m_vatBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("الضريبة")), &m_state.vatId,
                            {&m_state.config.vats, QStringLiteral("بدون ضريبة"), [](const LookupItem& i) {
                               // The rate is added to the name in the list: a tax named VAT with
                               // rate 15 reads "VAT (15%)".
                               return i.name + QStringLiteral(" (") + json::text(json::at(i.raw, "rate")) + QStringLiteral("%)");
                             }},
                            totals);
  col->addWidget(entryui::captioned(QStringLiteral("الضريبة"), m_vatBox));
  // Choosing a company replaces a fee typed earlier. With no company chosen nothing matches, and
  // the fee stays as it was.
  m_shippingBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("شركة الشحن")), &m_state.shippingCompanyId,
                                 {&m_state.config.shippingCompanies, QStringLiteral("بدون شحن")}, [this] {
                                   // The company's cost becomes the fee; the fee stays editable.
                                   for (const LookupItem& c : m_state.config.shippingCompanies)
                                     if (m_state.shippingCompanyId && c.id == m_state.shippingCompanyId)
                                       m_state.shippingText = numtext::money2(lenient::number(c.cost));
                                   // The fee was written to the state behind the field's back, so
                                   // the field has to be synced before the totals are shown.
                                   m_bind->sync();
                                   redrawTotals();
                                 });
  m_feeField = entryui::amountField(QStringLiteral("رسوم التوصيل"));
  m_bind->text(m_feeField->edit(), &m_state.shippingText, totals);
  pairRow(entryui::captioned(QStringLiteral("شركة الشحن"), m_shippingBox), entryui::captioned(QStringLiteral("رسوم التوصيل"), m_feeField));
  m_driverBox = m_bind->lookup(entryui::choiceBox(QStringLiteral("السائق")), &m_state.driverId,
                               {&m_state.config.drivers, QStringLiteral("بدون سائق"), lookupNameWithPhone}, totals);
  m_receivedField = entryui::amountField(QStringLiteral("المبلغ المستلم"));
  m_bind->text(m_receivedField->edit(), &m_state.receivedText, totals);
  m_noteField = m_bind->note(entryui::noteField(QStringLiteral("ملاحظات"), 2), &m_state.note);
  entryui::addCaptioned(col, {m_driverBox, m_receivedField, m_noteField});

  const QColor m = Palette::muted;
  m_sums = new EntrySummary({{QStringLiteral("الإجمالي الفرعي: "), m, 13, 600},
                             {QStringLiteral("الضريبة: "), m, 13, 600},
                             {QStringLiteral("الخصم: "), m, 13, 600},
                             {QStringLiteral("الشحن: "), m, 13, 600},
                             {QStringLiteral("الإجمالي المستحق: "), Palette::primary, 16, 900, false, 4},
                             {QStringLiteral("المدفوع: "), m, 13, 600},
                             {QStringLiteral("الباقي: "), m, 13, 600},
                             {QStringLiteral("الترجيع: "), m, 13, 600}},
                            false, 2);
  col->addWidget(m_sums);
  return card(col, 12);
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
  // Copies the total as it is at the press. A line added later does not raise the received amount,
  // so the due grows again until the button is pressed once more.
  connect(m_payAllButton, &QPushButton::clicked, this, [this] {
    m_state.receivedText = numtext::money2(m_state.totals().total);
    m_bind->sync();
    redrawTotals();
  });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { _saveSale(); });
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { _clearAll(); });
  return a.widget;
}

// Places the existing parts for one of three arrangements. It returns early when nothing would
// change, unless force is set, which is needed when only the split between the two sides has
// moved.
void PosSaleScreen::applyLayout(Arrangement arrangement, bool force) {
  if (!force && arrangement == m_arrangement) return;
  m_arrangement = arrangement;
  m_wide = arrangement == Arrangement::Panels || arrangement == Arrangement::PanelsShort;
  // Remembered so that resizeEvent() can tell when the split must change although the arrangement
  // stays the same.
  m_evenSplit = evenSplitFor(width());
  // The shares add up to 10: 5 and 5 on narrow screens, otherwise 6 for the products and 4 for the
  // invoice.
  const int productsShare = m_evenSplit ? 5 : 6;
  m_filters->setSearchBesideTitle(m_wide);
  using Column = EntryPanels::Column;
  if (arrangement == Arrangement::Panels) {
    m_panels->place({Column{{m_headerCard, m_totalsRow, m_productsCard}, productsShare, false, {}, 0, 2},
                     Column{.parts = {m_cartCard, m_paymentCard, m_actions}, .stretch = 10 - productsShare, .trailing = 10, .card = true}},
                    {}, {}, 12);
  } else if (arrangement == Arrangement::PanelsShort) {
    // The products keep the whole left panel; the buyer joins the invoice side, and the totals
    // and the actions stay in view under it: a short window never scrolls away the save.
    m_panels->place({Column{{m_productsCard}, productsShare, false, {}, 0, 0},
                     Column{.parts = {m_cartCard, m_headerCard, m_paymentCard}, .stretch = 10 - productsShare, .card = true,
                            .pinned = {m_totalsRow, m_actions}}},
                    {}, {}, 12);
  } else {
    // Here the products header, the empty text and the grid are parts of the single scroll, so
    // they are listed one by one and the products card is left out.
    QList<QWidget*> parts{m_headerCard, m_totalsRow, m_productsHeader, m_noProducts, m_grid, m_cartCard, m_paymentCard, m_actions};
    m_panels->place({Column{parts, 1, true, {}, 20}});
  }
  if (m_wide) {
    // Adding a widget to this layout also takes it out of its former parent, which is how the
    // three parts come back after the single-scroll arrangement.
    m_productsCardLayout->addWidget(m_productsHeader);
    m_productsCardLayout->addWidget(m_noProducts);
    m_productsCardLayout->addWidget(m_grid, 1);
    m_productsHeader->show();
    // In its own panel the grid takes the height it is given and scrolls inside, undoing the
    // growth set for the single scroll.
    m_grid->setGrowToContent(false);
  } else {
    // A row or two of cards show and the rest scroll inside, so the cart is never far below.
    m_grid->setSizing({.fixedColumns = 2, .maxColumns = 2, .growToContent = true, .maxRows = 2});
  }
  // Has to be set before redrawCart() below, which uses it as the height limit of the cart list.
  m_cartLimit = m_wide ? 420 : 340;
  // The grid and its empty text follow the list.
  m_noProducts->setVisible(m_state.shown.empty());
  // Exactly one of the grid and the empty text is shown. This is repeated here because the show()
  // above and the moves between parents can leave them in another state.
  m_grid->setVisible(!m_state.shown.empty());
  redrawCart();
}

// Below 900 px the invoice side would be too narrow for its tiles at four tenths.
bool PosSaleScreen::evenSplitFor(int screenWidth) { return screenWidth - 24 < 900; }

// Works out the arrangement from sizes alone and changes nothing, so it can run on every resize.
// The pixel numbers mirror the margins and spacings in buildUi() and the card padding; change them
// together.
PosSaleScreen::Arrangement PosSaleScreen::arrangementFor(QSize size) const {
  // The 24 is the left and right margin of the page, 12 each.
  const int bodyWidth = size.width() - 24;
  // From 600 px on the products keep a panel of their own beside the invoice (a laptop with the
  // shell's sidebar open): the search, whole cards and the save are in view at once, and the grid
  // is the only scroll on its side.
  if (bodyWidth < 600) return Arrangement::OneScroll;
  // The buyer form and the totals stay above the products only while two full rows of cards still
  // fit under them at the columns the width gives.
  const int leftWidth = (bodyWidth - 12) * (evenSplitFor(size.width()) ? 5 : 6) / 10;
  // At a width of 1024 the body is 1000 and the split is 6 to 4, so the left side gets 988 * 6 /
  // 10 = 592. Less 24 of card padding that leaves 568, from which the scroll bar is taken.
  const int gridWidth = leftWidth - 24 - m_grid->verticalScrollBar()->sizeHint().width();
  // The same limit of 1100 and the same 5 or 4 columns appear in resizeEvent(); if they differed,
  // the height would be judged for another grid than the one shown.
  const int columns = ProductGrid::columnsFor(leftWidth - 24, bodyWidth >= 1100 ? 5 : 4);
  // Takes off the page bar, the top and bottom margins, the top bar and the 10 px gap beneath it.
  const int bodyHeight = size.height() - m_page->bar->height() - 24 - m_topBar->sizeHint().height() - 10;
  const int above = m_headerCard->sizeHint().height() + 10 + m_totalsRow->sizeHint().height() + 10;
  const int productsCard = 24 + m_productsHeader->sizeHint().height() + 10;
  const int rows = ProductGrid::kRowsInView * m_grid->cellSizeFor(gridWidth, columns).height();
  // When the rows fit exactly, the full panels are still used.
  return bodyHeight - above - productsCard >= rows ? Arrangement::Panels : Arrangement::PanelsShort;
}

void PosSaleScreen::redrawLoading() { m_page->showLoading(m_state.loading); }

// Brings every widget in line with a newly applied configuration. The choices are filled before
// the selection is synced, since an index or id can only be selected once its entry exists.
void PosSaleScreen::redrawAfterConfig() {
  QStringList customerTexts;
  // The texts keep the order of customersWithCash(), because _setCustomerFromSelection() uses the
  // picked position as an index into that list.
  for (const LookupItem& e : m_state.customersWithCash()) customerTexts << lookupNameWithPhone(e);
  m_customerPicker->setEntries(customerTexts);
  m_bind->fill();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
}

// Copies the state into the form fields. Call it after code has changed the state itself, such as
// a new customer or a cleared form; otherwise the fields keep showing old values.
void PosSaleScreen::syncFieldsFromState() {
  m_head.show(m_state.dateText, m_state.invoiceNo.value_or(QString()));
  m_customerPicker->setCurrentIndex(m_state.customerPickerIndex());
  m_bind->sync();
  m_nameHint->setVisible(!m_state.partyId);
  m_phoneHint->setVisible(!m_state.partyId);
}

void PosSaleScreen::redrawPriceChips() {
  // Same order as the chips made in buildTopBar().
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
  // Computed once, so the summary, the tiles, the detail lines and the marks all show the same
  // result.
  const InvoiceTotals t = m_state.totals();
  m_cartSummary->setText(QStringLiteral("سلة: ") + QString::number(m_state.cart.lineCount()) +
                         QStringLiteral(" • Qty: ") + posSaleQtyText(m_state.cart.totalQty()) +
                         QStringLiteral(" • الإجمالي: ") + numtext::money2(t.total));
  m_tiles->setValues({t.total, t.paid, t.due});
  m_sums->setValues({t.subtotal, t.vat, t.discount, t.shipping, t.total, t.paid, t.due, t.change});
  // An open due stands out in the warning colour; at zero or below the line turns to the success
  // colour.
  m_sums->setLook(6, t.due > 0 ? Palette::warning : Palette::success, 14, 900);
  // Each amount field is marked with the reason the totals give for it, and this runs on every
  // redraw so that the mark follows the latest text.
  entryui::markAmount(m_discountField, t.discountReason);
  entryui::markAmount(m_feeField, t.shippingReason);
  entryui::markAmount(m_receivedField, t.paidReason);
}

void PosSaleScreen::redrawCart() {
  const auto& lines = m_state.cart.lines();
  m_cart->setRows(
      int(lines.size()),
      [&](QVBoxLayout* texts, int i) {
        const Json& line = lines[size_t(i)];
        texts->addWidget(new ElidedLabel(json::text(json::at(line, "name")), TextStyle::font(14, 800), Palette::text));
        // The line sum uses the exact quantity: 2.4 at a price of 10 shows quantity 2 and sum
        // 24.00.
        const double price = PosCart::linePrice(line), qty = PosCart::lineQty(line);
        QLabel* detail = posSaleMutedLabel(PosCart::priceTypeLabel(line) + QStringLiteral(": ") + numtext::money2(price) +
                                               QStringLiteral(" • كمية: ") + posSaleQtyText(qty) +
                                               QStringLiteral(" • المجموع: ") + numtext::money2(price * qty),
                                           11, 600);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        const Json& stockId = json::at(line, "stock_id");
        // Only lines that carry a stock id get this extra row, which helps to tell apart two lines
        // of the same product.
        if (!stockId.is_null()) texts->addWidget(posSaleMutedLabel(QStringLiteral("Batch/Stock ID: ") + json::text(stockId), 11, 600));
      },
      [&](int i) { return posSaleQtyText(PosCart::lineQty(lines[size_t(i)])); });
  // The list grows with its rows up to the limit and then scrolls. In a wide layout 200 px of rows
  // give 202, while 500 px stop at 420; in the single scroll they stop at 340.
  m_cartScroll->setFixedHeight(std::min(m_cart->rowsHeight() + 2, m_cartLimit));
}

// Two flags are at work: the session's own saving() picks the page of the save slot, while
// m_state.saving holds the rest of the form. The save button is not among the held parts.
void PosSaleScreen::redrawSaving() {
  // The save stays pressable while an unanswered sale is held: it checks.
  m_saveSlot->setCurrentIndex(m_session->saving() ? 1 : 0);
  // The cart and the form are held while the sale is out: what it sends is what stays on screen.
  holdWhileSaving({m_topBar, m_headerCard, m_productsHeader, m_grid, m_cartCard, m_paymentCard, m_payAllButton,
                   m_cancelButton},
                  m_state.saving);
}

// Every cart edit ends here. The grid is included because its cards show how many of each product
// are in the cart.
void PosSaleScreen::cartChanged() {
  redrawCart();
  redrawTotals();
  m_grid->productModel()->refreshCards();
}

void PosSaleScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int bodyWidth = width() - 24;
  // The split changes at a width of 924, where the body reaches 900. Going from 920 to 930 can
  // keep the same arrangement but must still be placed again, hence the force argument.
  applyLayout(arrangementFor(size()), evenSplitFor(width()) != m_evenSplit);
  // The single scroll keeps the two fixed columns set by applyLayout().
  if (m_wide) m_grid->setColumns(0, bodyWidth >= 1100 ? 5 : 4);
}

QCoro::Task<> PosSaleScreen::_loadConfig() {
  // The catalogue can hold tens of thousands of products: it is read straight from the answer's
  // bytes into rows, on a worker when large, without a Json value of every record.
  const QString refused = QStringLiteral("فشل تحميل بيانات المبيعات");
  auto loading = loadEntryConfig(this, {QStringLiteral("/v1/store/pos/config"), {}, refused, refused, QStringLiteral("خطأ في الاتصال بالخادم"), false,
                                  [this](bool on) {
                                    m_state.loading = on;
                                    redrawLoading();
                                  },
                                  [this](ProductAnswer& answer) {
                                    // An answer that cannot be read as a configuration returns
                                    // false before applyConfig(), so the products and the form on
                                    // screen stay as they were.
                                    std::optional<PosConfig> config = PosConfig::fromAnswer(std::move(answer));
                                    if (!config) return false;
                                    m_state.applyConfig(std::move(*config));
                                    redrawAfterConfig();
                                    return true;
                                  }});
  co_await loading;
}

void PosSaleScreen::_setCustomerFromSelection(int pickerIndex) {
  const QList<LookupItem> entries = m_state.customersWithCash();
  // The pointer refers to the local list above, so that list has to live until the state has taken
  // the selection. A position outside the list gives a null entry.
  const LookupItem* entry = pickerIndex >= 0 && pickerIndex < entries.size() ? &entries[pickerIndex] : nullptr;
  m_state.setCustomerFromSelection(entry);
  syncFieldsFromState();
}

void PosSaleScreen::_filterProducts(const QString& text) {
  m_state.filterProducts(text);
  redrawProducts();
}

void PosSaleScreen::redrawProducts() {
  // The model is reloaded before visibility is decided, so the grid never appears with rows of the
  // former filter.
  m_grid->productModel()->reload();
  m_noProducts->setVisible(m_state.shown.empty());
  m_grid->setVisible(!m_state.shown.empty());
}

// Changes the prices on the cards and the price of what is added next. Lines already in the cart
// are not touched here, so one invoice can hold lines of several modes.
void PosSaleScreen::_setPriceMode(PriceMode mode) {
  m_state.priceMode = mode;
  redrawPriceChips();
  m_grid->productModel()->refreshCards();
}

// Adds one unit of a product, asking for the batch when there is a choice, and returns true only
// if the cart changed. The product is taken by value because the configuration may be loaded again
// during the waits, which would leave a reference into its list dangling.
QCoro::Task<bool> PosSaleScreen::_selectBatchAndAddToCart(SaleProductRow product) {
  QPointer<PosSaleScreen> self(this);
  if (m_state.saving) co_return false;
  auto loading = loadProductBatches(this, product, QStringLiteral("فشل جلب الدفعات"));
  const std::optional<Json> rows = co_await loading;
  // No value means the batches could not be had, which is different from an empty list: an empty
  // list goes on and adds the product without a batch.
  if (!self || !rows) co_return false;
  // A single batch is taken without asking; with none, chosen stays empty and leads to
  // addProduct() below.
  std::optional<int> chosen = rows->size() == 1 ? std::optional<int>(0) : std::nullopt;
  if (rows->size() > 1) {
    auto picking = pickBatch(this, *rows, {.sheetName = QStringLiteral("pos_batch_sheet"), .rowName = QStringLiteral("pos_batch_row"),
                                              .rowStyle = QStringLiteral("QPushButton { text-align: right; background: white; color: #1F2937;"
                                                                         " border: 1px solid %1; border-radius: 12px; padding: 10px 12px;"
                                                                         " font-size: 13px; font-weight: 600; } QPushButton:hover { border-color: %2; }")
                                                              .arg(Palette::css(Palette::border), Palette::css(Palette::primary)),
                                              .rowText = [](const Json& b) {
                                                return QStringLiteral("Batch No: ") + json::textOr(json::at(b, "batch_no"), QStringLiteral("-")) +
                                                       QStringLiteral("\nالكمية المتاحة: ") + json::textOr(json::at(b, "productStock"), QStringLiteral("0")) +
                                                       QStringLiteral("\nسعر البيع: ") + json::textOr(json::at(b, "productSalePrice"), QStringLiteral("0"));
                                              }});
    chosen = co_await picking;
    // Closing the sheet without a pick adds nothing.
    if (!self || !chosen) co_return false;
  }
  if (m_state.saving) {
    // A save went out meanwhile: its reset would sweep the line away unseen.
    showToast(this, savingHoldsCartText(), false);
    co_return false;
  }
  // The price mode is read only now, after the waits, so a mode changed while the sheet was open
  // applies to this line.
  if (chosen)
    m_state.cart.addBatch(product, (*rows)[size_t(*chosen)], m_state.priceMode);
  else
    m_state.cart.addProduct(product, m_state.priceMode);
  cartChanged();
  co_return true;
}

void PosSaleScreen::_changeQty(int index, double delta) {
  // The widgets are held during a save as well, but this check also covers a signal that still
  // arrives; the cart must stay equal to what was sent.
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
  // The row counts within the filtered selection, which may have become shorter since the card was
  // drawn.
  if (shownRow < 0 || shownRow >= int(m_state.shown.size())) co_return;
  // A copy, since the selection can change while the batches are loading.
  SaleProductRow product = m_state.shownProduct(shownRow);
  if (delta > 0) {
    co_await _selectBatchAndAddToCart(std::move(product));
  } else {
    // Lowering needs no batch question: it acts on the last cart line of this product, whichever
    // batch that line holds.
    m_state.cart.lowerLastLineOf(product.idValue());
    cartChanged();
  }
}

// Empties the form and redraws all that depends on it. It serves both the cancel button and the
// reset after a stored sale, and it does not check for a save in progress itself.
void PosSaleScreen::_clearAll() {
  m_state.clearForm();
  syncFieldsFromState();
  redrawProducts();
  cartChanged();
}

// Reads one code with the camera screen and adds the product found. The callback lets the scan ask
// for the current saving flag, not the one from when it was opened.
QCoro::Task<> PosSaleScreen::_scanBarcode() {
  QPointer<PosSaleScreen> self(this);
  auto scanning = scanProduct(this, new BarcodeScanScreen, &m_state.config.products, [this] { return m_state.saving; });
  const std::optional<int> index = co_await scanning;
  // The screen is checked first because the next line reads m_state.
  if (!self || !index) co_return;
  const bool added = co_await _selectBatchAndAddToCart(m_state.config.products[size_t(*index)]);
  // Only a line that went into the cart earns the notice; failures showed their own.
  if (self && added) showScannedNotice(this);
}

// Both arguments are held by value: they must last through the waits, and the target becomes null
// by itself if its widget is deleted.
QCoro::Task<> PosSaleScreen::_scanTyped(QString code, QPointer<QWidget> target) {
  QPointer<PosSaleScreen> self(this);
  // Asked before the product is looked up, so a burst that may not go ahead leaves the cart and an
  // open batch choice alone.
  if (!typedScanMayGo(this, target)) co_return;
  const std::optional<int> index = productForCode(this, code, m_state.config.products, m_state.saving);
  if (!index) co_return;
  // The scanned product is the one sold now: a batch choice left open for an earlier one goes
  // with nothing picked.
  closeBatchChoice(this);
  const bool added = co_await _selectBatchAndAddToCart(m_state.config.products[size_t(*index)]);
  if (self && added) showScannedNotice(this);
}

// Saves the sale, prints it, then clears the form. The print is awaited before the reset, so the
// sold lines stay on screen until its outcome is known. On a failed save the function returns
// early and the entry is kept.
QCoro::Task<> PosSaleScreen::_saveSale() {
  // The state names what still blocks a save, if anything, and the session decides whether to
  // start.
  if (!m_session->begin(m_state.saveBlocker())) co_return;
  QPointer<PosSaleScreen> self(this);
  // While the outcome of an earlier send is unknown the texts are left exactly as they were sent.
  if (!m_session->outcomeUnknown()) m_state.trimStoredTexts();
  // The request, the number and the total are all taken from the state here, before the wait, so
  // they describe the same invoice.
  auto sending = m_session->save(InvoicePost::sale(SaleInvoiceRequest::build(m_state), m_state.invoiceNo, m_state.totals().total));
  const InvoicePostResult r = co_await sending;
  if (!self || !r.ok()) co_return;
  // A stored sale may come back without an id. It then counts as saved but cannot be printed or
  // opened, and print keeps its starting value of Failed.
  const std::optional<qint64> saleId = r.id();
  // The question of a printer that may still be printing is asked on the counter, mid-save.
  SilentPrint print = SilentPrint::Failed;
  // A sale found after an unanswered save was read alone to prove it: that read is the one printed.
  if (saleId) print = co_await _silentPrintSale(*saleId, this, &r.record);
  if (!self) co_return;
  // Waits for the new configuration too, so the notices below appear over a form that is ready for
  // the next sale.
  co_await _resetAfterSuccess();
  if (!self) co_return;
  // All three notices say the sale is saved; only the part about printing differs.
  if (print == SilentPrint::Printed)
    showToast(this, QStringLiteral("تم الحفظ والطباعة ✅"), true);
  else if (print == SilentPrint::NotSent)
    showToast(this, QStringLiteral("تم الحفظ ✅ (أُلغيت الطباعة الصامتة)"), true);
  else
    showToast(this, QStringLiteral("تم الحفظ ✅ (تعذر الطباعة الصامتة)"), false);
  // The 0 is only a filler: the second argument tells the dialog whether the id may be used.
  if (m_session->endStored(r)) openResultDialog(saleId.value_or(0), saleId.has_value());
}

// Prints a receipt without a preview and reports the outcome as a value. It uses nothing of the
// screen, so it can finish after the screen is gone; askOn is only where a question would be
// shown.
QCoro::Task<PosSaleScreen::SilentPrint> PosSaleScreen::_silentPrintSale(qint64 saleId, QPointer<QWidget> askOn, const Json* read) {
  // Copied before anything is awaited: the caller's value need not outlive the first wait.
  Json sale = read ? *read : Json();
  // A failed request or an unusable answer is thrown as an exception, so every such case ends in
  // the one handler below and becomes Failed.
  try {
    auto client = ApiClient::getClient();
    // A record handed in by the caller saves this request; anything but an object is fetched by
    // id.
    if (!sale.is_object()) {
      ApiResult saleAnswer = co_await client->get(collections::posSales() + QLatin1Char('/') + QString::number(saleId));
      if (!saleAnswer.ok()) throw std::runtime_error("sale request failed: " + saleAnswer.error().detail.toStdString());
      sale = json::at(saleAnswer.body(), "data");
    }
    ApiResult storeAnswer = co_await client->get(collections::storeConfig());
    if (!storeAnswer.ok()) throw std::runtime_error("store request failed: " + storeAnswer.error().detail.toStdString());
    // Refers into storeAnswer, which stays alive in this coroutine until the receipt has been
    // built.
    const Json& business = json::at(storeAnswer.body(), "business");
    if (!sale.is_object()) throw std::runtime_error("sale answer without data");
    if (!business.is_object()) throw std::runtime_error("store answer without business");
    RenderedReceipt receipt = co_await InvoiceImageBuilder::build(sale, business);
    co_await SilentPosPrinter::printInvoice(std::move(receipt), std::move(askOn), PrintJobs::saleDocument(saleId));
    co_return SilentPrint::Printed;
  } catch (const PrintNotSent&) {
    // This handler stands before the general one because handlers are tried in order; it keeps a
    // job that was not sent apart from one that failed.
    co_return SilentPrint::NotSent;
  } catch (const std::exception& e) {
    // The cause goes to the debug log only; the caller tells the user in its own words.
    qCDebug(lcPos).noquote() << "SILENT PRINT ERROR:" << QString::fromUtf8(e.what());
  }
  co_return SilentPrint::Failed;
}

// Clears first, so the sold lines are gone while the new configuration is still on its way.
QCoro::Task<> PosSaleScreen::_resetAfterSuccess() {
  _clearAll();
  co_await _loadConfig();
}

// Offers the next step after a stored sale. The actions count in the order of the buttons: 0
// closes, 1 opens the details, 2 prints again.
void PosSaleScreen::openResultDialog(qint64 saleId, bool hasId) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("pos_result_card"));
  card->setStyleSheet(QStringLiteral("QFrame#pos_result_card { background: white; border-radius: 18px; }"));
  auto* dialog = EntryResultOverlay::open(
      this, QStringLiteral("pos_result_dialog"), card, 520, {22, 20, 22, 18}, 14,
      {titleLabel(QStringLiteral("تم إنشاء الفاتورة ✔️"), 18), plainLabel(QStringLiteral("ماذا تريد أن تفعل الآن؟"))},
      {entryui::actionButton(QStringLiteral("إغلاق"), {}, Palette::primary, false),
       entryui::actionButton(QStringLiteral("فتح التفاصيل"), QStringLiteral("receipt_long"), Palette::primary),
       entryui::actionButton(QStringLiteral("طباعة صامتة"), QStringLiteral("print"), Palette::primary)},
      false);
  // The dialog keeps a guarded pointer, so finishing it after the screen is deleted does nothing.
  QPointer<PosSaleScreen> self(this);
  dialog->onFinished = [self, saleId, hasId](int action) {
    // Without an id there is nothing to open or print, so each button just closes the dialog.
    if (!self || !hasId) return;
    PosSaleScreen* screen = self.data();
    if (action == 1) {
      // The screen may sit outside a navigator, in which case no page is opened.
      if (Navigator* nav = Navigator::of(screen)) nav->pushPage(new PosDetailsScreen(saleId));
    } else if (action == 2) {
      // Pointer and id are passed as parameters, not captured: parameters are copied into the
      // coroutine, whereas captures would die with this temporary lambda at the first wait.
      [](QPointer<PosSaleScreen> self, qint64 id) -> QCoro::Task<> {
        const SilentPrint print = co_await _silentPrintSale(id, self.data());
        if (!self) co_return;
        // Printed and Failed get a notice; a print that was not sent ends without one.
        if (print == SilentPrint::Printed)
          showToast(self, QStringLiteral("تمت إعادة الطباعة ✅"), true);
        else if (print == SilentPrint::Failed)
          showToast(self, QStringLiteral("فشلت إعادة الطباعة ❌"), false);
      }(self, saleId);
    }
  };
  m_resultDialog = dialog;
}
