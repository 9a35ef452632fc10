#include "features/drivers/driver_platform.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>

namespace driver_platform {
namespace {
PhotoPicker& picker() {
  static PhotoPicker p;
  return p;
}
LinkOpener& opener() {
  static LinkOpener o;
  return o;
}

// The desktop has no capture of its own here: both sources pick a file, re-encoded as JPEG at
// the asked quality so the upload is what a phone camera would send.
QCoro::Task<std::optional<QString>> desktopPick(QWidget* parent, PhotoSource source, int quality) {
  const QString title = source == PhotoSource::Camera ? QStringLiteral("كاميرا") : QStringLiteral("معرض");
  const QString path = QFileDialog::getOpenFileName(parent, title, QDir::homePath(),
                                                    QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
  if (path.isEmpty()) co_return std::nullopt;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) co_return std::nullopt;
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  const QString out = QDir(dir).filePath(QStringLiteral("kestrova_pick_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch()));
  if (!image.convertToFormat(QImage::Format_RGB32).save(out, "JPEG", quality)) co_return std::nullopt;
  co_return out;
}
}  // namespace

QCoro::Task<std::optional<QString>> pickPhoto(QWidget* parent, PhotoSource source, int quality) {
  if (picker()) co_return co_await picker()(parent, source, quality);
  co_return co_await desktopPick(parent, source, quality);
}

void setPhotoPicker(PhotoPicker p) { picker() = std::move(p); }

bool canOpenLink(const QUrl& url) {
  if (opener().canOpen) return opener().canOpen(url);
  return url.isValid() && !url.scheme().isEmpty();
}

void openLink(const QUrl& url) {
  if (opener().open) {
    opener().open(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

void setLinkOpener(LinkOpener o) { opener() = std::move(o); }

}  // namespace driver_platform
