#pragma once
// Small pieces of the chat screens: the round avatar, a clickable tile and the message bubble.

#include "core/json.h"

#include <QFrame>
#include <QWidget>

class NetworkImage;
class QLabel;

// A round avatar: the picture at `url` when there is one, else a person icon.
class ChatAvatar final : public QWidget {
  Q_OBJECT
 public:
  ChatAvatar(int radius, const QString& url, QWidget* parent = nullptr);
  bool hasPicture() const { return m_image != nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int m_radius;
  NetworkImage* m_image = nullptr;
};

// A tile that reports a click anywhere on it.
class ClickableTile final : public QWidget {
  Q_OBJECT
 public:
  explicit ClickableTile(QWidget* parent = nullptr);

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// One message of a conversation. The bubble's place in the list is the screen's; inside it the
// lines keep to the page's reading direction whatever their own text is: own messages at its
// end, the customer's at its start.
class ChatBubble final : public QFrame {
  Q_OBJECT
 public:
  // A message the user sent is on its way until the server takes it; one it refused is not sent;
  // one whose answer never came may or may not be stored until the history says.
  enum class Delivery { Sent, Sending, Failed, Unknown };
  ChatBubble(const Json& message, bool own, QWidget* parent = nullptr);
  bool isOwn() const { return m_own; }
  QString body() const { return m_body; }
  QString time() const { return m_time; }
  Delivery delivery() const { return m_delivery; }
  void setDelivery(Delivery delivery);
  // Shows the time of `message` instead (the server's, once it has sent the message back).
  void setTime(const Json& message);
  // Wraps the text within `cap` pixels; short texts keep a snug bubble.
  void setCap(int cap);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void applyAlignment();
  void applyLook();
  QLabel* m_bodyLabel = nullptr;
  QLabel* m_timeLabel = nullptr;
  QLabel* m_statusLabel = nullptr;
  bool m_own;
  QString m_body;
  QString m_time;
  Delivery m_delivery = Delivery::Sent;
  int m_cap = 0;
};
