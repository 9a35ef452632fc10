#pragma once
// The barcode scanner as the screens see it: a view that shows the live camera picture (or the
// scanner's own notice when no camera works), starts when shown, stops when hidden or
// destroyed, and reports each capture as the list of detected codes. A USB scanner that types
// its codes counts as a capture too.

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

struct ScannedCode {
  std::optional<QString> rawValue;  // none when the code carries no text
};
using ScanCapture = QList<ScannedCode>;
Q_DECLARE_METATYPE(ScannedCode)

// A desk scanner on USB types the code as keys and ends it with Enter, faster than anyone types.
// Such a burst is read as one code; keys typed at a human pace are not. A capital or a sign like
// "$" comes as Shift and a key: a modifier key alone types nothing and leaves the burst as it is.
class KeyboardBurst {
 public:
  // Longest pause between two keys of one burst, and the shortest code taken.
  static constexpr qint64 kMaxGapMs = 60;
  static constexpr int kMinLength = 3;
  // One key (its text, or Enter) at `atMs`; the code when it ends a burst.
  std::optional<QString> feed(int key, const QString& text, qint64 atMs);
  // Whether that key would type the first character of a burst.
  bool starts(int key, const QString& text, qint64 atMs) const;

 private:
  bool inTime(qint64 atMs) const;

  QString m_buffer;
  qint64 m_last = -1;
};

// Reads a desk scanner's bursts typed anywhere in `scope`'s window, or in a dialog opened over
// it, while `scope` is shown. The burst's closing Enter never reaches the widget that has the
// keyboard (it would press a focused button), and what the burst typed into a text field is
// taken back out of it.
class KeyboardScanWatch final : public QObject {
  Q_OBJECT
 public:
  explicit KeyboardScanWatch(QWidget* scope);
  ~KeyboardScanWatch() override;

 Q_SIGNALS:
  // `target`: the widget the keys went to (it may be gone by the time a slot looks).
  void scanned(const QString& code, QWidget* target);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void listen(bool on);
  bool covers(const QWidget* target) const;
  void keepField(QWidget* receiver);
  void restoreField(QWidget* receiver);

  QWidget* m_scope;
  KeyboardBurst m_burst;
  QElapsedTimer m_clock;
  bool m_listening = false;
  // The text field the burst began in, as it was before the burst's first key.
  QPointer<QWidget> m_field;
  QString m_fieldText;
  int m_fieldCursor = 0;
};

class BarcodeScanner : public QWidget {
  Q_OBJECT
 public:
  explicit BarcodeScanner(QWidget* parent = nullptr);
  ~BarcodeScanner() override = default;

  // A new scanner view: the camera one unless a test installed another factory.
  static BarcodeScanner* create(QWidget* parent = nullptr);
  using Factory = std::function<BarcodeScanner*(QWidget* parent)>;
  // An empty factory goes back to the camera.
  static void setFactory(Factory factory);

 Q_SIGNALS:
  // A code is reported once while it stays in view. While the view is shown, a code typed by a
  // keyboard scanner into its window is reported the same way.
  void detected(const ScanCapture& codes);

};
