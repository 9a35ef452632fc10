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
  // Where the window first opens on a screen with `available` room (its task bar aside): the
  // preferred 1280 x 820 with its frame, centred, or the whole room when that does not fit.
  static QRect initialGeometry(const QRect& available);
  // Shows the window on its screen at that place (maximized when it takes the whole room).
  void showFitted();

 private:
  Navigator* m_navigator;
};
