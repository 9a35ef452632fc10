#include "features/stock/racks_screen.h"

#include "features/shell/shell_registry.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "features/stock/storage_places.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace stockui;

namespace {
KESTROVA_REGISTER_SCREEN("racks", [] { return new RacksScreen; });
const QString kRacksPath = QStringLiteral("/v1/store/racks");
}  // namespace

RacksScreen::RacksScreen(std::optional<qint64> warehouseId, QWidget* parent)
    : QWidget(parent), m_warehouseId(warehouseId) {
  setObjectName(QStringLiteral("RacksScreen"));
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config = places::placesListConfig(
      kRacksPath, [this] { return m_warehouseId; },
      {QStringLiteral("الرفوف"), QStringLiteral("لا توجد رفوف حالياً"), QStringLiteral("فشل تحميل الرفوف"), QStringLiteral("فشل تحميل الرفوف")});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  m_page->addSearch(QStringLiteral("ابحث باسم الرف..."));
  m_page->setCard([this](const Json& row, int) { return _rackCard(row); });
  m_page->setAdd(QStringLiteral("رف جديد"), [this] { openForm(std::nullopt, m_warehouseId); });
  loadRacks();
}

bool RacksScreen::loading() const { return m_page->list()->loading(); }
const Json& RacksScreen::rows() const { return m_page->list()->rows(); }
void RacksScreen::loadRacks() { m_page->reload(); }

QWidget* RacksScreen::_rackCard(const Json& row) {
  if (!row.is_object()) return places::invalidCard(QStringLiteral("بيانات الرف غير صالحة"));
  auto* col = new QVBoxLayout;
  col->setSpacing(5);
  const QString name = stock::textOr(row, "name", QString());
  col->addWidget(titleLabel(name.isEmpty() ? QStringLiteral("—") : name, 15, QStringLiteral("cardName")));
  const QString warehouse = stock::rackWarehouseName(row);
  if (!warehouse.isEmpty())
    col->addWidget(iconLine(QStringLiteral("warehouse"), QStringLiteral("المخزن: ") + warehouse, Palette::text,
                            QStringLiteral("warehouseLine")));
  auto* meta = new QHBoxLayout;
  meta->setSpacing(8);
  meta->addWidget(iconLine(QStringLiteral("layers"),
                           QStringLiteral("الأرفف الفرعية: ") + stock::textOr(row, "shelves_count", QStringLiteral("0")),
                           Palette::muted, QStringLiteral("countLine")),
                  1);
  meta->addWidget(statusChip(stock::statusActive(row)));
  col->addLayout(meta);
  const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
  const std::optional<qint64> warehouseId = stock::toInt(json::at(row, "warehouse_id"));
  return places::placeCard(
      QStringLiteral("view_week"), col, this,
      [this, id, warehouseId] {
        if (id) openForm(id, warehouseId);
      },
      [this, id] {
        if (id) deleteRack(*id);
      });
}

QCoro::Task<> RacksScreen::deleteRack(qint64 id) {
  QPointer<RacksScreen> self(this);
  kit::Question question = places::deleteQuestion(QStringLiteral("هل تريد حذف هذا الرف؟"));
  auto asked = kit::ask(this, std::move(question));
  const bool yes = co_await asked;
  if (!yes || !self) co_return;
  std::optional<ApiRequest> request = places::deleteRequest(kRacksPath, id);
  kit::ActTexts texts = places::deleteTexts();
  auto sent = kit::act(this, std::move(request), std::move(texts));
  const kit::ActResult done = co_await sent;
  if (done && self) loadRacks();
}

QCoro::Task<> RacksScreen::openForm(std::optional<qint64> id, std::optional<qint64> warehouseId) {
  QPointer<RacksScreen> self(this);
  auto opened = kit::openForm(this, new RackFormScreen(id, warehouseId));
  const bool saved = co_await opened;
  if (saved && self) loadRacks();
}

// ----- form --------------------------------------------------------------------------------------

RackFormScreen::RackFormScreen(std::optional<qint64> id, std::optional<qint64> warehouseId, QWidget* parent)
    : FormHost(Shown::Page,
               places::formTexts(id ? QStringLiteral("تعديل الرف") : QStringLiteral("إضافة رف"),
                                 id ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ الرف"),
                                 QStringLiteral("فشل تحميل بيانات الرف")),
               parent),
      m_id(id) {
  setObjectName(QStringLiteral("RackFormScreen"));
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(places::heading(QStringLiteral("view_week"), QStringLiteral("معلومات الرف")));
  m_warehouse = new DropDownField(QStringLiteral("المخزن (اختياري)"), QStringLiteral("بدون مخزن"));
  m_warehouse->setCurrentId(warehouseId);
  m_warehouse->hide();
  col->addWidget(m_warehouse);
  m_name = places::requiredField(QStringLiteral("اسم الرف"));
  col->addWidget(m_name);
  m_active = new SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل الرف"));
  m_active->setObjectName(QStringLiteral("activeRow"));
  m_active->setOn(true);
  col->addWidget(m_active);
  fields()->addWidget(glassCard(col));
  serverField(QStringLiteral("warehouse_id"), m_warehouse);
  serverField(QStringLiteral("name"), m_name);
}

QCoro::Task<bool> RackFormScreen::loadRecord() {
  QPointer<RackFormScreen> self(this);
  const QString warehousesPath = QStringLiteral("/v1/store/warehouses");
  auto warehousesTask = places::loadCollection(warehousesPath);
  const places::Collection warehouses = co_await warehousesTask;
  if (!self) co_return false;
  QList<LookupItem> items;
  if (warehouses.accepted && warehouses.rows) items = places::lookupItems(*warehouses.rows);
  m_warehouse->setItems(items);
  m_warehouse->setVisible(!items.isEmpty());
  if (!m_id) co_return true;

  const QString listPath = kRacksPath;
  auto listTask = places::loadCollection(listPath);
  const places::Collection list = co_await listTask;
  if (!self) co_return false;
  if (list.failed || (list.accepted && !list.rows)) {
    showToast(this, QStringLiteral("فشل تحميل بيانات الرف"), false);
    co_return false;
  }
  std::optional<Json> record;
  if (list.accepted) record = places::findById(*list.rows, *m_id);
  // A rack that could not be read is never saved over blindly: the form waits for a retry.
  if (!record) co_return false;
  m_name->setText(stock::textOr(*record, "name", QString()));
  m_active->setOn(stock::statusActive(*record));
  m_warehouse->setCurrentId(stock::toInt(json::at(*record, "warehouse_id")));
  co_return true;
}

bool RackFormScreen::validate() { return m_name->validate(); }

std::optional<ApiRequest> RackFormScreen::saveRequest() {
  Json body = stock::rackBody(m_warehouse->currentId(), m_name->text(), m_active->isOn());
  if (m_id) return kit::recordRequest("PUT", kRacksPath, Json(*m_id), body);
  return kit::request("POST", kRacksPath, body);
}
