#pragma once
// Adds or edits one payment type; closes with true after a successful save.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <optional>

class LabeledField;
class SwitchRow;

class PaymentTypeFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit PaymentTypeFormScreen(std::optional<Json> record = std::nullopt, QWidget* parent = nullptr);

  QCoro::Task<> _save() { return save(); }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  const std::optional<Json> m_record;
  LabeledField* m_name = nullptr;
  SwitchRow* m_active = nullptr;
};
