#pragma once
// One conversation with an online-shop customer: the history over REST, the user's messages
// (shown at once), and the customer's new ones live on the conversation's realtime channel
// for as long as the page is open.

#include "core/json.h"
#include "features/chat/chat_widgets.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class ErrorPanel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;
namespace kit {
enum class Seen;
}

class CustomerChatScreen final : public QWidget {
  Q_OBJECT
 public:
  CustomerChatScreen(Json customer, qint64 conversationId, QWidget* parent = nullptr);
  ~CustomerChatScreen() override;

  QCoro::Task<> _initAndLoad();
  // The refresh action: the history, then the read mark.
  QCoro::Task<> _refresh();
  // The history: true once it shows; a failure shows the failure panel (or a notice over a
  // history already shown).
  QCoro::Task<bool> _loadMessages();
  QCoro::Task<> _markRead();
  QCoro::Task<> _sendMessage();
  void _scrollToEnd();
  // A "message.sent" payload of the conversation's channel.
  void onMessage(const Json& payload);

  qint64 conversationId() const { return m_conversationId; }
  bool loading() const { return m_loading; }
  bool failed() const { return m_failed; }
  bool listening() const { return m_listening; }
  qint64 ownUserId() const { return m_ownUserId; }
  const Json& messages() const { return m_messages; }
  QList<ChatBubble*> bubbles() const;
  QScrollArea* messageScroll() const { return m_scroll; }
  QPlainTextEdit* messageField() const { return m_field; }

  static constexpr int kScrollDelayMs = 120;
  static constexpr int kScrollAnimationMs = 220;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QString path(const char* last) const;
  void redraw();
  ChatBubble* appendBubble(const Json& message);
  void restoreUnsent(const QString& text);
  // How many of the messages the server holds (as shown now) are own ones with this text.
  int ownWithText(const QString& text) const;
  void rebuildBubbles();
  // A message sent from this page that the history read with it does not hold yet (on its way,
  // sent but not broadcast back, or unanswered). Each has its entry in the messages, marked with
  // its serial under "local".
  struct Local {
    int serial = 0;
    QString text;
    // Own messages with the same text the server held just before it went (-1 until read).
    std::shared_ptr<int> heldBefore = std::make_shared<int>(-1);
    Json message;           // as shown
    ChatBubble::Delivery delivery = ChatBubble::Delivery::Sending;
    QPointer<ChatBubble> bubble;
  };
  Local* local(int serial);
  int indexOfLocal(int serial) const;
  void dropLocal(int serial);
  void setDelivery(int serial, ChatBubble::Delivery delivery);
  // The write road's target of a message of this conversation with `text`.
  QString targetOf(const QString& text) const;
  // Messages whose answer never came follow what a read decided of them.
  void followUnknown();
  // Takes over the messages whose answer never came on an earlier page of this conversation that
  // closed before a read decided them.
  void takeOverLeft();
  void fitBubbles();

  Json m_customer;
  qint64 m_conversationId;
  Json m_messages = Json::array();
  bool m_loading = true;
  qint64 m_ownUserId = 0;
  bool m_listening = false;
  bool m_historyShown = false;
  bool m_failed = false;
  // Oldest first.
  QList<Local> m_local;
  int m_serial = 0;

  QStackedWidget* m_body = nullptr;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_list = nullptr;
  QPlainTextEdit* m_field = nullptr;
  QPushButton* m_send = nullptr;
  ErrorPanel* m_failure = nullptr;
  QVariantAnimation* m_scrollAnimation = nullptr;
};
