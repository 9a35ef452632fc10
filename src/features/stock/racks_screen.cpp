/*
 * Shows the racks as searchable cards and edits one rack in a form. A card's callbacks hand the
 * row's id and warehouse to openForm or deleteRack, both coroutines that go through the list page.
 * The form fills its fields through rackShown and showRack, which the shelf form uses too, and
 * takes its body from rackBody in both saveRequest and writeOf. The optional id decides the form's
 * path: without it no record is read and the save is a POST, with it the record is read first and
 * the save is a PUT.
 */
#include "features/stock/racks_screen.h"

#include "core/collections.h"
#include "features/shell/shell_registry.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "features/stock/storage_places.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace stockui;

namespace {
KESTROVA_REGISTER_SCREEN("racks", [] { return new RacksScreen; });
}  // namespace

RackShown rackShown(const Json& record) {
  // The braces fill RackShown by position, so this order must stay that of its fields: warehouse,
  // name, active. A record without a name falls back to an empty one.
  return {stock::toInt(json::at(record, "warehouse_id")), stock::textOr(record, "name", QString()), stock::statusActive(record)};
}

void showRack(const places::RackFields& fields, const RackShown& shown) {
  fields.name->setText(shown.name);
  fields.active->setOn(shown.active);
  fields.warehouse->setCurrentId(shown.warehouseId);
}

RacksScreen::RacksScreen(std::optional<qint64> warehouseId, QWidget* parent)
    : QWidget(parent), m_warehouseId(warehouseId) {
  setObjectName(QStringLiteral("RacksScreen"));
  m_page = places::placesPage(
      this,
      places::placesListConfig(collections::racks(), [this] { return m_warehouseId; },
                               {QStringLiteral("الرفوف"), QStringLiteral("لا توجد رفوف حالياً"),
                                QStringLiteral("فشل تحميل الرفوف"), QStringLiteral("فشل تحميل الرفوف")}),
      QStringLiteral("ابحث باسم الرف..."));
  m_page->setCard([this](const Json& row, int) { return _rackCard(row); });
  m_page->setAdd(QStringLiteral("رف جديد"), [this] { openForm(std::nullopt, m_warehouseId); });
  loadRacks();
}

bool RacksScreen::loading() const { return m_page->list()->loading(); }
const Json& RacksScreen::rows() const { return m_page->list()->rows(); }
void RacksScreen::loadRacks() { m_page->reload(); }

QWidget* RacksScreen::_rackCard(const Json& row) {
  if (!row.is_object()) return places::invalidCard(QStringLiteral("بيانات الرف غير صالحة"));
  QVBoxLayout* col = places::placeColumn(
      row, stock::rackWarehouseName(row), QStringLiteral("layers"),
      QStringLiteral("الأرفف الفرعية: ") + stock::textOr(row, "shelves_count", QStringLiteral("0")));
  // Both ids are copied out here because the callbacks run later, when row, a reference passed for
  // this call, may be gone. A row without a readable id still gets a card, but its edit and delete
  // then do nothing.
  const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
  const std::optional<qint64> warehouseId = stock::toInt(json::at(row, "warehouse_id"));
  QWidget* card = places::placeCard(
      QStringLiteral("view_week"), col, this,
      [this, id, warehouseId] {
        if (id) openForm(id, warehouseId);
      },
      [this, id] {
        if (id) deleteRack(*id);
      });
  // Its controls take no press while a write to the record is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

QCoro::Task<> RacksScreen::deleteRack(qint64 id) {
  // The screen can be destroyed while the coroutine is suspended, so this guard is taken before
  // the co_await and tested before loadRacks touches any member.
  QPointer<RacksScreen> self(this);
  auto removed = places::removePlace(m_page, collections::racks(), id, QStringLiteral("هل تريد حذف هذا الرف؟"));
  const bool done = co_await removed;
  if (done && self) loadRacks();
}

QCoro::Task<> RacksScreen::openForm(std::optional<qint64> id, std::optional<qint64> warehouseId) {
  QCoro::Task<bool> opened = m_page->openForm(this, new RackFormScreen(id, warehouseId));
  co_await opened;
}

// ----- form --------------------------------------------------------------------------------------

RackFormScreen::RackFormScreen(std::optional<qint64> id, std::optional<qint64> warehouseId, QWidget* parent)
    : FormHost(Shown::Page, places::rackFormTexts(id.has_value()), parent), m_id(id) {
  setObjectName(QStringLiteral("RackFormScreen"));
  m_fields = places::rackFields(QStringLiteral("view_week"), warehouseId);
  fields()->addWidget(glassCard(m_fields.column));
  serverField(QStringLiteral("warehouse_id"), m_fields.warehouse);
  serverField(QStringLiteral("name"), m_fields.name);
  // The list searches it by its name: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));
}

// The warehouses are loaded before the record so that showRack has a list in which to select the
// rack's warehouse. A new rack stops after that step and reports success whatever the lookup gave;
// validate asks the lookup itself.
QCoro::Task<bool> RackFormScreen::loadRecord() {
  QPointer<RackFormScreen> self(this);
  auto warehousesTask = m_fields.warehouses->load();
  co_await warehousesTask;
  if (!self) co_return false;
  if (!m_id) co_return true;

  auto reading = places::readPlace(this, collections::racks(), *m_id, QStringLiteral("فشل تحميل بيانات الرف"));
  const std::optional<Json> record = co_await reading;
  // A rack that could not be read is never saved over blindly: the form waits for a retry.
  if (!self || !record) co_return false;
  showsRecord(*record);
  showRack(m_fields, rackShown(*record));
  co_return true;
}

bool RackFormScreen::validate() {
  // Stored first so that a failed name does not skip the warehouse check: both run on each call.
  const bool named = m_fields.name->validate();
  return m_fields.warehouses->validate() && named;
}

ApiRequest RackFormScreen::writeOf(const Json& record) {
  // Read as the form fills its fields (a null status is active), written as the save writes them.
  const RackShown shown = rackShown(record);
  return kit::request("PUT", collections::racks(), stock::rackBody(shown.warehouseId, shown.name, shown.active));
}

std::optional<ApiRequest> RackFormScreen::saveRequest() {
  Json body = stock::rackBody(m_fields.warehouse->currentId(), m_fields.name->text(), m_fields.active->isOn());
  // With m_id 7 the body goes out as a PUT for record 7; without an id the same body is a POST to
  // the collection.
  if (m_id) return kit::recordRequest("PUT", collections::racks(), Json(*m_id), body);
  return kit::request("POST", collections::racks(), body);
}
