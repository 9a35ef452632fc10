#pragma once
// A scripted image picker: each pick answers with the next queued result (nothing when the
// queue is empty) and is recorded.

#include "platform/image_picker.h"

#include <QList>
#include <QStringList>

class FakeImagePicker final : public ImagePicker {
 public:
  // Installs a fake as the process-wide picker and returns it (owned by the accessor).
  static FakeImagePicker* install(bool camera = true);

  bool camera = true;
  QList<std::optional<QString>> results;  // consumed in order
  QStringList calls;                      // "gallery" / "camera"
  QList<int> qualities;
  QList<QStringList> multiResults;        // several-at-once picks, consumed in order


  bool hasCamera() const override { return camera; }
  QCoro::Task<std::optional<QString>> pickFromGallery(QWidget* parent, int quality) override;
  QCoro::Task<std::optional<QString>> pickFromCamera(QWidget* parent, int quality) override;
  QCoro::Task<QStringList> pickMultipleFromGallery(QWidget* parent, int quality) override;

 private:
  std::optional<QString> next(const QString& source, int quality);
};
