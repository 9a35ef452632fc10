/*
 * Prepares the process, configures the application and runs the main window. The calls have an
 * order: prepareProcess comes before the application object exists, configureApplication after it,
 * since it dereferences qApp. The window holds one navigator that starts on the splash, and
 * showFitted places it using initialGeometry.
 */
#include "features/startup/store_manager_app.h"

#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/wheel_guard.h"
#include "features/startup/splash_screen.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

void StoreManagerApp::prepareProcess() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

void StoreManagerApp::configureApplication() {
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  QApplication::setOrganizationName(QStringLiteral("Kestrova"));
  QApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
  // English (United States) is the declared locale; screens that want Arabic dates ask for it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  applyAppTheme(*qApp);
  installWheelGuard(*qApp);
}

StoreManagerApp::StoreManagerApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("storeManagerApp"));
  setWindowTitle(QStringLiteral("Kestrova"));
  setLayoutDirection(Qt::RightToLeft);
  setMinimumSize(360, 560);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  m_navigator = new Navigator(this);
  l->addWidget(m_navigator);
  m_navigator->replaceAll(new SplashScreen, false);
}

namespace {
const QSize kPreferredSize(1280, 820);
// Room the window system's frame takes around the client area (title bar, borders).
const QSize kFrameAllowance(16, 48);
}  // namespace

// With 1920 x 1032 available at the origin, the 1296 x 868 frame is centred and the result is 1280
// x 820 at (312, 82). With 1366 x 728, only 680 of height remains for the client area, so the
// whole room is returned.
QRect StoreManagerApp::initialGeometry(const QRect& available) {
  const QSize room = available.size() - kFrameAllowance;
  if (room.width() < kPreferredSize.width() || room.height() < kPreferredSize.height()) return available;
  QRect framed(QPoint(), kPreferredSize + kFrameAllowance);
  framed.moveCenter(available.center());
  return {framed.topLeft(), kPreferredSize};  // move() places the frame's corner there
}

void StoreManagerApp::showFitted() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect available = s ? s->availableGeometry() : QRect(QPoint(), kPreferredSize + kFrameAllowance);
  const QRect r = initialGeometry(available);
  // Equality can stand for "did not fit" because a fitted result is always smaller than the room
  // by at least the frame allowance.
  if (r == available) {
    showMaximized();
    return;
  }
  resize(r.size());
  move(r.topLeft());
  show();
}
