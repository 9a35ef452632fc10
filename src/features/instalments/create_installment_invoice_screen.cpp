/*
 * Builds and saves an invoice paid in instalments. The configuration loads into m_state, the cards
 * edit that state through EntryBinder or their own handlers, and the totals and schedule are drawn
 * back from it. A change to the cart, VAT, discount, shipping, down payment or schedule settings
 * ends in _rebuildSchedule(), which recomputes the rows and redraws both. Saving goes through
 * EntrySession, which holds the form while a request is out or its answer is missing; after
 * success the form is cleared and the configuration loads again. The product picker is a separate
 * widget that reads the screen's product lists through pointers and reports additions by signal.
 */
#include "features/instalments/create_installment_invoice_screen.h"

#include "core/collections.h"
#include "features/instalments/instalment_widgets.h"
#include "ui/entry/entry_kit.h"
#include "features/shell/shell_registry.h"
#include "ui/kit/fields.h"
#include "ui/bidi_text.h"
#include "platform/date_picker.h"

KESTROVA_REGISTER_SCREEN("create_installment", [] { return new CreateInstallmentInvoiceScreen; });

using instalui::line;

namespace {

// Fields that show their name while empty.
QLineEdit* textField(const QString& name, const QString& icon) { return entryui::field(name, icon, {}, Palette::muted, true); }
NumberField* amountField(const QString& name, const QString& icon) { return entryui::amountField(name, icon, Palette::muted, true); }

// Also formats the cart's quantities in redrawCart(), so a change to the number format here shows
// there too.
QString money(double v) { return numtext::money2(v); }

}  // namespace

// ---- product picker -------------------------------------------------------------------------

InstallmentProductPicker::InstallmentProductPicker(QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  m_search = textField(QStringLiteral("بحث عن منتج"), QStringLiteral("search"));
  m_search->setClearButtonEnabled(true);
  connect(m_search, &QLineEdit::textChanged, this, &InstallmentProductPicker::_filter);
  col->addWidget(m_search);
  ProductCardSettings rows;
  rows.look = ProductCardSettings::Look::Row;
  // The index handed on must be the product's place in the full list, not its row in the filtered
  // view, because m_texts runs parallel to m_products.
  rows.subtitle = [this](const SaleProductRow& p, int index) { return subtitleOf(p, index); };
  m_view = new ProductGrid(std::move(rows));
  m_view->setObjectName(QStringLiteral("installment_products"));
  m_view->setFixedHeight(240);
  m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_view->setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid %1; border-radius: 10px; }")
                            .arg(Palette::css(Palette::border)));
  // The grid gets the address of m_shown, so _filter() can replace the contents of that vector and
  // call reload() without setting the source again.
  m_view->setSource(m_products, &m_shown);
  // The tapped row counts within the filtered list. With m_shown = {4, 9}, row 1 means product 9
  // and row 2 is ignored.
  connect(m_view, &ProductGrid::plusTapped, this, [this](int row) {
    if (row < 0 || row >= shownCount()) return;
    // Taken as a copy, so the product stays valid for the signal's receivers even if one of them
    // changes the lists behind the picker.
    const SaleProductRow product = shownProduct(row);
    Q_EMIT addRequested(product);
  });
  col->addWidget(m_view);
}

// Keeps the pointers and copies nothing: both vectors must outlive their use here, and this must
// be called again when they are replaced, since m_shown holds indices into the product list.
void InstallmentProductPicker::setProducts(const std::vector<SaleProductRow>* products,
                                           const std::vector<ProductTexts>* texts) {
  m_products = products;
  m_texts = texts;
  // Emptied before the new source is set, so no index from the former list is applied to the new
  // one, which may be shorter.
  m_shown.clear();
  m_view->setSource(m_products, &m_shown);
  // Clearing a search that holds text would emit textChanged and filter once through the signal,
  // while clearing an empty one emits nothing. Blocking the signal and calling _filter() directly
  // gives one pass in both cases.
  const QSignalBlocker block(m_search);
  m_search->clear();
  _filter(QString());
}

// Fills m_shown with indices into m_products rather than copies of products. Before setProducts()
// has given a list, the result is empty.
void InstallmentProductPicker::_filter(const QString& text) {
  m_shown = m_products ? filterProducts(*m_products, text, std::nullopt, std::nullopt) : std::vector<int>{};
  m_view->reload();
}

// The row is a position in the filtered list and must be below shownCount(); m_shown turns it into
// the product index that subtitleOf() needs.
QString InstallmentProductPicker::subtitle(int row) const { return subtitleOf(shownProduct(row), m_shown[size_t(row)]); }

// A product without prepared texts still gets a line: with 3 texts, index 5 falls back to "0" for
// both stock and price. An empty code shows as "-".
QString InstallmentProductPicker::subtitleOf(const SaleProductRow& p, int i) const {
  const ProductTexts t = m_texts && i < int(m_texts->size()) ? (*m_texts)[size_t(i)] : ProductTexts{"0", "0"};
  return QStringLiteral("كود: ") + (p.code.isEmpty() ? QStringLiteral("-") : p.code) + QStringLiteral(" | مخزون: ") +
         t.stock + QStringLiteral(" | سعر: ") + t.price;
}

// ---- the screen -----------------------------------------------------------------------------

CreateInstallmentInvoiceScreen::CreateInstallmentInvoiceScreen(QWidget* parent) : QWidget(parent) {
  // The first callback tells the session whether leaving would lose work. The second mirrors its
  // hold into m_state.saving, the flag the cart handlers test before they change anything.
  m_session = new EntrySession(this, QStringLiteral("CreateInstallmentInvoiceScreen"), [this] { return m_state.hasUnsavedWork(); }, [this](bool held) {
    m_state.saving = held;
    redrawSaving();
  });
  // A check takes the same road as a save. _submit() sees that the outcome is unknown and skips
  // validation, so the held invoice is not judged against the screen again.
  connect(m_session, &EntrySession::checkRequested, this, [this] { _submit(); });
  // The number goes into m_state as well as the label, because _submit() passes m_state.invoiceNo
  // with the request and redrawLists() draws the label from it.
  connect(m_session, &EntrySession::numberTaken, this, [this](const QString& number) {
    m_state.invoiceNo = number;
    m_invoiceLabel->setText(QStringLiteral("رقم الفاتورة: ") + number);
  });
  // Must exist before buildUi(), whose cards register their fields with it. _loadConfig() comes
  // last because its callbacks redraw widgets that buildUi() makes.
  m_bind = new EntryBinder(this);
  buildUi();
  _loadConfig();
}

void CreateInstallmentInvoiceScreen::buildUi() {
  QVBoxLayout* column = nullptr;
  QScrollArea* scroll = instalui::scrollColumn(&column, 16);
  scroll->setObjectName(QStringLiteral("installment_form_scroll"));
  // The form is the scroll's content alone. The save bar is added to the page outside it, so
  // holding the form while saving does not disable the save button too.
  m_form = scroll->widget();
  column->addWidget(buildHeaderCard());
  column->addWidget(buildCustomerCard());
  column->addWidget(buildPaymentCard());
  column->addWidget(buildItemsCard());
  column->addWidget(buildTotalsCard());
  column->addWidget(buildScheduleCard());
  column->addSpacing(90);
  column->addStretch(1);
  m_page.emplace(this, QStringLiteral("إنشاء فاتورة تقسيط"), scroll, [this] { _loadConfig(); });

  m_save = instalui::filledButton(QStringLiteral("حفظ الفاتورة"), QStringLiteral("save"));
  m_save->setObjectName(QStringLiteral("installment_save"));
  m_save->setFixedHeight(52);
  connect(m_save, &QPushButton::clicked, this, [this] { _submit(); });
  m_saveBar = entryui::saveBar(QStringLiteral("installment_save_bar"), m_save, nullptr, {16, 10, 16, 10});
  m_page->root->addWidget(m_saveBar);
  // Runs after the cards are built, because the customer binding's callback uses m_walkIn, a
  // widget made later than the binding itself.
  m_bind->fill();
  redrawLoading();
}

QWidget* CreateInstallmentInvoiceScreen::buildHeaderCard() {
  auto* row = new QHBoxLayout;
  m_invoiceLabel = line(QStringLiteral("رقم الفاتورة: -"), Palette::text, 16, 800);
  m_invoiceLabel->setObjectName(QStringLiteral("installment_invoice_no"));
  row->addWidget(m_invoiceLabel, 1);
  row->addWidget(instalui::pill(QStringLiteral("تقسيط"), Palette::primary), 0, Qt::AlignVCenter);
  return glassCard(row);
}

QWidget* CreateInstallmentInvoiceScreen::buildCustomerCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(instalui::title(QStringLiteral("الزبون")));
  // An empty m_state.customer stands for the first entry, the cash customer without an account.
  // That choice shows the walk-in name and phone; picking a customer from the list hides them.
  m_customerBox = m_bind->item(entryui::choiceBox(QStringLiteral("اختيار زبون")), &m_state.customer,
                               {.items = &m_state.customers,
                                .firstEntry = QStringLiteral("زبون نقدي (بدون حساب)"),
                                .label = [](const LookupItem& c) { return c.name + QStringLiteral(" - ") + c.phone; },
                                .firstIcon = QStringLiteral("person")},
                               [this] { m_walkIn->setVisible(!m_state.customer); });
  col->addWidget(entryui::captioned(QStringLiteral("اختيار زبون"), m_customerBox));
  m_walkIn = new QWidget;
  auto* walk = new QVBoxLayout(m_walkIn);
  walk->setContentsMargins(0, 0, 0, 0);
  walk->setSpacing(10);
  m_walkInName = m_bind->text(textField(QStringLiteral("اسم الزبون"), QStringLiteral("person")), &m_state.walkInName);
  m_walkInPhone = m_bind->text(textField(QStringLiteral("هاتف الزبون (اختياري)"), QStringLiteral("phone")), &m_state.walkInPhone);
  // Guides the on-screen keyboard; it does not validate typed or pasted text.
  m_walkInPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  walk->addWidget(m_walkInName);
  walk->addWidget(m_walkInPhone);
  col->addWidget(m_walkIn);
  return glassCard(col);
}

QWidget* CreateInstallmentInvoiceScreen::buildPaymentCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(instalui::title(QStringLiteral("الدفع")));
  m_paymentBox = m_bind->item(entryui::choiceBox(QStringLiteral("طريقة الدفع")), &m_state.paymentType,
                              {.items = &m_state.paymentTypes, .icon = QStringLiteral("credit_card")});
  m_vatBox = m_bind->item(entryui::choiceBox(QStringLiteral("الضريبة")), &m_state.vat,
                          {&m_state.vats, QStringLiteral("بدون ضريبة"), [](const LookupItem& v) {
                             // The rate is read from the raw JSON of the entry: a tax named "VAT"
                             // with rate 15 reads "VAT (15%)".
                             return v.name + QStringLiteral(" (") + json::text(json::at(v.raw, "rate")) + QStringLiteral("%)");
                           }},
                          [this] { _rebuildSchedule(); });
  entryui::addCaptioned(col, {m_paymentBox, m_vatBox}, 3);
  // Shared by the fields that change the amount due, and so the schedule. Inside this method the
  // name hides the money() formatter above. The payment type and the note are bound without it.
  const auto money = [this] { _rebuildSchedule(); };
  m_discount = amountField(QStringLiteral("الخصم"), QStringLiteral("percent"));
  m_bind->text(m_discount->edit(), &m_state.discountText, money);
  m_discountTypeBox = m_bind->key(entryui::discountTypeBox(QStringLiteral("خصم مبلغ"), QStringLiteral("خصم نسبة %")),
                                  &m_state.discountType, money);
  col->addWidget(instalui::pair(entryui::captioned(QStringLiteral("الخصم"), m_discount),
                                entryui::captioned(QStringLiteral("نوع الخصم"), m_discountTypeBox)));
  m_shipping = amountField(QStringLiteral("أجرة الشحن (اختياري)"), QStringLiteral("local_shipping"));
  m_bind->text(m_shipping->edit(), &m_state.shippingText, money);
  m_downPayment = amountField(QStringLiteral("دفع مقدم (Receive Amount)"), QStringLiteral("payments"));
  m_bind->text(m_downPayment->edit(), &m_state.downPaymentText, money);
  m_note = m_bind->note(entryui::noteField(QStringLiteral("ملاحظة (اختياري)")), &m_state.note);
  m_note->setPlaceholderText(QStringLiteral("ملاحظة (اختياري)"));
  entryui::addCaptioned(col, {m_shipping, m_downPayment, m_note});

  return glassCard(col);
}

QWidget* CreateInstallmentInvoiceScreen::buildItemsCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(instalui::title(QStringLiteral("الأصناف")));
  m_picker = new InstallmentProductPicker;
  connect(m_picker, &InstallmentProductPicker::addRequested, this,
          [this](const SaleProductRow& p) { _addProductToCart(p); });
  col->addWidget(m_picker);
  m_cartRows = new EntryCartView({.rowName = QStringLiteral("installment_cart_line"),
                                  .qtyName = QStringLiteral("cart_qty"),
                                  .margins = {12, 10, 8, 10},
                                  .spacing = -1,
                                  .textSpacing = 3,
                                  .minusColor = Palette::text,
                                  .plusColor = Palette::text,
                                  .qtyMinWidth = 0,
                                  .qtyStyle = QStringLiteral("color: %1; font-size: 14px; font-weight: 800; background: transparent;")
                                                  .arg(Palette::css(Palette::text)),
                                  .boxed = true,
                                  .rowSpacing = 8,
                                  .emptyText = QStringLiteral("لا يوجد أصناف بعد"),
                                  .emptyLabel = [](const QString& t) { return line(t, Palette::muted, 14, 600); }});
  m_cartRows->setObjectName(QStringLiteral("installment_cart"));
  // Turns a quantity step into a slot that does nothing while an invoice is held, so the cart
  // keeps matching what was sent. Otherwise it changes the cart first, then redraws it, then
  // rebuilds the schedule from the new sum.
  auto cartStep = [this](auto step) {
    return [this, step](int i) {
      if (m_state.saving) return;
      step(i);
      redrawCart();
      _rebuildSchedule();
    };
  };
  connect(m_cartRows, &EntryCartView::minusTapped, this, cartStep([this](int i) { m_state.cart.minus(i); }));
  connect(m_cartRows, &EntryCartView::plusTapped, this, cartStep([this](int i) { m_state.cart.plus(i); }));
  connect(m_cartRows, &EntryCartView::removeTapped, this, [this](int i) { _removeCartRow(i); });
  col->addWidget(m_cartRows);
  redrawCart();
  return glassCard(col);
}

QWidget* CreateInstallmentInvoiceScreen::buildTotalsCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(instalui::title(QStringLiteral("الإجماليات")));
  const QColor m = Palette::muted, t = Palette::text;
  // The order of these rows is a contract with redrawTotals(), which passes its values by position
  // and recolours index 6, the Due row. Moving or inserting a row means changing both places.
  m_totals = new EntrySummary({{QStringLiteral("Subtotal"), m, 14, 700, false, 0, QStringLiteral("total_Subtotal")},
                               {QStringLiteral("VAT"), m, 14, 700, false, 0, QStringLiteral("total_VAT")},
                               {QStringLiteral("Discount"), m, 14, 700, false, 0, QStringLiteral("total_Discount")},
                               {QStringLiteral("Shipping"), m, 14, 700, false, 0, QStringLiteral("total_Shipping")},
                               {QStringLiteral("Total"), t, 16, 900, true, 0, QStringLiteral("total_Total")},
                               {QStringLiteral("Paid"), m, 14, 700, false, 0, QStringLiteral("total_Paid")},
                               {QStringLiteral("Due"), t, 16, 900, false, 0, QStringLiteral("total_Due")}},
                              true, 2, 3);
  col->addWidget(m_totals);
  return glassCard(col);
}

QWidget* CreateInstallmentInvoiceScreen::buildScheduleCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(instalui::title(QStringLiteral("التقسيط")));
  m_scheduleNone = line(QStringLiteral("لا يوجد مبلغ متبقي للتقسيط."), Palette::muted, 14, 600);
  col->addWidget(m_scheduleNone);

  auto* controls = new QWidget;
  auto* c = new QVBoxLayout(controls);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(10);
  // The item data holds the key passed to _onPeriodTypeChanged(); the Arabic text is for display.
  m_periodBox = entryui::choiceBox(QStringLiteral("نوع القسط"));
  m_periodBox->addItem(QStringLiteral("يومي"), QStringLiteral("daily"));
  m_periodBox->addItem(QStringLiteral("أسبوعي"), QStringLiteral("weekly"));
  m_periodBox->addItem(QStringLiteral("شهري"), QStringLiteral("monthly"));
  m_periodBox->setCurrentIndex(2);
  // activated fires on the user's choice, not on setCurrentIndex(). The preset index therefore
  // leaves m_state.settings alone, and the two starting values have to agree.
  connect(m_periodBox, &QComboBox::activated, this,
          [this](int index) { _onPeriodTypeChanged(m_periodBox->itemData(index).toString()); });
  m_interval = new NumberField(QStringLiteral("المدة"));
  m_interval->label()->hide();  // captioned below with the period's name
  m_interval->setRule(schedule::kIntervalRule);
  // Set before textChanged is connected. The handler would otherwise reach redrawSchedule() while
  // the due date button and the schedule rows are not built yet.
  m_interval->setText(QStringLiteral("1"));
  // Ignores the number it is handed and judges m_state.settings, where the handler below stores
  // the typed text.
  m_interval->setCheck([this](double) { return schedule::intervalProblem(m_state.settings, now()); });
  connect(m_interval->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
    m_state.settings.intervalText = t;
    _rebuildSchedule();
  });
  c->addWidget(instalui::pair(entryui::captioned(QStringLiteral("نوع القسط"), m_periodBox),
                              entryui::captioned(QStringLiteral("المدة (شهري)"), m_interval, nullptr, &m_intervalCaption)));
  m_countBox = entryui::choiceBox(QStringLiteral("عدد الأقساط"));
  // Index n holds the count n + 1, so the preset index 1 means 2 instalments, the same number the
  // handler falls back to for a negative index.
  for (int n = 1; n <= 24; ++n) m_countBox->addItem(QString::number(n) + QStringLiteral(" قسط"), n);
  m_countBox->setCurrentIndex(1);
  connect(m_countBox, &QComboBox::activated, this, [this](int index) {
    m_state.settings.count = index >= 0 ? m_countBox->itemData(index).toInt() : 2;
    _rebuildSchedule();
  });
  m_firstDue = instalui::outlinedButton(QStringLiteral("تاريخ أول استحقاق"), QStringLiteral("calendar_today"));
  m_firstDue->setObjectName(QStringLiteral("installment_first_due"));
  connect(m_firstDue, &QPushButton::clicked, this, [this] { _pickFirstDueDate(); });
  // The stretch above the button pushes it down, level with the box beside it, which has a caption
  // over it.
  auto* dueCol = new QWidget;
  auto* dueLayout = new QVBoxLayout(dueCol);
  dueLayout->setContentsMargins(0, 0, 0, 0);
  dueLayout->addStretch(1);
  dueLayout->addWidget(m_firstDue);
  c->addWidget(instalui::pair(entryui::captioned(QStringLiteral("عدد الأقساط"), m_countBox), dueCol));
  // Runs the same rebuild that the settings trigger by themselves, so pressing it changes no
  // setting.
  QPushButton* generate = instalui::filledButton(QStringLiteral("توليد الأقساط"), QStringLiteral("sync"));
  connect(generate, &QPushButton::clicked, this, [this] { _rebuildSchedule(); });
  c->addWidget(generate);
  m_scheduleRows = new QWidget;
  m_scheduleRows->setObjectName(QStringLiteral("installment_schedule"));
  m_scheduleLayout = new QVBoxLayout(m_scheduleRows);
  m_scheduleLayout->setContentsMargins(0, 0, 0, 0);
  m_scheduleLayout->setSpacing(8);
  c->addWidget(m_scheduleRows);
  m_scheduleControls = controls;
  col->addWidget(controls);
  return glassCard(col);
}

// ---- state to screen ------------------------------------------------------------------------

void CreateInstallmentInvoiceScreen::redrawLoading() {
  m_page->showLoading(m_state.loading);
  // Hidden during loading, so an invoice cannot be sent from the button before the lists are in.
  m_saveBar->setVisible(!m_state.loading);
}

// Run after a configuration is applied to m_state. The picker must get its lists again here,
// because its filtered indices belong to the products it had before.
void CreateInstallmentInvoiceScreen::redrawLists() {
  m_invoiceLabel->setText(QStringLiteral("رقم الفاتورة: ") + m_state.invoiceNo);
  m_bind->fill();
  m_walkIn->setVisible(!m_state.customer);
  m_picker->setProducts(&m_state.products, &m_state.productTexts);
}

// Brings the bound fields back to m_state after it was changed in code, as _submit() does when it
// clears the form.
void CreateInstallmentInvoiceScreen::syncFields() {
  m_bind->sync();
  m_walkIn->setVisible(!m_state.customer);
}

void CreateInstallmentInvoiceScreen::redrawCart() {
  const auto& rows = m_state.cart.rows();
  m_cartRows->setRows(
      m_state.cart.size(),
      [&](QVBoxLayout* text, int i) {
        const InstallmentCartRow& r = rows[size_t(i)];
        text->addWidget(line(r.productName, Palette::text, 14, 800));
        text->addWidget(line(QStringLiteral("السعر: ") + money(r.price), Palette::muted, 13, 600));
        // The line total is computed for display from price and quantity: 12.5 at quantity 3 gives
        // 37.5.
        text->addWidget(line(QStringLiteral("الإجمالي: ") + money(r.price * r.qty), Palette::primary, 13, 800));
      },
      [&](int i) { return money(rows[size_t(i)].qty); });
}

void CreateInstallmentInvoiceScreen::redrawTotals() {
  const InstallmentTotals t = m_state.totals();
  // Same order as the rows declared in buildTotalsCard(); index 6 below is Due, drawn in the
  // danger colour while something is still owed.
  m_totals->setValues({t.subtotal, t.vat, t.discount, t.shipping, t.total, t.paid, t.due});
  m_totals->setLook(6, t.due > 0 ? Palette::danger : Palette::text, 16, 900);
  // The totals carry a reason for each of these three amounts, and each redraw hands the current
  // one to its field.
  entryui::markAmount(m_discount, t.discountReason);
  entryui::markAmount(m_shipping, t.shippingReason);
  entryui::markAmount(m_downPayment, t.paidReason);
}

void CreateInstallmentInvoiceScreen::redrawSchedule() {
  const double financed = m_state.totals().due;
  // Written as the exact negation of the next condition, so either the note or the controls show,
  // never both. A due amount of 0 or -20 shows the note.
  m_scheduleNone->setVisible(!(financed > 0));
  m_scheduleControls->setVisible(financed > 0);
  m_intervalCaption->setText(QStringLiteral("المدة (") + schedule::periodLabel(m_state.settings.type) + QLatin1Char(')'));
  m_firstDue->setText(m_state.settings.firstDueDate.isValid() ? schedule::fmtDate(m_state.settings.firstDueDate)
                                                              : QStringLiteral("تاريخ أول استحقاق"));
  // The rows are rebuilt from m_state.rows on each call, so the old widgets have to go first or
  // the list would grow with every change.
  instalui::clearLayout(m_scheduleLayout);
  if (m_state.rows.empty()) {
    m_scheduleLayout->addWidget(line(QStringLiteral("لم يتم توليد الأقساط بعد."), Palette::muted, 14, 600));
  }
  for (size_t i = 0; i < m_state.rows.size(); ++i) {
    const InstallmentRow& r = m_state.rows[i];
    QFrame* box = instalui::rowBox(QStringLiteral("installment_schedule_row"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    // The date is isolated so that its digits and separators keep their order inside the
    // right-to-left text. Numbering starts at 1 for index 0.
    row->addWidget(line(QStringLiteral("قسط ") + QString::number(i + 1) + QStringLiteral(" - ") + isolateText(schedule::fmtDate(r.dueDate)),
                        Palette::text, 14, 700),
                   1);
    row->addWidget(line(money(r.amount), Palette::primary, 14, 900, false));
    m_scheduleLayout->addWidget(box);
  }
}

void CreateInstallmentInvoiceScreen::redrawSaving() {
  // The cart and fields wait for the answer: what was sent is what the screen shows.
  holdWhileSaving({m_form}, m_state.saving);
  // The save stays pressable while an unanswered invoice is held: it checks.
  m_save->setEnabled(!m_session->saving());
  // Follows the session's own flag, not m_state.saving: an unanswered invoice still holds the
  // form, but the button goes back to its normal text and can be pressed.
  m_save->setText(m_session->saving() ? QStringLiteral("جارِ الحفظ...") : QStringLiteral("حفظ الفاتورة"));
}

// ---- steps ----------------------------------------------------------------------------------

QCoro::Task<> CreateInstallmentInvoiceScreen::_loadConfig() {
  const QString offline = QStringLiteral("خطأ اتصال بالسيرفر");
  auto loading = loadEntryConfig(this, {collections::installments() + QStringLiteral("/config"), InstallmentConfig::kReading, QStringLiteral("فشل التحميل"),
                                  offline, offline, true,
                                  [this](bool on) {
                                    // Called with true and later with false. The totals and
                                    // schedule are drawn at the end of loading, from whatever
                                    // m_state then holds.
                                    m_state.loading = on;
                                    redrawLoading();
                                    if (on) return;
                                    redrawTotals();
                                    redrawSchedule();
                                  },
                                  [this](ProductAnswer& answer) {
                                    // An answer that cannot be read as a configuration returns
                                    // false before m_state is touched, so the lists already there
                                    // stay.
                                    std::optional<InstallmentConfig> config = InstallmentConfig::fromAnswer(std::move(answer));
                                    if (!config) return false;
                                    m_state.applyConfig(std::move(*config), now());
                                    redrawLists();
                                    return true;
                                  }});
  co_await loading;
}

void CreateInstallmentInvoiceScreen::_addProductToCart(const SaleProductRow& product) {
  if (m_state.saving) return;
  m_state.cart.add(product);
  redrawCart();
  _rebuildSchedule();
}

void CreateInstallmentInvoiceScreen::_removeCartRow(int index) {
  if (m_state.saving) return;
  m_state.cart.remove(index);
  redrawCart();
  _rebuildSchedule();
}

QLineEdit* CreateInstallmentInvoiceScreen::intervalField() const { return m_interval->edit(); }

// The order matters: the rows are computed in m_state first, since redrawSchedule() draws those
// rows. Cart lines are not redrawn here, so a caller that changes the cart calls redrawCart()
// itself.
void CreateInstallmentInvoiceScreen::_rebuildSchedule() {
  m_state.rebuildSchedule(now());
  redrawTotals();
  redrawSchedule();
}

void CreateInstallmentInvoiceScreen::_onPeriodTypeChanged(const QString& type) {
  m_state.settings.type = schedule::normalisedType(type);
  _rebuildSchedule();
}

QCoro::Task<> CreateInstallmentInvoiceScreen::_pickFirstDueDate() {
  // The screen may be destroyed while the date dialog is open; this pointer then turns null, and
  // the method returns without touching members.
  QPointer<CreateInstallmentInvoiceScreen> self(this);
  // Opens on the date already chosen, or else 30 days from now: on 1 March that is 31 March.
  const QDate initial = m_state.settings.firstDueDate.isValid() ? m_state.settings.firstDueDate.date()
                                                                : now().addDays(30).date();
  auto picking = pickDate(this, initial, QDate(2020, 1, 1), QDate(2100, 12, 31));
  const std::optional<QDate> picked = co_await picking;
  // Without a picked date the earlier one and its schedule stay as they are.
  if (!self || !picked) co_return;
  m_state.pickFirstDueDate(*picked);
  _rebuildSchedule();
}

// Reached from the save button and from the session's check request. A new invoice is validated
// first; a held one goes straight to the session. Success clears the form, while a failed result
// leaves it as typed.
QCoro::Task<> CreateInstallmentInvoiceScreen::_submit() {
  if (m_session->saving()) co_return;
  QPointer<CreateInstallmentInvoiceScreen> self(this);
  // A held invoice is checked as it went; nothing on screen is read again.
  if (!m_session->outcomeUnknown()) {
    // An interval that cannot make a schedule says why under its field.
    if (m_state.totals().due > 0 && !m_interval->validate()) co_return;
    // The blocker is the text shown to the user, and an empty optional lets the save go on. The
    // schedule is redrawn on both paths, so the screen shows the rows as they stand after this
    // test.
    if (const std::optional<QString> blocker = m_state.saveBlocker(now())) {
      redrawSchedule();
      showToast(this, *blocker, false);
      co_return;
    }
    redrawSchedule();
  }
  // The session can refuse to start, and then nothing is built or sent.
  if (!m_session->begin()) co_return;
  auto sending = m_session->save(InvoicePost::instalment(InstallmentInvoiceRequest::build(m_state), m_state.invoiceNo, m_state.totals().total));
  const InvoicePostResult r = co_await sending;
  // self is tested first: if the screen went away during the wait, m_session and m_state went with
  // it.
  if (!self || !r.ok()) co_return;
  showToast(this, QStringLiteral("تم إنشاء فاتورة التقسيط ✅"));
  m_session->end();
  // The state is cleared before the redraws because each of them reads m_state; in the other order
  // the sent invoice would stay on screen.
  m_state.clearForm();
  syncFields();
  redrawCart();
  redrawTotals();
  redrawSchedule();
  // Not awaited: the load goes on by itself after this method returns and prepares the screen for
  // the next invoice.
  _loadConfig();
}
