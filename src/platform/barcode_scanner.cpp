#include "platform/barcode_scanner.h"

#include "platform/camera_barcode_scanner.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
BarcodeScanner::Factory& factory() {
  static BarcodeScanner::Factory f;
  return f;
}
}  // namespace

BarcodeScanner* BarcodeScanner::create(QWidget* parent) {
  if (factory()) return factory()(parent);
  return new CameraBarcodeScanner(parent);
}

void BarcodeScanner::setFactory(Factory f) { factory() = std::move(f); }

std::optional<QString> KeyboardBurst::feed(int key, const QString& text, qint64 atMs) {
  const bool inTime = m_last >= 0 && atMs - m_last <= kMaxGapMs;
  m_last = atMs;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const QString code = m_buffer;
    m_buffer.clear();
    if (inTime && code.size() >= kMinLength) return code;
    return std::nullopt;
  }
  const QString typed = text.size() == 1 && text.at(0).isPrint() ? text : QString();
  if (typed.isEmpty()) {
    m_buffer.clear();
    return std::nullopt;
  }
  // A pause starts a new burst with this key.
  if (!inTime) m_buffer.clear();
  m_buffer += typed;
  return std::nullopt;
}

BarcodeScanner::BarcodeScanner(QWidget* parent) : QWidget(parent) { m_clock.start(); }

bool BarcodeScanner::event(QEvent* e) {
  // The keys of the whole window count while the view shows: the scanner types into whatever
  // has the focus.
  if (e->type() == QEvent::Show && !m_listening) {
    qApp->installEventFilter(this);
    m_listening = true;
  } else if (e->type() == QEvent::Hide && m_listening) {
    qApp->removeEventFilter(this);
    m_listening = false;
    m_burst = KeyboardBurst();
  }
  return QWidget::event(e);
}

bool BarcodeScanner::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* receiver = qobject_cast<QWidget*>(o);
  if (!receiver || receiver->window() != window()) return false;
  // A key travels up its widget's parents and passes here once for each: take its first stop.
  QWidget* focus = QApplication::focusWidget();
  if (focus ? receiver != focus : !receiver->isWindow()) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const std::optional<QString> code = m_burst.feed(key->key(), key->text(), m_clock.elapsed());
  if (!code) return false;
  Q_EMIT detected({ScannedCode{*code}});
  return true;
}
