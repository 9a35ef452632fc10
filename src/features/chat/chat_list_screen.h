#pragma once
// The store's conversations with online-shop customers: one load, an on-screen search, and the
// chat with a customer, after which the list loads again.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
namespace kit { class ListPage; }

class ChatListScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ChatListScreen(QWidget* parent = nullptr);

  void loadConversations();
  // Opens the conversation of a shown row.
  QCoro::Task<> openConversation(int shownIndex);

  bool loading() const;
  const Json& conversations() const;
  const Json& shown() const;

 private:
  QWidget* _chatTile(const Json& conversation, int shownIndex);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
};
