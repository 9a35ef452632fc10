#pragma once
// Adds or edits one payment type; closes with true after a successful save.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

namespace admin { class FormField; class SwitchRow; class SaveButton; }

class PaymentTypeFormScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PaymentTypeFormScreen(std::optional<Json> record = std::nullopt, QWidget* parent = nullptr);

  QCoro::Task<> _save();
  bool saving() const { return m_saving; }

 private:
  const std::optional<Json> m_record;
  bool m_saving = false;
  admin::FormField* m_name = nullptr;
  admin::SwitchRow* m_active = nullptr;
  admin::SaveButton* m_saveButton = nullptr;
};
