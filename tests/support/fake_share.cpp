/*
 * Both installers hand ownership to the accessor and keep a plain pointer for the test. Calls are
 * logged and answered without showing or storing anything.
 */
#include "fake_share.h"

#include <QFile>

FakeShareSheet* FakeShareSheet::install() {
  auto sheet = std::make_unique<FakeShareSheet>();
  FakeShareSheet* raw = sheet.get();
  ShareSheet::setInstance(std::move(sheet));
  return raw;
}

QCoro::Task<bool> FakeShareSheet::shareFiles(QWidget*, QStringList files, QString text) {
  Call call{files, text, {}};
  if (!files.isEmpty()) {
    // Only the first file is read; if it cannot be opened, firstFile stays empty and the share
    // still answers true.
    QFile f(files.front());
    if (f.open(QIODevice::ReadOnly)) call.firstFile = f.readAll();
  }
  calls.append(call);
  co_return true;
}

FakeGallerySaver* FakeGallerySaver::install() {
  auto saver = std::make_unique<FakeGallerySaver>();
  FakeGallerySaver* raw = saver.get();
  GallerySaver::setInstance(std::move(saver));
  return raw;
}

QCoro::Task<bool> FakeGallerySaver::requestAccess() {
  ++accessRequests;
  co_return granted;
}

// Does not look at `granted`: a save made without access is logged and answered too.
QCoro::Task<Json> FakeGallerySaver::savePng(QByteArray png, QString name, int quality) {
  calls.append({png, name, quality});
  co_return answer;
}
