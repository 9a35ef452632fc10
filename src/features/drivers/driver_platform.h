#pragma once
// The two outside services the driver screens use: a picture from the camera or the gallery, and
// opening a link in another application. Each is one replaceable function so tests can stand in.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace driver_platform {

enum class PhotoSource { Camera, Gallery };
// Resolves with the path of a JPEG at `quality`, or nothing when the user cancels.
using PhotoPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, PhotoSource source, int quality)>;
QCoro::Task<std::optional<QString>> pickPhoto(QWidget* parent, PhotoSource source, int quality);
void setPhotoPicker(PhotoPicker picker);  // empty: the desktop picker

struct LinkOpener {
  std::function<bool(const QUrl&)> canOpen;
  std::function<void(const QUrl&)> open;
};
bool canOpenLink(const QUrl& url);
void openLink(const QUrl& url);
void setLinkOpener(LinkOpener opener);  // empty functions: the desktop's handlers

}  // namespace driver_platform
