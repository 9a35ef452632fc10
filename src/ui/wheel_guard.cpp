#include "ui/wheel_guard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

namespace {

bool holdsValue(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w))
    return true;
  return qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w);
}

// The control a wheel event over `w` would change: `w` itself, or the spin box or drop-down whose
// text field it is.
QWidget* valueControl(QWidget* w) {
  if (holdsValue(w)) return w;
  QWidget* parent = w->parentWidget();
  return holdsValue(parent) ? parent : nullptr;
}

// Keys that change a spin box's text or value; moving the focus or the text cursor does not.
bool editsValue(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown:
      return true;
    default:
      break;
  }
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = e->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

class WheelGuard final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::KeyPress && type != QEvent::FocusOut)
      return false;
    auto* w = qobject_cast<QWidget*>(o);
    QWidget* control = w ? valueControl(w) : nullptr;
    if (!control) return false;
    switch (type) {
      case QEvent::Polish:
        // Wheel focus would hand the control the focus on the first turn, and with it the wheel.
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        return false;
      case QEvent::KeyPress:
        if (qobject_cast<QAbstractSpinBox*>(control) && control->hasFocus() &&
            editsValue(static_cast<QKeyEvent*>(e)))
          m_typingIn = control;
        return false;
      case QEvent::FocusOut:
        if (m_typingIn == control && !control->hasFocus()) m_typingIn = nullptr;
        return false;
      default:
        break;
    }
    if (takesWheel(control)) return false;
    scrollPage(control, static_cast<QWheelEvent*>(e));
    return true;
  }

 private:
  // The spin box the user is typing in: focused, with an editing key since it got the focus.
  QPointer<QWidget> m_typingIn;

  bool takesWheel(QWidget* control) const {
    // Only its open list scrolls: a closed drop-down changes nothing on a turn.
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->view() && combo->view()->isVisible();
    if (!control->hasFocus()) return false;
    if (qobject_cast<QAbstractSpinBox*>(control)) return m_typingIn == control;
    return true;
  }

  // Hands the turn to the scroll areas around `control`, innermost first, until one moves.
  static void scrollPage(QWidget* control, const QWheelEvent* e) {
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(p);
      if (!area) continue;
      QWidget* viewport = area->viewport();
      QWheelEvent turn(viewport->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                       e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted(), e->source());
      turn.setAccepted(false);
      QCoreApplication::sendEvent(viewport, &turn);
      if (turn.isAccepted()) return;
    }
  }
};

}  // namespace

void installWheelGuard(QApplication& app) {
  const QString name = QStringLiteral("wheelGuard");
  if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* guard = new WheelGuard(&app);
  guard->setObjectName(name);
  app.installEventFilter(guard);
}
