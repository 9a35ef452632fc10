/*
 * Saves PNG pictures into a folder through one shared, replaceable saver. Names are cleaned and
 * numbered so that an existing picture is kept, and the outcome comes back as Json with either the
 * path or an error message.
 */
#include "platform/gallery_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
std::unique_ptr<GallerySaver>& saverSlot() {
  static std::unique_ptr<GallerySaver> saver;
  return saver;
}
}  // namespace

GallerySaver& GallerySaver::instance() {
  // Made on first use, so setInstance with null brings this saver back. Replacing the saver ends
  // references handed out earlier.
  if (!saverSlot()) saverSlot() = std::make_unique<PicturesFolderSaver>();
  return *saverSlot();
}

void GallerySaver::setInstance(std::unique_ptr<GallerySaver> saver) { saverSlot() = std::move(saver); }

QString GallerySaver::safeFileName(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) out += QLatin1Char('_');
    else out += c;
  }
  // "../a:b" has become ".._a_b" by now, and losing its leading dots makes it "_a_b".
  out = out.simplified().left(80);
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);  // never a hidden file, never ".."
  return out.isEmpty() ? QStringLiteral("picture") : out;
}

QString PicturesFolderSaver::folder() const {
  if (!m_folder.isEmpty()) return m_folder;
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::home().filePath(QStringLiteral("Pictures"));
  return pictures;
}

QCoro::Task<bool> PicturesFolderSaver::requestAccess() {
  const QString dir = folder();
  co_return QDir().mkpath(dir) && QFileInfo(dir).isWritable();
}

QCoro::Task<Json> PicturesFolderSaver::savePng(QByteArray png, QString name, int) {
  const QDir dir(folder());
  QString path = dir.filePath(safeFileName(name) + QStringLiteral(".png"));
  // A second "bill" is saved as "bill (2).png".
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = dir.filePath(safeFileName(name) + QStringLiteral(" (%1).png").arg(n));
  // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
  // half picture.
  QSaveFile file(path);
  if (!dir.exists() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
    co_return Json{{"isSuccess", false}, {"errorMessage", file.errorString().toStdString()}};
  co_return Json{{"isSuccess", true}, {"filePath", path.toStdString()}};
}
