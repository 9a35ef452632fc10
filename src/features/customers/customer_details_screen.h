#pragma once
// One online-shop customer: who they are, the ways to reach them (a call, a WhatsApp chat, the
// store's own chat) and the update sheet. Shows the record it was given until an update replaces it;
// while an update's answer never came it says so and reads the customer again.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

class CustomerDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CustomerDetailsScreen(Json customer, QWidget* parent = nullptr);

  void _call();
  void _whatsapp();
  QCoro::Task<> _openChat();
  QCoro::Task<> _updateDialog();
  // Reads the customer again (a search by its name, see readCustomerNow) and shows it; what it
  // read settles an update whose answer never came.
  QCoro::Task<> reloadCustomer();

  const Json& customer() const { return m_customer; }
  bool openingChat() const { return m_openingChat; }

 private:
  void redraw();

  Json m_customer;
  bool m_openingChat = false;  // a second press while the conversation is asked for does nothing
  bool m_reloading = false;
  bool m_reloadAgain = false;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_content = nullptr;
};
