#pragma once
// One instalment invoice as the server holds it: header, amounts, note, items and instalments.
// A tap on an instalment opens it; a payment made there reloads the invoice.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class LoadStack;
class QVBoxLayout;
class AppBar;

class InstallmentInvoiceDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit InstallmentInvoiceDetailsScreen(qint64 id, QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> openInstallment(const Json& row);
  const Json& record() const { return m_record; }
  bool loading() const { return m_loading; }

 private:
  void redraw();
  qint64 m_id;
  bool m_loading = true;
  Json m_record = Json::object();
  LoadStack* m_body;
  QVBoxLayout* m_column;
};
