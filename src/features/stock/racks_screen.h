#pragma once
// Racks: a list searched after a 350 ms pause, opened from the shell for every warehouse or for
// one warehouse (which narrows it and seeds new racks), and the form of one rack.

#include "core/json.h"
#include "features/stock/storage_places.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class DropDownField;
class LabeledField;
class SwitchRow;
namespace kit { class ListPage; }

// A rack or a shelf as its form's first card shows one (warehouse, name, status), read one way for
// the load and for what the server holds at a save: a missing status is active.
struct RackShown {
  std::optional<qint64> warehouseId;
  QString name;
  bool active = true;
};
RackShown rackShown(const Json& record);
void showRack(const places::RackFields& fields, const RackShown& shown);

class RacksScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit RacksScreen(std::optional<qint64> warehouseId = std::nullopt, QWidget* parent = nullptr);

  void loadRacks();
  QCoro::Task<> deleteRack(qint64 id);
  QCoro::Task<> openForm(std::optional<qint64> id, std::optional<qint64> warehouseId);
  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }

 private:
  QWidget* _rackCard(const Json& row);

  std::optional<qint64> m_warehouseId;
  kit::ListPage* m_page = nullptr;
};

class RackFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit RackFormScreen(std::optional<qint64> id = std::nullopt, std::optional<qint64> warehouseId = std::nullopt,
                          QWidget* parent = nullptr);

  QCoro::Task<> _save() { return save(); }
  DropDownField* warehouseField() const { return m_fields.warehouse; }
  SwitchRow* activeSwitch() const { return m_fields.active; }
  LabeledField* nameField() const { return m_fields.name; }
  places::Lookup* warehouseLookup() const { return m_fields.warehouses; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  std::optional<qint64> m_id;
  places::RackFields m_fields;
};
