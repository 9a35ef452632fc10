#pragma once
// The online shop's customers: a server-side search on every keystroke, add and edit in a bottom
// sheet, delete after a confirmation, and a tap on a card opens the customer's details.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
namespace kit { class ListPage; }

class CustomersScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CustomersScreen(QWidget* parent = nullptr);

  // Loads the rows for `q`, sent as given (the search box sends it as typed).
  void _fetchCustomers(const QString& q = {});
  QCoro::Task<> _openCustomerForm(std::optional<Json> customer = std::nullopt);
  QCoro::Task<> _deleteCustomer(Json customer);
  void _openDetails(const Json& customer);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchField() const { return m_search; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* _customerCard(const Json& row);
  // After a save or a delete: the search text trimmed.
  void reloadTrimmed();

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QString m_q;
};
