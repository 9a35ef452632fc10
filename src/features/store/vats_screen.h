#pragma once
// The store's VAT rates, single or grouped: list with type and status filters, switch, delete.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
namespace admin { class ListPage; }

class VatsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit VatsScreen(QWidget* parent = nullptr);

  QCoro::Task<> loadVats();
  QCoro::Task<> toggleStatus(qint64 id, bool active);
  QCoro::Task<> deleteVat(qint64 id);
  static bool isGroup(const Json& row);

  bool loading() const { return m_loading; }
  const Json& rows() const { return m_rows; }

 private:
  QWidget* _filtersBar();
  QWidget* _vatCard(const Json& row);
  QCoro::Task<> openForm(Json record);
  void render();

  bool m_loading = true;
  QString m_type = QStringLiteral("all");
  QString m_status = QStringLiteral("all");
  Json m_rows = Json::array();
  admin::ListPage* m_page = nullptr;
  QComboBox* m_typeBox = nullptr;
  QComboBox* m_statusBox = nullptr;
};
