#pragma once
// Shared driving of the store-administration screens of this program: the admin helpers plus an
// envelope builder, the open bottom sheet and the body text of a request.

#include "admin/admin_fixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace satest {

using testutil::ok;
inline QString body(const RecordedRequest& r) { return QString::fromUtf8(r.body); }

// The form widget of the bottom sheet or dialog now open, or nullptr.
template <typename Form>
Form* openForm() {
  Form* found = nullptr;
  return testutil::waitUntil([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* f = qobject_cast<Form*>(w); f && f->isVisible() && f->loaded()) found = f;
    return found != nullptr;
  }) ? found : nullptr;
}

// A small PNG on disk (a picked picture).
inline QString pictureFile(QTemporaryDir& dir, const QString& name) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString path = dir.filePath(name);
  image.save(path, "PNG");
  return path;
}

}  // namespace satest
