#pragma once
// The scanner over the computer's camera: frames from a video sink, decoded off the interface
// thread, the picture painted to cover the view.

#include "platform/barcode_scanner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <memory>

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QThread;
class QVideoFrame;
class QVideoSink;
class BarcodeDecodeWorker;

class CameraBarcodeScanner final : public BarcodeScanner {
  Q_OBJECT
 public:
  explicit CameraBarcodeScanner(QWidget* parent = nullptr);
  ~CameraBarcodeScanner() override;

  // A code seen again within this time counts as still in view.
  static constexpr int kStillInViewMs = 1500;

 Q_SIGNALS:
  void frameToDecode(const QImage& image);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void start();
  void stop();
  void showNotice(const QString& text);
  void onFrame(const QVideoFrame& frame);
  void onDecoded(const QStringList& texts, int withoutText);

  std::unique_ptr<QMediaCaptureSession> m_session;
  QCamera* m_camera = nullptr;
  QVideoSink* m_sink = nullptr;
  QThread* m_thread = nullptr;
  BarcodeDecodeWorker* m_worker = nullptr;
  QLabel* m_notice = nullptr;
  QImage m_frame;
  bool m_decoding = false;
  QElapsedTimer m_clock;
  QHash<QString, qint64> m_lastSeen;  // code text -> last time it was decoded
};
