/*
 * Gallery and camera picks share one path: it logs the source and quality, then takes the front of
 * the results queue. A several-at-once pick logs in the same lists but draws on its own queue, so
 * neither kind uses up the other's answers.
 */
#include "fake_image_picker.h"

FakeImagePicker* FakeImagePicker::install(bool camera) {
  auto picker = std::make_unique<FakeImagePicker>();
  picker->camera = camera;
  FakeImagePicker* raw = picker.get();
  ImagePicker::setInstance(std::move(picker));
  return raw;
}

std::optional<QString> FakeImagePicker::next(const QString& source, int quality) {
  calls << source;
  qualities << quality;
  // A queued nullopt also answers nothing, but uses up its place in the queue.
  return results.isEmpty() ? std::nullopt : results.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeImagePicker::pickFromGallery(QWidget*, int quality) {
  co_return next(QStringLiteral("gallery"), quality);
}

QCoro::Task<std::optional<QString>> FakeImagePicker::pickFromCamera(QWidget*, int quality) {
  co_return next(QStringLiteral("camera"), quality);
}

QCoro::Task<QStringList> FakeImagePicker::pickMultipleFromGallery(QWidget*, int quality) {
  calls << QStringLiteral("multiple");
  qualities << quality;
  co_return multiResults.isEmpty() ? QStringList() : multiResults.takeFirst();
}
