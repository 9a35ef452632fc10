#pragma once
// One instalment invoice as the server holds it: header, amounts, note, items and instalments.
// A tap on an instalment opens it; a payment made there reloads the invoice.

#include "core/json.h"
#include "features/instalments/instalment_record_page.h"

#include <QCoro/QCoroTask>

class InstallmentInvoiceDetailsScreen final : public InstalmentRecordPage {
  Q_OBJECT
 public:
  explicit InstallmentInvoiceDetailsScreen(qint64 id, QWidget* parent = nullptr);

  QCoro::Task<> openInstallment(const Json& row);

 protected:
  QString loadPath() const override;
  void redraw() override;
  void loaded() override;

 private:
  qint64 m_id;
};
