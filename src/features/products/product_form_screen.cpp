/*
 * Builds the form that adds or edits a product with its stock batches, and the requests that save
 * it. loadRecord() fetches the choice lists first, then either offers an empty batch or reads the
 * product and lets fill() spread it over the fields. saveRequest() reads the same widgets back,
 * and writeOf() builds the same kind of request from a server record. Each batch is a StockRowCard
 * that only reports typed prices; the form recalculates it with the chosen VAT rate. After a
 * co_await the form may be gone, so its coroutines check a QPointer before touching members.
 */
#include "features/products/product_form_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "platform/date_picker.h"
#include "platform/image_picker.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QImageReader>
#include <QComboBox>
#include <algorithm>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QDate kFirstDay(2000, 1, 1);

// The latest day a batch date may take: ten thousand nine hundred and fifty days from now.
QDate lastDay() { return QDateTime::currentDateTime().addSecs(946080000).date(); }

// A date text as the server sends it: an ISO date, or an ISO date and time.
std::optional<QDate> parseYMD(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QDate d = QDate::fromString(t, Qt::ISODate);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate).date();
  // Unreadable text gives the same result as blank text, so the date field is simply left empty.
  return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QList<LookupItem> lookupItems(const QList<ChoiceItem>& items, bool withRate = false) {
  QList<LookupItem> out;
  for (const ChoiceItem& c : items) {
    // An entry without an id could not be chosen meaningfully.
    if (!c.id) continue;
    LookupItem item;
    item.id = c.id;
    // With a rate text of 15 the entry reads as its name followed by "(15%)".
    item.name = withRate ? c.name + QStringLiteral(" (") + c.rateText + QStringLiteral("%)") : c.name;
    item.rate = c.rate;
    out.append(item);
  }
  return out;
}

// Fields side by side while the width holds them, one under the other on a narrow window.
class AdaptiveRow final : public QWidget {
 public:
  AdaptiveRow() {
    m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(10);
    // The layout must not put size limits on the row; those come from minimumSizeHint() below.
    m_box->setSizeConstraint(QLayout::SetNoConstraint);
  }
  void add(QWidget* w, int stretch = 1) { m_box->addWidget(w, stretch); }
  void addStretch() { m_box->addStretch(1); }

  // Asks for the width of the widest single field only. The layout's own minimum would be the sum
  // of all widths while they stand side by side, and a parent honouring it could not make the row
  // narrow enough to turn. Two fields of 150 x 60 give 150 x 60 side by side and, with the spacing
  // of 10, 150 x 130 when stacked.
  QSize minimumSizeHint() const override {
    int widest = 0, tallest = 0, column = 0, items = 0;
    for (int i = 0; i < m_box->count(); ++i) {
      QLayoutItem* item = m_box->itemAt(i);
      // Hidden fields and the stretch both count as empty in Qt, so neither adds size or spacing.
      if (item->isEmpty()) continue;
      const QSize m = item->minimumSize();
      widest = std::max(widest, m.width());
      tallest = std::max(tallest, m.height());
      column += m.height();
      ++items;
    }
    const bool across = m_box->direction() == QBoxLayout::LeftToRight;
    return {widest, across ? tallest : column + m_box->spacing() * std::max(0, items - 1)};
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const QBoxLayout::Direction direction =
        width() >= acrossMinimum() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The choice depends on the width and the fields' minimum widths, not on the present
    // direction, so the new height cannot flip it back. updateGeometry() is needed because the
    // size hint differs between the two directions.
    if (m_box->direction() != direction) {
      m_box->setDirection(direction);
      updateGeometry();
    }
  }

 private:
  // The width below which the fields are stacked, counting each field as at least 150 wide. Fields
  // with minimum widths of 120 and 180 need 150 + 180 + 10 = 340.
  int acrossMinimum() const {
    int sum = 0, items = 0;
    for (int i = 0; i < m_box->count(); ++i) {
      QLayoutItem* item = m_box->itemAt(i);
      if (item->isEmpty() || item->spacerItem()) continue;
      sum += std::max(item->minimumSize().width(), 150);
      ++items;
    }
    return sum + m_box->spacing() * std::max(0, items - 1);
  }
  QBoxLayout* m_box;
};

// A null b leaves a stretch in its place, so side by side a lone field keeps to half the width and
// lines up with the pairs around it.
QWidget* pair(QWidget* a, QWidget* b) {
  auto* row = new AdaptiveRow;
  row->add(a);
  if (b) row->add(b);
  else row->addStretch();
  return row;
}

}  // namespace

// ----- one batch row -----------------------------------------------------------------------------

StockRowCard::StockRowCard(QWidget* parent) : QFrame(parent) {
  // The style sheet selects by this name. A bare QFrame selector would also reach child labels,
  // since QLabel is a QFrame, and draw a border around each.
  setObjectName(QStringLiteral("stockRow"));
  setStyleSheet(QStringLiteral("QFrame#stockRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);

  m_warehouse = new DropDownField(QStringLiteral("المستودع"));
  m_batch = new LabeledField(QStringLiteral("الدفعة"));
  m_remove = new QToolButton;
  m_remove->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  m_remove->setToolTip(QStringLiteral("حذف الدفعة"));
  m_remove->setAccessibleName(QStringLiteral("حذف الدفعة"));
  m_remove->setAutoRaise(true);
  m_remove->setIconSize(QSize(22, 22));
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  first->addWidget(pair(m_warehouse, m_batch), 1);
  first->addWidget(m_remove, 0, Qt::AlignBottom);
  column->addLayout(first);

  const auto number = [](const QString& label) { return new NumberField(label); };
  m_qty = number(QStringLiteral("الكمية"));
  m_exclusive = number(QStringLiteral("شراء (غير شامل)"));
  m_inclusive = number(QStringLiteral("شراء (شامل)"));
  m_profit = number(QStringLiteral("ربح %"));
  m_sale = number(QStringLiteral("سعر البيع"));
  m_wholesale = number(QStringLiteral("الجملة"));
  m_dealer = number(QStringLiteral("سعر التاجر"));
  m_mfg = new DateField(QStringLiteral("تاريخ التصنيع"),
                        [this](QWidget* c, QDate initial) { return pickMfg(c, initial); });
  m_expire = new DateField(QStringLiteral("تاريخ الانتهاء"),
                           [this](QWidget* c, QDate initial) { return pickExpire(c, initial); });
  column->addWidget(pair(m_qty, m_exclusive));
  column->addWidget(pair(m_inclusive, m_profit));
  column->addWidget(pair(m_sale, m_wholesale));
  column->addWidget(pair(m_dealer, m_mfg));
  column->addWidget(pair(m_expire, nullptr));

  // Only what the user types derives; a loaded row shows its stored prices.
  connect(m_exclusive->edit(), &QLineEdit::textEdited, this, &StockRowCard::priceInputEdited);
  connect(m_profit->edit(), &QLineEdit::textEdited, this, &StockRowCard::priceInputEdited);
  connect(m_remove, &QToolButton::clicked, this, &StockRowCard::removeRequested);
}

QCoro::Task<std::optional<QDate>> StockRowCard::pickMfg(QWidget* context, QDate initial) {
  QPointer<StockRowCard> self(this);
  const std::optional<QDate> picked = co_await pickDate(context, initial, kFirstDay, lastDay());
  // The card may have been removed while the picker was open. The picked date is still returned,
  // but no field is touched.
  if (!self) co_return picked;
  // Picked or not: an expiry before the manufacturing date goes.
  const std::optional<QDate> mfg = picked ? picked : m_mfg->date();
  // A date just picked outranks the one the field still holds. The comparison is strict, so an
  // expiry on the manufacturing day itself stays.
  if (mfg && m_expire->date() && *m_expire->date() < *mfg) m_expire->setDate(std::nullopt);
  co_return picked;
}

QCoro::Task<std::optional<QDate>> StockRowCard::pickExpire(QWidget* context, QDate initial) {
  // The picker starts at the manufacturing date, so an earlier expiry is not on offer. No member
  // is used after the wait, so no check that the card still exists is needed.
  const QDate first = m_mfg->date().value_or(kFirstDay);
  co_return co_await pickDate(context, initial, first, lastDay());
}

// Finds the input for a batch key as the server names it. The warehouse and the two dates have no
// entry here, so callers must expect nullptr for them and for unknown keys.
LabeledField* StockRowCard::field(const QString& key) const {
  if (key == QLatin1String("batch_no")) return m_batch;
  if (key == QLatin1String("productStock")) return m_qty;
  if (key == QLatin1String("exclusive_price")) return m_exclusive;
  if (key == QLatin1String("inclusive_price")) return m_inclusive;
  if (key == QLatin1String("profit_percent")) return m_profit;
  if (key == QLatin1String("productSalePrice")) return m_sale;
  if (key == QLatin1String("productWholeSalePrice")) return m_wholesale;
  if (key == QLatin1String("productDealerPrice")) return m_dealer;
  return nullptr;
}

void StockRowCard::setWarehouses(const QList<ChoiceItem>& items) { m_warehouse->setItems(lookupItems(items)); }

void StockRowCard::setValues(const StockRowValues& v) {
  m_warehouse->setCurrentId(v.warehouseId);
  m_batch->setText(v.batchNo);
  m_qty->setText(v.quantity);
  m_exclusive->setText(v.exclusivePrice);
  m_inclusive->setText(v.inclusivePrice);
  m_profit->setText(v.profitPercent);
  m_sale->setText(v.salePrice);
  m_wholesale->setText(v.wholesalePrice);
  m_dealer->setText(v.dealerPrice);
  m_mfg->setDate(parseYMD(v.mfgDate));
  m_expire->setDate(parseYMD(v.expireDate));
  // The id has no widget. It is kept beside the fields so that values() can hand it back with the
  // batch it came from.
  m_serverId = v.serverId;
}

// Brings both dates to yyyy-MM-dd, which drops a time part, and empties a date that cannot be
// read, since setValues() would leave that field without a date too. The other values pass
// unchanged. writeOf() uses this to describe a server batch the way a card shows it.
StockRowValues StockRowCard::asShown(StockRowValues values) {
  const auto shown = [](const QString& text) {
    const std::optional<QDate> date = parseYMD(text);
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
  };
  values.mfgDate = shown(values.mfgDate);
  values.expireDate = shown(values.expireDate);
  return values;
}

StockRowValues StockRowCard::values() const {
  StockRowValues v;
  v.warehouseId = m_warehouse->currentId();
  v.batchNo = m_batch->text();
  v.quantity = m_qty->text();
  v.exclusivePrice = m_exclusive->text();
  v.inclusivePrice = m_inclusive->text();
  v.profitPercent = m_profit->text();
  v.salePrice = m_sale->text();
  v.wholesalePrice = m_wholesale->text();
  v.dealerPrice = m_dealer->text();
  v.mfgDate = m_mfg->text();
  v.expireDate = m_expire->text();
  v.serverId = m_serverId;
  return v;
}

// Writes only the four derived prices and leaves the two inputs as typed. Text set from code does
// not make a QLineEdit emit textEdited, so this cannot set itself off again. Prices typed by hand
// into the derived fields are replaced the next time an input or the VAT choice changes.
void StockRowCard::recalculate(double vatRate) {
  const DerivedPrices d = derivePrices(m_exclusive->text(), m_profit->text(), vatRate);
  m_inclusive->setText(d.inclusivePrice);
  m_sale->setText(d.salePrice);
  m_wholesale->setText(d.wholesalePrice);
  m_dealer->setText(d.dealerPrice);
}

bool StockRowCard::validate() {
  bool ok = true;
  // validate() stands before "&& ok" so that each field is checked even after one has failed; the
  // other way round, the first failure would skip the rest.
  for (NumberField* f : {m_qty, m_exclusive, m_inclusive, m_profit, m_sale, m_wholesale, m_dealer}) ok = f->validate() && ok;
  return ok;
}

// One of the two inputs is enough. The form asks this before a changed VAT rate recalculates a
// row, so a row with neither input keeps the prices it shows.
bool StockRowCard::hasPriceInput() const {
  return !m_exclusive->text().trimmed().isEmpty() || !m_profit->text().trimmed().isEmpty();
}

// ----- the form ----------------------------------------------------------------------------------

namespace {
kit::FormTexts productFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل المنتج") : QStringLiteral("إضافة منتج");
  t.save = QStringLiteral("حفظ المنتج");
  t.saveIcon = QStringLiteral("save");
  t.notices = {.done = QStringLiteral("تم الحفظ"), .refused = QStringLiteral("فشل الحفظ"),
               .failed = QStringLiteral("فشل الحفظ"), .doneFromMessage = true,
               .failedFromErrors = true, .refusal = kit::Refusal::Message};
  t.loadFailed = QStringLiteral("تعذر تحميل المنتج");
  return t;
}
}  // namespace

// Only builds the widgets; the lists and the product arrive later through loadRecord(). An id
// means the form edits that product, no id means it adds a new one.
ProductFormScreen::ProductFormScreen(std::optional<qint64> id, QWidget* parent)
    : FormHost(Shown::Page, productFormTexts(id.has_value()), parent), m_id(id) {
  setObjectName(QStringLiteral("productForm"));
  // The base emits `closed` from its destructor too, after this class is gone: the lambda holds the
  // flag itself, never `this`.
  connect(this, &FormHost::closed, this, [closed = m_closed] { *closed = true; });

  // 1. Pictures.
  auto* pictures = new QVBoxLayout;
  pictures->setSpacing(10);
  auto* pick = new QPushButton(appIcon(QStringLiteral("photo_camera"), Palette::primary), QStringLiteral("اختيار صور متعددة"));
  pick->setObjectName(QStringLiteral("pickPictures"));
  pick->setCursor(Qt::PointingHandCursor);
  pick->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                     " border-radius: 10px; padding: 9px 14px; font-weight: 700; }")
                          .arg(Palette::css(Palette::primary)));
  connect(pick, &QPushButton::clicked, this, [this] { _pickImages(); });
  pictures->addWidget(pick, 0, Qt::AlignLeft);
  m_noPictures = plainLabel(QStringLiteral("لا توجد صور مختارة"));
  m_noPictures->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  pictures->addWidget(m_noPictures);
  auto* stripScroll = new QScrollArea;
  stripScroll->setObjectName(QStringLiteral("pictureStrip"));
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setWidgetResizable(true);
  stripScroll->setFixedHeight(104);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pictureStrip = new QWidget;
  m_pictureRow = new QHBoxLayout(m_pictureStrip);
  m_pictureRow->setContentsMargins(0, 0, 0, 0);
  m_pictureRow->setSpacing(8);
  stripScroll->setWidget(m_pictureStrip);
  pictures->addWidget(stripScroll);
  fields()->addWidget(_compactCard(QStringLiteral("صور المنتج"), nullptr, pictures));

  // 2. Details.
  auto* info = new QVBoxLayout;
  info->setSpacing(10);
  m_name = new LabeledField(QStringLiteral("اسم المنتج"));
  m_name->setValidator(&LabeledField::required);
  info->addWidget(m_name);
  // Each drop-down is filed under its server key, as object name, in m_choices and with
  // serverField(). The rest of the class fetches these fields from m_choices and uses the pointer
  // directly, so a key looked up there must have been created through this lambda.
  const auto choice = [this](const QString& key, const QString& label) {
    auto* field = new DropDownField(label);
    field->setObjectName(key);
    m_choices.insert(key, field);
    serverField(key, field);
    return field;
  };
  info->addWidget(choice(QStringLiteral("category_id"), QStringLiteral("التصنيف")));
  info->addWidget(pair(choice(QStringLiteral("unit_id"), QStringLiteral("الوحدة")),
                       choice(QStringLiteral("brand_id"), QStringLiteral("العلامة"))));
  info->addWidget(pair(choice(QStringLiteral("model_id"), QStringLiteral("الموديل")),
                       choice(QStringLiteral("rack_id"), QStringLiteral("الرف"))));
  info->addWidget(choice(QStringLiteral("shelf_id"), QStringLiteral("الرف الداخلي")));
  m_code = new LabeledField(QStringLiteral("كود المنتج"));
  info->addWidget(m_code);
  fields()->addWidget(_compactCard(QStringLiteral("معلومات المنتج"), nullptr, info));

  // 3. Description.
  auto* description = new QVBoxLayout;
  m_description = new QPlainTextEdit;
  m_description->setObjectName(QStringLiteral("description"));
  m_description->setPlaceholderText(QStringLiteral("اكتب وصفاً دقيقاً للمنتج"));
  m_description->setAccessibleName(m_description->placeholderText());
  m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 20);
  description->addWidget(m_description);
  fields()->addWidget(_compactCard(QStringLiteral("وصف المنتج"), nullptr, description));

  // 4. Flags.
  auto* flags = new QHBoxLayout;
  flags->setSpacing(10);
  const QStringList flagLabels{QStringLiteral("عرض"), QStringLiteral("شائع"), QStringLiteral("مميز")};
  // The position carries the meaning: 0 is offer, 1 popular, 2 featured. fill() and saveRequest()
  // address the switches by these numbers, so the labels must keep this order.
  for (int i = 0; i < 3; ++i) {
    m_flags[i] = new ToggleSwitch(flagLabels[i]);
    flags->addWidget(m_flags[i], 1);
  }
  fields()->addWidget(_compactCard(QStringLiteral("حالات المنتج"), nullptr, flags));

  // 5. VAT and the stock alert.
  auto* vat = new QVBoxLayout;
  vat->setSpacing(10);
  DropDownField* vatChoice = choice(QStringLiteral("vat_id"), QStringLiteral("الضريبة"));
  auto* typeHost = new QWidget;
  auto* typeColumn = new QVBoxLayout(typeHost);
  typeColumn->setContentsMargins(0, 0, 0, 0);
  typeColumn->setSpacing(4);
  QLabel* typeLabel = plainLabel(QStringLiteral("نوع الضريبة"));
  typeLabel->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(Palette::css(Palette::text)));
  typeColumn->addWidget(typeLabel);
  m_vatType = new QComboBox;
  m_vatType->setObjectName(QStringLiteral("vat_type"));
  // The item data is the value sent on saving, while fill() selects by position and expects
  // "inclusive" at index 1. Reordering these items means changing fill() as well.
  m_vatType->addItem(QStringLiteral("غير شامل"), QStringLiteral("exclusive"));
  m_vatType->addItem(QStringLiteral("شامل"), QStringLiteral("inclusive"));
  m_vatType->setMinimumHeight(40);
  typeColumn->addWidget(m_vatType);
  typeColumn->addStretch(1);
  vat->addWidget(pair(vatChoice, typeHost));
  m_alert = new NumberField(QStringLiteral("حد التنبيه للمخزون"), LabeledField::Fill::White);
  m_alert->setRule(kAlertRule);
  vat->addWidget(m_alert);
  fields()->addWidget(_compactCard(QStringLiteral("الضريبة والتنبيه"), nullptr, vat));
  // A new rate re-derives every row the user has priced.
  connect(vatChoice, &DropDownField::picked, this, [this] {
    const double rate = _getVatRate();
    for (StockRowCard* row : m_rows)
      if (row->hasPriceInput()) row->recalculate(rate);
  });

  // 6. Stock batches.
  auto* stocks = new QVBoxLayout;
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(10);
  stocks->addLayout(m_rowsColumn);
  auto* add = new QPushButton(appIcon(QStringLiteral("add"), Palette::primary), QStringLiteral("إضافة دفعة"));
  add->setObjectName(QStringLiteral("addStockRow"));
  add->setCursor(Qt::PointingHandCursor);
  add->setProperty("kind", "text");  // primary text on no fill: the theme's text button
  connect(add, &QPushButton::clicked, this, [this] { _addStockRow(); });
  fields()->addWidget(_compactCard(QStringLiteral("دفعات المخزون"), add, stocks));
  // With no pictures yet, this hides the strip and leaves the note that nothing is selected.
  redrawPictures();
  serverField(QStringLiteral("productName"), m_name);
  serverField(QStringLiteral("productCode"), m_code);
  serverField(QStringLiteral("alert_qty"), m_alert);
  rowsByPosition(QStringLiteral("stocks"), QStringLiteral("تغيّرت دفعات المخزون على الخادم منذ فتح النموذج، فلم يُرسل شيء. "
                                                          "أغلق النموذج وافتحه من جديد لترى الدفعات كما هي الآن."));
}

QWidget* ProductFormScreen::_compactCard(const QString& title, QWidget* trailing, QLayout* content) {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  QLabel* heading = plainLabel(title);
  heading->setFont(TextStyle::titleMedium());
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
  head->addWidget(heading, 1);
  // The trailing widget shares the heading's line, as the button for adding a batch does. Null
  // means the heading has that line to itself.
  if (trailing) head->addWidget(trailing);
  column->addLayout(head);
  column->addLayout(content);
  return glassCard(column);
}

DropDownField* ProductFormScreen::choice(const QString& key) const { return m_choices.value(key); }

double ProductFormScreen::_getVatRate() const { return m_lists.vatRate(m_choices.value(QStringLiteral("vat_id"))->currentId()); }

// Puts m_lists into the drop-downs of the form and of each batch row. The chosen id is read before
// the items are replaced and set again afterwards, so that loading the lists does not cost the
// user a choice already made.
void ProductFormScreen::applyLists() {
  const auto set = [this](const char* key, const QList<ChoiceItem>& items, bool rate = false) {
    DropDownField* field = m_choices.value(QString::fromLatin1(key));
    const std::optional<qint64> id = field->currentId();
    field->setItems(lookupItems(items, rate));
    field->setCurrentId(id);
  };
  set("category_id", m_lists.categories);
  set("brand_id", m_lists.brands);
  set("unit_id", m_lists.units);
  set("model_id", m_lists.models);
  set("rack_id", m_lists.racks);
  set("shelf_id", m_lists.shelves);
  set("vat_id", m_lists.vats, true);
  for (StockRowCard* row : m_rows) {
    const std::optional<qint64> id = row->warehouse()->currentId();
    row->setWarehouses(m_lists.warehouses);
    row->warehouse()->setCurrentId(id);
  }
}

// The lists must come first, because new batch rows take their warehouses, and recalculation its
// VAT rate, from m_lists. A failed list load only shows a message: a new product still opens and
// the result is true, while an edit goes on to read the product and returns that outcome.
QCoro::Task<bool> ProductFormScreen::loadRecord() {
  QPointer<ProductFormScreen> self(this);
  co_await _loadDropdowns();
  if (!self) co_return false;
  if (!m_id) {
    // Rows that are already there stay, so loading again does not add another empty batch.
    if (m_rows.isEmpty()) _addStockRow();
    co_return true;
  }
  co_return co_await _loadProduct();
}

QCoro::Task<> ProductFormScreen::_loadDropdowns() {
  QPointer<ProductFormScreen> self(this);
  const ApiResult result = co_await ApiClient::getClient()->get(collections::dropdowns());
  if (!self) co_return;
  const Json& data = json::at(result.body(), "data");
  if (!result.ok() || !data.is_object()) {
    showToast(this, QStringLiteral("فشل تحميل القوائم"), false);
    // m_lists and the drop-downs keep what they had before the failed load.
    co_return;
  }
  m_lists = CatalogueDropdowns::from(data);
  applyLists();
}

// Needs m_id to be set, which loadRecord() checks. A 404 is reported to kit::sawRecord() as no
// record and a good answer as the record itself. Other failures say nothing about the product, so
// nothing is reported for them. Each failure shows a message and returns false before fill() can
// change a field.
QCoro::Task<bool> ProductFormScreen::_loadProduct() {
  QPointer<ProductFormScreen> self(this);
  const QString path = collections::products() + QLatin1Char('/') + numtext::integer(*m_id);
  const ApiResult result = co_await ApiClient::getClient()->get(path);
  if (!self) co_return false;
  // What the server holds settles an earlier save of this product whose answer never came.
  if (!result.ok() && result.error().hasAnswer() && result.error().status == 404) kit::sawRecord(path, nullptr);
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ في تحميل المنتج"), false);
    co_return false;
  }
  // Without the product in the answer there is nothing to edit: saving blanks would wipe it.
  if (!envelope::statusTrue(result.body()) || !json::at(result.body(), "data").is_object()) {
    showToast(this, QStringLiteral("تعذر تحميل المنتج"), false);
    co_return false;
  }
  kit::sawRecord(path, &json::at(result.body(), "data"));
  fill(ProductDetail::from(json::at(result.body(), "data")));
  showsRecord(json::at(result.body(), "data"));
  co_return true;
}

// Overwrites all the fields with the product's values and replaces the batch rows. Pictures are
// not part of it, so the user's selection stays. Batch prices are shown as stored and are not
// derived again.
void ProductFormScreen::fill(const ProductDetail& d) {
  m_name->setText(d.name);
  m_code->setText(d.code);
  m_description->setPlainText(d.description);
  m_alert->setText(d.alertQty);
  m_choices.value(QStringLiteral("category_id"))->setCurrentId(d.categoryId);
  m_choices.value(QStringLiteral("brand_id"))->setCurrentId(d.brandId);
  m_choices.value(QStringLiteral("unit_id"))->setCurrentId(d.unitId);
  m_choices.value(QStringLiteral("model_id"))->setCurrentId(d.modelId);
  m_choices.value(QStringLiteral("rack_id"))->setCurrentId(d.rackId);
  m_choices.value(QStringLiteral("shelf_id"))->setCurrentId(d.shelfId);
  m_choices.value(QStringLiteral("vat_id"))->setCurrentId(d.vatId);
  m_vatType->setCurrentIndex(d.vatType == QLatin1String("inclusive") ? 1 : 0);
  m_flags[0]->setChecked(d.isOffer);
  m_flags[1]->setChecked(d.isPopular);
  m_flags[2]->setChecked(d.isFeatured);
  while (!m_rows.isEmpty()) delete m_rows.takeLast();
  // The server's order is kept, because batches are addressed by position, as in stocks[0].
  for (const StockRowValues& row : d.stocks) _addStockRow(row);
  // A product without batches still gets one empty row to type into. _removeStockRow() likewise
  // refuses to take the last one, so the list does not become empty again.
  if (m_rows.isEmpty()) _addStockRow();
}

void ProductFormScreen::_addStockRow(const StockRowValues& values) {
  auto* row = new StockRowCard;
  row->setWarehouses(m_lists.warehouses);
  row->setValues(values);
  connect(row, &StockRowCard::priceInputEdited, this, [this, row] { row->recalculate(_getVatRate()); });
  // The position is looked up at the moment of the click. An index captured here would be wrong as
  // soon as an earlier row was removed.
  connect(row, &StockRowCard::removeRequested, this, [this, row] { _removeStockRow(int(m_rows.indexOf(row))); });
  m_rows.append(row);
  m_rowsColumn->addWidget(row);
}

void ProductFormScreen::_removeStockRow(int index) {
  // indexOf() gives -1 for a row that is no longer in the list, for instance one already removed
  // and waiting to be deleted, and such a request is ignored.
  if (index < 0 || index >= m_rows.size()) return;
  if (m_rows.size() == 1) {
    showToast(this, QStringLiteral("يجب وجود دفعة واحدة على الأقل"), false);
    return;
  }
  StockRowCard* row = m_rows.takeAt(index);
  // The call comes from a signal of the row's own button, so deleting the row at once would
  // destroy it while that signal is still being handled. deleteLater() waits for the event loop,
  // and hiding the row makes it vanish right away.
  row->hide();
  row->deleteLater();
}

QCoro::Task<> ProductFormScreen::_pickImages() {
  QPointer<ProductFormScreen> self(this);
  const QStringList chosen = co_await ImagePicker::instance().pickMultipleFromGallery(this, 90);
  // Closing the picker without a choice keeps the pictures selected before.
  if (!self || chosen.isEmpty()) co_return;
  // Read by their content, not their names: what cannot be shown is not sent as a picture.
  QStringList picked;
  for (const QString& file : chosen)
    if (QImageReader(file).canRead()) picked << file;
  if (picked.size() < chosen.size())
    showToast(this, chosen.size() == 1 ? QStringLiteral("الملف المختار ليس صورة") : QStringLiteral("بعض الملفات المختارة ليست صوراً ولم تُضف"),
              false);
  // When none of the chosen files can be read, the earlier selection stays as well; only readable
  // pictures replace it.
  if (picked.isEmpty()) co_return;
  m_pictures = picked;  // a new pick replaces the selection
  redrawPictures();
}

// Selected pictures count as unsaved work even when the base class finds nothing to hold the user
// back. Any other answer of the base is passed on unchanged, and once the form has closed,
// pictures no longer matter.
Held ProductFormScreen::leaveState() const {
  const Held held = FormHost::leaveState();
  return held == Held::Nothing && !*m_closed && !m_pictures.isEmpty() ? Held::Work : held;
}

void ProductFormScreen::redrawPictures() {
  while (QLayoutItem* item = m_pictureRow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  m_noPictures->setVisible(m_pictures.isEmpty());
  // The scroll area puts the strip inside its viewport, so the strip's parent is the viewport and
  // the parent of that is the scroll area. Hiding the area, and not just the strip, also gives
  // back its fixed height.
  m_pictureStrip->parentWidget()->parentWidget()->setVisible(!m_pictures.isEmpty());
  for (int i = 0; i < m_pictures.size(); ++i) {
    auto* thumb = new QLabel;
    thumb->setObjectName(QStringLiteral("pictureThumb"));
    thumb->setFixedSize(92, 92);
    const QImage image(m_pictures[i]);
    // Scaling covers the square and the crop keeps the top left part: a 400 x 200 picture becomes
    // 184 x 92, of which the left 92 columns remain. A picture that cannot be loaded gives an
    // empty thumbnail that can still be removed.
    thumb->setPixmap(QPixmap::fromImage(
        image.isNull() ? QImage() : image.scaled(92, 92, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                        .copy(0, 0, 92, 92)));
    thumb->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 10px;").arg(Palette::css(Palette::border)));
    auto* close = new QToolButton(thumb);
    close->setObjectName(QStringLiteral("removePicture"));
    close->setIcon(appIcon(QStringLiteral("close"), Qt::white));
    close->setIconSize(QSize(12, 12));
    close->setToolTip(QStringLiteral("إزالة"));
    close->setFixedSize(22, 22);
    close->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 11px; }")
                             .arg(Palette::css(Palette::danger)));
    close->move(92 - 24, 2);  // top right corner
    const QString file = m_pictures[i];
    connect(close, &QToolButton::clicked, this, [this, file] {
      m_pictures.removeOne(file);
      redrawPictures();
    });
    m_pictureRow->addWidget(thumb);
  }
  // The stretch collects the free width so that the thumbnails stay together at the start. It is
  // taken out with the other items on the next redraw, so stretches do not pile up.
  m_pictureRow->addStretch(1);
}

// Covers the name, the alert limit and each batch's numbers, all checked even after a failure. The
// drop-downs, code, description and dates are not checked here.
bool ProductFormScreen::validate() {
  bool ok = m_name->validate();
  ok = m_alert->validate() && ok;
  for (StockRowCard* row : m_rows) ok = row->validate() && ok;
  return ok;
}

// Collects the fields as typed, without checking them; that is the task of validate(). What is
// read here must match what writeOf() takes from a record, so a field added to one belongs in the
// other.
std::optional<ApiRequest> ProductFormScreen::saveRequest() {
  ProductWrite w;
  w.name = m_name->text();
  w.code = m_code->text();
  w.description = m_description->toPlainText();
  w.alertQty = m_alert->text();
  w.categoryId = m_choices.value(QStringLiteral("category_id"))->currentId();
  w.brandId = m_choices.value(QStringLiteral("brand_id"))->currentId();
  w.unitId = m_choices.value(QStringLiteral("unit_id"))->currentId();
  w.modelId = m_choices.value(QStringLiteral("model_id"))->currentId();
  w.rackId = m_choices.value(QStringLiteral("rack_id"))->currentId();
  w.shelfId = m_choices.value(QStringLiteral("shelf_id"))->currentId();
  w.vatId = m_choices.value(QStringLiteral("vat_id"))->currentId();
  w.vatType = m_vatType->currentData().toString();
  w.isOffer = m_flags[0]->isChecked();
  w.isPopular = m_flags[1]->isChecked();
  w.isFeatured = m_flags[2]->isChecked();
  // The empty row the form adds for typing is no batch: a product without batches keeps its prices.
  for (StockRowCard* row : m_rows)
    if (const StockRowValues values = row->values(); !values.blank()) w.stocks.append(values);
  w.pictures = m_pictures;
  // Counts the batches that are sent, not the rows on screen. Of three rows with one blank, two
  // batches remain, registered as stocks[0] and stocks[1].
  proveBatches(int(w.stocks.size()));
  return requestWith(w.body());
}

// Shared by saveRequest() and writeOf(), so a body made from a server record gets the same method
// and path as one made from the fields. With id 7 the path is the products path followed by "/7";
// without an id it is the products path itself.
ApiRequest ProductFormScreen::requestWith(MultipartForm body) const {
  ApiRequest request;
  request.method = "POST";
  // An edit is a plain POST to the product's path, with no method override.
  request.path = m_id ? collections::products() + QLatin1Char('/') + numtext::integer(*m_id) : collections::products();
  request.form = std::move(body);
  return request;
}

ApiRequest ProductFormScreen::writeOf(const Json& record) {
  // What the form shows of a product, read as fill() reads it, written as saveRequest() writes it:
  // a VAT type it does not offer is "exclusive", an empty alert 0, and the empty row the form adds
  // for typing is no batch.
  ProductWrite w;
  // Copies only the ProductValues part of the detail; whatever ProductWrite adds of its own keeps
  // its defaults.
  static_cast<ProductValues&>(w) = ProductDetail::from(record);
  // The batches just copied are dropped and added again one at a time, so that blank ones are left
  // out and dates take the form a card shows.
  w.stocks.clear();
  for (const StockRowValues& row : ProductDetail::from(record).stocks)
    if (!row.blank()) w.stocks.append(StockRowCard::asShown(row));
  // The batches the server holds now may be more than the form shows: each is read back as an amount.
  proveBatches(int(w.stocks.size()));
  return requestWith(w.body());
}

// Here count is the number of batches in the request. For two batches this registers 14 amount
// keys, from stocks[0][productStock] to stocks[1][productDealerPrice], and two read-back rules. A
// new numeric batch field needs its key in this list too.
void ProductFormScreen::proveBatches(int count) {
  // A batch's quantity and prices are amounts, whatever text form the server gives them back in.
  for (int i = 0; i < count; ++i)
    for (const char* key : {"productStock", "exclusive_price", "inclusive_price", "profit_percent", "productSalePrice",
                            "productWholeSalePrice", "productDealerPrice"})
      sendsAs(QStringLiteral("stocks[%1][%2]").arg(i).arg(QLatin1String(key)), ValueKind::Amount);
  // A batch's purchase price may come back as `productPurchasePrice` when `exclusive_price` is absent.
  for (int i = 0; i < count; ++i)
    readsBack(QStringLiteral("stocks[%1][exclusive_price]").arg(i), [i](const Json& record) -> std::optional<Json> {
      // The record's batch is taken from the position it was sent at. The index is captured by
      // value because the rule is handed over to be used with a record later, when the loop
      // variable is gone.
      const Json& batch = json::at(json::at(record, "stocks"), std::size_t(i));
      if (!batch.is_object()) return std::nullopt;
      for (const char* key : {"exclusive_price", "productPurchasePrice"})
        if (!json::at(batch, key).is_null()) return json::at(batch, key);
      // No value is reported when the batch has neither key, which keeps a missing price apart
      // from a price of 0.
      return std::nullopt;
    });
}

// The search uses the name from the request that was sent and not the text in m_name, which may
// have been edited since.
kit::FormHost::SavedList ProductFormScreen::savedList(const ApiRequest& sent) const {
  // The catalogue is paged and may be large: the rows that could be this product are those the
  // server finds by its name. An edit is proven by the product's own read, which shows every value
  // the save sends (its unit, its batches' prices), not by a row of the list.
  return searched(collections::products(), {{QStringLiteral("q"), kit::sentText(sent, QStringLiteral("productName"))}},
                  collections::products());
}
