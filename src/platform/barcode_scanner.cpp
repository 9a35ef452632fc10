#include "platform/barcode_scanner.h"

#include "platform/camera_barcode_scanner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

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

KeyboardScanWatch::KeyboardScanWatch(QWidget* scope) : QObject(scope), m_scope(scope) {
  m_clock.start();
  scope->installEventFilter(this);
  if (scope->isVisible()) listen(true);
}

KeyboardScanWatch::~KeyboardScanWatch() { listen(false); }

void KeyboardScanWatch::listen(bool on) {
  if (on == m_listening) return;
  m_listening = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
    m_burst = KeyboardBurst();
  }
}

bool KeyboardScanWatch::covers(const QWidget* target) const {
  const QWidget* window = target->window();
  if (window == m_scope->window()) return true;
  // A dialog opened over the scope's window takes the scanner's keys too.
  const QWidget* opener = window->parentWidget();
  return window->isModal() && opener && opener->window() == m_scope->window();
}

bool KeyboardScanWatch::eventFilter(QObject* o, QEvent* e) {
  // The keys of the whole window count while the scope shows: the scanner types into whatever
  // has the focus.
  if (o == m_scope) {
    if (e->type() == QEvent::Show) listen(true);
    else if (e->type() == QEvent::Hide) listen(false);
    return false;
  }
  if (e->type() != QEvent::KeyPress || !m_listening) return false;
  auto* receiver = qobject_cast<QWidget*>(o);
  if (!receiver || !covers(receiver)) return false;
  // A key travels up its widget's parents and passes here once for each: take its first stop.
  QWidget* focus = QApplication::focusWidget();
  if (focus ? receiver != focus : !receiver->isWindow()) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const std::optional<QString> code = m_burst.feed(key->key(), key->text(), m_clock.elapsed());
  if (!code) return false;
  // The burst's keys reached the field as typing: they were the scanner's, not the user's.
  if (auto* field = qobject_cast<QLineEdit*>(receiver); field && !field->isReadOnly()) {
    const int end = field->cursorPosition();
    const int start = end - int(code->size());
    if (start >= 0 && field->text().mid(start, code->size()) == *code) {
      QString text = field->text();
      text.remove(start, code->size());
      field->setText(text);
      field->setCursorPosition(start);
    }
  }
  QPointer<QWidget> target(receiver);
  Q_EMIT scanned(*code, target.data());
  return true;
}

BarcodeScanner::BarcodeScanner(QWidget* parent) : QWidget(parent) {
  auto* watch = new KeyboardScanWatch(this);
  connect(watch, &KeyboardScanWatch::scanned, this, [this](const QString& code) { Q_EMIT detected({ScannedCode{code}}); });
}
