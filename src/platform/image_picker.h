#pragma once
// One picture from the gallery (a file dialog) or the camera. The result is the path of an image
// file, or nothing when the user cancels or the source fails. A picked file that does not read as
// a picture is no silent "nothing": the picker tells the user it is not a picture.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

class ImagePicker {
 public:
  virtual ~ImagePicker() = default;
  // Whether a camera can be offered on this machine.
  virtual bool hasCamera() const = 0;
  // `quality`: JPEG quality of the file handed back (1..100).
  virtual QCoro::Task<std::optional<QString>> pickFromGallery(QWidget* parent, int quality) = 0;
  virtual QCoro::Task<std::optional<QString>> pickFromCamera(QWidget* parent, int quality) = 0;
  // Several pictures at once from the gallery, in the order picked; empty when cancelled. Each
  // file keeps the picked picture's base name.
  virtual QCoro::Task<QStringList> pickMultipleFromGallery(QWidget* parent, int quality) = 0;

  // The process-wide picker: the Qt one unless a test put another in place.
  static ImagePicker& instance();
  // Takes ownership; nullptr restores the Qt picker.
  static void setInstance(std::unique_ptr<ImagePicker> picker);
};

// The desktop picker: QFileDialog for the gallery, a small capture dialog for the camera (the
// rear one when the machine says which is which).
class QtImagePicker final : public ImagePicker {
 public:
  bool hasCamera() const override;
  QCoro::Task<std::optional<QString>> pickFromGallery(QWidget* parent, int quality) override;
  QCoro::Task<std::optional<QString>> pickFromCamera(QWidget* parent, int quality) override;
  QCoro::Task<QStringList> pickMultipleFromGallery(QWidget* parent, int quality) override;

  // Re-encodes an image file as JPEG at `quality` into the run's scratch folder.
  static std::optional<QString> reencode(const QString& path, int quality);
  // What the gallery hands back for the files the dialog gave: each one re-encoded. A file that is
  // no picture is left out with the notice "الملف المختار ليس صورة" over `parent` (several chosen,
  // some not pictures: "بعض الملفات المختارة ليست صوراً ولم تُضف").
  static std::optional<QString> takePicked(QWidget* parent, const QString& path, int quality);
  static QStringList takePicked(QWidget* parent, const QStringList& paths, int quality);
};
