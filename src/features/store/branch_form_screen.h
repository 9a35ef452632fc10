#pragma once
// One branch, new or edited, on a pushed page. An edited branch is looked up in the branch list
// (there is no single-branch request); until it is found the form cannot be saved.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <optional>

class LabeledField;
class NumberField;
class SwitchRow;

class BranchFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit BranchFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr);
  std::optional<qint64> branchId() const { return m_id; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  QWidget* _sectionCard(QWidget* child, const QString& title);
  LabeledField* _field(const QString& label, const QString& icon, bool required = false);
  bool openingUnchanged() const;

  std::optional<qint64> m_id;
  LabeledField* m_name = nullptr;
  LabeledField* m_phone = nullptr;
  LabeledField* m_email = nullptr;
  LabeledField* m_address = nullptr;
  NumberField* m_opening = nullptr;
  SwitchRow* m_active = nullptr;
  // The opening balance as the server holds it, shown and sent back unchanged unless edited.
  std::optional<Json> m_storedOpening;
  QString m_storedOpeningText;
};
