/*
 * Holds the two filter choices and hands the rows, loading state and requests to the list page.
 */
#pragma once
// The store's VAT rates, single or grouped: list with type and status filters, switch, delete.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
namespace kit { class ListPage; }

class VatsScreen final : public QWidget {
  Q_OBJECT
 public:
  // Starts the first load itself, so the caller need not call loadVats.
  explicit VatsScreen(QWidget* parent = nullptr);

  void loadVats();
  QCoro::Task<> toggleStatus(Json row, bool active);
  QCoro::Task<> deleteVat(Json row);
  static bool isGroup(const Json& row);

  bool loading() const;
  const Json& rows() const;

 private:
  QWidget* _filtersBar();
  QWidget* _vatCard(const Json& row);
  QCoro::Task<> openForm(std::optional<Json> record);

  // The filters start at "all", which adds nothing to the query.
  QString m_type = QStringLiteral("all");
  QString m_status = QStringLiteral("all");
  kit::ListPage* m_page = nullptr;
  QComboBox* m_typeBox = nullptr;
  QComboBox* m_statusBox = nullptr;
};
