/*
 * Shows the shelves as searchable cards and edits one shelf, including the racks it is linked to.
 * The list side passes a row's id, warehouse and rack ids to the form; the form loads the
 * warehouses, then the racks, then the shelf itself when it has an id. m_selected is what counts
 * as ticked: buildChecklist draws the checkboxes from it, their toggles write back to it, and
 * saveRequest sends it. Code that changes it without a toggle must therefore redraw the checklist.
 */
#include "features/stock/shelves_screen.h"
#include "features/stock/racks_screen.h"

#include "core/collections.h"
#include "features/shell/shell_registry.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "features/stock/storage_places.h"
#include "ui/tap_frame.h"
#include "ui/elided_label.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace stockui;

namespace {
KESTROVA_REGISTER_SCREEN("shelves", [] { return new ShelvesScreen; });
const QString kShelvesPath = QStringLiteral("/v1/store/shelves");
}  // namespace

ShelvesScreen::ShelvesScreen(std::optional<qint64> warehouseId, QWidget* parent)
    : QWidget(parent), m_warehouseId(warehouseId) {
  setObjectName(QStringLiteral("ShelvesScreen"));
  m_page = places::placesPage(
      this,
      places::placesListConfig(kShelvesPath, [this] { return m_warehouseId; },
                               {QStringLiteral("الأرفف"), QStringLiteral("لا توجد أرفف حالياً"),
                                QStringLiteral("فشل تحميل الأرفف"), QStringLiteral("فشل تحميل الأرفف")}),
      QStringLiteral("ابحث باسم الرف..."));
  m_page->setCard([this](const Json& row, int) { return _shelfCard(row); });
  m_page->setAdd(QStringLiteral("رف جديد"), [this] {
    const QList<qint64> none;
    openForm(std::nullopt, m_warehouseId, none);
  });
  loadShelves();
}

bool ShelvesScreen::loading() const { return m_page->list()->loading(); }
const Json& ShelvesScreen::rows() const { return m_page->list()->rows(); }
void ShelvesScreen::loadShelves() { m_page->reload(); }

QWidget* ShelvesScreen::_shelfCard(const Json& row) {
  if (!row.is_object()) return places::invalidCard(QStringLiteral("بيانات الرف غير صالحة"));
  QVBoxLayout* col = places::placeColumn(row, stock::shelfWarehouseName(row), QStringLiteral("view_week"),
                                         QStringLiteral("مرتبط بـ: ") +
                                             stock::textOr(row, "racks_count", QStringLiteral("0")) +
                                             QStringLiteral(" رفوف"));
  const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
  const std::optional<qint64> warehouseId = stock::toInt(json::at(row, "warehouse_id"));
  const Json& linked = json::at(row, "rack_ids");
  // The edit callback keeps its own copy of the links, since row is a reference passed for this
  // call. Anything but an array becomes an empty one, so the form then starts with nothing ticked
  // until the record is read.
  const Json rackIds = linked.is_array() ? linked : Json::array();
  QWidget* card = places::placeCard(
      QStringLiteral("view_agenda"), col, this,
      [this, id, warehouseId, rackIds] {
        if (!id) return;
        QList<qint64> ids = stock::rackIds(rackIds).value_or(QList<qint64>());
        openForm(id, warehouseId, ids);
      },
      [this, id] {
        if (id) deleteShelf(*id);
      });
  // Its controls take no press while a write to the record is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

QCoro::Task<> ShelvesScreen::deleteShelf(qint64 id) {
  QPointer<ShelvesScreen> self(this);
  auto removed = places::removePlace(m_page, kShelvesPath, id, QStringLiteral("هل تريد حذف هذا الرف؟"));
  const bool done = co_await removed;
  if (done && self) loadShelves();
}

QCoro::Task<> ShelvesScreen::openForm(std::optional<qint64> id, std::optional<qint64> warehouseId, QList<qint64> rackIds) {
  // Turned back into the JSON shape of a record's rack_ids, which the form's constructor parses:
  // {3, 5} becomes [3, 5].
  Json ids = Json::array();
  for (qint64 rack : rackIds) ids.push_back(rack);
  auto* form = new ShelfFormScreen(id, warehouseId, ids);
  QCoro::Task<bool> opened = m_page->openForm(this, form);
  co_await opened;
}

// ----- form --------------------------------------------------------------------------------------

ShelfFormScreen::ShelfFormScreen(std::optional<qint64> id, std::optional<qint64> warehouseId, const Json& rackIds,
                                 QWidget* parent)
    : FormHost(Shown::Page, places::rackFormTexts(id.has_value()), parent), m_id(id) {
  setObjectName(QStringLiteral("ShelfFormScreen"));
  // For an existing shelf this is just a starting value: loadRecord replaces it with the links the
  // server holds. Ids that cannot be read start as none.
  m_selected = stock::rackIds(rackIds).value_or(QList<qint64>());

  m_fields = places::rackFields(QStringLiteral("view_agenda"), warehouseId);
  fields()->addWidget(glassCard(m_fields.column));
  serverField(QStringLiteral("warehouse_id"), m_fields.warehouse);
  serverField(QStringLiteral("name"), m_fields.name);
  // The list searches it by its name: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));

  auto* racks = new QVBoxLayout;
  racks->setSpacing(10);
  racks->addWidget(places::heading(QStringLiteral("view_week"), QStringLiteral("ربط الرف مع رفوف (Racks)")));
  m_checklist = new QVBoxLayout;
  m_checklist->setSpacing(6);
  racks->addLayout(m_checklist);
  // Every rack of the store, whatever warehouse is chosen.
  m_rackLookup = new places::Lookup(collections::racks(), QStringLiteral("الرفوف (Racks)"),
                                    [this](const Json& rows) {
                                      // The new rows replace the old ones whole, and the redraw
                                      // takes its ticks from m_selected, so reloading the racks
                                      // loses no choice.
                                      m_racks = rows;
                                      buildChecklist();
                                    });
  racks->addWidget(m_rackLookup);
  fields()->addWidget(glassCard(racks));
  // buildChecklist uses m_checklist and m_rackLookup, so both have to be created before this call.
  buildChecklist();
}

QCheckBox* ShelfFormScreen::rackBox(qint64 rackId) const {
  // The box is found by the object name buildChecklist gave it, so both places must build that
  // name alike: rack 12 is rack_12.
  return findChild<QCheckBox*>(QStringLiteral("rack_") + QString::number(rackId));
}

void ShelfFormScreen::buildChecklist() {
  while (QLayoutItem* item = m_checklist->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater keeps the widget alive until control returns to the event loop; hidden at
      // once, the old row does not show beside the new ones in the meantime.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Racks that could not be loaded are no empty store: the lookup shows why instead.
  if (!m_rackLookup->ready()) return;
  if (m_racks.empty()) {
    auto* none = plainLabel(QStringLiteral("لا توجد رفوف (Racks) حالياً"));
    none->setObjectName(QStringLiteral("noRacks"));
    none->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
    m_checklist->addWidget(none);
    return;
  }
  for (const Json& rack : m_racks) {
    const std::optional<qint64> id = stock::toInt(json::at(rack, "id"));
    // The whole row ticks its rack: the name is the large target, not the box alone.
    auto* row = new TapFrame;
    row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    auto* box = new QCheckBox;
    row->setOnTap([box] {
      // toggle() also works on a disabled box, so without this test a tap could tick a rack that
      // has no id to save.
      if (box->isEnabled()) box->toggle();
    });
    if (id) box->setObjectName(QStringLiteral("rack_") + QString::number(*id));
    const QString name = stock::textOr(rack, "name", QString());
    box->setAccessibleName(name);
    // Set before toggled is connected, or drawing would reorder the selection: with {5, 3} chosen
    // and rack 3 drawn first, ticking 3 and then 5 would leave {3, 5}. A chosen rack missing from
    // m_racks gets no box but stays in m_selected and is saved with it.
    box->setChecked(id && m_selected.contains(*id));
    box->setEnabled(id.has_value());
    line->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel(name, 14, QStringLiteral("rackName")));
    const QString warehouse = stock::rackWarehouseName(rack);
    if (!warehouse.isEmpty())
      texts->addWidget(stockui::textLabel(QStringLiteral("المخزن: ") + warehouse, TextStyle::font(12.5, 600), Palette::muted));
    line->addLayout(texts, 1);
    if (id) {
      const qint64 rackId = *id;
      // Unticking 5 in {5, 3} leaves {3}, and ticking it again gives {3, 5}. With the form as the
      // context, the connection ends when the form is destroyed.
      connect(box, &QCheckBox::toggled, this, [this, rackId](bool on) {
        // Ticked racks join the end of the selection, in the order they were ticked.
        m_selected.removeAll(rackId);
        if (on) m_selected.append(rackId);
      });
    }
    m_checklist->addWidget(row);
  }
}

QCoro::Task<bool> ShelfFormScreen::loadRecord() {
  QPointer<ShelfFormScreen> self(this);
  auto warehousesTask = m_fields.warehouses->load();
  co_await warehousesTask;
  if (!self) co_return false;

  auto racksTask = m_rackLookup->load();
  co_await racksTask;
  if (!self) co_return false;

  bool loaded = true;
  if (m_id) {
    auto reading = places::readPlace(this, kShelvesPath, *m_id, QStringLiteral("فشل تحميل بيانات الرف"));
    const std::optional<Json> record = co_await reading;
    if (!self) co_return false;
    if (!record) {
      loaded = false;  // never saved over blindly: the form waits for a retry
    } else {
      showsRecord(*record);
      showRack(m_fields, rackShown(*record));
      const std::optional<QList<qint64>> ids = stock::rackIds(json::at(*record, "rack_ids"));
      // Without a readable list a save would write the starting selection over the shelf's real
      // links, so the load counts as failed even though the other fields are already filled.
      if (ids) {
        m_selected = *ids;
      } else {
        showToast(this, QStringLiteral("فشل تحميل بيانات الرف"), false);
        loaded = false;
      }
    }
  }
  // m_selected may have been replaced since the racks arrived, and no toggle told the boxes. A
  // failed read sets a flag instead of returning early, so it reaches this redraw too.
  buildChecklist();
  co_return loaded;
}

bool ShelfFormScreen::validate() {
  // All three checks run on each call: two results are stored first and the rack lookup leads the
  // &&, so one failure does not skip the others.
  const bool named = m_fields.name->validate();
  const bool warehouses = m_fields.warehouses->validate();
  return m_rackLookup->validate() && warehouses && named;
}

ApiRequest ShelfFormScreen::writeOf(const Json& record) {
  // Read as the form fills its inputs (a null status is active, the racks as the checklist ticks
  // them), written as the save writes them. A list of racks that is no list is no record the form
  // could show: it is left out.
  const RackShown shown = rackShown(record);
  const std::optional<QList<qint64>> racks = stock::rackIds(json::at(record, "rack_ids"));
  Json body = stock::shelfBody(shown.warehouseId, shown.name, shown.active, racks.value_or(QList<qint64>()));
  // An empty rack_ids would read as a shelf linked to no racks, which is not what the record said.
  if (!racks) body.erase("rack_ids");
  return kit::request("PUT", kShelvesPath, std::move(body));
}

std::optional<ApiRequest> ShelfFormScreen::saveRequest() {
  // The selection goes out whole, in the order m_selected holds it, not as a list of changes. The
  // id alone picks PUT or POST.
  Json body = stock::shelfBody(m_fields.warehouse->currentId(), m_fields.name->text(), m_fields.active->isOn(), m_selected);
  if (m_id) return kit::recordRequest("PUT", kShelvesPath, Json(*m_id), body);
  return kit::request("POST", kShelvesPath, body);
}
