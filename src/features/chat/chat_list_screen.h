#pragma once
// The store's conversations with online-shop customers: one load, an on-screen search, and the
// chat with a customer, after which the list loads again.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class ChatListScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ChatListScreen(QWidget* parent = nullptr);
  ~ChatListScreen() override;

  QCoro::Task<> loadConversations();
  void _applySearch();
  // Opens the conversation of a shown row.
  QCoro::Task<> openConversation(int shownIndex);

  bool loading() const { return m_loading; }
  const Json& conversations() const { return m_all; }
  const Json& shown() const { return m_shown; }

 private:
  void redraw();
  QWidget* _chatTile(const Json& conversation, int shownIndex);

  bool m_loading = true;
  Json m_all = Json::array();
  Json m_shown = Json::array();

  QLineEdit* m_search = nullptr;
  QStackedWidget* m_body = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_listHost = nullptr;
  QVBoxLayout* m_list = nullptr;
};
