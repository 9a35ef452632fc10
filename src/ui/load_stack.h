#pragma once
// How a screen shows a load that failed or was refused, never as data:
// LoadStack: the body of a screen that loads what it shows. A spinner while the load runs, the
// shared failure panel (the message and "إعادة المحاولة") when it failed or was refused, and the
// content only once a load succeeded: a failed load never shows as figures, zeros or an empty
// record.
// StaleNotice: the strip over figures kept from an earlier load after a later one of the same
// thing failed, saying they are not updated, with the failure and the way to try again.

#include <QFrame>
#include <QStackedWidget>

class ErrorPanel;
class QLabel;

class LoadStack final : public QStackedWidget {
  Q_OBJECT
 public:
  explicit LoadStack(QWidget* content, QWidget* parent = nullptr);

  void showLoading();
  void showFailed(const QString& message);
  void showContent();
  bool failed() const;

 Q_SIGNALS:
  // The failure panel's "إعادة المحاولة".
  void retry();

 private:
  ErrorPanel* m_failure;
};

class StaleNotice final : public QWidget {
  Q_OBJECT
 public:
  explicit StaleNotice(QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QString message() const;

 Q_SIGNALS:
  void retry();

 private:
  QLabel* m_text;
};
