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

// One message of a conversation; own messages sit at the right edge, others at the left.
class ChatBubble final : public QFrame {
  Q_OBJECT
 public:
  ChatBubble(const Json& message, bool own, QWidget* parent = nullptr);
  bool isOwn() const { return m_own; }
  QString body() const { return m_body; }
  QString time() const { return m_time; }
  // Wraps the text within `cap` pixels; short texts keep a snug bubble.
  void setCap(int cap);

 private:
  QLabel* m_bodyLabel = nullptr;
  bool m_own;
  QString m_body;
  QString m_time;
};
