/*
 * Runs one store window's event loop, preparing the process before QApplication is constructed.
 */
#include "features/startup/store_manager_app.h"

#include <QApplication>

int main(int argc, char** argv) {
  StoreManagerApp::prepareProcess();
  QApplication app(argc, argv);
  StoreManagerApp::configureApplication();
  StoreManagerApp window;
  window.showFitted();
  return app.exec();
}
