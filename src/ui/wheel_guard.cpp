#include "ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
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

class WheelGuard final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Wheel && e->type() != QEvent::Polish) return false;
    auto* w = qobject_cast<QWidget*>(o);
    QWidget* control = w ? valueControl(w) : nullptr;
    if (!control) return false;
    if (e->type() == QEvent::Polish) {
      // Wheel focus would hand the control the focus on the first turn, and with it the wheel.
      if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (control->hasFocus()) return false;
    scrollPage(control, static_cast<QWheelEvent*>(e));
    return true;
  }

 private:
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
