#pragma once
// The purchases report: the server's purchase invoices; a row opens the invoice's details, its
// print icon asks for the invoice's print page. No total card.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace reports {
class ReportFrame;
struct InvoiceRowView;
}

class PurchaseReportScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PurchaseReportScreen(QWidget* parent = nullptr);

  reports::ReportFrame* frame() const { return m_frame; }
  static reports::InvoiceRowView rowView(const Json& row);

  void loadData();
  void filter();
  QCoro::Task<> _printInvoice(qint64 id);

 private:
  reports::ReportFrame* m_frame;
};
