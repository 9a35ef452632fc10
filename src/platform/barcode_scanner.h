#pragma once
// The camera barcode scanner as the screens see it: a view that shows the live picture (or the
// scanner's own notice when no camera works), starts when shown, stops when hidden or
// destroyed, and reports each capture as the list of detected codes.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

struct ScannedCode {
  std::optional<QString> rawValue;  // none when the code carries no text
};
using ScanCapture = QList<ScannedCode>;
Q_DECLARE_METATYPE(ScannedCode)

class BarcodeScanner : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  ~BarcodeScanner() override = default;

  // A new scanner view: the camera one unless a test installed another factory.
  static BarcodeScanner* create(QWidget* parent = nullptr);
  using Factory = std::function<BarcodeScanner*(QWidget* parent)>;
  // An empty factory goes back to the camera.
  static void setFactory(Factory factory);

 Q_SIGNALS:
  // A code is reported once while it stays in view.
  void detected(const ScanCapture& codes);
};
