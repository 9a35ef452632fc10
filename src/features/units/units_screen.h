#pragma once
// The store's units of measure: a bordered list with a switch, edit and delete per row, and
// `UnitDialog` to add or edit one.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLineEdit;
class ToggleSwitch;
namespace kit { class ListPage; }

class UnitsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit UnitsScreen(QWidget* parent = nullptr);

  void _fetchUnits();
  QCoro::Task<> _toggleStatus(Json unit, bool active);
  QCoro::Task<> _deleteUnit(Json unit);
  QCoro::Task<> _openUnitDialog(std::optional<Json> unit = std::nullopt);

  bool loading() const;
  const Json& rows() const;

 private:
  QWidget* makeRow(const Json& unit, int index);

  kit::ListPage* m_page = nullptr;
};

// Add (no unit) or edit one unit; closes with true after a save and false on cancel.
class UnitDialog final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit UnitDialog(std::optional<Json> unit);

  QLineEdit* nameCtrl() const { return m_nameCtrl; }
  ToggleSwitch* statusSwitch() const { return m_status; }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  std::optional<Json> m_unit;
  QLineEdit* m_nameCtrl = nullptr;
  ToggleSwitch* m_status = nullptr;
};

// Units count true or the integer 1 as active.
bool unitActive(const Json& unit);
