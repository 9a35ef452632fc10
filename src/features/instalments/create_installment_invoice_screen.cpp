#include "features/instalments/create_installment_invoice_screen.h"

#include "core/api_client.h"
#include "features/instalments/instalment_widgets.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_session.h"
#include "ui/entry/entry_widgets.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"
#include "ui/entry/product_grid.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/bidi_text.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("create_installment", [] { return new CreateInstallmentInvoiceScreen; });

using instalui::line;

namespace {

QLineEdit* textField(const QString& name, const QString& icon, const QString& text = {}) {
  QLineEdit* e = entryui::field(name, icon, text, Palette::muted);
  e->setPlaceholderText(name);
  return e;
}

QLineEdit* amountField(const QString& name, const QString& icon) {
  QLineEdit* e = textField(name, icon, QStringLiteral("0"));
  e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return e;
}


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
  rows.subtitle = [this](const SaleProductRow& p, int index) { return subtitleOf(p, index); };
  m_view = new ProductGrid(std::move(rows));
  m_view->setObjectName(QStringLiteral("installment_products"));
  m_view->setFixedHeight(240);
  m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_view->setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid %1; border-radius: 10px; }")
                            .arg(Palette::css(Palette::border)));
  m_view->setSource(m_products, &m_shown);
  connect(m_view, &ProductGrid::plusTapped, this, [this](int row) {
    if (row < 0 || row >= shownCount()) return;
    const SaleProductRow product = shownProduct(row);
    Q_EMIT addRequested(product);
  });
  col->addWidget(m_view);
}

void InstallmentProductPicker::setProducts(const std::vector<SaleProductRow>* products,
                                           const std::vector<ProductTexts>* texts) {
  m_products = products;
  m_texts = texts;
  m_shown.clear();
  m_view->setSource(m_products, &m_shown);
  const QSignalBlocker block(m_search);
  m_search->clear();
  _filter(QString());
}

void InstallmentProductPicker::_filter(const QString& text) {
  m_shown = m_products ? filterProducts(*m_products, text, std::nullopt, std::nullopt) : std::vector<int>{};
  m_view->reload();
}

QRect InstallmentProductPicker::addButtonRect(int row) const { return m_view->cardGeometry(row).plus; }

QString InstallmentProductPicker::subtitle(int row) const { return subtitleOf(shownProduct(row), m_shown[size_t(row)]); }

QString InstallmentProductPicker::subtitleOf(const SaleProductRow& p, int i) const {
  const ProductTexts t = m_texts && i < int(m_texts->size()) ? (*m_texts)[size_t(i)] : ProductTexts{"0", "0"};
  return QStringLiteral("كود: ") + (p.code.isEmpty() ? QStringLiteral("-") : p.code) + QStringLiteral(" | مخزون: ") +
         t.stock + QStringLiteral(" | سعر: ") + t.price;
}

// ---- the screen -----------------------------------------------------------------------------

CreateInstallmentInvoiceScreen::CreateInstallmentInvoiceScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("CreateInstallmentInvoiceScreen"));
  m_session = new EntrySession(this);
  m_session->unsavedWork = [this] { return m_state.hasUnsavedWork(); };
  buildUi();
  _loadConfig();
}

void CreateInstallmentInvoiceScreen::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("إنشاء فاتورة تقسيط"));
  connect(m_bar->addRefreshAction(), &QAbstractButton::clicked, this, [this] { _loadConfig(); });
  root->addWidget(m_bar);

  m_body = new QStackedWidget;
  m_body->addWidget(instalui::spinnerPage());

  QVBoxLayout* column = nullptr;
  QScrollArea* scroll = instalui::scrollColumn(&column, 16);
  scroll->setObjectName(QStringLiteral("installment_form_scroll"));
  m_form = scroll->widget();
  column->addWidget(buildHeaderCard());
  column->addWidget(buildCustomerCard());
  column->addWidget(buildPaymentCard());
  column->addWidget(buildItemsCard());
  column->addWidget(buildTotalsCard());
  column->addWidget(buildScheduleCard());
  column->addSpacing(90);
  column->addStretch(1);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  m_saveBar = new QFrame;
  m_saveBar->setObjectName(QStringLiteral("installment_save_bar"));
  m_saveBar->setStyleSheet(QStringLiteral("QFrame#installment_save_bar { background: white; border-top: 1px solid %1; }")
                               .arg(Palette::css(Palette::border)));
  auto* bar = new QHBoxLayout(m_saveBar);
  bar->setContentsMargins(16, 10, 16, 10);
  m_save = instalui::filledButton(QStringLiteral("حفظ الفاتورة"), QStringLiteral("save"));
  m_save->setObjectName(QStringLiteral("installment_save"));
  m_save->setFixedHeight(52);
  connect(m_save, &QPushButton::clicked, this, [this] { _submit(); });
  bar->addWidget(m_save);
  root->addWidget(m_saveBar);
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
  m_customerBox = entryui::choiceBox(QStringLiteral("اختيار زبون"));
  m_customerBox->addItem(appIcon(QStringLiteral("person"), Palette::muted), QStringLiteral("زبون نقدي (بدون حساب)"));
  connect(m_customerBox, &QComboBox::activated, this, [this](int index) {
    if (m_syncing) return;
    if (index <= 0 || index - 1 >= m_state.customers.size()) m_state.customer.reset();
    else m_state.customer = m_state.customers[index - 1];
    m_walkIn->setVisible(!m_state.customer);
  });
  col->addWidget(entryui::captioned(QStringLiteral("اختيار زبون"), m_customerBox));
  m_walkIn = new QWidget;
  auto* walk = new QVBoxLayout(m_walkIn);
  walk->setContentsMargins(0, 0, 0, 0);
  walk->setSpacing(10);
  m_walkInName = textField(QStringLiteral("اسم الزبون"), QStringLiteral("person"));
  m_walkInPhone = textField(QStringLiteral("هاتف الزبون (اختياري)"), QStringLiteral("phone"));
  m_walkInPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  connect(m_walkInName, &QLineEdit::textChanged, this, [this](const QString& t) { m_state.walkInName = t; });
  connect(m_walkInPhone, &QLineEdit::textChanged, this, [this](const QString& t) { m_state.walkInPhone = t; });
  walk->addWidget(m_walkInName);
  walk->addWidget(m_walkInPhone);
  col->addWidget(m_walkIn);
  return glassCard(col);
}

QWidget* CreateInstallmentInvoiceScreen::buildPaymentCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(instalui::title(QStringLiteral("الدفع")));
  m_paymentBox = entryui::choiceBox(QStringLiteral("طريقة الدفع"));
  connect(m_paymentBox, &QComboBox::activated, this, [this](int index) {
    if (m_syncing || index < 0 || index >= m_state.paymentTypes.size()) return;
    m_state.paymentType = m_state.paymentTypes[index];
  });
  col->addWidget(entryui::captioned(QStringLiteral("طريقة الدفع"), m_paymentBox));
  m_vatBox = entryui::choiceBox(QStringLiteral("الضريبة"));
  m_vatBox->addItem(QStringLiteral("بدون ضريبة"));
  connect(m_vatBox, &QComboBox::activated, this, [this](int index) {
    if (m_syncing) return;
    if (index <= 0 || index - 1 >= m_state.vats.size()) m_state.vat.reset();
    else m_state.vat = m_state.vats[index - 1];
    moneyChanged();
  });
  col->addWidget(entryui::captioned(QStringLiteral("الضريبة"), m_vatBox));

  m_discount = amountField(QStringLiteral("الخصم"), QStringLiteral("percent"));
  m_discountTypeBox = entryui::choiceBox(QStringLiteral("نوع الخصم"));
  m_discountTypeBox->addItem(QStringLiteral("خصم مبلغ"), QStringLiteral("flat"));
  m_discountTypeBox->addItem(QStringLiteral("خصم نسبة %"), QStringLiteral("percent"));
  connect(m_discountTypeBox, &QComboBox::activated, this, [this](int index) {
    if (m_syncing) return;
    const QString v = m_discountTypeBox->itemData(index).toString();
    m_state.discountType = v == QLatin1String("percent") ? v : QStringLiteral("flat");
    moneyChanged();
  });
  col->addWidget(instalui::pair(entryui::captioned(QStringLiteral("الخصم"), m_discount),
                                entryui::captioned(QStringLiteral("نوع الخصم"), m_discountTypeBox)));
  m_shipping = amountField(QStringLiteral("أجرة الشحن (اختياري)"), QStringLiteral("local_shipping"));
  col->addWidget(entryui::captioned(QStringLiteral("أجرة الشحن (اختياري)"), m_shipping));
  m_downPayment = amountField(QStringLiteral("دفع مقدم (Receive Amount)"), QStringLiteral("payments"));
  col->addWidget(entryui::captioned(QStringLiteral("دفع مقدم (Receive Amount)"), m_downPayment));
  m_note = new QPlainTextEdit;
  m_note->setObjectName(QStringLiteral("ملاحظة (اختياري)"));
  m_note->setPlaceholderText(QStringLiteral("ملاحظة (اختياري)"));
  m_note->setFixedHeight(64);
  col->addWidget(entryui::captioned(QStringLiteral("ملاحظة (اختياري)"), m_note));

  // Typed amounts go to the entry's state, then the totals follow.
  auto bindAmount = [this](QLineEdit* field, QString InstallmentEntryState::*text) {
    connect(field, &QLineEdit::textChanged, this, [this, text](const QString& t) {
      if (m_syncing) return;
      m_state.*text = t;
      moneyChanged();
    });
  };
  bindAmount(m_discount, &InstallmentEntryState::discountText);
  bindAmount(m_shipping, &InstallmentEntryState::shippingText);
  bindAmount(m_downPayment, &InstallmentEntryState::downPaymentText);
  connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_syncing) m_state.note = m_note->toPlainText();
  });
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
  m_cartRows = new QWidget;
  m_cartRows->setObjectName(QStringLiteral("installment_cart"));
  m_cartLayout = new QVBoxLayout(m_cartRows);
  m_cartLayout->setContentsMargins(0, 0, 0, 0);
  m_cartLayout->setSpacing(8);
  col->addWidget(m_cartRows);
  redrawCart();
  return glassCard(col);
}

QWidget* CreateInstallmentInvoiceScreen::buildTotalsCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(instalui::title(QStringLiteral("الإجماليات")));
  const QStringList labels{QStringLiteral("Subtotal"), QStringLiteral("VAT"), QStringLiteral("Discount"),
                           QStringLiteral("Shipping"), QStringLiteral("Total"), QStringLiteral("Paid"),
                           QStringLiteral("Due")};
  for (int i = 0; i < labels.size(); ++i) {
    if (i == 4) col->addWidget(instalui::divider());
    const bool strong = i == 4 || i == 6;
    QLabel* value = nullptr;
    col->addWidget(instalui::kvRow(labels[i], QStringLiteral("0.00"), strong ? Palette::text : Palette::muted, strong, &value));
    value->setObjectName(QStringLiteral("total_") + labels[i]);
    m_totals.append(value);
  }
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
  m_periodBox = entryui::choiceBox(QStringLiteral("نوع القسط"));
  m_periodBox->addItem(QStringLiteral("يومي"), QStringLiteral("daily"));
  m_periodBox->addItem(QStringLiteral("أسبوعي"), QStringLiteral("weekly"));
  m_periodBox->addItem(QStringLiteral("شهري"), QStringLiteral("monthly"));
  m_periodBox->setCurrentIndex(2);
  connect(m_periodBox, &QComboBox::activated, this,
          [this](int index) { _onPeriodTypeChanged(m_periodBox->itemData(index).toString()); });
  m_interval = new NumberField(QStringLiteral("المدة"));
  m_interval->label()->hide();  // captioned below with the period's name
  m_interval->setRule(schedule::kIntervalRule);
  m_interval->setText(QStringLiteral("1"));
  m_interval->setCheck([this](double) { return schedule::intervalProblem(m_state.settings, now()); });
  connect(m_interval->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
    m_state.settings.intervalText = t;
    _rebuildSchedule();
  });
  c->addWidget(instalui::pair(entryui::captioned(QStringLiteral("نوع القسط"), m_periodBox),
                              entryui::captioned(QStringLiteral("المدة (شهري)"), m_interval, nullptr, &m_intervalCaption)));
  m_countBox = entryui::choiceBox(QStringLiteral("عدد الأقساط"));
  for (int n = 1; n <= 24; ++n) m_countBox->addItem(QString::number(n) + QStringLiteral(" قسط"), n);
  m_countBox->setCurrentIndex(1);
  connect(m_countBox, &QComboBox::activated, this, [this](int index) {
    m_state.settings.count = index >= 0 ? m_countBox->itemData(index).toInt() : 2;
    _rebuildSchedule();
  });
  m_firstDue = instalui::outlinedButton(QStringLiteral("تاريخ أول استحقاق"), QStringLiteral("calendar_today"));
  m_firstDue->setObjectName(QStringLiteral("installment_first_due"));
  connect(m_firstDue, &QPushButton::clicked, this, [this] { _pickFirstDueDate(); });
  auto* dueCol = new QWidget;
  auto* dueLayout = new QVBoxLayout(dueCol);
  dueLayout->setContentsMargins(0, 0, 0, 0);
  dueLayout->addStretch(1);
  dueLayout->addWidget(m_firstDue);
  c->addWidget(instalui::pair(entryui::captioned(QStringLiteral("عدد الأقساط"), m_countBox), dueCol));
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
  m_body->setCurrentIndex(m_state.loading ? 0 : 1);
  m_saveBar->setVisible(!m_state.loading);
}

void CreateInstallmentInvoiceScreen::redrawLists() {
  m_syncing = true;
  m_invoiceLabel->setText(QStringLiteral("رقم الفاتورة: ") + m_state.invoiceNo);
  while (m_customerBox->count() > 1) m_customerBox->removeItem(1);
  int customerIndex = 0;
  for (int i = 0; i < m_state.customers.size(); ++i) {
    const LookupItem& c = m_state.customers[i];
    m_customerBox->addItem(c.name + QStringLiteral(" - ") + c.phone);
    if (m_state.customer && c.id == m_state.customer->id) customerIndex = i + 1;
  }
  m_customerBox->setCurrentIndex(customerIndex);
  m_paymentBox->clear();
  int paymentIndex = -1;
  for (int i = 0; i < m_state.paymentTypes.size(); ++i) {
    const LookupItem& p = m_state.paymentTypes[i];
    m_paymentBox->addItem(appIcon(QStringLiteral("credit_card"), Palette::muted), p.name);
    if (m_state.paymentType && p.id == m_state.paymentType->id && paymentIndex < 0) paymentIndex = i;
  }
  m_paymentBox->setCurrentIndex(paymentIndex);
  while (m_vatBox->count() > 1) m_vatBox->removeItem(1);
  int vatIndex = 0;
  for (int i = 0; i < m_state.vats.size(); ++i) {
    const LookupItem& v = m_state.vats[i];
    m_vatBox->addItem(v.name + QStringLiteral(" (") + json::text(json::at(v.raw, "rate")) + QStringLiteral("%)"));
    if (m_state.vat && v.id == m_state.vat->id) vatIndex = i + 1;
  }
  m_vatBox->setCurrentIndex(vatIndex);
  m_walkIn->setVisible(!m_state.customer);
  m_picker->setProducts(&m_state.products, &m_state.productTexts);
  m_syncing = false;
}

void CreateInstallmentInvoiceScreen::syncFields() {
  m_syncing = true;
  m_walkInName->setText(m_state.walkInName);
  m_walkInPhone->setText(m_state.walkInPhone);
  m_discount->setText(m_state.discountText);
  m_discountTypeBox->setCurrentIndex(m_state.discountType == QLatin1String("percent") ? 1 : 0);
  m_shipping->setText(m_state.shippingText);
  m_downPayment->setText(m_state.downPaymentText);
  m_note->setPlainText(m_state.note);
  m_customerBox->setCurrentIndex(0);
  m_vatBox->setCurrentIndex(0);
  m_walkIn->setVisible(!m_state.customer);
  m_syncing = false;
}

void CreateInstallmentInvoiceScreen::redrawCart() {
  instalui::clearLayout(m_cartLayout);
  if (m_state.cart.isEmpty()) {
    m_cartLayout->addWidget(line(QStringLiteral("لا يوجد أصناف بعد"), Palette::muted, 14, 600));
    return;
  }
  for (int i = 0; i < m_state.cart.size(); ++i) {
    const InstallmentCartRow& r = m_state.cart.rows()[size_t(i)];
    QFrame* box = instalui::rowBox(QStringLiteral("installment_cart_line"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 8, 10);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(line(r.productName, Palette::text, 14, 800));
    text->addWidget(line(QStringLiteral("السعر: ") + money(r.price), Palette::muted, 13, 600));
    text->addWidget(line(QStringLiteral("الإجمالي: ") + money(r.price * r.qty), Palette::primary, 13, 800));
    row->addLayout(text, 1);
    QToolButton* minus = entryui::iconButton(QStringLiteral("remove"), Palette::text, QStringLiteral("إنقاص"));
    QLabel* qty = line(money(r.qty), Palette::text, 14, 800, false);
    qty->setObjectName(QStringLiteral("cart_qty"));
    QToolButton* plus = entryui::iconButton(QStringLiteral("add"), Palette::text, QStringLiteral("زيادة"));
    QToolButton* del = entryui::iconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"));
    connect(minus, &QToolButton::clicked, this, [this, i] {
      m_state.cart.minus(i);
      redrawCart();
      _rebuildSchedule();
    });
    connect(plus, &QToolButton::clicked, this, [this, i] {
      m_state.cart.plus(i);
      redrawCart();
      _rebuildSchedule();
    });
    connect(del, &QToolButton::clicked, this, [this, i] { _removeCartRow(i); });
    row->addWidget(minus);
    row->addWidget(qty);
    row->addWidget(plus);
    row->addWidget(del);
    m_cartLayout->addWidget(box);
  }
}

void CreateInstallmentInvoiceScreen::redrawTotals() {
  const InstallmentTotals t = m_state.totals();
  const double values[] = {t.subtotal, t.vat, t.discount, t.shipping, t.total, t.paid, t.due};
  for (int i = 0; i < m_totals.size(); ++i) m_totals[i]->setText(money(values[i]));
  const QColor dueColor = t.due > 0 ? Palette::danger : Palette::text;
  m_totals[6]->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 900; background: transparent;")
                                 .arg(Palette::css(dueColor)));
}

void CreateInstallmentInvoiceScreen::redrawSchedule() {
  const double financed = m_state.totals().due;
  m_scheduleNone->setVisible(!(financed > 0));
  m_scheduleControls->setVisible(financed > 0);
  m_intervalCaption->setText(QStringLiteral("المدة (") + schedule::periodLabel(m_state.settings.type) + QLatin1Char(')'));
  m_firstDue->setText(m_state.settings.firstDueDate.isValid() ? schedule::fmtDate(m_state.settings.firstDueDate)
                                                              : QStringLiteral("تاريخ أول استحقاق"));
  instalui::clearLayout(m_scheduleLayout);
  if (m_state.rows.empty()) {
    m_scheduleLayout->addWidget(line(QStringLiteral("لم يتم توليد الأقساط بعد."), Palette::muted, 14, 600));
  }
  for (size_t i = 0; i < m_state.rows.size(); ++i) {
    const InstallmentRow& r = m_state.rows[i];
    QFrame* box = instalui::rowBox(QStringLiteral("installment_schedule_row"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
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
  m_save->setEnabled(!m_state.saving);
  m_save->setText(m_state.saving ? QStringLiteral("جارِ الحفظ...") : QStringLiteral("حفظ الفاتورة"));
}

void CreateInstallmentInvoiceScreen::moneyChanged() {
  redrawTotals();
  _rebuildSchedule();
}

// ---- steps ----------------------------------------------------------------------------------

QCoro::Task<> CreateInstallmentInvoiceScreen::_loadConfig() {
  QPointer<CreateInstallmentInvoiceScreen> self(this);
  m_state.loading = true;
  redrawLoading();
  std::optional<ProductAnswer> answer =
      co_await fetchProductAnswer(QStringLiteral("/v1/store/installments/config"), InstallmentConfig::kReading);
  if (!self) co_return;
  if (answer && envelope::statusS1(answer->answer)) {
    std::optional<InstallmentConfig> config = InstallmentConfig::fromAnswer(std::move(*answer));
    if (config) {
      m_session->ledger().numberLoaded(config->invoiceNo);
      m_state.applyConfig(std::move(*config), now());
      redrawLists();
    } else {
      showToast(this, QStringLiteral("خطأ اتصال بالسيرفر"), false);
    }
  } else if (answer) {
    showToast(this, envelope::refusalM1(answer->answer, QStringLiteral("فشل التحميل")), false);
  } else {
    showToast(this, QStringLiteral("خطأ اتصال بالسيرفر"), false);
  }
  m_state.loading = false;
  redrawLoading();
  redrawTotals();
  redrawSchedule();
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

void CreateInstallmentInvoiceScreen::_rebuildSchedule() {
  m_state.rebuildSchedule(now());
  redrawTotals();
  redrawSchedule();
}

void CreateInstallmentInvoiceScreen::_onPeriodTypeChanged(const QString& type) {
  m_state.settings.type = schedule::normalisedType(type);
  redrawSchedule();
  _rebuildSchedule();
}

QCoro::Task<> CreateInstallmentInvoiceScreen::_pickFirstDueDate() {
  QPointer<CreateInstallmentInvoiceScreen> self(this);
  const QDate initial = m_state.settings.firstDueDate.isValid() ? m_state.settings.firstDueDate.date()
                                                                : now().addDays(30).date();
  auto picking = pickDate(this, initial, QDate(2020, 1, 1), QDate(2100, 12, 31));
  const std::optional<QDate> picked = co_await picking;
  if (!self || !picked) co_return;
  m_state.settings.firstDueDate = QDateTime(*picked, QTime(0, 0));
  _rebuildSchedule();
}

QCoro::Task<> CreateInstallmentInvoiceScreen::_submit() {
  if (m_state.saving) co_return;
  QPointer<CreateInstallmentInvoiceScreen> self(this);
  // An interval that cannot make a schedule says why under its field.
  if (m_state.totals().due > 0 && !m_interval->validate()) co_return;
  if (const std::optional<QString> blocker = m_state.saveBlocker(now())) {
    redrawSchedule();
    showToast(this, *blocker, false);
    co_return;
  }
  redrawSchedule();
  m_session->begin();
  m_state.saving = true;
  redrawSaving();
  const QString invoices = QStringLiteral("/v1/store/installments/invoices");
  const QString number = m_state.invoiceNo.trimmed() == QLatin1String("-") ? QString() : m_state.invoiceNo;
  InvoicePost invoice{invoices, InstallmentInvoiceRequest::build(m_state), number, invoices};
  auto sending = m_session->post(std::move(invoice));
  const InvoicePostResult r = co_await sending;
  if (!self) co_return;
  if (r.ok())
    showToast(this, QStringLiteral("تم إنشاء فاتورة التقسيط ✅"));
  else if (r.outcome == InvoicePostResult::Outcome::Refused)
    showToast(this, envelope::refusalM1(r.answer->body(), QStringLiteral("فشل الإنشاء")), false);
  else if (r.answer)
    showToast(this, QStringLiteral("خطأ أثناء إنشاء الفاتورة"), false);
  m_state.saving = false;
  m_session->end();
  redrawSaving();
  if (r.ok()) {
    m_state.clearForm();
    syncFields();
    redrawCart();
    redrawTotals();
    redrawSchedule();
    _loadConfig();
  }
}
