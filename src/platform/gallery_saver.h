#pragma once
// Saving a picture to the user's photo gallery. On the desktop the gallery is the Pictures
// folder; there is no permission to ask for beyond being able to write there.

#include "core/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class GallerySaver {
 public:
  virtual ~GallerySaver() = default;
  // Whether pictures may be saved (the photos permission, else the storage one).
  virtual QCoro::Task<bool> requestAccess() = 0;
  // Saves PNG bytes under a name (no extension); answers {"isSuccess", "filePath", "errorMessage"}.
  virtual QCoro::Task<Json> savePng(QByteArray png, QString name, int quality) = 0;

  static GallerySaver& instance();
  static void setInstance(std::unique_ptr<GallerySaver> saver);  // nullptr restores the desktop one
  // A name safe as a file name: no folders, no characters a file system refuses, at most 80 long.
  static QString safeFileName(const QString& name);
};

class PicturesFolderSaver final : public GallerySaver {
 public:
  // `folder` empty: the user's Pictures folder.
  explicit PicturesFolderSaver(QString folder = {}) : m_folder(std::move(folder)) {}
  QCoro::Task<bool> requestAccess() override;
  QCoro::Task<Json> savePng(QByteArray png, QString name, int quality) override;
  QString folder() const;

 private:
  QString m_folder;
};
