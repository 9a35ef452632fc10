// A write whose answer never came, then the user's next press on the same record, against the demo
// backend with a short client time-out (the landing bound is then 7.5 s): over the kinds of write
// (a create, an edit, a switch that sends its state, one that flips whatever the server holds, a
// payment, a counter sale, an order, the branch switch, the profile) and the times the earlier
// write lands: before the next press, while that press waits, never (lost on its way); and never,
// with the wait stopped by the user, who presses again once a read found it not stored. Each row
// checks what the server holds at the end (the user's last choice, stored once), what the screen
// said ("تحقق" included where it has one), that the mark ended by the bound and a read, and the
// writes sent: none while the earlier may still arrive. Then rows for a read before the write that
// fails (nothing sent, the typed work kept) and a password edit no read can show.
//
// With KESTROVA_PANEL_SHOTS naming a directory, every wait's panel is written there as a PNG over
// its window (rows whose earlier write lands while waiting at 1366x768, lost ones at 1024x768).

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/account/edit_profile_screen.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/orders/create_order_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "features/pos/sale_invoice_request.h"
#include "features/shell/shell_events.h"
#include "features/shell/store_shell_erp.h"
#include "features/store/faqs_screen.h"
#include "features/store/staff_users_screen.h"
#include "features/units/units_screen.h"
#include "support/cards.h"
#include "support/demo_backend_test.h"
#include "support/held_save.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/toggle_switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <memory>

using testutil::click;
using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace earlier_write {

// Short enough that rows are quick, long enough that a loaded machine gets through a row's steps
// before the bound (three times this) passes.
constexpr int kClientMs = 2500;
// While a row whose wait the user stops goes through its steps: the earlier write's bound is held
// off until the test has seen what the stop left, so no read at the bound has decided it first.
constexpr int kStoppingClientMs = 3 * kClientMs;
// How long one read may take on a loaded machine: a mark ends by the bound and one read.
constexpr int kReadMs = 8000;

// When the earlier write lands: before the next press, while the next press waits for it, never;
// or never, and the user stops waiting and presses again once a read found it not stored.
enum class Timing { Before, During, Never, Stopped };
bool lost(Timing t) { return t == Timing::Never || t == Timing::Stopped; }

bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }
bool toastStarting(const QString& head) {
  for (const QString& t : testutil::toastTexts())
    if (t.startsWith(head)) return true;
  return false;
}

// A check before the bound said the write may still arrive.
bool mayArriveSaid() {
  const QStringList texts = testutil::toastTexts();
  return std::any_of(texts.cbegin(), texts.cend(), testutil::mayStillArriveSaid);
}

// A step that did not happen: says which, for the failure's message.
bool missed(const char* step) {
  qWarning() << "step not done:" << step << testutil::toastTexts();
  return false;
}

QDialog* dialogNamed(const QString& name, int timeoutMs = testutil::kWaitMs) {
  QDialog* found = nullptr;
  testutil::pauseUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) found = d;
    return found != nullptr;
  }, timeoutMs);
  return found;
}

// A press where the user's pointer lands: on whatever lies over `w` (a busy cover takes it).
void pressOn(QWidget* w, std::optional<QPoint> at = std::nullopt) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
  const QPoint point = w->mapTo(w->window(), at.value_or(w->rect().center()));
  QWidget* top = w->window()->childAt(point);
  if (!top) top = w;
  QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(w->window(), point));
}

using testutil::controlNear;

Json rowsAt(const QString& path) { return testutil::serverRows(path); }
const Json* rowWithId(const Json& rows, qint64 id) {
  for (const Json& row : rows)
    if (kit::idOf(row) == id) return &row;
  return nullptr;
}

// A name no earlier row used.
QString fresh(const QString& head) {
  static int n = 0;
  return head + QStringLiteral(" %1").arg(++n);
}

// ----- the panel a write shows while it waits for an earlier one

// Watches every "earlierWritePanel" the app shows: how many, whether one is open, what it said,
// and what looks wrong in it (outside its window, clipped, mirrored, seconds not from the bound).
// Writes each as a PNG over its window when KESTROVA_PANEL_SHOTS names a directory.
class PanelWatch final : public QObject {
 public:
  explicit PanelWatch(QString shot) : m_shot(std::move(shot)) { qApp->installEventFilter(this); }
  ~PanelWatch() override { qApp->removeEventFilter(this); }
  int shown = 0;
  bool open = false;
  QStringList texts;
  QStringList faults;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o->objectName() != QLatin1String("earlierWritePanel") || !o->isWidgetType()) return false;
    auto* panel = static_cast<QWidget*>(o);
    if (e->type() == QEvent::Show) {
      ++shown;
      open = true;
      QPointer<QWidget> p(panel);
      QTimer::singleShot(0, this, [this, p] {
        if (p && p->isVisible()) look(p);
      });
    } else if (e->type() == QEvent::Hide) {
      open = false;
    }
    return false;
  }

 private:
  void look(QPointer<QWidget> panel) {
    // Settling runs events: the wait may end and the panel go meanwhile.
    testutil::settleLayouts();
    if (!panel || !panel->isVisible()) return;
    QWidget* window = panel->parentWidget() ? panel->parentWidget()->window() : nullptr;
    auto* text = panel->findChild<QLabel*>(QStringLiteral("earlierWriteText"));
    auto* stop = panel->findChild<QAbstractButton*>(QStringLiteral("stopWaitingButton"));
    if (!window || !text || !stop) {
      faults << QStringLiteral("panel without its window, text or button");
      return;
    }
    texts << text->text();
    // The seconds left come from the earlier write's bound: at most its whole length.
    bool counted = text->text().startsWith(kit::unknown::pastBoundChecking());
    const int most = (kit::landingBoundMs() + 999) / 1000;
    for (int s = 1; s <= most && !counted; ++s)
      for (const QString& what : {kit::unknown::earlierChange(), kit::unknown::earlierCreate(), kit::unknown::earlierAction()})
        counted = counted || text->text().startsWith(kit::unknown::mayStillArrive(what, s));
    if (!counted) faults << QStringLiteral("seconds or words: ") + text->text();
    if (!window->geometry().contains(panel->geometry()))
      faults << QStringLiteral("outside its window: %1 in %2").arg(QVariant(panel->geometry()).toString(), QVariant(window->geometry()).toString());
    if (panel->layoutDirection() != Qt::RightToLeft) faults << QStringLiteral("not right to left");
    // Right to left: the button stands at the left end, the text begins at the right.
    if (stop->mapTo(panel, QPoint(0, 0)).x() > panel->width() / 2) faults << QStringLiteral("the stop button at the right");
    faults << testutil::clippedWidgets(panel) << testutil::doublyMirroredRows(panel);
    const QString dir = qEnvironmentVariable("KESTROVA_PANEL_SHOTS");
    if (dir.isEmpty()) return;
    // The window as the user sees it: with its other windows over it (a form shown as a dialog),
    // the panel on top.
    const auto rootOf = [](QWidget* w) {
      while (w->parentWidget()) w = w->parentWidget()->window();
      return w;
    };
    QWidget* base = rootOf(window);
    QPixmap shot = base->grab();
    QPainter painter(&shot);
    QList<QWidget*> over;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != base && w != panel && w->isVisible() && rootOf(w) == base) over << w;
    over << panel;
    for (QWidget* w : over) painter.drawPixmap(w->geometry().topLeft() - base->geometry().topLeft(), w->grab());
    painter.end();
    QDir().mkpath(dir);
    shot.save(QStringLiteral("%1/%2-%3x%4.png").arg(dir, m_shot).arg(base->width()).arg(base->height()), "PNG");
  }
  QString m_shot;
};

// ----- the kinds of write

struct Scene {
  Navigator* nav = nullptr;
  DemoBackend* backend = nullptr;
  QSize size;
  QPointer<QWidget> screen;
  kit::ListPage* page() const { return screen ? screen->findChild<kit::ListPage*>() : nullptr; }
  bool idle() const { return page() && !page()->list()->loading(); }
  const Json& rows() const { return page()->list()->allRows(); }
};

// One kind of write. Steps return false when the screen did not do what it should.
struct Kind {
  std::function<QString()> write;  // "METHOD /path" of the write: the fault's target and what is counted
  std::function<bool()> open;      // the screen, loaded, its record picked
  std::function<bool()> fill;      // the user's work typed (a form opened and filled, a cart)
  std::function<void()> send;      // the press that sends it
  std::function<bool()> unknown;   // the screen says its outcome is unknown
  // "تحقق" while the earlier may still arrive: true once the screen says so (null: it has none).
  std::function<bool()> check;
  // The user's next press (the screen's own way on for one that does not wait: its note's button).
  std::function<bool(Timing)> next;
  // After the next press (and any wait): what the screen does through to its end.
  std::function<bool(Timing)> finish;
  std::function<QStringList(Timing)> said;  // notices the screen must have shown
  std::function<bool()> shows;     // the screen shows what the server holds (null: not looked at)
  std::function<bool()> stopped;   // the user stopped waiting: what was typed or sent is still there
  std::function<bool()> decided;   // then a read found the earlier not stored: the screen says so
  bool stopByEscape = false;       // the wait is stopped by Escape (else by its button)
  std::function<bool()> marked;    // the first write is still marked unknown (the memory or the screen)
  std::function<int()> held;       // how many times the server holds the user's last choice
  std::function<bool()> kept;      // nothing went: what the user typed is still there
  QString readBefore;              // the read the write goes over ("GET /v1/...")
  bool waits = true;               // the next press waits for the earlier while it may still arrive
  int afterLanded = 0;             // writes the next press sends when the earlier landed
  int afterLost = 1;               // and when it was not stored
  QStringList failures;            // failure notices of the kind's own the row may show
};

// ----- units: a create, an edit and the row's switch

QString unitsPath() { return QStringLiteral("/v1/store/units"); }

struct Units {
  Scene* s;
  std::shared_ptr<qint64> id = std::make_shared<qint64>(0);
  std::shared_ptr<QString> name = std::make_shared<QString>();  // the unit's name as listed
  std::shared_ptr<bool> wasOn = std::make_shared<bool>(false);
  std::shared_ptr<QPointer<UnitDialog>> form = std::make_shared<QPointer<UnitDialog>>();

  bool open() const {
    s->screen = testutil::showPage(*s->nav, s->size, new UnitsScreen);
    if (!waitUntil([this] { return s->idle() && !s->rows().empty(); })) return false;
    const Json& row = s->rows().front();
    *id = kit::idOf(row).value_or(0);
    *name = json::text(json::at(row, "name"));
    *wasOn = lenient::flag(json::at(row, "status"));
    return *id > 0;
  }
  QToolButton* rowButton(const char* object) const { return controlNear<QToolButton>(s->screen, *name, object); }
  bool openForm(bool create) const {
    if (create) click(s->screen->findChild<QPushButton*>(QStringLiteral("addButton")));
    else if (QToolButton* edit = rowButton("editButton")) click(edit);
    else return false;
    QPointer<UnitDialog> f = testutil::shownOne<UnitDialog>();
    if (!f || !waitUntil([f] { return f && f->loaded(); })) return false;
    *form = f;
    return true;
  }
  std::optional<Json> onServer() const {
    const Json rows = rowsAt(unitsPath());
    const Json* row = rowWithId(rows, *id);
    return row ? std::optional<Json>(*row) : std::nullopt;
  }
  // A held form's "تحقق": it may still arrive, and says so.
  bool checkForm() const {
    QPointer<UnitDialog> f = *form;
    if (!f) return missed("the form");
    click(f->checkButton());
    return waitUntil([f] {
      return f && !f->saving() && testutil::mayStillArriveSaid(f->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text());
    }) || missed("the check said it may still arrive");
  }
  bool formGone() const {
    QPointer<UnitDialog> f = *form;
    return waitUntil([f] { return !f || !f->isVisible(); }, kit::landingBoundMs() + testutil::kWaitMs) || missed("the form closed");
  }
  bool formHeld() const {
    QPointer<UnitDialog> f = *form;
    return f && !f->saving() && f->outcomeUnknown();
  }
  // A form's save sent again: found stored it closes as saved, else it goes once the earlier is decided.
  void formKind(Kind& k, const QString& done) const {
    const Units u = *this;
    k.send = [u] {
      if (*u.form) click((*u.form)->saveButton());
    };
    k.unknown = [u] { return u.formHeld(); };
    k.check = [u] { return u.checkForm(); };
    k.next = [u](Timing) {
      if (!*u.form) return missed("the held form");
      click((*u.form)->saveButton());
      return true;
    };
    k.finish = [u](Timing) { return u.formGone(); };
    k.said = [done](Timing t) {
      if (t == Timing::Stopped) return QStringList{done};
      return t == Timing::Never ? QStringList{kit::unknown::earlierNotStored(), done} : QStringList{kit::unknown::landedNotice()};
    };
    // Stopped: still held as it went, until a read at the bound decides the earlier save.
    k.stopped = [u] {
      QPointer<UnitDialog> f = *u.form;
      return f && f->isVisible() && !f->saving() && f->outcomeUnknown();
    };
    k.kept = [u] {
      QPointer<UnitDialog> f = *u.form;
      return f && f->isVisible() && !f->saving() && !f->outcomeUnknown() && f->nameCtrl()->isEnabled();
    };
    k.readBefore = QStringLiteral("GET ") + unitsPath();
  }
};

Kind unitCreate(Scene* s) {
  const Units u{s};
  auto typed = std::make_shared<QString>();
  Kind k;
  k.write = [] { return QStringLiteral("POST ") + unitsPath(); };
  k.open = [u] { return u.open(); };
  k.fill = [u, typed] {
    if (!u.openForm(true)) return false;
    *typed = fresh(QStringLiteral("وحدة الانتظار"));
    (*u.form)->nameCtrl()->setText(*typed);
    return true;
  };
  const QString done = QStringLiteral("✔ تمت الإضافة بنجاح");
  u.formKind(k, done);
  const auto kept = k.kept;
  k.kept = [u, typed, kept] { return kept() && (*u.form)->nameCtrl()->text() == *typed; };
  // The held form is left (it may still arrive) and the same unit typed in a new one: the same
  // create. Found stored, it asks, naming the unit, and the user keeps the one stored.
  const auto leave = [](QPointer<UnitDialog> f) {
    if (!f) return true;
    click(f->cancelButton());
    testutil::pauseUntil([f] { return !f || !f->isVisible() || testutil::visibleConfirm(); }, testutil::kWaitMs);
    if (f && testutil::visibleConfirm() && !testutil::answerConfirm(QStringLiteral("تجاهل"))) return false;
    return waitUntil([f] { return !f || !f->isVisible(); });
  };
  k.next = [u, typed, leave](Timing) {
    if (u.formHeld()) {
      if (!leave(*u.form)) return missed("the held form left");
      if (!u.openForm(true)) return missed("a new form");
      (*u.form)->nameCtrl()->setText(*typed);
    }
    click((*u.form)->saveButton());
    return true;
  };
  k.finish = [u, typed, leave](Timing t) {
    if (lost(t)) return u.formGone();
    QDialog* ask = testutil::waitConfirm(kit::landingBoundMs() + testutil::kWaitMs);
    const QString question = kit::unknown::storedQuestion(true, QString()).section(QLatin1Char('.'), 0, 0);
    if (!ask || !testutil::hasText(ask, question) || !testutil::hasText(ask, *typed)) {
      if (ask) testutil::answerConfirm(QStringLiteral("إلغاء"));
      return missed("the question naming the stored unit");
    }
    QPointer<UnitDialog> f = *u.form;
    if (!testutil::answerConfirm(QStringLiteral("إلغاء")) || !waitUntil([f] { return f && !f->saving(); })) return false;
    return (f->nameCtrl()->text() == *typed || missed("the typed name kept")) && leave(f);
  };
  k.said = [done](Timing t) {
    if (t == Timing::Stopped) return QStringList{done};
    return t == Timing::Never ? QStringList{kit::unknown::earlierNotStored(), done} : QStringList{};
  };
  k.stopped = [u, typed] {
    QPointer<UnitDialog> f = *u.form;
    return f && f->isVisible() && !f->saving() && !f->outcomeUnknown() && f->nameCtrl()->text() == *typed;
  };
  k.decided = [u] { return u.s->idle() && !u.s->page()->createNote()->isVisibleTo(u.s->page()); };
  k.marked = [u] { return kit::unknownCreateIn(unitsPath()) || u.formHeld(); };
  k.held = [typed] {
    int n = 0;
    for (const Json& row : rowsAt(unitsPath())) n += json::text(json::at(row, "name")) == *typed;
    return n;
  };
  return k;
}

Kind unitEdit(Scene* s) {
  const Units u{s};
  auto typed = std::make_shared<QString>();
  Kind k;
  k.write = [u] { return QStringLiteral("PUT %1/%2").arg(unitsPath()).arg(*u.id); };
  k.open = [u] { return u.open(); };
  k.fill = [u, typed] {
    if (!u.openForm(false)) return false;
    *typed = fresh(QStringLiteral("وحدة معدلة"));
    (*u.form)->nameCtrl()->setText(*typed);
    return true;
  };
  u.formKind(k, QStringLiteral("✔ تم التحديث"));
  const auto kept = k.kept;
  k.kept = [u, typed, kept] { return kept() && (*u.form)->nameCtrl()->text() == *typed; };
  k.marked = [u] { return kit::unknownRow(unitsPath(), *u.id) || u.formHeld(); };
  k.held = [u, typed] {
    const std::optional<Json> row = u.onServer();
    return row && json::text(json::at(*row, "name")) == *typed ? 1 : 0;
  };
  return k;
}

// The row's switch sends the state it wants. Pressed again on the row as the server shows it, it
// wants the same state: it goes only when a read shows the other one.
Kind unitSwitch(Scene* s) {
  const Units u{s};
  Kind k;
  k.write = [u] { return QStringLiteral("PUT %1/%2").arg(unitsPath()).arg(*u.id); };
  k.open = [u] { return u.open(); };
  k.fill = [] { return true; };
  k.send = [u] {
    if (QToolButton* b = u.rowButton("toggleButton")) pressOn(b);
  };
  k.unknown = [u] { return kit::rowUnknown(u.s->page(), *u.id) && u.s->idle() && !kit::writing(kit::recordKey(unitsPath(), *u.id)); };
  k.next = [u](Timing) {
    if (!waitUntil([u] { return u.s->idle() && u.rowButton("toggleButton"); })) return missed("the row");
    pressOn(u.rowButton("toggleButton"));
    return true;
  };
  k.finish = [u](Timing) {
    return waitUntil([u] { return u.s->idle() && !kit::writing(kit::recordKey(unitsPath(), *u.id)); }, kit::landingBoundMs() + testutil::kWaitMs);
  };
  k.said = [u](Timing t) {
    const QString done = *u.wasOn ? QStringLiteral("تم التعطيل") : QStringLiteral("تم التفعيل");
    if (t == Timing::Stopped) return QStringList{done};
    return t == Timing::Never ? QStringList{kit::unknown::earlierNotStored(), done}
                              : QStringList{kit::unknown::landedNotice(), kit::unknown::heldAlready()};
  };
  // The row shows the state the server holds, with no mark.
  k.shows = [u] {
    QLabel* state = controlNear<QLabel>(u.s->screen, *u.name, "unitState");
    return u.s->idle() && state && state->text() == (*u.wasOn ? QStringLiteral("غير فعّالة") : QStringLiteral("فعّالة")) &&
           !kit::rowUnknown(u.s->page(), *u.id);
  };
  k.stopped = [u] { return u.s->idle() && !kit::writing(kit::recordKey(unitsPath(), *u.id)); };
  k.marked = [u] { return kit::unknownRow(unitsPath(), *u.id); };
  k.held = [u] {
    const std::optional<Json> row = u.onServer();
    return row && lenient::flag(json::at(*row, "status")) != *u.wasOn ? 1 : 0;
  };
  return k;
}

// ----- a question's switch: the server flips whatever it holds

Kind faqFlip(Scene* s) {
  auto id = std::make_shared<qint64>(0);
  auto wasOn = std::make_shared<bool>(false);
  auto question = std::make_shared<QString>();
  const QString path = QStringLiteral("/v1/store/faqs");
  const auto toggle = [s, question] { return controlNear<ToggleSwitch>(s->screen, *question, "activeSwitch"); };
  Kind k;
  k.write = [id, path] { return QStringLiteral("PATCH %1/%2/toggle").arg(path).arg(*id); };
  k.open = [s, id, wasOn, question] {
    s->screen = testutil::showPage(*s->nav, s->size, new FaqsScreen);
    if (!waitUntil([s] { return s->idle() && !s->rows().empty(); })) return false;
    const Json& row = s->rows().front();
    *id = kit::idOf(row).value_or(0);
    *wasOn = lenient::flag(json::at(row, "status"));
    *question = json::text(json::at(row, "question"));
    return *id > 0;
  };
  k.fill = [] { return true; };
  k.send = [s, toggle] {
    // A list whose load failed meanwhile shows no card: it is read again first.
    if (!toggle()) {
      s->page()->reload();
      testutil::pauseUntil([s, toggle] { return s->idle() && toggle(); }, testutil::kWaitMs);
    }
    if (ToggleSwitch* t = toggle()) pressOn(t);
  };
  k.unknown = [s, id, path] { return kit::rowUnknown(s->page(), *id) && s->idle() && !kit::writing(kit::recordKey(path, *id)); };
  k.next = [s, toggle](Timing) {
    if (!waitUntil([s, toggle] { return s->idle() && toggle(); })) return missed("the card");
    pressOn(toggle());
    return true;
  };
  k.finish = [s, id, path](Timing) {
    return waitUntil([s, id, path] { return s->idle() && !kit::writing(kit::recordKey(path, *id)); }, kit::landingBoundMs() + testutil::kWaitMs);
  };
  k.said = [](Timing t) {
    if (t == Timing::Stopped) return QStringList{};
    return t == Timing::Never ? QStringList{kit::unknown::earlierNotStored()} : QStringList{kit::unknown::landedNotice(), kit::unknown::heldAlready()};
  };
  // The card shows the state the server holds, with no mark.
  k.shows = [s, id, wasOn, toggle] { return s->idle() && toggle() && toggle()->isChecked() != *wasOn && !kit::rowUnknown(s->page(), *id); };
  k.stopped = [s, id, path] { return s->idle() && !kit::writing(kit::recordKey(path, *id)); };
  k.decided = [s, question, toggle] { return s->idle() && toggle() && !controlNear<QWidget>(s->screen, *question, "unknownChangeNote"); };
  k.marked = [id, path] { return kit::unknownRow(path, *id); };
  k.held = [id, wasOn, path] {
    const Json rows = rowsAt(path);
    const Json* row = rowWithId(rows, *id);
    return row && lenient::flag(json::at(*row, "status")) != *wasOn ? 1 : 0;
  };
  k.kept = [] { return true; };
  k.readBefore = QStringLiteral("GET ") + path;
  return k;
}

// ----- an instalment payment

struct Instalment {
  Scene* s;
  std::shared_ptr<qint64> invoice = std::make_shared<qint64>(0);
  std::shared_ptr<Json> plan = std::make_shared<Json>();
  std::shared_ptr<int> before = std::make_shared<int>(0);
  std::shared_ptr<QPointer<InstallmentInvoiceDetailsScreen>> details = std::make_shared<QPointer<InstallmentInvoiceDetailsScreen>>();

  InstallmentDetailsScreen* one() const { return qobject_cast<InstallmentDetailsScreen*>(s->nav->top()); }
  qint64 id() const { return kit::idOf(json::at(*plan, "id")).value_or(0); }
  int payments() const {
    return int(json::at(testutil::serverData(QStringLiteral("/v1/store/installments/%1").arg(id())), "payments").size());
  }
  bool open() const {
    for (const Json& row : testutil::serverData(QStringLiteral("/v1/store/installments/invoices"))) {
      const qint64 inv = kit::idOf(json::at(row, "id")).value_or(0);
      const Json rows = json::at(testutil::serverData(QStringLiteral("/v1/store/installments/invoices/%1").arg(inv)), "installments");
      for (const Json& i : rows)
        if (plan->is_null() && !lenient::flag(json::at(i, "is_paid")) && lenient::number(json::at(i, "remaining")) > 100) {
          *plan = i;
          *invoice = inv;
        }
      if (!plan->is_null()) break;
    }
    if (plan->is_null()) return false;
    *before = payments();
    auto* screen = testutil::showPage(*s->nav, s->size, new InstallmentInvoiceDetailsScreen(*invoice));
    *details = screen;
    s->screen = screen;
    if (!waitUntil([screen] { return !screen->loading(); })) return false;
    screen->openInstallment(*plan);
    return waitUntil([this] { return one() && !one()->loading(); });
  }
  bool sheet() const {
    InstallmentDetailsScreen* p = one();
    if (!p) return false;
    if (p->paySheet() && p->paySheet()->isVisible()) return true;
    p->payButton()->click();
    return waitUntil([p] { return p->paySheet() && p->paySheet()->isVisible(); });
  }
  QAbstractButton* sheetButton(const QString& text) const {
    InstallmentDetailsScreen* p = one();
    return p && p->paySheet() ? testutil::findButton(p->paySheet(), text) : nullptr;
  }
};

Kind payment(Scene* s) {
  const Instalment in{s};
  Kind k;
  k.write = [] { return QStringLiteral("POST /v1/store/installments/pay"); };
  k.open = [in] { return in.open(); };
  k.fill = [in] {
    if (!in.sheet()) return false;
    in.one()->amountNumber()->setText(QStringLiteral("13"));
    return true;
  };
  k.send = [in] {
    if (in.sheet())
      if (QAbstractButton* b = in.sheetButton(QStringLiteral("تأكيد"))) click(b);
  };
  k.unknown = [in] { return in.one() && in.one()->outcomeUnknown() && !in.one()->paying(); };
  k.check = [in] {
    if (!in.sheet() || !in.sheetButton(kit::unknown::check())) return missed("the pay sheet's check");
    click(in.sheetButton(kit::unknown::check()));
    return waitUntil(mayArriveSaid) ||
           missed("the check said it may still arrive");
  };
  // Held, the sheet sends the payment again as it went; once a read found it not stored, it keeps
  // the amount typed and pays it.
  k.next = [in](Timing) {
    if (!in.sheet()) return missed("the pay sheet");
    QAbstractButton* pay = in.sheetButton(kit::unknown::sendAgain());
    if (!pay) pay = in.sheetButton(QStringLiteral("تأكيد"));
    if (!pay) return missed("the pay sheet's button");
    click(pay);
    return true;
  };
  // Found stored or paid: the instalment closes onto its invoice.
  k.finish = [in](Timing) {
    const auto d = in.details;
    const Scene* scene = in.s;
    return waitUntil([scene, d] { return *d && scene->nav->top() == *d; }, kit::landingBoundMs() + testutil::kWaitMs);
  };
  k.said = [](Timing t) {
    if (t == Timing::Stopped) return QStringList{QStringLiteral("تم الدفع ✅")};
    return t == Timing::Never ? QStringList{kit::unknown::earlierNotStored(), QStringLiteral("تم الدفع ✅")}
                              : QStringList{kit::unknown::landedNotice()};
  };
  // Held as it went, until a read at the bound decides the earlier payment.
  k.stopped = [in] { return in.one() && !in.one()->paying() && in.one()->outcomeUnknown(); };
  k.decided = [in] { return toastShown(kit::unknown::checkNotStored()) && in.one() && !in.one()->outcomeUnknown(); };
  k.marked = [in] { return kit::unknownAt(InstallmentDetailsScreen::paymentKeyOf(in.id())); };
  k.held = [in] { return in.payments() - *in.before; };
  k.kept = [in] { return in.one() && !in.one()->paying() && in.one()->amountNumber()->value() == 13.0; };
  k.readBefore = QStringLiteral("GET /v1/store/installments/");
  return k;
}

// ----- the counter: the same cart rung up again on a second counter while the first may still arrive

// How many records the list at `path` holds, by its paging.
int storedIn(const QString& path) {
  return int(lenient::integerOrZero(json::at(json::at(testutil::serverAnswer(path), "pagination"), "total")));
}

// The number after `number`, its digits' width kept ("INV-00007" -> "INV-00008").
QString numberAfter(const QString& number) {
  int digits = 0;
  while (digits < number.size() && number[number.size() - 1 - digits].isDigit()) ++digits;
  return number.left(number.size() - digits) + QString::number(number.right(digits).toLongLong() + 1).rightJustified(digits, QLatin1Char('0'));
}

// A counter loaded in `nav`, one product of its own in the cart, paid in full.
PosSaleScreen* counterWithCart(Navigator& nav, QSize size) {
  auto* counter = testutil::showPage(nav, size, new PosSaleScreen);
  if (!waitUntil([counter] { return !counter->state().loading && counter->state().invoiceNo; })) return nullptr;
  const PosSaleState& st = counter->state();
  for (int row = 0; row < int(st.shown.size()); ++row) {
    const SaleProductRow p = st.shownProduct(row);
    if (!p.id || *p.id % 3 != 0 || p.stock < 5) continue;
    counter->_changeQtyForProductCard(row, +1);
    if (!waitUntil([&] { return st.cart.lineCount() == 1; })) return nullptr;
    click(testutil::findButton(counter, QStringLiteral("دفع كامل المبلغ")));
    return counter;
  }
  return nullptr;
}

Kind counterSale(Scene* s) {
  // The second counter stands in a window of its own, its cart rung up before the first sale went.
  auto second = std::make_shared<std::unique_ptr<Navigator>>();
  auto counters = std::make_shared<QPair<QPointer<PosSaleScreen>, QPointer<PosSaleScreen>>>();
  auto held = std::make_shared<QString>();
  auto shown = std::make_shared<QString>();
  auto before = std::make_shared<int>(0);
  const auto first = [counters] { return counters->first.data(); };
  const auto other = [counters] { return counters->second.data(); };
  Kind k;
  k.write = [] { return QStringLiteral("POST /v1/store/pos/sales"); };
  k.open = [s, second, counters, held, shown, before] {
    counters->first = counterWithCart(*s->nav, s->size);
    *second = std::make_unique<Navigator>();
    (*second)->setLayoutDirection(Qt::RightToLeft);
    counters->second = counterWithCart(**second, s->size);
    if (!counters->first || !counters->second) return false;
    s->screen = counters->first;
    *shown = *counters->first->state().invoiceNo;
    // The server holds an earlier sale of the number both counters show, of the same cart and total
    // (it may hand a number out twice): the first sale goes under the next number, which a read
    // shows free, and no read may take the earlier sale for it.
    *held = numberAfter(*shown);
    if (!testutil::writeOnServer("POST", QStringLiteral("/v1/store/pos/sales"), SaleInvoiceRequest::build(counters->first->state())))
      return false;
    *before = storedIn(QStringLiteral("/v1/store/pos/sales"));
    return true;
  };
  k.fill = [] { return true; };
  k.send = [first] { click(testutil::findButton(first(), QStringLiteral("حفظ الفاتورة"))); };
  k.unknown = [first] { return entrySessionOf(first())->outcomeUnknown() && !entrySessionOf(first())->saving(); };
  // The first counter's note: "تحقق" before the bound can only say it may still arrive.
  k.check = [first] {
    click(testutil::findButton(first(), kit::unknown::check()));
    return waitUntil(mayArriveSaid) ||
           missed("the check said it may still arrive");
  };
  k.next = [other](Timing) {
    (*other()).window()->raise();
    click(testutil::findButton(other(), QStringLiteral("حفظ الفاتورة")));
    return true;
  };
  // Found stored, the same cart asks, naming the stored sale; the cashier keeps it ("إلغاء"). Not
  // stored, it goes with no question under the next number.
  k.finish = [other, held](Timing t) {
    EntrySession* session = entrySessionOf(other());
    if (lost(t)) {
      if (!waitUntil([other] { return other()->resultDialog() && other()->resultDialog()->isVisible(); }, kit::landingBoundMs() + testutil::kWaitMs))
        return missed("the sale saved");
      return !testutil::visibleConfirm() || missed("no question");
    }
    QDialog* ask = testutil::waitConfirm(kit::landingBoundMs() + testutil::kWaitMs);
    if (!ask || !testutil::hasText(ask, kit::unknown::storedQuestion(true, QString()).section(QLatin1Char('.'), 0, 0)) ||
        !testutil::hasText(ask, *held)) {
      if (ask) testutil::answerConfirm(QStringLiteral("إلغاء"));
      return missed("the question naming the stored sale");
    }
    if (!testutil::answerConfirm(QStringLiteral("إلغاء"))) return false;
    return (waitUntil([session] { return !session->saving(); }) && other()->state().cart.lineCount() == 1) || missed("the cart kept");
  };
  // Both counters' number is stored: the first sale goes under the next one; the second, after the
  // first was proven not stored, takes that number again.
  k.said = [held, shown](Timing t) {
    QStringList out{QStringLiteral("الرقم %1 محجوز لفاتورة سابقة؛ تُحفظ هذه الفاتورة برقم %2").arg(*shown, *held)};
    if (t == Timing::Never) out << kit::unknown::earlierNotStored();
    return out;
  };
  k.marked = [] { return kit::unknownCreateIn(QStringLiteral("/v1/store/pos/sales")); };
  // Stopped: nothing went, the cart stays and the number loaded is shown again.
  k.stopped = [other, shown] {
    return !entrySessionOf(other())->held() && other()->state().cart.lineCount() == 1 && other()->state().invoiceNo == *shown;
  };
  k.stopByEscape = true;
  k.decided = [first] {
    auto* note = first()->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
    return note && note->text() == kit::unknown::checkNotStored() && testutil::findButton(first(), kit::unknown::sendAgain());
  };
  k.held = [before] { return storedIn(QStringLiteral("/v1/store/pos/sales")) - *before; };
  k.afterLanded = 0;
  k.afterLost = 1;
  // The counter's own: a save whose answer never came, and no printer on this machine.
  k.failures = {QStringLiteral("حدث خطأ أثناء الحفظ"), QStringLiteral("تم الحفظ ✅ (تعذر الطباعة الصامتة)")};
  return k;
}

// ----- an order: its note's way on (a check, then send again once a read found it not stored)

int ordersStored() { return storedIn(QStringLiteral("/v1/store/orders")); }

Kind order(Scene* s) {
  auto before = std::make_shared<int>(0);
  const auto entry = [s] { return qobject_cast<CreateOrderScreen*>(s->screen.data()); };
  const auto session = [entry] { return entrySessionOf(entry()); };
  const auto noteSays = [entry](const QString& text) {
    auto* note = entry()->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
    return note && note->isVisible() && note->text() == text;
  };
  Kind k;
  k.write = [] { return QStringLiteral("POST /v1/store/admincheckout/submit"); };
  k.open = [s, entry, before] {
    s->screen = testutil::showPage(*s->nav, s->size, new CreateOrderScreen);
    if (!waitUntil([entry] { return !entry()->state().loading && entry()->customerBox()->count() > 0; })) return false;
    *before = ordersStored();
    return true;
  };
  k.fill = [entry] {
    testutil::choose(entry()->customerBox(), 0);
    if (!entry()->state().paymentMethodId) testutil::choose(entry()->paymentBox(), 0);
    entry()->productPlus(0);
    return !QTest::currentTestFailed() && waitUntil([entry] { return !entry()->state().cart.isEmpty(); });
  };
  k.send = [entry] { click(entry()->saveButton()); };
  k.unknown = [session] { return session()->outcomeUnknown() && !session()->saving(); };
  k.check = [entry] {
    click(testutil::findButton(entry(), kit::unknown::check()));
    return waitUntil(mayArriveSaid) ||
           missed("the check said it may still arrive");
  };
  // Before its bound the note can only say it may still arrive: the app's own read at the bound
  // decides, and the note says what it found.
  k.next = [entry, noteSays](Timing t) {
    const int bound = kit::landingBoundMs() + testutil::kWaitMs;
    if (t == Timing::During && !waitUntil([&] { return noteSays(QStringLiteral("وصل الطلب إلى الخادم؛ اضغط «تحقق» لعرضه")); }, bound))
      return missed("the note says the order arrived");
    if (t == Timing::Never && !waitUntil([&] { return noteSays(kit::unknown::checkNotStored()); }, bound))
      return missed("the note says the order was not stored");
    QAbstractButton* button = testutil::findButton(entry(), t == Timing::Never ? kit::unknown::sendAgain() : kit::unknown::check());
    if (!button) return missed("the note's button");
    click(button);
    return true;
  };
  k.finish = [](Timing) {
    QDialog* done = dialogNamed(QStringLiteral("orderSuccessDialog"));
    if (!done) return missed("the order shown saved");
    click(testutil::findButton(done, QStringLiteral("إغلاق")));
    return !testutil::visibleConfirm();
  };
  k.said = [](Timing) { return QStringList{}; };
  k.marked = [session] { return kit::unknownCreateIn(QStringLiteral("/v1/store/orders")) || session()->outcomeUnknown(); };
  k.held = [before] { return ordersStored() - *before; };
  k.kept = [entry, session] { return !session()->held() && !entry()->state().cart.isEmpty() && entry()->state().customerId.has_value(); };
  k.readBefore = QStringLiteral("GET /v1/store/orders");
  k.waits = false;
  k.afterLanded = 0;
  k.afterLost = 1;
  k.failures = {QStringLiteral("خطأ أثناء إنشاء الطلب")};
  return k;
}

// ----- the shell's branch switch: the user goes back to the branch it worked in

Kind branchSwitch(Scene* s) {
  auto from = std::make_shared<std::optional<qint64>>();
  auto to = std::make_shared<qint64>(0);
  auto last = std::make_shared<std::optional<qint64>>();  // the user's last choice
  const auto shell = [s] { return qobject_cast<StoreShellERP*>(s->screen.data()); };
  const auto activeOnServer = [] {
    return lenient::integerFromText(json::at(testutil::serverData(QStringLiteral("/v1/store/profile")), "active_branch_id"));
  };
  Kind k;
  k.write = [] { return QStringLiteral("POST /v1/store/profile/switch"); };
  k.open = [s, from, to, shell, activeOnServer] {
    s->screen = testutil::showPage(*s->nav, s->size, new StoreShellERP(0));
    auto* chip = shell()->findChild<QLabel*>(QStringLiteral("branchChip"));
    if (!chip || !waitUntil([chip] { return chip->text() != QStringLiteral("الفرع: عام"); })) return false;
    *from = activeOnServer();
    for (const Json& row : rowsAt(QStringLiteral("/v1/store/branches")))
      if (const std::optional<qint64> id = kit::idOf(row); id && id != *from) {
        *to = *id;
        break;
      }
    return *to > 0;
  };
  k.fill = [] { return true; };
  k.send = [shell, to, last] {
    *last = *to;
    shell()->switchBranch(*to);
  };
  k.unknown = [] { return toastStarting(QStringLiteral("لم يصل رد الخادم على تبديل الفرع")) && kit::unknownAt(branchSwitchKey()); };
  k.next = [shell, from, last](Timing) {
    *last = *from;
    shell()->switchBranch(*from);
    return true;
  };
  k.finish = [from](Timing t) {
    const QString done = lost(t) ? (*from ? QStringLiteral("✅ يعمل الخادم على هذا الفرع بالفعل، فلم يُرسل شيء")
                                                     : QStringLiteral("✅ يعمل الخادم في الوضع العام بالفعل، فلم يُرسل شيء"))
                                            : (*from ? QStringLiteral("✅ تم تبديل الفرع بنجاح") : QStringLiteral("✅ تم الرجوع للوضع العام"));
    return waitUntil([done] { return toastShown(done); }, kit::landingBoundMs() + testutil::kWaitMs) || missed("the switch's end said");
  };
  k.said = [](Timing t) {
    if (t == Timing::Stopped) return QStringList{};
    return QStringList{t == Timing::Never ? kit::unknown::earlierNotStored() : kit::unknown::landedNotice()};
  };
  k.marked = [] { return kit::unknownAt(branchSwitchKey()); };
  // The header and the settings show the branch the server works in, sure of it.
  k.shows = [last] {
    return !kit::unknownAt(branchSwitchKey()) && Preferences::instance().integer(QStringLiteral("active_branch_id")) == last->value_or(0);
  };
  k.stopped = [] { return true; };
  k.decided = [shell] {
    auto* chip = shell()->findChild<QLabel*>(QStringLiteral("branchChip"));
    return chip && !chip->text().contains(QStringLiteral("غير مؤكد"));
  };
  k.held = [last, activeOnServer] { return activeOnServer() == *last ? 1 : 0; };
  k.kept = [] { return true; };
  k.readBefore = QStringLiteral("GET /v1/store/profile");
  k.afterLanded = 1;  // back to the branch it worked in
  k.afterLost = 0;    // the server works there still
  return k;
}

// ----- the profile: another name typed after the first save got no answer

Kind profileEdit(Scene* s) {
  auto first = std::make_shared<QString>();
  auto last = std::make_shared<QString>();
  const auto screen = [s] { return qobject_cast<EditProfileScreen*>(s->screen.data()); };
  const auto nameField = [screen] { return screen()->findChild<QWidget*>(QStringLiteral("nameField"))->findChild<QLineEdit*>(); };
  const auto save = [screen] { click(testutil::findButton(screen(), QStringLiteral("حفظ التعديلات"))); };
  const QString key = QStringLiteral("/v1/store/profile#details");
  Kind k;
  k.write = [] { return QStringLiteral("POST /v1/store/profile"); };
  k.open = [s, screen] {
    s->screen = testutil::showPage(*s->nav, s->size, new EditProfileScreen);
    return waitUntil([screen] { return screen()->loaded() && !screen()->loading(); });
  };
  k.fill = [nameField, first] {
    *first = fresh(QStringLiteral("مدير المتجر"));
    nameField()->setText(*first);
    return true;
  };
  k.send = save;
  k.unknown = [screen, key] { return !screen()->saving() && kit::unknownAt(key); };
  k.next = [nameField, last, save](Timing) {
    *last = fresh(QStringLiteral("مدير الفرع"));
    nameField()->setText(*last);
    save();
    return true;
  };
  k.finish = [screen](Timing) {
    return waitUntil([screen] { return !screen()->saving() && toastShown(QStringLiteral("تم تحديث الملف الشخصي بنجاح")); },
                     kit::landingBoundMs() + testutil::kWaitMs) ||
           missed("the profile saved");
  };
  k.said = [](Timing t) {
    if (t == Timing::Stopped) return QStringList{};
    return QStringList{t == Timing::Never ? kit::unknown::earlierNotStored() : kit::unknown::landedNotice()};
  };
  k.marked = [key] { return kit::unknownAt(key); };
  k.stopped = [screen, nameField, last] { return !screen()->saving() && nameField()->text() == *last && nameField()->isEnabled(); };
  k.held = [last, first] {
    const QString name = json::text(json::at(testutil::serverData(QStringLiteral("/v1/store/profile")), "name"));
    return name == (last->isEmpty() ? *first : *last) ? 1 : 0;
  };
  k.kept = [screen, nameField, first] { return !screen()->saving() && nameField()->text() == *first && nameField()->isEnabled(); };
  k.readBefore = QStringLiteral("GET /v1/store/profile");
  k.afterLanded = 1;
  k.afterLost = 1;
  return k;
}

Kind kindNamed(const QString& name, Scene* s) {
  if (name == "create") return unitCreate(s);
  if (name == "edit") return unitEdit(s);
  if (name == "switch") return unitSwitch(s);
  if (name == "flip") return faqFlip(s);
  if (name == "payment") return payment(s);
  if (name == "sale") return counterSale(s);
  if (name == "order") return order(s);
  if (name == "branch") return branchSwitch(s);
  if (name == "profile") return profileEdit(s);
  return {};
}

// Failure notices every row may show: the road's own while an outcome is unknown or decided.
bool roadsOwn(const QString& text) {
  for (const QString& head : {QStringLiteral("لم يصل رد الخادم"), kit::unknown::earlierNotStored(), kit::unknown::checkNotStored(),
                              kit::unknown::checkMayArrive(0).section(QLatin1Char('0'), 0, 0)})
    if (text.startsWith(head)) return true;
  return false;
}

}  // namespace earlier_write

class EarlierWriteTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void earlierWrite_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("timing");
    using earlier_write::Timing;
    const QStringList stoppable{"create", "flip", "payment", "sale", "branch"};
    for (const char* kind : {"create", "edit", "switch", "flip", "payment", "sale", "order", "branch", "profile"})
      for (const auto& [timing, name] : {std::pair{Timing::Before, "lands before the next press"},
                                          std::pair{Timing::During, "lands while the next press waits"},
                                          std::pair{Timing::Never, "never lands"},
                                          std::pair{Timing::Stopped, "never lands, the wait stopped"}})
        if (timing != Timing::Stopped || stoppable.contains(QLatin1String(kind)))
          QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(name)))) << QString::fromLatin1(kind) << int(timing);
  }
  void earlierWrite() {
    using namespace earlier_write;
    QFETCH(QString, kind);
    QFETCH(int, timing);
    const Timing t = Timing(timing);
    // The waits are seen at both laptop sizes: those that end with a landing at the wider one.
    const QSize size = lost(t) ? QSize(1024, 768) : QSize(1366, 768);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene scene{&window, backend.get(), size};
    Kind k = kindNamed(kind, &scene);
    QVERIFY(k.open);
    QVERIFY2(k.open(), "the screen did not open with its record");
    QVERIFY2(k.fill(), "the user's work was not typed");
    const QString write = k.write();
    const int writes = backend->writesTo(write);
    PanelWatch watch(kind + (t == Timing::During ? QStringLiteral("-landing") : t == Timing::Never ? QStringLiteral("-lost") : QStringLiteral("-stopped")));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(backend->setFaults({write + (lost(t) ? QStringLiteral(" lost") : QStringLiteral(" hold"))}));
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    k.send();
    QVERIFY2(waitUntil(k.unknown), "the first write was not held as unknown");
    if (t == Timing::Stopped) ApiClient::setTimeouts(kStoppingClientMs);
    QCOMPARE(backend->writesTo(write), writes + 1);
    QVERIFY(!k.marked || k.marked());
    // Held writes stay held until released; nothing later is held or lost.
    if (t == Timing::Before) QVERIFY(backend->storeTheHeldWrite());
    else QVERIFY(backend->setFaults({}));
    if (k.check && t != Timing::Before) QVERIFY2(k.check(), "the check did not say the write may still arrive");
    int released = 0;
    if (t == Timing::During && !k.waits) QVERIFY(backend->release(&released) && released == 1);
    QVERIFY2(k.next(t), "the next press was not made");
    if (k.waits && t != Timing::Before) {
      QVERIFY2(waitUntil([&] { return watch.open; }), "the next press did not wait for the earlier write");
      // Nothing goes while the earlier may still arrive.
      QCOMPARE(backend->writesTo(write), writes + 1);
      if (t == Timing::During) QVERIFY(backend->release(&released) && released == 1);
      if (t == Timing::Stopped) {
        // Stopped: nothing goes and nothing typed is lost. Once a read at the bound found the
        // earlier not stored, the same press goes with no wait.
        QDialog* panel = dialogNamed(QStringLiteral("earlierWritePanel"));
        QVERIFY(panel);
        if (k.stopByEscape) QTest::keyClick(panel, Qt::Key_Escape);
        else QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("stopWaitingButton")), Qt::LeftButton);
        QVERIFY2(waitUntil([&] { return !watch.open; }), "the wait did not stop");
        QVERIFY2(waitUntil(k.stopped), "what was typed or sent is not kept");
        QCOMPARE(backend->writesTo(write), writes + 1);
        // Now the bound may pass; the app's read at it (at the longer bound, on a machine slow
        // enough to have passed the short one first) decides the earlier write.
        ApiClient::setTimeouts(kClientMs);
        QVERIFY2(waitUntil([&] { return !k.marked(); }, 3 * kStoppingClientMs + kReadMs), "the earlier write is still marked");
        if (k.decided) QVERIFY2(waitUntil(k.decided), "the screen did not say what the read found");
        QVERIFY2(k.next(t), "the press was not made again");
      }
    }
    QVERIFY2(k.finish(t), "the screen did not end as it should");
    QVERIFY(testutil::answersHandled());
    QCOMPARE(watch.shown, k.waits && t != Timing::Before ? 1 : 0);
    if (k.shows) QVERIFY2(waitUntil(k.shows), "the screen does not show what the server holds");
    QVERIFY(!watch.open);
    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.join(QStringLiteral("; "))));
    // The mark of the first write ended by its bound and one read.
    QVERIFY2(waitUntil([&] { return !k.marked(); }, int(std::max<qint64>(kit::landingBoundMs() + kReadMs - sinceFirst.elapsed(), 0))),
             "the first write is still marked past its bound and a read");
    // The server holds the user's last choice, once; what went is counted.
    QCOMPARE(k.held(), 1);
    QCOMPARE(backend->writesTo(write), writes + 1 + (lost(t) ? k.afterLost : k.afterLanded));
    for (const QString& text : k.said(t)) QVERIFY2(toastShown(text), qPrintable(QStringLiteral("not said: ") + text));
    const QStringList texts = testutil::toastTexts();
    const QList<bool> kinds = testutil::toastKinds();
    for (int i = 0; i < texts.size(); ++i) {
      const QString& text = texts[i];
      if (kinds[i] || roadsOwn(text)) continue;
      QVERIFY2(std::any_of(k.failures.cbegin(), k.failures.cend(), [&](const QString& f) { return text.startsWith(f); }), qPrintable(text));
    }
    QVERIFY(!testutil::visibleConfirm());
  }

  // The read a write goes over fails (twice): nothing is sent, the screen says so and keeps what
  // was typed; once the server reads, the same press sends it, once.
  void readBeforeFails_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"create", "edit", "flip", "payment", "order", "branch", "profile"}) QTest::newRow(kind) << QString::fromLatin1(kind);
  }
  void readBeforeFails() {
    using namespace earlier_write;
    QFETCH(QString, kind);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene scene{&window, backend.get(), QSize(1280, 800)};
    Kind k = kindNamed(kind, &scene);
    QVERIFY(k.open && k.kept);
    QVERIFY2(k.open(), "the screen did not open with its record");
    QVERIFY2(k.fill(), "the user's work was not typed");
    const QString write = k.write();
    const int writes = backend->writesTo(write);
    QVERIFY(backend->setFaults({k.readBefore + QStringLiteral(" 500")}));
    k.send();
    QVERIFY2(waitUntil([] { return toastShown(kit::unknown::readBeforeFailed()); }), "the failed read was not said");
    QVERIFY(testutil::answersHandled());
    QVERIFY2(waitUntil(k.kept), "what was typed was not kept");
    QCOMPARE(backend->writesTo(write), writes);
    QVERIFY(backend->setFaults({}));
    testutil::clearToasts();
    k.send();
    QVERIFY(waitUntil([&] { return backend->writesTo(write) == writes + 1; }));
    QVERIFY(testutil::answersHandled());
    QVERIFY(!testutil::visibleConfirm() || testutil::answerConfirm(QStringLiteral("إغلاق")));
    QCOMPARE(k.held(), 1);
    QVERIFY(!toastShown(kit::unknown::readBeforeFailed()));
  }

  // A profile save the server refused leaves the server's values as the screen showed them: the
  // same name saved again goes, and is not taken for one the server holds already.
  void profileSavedAgainAfterARefusal() {
    using namespace earlier_write;
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* screen = testutil::showPage(window, QSize(1280, 800), new EditProfileScreen);
    QVERIFY(waitUntil([screen] { return screen->loaded() && !screen->loading(); }));
    auto* name = screen->findChild<QWidget*>(QStringLiteral("nameField"))->findChild<QLineEdit*>();
    const QString typed = fresh(QStringLiteral("مدير المتجر"));
    const QString write = QStringLiteral("POST /v1/store/profile");
    const int writes = backend->writesTo(write);
    QVERIFY(backend->setFaults({write + QStringLiteral(" 422")}));
    name->setText(typed);
    QAbstractButton* save = testutil::findButton(screen, QStringLiteral("حفظ التعديلات"));
    click(save);
    QVERIFY(waitUntil([&] { return backend->writesTo(write) == writes + 1 && !screen->saving(); }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(name->text(), typed);
    QVERIFY(backend->setFaults({}));
    click(save);
    QVERIFY(waitUntil([&] { return backend->writesTo(write) == writes + 2 && !screen->saving(); }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(json::text(json::at(testutil::serverData(QStringLiteral("/v1/store/profile")), "name")), typed);
    QVERIFY(!toastShown(kit::conflicts::heldAlready()));
  }

  // A staff user's password no read shows: at its bound the edit can no longer arrive; its mark
  // ends by itself, the form is the user's again saying the password could not be confirmed, and
  // saving again goes with no wait and no question.
  void passwordNoReadShows() {
    using namespace earlier_write;
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene s{&window, backend.get(), QSize(1280, 800)};
    s.screen = testutil::showPage(window, s.size, new StaffUsersScreen);
    QVERIFY(waitUntil([&] { return s.idle() && !s.rows().empty(); }));
    const Json user = s.rows().front();
    const qint64 id = kit::idOf(user).value_or(0);
    const QString name = json::text(json::at(user, "name"));
    const QString path = QStringLiteral("/v1/store/staff-users");
    const QString write = QStringLiteral("PUT %1/%2").arg(path).arg(id);
    const auto openForm = [&]() -> QPointer<kit::FormHost> {
      if (!waitUntil([&] { return s.idle(); }) || !testutil::triggerCardItem(s.screen, name, QStringLiteral("تعديل"))) return nullptr;
      QPointer<kit::FormHost> form = testutil::shownOne<kit::FormHost>();
      if (!form || !waitUntil([form] { return form && form->loaded(); })) return nullptr;
      static int n = 0;
      form->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Secret%1pass").arg(++n));
      return form;
    };
    const int writes = backend->writesTo(write);
    ApiClient::setTimeouts(kClientMs);
    PanelWatch watch(QStringLiteral("password"));
    QPointer<kit::FormHost> form = openForm();
    QVERIFY(form);
    QVERIFY(backend->setFaults({write + QStringLiteral(" lost")}));
    click(form->saveButton());
    QVERIFY(waitUntil([form] { return form && !form->saving() && form->outcomeUnknown(); }));
    QVERIFY(backend->setFaults({}));
    // Nothing is pressed: the app's own read at the bound ends its mark. The password is never
    // called saved: the form is the user's again with it as typed, and says it could not be
    // confirmed.
    QVERIFY2(waitUntil([form] { return form && !form->outcomeUnknown(); }, kit::landingBoundMs() + kReadMs),
             "the form still holds the password past its bound");
    QVERIFY(form->isVisible() && form->saveButton()->isEnabled());
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text(),
             kit::unknown::unconfirmedNote(QStringLiteral("كلمة المرور"), false));
    QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("passwordField"))->text().isEmpty());
    QVERIFY(!toastShown(kit::unknown::landedNotice()));
    QVERIFY(!kit::unknownRow(path, id));
    // Sent again as it stands: no wait, no question, and it goes.
    testutil::clearToasts();
    click(form->saveButton());
    QVERIFY(waitUntil([form] { return !form || !form->isVisible(); }));
    QVERIFY(toastShown(QStringLiteral("تم تحديث بيانات الموظف")) || toastShown(QStringLiteral("تم الحفظ")));
    QCOMPARE(watch.shown, 0);
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(backend->writesTo(write), writes + 2);
  }
};

KESTROVA_TEST(EarlierWriteTest)
#include "earlier_write_test.moc"
