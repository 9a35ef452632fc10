#pragma once
// The store's warehouses: a searchable list with edit and delete per card, and the form that
// adds or edits one warehouse (with an optional branch).

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class DropDownField;
class LabeledField;
class QLineEdit;
namespace kit { class ListPage; }
namespace places { class Lookup; }

class WarehousesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit WarehousesScreen(QWidget* parent = nullptr);

  // Loads with the search text: as typed on a keystroke, trimmed on every other reload.
  void loadWarehouses();
  QCoro::Task<> deleteWarehouse(qint64 id);
  QCoro::Task<> openForm(std::optional<qint64> id);
  bool loading() const;
  const Json& rows() const;
  QLineEdit* searchField() const { return m_search; }

 private:
  QWidget* _warehouseCard(const Json& row);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  bool m_asTyped = false;
};

class WarehouseFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit WarehouseFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr);

  QCoro::Task<> _save() { return save(); }
  DropDownField* branchField() const { return m_branch; }
  places::Lookup* branchLookup() const { return m_branches; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  std::optional<qint64> m_id;
  DropDownField* m_branch = nullptr;
  places::Lookup* m_branches = nullptr;
  LabeledField* m_name = nullptr;
  LabeledField* m_phone = nullptr;
  LabeledField* m_email = nullptr;
  LabeledField* m_address = nullptr;
};
