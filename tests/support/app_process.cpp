#include "support/app_process.h"

#include "features/startup/store_manager_app.h"

#include <QApplication>
#include <QtGlobal>

namespace testutil {

void prepareScreenProcess() {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Loopback only. A screen that opens the realtime connection without a test peer would otherwise
  // look up the built-in server's name, a lookup that may still run at exit.
  if (qEnvironmentVariableIsEmpty("KESTROVA_REALTIME_URL")) qputenv("KESTROVA_REALTIME_URL", "ws://127.0.0.1:9");
  StoreManagerApp::prepareProcess();
}

void configureScreenApplication(const QString& organization) {
  QApplication::setOrganizationName(organization);
  StoreManagerApp::configureApplication();
}

}  // namespace testutil
