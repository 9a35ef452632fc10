#pragma once

#include <QWidget>

class Navigator;

// The application root: the window, its page stack and the app-wide settings.
class StoreManagerApp final : public QWidget {
  Q_OBJECT
 public:
  explicit StoreManagerApp(QWidget* parent = nullptr);
  Navigator* navigator() const { return m_navigator; }

  // What must be set before the application object exists: the web engine, loaded only when its
  // page first opens, needs contexts shared from the start.
  static void prepareProcess();
  // Applies the theme, the right-to-left direction and the locale to the application.
  static void configureApplication();

 private:
  Navigator* m_navigator;
};
