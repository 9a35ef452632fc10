#pragma once
// Pieces of the shell around the content: the content host, the top bar, the mobile app bar
// and bottom bar, the chat button and the user's avatar.

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class NetworkImage;
class StoreShellERP;

// Holds the screen of the content panel and keeps it while its key stays the same.
class ShellContentHost final : public QWidget {
  Q_OBJECT
 public:
  explicit ShellContentHost(QWidget* parent = nullptr);
  QString key() const { return m_key; }
  QWidget* screen() const { return m_screen; }
  // Shows the screen for `key`, built by `build` only when the key changes. `fade` cross-fades
  // from the previous screen.
  void show(const QString& key, const std::function<QWidget*()>& build, bool fade);
  // Builds the screen shown afresh, so that it loads again (after a branch switch its figures
  // belong to another branch).
  void reload();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QString m_key;
  std::function<QWidget*()> m_build;
  QPointer<QWidget> m_screen;
  QPointer<QLabel> m_fadeOut;
};

// A plain stand-in for a primary tab whose screen is not part of this build.
QWidget* makeTabPlaceholder(const QString& title, const QString& icon);

// The user's picture in a circle with a thin light ring; the initial on a dark disc otherwise.
class ShellAvatar final : public QWidget {
  Q_OBJECT
 public:
  explicit ShellAvatar(QWidget* parent = nullptr);
  void setUser(const QString& url, const QString& initial);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  NetworkImage* m_image;
  QString m_url;
  QString m_initial;
};

// The chat button with its unread badge.
class ShellChatButton final : public QWidget {
  Q_OBJECT
 public:
  explicit ShellChatButton(QWidget* parent = nullptr);
  void setBadge(bool visible, int count);
  QToolButton* button() const { return m_button; }
  QLabel* badge() const { return m_badge; }
  static QString badgeText(int count);
 Q_SIGNALS:
  void clicked();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeBadge();
  QToolButton* m_button;
  QLabel* m_badge;
};

// Covers the shell while sign-out runs: a spinner and its line over a veil that takes every
// click and key, so nothing else starts meanwhile.
class ShellBusyOverlay final : public QWidget {
  Q_OBJECT
 public:
  ShellBusyOverlay(const QString& text, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

QToolButton* makeIconButton(const QString& icon, const QString& tooltip, const QColor& color);

// Desktop and tablet: back, title with branch chip and breadcrumb, and the action buttons.
class ShellTopBar final : public QFrame {
  Q_OBJECT
 public:
  explicit ShellTopBar(StoreShellERP* shell);
  void sync();

 private:
  StoreShellERP* m_shell;
  QToolButton* m_back;
  QWidget* m_backGap;
  QLabel* m_title;
  QLabel* m_chip;
  QLabel* m_breadcrumb;
  ShellChatButton* m_chat;
};

// Mobile: menu button, title, chat and branch buttons.
class ShellAppBar final : public QFrame {
  Q_OBJECT
 public:
  explicit ShellAppBar(StoreShellERP* shell);
  void sync();

 private:
  StoreShellERP* m_shell;
  QLabel* m_title;
  ShellChatButton* m_chat;
};

// One entry of the mobile bottom bar: icon over label.
class BottomNavEntry final : public QAbstractButton {
  Q_OBJECT
 public:
  BottomNavEntry(const QString& icon, const QString& label, QWidget* parent = nullptr);
  void setSelected(bool s);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_icon;
  bool m_selected = false;
};

class ShellBottomNav final : public QFrame {
  Q_OBJECT
 public:
  explicit ShellBottomNav(StoreShellERP* shell);
  void sync();

 private:
  StoreShellERP* m_shell;
  QList<BottomNavEntry*> m_entries;
};
