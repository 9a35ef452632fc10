#pragma once
// The store's payment types: list with a status filter, on/off switch, delete, and the form.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
namespace admin { class ListPage; }

class PaymentTypesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PaymentTypesScreen(QWidget* parent = nullptr);

  QCoro::Task<> loadTypes();
  QCoro::Task<> toggleStatus(qint64 id, bool active);
  QCoro::Task<> deleteType(qint64 id);

  bool loading() const { return m_loading; }
  const QString& filter() const { return m_filter; }
  const Json& rows() const { return m_rows; }

 private:
  QWidget* _filtersBar();
  QWidget* _typeCard(const Json& row);
  QCoro::Task<> openForm(Json record);
  void render();

  bool m_loading = true;
  QString m_filter = QStringLiteral("all");
  Json m_rows = Json::array();
  admin::ListPage* m_page = nullptr;
  QComboBox* m_statusBox = nullptr;
};
