#pragma once
// The store's payment types: list with a status filter, on/off switch, delete, and the form.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
namespace kit { class ListPage; }

class PaymentTypesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PaymentTypesScreen(QWidget* parent = nullptr);

  void loadTypes();
  QCoro::Task<> toggleStatus(Json row, bool active);
  QCoro::Task<> deleteType(Json row);

  bool loading() const;
  const QString& filter() const { return m_filter; }
  const Json& rows() const;

 private:
  QWidget* _filtersBar();
  QWidget* _typeCard(const Json& row);
  QCoro::Task<> openForm(std::optional<Json> record);

  QString m_filter = QStringLiteral("all");
  kit::ListPage* m_page = nullptr;
  QComboBox* m_statusBox = nullptr;
};
