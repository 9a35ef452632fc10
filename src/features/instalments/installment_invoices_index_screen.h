#pragma once
// The store's instalment invoices page by page: search by number or customer, a payment type
// name filter and a date range (the text fields wait for a 450 ms pause in typing); a card opens
// the invoice's details.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QAbstractScrollArea;
class QLineEdit;
class QPushButton;
namespace kit {
class ListPage;
class RemoteList;
}

class InstallmentInvoicesIndexScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit InstallmentInvoicesIndexScreen(QWidget* parent = nullptr);

  void _load(bool refresh = false);
  QCoro::Task<> _pickDate(bool isFrom);
  void clearFilters();
  QCoro::Task<> openInvoice(qint64 id);

  kit::RemoteList* list() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchField() const { return m_search; }
  QLineEdit* paymentField() const { return m_payment; }
  QPushButton* fromButton() const { return m_from; }
  const std::optional<QString>& dateFrom() const { return m_dateFrom; }
  const std::optional<QString>& dateTo() const { return m_dateTo; }

 private:
  QWidget* _invoiceCard(const Json& row);
  void redrawDates();

  std::optional<QString> m_paymentFilter;
  std::optional<QString> m_dateFrom;
  std::optional<QString> m_dateTo;
  kit::ListPage* m_page;
  QLineEdit* m_search;
  QLineEdit* m_payment;
  QPushButton* m_from;
  QPushButton* m_to;
};
