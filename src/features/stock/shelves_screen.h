#pragma once
// Shelves: a list searched after a 350 ms pause, opened for every warehouse or for one, and the
// form of one shelf, which links it to any number of racks.

#include "core/json.h"
#include "features/stock/storage_places.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class DropDownField;
class LabeledField;
class QCheckBox;
class QVBoxLayout;
class SwitchRow;
namespace kit { class ListPage; }

class ShelvesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ShelvesScreen(std::optional<qint64> warehouseId = std::nullopt, QWidget* parent = nullptr);

  void loadShelves();
  QCoro::Task<> deleteShelf(qint64 id);
  QCoro::Task<> openForm(std::optional<qint64> id, std::optional<qint64> warehouseId, QList<qint64> rackIds);
  bool loading() const;
  const Json& rows() const;

 private:
  QWidget* _shelfCard(const Json& row);

  std::optional<qint64> m_warehouseId;
  kit::ListPage* m_page = nullptr;
};

class ShelfFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  ShelfFormScreen(std::optional<qint64> id = std::nullopt, std::optional<qint64> warehouseId = std::nullopt,
                  const Json& rackIds = Json(), QWidget* parent = nullptr);

  QCoro::Task<> _save() { return save(); }
  const QList<qint64>& selectedRacks() const { return m_selected; }
  // The checkbox of a rack in the checklist, or nullptr.
  QCheckBox* rackBox(qint64 rackId) const;
  DropDownField* warehouseField() const { return m_fields.warehouse; }
  LabeledField* nameField() const { return m_fields.name; }
  places::Lookup* warehouseLookup() const { return m_fields.warehouses; }
  places::Lookup* rackLookup() const { return m_rackLookup; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  void buildChecklist();

  std::optional<qint64> m_id;
  QList<qint64> m_selected;
  Json m_racks = Json::array();
  places::RackFields m_fields;
  QVBoxLayout* m_checklist = nullptr;
  places::Lookup* m_rackLookup = nullptr;
};
