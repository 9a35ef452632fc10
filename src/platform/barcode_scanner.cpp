#include "platform/barcode_scanner.h"

#include "platform/camera_barcode_scanner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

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

namespace {
// Keys that change what the next key types and type nothing themselves.
bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
      return true;
    default:
      return false;
  }
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

QString typedCharacter(const QString& text) { return text.size() == 1 && text.at(0).isPrint() ? text : QString(); }
}  // namespace

bool KeyboardBurst::inTime(qint64 atMs) const {
  // Times that go back belong to another clock: no burst spans them.
  return m_last >= 0 && atMs >= m_last && atMs - m_last <= kMaxGapMs;
}

bool KeyboardBurst::starts(int key, const QString& text, qint64 atMs) const {
  if (isEnter(key) || isModifierKey(key) || typedCharacter(text).isEmpty()) return false;
  return m_buffer.isEmpty() || !inTime(atMs);
}

std::optional<QString> KeyboardBurst::feed(int key, const QString& text, qint64 atMs) {
  // A scanner sends Shift with its key (one report): the pause is measured between characters.
  if (isModifierKey(key)) return std::nullopt;
  const bool continues = inTime(atMs);
  m_last = atMs;
  if (isEnter(key)) {
    const QString code = m_buffer;
    m_buffer.clear();
    if (continues && code.size() >= kMinLength) return code;
    return std::nullopt;
  }
  const QString typed = typedCharacter(text);
  if (typed.isEmpty()) {
    m_buffer.clear();
    return std::nullopt;
  }
  // A pause starts a new burst with this key.
  if (!continues) m_buffer.clear();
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
  // The time the key was pressed, not the time it is handled here: keys wait while the interface
  // is busy (a grid filtered after each key of a burst), and a burst must not look like typing.
  // Keys the app makes itself carry no time.
  const qint64 at = key->timestamp() > 0 ? qint64(key->timestamp()) : m_clock.elapsed();
  if (m_burst.starts(key->key(), key->text(), at)) keepField(receiver);
  const std::optional<QString> code = m_burst.feed(key->key(), key->text(), at);
  if (!code) return false;
  // The burst's keys reached the field as typing: they were the scanner's, not the user's.
  restoreField(receiver);
  QPointer<QWidget> target(receiver);
  Q_EMIT scanned(*code, target.data());
  return true;
}

void KeyboardScanWatch::keepField(QWidget* receiver) {
  m_field = nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(receiver); line && !line->isReadOnly()) {
    m_fieldText = line->text();
    m_fieldCursor = line->cursorPosition();
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(receiver); box && !box->isReadOnly()) {
    m_fieldText = box->toPlainText();
    m_fieldCursor = box->textCursor().position();
  } else {
    return;
  }
  m_field = receiver;
}

void KeyboardScanWatch::restoreField(QWidget* receiver) {
  if (!m_field || m_field != receiver) return;
  if (auto* line = qobject_cast<QLineEdit*>(receiver)) {
    if (line->text() == m_fieldText) return;
    line->setText(m_fieldText);
    line->setCursorPosition(m_fieldCursor);
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(receiver)) {
    if (box->toPlainText() == m_fieldText) return;
    box->setPlainText(m_fieldText);
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(std::min(m_fieldCursor, int(m_fieldText.size())));
    box->setTextCursor(cursor);
  }
  m_field = nullptr;
}

BarcodeScanner::BarcodeScanner(QWidget* parent) : QWidget(parent) {
  auto* watch = new KeyboardScanWatch(this);
  connect(watch, &KeyboardScanWatch::scanned, this, [this](const QString& code) { Q_EMIT detected({ScannedCode{code}}); });
}
