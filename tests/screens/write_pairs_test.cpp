// Two writes to one record close together, the first held by the demo backend (on the wire, or
// stored only after the client gave up): no press is lost, a write waits while an earlier one to
// the same record may still arrive (so a held write never undoes a later one), "done already" is
// said only on a read made now, each write is proven by a read of its own, and a held invoice goes
// again only once a read found it not stored, under a number no other invoice holds. Each row
// checks what the server holds, what the screen said and how many writes went.

#include "core/api_client.h"
#include "features/categories/categories_screen.h"
#include "features/chat/chat_rules.h"
#include "features/chat/customer_chat_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "features/shared/classification_screen.h"
#include "features/units/units_screen.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write.h"
#include "support/held_save.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <memory>

using testutil::click;
using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace write_pairs {

// The landing bound is three times this: long enough for a loaded machine's steps inside it.
constexpr int kClientMs = 2500;

Json rowsAt(const QString& path) { return testutil::serverRows(path); }
Json dataAt(const QString& path) { return testutil::serverData(path); }
const Json* rowWithId(const Json& rows, qint64 id) {
  for (const Json& row : rows)
    if (kit::idOf(row) == id) return &row;
  return nullptr;
}

// A press where the user's pointer lands: on whatever lies over `w` at `at` (its centre unless
// given), once `w` is scrolled into view and nothing passing (a sheet going) lies over it.
void pressOn(QWidget* w, std::optional<QPoint> at = std::nullopt) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
  const QPoint point = w->mapTo(w->window(), at.value_or(w->rect().center()));
  QWidget* top = nullptr;
  const bool reachable = waitUntil([&] {
    top = w->window()->childAt(point);
    return top && (top == w || w->isAncestorOf(top));
  }, 3000);
  if (!reachable) return;
  QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(w->window(), point));
}

QDialog* dialogNamed(const QString& name) {
  QDialog* found = nullptr;
  if (!waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) found = d;
        return found != nullptr;
      }))
    return nullptr;
  return found;
}

// The road's question, shown with `question`, answered with `answer`.
bool asked(const QString& question, const QString& answer) {
  QDialog* ask = testutil::waitConfirm(10000);
  if (!ask || !testutil::hasText(ask, question)) {
    qWarning() << "expected the question" << question << (ask ? "another one came" : "none came");
    if (ask) testutil::answerConfirm(QStringLiteral("إلغاء"));
    return false;
  }
  return testutil::answerConfirm(answer);
}

bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }

// A write while an earlier one to its record may still arrive: it waits, says so with the seconds
// left and asks nothing; "إيقاف الانتظار" sends nothing.
bool waitedThenStopped() {
  if (!testutil::waitEarlierWritePanel(10000)) {
    qWarning() << "no wait" << (testutil::visibleConfirm() ? "(a question came)" : "");
    return false;
  }
  if (testutil::earlierWriteSeconds() <= 0 || testutil::visibleConfirm()) {
    qWarning() << "the wait says" << testutil::earlierWriteText();
    return false;
  }
  return testutil::stopWaitingUntilDropped();
}

// A step that did not happen: says which, for the failure's message.
bool missed(const char* step) {
  qWarning() << "step not done:" << step;
  return false;
}

using Scene = testutil::ListScene;

// One pair of writes: the screen opened on its record, both writes with the steps between them
// (each step checks what the screen says and how many writes reached the server), and what the
// server must hold afterwards. `failures`: how the failure notices the row may show begin.
struct Pair {
  std::function<bool()> open;
  std::function<bool()> run;
  std::function<bool()> held;
  QStringList failures{QStringLiteral("لم يصل رد الخادم")};
};

// Whether the dialog named `name` is shown now.
bool dialogShown(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return true;
  return false;
}

// ----- an order's status, twice

// The first order on the server, shown on its page, and two statuses other than the one it holds:
// `first` sent, then `second`, each counted as a write to `counted`.
struct OrderStatus {
  Scene* s;
  std::shared_ptr<qint64> id = std::make_shared<qint64>(0);
  std::shared_ptr<QString> first = std::make_shared<QString>();
  std::shared_ptr<QString> second = std::make_shared<QString>();
  std::shared_ptr<QString> counted = std::make_shared<QString>();

  OrderDetailsScreen* screen() const { return qobject_cast<OrderDetailsScreen*>(s->screen.data()); }
  bool open() const {
    const Json rows = rowsAt(QStringLiteral("/v1/store/orders"));
    if (rows.empty()) return false;
    *id = kit::idOf(rows.front()).value_or(0);
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new OrderDetailsScreen(*id));
    if (!waitUntil([this] { return !screen()->loading() && screen()->order(); }, 10000)) return false;
    const QString now = json::text(json::at(*screen()->order(), "status"));
    *first = now == QLatin1String("processing") ? QStringLiteral("shipped") : QStringLiteral("processing");
    *second = now == QLatin1String("canceled") ? QStringLiteral("delivered") : QStringLiteral("canceled");
    *counted = QStringLiteral("POST /v1/store/orders/%1/status").arg(*id);
    return true;
  }
  // The page has read the order and shows `status`.
  bool shows(const QString& status) const {
    return !screen()->loading() && screen()->order() && OrderDetailsScreen::holdsStatus(*screen()->order(), status);
  }
  // The server holds the second status.
  bool secondHeld() const {
    return json::text(json::at(dataAt(QStringLiteral("/v1/store/orders/%1").arg(*id)), "status")) == *second;
  }
};

Pair statusWhileStatusOut(Scene* s) {
  const OrderStatus o{s};
  Pair p;
  p.open = [o] { return o.open(); };
  p.run = [s, o] {
    const int before = s->backend->writesTo(*o.counted);
    if (!s->backend->setFaults({*o.counted + QStringLiteral(" hold")})) return missed("fault");
    auto* button = o.screen()->findChild<QAbstractButton*>(QStringLiteral("changeStatusButton"));
    click(button);
    QDialog* dialog = dialogNamed(QStringLiteral("orderStatusDialog"));
    if (!dialog) return missed("the status dialog");
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("statusBox"));
    box->setCurrentIndex(box->findData(*o.first));
    click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    if (!waitUntil([&] { return s->backend->writesTo(*o.counted) == before + 1; }, 10000)) return missed("the first status held");
    // On the wire: the status button shows it and takes no press.
    button = o.screen()->findChild<QAbstractButton*>(QStringLiteral("changeStatusButton"));
    auto* cover = button ? button->findChild<QWidget*>(QStringLiteral("writingCover")) : nullptr;
    if (!cover || !cover->isVisible()) return missed("the status button busy");
    pressOn(button);
    if (!testutil::onlyHeldOut(1)) return missed("only the first status out");
    if (testutil::visibleConfirm() || dialogShown(QStringLiteral("orderStatusDialog"))) return missed("no press while busy");
    // Another status arrives meanwhile (a dialog opened before): it waits for the first's answer.
    o.screen()->_saveStatus(*o.second);
    if (!testutil::onlyHeldOut(1)) return missed("only the first status out");
    if (s->backend->writesTo(*o.counted) != before + 1) return missed("the second status waits");
    if (!s->backend->storeTheHeldWrite()) return missed("the first status stored");
    // Then it goes, judged like any next write, and the page shows it.
    if (!waitUntil([&] { return o.shows(*o.second); }, 20000)) return missed("the page shows the second status");
    return s->backend->writesTo(*o.counted) == before + 2 &&
           testutil::toastTexts().count(QStringLiteral("تم تحديث حالة الطلب ✔️")) == 2;
  };
  p.held = [o] { return o.secondHeld(); };
  return p;
}

// The first status's answer never comes and the page reads the order as it was; the status is
// stored after that. A status chosen on that page is chosen on old values: the read before it finds
// the first landed, so the page shows the server's status and nothing goes until the user chooses
// again.
Pair statusAfterAHeldStatusLanded(Scene* s) {
  const OrderStatus o{s};
  Pair p;
  p.failures << kit::unknown::staleNotice();
  p.open = [o] { return o.open(); };
  p.run = [s, o] {
    const int before = s->backend->writesTo(*o.counted);
    const QString record = kit::recordKey(QStringLiteral("/v1/store/orders"), *o.id);
    if (!s->backend->setFaults({*o.counted + QStringLiteral(" hold")})) return missed("fault");
    ApiClient::setTimeouts(kClientMs);
    o.screen()->_saveStatus(*o.first);
    if (!waitUntil([&] { return s->backend->writesTo(*o.counted) == before + 1; }, 10000)) return missed("the first status held");
    // No answer: the page read the order again, which does not hold it yet.
    if (!waitUntil([&] { return !kit::writing(record, QStringLiteral("status")) && !o.screen()->loading() && o.screen()->order(); }, 10000))
      return missed("the first status unknown");
    if (!kit::unknownAt(kit::recordKey(QStringLiteral("/v1/store/orders"), *o.id, QStringLiteral("status")))) return missed("marked");
    if (OrderDetailsScreen::holdsStatus(*o.screen()->order(), *o.first)) return missed("the page shows the old status");
    if (!s->backend->storeTheHeldWrite()) return missed("the first status stored");
    ApiClient::setTimeouts(0);
    // Another status, chosen on the page as it was: the read before it finds the first status
    // landed, the user's own, which is no change by another till: the second goes.
    testutil::clearToasts();
    o.screen()->_saveStatus(*o.second);
    if (!waitUntil([&] { return s->backend->writesTo(*o.counted) == before + 2; }, 10000)) return missed("the second status went");
    if (toastShown(kit::unknown::staleNotice())) return missed("no stale notice for the user's own status");
    return waitUntil([&] { return o.shows(*o.second); }, 10000);
  };
  p.held = [o] { return o.secondHeld(); };
  return p;
}

// ----- a category: its edit and its status card

struct Category {
  Scene* s;
  std::shared_ptr<qint64> id = std::make_shared<qint64>(0);
  std::shared_ptr<bool> wasOn = std::make_shared<bool>(false);
  std::shared_ptr<QString> name = std::make_shared<QString>();

  QWidget* card() const {
    for (QWidget* c : s->screen->findChildren<QWidget*>(QStringLiteral("classificationCard")))
      if (c->isVisible() && c->property("recordName").toString() == *name) return c;
    return nullptr;
  }
  bool open() const {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new CategoriesScreen);
    if (!waitUntil([this] { return s->idle() && !s->rows().empty(); }, 10000)) return false;
    const Json& row = s->rows().front();
    *id = kit::idOf(row).value_or(0);
    *wasOn = lenient::flag(json::at(row, "status"));
    *name = json::text(json::at(row, "name"));
    return *id > 0 && waitUntil([this] { return card(); });
  }
  QString edit() const { return QStringLiteral("POST /v1/store/categories/%1").arg(*id); }
  QString status() const { return QStringLiteral("PUT /v1/store/categories/%1").arg(*id); }
  std::optional<Json> onServer() const {
    const Json rows = rowsAt(QStringLiteral("/v1/store/categories"));
    const Json* row = rowWithId(rows, *id);
    return row ? std::optional<Json>(*row) : std::nullopt;
  }
  // The edit form of the category, loaded.
  QPointer<kit::FormHost> openForm() const {
    QWidget* c = card();
    if (!c) return nullptr;
    click(c->findChild<QAbstractButton*>(QStringLiteral("editButton")));
    QPointer<kit::FormHost> form = testutil::shownOne<kit::FormHost>();
    if (!form || !waitUntil([form] { return form && form->loaded(); }, 10000)) return nullptr;
    return form;
  }
  bool closeForm(QPointer<kit::FormHost> form) const {
    if (!form) return true;
    click(form->cancelButton());
    if (!waitUntil([form] { return !form || !form->isVisible() || testutil::visibleConfirm(); }, 8000)) return false;
    if (form && testutil::visibleConfirm()) testutil::answerConfirm(QStringLiteral("تجاهل"));
    return waitUntil([form] { return !form || !form->isVisible(); }, 8000);
  }
};

// The edit's answer never comes (it sends the status with the name); the status card pressed
// next waits while the edit may still arrive (stopped, it sends nothing), and once the edit is
// stored the card pressed again finds it by its read and goes, with no wait.
Pair switchAfterHeldEdit(Scene* s) {
  const Category c{s};
  auto renamed = std::make_shared<QString>();
  Pair p;
  p.open = [c, renamed] {
    if (!c.open()) return false;
    *renamed = *c.name + QStringLiteral(" ٢");
    return true;
  };
  p.run = [s, c, renamed] {
    const int edits = s->backend->writesTo(c.edit()), switches = s->backend->writesTo(c.status());
    if (!s->backend->setFaults({c.edit() + QStringLiteral(" hold")})) return missed("fault");
    ApiClient::setTimeouts(kClientMs);
    QPointer<kit::FormHost> form = c.openForm();
    if (!form) return missed("the edit form");
    form->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(*renamed);
    click(form->saveButton());
    if (!waitUntil([form] { return form && !form->saving() && form->outcomeUnknown(); }, 10000)) return missed("the edit unknown");
    ApiClient::setTimeouts(kClientMs * 2);  // the edit's bound outlasts the steps below on a slow machine
    if (!c.closeForm(form)) return missed("the form closed");
    // The status card: the held edit may land after it and undo it, so it waits.
    if (!waitUntil([s] { return s->idle(); }, 8000) || !c.card()) return missed("the card");
    pressOn(c.card(), QPoint(6, 6));
    if (!waitedThenStopped()) return missed("the switch waited");
    if (!testutil::answersHandled()) return missed("the reads done");
    if (s->backend->writesTo(c.status()) != switches) return missed("no switch sent unasked");
    if (!s->backend->storeTheHeldWrite()) return missed("the edit stored");
    ApiClient::setTimeouts(0);
    // The edit is found landed by the read before the switch, which then goes as a write of its
    // own, with no wait and no question.
    if (!waitUntil([s] { return s->idle(); }, 8000) || !c.card()) return missed("the card again");
    testutil::EarlierWriteWatch watch;
    pressOn(c.card(), QPoint(6, 6));
    if (!waitUntil([s, c, switches] { return s->backend->writesTo(c.status()) == switches + 1; }, 10000)) return missed("the switch went");
    return !watch.shown() && !testutil::visibleConfirm() && s->backend->writesTo(c.edit()) == edits + 1;
  };
  p.held = [c, renamed] {
    const std::optional<Json> row = c.onServer();
    return row && json::text(json::at(*row, "name")) == *renamed && lenient::flag(json::at(*row, "status")) != *c.wasOn;
  };
  return p;
}

// The status card's answer never comes; the edit form (which sends the status it loaded) waits
// while the switch may still arrive (stopped, it keeps what was typed), and once the switch has
// landed goes over it: the status it never touched stays as the switch set it.
Pair formAfterHeldSwitch(Scene* s) {
  const Category c{s};
  auto renamed = std::make_shared<QString>();
  Pair p;
  p.open = [c, renamed] {
    if (!c.open()) return false;
    *renamed = *c.name + QStringLiteral(" ٣");
    return true;
  };
  p.run = [s, c, renamed] {
    const int edits = s->backend->writesTo(c.edit()), switches = s->backend->writesTo(c.status());
    if (!s->backend->setFaults({c.status() + QStringLiteral(" hold")})) return missed("fault");
    ApiClient::setTimeouts(kClientMs);
    pressOn(c.card(), QPoint(6, 6));
    if (!waitUntil([s, c] { return kit::rowUnknown(s->page(), *c.id) && s->idle(); }, 10000)) return missed("the switch unknown");
    // The card takes no press until the road's read after the switch is done.
    if (!waitUntil([c] { return !kit::writing(kit::recordKey(QStringLiteral("/v1/store/categories"), *c.id)); }, 10000))
      return missed("the card free");
    ApiClient::setTimeouts(kClientMs * 2);  // the switch's bound outlasts the steps below on a slow machine
    QPointer<kit::FormHost> form = c.openForm();
    if (!form) return missed("the form");
    form->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(*renamed);
    click(form->saveButton());
    if (!waitedThenStopped()) return missed("the edit waited");
    if (!waitUntil([form] { return form && !form->saving(); })) return missed("nothing sent");
    if (form->findChild<QLineEdit*>(QStringLiteral("nameField"))->text() != *renamed) return missed("what was typed kept");
    if (!s->backend->storeTheHeldWrite()) return missed("the switch stored");
    ApiClient::setTimeouts(0);
    click(form->saveButton());
    if (!waitUntil([form] { return !form || !form->isVisible(); }, 10000)) return missed("the form saved");
    return s->backend->writesTo(c.edit()) == edits + 1 && s->backend->writesTo(c.status()) == switches + 1;
  };
  p.held = [c, renamed] {
    const std::optional<Json> row = c.onServer();
    return row && json::text(json::at(*row, "name")) == *renamed && lenient::flag(json::at(*row, "status")) != *c.wasOn;
  };
  return p;
}

// ----- a unit's switch: the same switch again after the record changed since it landed

Pair sameSwitchAfterChange(Scene* s, bool byForm) {
  auto id = std::make_shared<qint64>(0);
  auto wasOn = std::make_shared<bool>(false);
  auto unitRow = [s, id] { return s->idle() ? rowWithId(s->rows(), *id) : nullptr; };
  // The first row's buttons (the row of the unit picked).
  auto button = [s](const char* name) -> QToolButton* {
    for (QToolButton* b : s->screen->findChildren<QToolButton*>(QString::fromLatin1(name)))
      if (b->isVisible()) return b;
    return nullptr;
  };
  auto statusOnServer = [id] {
    const Json rows = rowsAt(QStringLiteral("/v1/store/units"));
    const Json* row = rowWithId(rows, *id);
    return row && lenient::flag(json::at(*row, "status"));
  };
  auto counted = std::make_shared<QString>();
  Pair p;
  p.open = [s, id, wasOn, counted] {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new UnitsScreen);
    if (!waitUntil([s] { return s->idle() && !s->rows().empty(); }, 10000)) return false;
    const Json& row = s->rows().front();
    *id = kit::idOf(row).value_or(0);
    *wasOn = lenient::flag(json::at(row, "status"));
    *counted = QStringLiteral("PUT /v1/store/units/%1").arg(*id);
    return *id > 0;
  };
  p.run = [s, id, wasOn, byForm, unitRow, button, statusOnServer, counted] {
    const int before = s->backend->writesTo(*counted);
    if (!s->backend->setFaults({*counted + QStringLiteral(" hold")})) return missed("fault");
    ApiClient::setTimeouts(kClientMs);
    if (!button("toggleButton")) return missed("the switch");
    pressOn(button("toggleButton"));
    if (!waitUntil([s, id] { return kit::rowUnknown(s->page(), *id) && s->idle(); }, 10000)) return missed("the switch unknown");
    if (!s->backend->storeTheHeldWrite()) return missed("the switch stored");
    ApiClient::setTimeouts(0);
    // The list's next load finds it landed.
    s->page()->reload();
    if (!waitUntil([&] { return unitRow() && !kit::rowUnknown(s->page(), *id) && lenient::flag(json::at(*unitRow(), "status")) != *wasOn; },
                   10000))
      return missed("the switch found landed");
    // The record changes back: through the unit's form, or at another till.
    if (byForm) {
      click(button("editButton"));
      QPointer<UnitDialog> form = testutil::shownOne<UnitDialog>();
      if (!form || !waitUntil([form] { return form && form->loaded(); }, 10000)) return missed("the unit form");
      form->statusSwitch()->setChecked(*wasOn);
      click(form->saveButton());
      if (!waitUntil([form] { return !form || !form->isVisible(); }, 10000)) return missed("the unit form saved");
    } else {
      const Json& row = *unitRow();
      if (!testutil::writeOnServer("PUT", QStringLiteral("/v1/store/units/%1").arg(*id),
                         Json{{"unitName", json::text(json::at(row, "name")).toStdString()}, {"status", *wasOn ? 1 : 0}}))
        return missed("the other till's write");
      s->page()->reload();
    }
    if (!waitUntil([&] { return unitRow() && lenient::flag(json::at(*unitRow(), "status")) == *wasOn; }, 10000))
      return missed("the list shows the change");
    // The same switch as the one that landed: a read made now shows the record changed, so it goes.
    testutil::clearToasts();
    pressOn(button("toggleButton"));
    if (!waitUntil([&] { return statusOnServer() != *wasOn; }, 10000)) return missed("the switch went again");
    return !toastShown(kit::unknown::landedNotice()) && s->backend->writesTo(*counted) == before + 3;
  };
  p.held = [wasOn, statusOnServer] { return statusOnServer() != *wasOn; };
  return p;
}

// ----- two messages of the same text sent at once

Pair twinMessages(Scene* s) {
  auto id = std::make_shared<qint64>(0);
  auto ownBefore = std::make_shared<int>(0);
  const QString text = QStringLiteral("تم الاستلام، شكراً");
  auto chat = [s] { return qobject_cast<CustomerChatScreen*>(s->screen.data()); };
  auto own = [id, chat, text] {
    int n = 0;
    for (const Json& m : rowsAt(QStringLiteral("/v1/store/chats/%1/messages").arg(*id)))
      n += json::text(json::at(m, "body")) == text && kit::idOf(json::at(m, "sender_id")) == chat()->ownUserId();
    return n;
  };
  auto bubbles = [chat, text](ChatBubble::Delivery delivery) {
    int n = 0;
    for (ChatBubble* b : chat()->bubbles()) n += b->body() == text && b->delivery() == delivery;
    return n;
  };
  const auto send = [chat, text] {
    chat()->messageField()->setPlainText(text);
    click(chat()->findChild<QPushButton*>(QStringLiteral("chatSend")));
  };
  auto counted = std::make_shared<QString>();
  Pair p;
  p.open = [s, id, chat, own, ownBefore, counted] {
    const Json rows = rowsAt(QStringLiteral("/v1/store/chats"));
    if (rows.empty()) return false;
    *id = kit::idOf(rows.front()).value_or(0);
    s->screen = testutil::showPage(*s->nav, {1000, 800}, new CustomerChatScreen(chat::chatCustomer(rows.front()), *id));
    if (!waitUntil([chat] { return !chat()->loading() && !chat()->failed(); }, 10000)) return false;
    *ownBefore = own();
    *counted = QStringLiteral("POST /v1/store/chats/%1/send").arg(*id);
    return true;
  };
  // The first is stored, the second never is (its answer is a page the client cannot read): one
  // stored message must not prove both.
  p.run = [s, send, bubbles, counted] {
    const int before = s->backend->writesTo(*counted);
    if (!s->backend->setFaults({*counted + QStringLiteral(" hold")})) return false;
    send();
    if (!waitUntil([&] { return s->backend->writesTo(*counted) == before + 1; }, 10000)) return false;
    send();
    // The twin waits for the first's answer.
    if (!testutil::onlyHeldOut(1)) return false;
    if (s->backend->writesTo(*counted) != before + 1 || bubbles(ChatBubble::Delivery::Sending) != 2) return false;
    if (!s->backend->setFaults({*counted + QStringLiteral(" html")}) || !s->backend->release()) return false;
    return waitUntil([&] { return bubbles(ChatBubble::Delivery::Sent) == 1 && bubbles(ChatBubble::Delivery::Unknown) == 1; }, 10000) &&
           s->backend->writesTo(*counted) == before + 2;
  };
  p.held = [own, ownBefore] { return own() == *ownBefore + 1; };
  return p;
}

// ----- a held invoice number, then the same cart again

int salesNumbered(const QString& number) {
  int n = 0;
  for (const Json& row : testutil::serverRows(QStringLiteral("/v1/store/pos/sales"), {{QStringLiteral("search"), number}}))
    n += json::text(json::at(row, "invoiceNumber")) == number;
  return n;
}

// A sale lost on its way: the counter holds the invoice as it went. "تحقق" before its bound can
// only say it may still arrive; past the bound the app's own read finds it not stored, and the
// counter says so and offers it again. Sent again, it goes with no question (nothing can double
// it any more) and is stored once, under its own number.
Pair invoiceResentAfterNotStored(Scene* s) {
  auto held = std::make_shared<QString>();
  auto counter = [s] { return qobject_cast<PosSaleScreen*>(s->screen.data()); };
  const auto sellOne = [counter] {
    const PosSaleState& st = counter()->state();
    for (int row = 0; row < int(st.shown.size()); ++row) {
      const SaleProductRow p = st.shownProduct(row);
      if (!p.id || *p.id % 3 != 0 || p.stock < 5) continue;
      counter()->_changeQtyForProductCard(row, +1);
      if (!waitUntil([&] { return st.cart.lineCount() == 1; })) return false;
      click(testutil::findButton(counter(), QStringLiteral("دفع كامل المبلغ")));
      return true;
    }
    return false;
  };
  auto counted = std::make_shared<QString>(QStringLiteral("POST /v1/store/pos/sales"));
  Pair p;
  // The counter's own notices: a save whose answer never came, what "تحقق" and the read past the
  // bound found, and no printer on this machine.
  p.failures = {QStringLiteral("حدث خطأ أثناء الحفظ"), QStringLiteral("تم الحفظ ✅ (تعذر الطباعة الصامتة)"),
                kit::unknown::checkMayArrive(0).section(QLatin1Char('0'), 0, 0)};
  p.open = [s, counter, sellOne] {
    s->screen = testutil::showPage(*s->nav, {1280, 820}, new PosSaleScreen);
    return waitUntil([counter] { return !counter()->state().loading && counter()->state().invoiceNo; }, 10000) && sellOne();
  };
  p.run = [s, counter, held, counted] {
    const int before = s->backend->writesTo(*counted);
    EntrySession* session = entrySessionOf(counter());
    *held = *counter()->state().invoiceNo;
    if (!s->backend->setFaults({*counted + QStringLiteral(" lost")})) return missed("fault");
    ApiClient::setTimeouts(kClientMs);
    click(testutil::findButton(counter(), QStringLiteral("حفظ الفاتورة")));
    if (!waitUntil([session] { return session->outcomeUnknown() && !session->saving(); }, 10000)) return missed("the sale unknown");
    if (!s->backend->setFaults({})) return missed("faults ended");
    // While it may still arrive its number stays held: no entry posts it.
    if (!kit::heldValues(QStringLiteral("/v1/store/pos/sales"), "invoiceNumber").contains(*held)) return missed("the number held");
    // "تحقق" before the bound: nothing can tell yet, and nothing is asked.
    click(testutil::findButton(counter(), kit::unknown::check()));
    if (!waitUntil([] {
          const QStringList shown = testutil::toastTexts();
          return std::any_of(shown.cbegin(), shown.cend(), testutil::mayStillArriveSaid);
        }, 10000))
      return missed("the check says it may still arrive");
    if (testutil::visibleConfirm()) return missed("no question");
    // Past the bound the app's own read finds it not stored: the counter says so, and offers it again.
    QAbstractButton* again = nullptr;
    if (!waitUntil([&] { return (again = testutil::findButton(counter(), kit::unknown::sendAgain())) && again->isVisible(); },
                   kit::landingBoundMs() + 10000))
      return missed("the counter offers it again");
    if (!testutil::hasText(counter(), kit::unknown::checkNotStored())) return missed("the counter says it was not stored");
    if (kit::heldValues(QStringLiteral("/v1/store/pos/sales"), "invoiceNumber").contains(*held)) return missed("the number free");
    click(again);
    if (!waitUntil([counter] { return counter()->resultDialog() && counter()->resultDialog()->isVisible(); }, 10000))
      return missed("the sale sent again");
    if (testutil::visibleConfirm()) return missed("sent again unasked");
    return s->backend->writesTo(*counted) == before + 2;
  };
  p.held = [held] { return salesNumbered(*held) == 1; };
  return p;
}

Pair pairNamed(const QString& name, Scene* s) {
  if (name == "status while a status is out") return statusWhileStatusOut(s);
  if (name == "status after a held status landed") return statusAfterAHeldStatusLanded(s);
  if (name == "switch after a held edit") return switchAfterHeldEdit(s);
  if (name == "form save after a held switch") return formAfterHeldSwitch(s);
  if (name == "same switch after the form changed it") return sameSwitchAfterChange(s, true);
  if (name == "same switch after another till changed it") return sameSwitchAfterChange(s, false);
  if (name == "twin messages") return twinMessages(s);
  if (name == "invoice resent after it was not stored") return invoiceResentAfterNotStored(s);
  return {};
}

}  // namespace write_pairs

class WritePairsTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void pairsOfWrites_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"status while a status is out", "status after a held status landed", "switch after a held edit", "form save after a held switch",
                             "same switch after the form changed it", "same switch after another till changed it", "twin messages",
                             "invoice resent after it was not stored"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void pairsOfWrites() {
    QFETCH(QString, name);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    write_pairs::Scene scene;
    scene.nav = &window;
    scene.backend = backend.get();
    const write_pairs::Pair p = write_pairs::pairNamed(name, &scene);
    QVERIFY(p.open);
    QVERIFY2(p.open(), "the screen did not open with its record");
    QVERIFY2(p.run(), "the writes did not go as they should");
    QVERIFY2(waitUntil(p.held, 10000), "the server does not hold what the user meant");
    // No failure was shown but the unknown outcome's and the road's own notices.
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (!testutil::toastKinds()[i])
        QVERIFY2(std::any_of(p.failures.cbegin(), p.failures.cend(), [&](const QString& f) { return testutil::toastTexts()[i].startsWith(f); }),
                 qPrintable(testutil::toastTexts()[i]));
    QVERIFY(!testutil::visibleConfirm());
  }
};

KESTROVA_TEST(WritePairsTest)
#include "write_pairs_test.moc"
