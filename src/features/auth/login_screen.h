#pragma once
// Sign-in with e-mail and password. On success the token, business id and user id are stored,
// the HTTP client is rebuilt with them, and the shell replaces every page.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QAction;
class QPropertyAnimation;
class BusyButton;

class LoginScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit LoginScreen(QWidget* parent = nullptr);
  ~LoginScreen() override;

  bool busy() const { return m_busy; }
  QString errorMessage() const { return m_error; }

  // Runs the sign-in for the button; also callable from tests and the gallery.
  QCoro::Task<> login();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool validate();
  void recheckMarked();
  void setBusy(bool busy);
  void setError(const QString& message);
  void setFieldError(QLineEdit* field, QLabel* errorLabel, const QString& text);
  void togglePassword();
  void submit();

  QLineEdit* m_email = nullptr;
  QLineEdit* m_password = nullptr;
  QLabel* m_emailError = nullptr;
  QLabel* m_passwordError = nullptr;
  QAction* m_eye = nullptr;
  QFrame* m_errorBox = nullptr;
  QLabel* m_errorText = nullptr;
  BusyButton* m_submit = nullptr;
  QPushButton* m_forgot = nullptr;
  QWidget* m_card = nullptr;
  QPointer<QPropertyAnimation> m_fade;

  bool m_busy = false;
  bool m_passwordHidden = true;
  QString m_error;
};
