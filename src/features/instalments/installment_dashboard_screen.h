#pragma once
// The day's view of the instalment business: six figures and the lists of instalments due today,
// overdue and coming this week, with the latest payments. A tap on an instalment opens it.

#include "core/json.h"
#include "features/instalments/instalment_record_page.h"

#include <QCoro/QCoroTask>

class InstallmentDashboardScreen final : public InstalmentRecordPage {
  Q_OBJECT
 public:
  explicit InstallmentDashboardScreen(QWidget* parent = nullptr);

  QCoro::Task<> _openInstallment(qint64 id);
  const Json& data() const { return m_record; }

 protected:
  QString loadPath() const override;
  QString loadFailure(const ApiResult& r) const override;
  void redraw() override;

 private:
  QWidget* _installmentTile(const Json& row, bool overdue);
  QWidget* _paymentTile(const Json& row);
  void addList(const QString& heading, const char* key, const QString& empty, bool overdue, bool payments);
};
