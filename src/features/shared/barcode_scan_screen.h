#pragma once
// The camera scan page: closes with the first code it reads (as text; empty when the code has
// none), or with no result when the user leaves first.

#include <QWidget>

class BarcodeScanner;
class AppBar;
struct ScannedCode;

class BarcodeScanScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit BarcodeScanScreen(QWidget* parent = nullptr);

  // The detection handler: the first capture with a code closes the page, once.
  void onDetect(const QList<ScannedCode>& codes);
  bool taken() const { return m_taken; }
  BarcodeScanner* scanner() const { return m_scanner; }
  AppBar* appBar() const { return m_bar; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  AppBar* m_bar;
  BarcodeScanner* m_scanner;
  bool m_taken = false;  // the one-shot guard
};
