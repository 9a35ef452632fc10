#pragma once
// Adds or edits one VAT rate: a single rate with its percentage, or a group of single rates.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
namespace admin { class FormField; class SwitchRow; class SaveButton; }

class VatFormScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit VatFormScreen(std::optional<Json> record = std::nullopt, QWidget* parent = nullptr);

  QCoro::Task<> _init();
  QCoro::Task<> _loadSingles();
  QCoro::Task<> _save();

  bool loading() const { return m_loading; }
  bool saving() const { return m_saving; }
  const QString& type() const { return m_type; }
  const QList<qint64>& ticked() const { return m_ticked; }
  void setType(const QString& type);

 private:
  QCoro::Task<> pressSave();
  void renderType();
  void renderSingles();

  const std::optional<Json> m_record;
  bool m_loading = true;
  bool m_saving = false;
  QString m_type = QStringLiteral("single");
  Json m_singles = Json::array();
  QList<qint64> m_ticked;  // in the order they were ticked

  QStackedWidget* m_stack = nullptr;
  admin::FormField* m_name = nullptr;
  admin::FormField* m_rate = nullptr;
  QComboBox* m_typeBox = nullptr;
  admin::SwitchRow* m_active = nullptr;
  QWidget* m_rateCard = nullptr;
  QWidget* m_groupCard = nullptr;
  QVBoxLayout* m_ticks = nullptr;
  QLabel* m_noSingles = nullptr;
  QLabel* m_pickWarning = nullptr;
  admin::SaveButton* m_saveButton = nullptr;
};
