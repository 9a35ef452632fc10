/*
 * Supplies the shared pieces that screens are built from: notices, cards, confirmations, a
 * spinner, an error panel, bottom sheets, web images and the top bar. Notice hosts and sheets are
 * direct children of the window, which lets a notice find the open sheet and keep off its buttons.
 * Sheets and confirmations are awaited: exec() shows the sheet, close() sends the answer, and the
 * sheet is deleted only after that answer has been delivered. A widget can vanish while a
 * coroutine waits, so the code after a co_await checks a QPointer before touching it.
 */
#include "ui/ui_components.h"

#include "ui/result_relay.h"
#include "ui/leave_guard.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace {

// Holds each notice requested, including one without a window to show it or one dropped as a
// repeat. It grows until clearToastHistory() is called.
QList<ToastRecord>& history() {
  static QList<ToastRecord> h;
  return h;
}

// One notice area per window: a queue of notices, each shown for its time in turn.
class ToastHost final : public QWidget {
 public:
  explicit ToastHost(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("toastHost"));
    // The host covers the whole window, so without this it would catch the clicks meant for the
    // page below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    window->installEventFilter(this);
    setGeometry(window->rect());
    // A sheet or a save row that shows while a notice is up: the notice moves clear of it.
    m_keepClear.setInterval(200);
    QObject::connect(&m_keepClear, &QTimer::timeout, this, [this] { place(); });
    hide();
  }

  // The host is made on the first notice of a window and found again for later ones. Without a
  // context there is no window and the result is null, which callers check.
  static ToastHost* of(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    if (ToastHost* host = existing(window)) return host;
    return new ToastHost(window);
  }
  static ToastHost* existing(QWidget* window) {
    // The name is what singles the host out: the class has no meta-object of its own, so by type
    // it counts as a plain QWidget. No other direct child of the window may carry this name.
    return window->findChild<ToastHost*>(QStringLiteral("toastHost"), Qt::FindDirectChildrenOnly);
  }

  // Only waiting notices are compared, since the one on screen has already left the queue. While A
  // is showing, requests for A, A and B leave A and B waiting.
  void enqueue(const QString& message, bool success, bool plain) {
    // The same notice already waiting adds nothing: a burst of alike events shows once, not one
    // after another for as long as the burst was long.
    for (const Item& waiting : std::as_const(m_queue))
      if (waiting.message == message && waiting.success == success && waiting.plain == plain) return;
    m_queue.append({message, success, plain});
    // While a notice is showing, its own timer gets to the new item in turn.
    if (!m_current) showNext();
  }

  void placeAgain() { place(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == parent() && e->type() == QEvent::Resize) {
      // A resize event arrives after the window has its new size, so rect() is already the new
      // one. The filter returns false below, leaving the window to handle the event itself.
      setGeometry(parentWidget()->rect());
      place();
    }
    return false;
  }

 private:
  struct Item {
    QString message;
    bool success;
    bool plain;
  };

  // Removes the current bubble and puts up the next. With nothing left, the 200 ms check stops and
  // the host hides.
  void showNext() {
    if (m_current) {
      m_current->deleteLater();
      m_current = nullptr;
    }
    if (m_queue.isEmpty()) {
      m_keepClear.stop();
      hide();
      return;
    }
    const Item item = m_queue.takeFirst();
    auto* bubble = new QFrame(this);
    bubble->setObjectName(QStringLiteral("toast"));
    bubble->setAccessibleName(item.message);
    auto* row = new QHBoxLayout(bubble);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto* text = plainLabel(item.message, bubble);
    text->setObjectName(QStringLiteral("toastText"));
    text->setWordWrap(true);
    QFont f = TextStyle::font(14.5, 700);
    text->setFont(f);
    if (item.plain) {
      bubble->setStyleSheet(QStringLiteral("QFrame#toast { background: #1F2937; border-radius: 12px; }"
                                           "QLabel { color: white; }"));
      text->setAlignment(Qt::AlignCenter);
      row->addWidget(text, 1);
    } else {
      const QColor bg = item.success ? Palette::success : Palette::danger;
      bubble->setStyleSheet(QStringLiteral("QFrame#toast { background: %1; border-radius: 12px; } QLabel { color: white; }")
                                .arg(bg.name()));
      auto* icon = new QLabel(bubble);
      icon->setPixmap(appIconPixmap(item.success ? QStringLiteral("check_circle") : QStringLiteral("error"), 22, Qt::white));
      icon->setFixedSize(22, 22);
      row->addWidget(icon, 0, Qt::AlignTop);
      row->addWidget(text, 1);
    }
    m_current = bubble;
    show();
    raise();
    place();
    bubble->show();
    m_keepClear.start();
    // The bubble's address is only compared, never followed, so it does not matter whether the
    // bubble still exists. The comparison keeps an old timer from ending a later notice early, and
    // tying the timer to the host cancels it when the host goes.
    QTimer::singleShot(kToastMs, this, [this, bubble] {
      if (m_current == bubble) showNext();
    });
  }

  void place() {
    if (!m_current) return;
    const int margin = 12;
    const int maxWidth = std::min(width() - 2 * margin, 560);
    // The width is fixed before adjustSize(), so a wrapped text finds its height at that width. A
    // window 400 wide gives 376, one 1000 wide gives 560, and a very narrow one still gives 120.
    m_current->setFixedWidth(std::max(maxWidth, 120));
    m_current->adjustSize();
    const QSize s = m_current->size();
    const int x = (width() - s.width()) / 2;
    // The first try lies 22 pixels above the bottom edge: in a window 800 high, a notice 48 high
    // asks for y = 730, and clearTop() moves it from there if needed.
    m_current->move(x, clearTop(QRect(x, height() - s.height() - 10 - 12, s.width(), s.height())));
    raise();
  }

  // The notice floats at the bottom, but never over a button: a sheet's save, a page's pay
  // controls or a bottom bar stay in reach while it shows. It rises above every button it would
  // cover; when that takes it past the middle of the window it goes to the top instead.
  int clearTop(QRect at) const {
    QWidget* window = parentWidget();
    // Over an open sheet only the sheet's buttons count: the page under it is out of reach.
    QWidget* reach = window;
    // The children run from bottom to top in stacking order, so the last visible sheet found is
    // the uppermost.
    for (QObject* child : window->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && w->objectName() == QLatin1String("bottomSheet") && w->isVisible())
        reach = w;
    QList<QRect> buttons;
    QList<QWidget*> keepClear;
    for (QAbstractButton* b : reach->findChildren<QAbstractButton*>()) keepClear << b;
    // A note that says a write's outcome is unknown stays readable beside its buttons.
    for (QWidget* w : reach->findChildren<QWidget*>())
      if (w->objectName() == QLatin1String("unknownOutcomeNote") || w->objectName() == QLatin1String("unknownChangeNote") ||
          w->objectName() == QLatin1String("entryUnknownOutcome"))
        keepClear << w;
    for (QWidget* b : std::as_const(keepClear)) {
      // Skips the host's own content and whatever is hidden somewhere below the window.
      if (isAncestorOf(b) || !b->isVisibleTo(window)) continue;
      // Only the part that can be seen counts: a button half scrolled out keeps a smaller area
      // clear, and one fully out keeps none.
      const QRect seen = b->visibleRegion().boundingRect();
      if (seen.isEmpty()) continue;
      buttons << QRect(b->mapTo(window, seen.topLeft()), seen.size());
    }
    // Moving off one button can bring the notice onto another checked earlier, so the passes
    // repeat until none moves it. That ends, because each move goes up: a hit means the bottom is
    // within 6 pixels of the button's top or lower, and the move puts it 10 above.
    for (bool moved = true; moved;) {
      moved = false;
      for (const QRect& b : std::as_const(buttons)) {
        if (!b.intersects(at.adjusted(0, -6, 0, 6))) continue;
        at.moveBottom(b.top() - 10);
        moved = true;
      }
    }
    // In a window 800 high, a top of 400 or more is kept, while 390 sends the notice up to 72.
    return at.top() >= height() / 2 ? at.top() : 72;
  }

  QList<Item> m_queue;
  QPointer<QFrame> m_current;
  QTimer m_keepClear;
};

}  // namespace

const QList<ToastRecord>& toastHistory() { return history(); }
void clearToastHistory() { history().clear(); }

void showToast(QWidget* context, const QString& message, bool success) {
  // Recorded before a host is looked for, so the history has the notice even when there is no
  // window.
  history().append({message, success, false});
  if (auto* host = ToastHost::of(context)) host->enqueue(message, success, false);
}

void placeToastAgain(QWidget* context) {
  // The events delivered below can destroy the window, hence the guarded pointer and the second
  // check.
  QPointer<QWidget> window = context ? context->window() : nullptr;
  if (!window) return;
  // Pending layout requests of all widgets are carried out now, so the buttons are measured where
  // they will be and not where they were.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (!window) return;
  if (ToastHost* host = ToastHost::existing(window)) host->placeAgain();
}

void showPlainToast(QWidget* context, const QString& message) {
  // A plain notice is recorded as a success too; the last flag is what tells it apart.
  history().append({message, true, true});
  if (auto* host = ToastHost::of(context)) host->enqueue(message, true, true);
}

// ----- glassCard ---------------------------------------------------------------------------------

namespace {
QFrame* makeCard(std::optional<QMargins> margin, std::optional<QMargins> padding, double radius) {
  auto* outer = new QFrame;
  outer->setObjectName(QStringLiteral("glassCard"));
  // The rule names the object, so frames placed inside the card do not take on its border.
  outer->setStyleSheet(QStringLiteral("QFrame#glassCard { background: white; border: 1px solid #E6E8EC; border-radius: %1px; }")
                           .arg(radius));
  Q_UNUSED(margin);
  return outer;
}
}  // namespace

QFrame* glassCard(QWidget* child, std::optional<QMargins> margin, std::optional<QMargins> padding, double radius) {
  auto* layout = new QVBoxLayout;
  if (child) layout->addWidget(child);
  // A null child gives an empty card, padded like the rest.
  return glassCard(layout, margin, padding, radius);
}

QFrame* glassCard(QLayout* layout, std::optional<QMargins> margin, std::optional<QMargins> padding, double radius) {
  QFrame* card = makeCard(margin, padding, radius);
  // Only a missing padding becomes 14; an explicit zero is kept.
  const QMargins pad = padding.value_or(QMargins(14, 14, 14, 14));
  layout->setContentsMargins(pad);
  if (margin && !margin->isNull()) {
    // The outer margin is transparent space around the framed box.
    auto* holder = new QFrame;
    // With a margin the caller gets this holder, and the framed "glassCard" is its child; without
    // one the card itself is returned. Code that looks for the card by name has to allow for both.
    holder->setObjectName(QStringLiteral("glassCardMargin"));
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(*margin);
    card->setLayout(layout);
    hl->addWidget(card);
    return holder;
  }
  card->setLayout(layout);
  return card;
}

// ----- confirmations -----------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString title, QString message,
                                                   QString confirmText, QPointer<QDialog>* shown) {
  // Deleted only after its result has been delivered: the awaited signal arrives queued.
  QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("confirmDialog"));
  dialog->setWindowTitle(title);
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  dialog->setStyleSheet(QStringLiteral("QDialog#confirmDialog { background: white; border: 1px solid #E6E8EC; border-radius: 14px; }"));
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(22, 20, 22, 10);
  layout->setSpacing(12);
  auto* titleLabel = plainLabel(title, dialog);
  titleLabel->setFont(TextStyle::font(16, 800));
  auto* messageLabel = plainLabel(message, dialog);
  messageLabel->setFont(TextStyle::font(14.5, 500));
  messageLabel->setStyleSheet(QStringLiteral("color: #6B7280;"));
  messageLabel->setWordWrap(true);
  layout->addWidget(titleLabel);
  layout->addWidget(messageLabel);
  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(12, 10, 12, 10);
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
  cancel->setProperty("kind", "outlined");
  auto* confirm = new QPushButton(confirmText, dialog);
  confirm->setProperty("kind", "danger");
  // Right to left: the first button added sits at the start side; the action row keeps the
  // order "إلغاء" then "تأكيد" towards the end side.
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  layout->addLayout(actions);
  // Both buttons use codes other than 0, which QDialog reports for Escape or the window's close
  // button. yesNoAnswer() can thus tell a refusal (2) from a dialog closed without an answer.
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(2); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->setMinimumWidth(340);
  // Handed out before the waiting starts, so the caller can reach the dialog while it is open.
  if (shown) *shown = dialog;
  // There is no co_await in this function, so it is an ordinary one: the dialog is fully built by
  // the time the caller receives the task.
  return yesNoAnswer(dialog);
}

QCoro::Task<bool> showConfirm(QWidget* context, QString message) {
  const std::optional<bool> r = co_await showConfirmDialog(context, QStringLiteral("تأكيد العملية"), message);
  // A dialog closed without an answer counts as no.
  co_return r.value_or(false);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Set before the text, so that names or server messages containing something like "<b>" appear
  // as typed and are not read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  return l;
}

// ----- Spinner -----------------------------------------------------------------------------------

Spinner::Spinner(QWidget* parent, int size, double stroke, QColor color)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_color(std::move(color)) {
  setFixedSize(size, size);
  setObjectName(QStringLiteral("spinner"));
}

QSize Spinner::sizeHint() const { return {m_size, m_size}; }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(m_color, m_stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Half of the stroke falls outside the arc's line, and one more pixel leaves room for smoothing:
  // a stroke of 3 needs 2.5.
  const double inset = m_stroke / 2 + 1;
  // Qt counts arcs in sixteenths of a degree, anticlockwise. The negated angle turns the spinner
  // clockwise, and 270 degrees leave a quarter open.
  p.drawArc(QRectF(inset, inset, width() - 2 * inset, height() - 2 * inset), -m_angle * 16, 270 * 16);
}

void Spinner::timerEvent(QTimerEvent*) {
  // 12 degrees every 33 ms take 30 steps, about one second for a turn.
  m_angle = (m_angle + 12) % 360;
  update();
}

void Spinner::showEvent(QShowEvent*) {
  // The timer runs only while the spinner is visible, and the check keeps a repeated show event
  // from starting a second one.
  if (!m_timer) m_timer = startTimer(33);
}

void Spinner::hideEvent(QHideEvent*) {
  if (m_timer) killTimer(m_timer);
  // Zero stands for no timer, so the next show starts one afresh.
  m_timer = 0;
}

// ----- ErrorPanel --------------------------------------------------------------------------------

ErrorPanel::ErrorPanel(const QString& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("errorPanel"));
  auto* layout = new QVBoxLayout(this);
  // Centred by stretches and by the texts' own alignment, not the layout's: an aligned label is
  // given the height its text needs at the whole width, and cut when it wraps narrower.
  layout->setSpacing(10);
  layout->addStretch(1);
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(QStringLiteral("error"), 34, Palette::danger));
  icon->setAlignment(Qt::AlignCenter);
  m_label = plainLabel(message, this);
  m_label->setWordWrap(true);
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setStyleSheet(QStringLiteral("color: #6B7280;"));
  auto* retryButton = new QPushButton(QStringLiteral("إعادة المحاولة"), this);
  retryButton->setIcon(appIcon(QStringLiteral("refresh"), Qt::white));
  layout->addWidget(icon);
  layout->addWidget(m_label);
  layout->addWidget(retryButton, 0, Qt::AlignCenter);
  layout->addStretch(1);
  connect(retryButton, &QPushButton::clicked, this, &ErrorPanel::retry);
}

void ErrorPanel::setMessage(const QString& message) { m_label->setText(message); }

// ----- BottomSheet -------------------------------------------------------------------------------

GrowingScrollArea::GrowingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  // The content takes on the area's width, so its texts wrap and only the height scrolls.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  if (content) setWidget(content);
}

QSize GrowingScrollArea::sizeHint() const {
  // Reports the full size of the content where QScrollArea would cap its own hint, so the
  // surrounding sheet can grow to fit before scrolling begins.
  return widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QScrollArea::sizeHint();
}

bool GrowingScrollArea::hasHeightForWidth() const { return widget() && widget()->hasHeightForWidth(); }

int GrowingScrollArea::heightForWidth(int width) const {
  if (!widget()) return -1;
  const int frame = 2 * frameWidth();
  const int content = widget()->heightForWidth(width - frame);
  // Content without a height for its width answers -1, and its minimum height then takes over.
  return std::max(content, widget()->minimumSizeHint().height()) + frame;
}

bool GrowingScrollArea::event(QEvent* e) {
  const bool handled = QScrollArea::event(e);
  // The request is passed on to the parent's layout, so the sheet around the area is measured
  // again when its content grows or shrinks.
  if (e->type() == QEvent::LayoutRequest) updateGeometry();
  return handled;
}

BottomSheet::BottomSheet(QWidget* context, QWidget* content, const QString& title)
    : QWidget(context ? context->window() : nullptr) {
  setObjectName(QStringLiteral("bottomSheet"));
  // Lets the sheet hold the focus itself when nothing inside can take it; otherwise Escape would
  // not arrive here.
  setFocusPolicy(Qt::StrongFocus);
  m_panel = new QFrame(this);
  m_panel->setObjectName(QStringLiteral("bottomSheetPanel"));
  m_panel->setStyleSheet(QStringLiteral("QFrame#bottomSheetPanel { background: white; border-top-left-radius: 18px;"
                                        " border-top-right-radius: 18px; border: 1px solid #E6E8EC; }"));
  auto* layout = new QVBoxLayout(m_panel);
  layout->setContentsMargins(16, 10, 16, 16);
  layout->setSpacing(10);
  auto* grip = new QFrame(m_panel);
  grip->setFixedSize(42, 5);
  grip->setStyleSheet(QStringLiteral("background: #D1D5DB; border-radius: 2px; border: none;"));
  layout->addWidget(grip, 0, Qt::AlignHCenter);
  if (!title.isEmpty()) {
    auto* t = plainLabel(title, m_panel);
    t->setFont(TextStyle::font(16, 800));
    layout->addWidget(t);
  }
  // Content that marks itself as scrolling goes in directly, which avoids one scroll area inside
  // another.
  if (content && content->property(kScrollsItself).toBool()) {
    layout->addWidget(content, 1);
  } else {
    // Content taller than the sheet's cap scrolls instead of being squeezed over itself.
    layout->addWidget(new GrowingScrollArea(content, m_panel), 1);
  }
  // The window is watched for resizing and the panel for layout requests; both lead to place().
  if (parentWidget()) parentWidget()->installEventFilter(this);
  m_panel->installEventFilter(this);
  setProperty("sheetContent", QVariant::fromValue(static_cast<QObject*>(content)));
}

QList<BottomSheet*> BottomSheet::openOver(const QWidget* window) {
  QList<BottomSheet*> out;
  if (!window) return out;
  const QList<BottomSheet*> found = window->findChildren<BottomSheet*>(QString(), Qt::FindDirectChildrenOnly);
  // Read backwards to list the uppermost sheet first. A sheet already answered still exists until
  // its deletion, so m_done filters it out.
  for (auto it = found.crbegin(); it != found.crend(); ++it)
    if (!(*it)->m_done) out.append(*it);
  return out;
}

// Asks the sheets from the top down and closes each one that agrees. The first refusal ends it
// with false, which leaves that sheet and those under it open.
QCoro::Task<bool> BottomSheet::leaveAll(QWidget* window) {
  QPointer<QWidget> alive(window);
  for (QPointer<BottomSheet> sheet : openOver(window)) {
    if (!sheet || sheet->m_done) continue;
    auto asking = mayLeave(sheet.data());
    const bool go = co_await asking;
    if (!alive) co_return false;
    if (!go) co_return false;
    // The sheet may have been answered or destroyed while its question was open, so both are
    // checked again.
    if (sheet && !sheet->m_done) sheet->close(leaveResult(sheet.data()));
  }
  co_return true;
}

// Always reports the key as handled, even with nothing to focus, so Tab never moves to the page
// behind the sheet.
bool BottomSheet::focusNextPrevChild(bool next) {
  QList<QWidget*> chain;
  for (QWidget* w : m_panel->findChildren<QWidget*>())
    if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain.append(w);
  if (chain.isEmpty()) return true;
  // The order Tab takes among them: Qt's own focus chain, kept inside the sheet.
  QList<QWidget*> ordered;
  QWidget* start = chain.first();
  QWidget* w = start;
  // Follows Qt's chain through the whole window and keeps just the sheet's widgets, stopping back
  // at the start. The counter bounds the walk if the chain does not come round.
  for (int guard = 0; w && guard < 2000; ++guard) {
    if (chain.contains(w) && !ordered.contains(w)) ordered.append(w);
    w = w->nextInFocusChain();
    if (w == start) break;
  }
  if (ordered.isEmpty()) ordered = chain;
  QWidget* current = focusWidget();
  const qsizetype at = ordered.indexOf(current);
  const qsizetype count = ordered.size();
  // Wraps at both ends: with 4 widgets, going back from 0 gives (0 + 3) % 4 = 3. When none of them
  // has the focus, forward starts at the first and back at the last.
  const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
  ordered[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

// Climbs from the content through its parents, counting the content itself; null means it is not
// in a sheet.
BottomSheet* BottomSheet::of(QWidget* content) {
  for (QWidget* w = content; w; w = w->parentWidget())
    if (auto* s = qobject_cast<BottomSheet*>(w)) return s;
  return nullptr;
}

QCoro::Task<QVariant> BottomSheet::exec() {
  QPointer<BottomSheet> self(this);
  // Placed before it is shown, so the first painting already has the final size and position.
  place();
  show();
  raise();
  // The keyboard starts in the sheet: on its first field or row of choices (a search box, the
  // first batch), else on the sheet itself, which takes Escape.
  QWidget* first = nullptr;
  int guard = 0;
  // The walk ends on returning to the panel, with 500 steps as the limit. It goes by focus order,
  // so the tab order of the content decides where typing starts.
  for (QWidget* w = m_panel->nextInFocusChain(); w && w != m_panel && ++guard < 500; w = w->nextInFocusChain()) {
    if (!m_panel->isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    // Other widgets that accept Tab, such as a tool button or a scroll area, are passed over.
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) first = w;
    if (first) break;
  }
  (first ? first : static_cast<QWidget*>(this))->setFocus(Qt::PopupFocusReason);
  QCoro::Task<QVariant> answer = resultOrGone(this, &BottomSheet::finished);  // also when destroyed unanswered
  const QVariant result = co_await answer;
  if (self) self->deleteLater();  // kept until the queued result was delivered
  co_return result;
}

void BottomSheet::close(const QVariant& result) {
  // The first answer stands; later calls do nothing. The flag is set before the signal, so a
  // handler that calls back in finds the sheet closed.
  if (m_done) return;
  m_done = true;
  m_result = result;
  Q_EMIT finished(result);
  // The base class is named because this class has a close() of its own. The call hides the sheet,
  // while exec() takes care of deleting it.
  QWidget::close();
}

void BottomSheet::place() {
  // Setting geometry below sends resize and layout events that come back here through
  // eventFilter(); the flag cuts that circle.
  if (!parentWidget() || m_placing) return;
  m_placing = true;
  if (geometry() != parentWidget()->rect()) setGeometry(parentWidget()->rect());
  // Widgets that stay live are left out of the backdrop; the panel centres over what remains (the
  // whole window when too little would).
  QRegion backdrop(rect());
  int from = 0, until = width();
  // The live widgets are gathered once, at the first placing, so the property has to be set before
  // the sheet opens.
  if (!m_live) {
    m_live.emplace();
    for (QWidget* live : parentWidget()->findChildren<QWidget*>())
      if (live->property(kStaysLive).toBool()) {
        live->installEventFilter(this);  // followed as it moves, resizes, shows or hides
        m_live->append(live);
      }
  }
  for (QWidget* live : std::as_const(*m_live)) {
    // A live widget may have been deleted or hidden since; it then takes no room.
    if (!live || !live->isVisibleTo(parentWidget())) continue;
    const QRect r(live->mapTo(parentWidget(), QPoint(0, 0)), live->size());
    backdrop -= r;
    // A live widget whose centre is in the right half bounds the free space from the right, any
    // other from the left. In a window 1200 wide, one covering x = 900 to 1199 gives until = 900,
    // and a panel of 720 then starts at (900 - 720) / 2 = 90.
    if (r.center().x() >= width() / 2) until = std::min(until, r.left());
    else from = std::max(from, r.right() + 1);
  }
  // With less than 360 pixels left, the sheet covers the live widgets as well.
  if (until - from < 360) {
    from = 0;
    until = width();
    backdrop = QRegion(rect());
  }
  // The mask limits painting and mouse input alike, so the widgets left out stay bright and can be
  // clicked.
  if (backdrop == QRegion(rect())) clearMask();
  else setMask(backdrop);
  const int w = std::min(until - from, 720);
  const int maxH = int(height() * 0.85);
  // These setters are called only on a real change, because each one posts a new layout request to
  // the panel. That request arrives after m_placing is cleared and would start the placing over
  // without end.
  if (m_panel->maximumHeight() != maxH) m_panel->setMaximumHeight(maxH);
  if (m_panel->minimumWidth() != w || m_panel->maximumWidth() != w) m_panel->setFixedWidth(w);
  // The hint for the width the panel will have: wrapped lines take their height at that width.
  QLayout* column = m_panel->layout();
  const int wanted = column && column->hasHeightForWidth() ? column->totalHeightForWidth(w) : m_panel->sizeHint().height();
  // At least 160 high, yet never above 85 percent of the window: in one 150 high the cap is 127,
  // and the cap wins.
  const int h = std::min(std::max(wanted, 160), maxH);
  // Anchored at the bottom: a sheet that grows moves its top, and its save row stays put.
  const QRect to(from + (until - from - w) / 2, height() - h, w, h);
  if (m_panel->geometry() != to) m_panel->setGeometry(to);
  m_placing = false;
}

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 90));
}

void BottomSheet::dismiss() {
  if (!m_dismissible || m_done) return;
  // Goes through leaveThen(), so unsaved input can be asked about first. m_dismissible is read
  // again in the callback in case the sheet was locked before the answer came.
  leaveThen(this, [this] {
    if (m_dismissible) close(leaveResult(this));
  });
}

void BottomSheet::mousePressEvent(QMouseEvent* e) {
  // A press beside the panel lands on the dimmed backdrop and dismisses the sheet.
  if (!m_panel->geometry().contains(e->position().toPoint())) dismiss();
}

void BottomSheet::keyPressEvent(QKeyEvent* e) {
  // Escape stops here even when the sheet may not be dismissed, so it does not reach the page
  // behind.
  if (e->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  // A sheet of choices is a list: the arrows go from row to row and Enter picks the row.
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  // Applies only while a push button has the focus; with a text field focused these keys take
  // their normal course.
  if (button && isAncestorOf(button)) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      button->click();
      return;
    }
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
      window()->setAttribute(Qt::WA_KeyboardFocusChange);  // the ring shows which row Enter takes
      focusNextPrevChild(e->key() == Qt::Key_Down);
      // Goes up through all the scroll areas around the focused row, as one may lie inside
      // another.
      for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(focusWidget());
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) place();
  // Before the sheet is visible this is not needed, because exec() places it just ahead of showing
  // it.
  if (o == m_panel && e->type() == QEvent::LayoutRequest && isVisible()) place();
  // What remains are the live widgets registered in place(); once the sheet is answered their
  // moves no longer matter.
  if (o != parentWidget() && o != m_panel && !m_done) {
    const QEvent::Type t = e->type();
    if (t == QEvent::Resize || t == QEvent::Move || t == QEvent::Show || t == QEvent::Hide) place();
  }
  return false;
}

// ----- NetworkImage ------------------------------------------------------------------------------

NetworkImage::NetworkImage(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(1, 1);
}

void NetworkImage::setFallback(const QPixmap& pixmap) {
  m_fallback = pixmap;
  update();
}

void NetworkImage::setFallbackWidget(QWidget* w) {
  w->setParent(this);
  // Meant to be called once, since a widget can have only one layout. setUrl() and fetch() show
  // and hide the first widget in it.
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(w);
}

void NetworkImage::setUrl(const QString& url) {
  // Each call makes the fetches before it outdated. If A starts as 1 and B as 2, a late A finds 1
  // != 2 and is dropped without a signal.
  const int generation = ++m_generation;
  m_image = QImage();
  if (auto* l = layout())
    if (l->count() && l->itemAt(0)->widget()) l->itemAt(0)->widget()->show();
  update();
  const QUrl u(url.trimmed());
  // An address that is empty, malformed or neither http nor https fails at once: the signal is
  // sent before setUrl() returns, so connect to it beforehand.
  if (url.trimmed().isEmpty() || !u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))) {
    Q_EMIT loadFinished(false);
    return;
  }
  // The task is not awaited: a QCoro task starts immediately and runs to its end even when its
  // handle is dropped.
  fetch(u, generation);
}

QCoro::Task<> NetworkImage::fetch(QUrl url, int generation) {
  QPointer<NetworkImage> self(this);
  QImage image = co_await ImageLoader::load(url);
  // self is tested first, because reading m_generation needs the widget to be alive.
  if (!self || generation != m_generation) co_return;
  m_image = image;
  // On failure the image is null and the fallback widget stays visible.
  if (!m_image.isNull())
    if (auto* l = layout())
      if (l->count() && l->itemAt(0)->widget()) l->itemAt(0)->widget()->hide();
  update();
  Q_EMIT loadFinished(!m_image.isNull());
}

void NetworkImage::paintEvent(QPaintEvent* e) {
  if (m_image.isNull() && m_fallback.isNull()) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  if (m_circle)
    clip.addEllipse(QRectF(rect()));
  else
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
  p.setClipPath(clip);
  if (!m_image.isNull()) {
    // Cover the box, cropping the overflow.
    const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // An image of 200 x 100 in a box of 100 x 100 keeps its size and starts at x = -50; the clip
    // cuts 50 pixels off either side.
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
    p.drawImage(target, m_image);
  } else {
    // The fallback is fitted whole instead: 200 x 100 becomes 100 x 50 and sits 25 pixels from the
    // top.
    const QSize scaled = m_fallback.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()),
                 m_fallback);
  }
}

// ----- AppBar ------------------------------------------------------------------------------------

#include "ui/navigator.h"

#include <QShortcut>
#include <QToolButton>

// With a parent given, the bar sits there, while page remains the screen that "back" leaves and
// whose F5 is caught.
AppBar::AppBar(QWidget* page, const QString& title, QWidget* parent)
    : AppBar(page, title, Qt::white, Palette::text) {
  if (parent) setParent(parent);
}

AppBar::AppBar(QWidget* page, const QString& title, const QColor& background, const QColor& foreground)
    : QFrame(page), m_page(page), m_foreground(foreground) {
  setObjectName(QStringLiteral("appBar"));
  // A white bar gets a thin grey line below; on a coloured one the line takes the bar's own colour
  // and cannot be seen.
  setStyleSheet(QStringLiteral("QFrame#appBar { background: %1; border-bottom: 1px solid %2; }")
                    .arg(Palette::css(background), background == Qt::white ? QStringLiteral("#E6E8EC") : Palette::css(background)));
  setFixedHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("appBarBack"));
  // Right to left: "back" points to the right.
  back->setIcon(appIcon(QStringLiteral("arrow_forward"), foreground));
  back->setIconSize(QSize(22, 22));
  back->setAutoRaise(true);
  back->setToolTip(QStringLiteral("رجوع"));
  back->setAccessibleName(QStringLiteral("رجوع"));
  back->setCursor(Qt::PointingHandCursor);
  m_back = back;
  connect(back, &QToolButton::clicked, this, [this] { Navigator::leaveScreen(m_page); });
  m_title = plainLabel(title, this);
  m_title->setObjectName(QStringLiteral("appBarTitle"));
  m_title->setFont(TextStyle::font(16, 800));
  m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(foreground)));
  row->addWidget(back);
  row->addWidget(m_title, 1);
  m_actions = new QHBoxLayout;
  m_actions->setSpacing(4);
  row->addLayout(m_actions);
}

void AppBar::setTitle(const QString& title) { m_title->setText(title); }

void AppBar::addAction(QWidget* action) {
  action->setParent(this);
  // New actions go in ahead of the refresh button, which stays last. Without one the index is -1,
  // and insertWidget() then appends.
  const int at = m_refresh ? m_actions->indexOf(m_refresh) : -1;
  m_actions->insertWidget(at, action);
}

QToolButton* AppBar::addAction(const QString& icon, const QString& tooltip) {
  auto* b = new QToolButton(this);
  b->setIcon(appIcon(icon, m_foreground));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  addAction(b);
  return b;
}

QAbstractButton* AppBar::addRefreshAction() {
  auto* b = new QToolButton(this);
  b->setObjectName(QStringLiteral("refreshAction"));
  b->setIcon(appIcon(QStringLiteral("refresh"), m_foreground));
  b->setIconSize(QSize(22, 22));
  b->setToolTip(QStringLiteral("تحديث"));
  b->setAccessibleName(QStringLiteral("تحديث"));
  connect(b, &QToolButton::clicked, this, &AppBar::refreshRequested);
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), m_page);
  // F5 works only while the focus is in this page or its children, so other pages in the window do
  // not reload with it. Key and button send the same signal.
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, &AppBar::refreshRequested);
  m_actions->addWidget(b);
  m_refresh = b;
  return b;
}

void AppBar::showEvent(QShowEvent* e) {
  // Asked at each show and not in the constructor, which can run before the page has been pushed.
  m_back->setVisible(Navigator::isPushed(m_page));
  QFrame::showEvent(e);
}
