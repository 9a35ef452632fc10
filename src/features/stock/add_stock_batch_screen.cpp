#include "features/stock/add_stock_batch_screen.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/stock/stock_widgets.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <cmath>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace stockui;

namespace {
kit::FormTexts addStockBatchFormTexts() {
  kit::FormTexts t;
  t.title = QStringLiteral("إضافة دفعة جديدة");
  t.save = QStringLiteral("إضافة الدفعة");
  t.saveIcon = QStringLiteral("add");
  t.notices.done = QStringLiteral("تمت إضافة الدفعة بنجاح");
  t.notices.refused = QStringLiteral("خطأ في الإضافة");
  t.notices.failed = QStringLiteral("حدث خطأ أثناء الإضافة");
  t.loadFailed = QStringLiteral("فشل تحميل المستودعات");
  return t;
}

// A batch as the user knows it: its number (the server's own when none was typed), warehouse and
// quantity ("الدفعة B-7 في المستودع الرئيسي، الكمية 5").
QString batchInWords(const QString& number, const QString& warehouse, double quantity) {
  QString text = number.trimmed().isEmpty() ? QStringLiteral("دفعة") : QStringLiteral("الدفعة ") + number.trimmed();
  if (!warehouse.trimmed().isEmpty()) text += QStringLiteral(" في ") + warehouse.trimmed();
  const QString amount = quantity == std::floor(quantity) && std::abs(quantity) < 1e15 ? numtext::integer(qint64(quantity))
                                                                                        : numtext::decimal(quantity);
  return text + QStringLiteral("، الكمية ") + amount;
}

// Side by side on a wide form, one under the other on a narrow one.
QHBoxLayout* addStockBatchPair() {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  return row;
}
}  // namespace

AddStockBatchScreen::AddStockBatchScreen(qint64 productId, QWidget* parent)
    : FormHost(Shown::Page, addStockBatchFormTexts(), parent), m_productId(productId) {
  setObjectName(QStringLiteral("AddStockBatchScreen"));
  if (AppBar* bar = appBar()) {
    bar->addRefreshAction();
    connect(bar, &AppBar::refreshRequested, this, [this] { loadDropdowns(); });
  }

  // The hint card.
  auto* hint = new QHBoxLayout;
  hint->setSpacing(10);
  auto* glyph = new QLabel;
  glyph->setPixmap(appIconPixmap(QStringLiteral("add"), 22, Palette::primary));
  hint->addWidget(glyph, 0, Qt::AlignTop);
  auto* hintText = plainLabel(QStringLiteral("أضف دفعة مخزون جديدة وحدد المستودع والكمية. يمكن تحديث الأسعار اختيارياً."));
  hintText->setWordWrap(true);
  hintText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(Palette::css(Palette::text)));
  hint->addWidget(hintText, 1);
  fields()->addWidget(glassCard(hint));

  // The batch.
  auto* batch = new QWidget;
  auto* col = new QVBoxLayout(batch);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  m_warehouse = new DropDownField(QStringLiteral("المستودع"), QStringLiteral("اختر مستودع..."));
  col->addWidget(m_warehouse);
  m_batchNo = addField(col, QStringLiteral("رقم الدفعة"));
  m_quantity = addNumber(col, QStringLiteral("الكمية"));
  m_purchase = addNumber(col, QStringLiteral("سعر الشراء"));
  auto* dates = addStockBatchPair();
  m_mfg = addField(dates, QStringLiteral("تاريخ الإنتاج"));
  m_expire = addField(dates, QStringLiteral("تاريخ الانتهاء"));
  m_mfg->edit()->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
  m_expire->edit()->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
  col->addLayout(dates);
  // The note takes three lines.
  auto* noteCaption = plainLabel(QStringLiteral("ملاحظات"));
  noteCaption->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::text)));
  col->addWidget(noteCaption);
  m_note = new QPlainTextEdit;
  m_note->setObjectName(QStringLiteral("noteField"));
  m_note->setAccessibleName(QStringLiteral("ملاحظات"));
  m_note->setTabChangesFocus(true);
  m_note->setFixedHeight(QFontMetrics(m_note->font()).lineSpacing() * 3 + 20);
  col->addWidget(m_note);
  fields()->addWidget(sectionCard(QStringLiteral("بيانات الدفعة"), QStringLiteral("inventory"), batch));

  // The prices: the switch only decides `update_prices`; what is typed below always goes.
  auto* prices = new QWidget;
  auto* pcol = new QVBoxLayout(prices);
  pcol->setContentsMargins(0, 0, 0, 0);
  pcol->setSpacing(8);
  m_updatePrices = new SwitchRow(QStringLiteral("تحديث أسعار المنتج"),
                                 QStringLiteral("فعّل هذا الخيار إذا تريد تعديل أسعار البيع/الجملة/التاجر."));
  m_updatePrices->setObjectName(QStringLiteral("updatePricesRow"));
  pcol->addWidget(m_updatePrices);
  m_pricesPanel = new QWidget;
  m_pricesPanel->setObjectName(QStringLiteral("pricesPanel"));
  auto* panel = new QVBoxLayout(m_pricesPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(8);
  auto* first = addStockBatchPair();
  m_sale = addNumber(first, QStringLiteral("سعر البيع"));
  m_wholesale = addNumber(first, QStringLiteral("سعر الجملة"));
  panel->addLayout(first);
  auto* second = addStockBatchPair();
  m_dealer = addNumber(second, QStringLiteral("سعر التاجر"));
  m_profit = addNumber(second, QStringLiteral("نسبة الربح % (اختياري)"));
  panel->addLayout(second);
  m_pricesPanel->hide();
  pcol->addWidget(m_pricesPanel);
  connect(m_updatePrices, &SwitchRow::toggled, this, [this](bool on) {
    // The rows fade in (220 ms) and go at once; what was typed in them stays.
    m_pricesPanel->setVisible(on);
    if (!on) return;
    auto* effect = new QGraphicsOpacityEffect(m_pricesPanel);
    m_pricesPanel->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", m_pricesPanel);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, m_pricesPanel, [panel = m_pricesPanel] { panel->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  });
  fields()->addWidget(sectionCard(QStringLiteral("الأسعار"), QStringLiteral("payments"), prices));

  // The batch travels under `stock`: the server names its fields "stock.<key>".
  const QList<QPair<const char*, QWidget*>> batchFields{
      {"warehouse_id", m_warehouse}, {"batch_no", m_batchNo},         {"productStock", m_quantity},
      {"exclusive_price", m_purchase}, {"inclusive_price", m_purchase}, {"profit_percent", m_profit},
      {"productSalePrice", m_sale},    {"productWholeSalePrice", m_wholesale}, {"productDealerPrice", m_dealer},
      {"mfg_date", m_mfg},             {"expire_date", m_expire}};
  for (const auto& [key, field] : batchFields) serverField(QStringLiteral("stock.") + QLatin1String(key), field);
}

LabeledField* AddStockBatchScreen::addField(QLayout* into, const QString& label) {
  auto* field = new LabeledField(label);
  field->setMinimumWidth(0);
  into->addWidget(field);
  return field;
}

NumberField* AddStockBatchScreen::addNumber(QLayout* into, const QString& label) {
  auto* field = new NumberField(label, LabeledField::Fill::White);
  field->setMinimumWidth(0);
  into->addWidget(field);
  return field;
}

QCoro::Task<bool> AddStockBatchScreen::loadRecord() {
  QPointer<AddStockBatchScreen> self(this);
  const QString path = collections::dropdowns();
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  if (!self) co_return false;
  const Json& list = json::at(json::at(r.body(), "data"), "warehouses");
  if (!r.ok() || (!list.is_null() && !list.is_array())) {
    // The form stays usable with the warehouses it had (none on the first load).
    showToast(this, QStringLiteral("فشل تحميل المستودعات"), false);
    co_return true;
  }
  // `status` is not read here: whatever answer arrives lists the warehouses.
  m_warehouses.clear();
  if (list.is_array()) {
    for (const Json& w : list) {
      LookupItem item;
      item.id = stock::toInt(json::at(w, "id")).value_or(0);
      item.name = stock::textOr(w, "name");
      item.raw = w;
      m_warehouses.append(item);
    }
  }
  m_warehouse->setItems(m_warehouses);  // the chosen warehouse stays chosen
  co_return true;
}

stock::AddBatchInput AddStockBatchScreen::input() const {
  stock::AddBatchInput in;
  in.productId = m_productId;
  in.updatePrices = m_updatePrices->isOn();
  in.warehouseId = m_warehouse->currentId().value_or(0);
  in.batchNo = m_batchNo->text();
  in.quantity = m_quantity->text();
  in.purchasePrice = m_purchase->text();
  in.profitPercent = m_profit->text();
  in.salePrice = m_sale->text();
  in.wholesalePrice = m_wholesale->text();
  in.dealerPrice = m_dealer->text();
  in.mfgDate = m_mfg->text();
  in.expireDate = m_expire->text();
  in.note = m_note->toPlainText();
  return in;
}

bool AddStockBatchScreen::validate() {
  if (!m_warehouse->currentId()) {
    showToast(this, QStringLiteral("اختر المستودع"), false);
    return false;
  }
  const bool quantityOk = m_quantity->validate();
  const bool numbersOk = m_purchase->validate() && quantityOk;
  bool pricesOk = true;
  for (NumberField* f : {m_sale, m_wholesale, m_dealer, m_profit}) pricesOk = f->validate() && pricesOk;
  // Prices go even with the switch off: a misread one must be seen to be mended.
  if (!pricesOk) m_pricesPanel->setVisible(true);
  if (!numbersOk || !pricesOk) return false;
  if (!(m_quantity->value().value_or(0) > 0)) {
    showToast(this, QStringLiteral("الكمية يجب أن تكون أكبر من صفر"), false);
    return false;
  }
  return true;
}

kit::FormHost::SavedList AddStockBatchScreen::savedList(const ApiRequest&) const {
  return rowsUnder(stock::batchesKey(m_productId), collections::stocks() + QLatin1Char('/') + QString::number(m_productId),
                   QStringLiteral("stocks"));
}

kit::Reread::RowMatch AddStockBatchScreen::savedRecordMatcher(const ApiRequest& sent) const {
  // A batch that gives back what was sent as the batch rows show it: its warehouse (by id, else by
  // the name the form offered), its quantity and purchase price, and the batch number and dates
  // when they were typed (the server names a batch left without a number). Prices of sale are the
  // product's, changed or not by the server's own rule: they prove nothing of the batch. A batch
  // has no name: another warehouse, quantity or typed number rules one out, and one that differs
  // only in what the server may round or write its own way (a price, a date) could be it.
  const Json batch = sent.json ? json::at(*sent.json, "stock") : Json();
  const std::optional<qint64> warehouse = kit::idOf(json::at(batch, "warehouse_id"));
  QString warehouseName;
  for (const LookupItem& item : m_warehouses)
    if (warehouse && item.id == warehouse) warehouseName = item.name.trimmed();
  const double quantity = lenient::number(json::at(batch, "productStock"));
  const double purchase = lenient::number(json::at(batch, "exclusive_price"));
  const QString number = json::text(json::at(batch, "batch_no")).trimmed();
  QList<QPair<const char*, QString>> typed;
  for (const char* key : {"mfg_date", "expire_date"}) {
    const QString value = json::text(json::at(batch, key)).trimmed();
    if (!value.isEmpty()) typed.append({key, value});
  }
  return [warehouse, warehouseName, quantity, purchase, number, typed](const Json& row) {
    if (!number.isEmpty() && loose::text(json::text(json::at(row, "batch_no"))) != loose::text(number))
      return kit::Seen::NotYet;
    if (!json::at(row, "warehouse_id").is_null()) {
      if (kit::idOf(json::at(row, "warehouse_id")) != warehouse) return kit::Seen::NotYet;
    } else if (loose::text(json::text(json::at(row, "warehouse"))) != loose::text(warehouseName)) {
      return kit::Seen::NotYet;
    }
    if (std::abs(lenient::number(json::at(row, "productStock")) - quantity) > 1e-9) return kit::Seen::NotYet;
    for (const auto& [key, value] : typed)
      if (json::text(json::at(row, key)).trimmed() != value) return kit::Seen::Unread;
    const Json& bought = json::at(row, "productPurchasePrice");
    if (!bought.is_null() && std::abs(lenient::number(bought) - purchase) >= 0.0051) return kit::Seen::Unread;
    return kit::Seen::Landed;
  };
}

std::optional<ApiRequest> AddStockBatchScreen::saveRequest() {
  return kit::request("POST", collections::stocks() + QStringLiteral("/add-batch"), stock::addBatchBody(input()));
}

kit::Reread AddStockBatchScreen::saveTarget(const ApiRequest& request, bool creates) {
  kit::Reread target = FormHost::saveTarget(request, creates);
  if (!creates) return target;
  const Json batch = request.json ? json::at(*request.json, "stock") : Json();
  const std::optional<qint64> warehouse = kit::idOf(json::at(batch, "warehouse_id"));
  QString warehouseName;
  for (const LookupItem& item : m_warehouses)
    if (warehouse && item.id == warehouse) warehouseName = item.name.trimmed();
  // The batch found stored as its row shows it; what was sent when no row is at hand.
  target.describedBy([warehouseName](const Json& row) {
    const QString shown = json::text(json::at(row, "warehouse")).trimmed();
    return batchInWords(json::text(json::at(row, "batch_no")), shown.isEmpty() ? warehouseName : shown,
                        lenient::number(json::at(row, "productStock")));
  });
  target.describing(batchInWords(json::text(json::at(batch, "batch_no")), warehouseName, lenient::number(json::at(batch, "productStock"))));
  return target;
}
