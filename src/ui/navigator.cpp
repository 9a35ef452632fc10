#include "ui/navigator.h"

#include "ui/leave_guard.h"
#include "ui/result_relay.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QCoro/QCoroSignal>

namespace {
// Resolves the opener's push() once the page is gone.
class Completion final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 Q_SIGNALS:
  void done(const QVariant& result);
};
}  // namespace

struct Navigator::Entry {
  QPointer<QWidget> page;
  QPointer<Completion> completion;
  QVariant result;  // given by setResult: what a close without a result of its own reports
};

Navigator::Navigator(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("navigator")); }

Navigator::~Navigator() {
  // Pages die with us, after this body: they must not call back into a half-destroyed navigator.
  for (QObject* child : children()) disconnect(child, nullptr, this, nullptr);
  const auto stack = m_stack;
  m_stack.clear();
  for (Entry* e : stack) {
    if (e->completion) Q_EMIT e->completion->done(QVariant());
    delete e;
  }
}

Navigator* Navigator::of(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (auto* n = qobject_cast<Navigator*>(const_cast<QWidget*>(p))) return n;
  return nullptr;
}

bool Navigator::isPushed(const QWidget* screen) {
  Navigator* n = of(screen);
  return n && n->contains(screen) && n->depth() > 1;
}

void Navigator::closeScreen(QWidget* screen, const QVariant& result) {
  if (!isPushed(screen)) return;
  of(screen)->popPage(screen, result);
}

void Navigator::leaveScreen(QWidget* screen) {
  if (!isPushed(screen)) return;
  leaveThen(screen, [screen] { closeScreen(screen, leaveResult(screen)); });
}

void Navigator::setResult(QWidget* screen, const QVariant& result) {
  Navigator* n = of(screen);
  if (!n) return;
  for (Entry* e : n->m_stack) {
    // The screen is the page, or sits inside the page that was pushed.
    if (e->page && (e->page == screen || e->page->isAncestorOf(screen))) e->result = result;
  }
}

QVariant Navigator::resultOf(QWidget* screen) {
  Navigator* n = of(screen);
  if (!n) return {};
  for (Entry* e : n->m_stack)
    if (e->page && (e->page == screen || e->page->isAncestorOf(screen))) return e->result;
  return {};
}

int Navigator::depth() const { return int(m_stack.size()); }

QWidget* Navigator::top() const { return m_stack.isEmpty() ? nullptr : m_stack.last()->page.data(); }

bool Navigator::contains(const QWidget* page) const {
  for (const Entry* e : m_stack)
    if (e->page == page) return true;
  return false;
}

void Navigator::show(QWidget* page, bool fade) {
  page->setParent(this);
  page->setGeometry(rect());
  connect(page, &QObject::destroyed, this, &Navigator::forget, Qt::UniqueConnection);
  for (Entry* e : m_stack)
    if (e->page && e->page != page) e->page->hide();
  page->show();
  page->raise();
  if (fade) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", page);
    anim->setDuration(kFadeMs);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard(page);
    connect(anim, &QPropertyAnimation::finished, page, [guard] {
      if (guard) guard->setGraphicsEffect(nullptr);  // effects slow down painting; drop it once shown
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }
  page->setFocus();
  Q_EMIT topChanged(page);
}

void Navigator::pushPage(QWidget* page) {
  auto* e = new Entry{page, nullptr, {}};
  m_stack.append(e);
  show(page, true);
}

QCoro::Task<QVariant> Navigator::push(QWidget* page) {
  auto* completion = new Completion(this);
  auto* e = new Entry{page, completion, {}};
  m_stack.append(e);
  show(page, true);
  // The signal arrives queued; the completion stays alive until it has been delivered. A navigator
  // destroyed with the page still open takes the completion along: the opener gets no result.
  QPointer<Completion> guard(completion);
  QCoro::Task<QVariant> answer = resultOrGone(completion, &Completion::done);
  const QVariant result = co_await answer;
  if (guard) guard->deleteLater();
  co_return result;
}

void Navigator::finish(QWidget* page, const QVariant& result) {
  for (int i = 0; i < m_stack.size(); ++i) {
    if (m_stack[i]->page != page) continue;
    Entry* e = m_stack.takeAt(i);
    if (e->page) {
            e->page->hide();
      e->page->deleteLater();
    }
    QPointer<Completion> c = e->completion;
    const QVariant given = result.isValid() ? result : e->result;
    delete e;
    if (QWidget* t = top()) {
      t->show();
      t->raise();
      t->setFocus();
      Q_EMIT topChanged(t);
    }
    if (c) Q_EMIT c->done(given);
    return;
  }
}

void Navigator::pop(const QVariant& result) {
  if (depth() <= 1) return;
  finish(top(), result);
}

void Navigator::popPage(QWidget* page, const QVariant& result) {
  if (depth() <= 1 || top() != page) return;
  finish(page, result);
}

void Navigator::replaceAll(QWidget* page, bool fade) {
  const auto old = m_stack;
  m_stack.clear();
  m_stack.append(new Entry{page, nullptr, {}});
  show(page, fade);
  for (Entry* e : old) {
    if (e->page) {
            e->page->hide();
      e->page->deleteLater();
    }
    if (e->completion) Q_EMIT e->completion->done(QVariant());
    delete e;
  }
}

bool Navigator::replaceNamed(const QString& route, const QVariant& argument) {
  QWidget* page = Routes::build(route, argument);
  if (!page) return false;
  if (m_stack.isEmpty()) {
    m_stack.append(new Entry{page, nullptr, {}});
    show(page, true);
    return true;
  }
  Entry* old = m_stack.takeLast();
  m_stack.append(new Entry{page, old->completion, old->result});
  show(page, true);
  if (old->page) {
        old->page->hide();
    old->page->deleteLater();
  }
  delete old;
  return true;
}

bool Navigator::pushNamed(const QString& route, const QVariant& argument) {
  QWidget* page = Routes::build(route, argument);
  if (!page) return false;
  pushPage(page);
  return true;
}

void Navigator::resizeEvent(QResizeEvent*) {
  for (Entry* e : m_stack)
    if (e->page) e->page->setGeometry(rect());
}

bool Navigator::escape(QKeyEvent* e) {
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  QWidget* page = top();
  if (e->key() != Qt::Key_Escape || mods != Qt::NoModifier || depth() <= 1 || !page) return false;
  e->accept();
  // A sheet open over the page is what Escape leaves first.
  if (m_window) {
    const QList<BottomSheet*> sheets = BottomSheet::openOver(m_window);
    if (!sheets.isEmpty()) {
      sheets.first()->dismiss();
      return true;
    }
  }
  // The page's own back button knows what leaving means for it (and is off while it must stay).
  for (auto* back : page->findChildren<QAbstractButton*>(QStringLiteral("appBarBack"))) {
    if (!back->isVisibleTo(page)) continue;
    if (back->isEnabled()) back->click();
    return true;
  }
  leaveScreen(page);
  return true;
}

void Navigator::keyPressEvent(QKeyEvent* e) {
  if (!escape(e)) QWidget::keyPressEvent(e);
}

void Navigator::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (m_window == window()) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = window();
  m_window->installEventFilter(this);
}

bool Navigator::eventFilter(QObject* o, QEvent* e) {
  // A key the window itself receives has no focused widget to start from (a page's fields turned
  // off while it saves take the focus with them): Escape still leaves the top page.
  if (o == m_window && o != this && e->type() == QEvent::KeyPress && escape(static_cast<QKeyEvent*>(e))) return true;
  if (o != m_window || e->type() != QEvent::Close || m_windowMayClose) return QWidget::eventFilter(o, e);
  if (heldUnder(m_window) == Held::Nothing) return QWidget::eventFilter(o, e);
  // Something would be lost: the window stays until the check lets it go.
  e->ignore();
  if (!m_windowAsking) {
    m_windowAsking = true;
    [](QPointer<Navigator> self, QPointer<QWidget> window) -> QCoro::Task<> {
      auto asking = mayLeave(window);
      const bool go = co_await asking;
      if (!self) co_return;
      self->m_windowAsking = false;
      if (!go || !window) co_return;
      self->m_windowMayClose = true;
      window->close();
      if (self) self->m_windowMayClose = false;
    }(this, m_window);
  }
  return true;
}

void Navigator::forget() {
  // A page deleted by someone else leaves the stack quietly.
  for (int i = 0; i < m_stack.size(); ++i) {
    if (m_stack[i]->page) continue;
    Entry* entry = m_stack.takeAt(i);
    if (entry->completion) Q_EMIT entry->completion->done(entry->result);
    delete entry;
    --i;
  }
}

// ----- routes ------------------------------------------------------------------------------------

namespace {
QHash<QString, Routes::Builder>& routeTable() {
  static QHash<QString, Routes::Builder> t;
  return t;
}
}  // namespace

void Routes::registerRoute(const QString& name, Builder builder) { routeTable().insert(name, std::move(builder)); }

QWidget* Routes::build(const QString& name, const QVariant& argument) {
  auto it = routeTable().constFind(name);
  return it == routeTable().constEnd() ? nullptr : (*it)(argument);
}

bool Routes::exists(const QString& name) { return routeTable().contains(name); }

#include "navigator.moc"
