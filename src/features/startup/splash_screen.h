#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QFrame;

// The start page: after a short pause it goes to the shell when a token is saved, else to sign-in.
class SplashScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent = nullptr);
  static constexpr int kDelayMs = 1400;

  // The route the splash goes to for a saved token ("/shell" or "/login").
  static QString routeForToken(const QString& token);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QCoro::Task<> _checkLogin();
  QLabel* m_picture;
  QFrame* m_pictureCard;
};
