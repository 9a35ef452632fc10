/*
 * A FormHost page whose overrides load the record, check the fields and build the request, with
 * m_type and m_ticked as the state they share.
 */
#pragma once
// Adds or edits one VAT rate: a single rate with its percentage, or a group of single rates.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QVBoxLayout;
class LabeledField;
class NumberField;
class SwitchRow;
class ErrorPanel;

class VatFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit VatFormScreen(std::optional<Json> record = std::nullopt, QWidget* parent = nullptr);

  bool loading() const { return !loaded(); }
  const QString& type() const { return m_type; }
  const QList<qint64>& ticked() const { return m_ticked; }
  void setType(const QString& type);

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  QCoro::Task<> _loadSingles();
  QCoro::Task<> _reloadSingles();
  void renderType();
  void renderSingles();

  // Empty when adding a tax, which is also what makes the save a POST.
  const std::optional<Json> m_record;
  QString m_type = QStringLiteral("single");
  Json m_singles = Json::array();
  // Tells a list that is really empty from one that failed to load; m_singles is empty in both
  // cases.
  bool m_singlesLoaded = true;
  // Holds each id once, and survives a redraw of the check boxes.
  QList<qint64> m_ticked;  // in the order they were ticked

  LabeledField* m_name = nullptr;
  NumberField* m_rate = nullptr;
  QComboBox* m_typeBox = nullptr;
  SwitchRow* m_active = nullptr;
  QWidget* m_rateCard = nullptr;
  QWidget* m_groupCard = nullptr;
  QVBoxLayout* m_ticks = nullptr;
  QLabel* m_noSingles = nullptr;
  ErrorPanel* m_singlesFailed = nullptr;
  QLabel* m_pickWarning = nullptr;
};
