#include "features/startup/store_manager_app.h"

#include "ui/navigator.h"
#include "ui/theme.h"
#include "features/startup/splash_screen.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

void StoreManagerApp::prepareProcess() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

void StoreManagerApp::configureApplication() {
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  QApplication::setOrganizationName(QStringLiteral("Kestrova"));
  QApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
  // English (United States) is the declared locale; screens that want Arabic dates ask for it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  applyAppTheme(*qApp);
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
