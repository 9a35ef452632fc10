#pragma once
// The store's units of measure: a bordered list with a switch, edit and delete per row, and
// `UnitDialog` to add or edit one.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ToggleSwitch;

class UnitsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit UnitsScreen(QWidget* parent = nullptr);
  ~UnitsScreen() override;

  QCoro::Task<> _fetchUnits();
  QCoro::Task<> _toggleStatus(Json id, bool active);
  QCoro::Task<> _deleteUnit(Json id);
  QCoro::Task<> _openUnitDialog(std::optional<Json> unit = std::nullopt);

  bool loading() const { return m_loading; }
  const Json& rows() const { return m_rows; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void redraw();
  QWidget* makeRow(const Json& unit);

  bool m_loading = true;
  Json m_rows = Json::array();
  QStackedWidget* m_body = nullptr;
  QVBoxLayout* m_list = nullptr;
  QPushButton* m_add = nullptr;
};

// Add (no unit) or edit one unit; finishes with 1 after a save and 0 on cancel.
class UnitDialog final : public QDialog {
  Q_OBJECT
 public:
  // `toastContext`: where the notices show (the screen's window, not this dialog's own).
  UnitDialog(std::optional<Json> unit, QWidget* toastContext);

  QCoro::Task<> _submit();
  // Opens the dialog and resolves with true after a save, false otherwise.
  static QCoro::Task<bool> ask(std::optional<Json> unit, QWidget* context);

  bool saving() const { return m_saving; }
  QLineEdit* nameCtrl() const { return m_nameCtrl; }
  ToggleSwitch* statusSwitch() const { return m_status; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void redraw();

  std::optional<Json> m_unit;
  QPointer<QWidget> m_toastContext;
  bool m_saving = false;
  QLineEdit* m_nameCtrl = nullptr;
  ToggleSwitch* m_status = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
  QWidget* m_busy = nullptr;
};

// The delete question of the units list: "إلغاء" answers no, the red "حذف" yes; closing counts as no.
QCoro::Task<bool> askUnitDelete(QWidget* context);
// Units count true or the integer 1 as active.
bool unitActive(const Json& unit);
