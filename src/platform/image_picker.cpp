/*
 * Turns what a file dialog or a camera yields into JPEG files and hands back their paths. Each
 * source is first decoded to a QImage, then saveJpeg flattens it onto white and writes it into one
 * temporary folder shared by the whole run. The gallery picks go through takePicked, which also
 * reports files that do not decode; a camera frame goes straight to saveJpeg. The waiting happens
 * in the dialogs' own event loops, not at a co_await, so a parent widget can be destroyed before a
 * dialog returns.
 */
#include "platform/image_picker.h"

#include "ui/ui_components.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>
#include <QVideoWidget>

Q_LOGGING_CATEGORY(lcImagePicker, "kestrova.platform.imagepicker")

namespace {

std::unique_ptr<ImagePicker>& pickerSlot() {
  static std::unique_ptr<ImagePicker> picker;
  return picker;
}

// Picked pictures live until the app ends; they are only read when a form is sent.
QTemporaryDir& scratchDir() {
  // Removed with its contents when statics are destroyed, so a path handed out must not be kept
  // beyond the run.
  static QTemporaryDir dir;
  return dir;
}

// `baseName`: the picked file's own name, kept in a folder of its own so two picks never clash.
QString scratchFile(const QString& baseName = {}) {
  // Gives "<uuid>.jpg" without a base name and "<uuid>/cat.jpg" for "cat"; an empty result means
  // there is nowhere to write.
  QTemporaryDir& dir = scratchDir();
  if (!dir.isValid()) return {};
  const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (baseName.isEmpty()) return dir.filePath(unique + QStringLiteral(".jpg"));
  if (!QDir(dir.path()).mkdir(unique)) return {};
  return dir.filePath(unique + QLatin1Char('/') + baseName + QStringLiteral(".jpg"));
}

// JPEG has no transparency: written as is, a transparent background comes out black, so the
// picture is laid on white first, as it shows on a page.
QImage onWhite(const QImage& image) {
  if (!image.hasAlphaChannel()) return image;
  QImage flat(image.size(), QImage::Format_RGB32);
  // Without the same ratio, a 200x100 picture with ratio 2 would be painted over only 100x50
  // pixels of the white one.
  flat.setDevicePixelRatio(image.devicePixelRatio());
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  // Painting has to be finished before the image leaves the function.
  painter.end();
  return flat;
}

// A null image gives nullopt without a log line, so callers can pass a failed read straight in.
// Quality is forced into range: 0 becomes 1 and 150 becomes 100.
std::optional<QString> saveJpeg(const QImage& image, int quality, const QString& baseName = {}) {
  if (image.isNull()) return std::nullopt;
  const QString path = scratchFile(baseName);
  if (path.isEmpty() || !onWhite(image).save(path, "JPEG", std::clamp(quality, 1, 100))) {
    qCWarning(lcImagePicker) << "could not write the picked picture";
    return std::nullopt;
  }
  return path;
}

// Takes the first camera reported as rear-facing, else the system default. With no camera at all
// the default is a null device, which is why pickFromCamera asks hasCamera first.
QCameraDevice preferredCamera() {
  const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
  for (const QCameraDevice& camera : cameras)
    if (camera.position() == QCameraDevice::BackFace) return camera;
  return QMediaDevices::defaultVideoInput();
}

// A live view with "التقاط" and "إلغاء"; the captured frame is kept as the dialog's image.
class CaptureDialog final : public QDialog {
 public:
  explicit CaptureDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("الكاميرا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(640, 520);
    auto* column = new QVBoxLayout(this);
    auto* view = new QVideoWidget;
    column->addWidget(view, 1);
    auto* status = new QLabel;
    status->setTextFormat(Qt::PlainText);
    column->addWidget(status);
    auto* row = new QHBoxLayout;
    auto* take = new QPushButton(QStringLiteral("التقاط"));
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    row->addWidget(take);
    row->addWidget(cancel);
    column->addLayout(row);

    // Both objects are children of the dialog, while the session is a member and so is destroyed
    // before them.
    m_camera = new QCamera(preferredCamera(), this);
    m_capture = new QImageCapture(this);
    m_session.setCamera(m_camera);
    m_session.setImageCapture(m_capture);
    m_session.setVideoOutput(view);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The frame arrives later by signal; the button stays disabled meanwhile so one press asks for
    // one frame, and only a capture error enables it again.
    connect(take, &QPushButton::clicked, this, [this, take] {
      take->setEnabled(false);
      m_capture->capture();
    });
    // The image is stored before accept() ends exec(), so it is there when the caller reads it.
    connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
      m_image = image;
      accept();
    });
    connect(m_capture, &QImageCapture::errorOccurred, this, [status, take](int, QImageCapture::Error, const QString&) {
      status->setText(QStringLiteral("تعذر التقاط الصورة"));
      take->setEnabled(true);
    });
    connect(m_camera, &QCamera::errorOccurred, this, [status](QCamera::Error error, const QString&) {
      if (error != QCamera::NoError) status->setText(QStringLiteral("تعذر تشغيل الكاميرا"));
    });
    m_camera->start();
  }
  // The camera is still alive here: child objects are deleted later, by the base class destructor.
  ~CaptureDialog() override { m_camera->stop(); }
  QImage image() const { return m_image; }

 private:
  QMediaCaptureSession m_session;
  QCamera* m_camera;
  QImageCapture* m_capture;
  QImage m_image;
};

}  // namespace

ImagePicker& ImagePicker::instance() {
  if (!pickerSlot()) pickerSlot() = std::make_unique<QtImagePicker>();
  return *pickerSlot();
}

// Destroys the previous picker, so references obtained from instance() earlier become invalid.
// After nullptr, the next instance() call builds a new Qt picker.
void ImagePicker::setInstance(std::unique_ptr<ImagePicker> picker) { pickerSlot() = std::move(picker); }

bool QtImagePicker::hasCamera() const { return !QMediaDevices::videoInputs().isEmpty(); }

// An unreadable file comes back as a null image, which saveJpeg turns into nullopt; unlike
// takePicked, no notice is shown.
std::optional<QString> QtImagePicker::reencode(const QString& path, int quality) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return saveJpeg(reader.read(), quality);
}

namespace {
const QString kNotAPicture = QStringLiteral("الملف المختار ليس صورة");
const QString kSomeNotPictures = QStringLiteral("بعض الملفات المختارة ليست صوراً ولم تُضف");

// Read by content, not by name: a text file called photo.jpg is no picture.
QImage readPicked(const QString& path) {
  QImageReader reader(path);
  // Applies the orientation stored in the photo to its pixels, so that it comes out upright.
  reader.setAutoTransform(true);
  return reader.read();
}
}  // namespace

// An empty path counts as a cancelled dialog and stays silent. A failed write also gives nullopt,
// but is only logged.
std::optional<QString> QtImagePicker::takePicked(QWidget* parent, const QString& path, int quality) {
  if (path.isEmpty()) return std::nullopt;
  const QImage image = readPicked(path);
  if (image.isNull()) {
    qCInfo(lcImagePicker) << "picked file is not a picture";
    showToast(parent, kNotAPicture, false);
    return std::nullopt;
  }
  return saveJpeg(image, quality);
}

// Keeps the order of `paths` and shows at most one notice, after the loop: three files with one
// text file among them give two paths and one notice. A picture that cannot be written is left out
// without being counted.
QStringList QtImagePicker::takePicked(QWidget* parent, const QStringList& paths, int quality) {
  QStringList out;
  int notPictures = 0;
  for (const QString& path : paths) {
    const QImage image = readPicked(path);
    if (image.isNull()) {
      ++notPictures;
      continue;
    }
    // Only the last suffix is dropped: "trip.day1.png" is saved as "trip.day1.jpg".
    if (auto file = saveJpeg(image, quality, QFileInfo(path).completeBaseName())) out << *file;
  }
  if (notPictures > 0) showToast(parent, paths.size() == 1 ? kNotAPicture : kSomeNotPictures, false);
  return out;
}

QCoro::Task<std::optional<QString>> QtImagePicker::pickFromGallery(QWidget* parent, int quality) {
  const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QPointer<QWidget> alive(parent);  // the dialog runs its own loop: the form may close meanwhile
  const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("اختيار صورة"), start,
                                                    QStringLiteral("الصور (*.png *.jpg *.jpeg *.bmp *.webp)"));
  if (path.isEmpty()) co_return std::nullopt;
  // Null, rather than dangling, if the parent was destroyed while the dialog was open.
  co_return takePicked(alive.data(), path, quality);
}

QCoro::Task<std::optional<QString>> QtImagePicker::pickFromCamera(QWidget* parent, int quality) {
  if (!hasCamera()) co_return std::nullopt;
  // The parent owns the dialog and may be destroyed during exec(), taking the dialog with it; the
  // QPointer then reads null and the pick ends as cancelled.
  QPointer<CaptureDialog> dialog = new CaptureDialog(parent);
  const int result = dialog->exec();
  if (!dialog) co_return std::nullopt;
  const QImage image = dialog->image();
  // Deleted before the result is checked, so both outcomes free the dialog and stop the camera;
  // the image was copied out above.
  delete dialog.data();
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return saveJpeg(image, quality);
}

QCoro::Task<QStringList> QtImagePicker::pickMultipleFromGallery(QWidget* parent, int quality) {
  const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QPointer<QWidget> alive(parent);  // the dialog runs its own loop: the form may close meanwhile
  const QStringList paths = QFileDialog::getOpenFileNames(parent, QStringLiteral("اختيار صور"), start,
                                                          QStringLiteral("الصور (*.png *.jpg *.jpeg *.bmp *.webp)"));
  // A cancelled dialog gives an empty list, which passes through as an empty result with no
  // notice.
  co_return takePicked(alive.data(), paths, quality);
}
