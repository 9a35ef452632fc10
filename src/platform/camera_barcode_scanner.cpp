/*
 * Shows the camera picture and reads barcodes from it without blocking the interface. Each usable
 * frame is kept for painting, and one at a time goes by queued signal to a worker on a second
 * thread, whose texts come back queued to onDecoded. Showing the view starts the camera and hiding
 * it stops it, while the worker thread lives as long as the view. The frame, the decoding flag and
 * the last-seen times are touched only on the interface thread, so they need no lock.
 */
#include "platform/camera_barcode_scanner.h"

#include <ZXing/ReadBarcode.h>

#include <QCamera>
#include <QCameraDevice>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

// Decodes one frame at a time on its own thread; frames arriving meanwhile are dropped.
class BarcodeDecodeWorker final : public QObject {
  Q_OBJECT
 public:
  void decode(const QImage& image) {
    // Wide frames shrink in proportion to save decoding time: 1920x1080 becomes 1280x720.
    QImage gray = image.width() > 1280 ? image.scaledToWidth(1280) : image;
    gray = gray.convertToFormat(QImage::Format_Grayscale8);
    QStringList texts;
    int withoutText = 0;
    try {
      // The view points into gray's pixels without copying, so gray must outlive it. QImage pads
      // its rows to four bytes, hence the explicit row length.
      const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                  int(gray.bytesPerLine()));
      ZXing::DecodeHints hints;
      hints.setTryHarder(true);
      for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid()) continue;
        const std::string text = r.text();
        if (text.empty())
          ++withoutText;
        else
          texts << QString::fromStdString(text);
      }
    } catch (...) {
      // A frame the decoder rejects carries no code.
    }
    // Sent even when decoding threw: onDecoded clears m_decoding, and without that no further
    // frame would be sent.
    Q_EMIT decoded(texts, withoutText);
  }
 Q_SIGNALS:
  void decoded(const QStringList& texts, int withoutText);
};

namespace {
QCameraDevice backCamera() {
  const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
  for (const QCameraDevice& c : cameras)
    if (c.position() == QCameraDevice::BackFace) return c;
  // Without any camera this is a null device, which start() checks for.
  return QMediaDevices::defaultVideoInput();
}
}  // namespace

CameraBarcodeScanner::CameraBarcodeScanner(QWidget* parent) : BarcodeScanner(parent) {
  // paintEvent fills the whole view itself, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QVBoxLayout(this);
  m_notice = new QLabel(this);
  m_notice->setTextFormat(Qt::PlainText);
  m_notice->setAlignment(Qt::AlignCenter);
  m_notice->setWordWrap(true);
  m_notice->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: 700;"));
  m_notice->hide();
  layout->addWidget(m_notice);
  m_clock.start();

  m_thread = new QThread(this);
  // Created without a parent, since an object that has one cannot move to another thread; the
  // thread's finished signal deletes it.
  m_worker = new BarcodeDecodeWorker;
  m_worker->moveToThread(m_thread);
  connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  connect(this, &CameraBarcodeScanner::frameToDecode, m_worker, &BarcodeDecodeWorker::decode,
          Qt::QueuedConnection);
  connect(m_worker, &BarcodeDecodeWorker::decoded, this, &CameraBarcodeScanner::onDecoded,
          Qt::QueuedConnection);
  m_thread->start();
}

CameraBarcodeScanner::~CameraBarcodeScanner() {
  stop();
  m_thread->quit();
  // quit() takes effect after a decode in progress, and a QThread must not be destroyed while it
  // runs.
  m_thread->wait();
}

void CameraBarcodeScanner::showEvent(QShowEvent* e) {
  BarcodeScanner::showEvent(e);
  start();
}

void CameraBarcodeScanner::hideEvent(QHideEvent* e) {
  stop();
  BarcodeScanner::hideEvent(e);
}

void CameraBarcodeScanner::showNotice(const QString& text) {
  m_notice->setText(text);
  m_notice->show();
  update();
}

void CameraBarcodeScanner::start() {
  if (m_camera) return;
  const QCameraDevice device = backCamera();
  if (device.isNull()) {
    // m_camera stays null here, so the next show looks for a camera again.
    showNotice(QStringLiteral("لا توجد كاميرا متاحة على هذا الجهاز"));
    return;
  }
  m_session = std::make_unique<QMediaCaptureSession>();
  m_camera = new QCamera(device, this);
  m_sink = new QVideoSink(this);
  m_session->setCamera(m_camera);
  m_session->setVideoSink(m_sink);
  connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraBarcodeScanner::onFrame);
  connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& message) {
    showNotice(QStringLiteral("تعذر تشغيل الكاميرا: ") + message);
  });
  m_camera->start();
}

void CameraBarcodeScanner::stop() {
  if (!m_camera) return;
  m_camera->stop();
  // The session refers to the camera and the sink, so it goes before them.
  m_session.reset();
  delete m_camera;
  m_camera = nullptr;
  delete m_sink;
  m_sink = nullptr;
  // A code still in front of the camera is reported afresh after the view is shown again.
  m_lastSeen.clear();
}

void CameraBarcodeScanner::onFrame(const QVideoFrame& frame) {
  QImage image = frame.toImage();
  if (image.isNull()) return;
  m_frame = image;
  update();
  // Frames arriving during a decode are still painted, just not decoded.
  if (!m_decoding) {
    m_decoding = true;
    Q_EMIT frameToDecode(m_frame);
  }
}

void CameraBarcodeScanner::onDecoded(const QStringList& texts, int withoutText) {
  // Cleared before the early return: a result that arrives after stop() must still let a restarted
  // camera decode.
  m_decoding = false;
  if (!m_camera) return;
  const qint64 now = m_clock.elapsed();
  ScanCapture fresh;
  auto seen = [&](const QString& key) {
    const auto it = m_lastSeen.constFind(key);
    // Each sighting renews the time. A code decoded at 1000, 2400 and 3800 ms is reported once;
    // seen next at 5400 ms, 1600 ms later, it is reported again.
    const bool still = it != m_lastSeen.cend() && now - *it <= kStillInViewMs;
    m_lastSeen.insert(key, now);
    return still;
  };
  for (const QString& t : texts)
    if (!seen(t)) fresh.append(ScannedCode{t});
  // Codes without text are told apart only by their count in the frame.
  for (int i = 0; i < withoutText; ++i)
    if (!seen(QStringLiteral("\x01%1").arg(i))) fresh.append(ScannedCode{std::nullopt});
  if (!fresh.isEmpty()) Q_EMIT detected(fresh);
}

void CameraBarcodeScanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (m_frame.isNull()) return;
  // Scaled to cover, cropped at the edges.
  const QSize target = m_frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  // A 1280x720 frame in a 400x400 view scales to 711x400 and starts at x = -155, losing both sides
  // equally.
  const QRect r(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(r, m_frame);
}

#include "camera_barcode_scanner.moc"
