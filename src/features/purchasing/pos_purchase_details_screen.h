/*
 * Declares a page that loads one purchase by id and keeps it as JSON, from which the private card
 * builders draw.
 */
#pragma once
// One saved purchase invoice, read only: header, amounts and goods.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QScrollArea;
class LoadStack;
class AppBar;

class PosPurchaseDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosPurchaseDetailsScreen(qint64 id, QWidget* parent = nullptr);

  QCoro::Task<> _loadDetails();
  qint64 invoiceId() const { return m_id; }
  bool loading() const { return m_loading; }
  const std::optional<Json>& record() const { return m_record; }

 private:
  void redraw();
  QWidget* _headerCard();
  QWidget* _summaryCard();
  QWidget* _itemsCard();

  qint64 m_id;
  // Starts true so that the first redraw() shows loading, not the not-found panel.
  bool m_loading = true;
  QString m_failure;
  std::optional<Json> m_record;
  AppBar* m_bar;
  LoadStack* m_body;
  QScrollArea* m_scroll;
};
