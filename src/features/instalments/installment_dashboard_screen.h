#pragma once
// The day's view of the instalment business: six figures and the lists of instalments due today,
// overdue and coming this week, with the latest payments. A tap on an instalment opens it.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class LoadStack;
class QVBoxLayout;

class InstallmentDashboardScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit InstallmentDashboardScreen(QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _openInstallment(qint64 id);
  const Json& data() const { return m_data; }
  bool loading() const { return m_loading; }

 private:
  void redraw();
  QWidget* _installmentTile(const Json& row, bool overdue);
  QWidget* _paymentTile(const Json& row);
  void addList(const QString& heading, const char* key, const QString& empty, bool overdue, bool payments);

  bool m_loading = true;
  Json m_data = Json::object();
  LoadStack* m_body;
  QVBoxLayout* m_column;
};
