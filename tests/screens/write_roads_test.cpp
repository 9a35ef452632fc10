// Every kind of write against the demo backend when the server holds it past the client's time-out
// and stores it afterwards, once the screen has read again (a store's weak Wi-Fi): a create left by
// each way out of its form, a switch, a delete, an order's status and driver, the branch switch, a
// chat message and an instalment payment. For each: the screen says the outcome is unknown; the
// user's retry while the write may still arrive waits, says so with the seconds left, and sends
// nothing when the user stops waiting; the retry once it is stored sends nothing more; the server
// holds what was meant, once; and the screen shows it. Then the retry by when the earlier write
// ends: stored while the retry waits (the read that shows it ends the wait, and nothing more goes),
// or never (past its bound a read says it was not stored, and the retry goes, once).
//
// Once the write is out, any further one to the same place is refused by the server: a write sent
// again while it could still double the first would show that refusal as a failure notice, which
// no row may have.

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/brands/brands_screen.h"
#include "features/categories/categories_screen.h"
#include "features/chat/chat_rules.h"
#include "features/chat/customer_chat_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customers_screen.h"
#include "features/dues/collect_due_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/due_records.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/orders/assign_driver_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/shell/store_shell_erp.h"
#include "features/shipping/shipping_companies_screen.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/stock_records.h"
#include "features/stock/warehouses_screen.h"
#include "features/store/faqs_screen.h"
#include "features/store/payment_types_screen.h"
#include "features/units/units_screen.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write.h"
#include "support/held_save.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>

using testutil::click;
using testutil::waitUntil;

namespace {
// The client gives up after this. The server holds the write until the test lets it go, so how
// slow the machine is never decides which comes first.
// The landing bound is three times this: long enough for a loaded machine's steps inside it.
constexpr int kClientMs = 2500;

// ----- the server as it is, read past the screens

Json dataAt(const QString& path) { return testutil::serverData(path); }
Json rowsAt(const QString& path) { return testutil::serverRows(path); }
int countNamed(const Json& rows, const char* key, const QString& text) {
  int n = 0;
  for (const Json& row : rows)
    if (json::text(json::at(row, key)).trimmed() == text) ++n;
  return n;
}
const Json* rowWithId(const Json& rows, qint64 id) {
  for (const Json& row : rows)
    if (kit::idOf(row) == id) return &row;
  return nullptr;
}

// ----- driving the screens

using testutil::shownOne;

QDialog* dialogNamed(const QString& name) {
  QDialog* found = nullptr;
  return waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) found = d;
    return found != nullptr;
  }) ? found : nullptr;
}

// A retry while the earlier write may still arrive: it waits, the panel says so with the seconds
// left and asks nothing, and "إيقاف الانتظار" ends the wait with nothing sent.
bool waitedThenStopped() {
  if (!testutil::waitEarlierWritePanel(10000)) {
    qWarning() << "the retry did not wait" << (testutil::visibleConfirm() ? "(a question came)" : "") << testutil::toastTexts();
    return false;
  }
  if (testutil::earlierWriteSeconds() <= 0 || testutil::visibleConfirm()) {
    qWarning() << "the wait says" << testutil::earlierWriteText();
    return false;
  }
  return testutil::stopWaitingUntilDropped();
}

bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }
// Every text of `texts` shown as a notice, within the time.
bool toastsShown(const QStringList& texts) {
  return waitUntil([&] { return std::all_of(texts.cbegin(), texts.cend(), toastShown); }, 8000);
}

using testutil::controlNear;

QLineEdit* fieldLabelled(QWidget* root, const QString& label) {
  for (LabeledField* f : root->findChildren<LabeledField*>())
    if (f->label() && f->label()->text().contains(label)) return f->edit();
  return testutil::findField(root, label);
}

// One road of the table. Each step returns false when the screen did not do what it should.
struct Road {
  QString write;                     // "METHOD /path" of the write the server holds
  std::function<bool()> open;        // the screen, loaded
  std::function<bool()> press;       // the write; true once the screen says its outcome is unknown
  std::function<bool()> again;       // the same write pressed again (true once pressed)
  std::function<bool()> kept;        // after a wait the user stopped, the screen keeps what was typed
  std::function<bool()> retryHeld;   // the user's retry while the server still holds it (by default
                                     // again(), waited for and stopped, and kept())
  std::function<bool()> retryStored; // the user's retry, or the way back to the list, once stored
  std::function<bool()> foundDone;   // again() pressed while it waited, the earlier found stored: what
                                     // the screen says (nothing more goes)
  std::function<bool()> wentAgain;   // again() pressed while it waited, the earlier found not stored:
                                     // the write went and the screen says so
  std::function<int()> held;         // how many times the server holds what the user meant
  std::function<bool()> shows;       // the screen shows it
};

struct Scene {
  Navigator* nav = nullptr;
  QPointer<QWidget> screen;
  kit::ListPage* page() const { return screen ? screen->findChild<kit::ListPage*>() : nullptr; }
  bool idle() const {
    kit::ListPage* p = page();
    return p && !p->list()->loading();
  }
  const Json& rows() const { return page()->list()->allRows(); }
};

// ----- creates: a form opened from a list, its save unanswered, left by one way out

enum class Way { Back, Escape, UnitsEscape, Backdrop, Cross, Cancel, Check };

struct CreateList {
  std::function<QWidget*()> make;
  QString path;
  const char* nameKey;
  std::function<bool(kit::FormHost* form, const QString& name)> fill;
};

CreateList createList(Way way) {
  const auto fillName = [](const QString& label) {
    return [label](kit::FormHost* form, const QString& name) {
      QLineEdit* field = fieldLabelled(form, label);
      if (!field) return false;
      field->setText(name);
      return true;
    };
  };
  switch (way) {
    case Way::Back:  // a page form
      return {[] { return new WarehousesScreen; }, QStringLiteral("/v1/store/warehouses"), "name",
              fillName(QStringLiteral("اسم المخزن"))};
    case Way::Escape:  // a dialog form
      return {[] { return new FaqsScreen; }, QStringLiteral("/v1/store/faqs"), "question", fillName(QStringLiteral("السؤال"))};
    case Way::UnitsEscape:  // another dialog form, whose list does not echo the key it sends
      return {[] { return new UnitsScreen; }, QStringLiteral("/v1/store/units"), "name",
              [](kit::FormHost* form, const QString& name) {
                auto* field = form->findChild<QLineEdit*>(QStringLiteral("unitName"));
                if (field) field->setText(name);
                return field != nullptr;
              }};
    case Way::Backdrop:  // a sheet
      return {[] { return new CategoriesScreen; }, QStringLiteral("/v1/store/categories"), "name",
              [](kit::FormHost* form, const QString& name) {
                auto* field = form->findChild<QLineEdit*>(QStringLiteral("nameField"));
                if (field) field->setText(name);
                return field != nullptr;
              }};
    case Way::Cross:  // a sheet with its own header and close button
      return {[] { return new ShippingCompaniesScreen; }, QStringLiteral("/v1/store/shipping-companies"), "name",
              [fillName](kit::FormHost* form, const QString& name) {
                if (!fillName(QStringLiteral("اسم الشركة"))(form, name)) return false;
                QLineEdit* cost = fieldLabelled(form, QStringLiteral("تكلفة الشحن"));
                QLineEdit* days = fieldLabelled(form, QStringLiteral("عدد أيام التوصيل"));
                if (!cost || !days) return false;
                cost->setText(QStringLiteral("5000"));
                days->setText(QStringLiteral("2"));
                return true;
              }};
    case Way::Cancel:  // a sheet with a cancel button
      return {[] { return new BrandsScreen; }, QStringLiteral("/v1/store/brands"), "name",
              [](kit::FormHost* form, const QString& name) {
                auto* field = form->findChild<QLineEdit*>(QStringLiteral("nameField"));
                if (field) field->setText(name);
                return field != nullptr;
              }};
    case Way::Check:  // a page form
      return {[] { return new PaymentTypesScreen; }, QStringLiteral("/v1/store/payment-types"), "name",
              fillName(QStringLiteral("الاسم"))};
  }
  return {};
}

// Two presses of the save button that reach the form once it has finished, as it closes (the rest
// of a quick triple click on a fast server).
void pressAgainWhenClosing(kit::FormHost* form) {
  QPointer<QAbstractButton> button = form->saveButton();
  QObject::connect(form, &kit::FormHost::closed, button, [button] {
    for (int i = 0; i < 2; ++i)
      if (button) QTest::mouseClick(button, Qt::LeftButton);
  });
}

Road createRoad(Way way, Scene* s, const QString& tag) {
  const CreateList list = createList(way);
  const QString name = QStringLiteral("سجل الطريق %1").arg(int(way) + 1) + tag;
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  auto field = std::make_shared<QPointer<QLineEdit>>();
  Road r;
  r.write = QStringLiteral("POST ") + list.path;
  r.open = [s, list] {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, list.make());
    return s->page() && waitUntil([s] { return s->idle(); }, 10000);
  };
  r.press = [s, list, name, form, field] {
    auto* add = s->screen->findChild<QPushButton*>(QStringLiteral("addButton"));
    if (!add) return false;
    click(add);
    QPointer<kit::FormHost> f = shownOne<kit::FormHost>();
    if (!f || !waitUntil([f] { return f && f->loaded(); }, 10000) || !list.fill(f, name)) return false;
    *form = f;
    for (QLineEdit* e : f->findChildren<QLineEdit*>())
      if (e->text() == name) *field = e;
    click(f->saveButton());
    // No answer, and the first look for the record did not find it: the form holds what was sent.
    const bool held = waitUntil([f] { return !f || (!f->saving() && f->checkButton()->isVisible()); }, 10000) && f;
    if (!held) qWarning() << "the form" << (f ? "did not hold what was sent" : "closed") << testutil::toastTexts();
    return held;
  };
  // "إرسال مرة أخرى" of the held form.
  r.again = [form] {
    QPointer<kit::FormHost> f = *form;
    if (!f || !f->outcomeUnknown()) return false;
    click(f->saveButton());
    return true;
  };
  // The form stays held as it went, with what was typed.
  r.kept = [form, field, name] {
    QPointer<kit::FormHost> f = *form;
    return waitUntil([f] { return f && !f->saving(); }) && f->isVisible() && f->outcomeUnknown() && *field && (*field)->text() == name;
  };
  if (way == Way::Check)
    r.retryHeld = [form, field, name] {
      QPointer<kit::FormHost> f = *form;
      if (!f) return false;
      // Not there yet: the form stays held, with what was typed, and says it may still arrive.
      click(f->checkButton());
      auto* note = f->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
      return waitUntil([f] { return f && !f->saving(); }, 8000) && f->isVisible() && *field && (*field)->text() == name && note &&
             note->isVisible() && testutil::mayStillArriveSaid(note->text());
    };
  // Found stored while the retry waited: the form closes as saved, and nothing more goes.
  r.foundDone = [form] {
    QPointer<kit::FormHost> f = *form;
    return waitUntil([f] { return !f || !f->isVisible(); }, 8000) && toastsShown({kit::unknown::landedNotice()});
  };
  // Not stored: the same goes once more, and the form closes as saved.
  r.wentAgain = [form] {
    QPointer<kit::FormHost> f = *form;
    return waitUntil([f] { return !f || !f->isVisible(); }, 8000);
  };
  r.retryStored = [way, s, form, field] {
    QPointer<kit::FormHost> f = *form;
    if (!f) return false;
    switch (way) {
      case Way::Back: click(f->findChild<QAbstractButton*>(QStringLiteral("appBarBack"))); break;
      case Way::Escape:
      case Way::UnitsEscape: QTest::keyClick(field->data() ? static_cast<QWidget*>(field->data()) : f.data(), Qt::Key_Escape); break;
      case Way::Backdrop:
        if (BottomSheet* sheet = BottomSheet::of(f)) QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        break;
      case Way::Cross: click(f->findChild<QAbstractButton*>(QStringLiteral("sheetClose"))); break;
      case Way::Cancel: click(f->cancelButton()); break;
      case Way::Check: click(f->checkButton()); break;
    }
    // A way out may ask before what was sent goes with the form; the user lets it go.
    testutil::pauseUntil([f] { return !f || !f->isVisible() || testutil::visibleConfirm(); }, 8000);
    if (f && testutil::visibleConfirm() && !testutil::answerConfirm(QStringLiteral("تجاهل"))) return false;
    return waitUntil([f] { return !f || !f->isVisible(); }, 8000);
  };
  r.held = [list, name] { return countNamed(rowsAt(list.path), list.nameKey, name); };
  // The list that opened the form read again when it closed, after the record was stored.
  r.shows = [s, list, name] {
    return waitUntil([&] { return s->idle() && countNamed(s->rows(), list.nameKey, name) == 1; }, 8000);
  };
  return r;
}

// ----- a switch and a delete of a list row

Road faqSwitch(Scene* s) {
  auto id = std::make_shared<qint64>(0);
  auto wasOn = std::make_shared<bool>(false);
  auto question = std::make_shared<QString>();
  const QString path = QStringLiteral("/v1/store/faqs");
  const auto flipped = [wasOn](const Json* row) { return row && lenient::flag(json::at(*row, "status")) != *wasOn; };
  const auto press = [s, question] {
    if (auto* toggle = controlNear<ToggleSwitch>(s->screen, *question, "activeSwitch")) toggle->click();
  };
  Road r;
  r.write = QStringLiteral("PATCH /v1/store/faqs/");
  r.open = [s, id, wasOn, question] {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new FaqsScreen);
    if (!s->page() || !waitUntil([s] { return s->idle() && !s->rows().empty(); }, 10000)) return false;
    const Json& first = s->rows().front();
    *id = kit::idOf(first).value_or(0);
    *wasOn = lenient::flag(json::at(first, "status"));
    *question = json::text(json::at(first, "question"));
    return *id > 0;
  };
  r.press = [s, id, press] {
    press();
    return waitUntil([s, id] { return kit::rowUnknown(s->page(), *id) && s->idle(); }, 8000);
  };
  r.again = [press] {
    press();
    return true;
  };
  r.retryStored = [press] {
    press();
    return waitUntil([] { return testutil::toastTexts().contains(kit::unknown::landedNotice()); }, 8000);
  };
  // Found stored: the read just before it went shows the server holding what it wants.
  r.foundDone = [] { return toastsShown({kit::unknown::landedNotice(), kit::unknown::heldAlready()}); };
  r.wentAgain = [path, id, flipped] { return waitUntil([&] { return flipped(rowWithId(rowsAt(path), *id)); }, 8000); };
  r.held = [path, id, flipped] { return flipped(rowWithId(rowsAt(path), *id)) ? 1 : 0; };
  r.shows = [s, id, flipped] {
    return waitUntil([&] { return s->idle() && flipped(rowWithId(s->rows(), *id)) && !kit::rowUnknown(s->page(), *id); }, 8000);
  };
  return r;
}

Road unitDelete(Scene* s, const QString& name) {
  auto id = std::make_shared<qint64>(0);
  const auto press = [s, name] {
    auto* remove = controlNear<QToolButton>(s->screen, name, "deleteButton");
    if (!remove) return false;
    click(remove);
    return testutil::answerConfirm(QStringLiteral("حذف"));
  };
  Road r;
  r.open = [s, id, name] {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new UnitsScreen);
    if (!s->page() || !waitUntil([s] { return s->idle() && !s->rows().empty(); }, 10000)) return false;
    for (const Json& row : s->rows())
      if (json::text(json::at(row, "name")) == name) *id = kit::idOf(row).value_or(0);
    return *id > 0;
  };
  // Known once the row is picked: the fault goes on that record's path.
  r.press = [s, id, press] {
    return press() && waitUntil([s, id] { return kit::rowUnknown(s->page(), *id) && s->idle(); }, 8000);
  };
  r.again = press;
  r.retryStored = [press] {
    return press() && waitUntil([] { return testutil::toastTexts().contains(kit::unknown::goneNotice()); }, 8000);
  };
  r.foundDone = [] { return toastsShown({kit::unknown::goneNotice()}); };
  r.wentAgain = [id] { return waitUntil([&] { return !rowWithId(rowsAt(QStringLiteral("/v1/store/units")), *id); }, 8000); };
  r.held = [id] { return rowWithId(rowsAt(QStringLiteral("/v1/store/units")), *id) ? 0 : 1; };
  r.shows = [s, id] {
    return waitUntil([&] { return s->idle() && !rowWithId(s->rows(), *id) && !kit::rowUnknown(s->page(), *id); }, 8000);
  };
  return r;
}

// ----- an order's status and driver

qint64 firstOrder() {
  const Json rows = rowsAt(QStringLiteral("/v1/store/orders"));
  return rows.empty() ? 0 : kit::idOf(rows.front()).value_or(0);
}

Road orderStatus(Scene* s) {
  auto id = std::make_shared<qint64>(0);
  auto key = std::make_shared<QString>();
  auto screen = [s] { return qobject_cast<OrderDetailsScreen*>(s->screen.data()); };
  const auto pick = [screen, key] {
    click(testutil::findButton(screen(), QStringLiteral("تغيير الحالة")));
    QDialog* dialog = dialogNamed(QStringLiteral("orderStatusDialog"));
    if (!dialog) return false;
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("statusBox"));
    box->setCurrentIndex(box->findData(*key));
    click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    return true;
  };
  Road r;
  r.open = [s, id, key, screen] {
    *id = firstOrder();
    if (*id <= 0) return false;
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new OrderDetailsScreen(*id));
    if (!waitUntil([screen] { return !screen()->loading() && screen()->order(); }, 10000)) return false;
    const QString now = json::text(json::at(*screen()->order(), "status"));
    *key = now == QLatin1String("delivered") ? QStringLiteral("processing") : QStringLiteral("delivered");
    return true;
  };
  r.press = [screen, pick] {
    return pick() && waitUntil([screen] { return screen()->statusNote()->isVisibleTo(screen()) && !screen()->loading(); }, 8000);
  };
  r.again = pick;
  r.foundDone = [] { return toastsShown({kit::unknown::landedNotice(), kit::unknown::heldAlready()}); };
  r.wentAgain = [] { return toastsShown({QStringLiteral("تم تحديث حالة الطلب ✔️")}); };
  // The next read of the order (its refresh) shows the status the server holds.
  r.retryStored = [screen] {
    click(testutil::findButton(screen(), QStringLiteral("تحديث")));
    return waitUntil([screen] { return !screen()->loading() && !screen()->statusNote()->isVisibleTo(screen()); }, 8000);
  };
  r.held = [id, key] {
    return json::text(json::at(dataAt(QStringLiteral("/v1/store/orders/%1").arg(*id)), "status")) == *key ? 1 : 0;
  };
  r.shows = [screen, key] { return screen()->order() && OrderDetailsScreen::holdsStatus(*screen()->order(), *key); };
  return r;
}

Road driverAssignment(Scene* s) {
  auto id = std::make_shared<qint64>(0);
  auto driver = std::make_shared<qint64>(0);
  auto index = std::make_shared<int>(-1);
  auto details = std::make_shared<QPointer<OrderDetailsScreen>>();
  auto page = [s] { return qobject_cast<AssignDriverScreen*>(s->nav->top()); };
  const auto assign = [page, index] {
    AssignDriverScreen* p = page();
    if (!p || *index < 0 || *index >= p->assignButtons().size()) return false;
    click(p->assignButtons()[*index]);
    QDialog* confirm = dialogNamed(QStringLiteral("assignConfirmDialog"));
    if (!confirm) return false;
    click(testutil::findButton(confirm, QStringLiteral("تأكيد")));
    return true;
  };
  const auto driverOf = [](const Json& order) { return kit::idOf(json::at(order, "driver")).value_or(0); };
  Road r;
  r.open = [s, id, driver, index, details, page, driverOf] {
    *id = firstOrder();
    if (*id <= 0) return false;
    auto* screen = testutil::showPage(*s->nav, {1100, 860}, new OrderDetailsScreen(*id));
    *details = screen;
    s->screen = screen;
    if (!waitUntil([screen] { return !screen->loading() && screen->order(); }, 10000)) return false;
    const qint64 now = driverOf(*screen->order());
    click(testutil::findButton(screen, QStringLiteral("تعيين سائق")));
    if (!waitUntil([page] { return page() && !page()->loading() && !page()->drivers().empty(); }, 10000)) return false;
    const Json& drivers = page()->drivers();
    for (int i = 0; i < int(drivers.size()); ++i)
      if (const qint64 d = kit::idOf(drivers[std::size_t(i)]).value_or(0); d > 0 && d != now) {
        *index = i;
        *driver = d;
        break;
      }
    return *index >= 0;
  };
  r.press = [page, assign] {
    return assign() && waitUntil([page] { return page() && !page()->assigning() && page()->unknownNote()->isVisibleTo(page()); }, 8000);
  };
  r.again = assign;
  // Found stored: the read just before it went shows the driver; the page goes back to the order.
  r.foundDone = [s, details] {
    return toastsShown({kit::unknown::landedNotice(), QStringLiteral("هذا السائق معيّن لهذا الطلب بالفعل، فلم يُرسل شيء")}) &&
           waitUntil([s, details] { return *details && s->nav->top() == *details; }, 8000);
  };
  r.wentAgain = [s, details] {
    return toastsShown({QStringLiteral("✅ تم تعيين السائق بنجاح")}) && waitUntil([s, details] { return *details && s->nav->top() == *details; }, 8000);
  };
  // Back on the order, which reads itself again.
  r.retryStored = [s, details] {
    if (s->nav->top() != *details) s->nav->pop();
    OrderDetailsScreen* screen = *details;
    return screen && waitUntil([s, screen] { return s->nav->top() == screen && !screen->loading() && !screen->driverNote()->isVisibleTo(screen); }, 8000);
  };
  r.held = [id, driver, driverOf] { return driverOf(dataAt(QStringLiteral("/v1/store/orders/%1").arg(*id))) == *driver ? 1 : 0; };
  // The order reads itself again once the page came back to it.
  r.shows = [details, driver, driverOf] {
    return waitUntil([&] {
      OrderDetailsScreen* screen = *details;
      return screen && !screen->loading() && screen->order() && driverOf(*screen->order()) == *driver;
    }, 8000);
  };
  return r;
}


// ----- the shell's branch switch

Road branchSwitch(Scene* s) {
  auto branch = std::make_shared<qint64>(0);
  auto name = std::make_shared<QString>();
  auto shell = [s] { return qobject_cast<StoreShellERP*>(s->screen.data()); };
  auto chip = [shell] { return shell()->findChild<QLabel*>(QStringLiteral("branchChip")); };
  const auto activeOnServer = [] { return kit::idOf(json::at(dataAt(QStringLiteral("/v1/store/profile")), "active_branch_id")); };
  Road r;
  r.write = QStringLiteral("POST /v1/store/profile/switch");
  r.open = [s, branch, name, shell, chip, activeOnServer] {
    s->screen = testutil::showPage(*s->nav, {1280, 800}, new StoreShellERP(0));
    if (!chip() || !waitUntil([chip] { return chip()->text() != QStringLiteral("الفرع: عام"); }, 10000)) return false;
    const std::optional<qint64> active = activeOnServer();
    for (const Json& row : rowsAt(QStringLiteral("/v1/store/branches")))
      if (const std::optional<qint64> id = kit::idOf(row); id && id != active) {
        *branch = *id;
        *name = json::text(json::at(row, "name"));
        break;
      }
    return *branch > 0;
  };
  r.press = [shell, branch] {
    shell()->switchBranch(*branch);
    return waitUntil([] {
      const QStringList t = testutil::toastTexts();
      return !t.isEmpty() && t.last().startsWith(QStringLiteral("لم يصل رد الخادم على تبديل الفرع"));
    }, 8000);
  };
  r.again = [shell, branch] {
    shell()->switchBranch(*branch);
    return true;
  };
  // The same switch once it landed reads the profile, finds it and sends nothing more.
  const QString already = QStringLiteral("✅ يعمل الخادم على هذا الفرع بالفعل، فلم يُرسل شيء");
  r.retryStored = [shell, branch, already] {
    shell()->switchBranch(*branch);
    return toastsShown({already});
  };
  r.foundDone = [already] { return toastsShown({kit::unknown::landedNotice(), already}); };
  r.wentAgain = [] { return toastsShown({QStringLiteral("✅ تم تبديل الفرع بنجاح")}); };
  r.held = [branch, activeOnServer] { return activeOnServer() == *branch ? 1 : 0; };
  r.shows = [chip, name, branch] {
    return chip()->text().contains(*name) &&
           Preferences::instance().integer(QStringLiteral("active_branch_id")) == *branch;
  };
  return r;
}

// ----- a chat message

Road chatSend(Scene* s, const QString& tag) {
  auto id = std::make_shared<qint64>(0);
  const QString text = QStringLiteral("هل وصل طلبي؟ رقم ٧٧") + tag;
  auto chat = [s] { return qobject_cast<CustomerChatScreen*>(s->screen.data()); };
  const auto send = [chat, text] {
    chat()->messageField()->setPlainText(text);
    click(chat()->findChild<QPushButton*>(QStringLiteral("chatSend")));
  };
  const auto bubblesWith = [chat, text](ChatBubble::Delivery delivery) {
    int n = 0;
    for (ChatBubble* b : chat()->bubbles())
      if (b->body() == text && b->delivery() == delivery) ++n;
    return n;
  };
  Road r;
  r.open = [s, id, chat] {
    const Json rows = rowsAt(QStringLiteral("/v1/store/chats"));
    if (rows.empty()) return false;
    *id = kit::idOf(rows.front()).value_or(0);
    s->screen = testutil::showPage(*s->nav, {1000, 800}, new CustomerChatScreen(chat::chatCustomer(rows.front()), *id));
    return waitUntil([chat] { return !chat()->loading() && !chat()->failed() && !chat()->bubbles().isEmpty(); }, 10000);
  };
  r.press = [send, bubblesWith] {
    send();
    return waitUntil([bubblesWith] { return bubblesWith(ChatBubble::Delivery::Unknown) == 1; }, 8000);
  };
  // The same text again: it waits, and stopping gives the text back.
  r.again = [send] {
    send();
    return true;
  };
  r.kept = [chat, text] { return waitUntil([chat, text] { return chat()->messageField()->toPlainText() == text; }); };
  // The same text once the first is stored: the history is read, the question names the stored
  // message ("إرسال" would send a second one), and "إلغاء" gives the text back.
  const auto storedAsked = [chat, bubblesWith, text] {
    QDialog* ask = testutil::waitConfirm(8000);
    if (!ask || !testutil::hasText(ask, kit::unknown::storedQuestion(false, QStringLiteral("الرسالة «%1»").arg(text)))) return false;
    testutil::answerConfirm(QStringLiteral("إلغاء"));
    return waitUntil([chat, bubblesWith, text] {
      return chat()->messageField()->toPlainText() == text && bubblesWith(ChatBubble::Delivery::Unknown) == 0;
    }, 8000);
  };
  r.retryStored = [chat, storedAsked] {
    click(chat()->findChild<QPushButton*>(QStringLiteral("chatSend")));
    return storedAsked();
  };
  // Found stored while the same text waited: the question names it, and "إلغاء" gives the text back.
  r.foundDone = storedAsked;
  r.wentAgain = [bubblesWith] { return waitUntil([&] { return bubblesWith(ChatBubble::Delivery::Sent) == 1; }, 8000); };
  r.held = [id, chat, text] {
    int n = 0;
    for (const Json& m : rowsAt(QStringLiteral("/v1/store/chats/%1/messages").arg(*id)))
      if (json::text(json::at(m, "body")) == text && kit::idOf(json::at(m, "sender_id")) == chat()->ownUserId()) ++n;
    return n;
  };
  r.shows = [bubblesWith, chat, text] {
    int all = 0;
    for (ChatBubble* b : chat()->bubbles()) all += b->body() == text;
    return all == 1 && bubblesWith(ChatBubble::Delivery::Sent) == 1;
  };
  r.write = QStringLiteral("POST /v1/store/chats/");  // completed with the conversation once open
  return r;
}

// ----- an instalment payment

// The first unpaid instalment of the demo store, opened from its invoice's details: what the
// payment roads share. Copies share one state.
struct Instalment {
  Scene* s = nullptr;
  std::shared_ptr<qint64> invoice = std::make_shared<qint64>(0);
  std::shared_ptr<Json> open = std::make_shared<Json>();
  std::shared_ptr<int> before = std::make_shared<int>(0);
  std::shared_ptr<QPointer<InstallmentInvoiceDetailsScreen>> details = std::make_shared<QPointer<InstallmentInvoiceDetailsScreen>>();

  InstallmentDetailsScreen* one() const { return qobject_cast<InstallmentDetailsScreen*>(s->nav->top()); }
  qint64 id() const { return kit::idOf(json::at(*open, "id")).value_or(0); }
  int payments() const {
    return int(json::at(dataAt(QStringLiteral("/v1/store/installments/%1").arg(id())), "payments").size());
  }
  // The instalment opened again from the invoice behind, once that has read itself.
  bool reopen() const {
    InstallmentInvoiceDetailsScreen* d = *details;
    if (!d || !waitUntil([d] { return !d->loading(); }, 10000)) return false;
    d->openInstallment(*open);
    return waitUntil([this] { return one() && !one()->loading(); }, 10000);
  }
  bool openFirstUnpaid() const {
    const Json invoices = dataAt(QStringLiteral("/v1/store/installments/invoices"));
    for (const Json& row : invoices) {
      const qint64 inv = kit::idOf(json::at(row, "id")).value_or(0);
      const Json plan = json::at(dataAt(QStringLiteral("/v1/store/installments/invoices/%1").arg(inv)), "installments");
      for (const Json& i : plan)
        if (open->is_null() && !lenient::flag(json::at(i, "is_paid"))) {
          *open = i;
          *invoice = inv;
        }
      if (!open->is_null()) break;
    }
    if (open->is_null()) return false;
    *before = payments();
    auto* screen = testutil::showPage(*s->nav, {1000, 900}, new InstallmentInvoiceDetailsScreen(*invoice));
    *details = screen;
    s->screen = screen;
    return reopen();
  }
  bool openPaySheet(InstallmentDetailsScreen* p) const {
    p->payButton()->click();
    return waitUntil([p] { return p->paySheet() && p->paySheet()->isVisible(); });
  }
  bool payAgain() const {
    InstallmentDetailsScreen* p = one();
    if (!p || !openPaySheet(p)) return false;
    click(testutil::findButton(p->paySheet(), kit::unknown::sendAgain()));
    return true;
  }
  // The payment's write, opener, retries and count; the press and what shows are the row's own.
  Road road() const {
    Road r;
    r.write = QStringLiteral("POST /v1/store/installments/pay");
    const Instalment in = *this;
    r.open = [in] { return in.openFirstUnpaid(); };
    r.again = [in] { return in.payAgain(); };
    r.kept = [in] { return in.kept(); };
    r.retryStored = [in] { return in.retryStored(); };
    r.foundDone = [in] { return toastsShown({kit::unknown::landedNotice()}) && in.closed(); };
    r.wentAgain = [in] { return toastsShown({QStringLiteral("تم الدفع ✅")}) && in.closed(); };
    r.held = [in] { return in.payments() - *in.before; };
    return r;
  }
  // The held payment sent again waits; stopped, the screen still holds it as it went.
  bool kept() const {
    InstallmentDetailsScreen* p = one();
    return p && waitUntil([p] { return !p->paying(); }) && p->outcomeUnknown();
  }
  // Found stored while the retry waited, or sent again once not stored: the instalment closes, and
  // the invoice behind reads itself again.
  bool closed() const {
    const auto d = details;
    const Scene* scene = s;
    return waitUntil([scene, d] { return *d && scene->nav->top() == *d && !(*d)->loading(); }, 8000);
  }
  // The payment found stored: the instalment closes, and the invoice behind reads itself again.
  bool retryStored() const {
    const auto d = details;
    const Scene* scene = s;
    return payAgain() && waitUntil([scene, d] { return *d && scene->nav->top() == *d && !(*d)->loading(); }, 8000);
  }
};

Road instalmentPayment(Scene* s) {
  const Instalment in{s};
  Road r = in.road();
  r.press = [in] {
    InstallmentDetailsScreen* p = in.one();
    if (!in.openPaySheet(p)) return false;
    click(testutil::findButton(p->paySheet(), QStringLiteral("تأكيد")));
    return waitUntil([p] { return p->outcomeUnknown() && !p->paying(); }, 8000);
  };
  r.shows = [in] {
    return waitUntil([&] {
      InstallmentInvoiceDetailsScreen* d = *in.details;
      if (!d || d->loading()) return false;
      for (const Json& i : json::at(d->record(), "installments"))
        if (kit::idOf(json::at(i, "id")).value_or(0) == in.id()) return lenient::flag(json::at(i, "is_paid"));
      return false;
    }, 8000);
  };
  return r;
}

// `tag` tells a road's record from the same road's in an earlier row (a name, a text).
Road roadNamed(const QString& name, Scene* s, const QString& tag = {}) {
  static const QList<QPair<QString, Way>> ways{{"create, back arrow", Way::Back}, {"create, Escape", Way::Escape},
                                               {"create, Escape (units)", Way::UnitsEscape},
                                               {"create, backdrop", Way::Backdrop}, {"create, close button", Way::Cross},
                                               {"create, cancel", Way::Cancel}, {"create, check", Way::Check}};
  for (const auto& [label, way] : ways)
    if (label == name) return createRoad(way, s, tag);
  if (name == "switch") return faqSwitch(s);
  if (name == "delete") return unitDelete(s, tag.isEmpty() ? QStringLiteral("كيس") : tag);
  if (name == "order status") return orderStatus(s);
  if (name == "driver assignment") return driverAssignment(s);
  if (name == "chat message") return chatSend(s, tag);
  if (name == "instalment payment") return instalmentPayment(s);
  if (name == "branch switch") return branchSwitch(s);
  return {};
}

// ----- writes remembered after the screen that sent them is gone
//
// The write goes unanswered and the user leaves (`press`); a new screen of the same record or
// list, before the write lands, waits for it (`retryHeld`, stopped by the user); once it landed,
// the natural press there sends nothing more: the held payment sent again or the same switch are
// done, the same create asks first, naming what is stored (`retryStored`).

// Leaves `page` by its back arrow; a question that comes is answered with `answer`.
bool leaveBy(QWidget* page, const QString& answer) {
  QPointer<QWidget> p(page);
  auto* back = page ? page->findChild<QAbstractButton*>(QStringLiteral("appBarBack")) : nullptr;
  if (!back) return false;
  click(back);
  testutil::pauseUntil([p] { return !p || !p->isVisible() || testutil::visibleConfirm(); }, 10000);
  if (p && testutil::visibleConfirm() && !testutil::answerConfirm(answer)) return false;
  return waitUntil([p] { return !p || !p->isVisible(); }, 10000);
}

// A form whose save went unanswered, left by "تجاهل" with the form's values thrown away.
template <class Form>
bool savedUnknownAndLeft(const std::shared_ptr<QPointer<Form>>& form, const std::function<bool()>& openForm) {
  if (!openForm()) return false;
  QPointer<Form> f = *form;
  click(f->saveButton());
  if (!waitUntil([f] { return f && !f->saving() && f->outcomeUnknown(); }, 10000)) return false;
  return leaveBy(f, QStringLiteral("تجاهل"));
}

// The same create again once the first is stored: the save finds it and asks, naming what is
// stored (`what`, when given: "إرسال" would store a second one); "إلغاء" sends nothing and the
// form stays.
template <class Form>
bool askedWhatIsStored(const QPointer<Form>& f, const QString& what = {}) {
  if (!f) return false;
  click(f->saveButton());
  QDialog* ask = testutil::waitConfirm(8000);
  const QString question = what.isEmpty() ? QStringLiteral("وصل الحفظ السابق إلى الخادم") : kit::unknown::storedQuestion(true, what);
  if (!ask || !testutil::hasText(ask, question)) {
    qWarning() << "expected the question naming what is stored" << (ask ? "another one came" : "none came");
    if (ask) testutil::answerConfirm(QStringLiteral("إلغاء"));
    return false;
  }
  if (!testutil::answerConfirm(QStringLiteral("إلغاء"))) return false;
  if (!waitUntil([f] { return f && !f->saving(); }, 8000) || !f->isVisible()) return false;
  f->finish(false);
  return true;
}

// The retries come from a new form with the same values: while the first may still arrive the
// save waits, and stopping keeps the form; once it is stored the save finds it and asks whether to
// store another.
template <class Form>
void inNewForms(Road& r, const std::shared_ptr<QPointer<Form>>& form, const std::function<bool()>& openForm,
                const std::shared_ptr<QString>& stored = std::make_shared<QString>()) {
  r.retryHeld = [form, openForm] {
    if (!openForm()) return false;
    QPointer<Form> f = *form;
    click(f->saveButton());
    return waitedThenStopped() && waitUntil([f] { return f && !f->saving(); }) && f->isVisible();
  };
  r.retryStored = [form, stored] { return askedWhatIsStored(QPointer<Form>(*form), *stored); };
}

Road warehouseCreate(Scene* s) {
  const QString name = QStringLiteral("مخزن الطريق المتذكر");
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  auto openForm = [s, name, form] {
    click(s->screen->findChild<QPushButton*>(QStringLiteral("addButton")));
    QPointer<kit::FormHost> f = shownOne<kit::FormHost>();
    if (!f || !waitUntil([f] { return f && f->loaded(); }, 10000)) return false;
    QLineEdit* field = fieldLabelled(f, QStringLiteral("اسم المخزن"));
    if (!field) return false;
    testutil::typeText(field, name);
    *form = f;
    return true;
  };
  Road r;
  r.write = QStringLiteral("POST /v1/store/warehouses");
  r.open = [s] {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new WarehousesScreen);
    return s->page() && waitUntil([s] { return s->idle(); }, 10000);
  };
  // The form leaves as "may have changed": the list reads again and says a create may arrive.
  r.press = [s, form, openForm] {
    return savedUnknownAndLeft(form, openForm) &&
           waitUntil([s] { return s->idle() && s->page()->createNote()->isVisibleTo(s->page()); }, 8000);
  };
  r.retryHeld = [form, openForm] {
    if (!openForm()) return false;
    QPointer<kit::FormHost> f = *form;
    click(f->saveButton());
    return waitedThenStopped() && waitUntil([f] { return f && !f->saving(); }) && f->isVisible() && !f->outcomeUnknown();
  };
  r.retryStored = [form] { return askedWhatIsStored(QPointer<kit::FormHost>(*form)); };
  r.held = [name] { return countNamed(rowsAt(QStringLiteral("/v1/store/warehouses")), "name", name); };
  r.shows = [s, name] {
    return waitUntil([&] { return s->idle() && countNamed(s->rows(), "name", name) == 1 && !s->page()->createNote()->isVisibleTo(s->page()); }, 8000);
  };
  return r;
}

Road paymentAfterLeaving(Scene* s) {
  const Instalment in{s};
  Road r = in.road();
  r.press = [in] {
    QPointer<InstallmentDetailsScreen> p = in.one();
    if (!in.openPaySheet(p)) return false;
    p->amountNumber()->setText(QStringLiteral("13"));
    click(testutil::findButton(p->paySheet(), QStringLiteral("تأكيد")));
    if (!waitUntil([p] { return p->paying(); })) return false;
    // Back while the payment is out: the way out waits through the read after the time-out, then
    // asks (the screen's own question while a payment's outcome is unknown), since the payment may
    // still arrive.
    click(p->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QDialog* ask = testutil::waitConfirm(10000);
    if (!ask || !testutil::hasText(ask, kLeaveUnknownText)) return false;
    // The client gave up: a longer time-out from here keeps the payment's bound beyond leaving and
    // opening the instalment again, however slow the machine.
    ApiClient::setTimeouts(kClientMs * 3);
    testutil::answerConfirm(QStringLiteral("تجاهل"));
    if (!waitUntil([p] { return !p; }, 8000)) return false;
    // The invoice behind reads itself again, and the instalment opened anew holds the payment as
    // it went: what "إرسال مرة أخرى" would send.
    if (!in.reopen()) return false;
    InstallmentDetailsScreen* again = in.one();
    return again->outcomeUnknown() && again->amountField()->text() == QStringLiteral("13.00");
  };
  // The invoice read itself again once the payment was found, and no mark is left.
  r.shows = [in] {
    return waitUntil([&] {
      InstallmentInvoiceDetailsScreen* d = *in.details;
      return d && !d->loading() && !kit::unknownRow(QStringLiteral("/v1/store/installments"), in.id());
    }, 8000);
  };
  return r;
}

Road switchAfterReturning(Scene* s) {
  auto id = std::make_shared<qint64>(0);
  auto wasOn = std::make_shared<bool>(false);
  auto question = std::make_shared<QString>();
  const auto flipped = [wasOn](const Json* row) { return row && lenient::flag(json::at(*row, "status")) != *wasOn; };
  const auto openList = [s] {
    auto* faqs = new FaqsScreen;
    s->nav->pushPage(faqs);
    s->screen = faqs;
    return s->page() && waitUntil([s] { return s->idle() && !s->rows().empty(); }, 10000);
  };
  const auto press = [s, question] {
    auto* toggle = controlNear<ToggleSwitch>(s->screen, *question, "activeSwitch");
    if (toggle) toggle->click();
    return toggle != nullptr;
  };
  Road r;
  r.write = QStringLiteral("PATCH /v1/store/faqs/");
  r.open = [s, id, wasOn, question] {
    // A page to come back to.
    testutil::showPage(*s->nav, {1100, 860}, new QWidget);
    const Json rows = rowsAt(QStringLiteral("/v1/store/faqs"));
    if (rows.empty()) return false;
    *id = kit::idOf(rows.front()).value_or(0);
    *wasOn = lenient::flag(json::at(rows.front(), "status"));
    *question = json::text(json::at(rows.front(), "question"));
    return *id > 0;
  };
  r.press = [s, id, openList, press] {
    if (!openList() || !press()) return false;
    if (!waitUntil([s, id] { return kit::rowUnknown(s->page(), *id) && s->idle(); }, 8000)) return false;
    QPointer<QWidget> left = s->screen;
    if (!leaveBy(left, QStringLiteral("مغادرة"))) return false;
    // Back on the list: the row says its last change may still arrive.
    return openList() && waitUntil([s, id] { return s->idle() && kit::rowUnknown(s->page(), *id) &&
                                                    s->page()->findChild<kit::UnknownNote*>(QStringLiteral("unknownChangeNote")); }, 8000);
  };
  r.again = press;
  r.retryStored = [press] {
    return press() && waitUntil([] { return testutil::toastTexts().contains(kit::unknown::landedNotice()); }, 8000);
  };
  r.held = [id, flipped] { return flipped(rowWithId(rowsAt(QStringLiteral("/v1/store/faqs")), *id)) ? 1 : 0; };
  r.shows = [s, id, flipped] {
    return waitUntil([&] { return s->idle() && flipped(rowWithId(s->rows(), *id)) && !kit::rowUnknown(s->page(), *id); }, 8000);
  };
  return r;
}

Road collectDues(Scene* s) {
  const qint64 party = 104;  // one invoice with a balance
  const double amount = 7;
  auto form = std::make_shared<QPointer<CollectDueScreen>>();
  auto details = [s] { return qobject_cast<DueDetailsScreen*>(s->screen.data()); };
  const auto collectionsAt = [party, amount] {
    int n = 0;
    const Json collections = json::at(dataAt(QStringLiteral("/v1/store/dues/%1").arg(party)), "collections");
    for (const Json& c : collections)
      n += std::abs(lenient::number(json::at(c, "payDueAmount")) - amount) < 0.005;
    return n;
  };
  auto before = std::make_shared<int>(0);
  // The stored one as the question names it: its amount, invoice and date.
  auto stored = std::make_shared<QString>();
  const auto openForm = [s, form, details, stored] {
    if (!waitUntil([details] { return details() && !details()->loading(); }, 10000)) return false;
    click(details()->findChild<QPushButton*>(QStringLiteral("collectButton")));
    QPointer<CollectDueScreen> f;
    if (!waitUntil([&] { return (f = qobject_cast<CollectDueScreen*>(s->nav->top())) && f->loaded(); }, 10000)) return false;
    f->ticks().first()->click();
    if (f->amountFields().isEmpty()) return false;
    testutil::typeText(f->amountFields().first(), QStringLiteral("7"));
    *stored = QStringLiteral("تحصيل 7.00 للفاتورة %1، بتاريخ %2")
                  .arg(json::text(json::at(f->selection().first().invoice, "invoiceNumber")), f->dateText());
    *form = f;
    return true;
  };
  const auto unsure = [details] {
    auto* note = details() ? details()->findChild<QWidget*>(QStringLiteral("collectUnknownNote")) : nullptr;
    return note && note->isVisibleTo(details());
  };
  Road r;
  r.write = QStringLiteral("POST /v1/store/dues/collect");
  r.open = [s, party, before, collectionsAt] {
    *before = collectionsAt();
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new DueDetailsScreen(party, QStringLiteral("طرف")));
    return true;
  };
  inNewForms(r, form, openForm, stored);
  r.press = [form, openForm, details, unsure] {
    return savedUnknownAndLeft(form, openForm) &&
           waitUntil([details, unsure] { return details() && !details()->loading() && unsure(); }, 8000);
  };
  r.held = [before, collectionsAt] { return collectionsAt() - *before; };
  r.shows = [details, unsure] { return waitUntil([&] { return details() && !details()->loading() && !unsure(); }, 8000); };
  return r;
}

Road addBatch(Scene* s) {
  const qint64 product = 2;
  const QString number = QStringLiteral("B-REMEMBERED-1");
  auto form = std::make_shared<QPointer<AddStockBatchScreen>>();
  const auto batchesAt = [product, number] {
    int n = 0;
    const Json batches = json::at(dataAt(QStringLiteral("/v1/store/stocks/%1").arg(product)), "stocks");
    for (const Json& b : batches)
      n += json::text(json::at(b, "batch_no")) == number;
    return n;
  };
  // The stored one as the question names it: its number, warehouse and quantity.
  auto stored = std::make_shared<QString>();
  const auto openForm = [s, form, product, number, stored] {
    auto* f = new AddStockBatchScreen(product);
    s->nav->pushPage(f);
    QPointer<AddStockBatchScreen> alive(f);
    if (!waitUntil([alive] { return alive && alive->loaded(); }, 10000)) return false;
    testutil::choose(f->warehouseField()->box(), 1);
    *stored = QStringLiteral("الدفعة %1 في %2، الكمية 5").arg(number, f->warehouseField()->box()->currentText());
    testutil::typeText(testutil::findField(f, QStringLiteral("رقم الدفعة")), number);
    testutil::typeText(testutil::findField(f, QStringLiteral("الكمية")), QStringLiteral("5"));
    testutil::typeText(testutil::findField(f, QStringLiteral("سعر الشراء")), QStringLiteral("1000"));
    *form = f;
    return true;
  };
  Road r;
  r.write = QStringLiteral("POST /v1/store/stocks/add-batch");
  r.open = [s] {
    s->screen = testutil::showPage(*s->nav, {1100, 860}, new QWidget);
    return true;
  };
  inNewForms(r, form, openForm, stored);
  r.press = [form, openForm] { return savedUnknownAndLeft(form, openForm) && kit::unknownCreateIn(stock::batchesKey(2)); };
  r.held = [batchesAt] { return batchesAt(); };
  r.shows = [] { return !kit::unknownCreateIn(stock::batchesKey(2)); };
  return r;
}

Road rememberedNamed(const QString& name, Scene* s) {
  if (name == "create in a new form") return warehouseCreate(s);
  if (name == "payment after leaving") return paymentAfterLeaving(s);
  if (name == "switch after returning") return switchAfterReturning(s);
  if (name == "collect dues") return collectDues(s);
  if (name == "add batch") return addBatch(s);
  return {};
}

// ----- the next write once the earlier one landed
//
// The earlier write goes unanswered and lands after the client gave up (`press`, then the test
// releases it); the user's next write is a different one (`other`): it goes at once, with no
// question, once, and the server holds it (`otherHeld`).

struct Next {
  QString write;                    // "METHOD /path" of the earlier write, held
  std::function<bool()> open;
  std::function<bool()> press;      // the earlier write; true once its outcome is unknown
  std::function<bool()> other;      // the different write, pressed once the earlier has landed
  std::function<bool()> otherHeld;  // the server holds the different write
};

Next anotherBranch(Scene* s) {
  const Road first = branchSwitch(s);
  auto other = std::make_shared<qint64>(0);
  auto shell = [s] { return qobject_cast<StoreShellERP*>(s->screen.data()); };
  const auto activeOnServer = [] { return kit::idOf(json::at(dataAt(QStringLiteral("/v1/store/profile")), "active_branch_id")); };
  Next n;
  n.write = first.write;
  n.open = [first, other, activeOnServer] {
    if (!first.open()) return false;
    // A third branch: neither the one active now nor the one the first switch goes to.
    const std::optional<qint64> active = activeOnServer();
    std::optional<qint64> firstTarget;
    for (const Json& row : rowsAt(QStringLiteral("/v1/store/branches")))
      if (const std::optional<qint64> id = kit::idOf(row); id && id != active) {
        if (!firstTarget) firstTarget = id;
        else if (*other == 0) *other = *id;
      }
    return *other > 0;
  };
  n.press = first.press;
  n.other = [shell, other] {
    shell()->switchBranch(*other);
    return waitUntil([] { return testutil::toastTexts().contains(QStringLiteral("✅ تم تبديل الفرع بنجاح")); }, 8000);
  };
  n.otherHeld = [other, activeOnServer] { return activeOnServer() == *other; };
  return n;
}

Next switchBack(Scene* s) {
  const Road first = faqSwitch(s);
  auto id = std::make_shared<qint64>(0);
  auto wasOn = std::make_shared<bool>(false);
  auto question = std::make_shared<QString>();
  Next n;
  n.write = first.write;
  n.open = [s, first, id, wasOn, question] {
    if (!first.open()) return false;
    const Json& row = s->rows().front();
    *id = kit::idOf(row).value_or(0);
    *wasOn = lenient::flag(json::at(row, "status"));
    *question = json::text(json::at(row, "question"));
    return *id > 0;
  };
  n.press = first.press;
  // The user refreshes the list, sees the switch landed and turns it back.
  n.other = [s, id, wasOn, question] {
    s->page()->reload();
    if (!waitUntil([&] {
          const Json* row = rowWithId(s->rows(), *id);
          return s->idle() && row && lenient::flag(json::at(*row, "status")) != *wasOn && !kit::rowUnknown(s->page(), *id);
        }, 8000))
      return false;
    auto* toggle = controlNear<ToggleSwitch>(s->screen, *question, "activeSwitch");
    if (!toggle) return false;
    toggle->click();
    return waitUntil([&] { return s->idle() && !s->page()->list()->loading(); }, 8000);
  };
  n.otherHeld = [id, wasOn] {
    return waitUntil([&] {
      const Json rows = rowsAt(QStringLiteral("/v1/store/faqs"));
      const Json* row = rowWithId(rows, *id);
      return row && lenient::flag(json::at(*row, "status")) == *wasOn;
    }, 8000);
  };
  return n;
}

Next anotherStatus(Scene* s) {
  const Road first = orderStatus(s);
  auto screen = [s] { return qobject_cast<OrderDetailsScreen*>(s->screen.data()); };
  auto otherKey = std::make_shared<QString>();
  Next n;
  // The first write asks for "delivered" or "processing"; this one for "shipped".
  n.open = [first, otherKey] {
    *otherKey = QStringLiteral("shipped");
    return first.open();
  };
  n.press = first.press;
  n.other = [screen, otherKey] {
    click(testutil::findButton(screen(), QStringLiteral("تغيير الحالة")));
    QDialog* dialog = dialogNamed(QStringLiteral("orderStatusDialog"));
    if (!dialog) return false;
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("statusBox"));
    if (box->findData(*otherKey) < 0) return false;
    box->setCurrentIndex(box->findData(*otherKey));
    click(testutil::findButton(dialog, QStringLiteral("حفظ")));
    return waitUntil([screen] { return !screen()->loading(); }, 8000);
  };
  n.otherHeld = [screen, otherKey] {
    auto* sc = screen();
    const qint64 id = sc ? sc->orderId() : 0;
    return waitUntil([&] { return json::text(json::at(dataAt(QStringLiteral("/v1/store/orders/%1").arg(id)), "status")) == *otherKey; }, 8000);
  };
  return n;
}

Next nextNamed(const QString& name, Scene* s) {
  if (name == "another branch") return anotherBranch(s);
  if (name == "switch turned back") return switchBack(s);
  return anotherStatus(s);
}

// The write's place on the server once the screen has picked its record.
QString heldWrite(const QString& name, const Road& r, Scene* s, const QString& tag = {}) {
  if (name == "switch") {
    const Json& first = s->rows().front();
    return r.write + QString::number(kit::idOf(first).value_or(0));
  }
  if (name == "delete") {
    for (const Json& row : s->rows())
      if (json::text(json::at(row, "name")) == (tag.isEmpty() ? QStringLiteral("كيس") : tag))
        return QStringLiteral("DELETE /v1/store/units/") + QString::number(kit::idOf(row).value_or(0));
  }
  if (name == "order status" || name == "driver assignment") {
    auto* screen = s->nav->findChild<OrderDetailsScreen*>();
    const QString id = QString::number(screen ? screen->orderId() : 0);
    return QStringLiteral("POST /v1/store/orders/%1/%2").arg(id, name == "order status" ? "status" : "assign-driver");
  }
  if (name == "chat message")
    return r.write + QString::number(qobject_cast<CustomerChatScreen*>(s->screen.data())->conversationId()) + "/send";
  return r.write;
}
}  // namespace

class WriteRoadsTest : public DemoBackendTest {
  Q_OBJECT
  // The course of a write the server holds past the client's time-out and stores afterwards: the
  // screen says the outcome is unknown; the retry while it is held waits, says so with the seconds
  // left, and sends nothing when the user stops waiting; the retry once it is stored sends nothing
  // more; the server holds what was meant once; the screen shows it; and no failure was shown but
  // the unknown outcome's.
  void followHeld(const Road& r, const QString& write) {
    QVERIFY2(backend->setFaults({write + QStringLiteral(" hold")}), qPrintable(write));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY2(r.press(), "the write did not end unknown (or leaving did not go as it should)");
    // The client gave up and read again before the server stored it.
    QCOMPARE(r.held(), 0);
    // The bound follows the client's time-out: a longer one from here keeps the retry inside it
    // however slowly a loaded machine gets there (leaving, a question, opening the screen again).
    ApiClient::setTimeouts(kClientMs * 3);
    // From here the server refuses any further write there, and the screen would show it.
    QVERIFY(backend->setFaults({write + QStringLiteral(" false")}));

    const bool retried = r.retryHeld ? r.retryHeld() : r.again() && waitedThenStopped() && (!r.kept || r.kept());
    QVERIFY2(retried, "the retry while the write was held did not wait, or sent something");
    QVERIFY(backend->release());
    QVERIFY2(waitUntil([&] { return r.held() > 0; }, 8000), "the held write was never stored");
    QVERIFY2(r.retryStored(), "the retry once the write was stored did not go as it should");

    QCOMPARE(r.held(), 1);
    QVERIFY2(r.shows(), "the screen does not show what the server holds");
    onlyUnknownFailures();
    QVERIFY(!testutil::visibleConfirm());
  }

  // No failure notice was shown but the unknown outcome's, and that an earlier write was not stored.
  static void onlyUnknownFailures() {
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (!testutil::toastKinds()[i])
        QVERIFY2(testutil::toastTexts()[i].startsWith(QStringLiteral("لم يصل رد الخادم")) ||
                     testutil::toastTexts()[i] == kit::unknown::earlierNotStored(),
                 qPrintable(testutil::toastTexts()[i]));
  }

  // Opens the road's screen in a window of its own and follows its held write.
  void runRoad(const QString& name, const std::function<Road(const QString&, Scene*)>& named,
               const std::function<QString(const Road&, Scene*)>& writeOf) {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene scene;
    scene.nav = &window;
    const Road r = named(name, &scene);
    QVERIFY(r.open);
    QVERIFY2(r.open(), "the screen did not open with its record");
    QCOMPARE(r.held(), 0);
    followHeld(r, writeOf(r, &scene));
  }

 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void writeRoads_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"create, back arrow", "create, Escape", "create, Escape (units)", "create, backdrop", "create, close button", "create, cancel",
                             "create, check", "switch", "delete", "order status", "driver assignment", "chat message",
                             "instalment payment", "branch switch"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void writeRoads() {
    QFETCH(QString, name);
    runRoad(name, [](const QString& n, Scene* s) { return roadNamed(n, s); },
            [name](const Road& r, Scene* s) { return heldWrite(name, r, s); });
  }

  // The same write pressed again while the earlier one may still arrive waits: the panel says so
  // with the seconds left and nothing goes meanwhile. Stored while it waits, the read that shows it
  // ends the wait, and the retry finds it done (or asks, naming it, for a message). Never stored
  // (lost on its way), past its bound a read says so and the retry goes. Either way the server
  // holds it once, the screen shows it with no mark left, and the writes that went are counted.
  void nextPressWaitsForTheEarlier_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("lands");  // stored while the retry waits; else never stored
    const QList<QPair<const char*, QStringList>> kinds{
        {"create, Escape", {QStringLiteral(" أ"), QStringLiteral(" ب")}},
        {"switch", {QString(), QString()}},
        {"delete", {QStringLiteral("درزن"), QStringLiteral("علبة")}},
        {"order status", {QString(), QString()}},
        {"driver assignment", {QString(), QString()}},
        {"branch switch", {QString(), QString()}},
        {"chat message", {QStringLiteral(" أ"), QStringLiteral(" ب")}},
        {"instalment payment", {QString(), QString()}}};
    for (const auto& [name, tags] : kinds) {
      QTest::addRow("%s, stored while waiting", name) << QString::fromLatin1(name) << tags[0] << true;
      QTest::addRow("%s, never stored", name) << QString::fromLatin1(name) << tags[1] << false;
    }
  }
  void nextPressWaitsForTheEarlier() {
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QFETCH(bool, lands);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene scene;
    scene.nav = &window;
    const Road r = roadNamed(name, &scene, tag);
    QVERIFY(r.open && r.again && r.foundDone && r.wentAgain);
    QVERIFY2(r.open(), "the screen did not open with its record");
    QCOMPARE(r.held(), 0);
    const QString write = heldWrite(name, r, &scene, tag);
    const int before = backend->writesTo(write);
    QVERIFY(backend->setFaults({write + (lands ? QStringLiteral(" hold") : QStringLiteral(" lost"))}));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY2(r.press(), "the write did not end unknown");
    QCOMPARE(r.held(), 0);
    // Stored later: any further write there is refused, and a retry sent would show it. Lost: the
    // retry that goes once it can no longer arrive is stored.
    QVERIFY(backend->setFaults(lands ? QStringList{write + QStringLiteral(" false")} : QStringList{}));

    QVERIFY2(r.again(), "the retry could not be pressed");
    QDialog* panel = testutil::waitEarlierWritePanel(10000);
    QVERIFY2(panel, "the retry did not wait");
    QVERIFY2(testutil::earlierWriteSeconds() > 0, qPrintable(testutil::earlierWriteText()));
    // The panel shows what it says whole.
    testutil::settleLayouts();
    if (panel->isVisible()) QVERIFY2(testutil::clippedWidgets(panel).isEmpty(), qPrintable(testutil::clippedWidgets(panel).join(QLatin1Char('\n'))));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(backend->writesTo(write), before + 1);
    if (lands) QVERIFY(backend->release());
    // A read that shows the earlier write ends the wait; past its bound a read decides it.
    QVERIFY2(testutil::earlierWritePanelGone(kit::landingBoundMs() + 10000), "the wait did not end");
    if (lands) {
      QVERIFY2(r.foundDone(), "the retry did not find the earlier write stored");
      QVERIFY(!toastShown(kit::unknown::earlierNotStored()));
    } else {
      QVERIFY2(toastsShown({kit::unknown::earlierNotStored()}), "the user was not told the earlier write was not stored");
      QVERIFY2(r.wentAgain(), "the retry did not go once the earlier was found not stored");
    }
    QVERIFY(waitUntil([&] { return r.held() == 1; }, 8000));
    QCOMPARE(backend->writesTo(write), before + (lands ? 1 : 2));
    QVERIFY2(r.shows(), "the screen does not show what the server holds");
    onlyUnknownFailures();
    QVERIFY(!testutil::visibleConfirm() && !testutil::shownEarlierWritePanel());
  }

  // After the earlier write landed, the next different one goes at once: no wait, no question, once.
  void differentWriteAfterLanded_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"another branch", "switch turned back", "another status"}) QTest::newRow(name) << QString::fromLatin1(name);
  }
  void differentWriteAfterLanded() {
    QFETCH(QString, name);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene scene;
    scene.nav = &window;
    const Next n = nextNamed(name, &scene);
    QVERIFY2(n.open(), "the screen did not open with its record");
    QString write = n.write;
    if (name == "switch turned back") write += QString::number(kit::idOf(scene.rows().front()).value_or(0));
    if (name == "another status") write = QStringLiteral("POST /v1/store/orders/%1/status").arg(qobject_cast<OrderDetailsScreen*>(scene.screen.data())->orderId());
    QVERIFY(backend->setFaults({write + QStringLiteral(" hold")}));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY2(n.press(), "the earlier write did not end unknown");
    backend->endFaults();
    QVERIFY(backend->release());
    testutil::EarlierWriteWatch watch;
    QVERIFY2(n.other(), "the different write did not go as it should");
    QVERIFY2(!testutil::visibleConfirm(), "the different write was asked about");
    QVERIFY2(!watch.shown(), "the different write waited for the earlier, which a read showed stored");
    QVERIFY2(n.otherHeld(), "the server does not hold the different write");
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (!testutil::toastKinds()[i])
        QVERIFY2(testutil::toastTexts()[i].startsWith(QStringLiteral("لم يصل رد الخادم")), qPrintable(testutil::toastTexts()[i]));
  }

  // A quick triple click on "حفظ" of a form on a healthy server: the second press comes while the
  // save is out, the third once the form has finished and closes. One record is stored, by one write.
  void oneSavePerPress_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("dialog") << int(Way::Escape);
    QTest::newRow("dialog (units)") << int(Way::UnitsEscape);
    QTest::newRow("pushed page") << int(Way::Back);
    QTest::newRow("sheet") << int(Way::Backdrop);
  }
  void oneSavePerPress() {
    QFETCH(int, way);
    const CreateList list = createList(Way(way));
    const QString name = QStringLiteral("ضغطة واحدة %1").arg(way);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene s;
    s.nav = &window;
    s.screen = testutil::showPage(window, {1100, 860}, list.make());
    QVERIFY(s.page() && waitUntil([&] { return s.idle(); }, 10000));
    const int writes = backend->writesTo(QStringLiteral("POST ") + list.path);
    click(s.screen->findChild<QPushButton*>(QStringLiteral("addButton")));
    QPointer<kit::FormHost> form = shownOne<kit::FormHost>();
    QVERIFY(form && waitUntil([&] { return form && form->loaded(); }, 10000));
    QVERIFY(list.fill(form, name));
    pressAgainWhenClosing(form);
    click(form->saveButton());
    click(form->saveButton());
    QVERIFY(waitUntil([&] { return !form || !form->isVisible(); }, 10000));
    QVERIFY(waitUntil([&] { return s.idle() && countNamed(s.rows(), list.nameKey, name) == 1; }, 10000));
    QVERIFY(testutil::answersHandled());  // nothing more follows
    QCOMPARE(backend->writesTo(QStringLiteral("POST ") + list.path) - writes, 1);
    QCOMPARE(countNamed(rowsAt(list.path), list.nameKey, name), 1);
  }

  void rememberedWrites_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"create in a new form", "payment after leaving", "switch after returning", "collect dues", "add batch"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void rememberedWrites() {
    QFETCH(QString, name);
    runRoad(name, rememberedNamed, [name](const Road& r, Scene*) {
      if (name != "switch after returning") return r.write;
      return r.write + QString::number(kit::idOf(rowsAt(QStringLiteral("/v1/store/faqs")).front()).value_or(0));
    });
  }

  // A message lost on its way, and no other press: the app's own read at its bound finds it not
  // stored, and the bubble follows (not sent, its text offered again), the conversation's note
  // goes. Sent again it goes with no wait and no question, and is stored once.
  void chatMessageFollowsTheReadAtTheBound() {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene scene;
    scene.nav = &window;
    const Road r = chatSend(&scene, QStringLiteral(" ج"));
    QVERIFY(r.open());
    auto* chat = qobject_cast<CustomerChatScreen*>(scene.screen.data());
    const QString write = heldWrite(QStringLiteral("chat message"), r, &scene);
    const QString text = QStringLiteral("هل وصل طلبي؟ رقم ٧٧ ج");
    const auto bubbles = [chat, text](ChatBubble::Delivery delivery) {
      int n = 0;
      for (ChatBubble* b : chat->bubbles()) n += b->body() == text && b->delivery() == delivery;
      return n;
    };
    auto* note = chat->findChild<QWidget*>(QStringLiteral("chatUnknownNote"));
    QVERIFY(note);
    QVERIFY(backend->setFaults({write + QStringLiteral(" lost")}));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(r.press());
    QVERIFY(note->isVisible());
    QVERIFY(backend->setFaults({}));
    QVERIFY(waitUntil([&] { return bubbles(ChatBubble::Delivery::Failed) == 1; }, kit::landingBoundMs() + 10000));
    QCOMPARE(bubbles(ChatBubble::Delivery::Unknown), 0);
    QCOMPARE(chat->messageField()->toPlainText(), text);
    QVERIFY(!note->isVisible());
    QCOMPARE(r.held(), 0);

    testutil::EarlierWriteWatch watch;
    click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    QVERIFY(waitUntil([&] { return r.held() == 1; }, 10000));
    QVERIFY(r.shows());
    QVERIFY(!watch.shown() && !testutil::visibleConfirm());
    onlyUnknownFailures();
  }

  // A create whose answer cannot be read and that never reached the server: an older record with
  // the same values is no proof of it. The form stays held with what was typed, and says nothing
  // of success: "تحقق" says it may still arrive, and once the app's own read past the bound still
  // does not find it, the form says it was not stored, never that it was saved.
  void olderIdenticalRecordIsNoProof() {
    ApiClient::setTimeouts(kClientMs);
    const Json customers = rowsAt(QStringLiteral("/v1/store/customers"));
    QVERIFY(!customers.empty());
    const Json older = customers.front();
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/customers html")}));
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* screen = testutil::showPage(window, {1100, 860}, new CustomersScreen);
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(page && waitUntil([&] { return !page->list()->loading(); }, 10000));
    click(screen->findChild<QPushButton*>(QStringLiteral("addButton")));
    QPointer<CustomerForm> form = shownOne<CustomerForm>();
    QVERIFY(form && waitUntil([&] { return form->loaded(); }, 10000));
    // Every value the older customer shows, typed again.
    form->field(QStringLiteral("اسم العميل"))->setText(json::text(json::at(older, "name")));
    if (LabeledField* phone = form->field(QStringLiteral("رقم الهاتف"))) phone->setText(json::text(json::at(older, "phone")));
    testutil::clearToasts();
    click(form->saveButton());
    QVERIFY(waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 10000));
    QVERIFY(!testutil::toastKinds().contains(true));
    QCOMPARE(form->field(QStringLiteral("اسم العميل"))->text(), json::text(json::at(older, "name")));
    // "تحقق" does not take the older customer for it either.
    click(form->checkButton());
    QVERIFY(waitUntil([&] { return form && !form->saving(); }, 8000));
    QVERIFY(form && form->isVisible() && form->outcomeUnknown());
    QVERIFY(!testutil::toastKinds().contains(true));
    auto* note = form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
    QVERIFY(note && note->isVisible());
    QVERIFY2(testutil::mayStillArriveSaid(note->text()), qPrintable(note->text()));
    // Past the bound the app's own read decides: not stored, and the form is the user's again.
    QVERIFY(waitUntil([&] { return !form || !form->outcomeUnknown(); }, kit::landingBoundMs() + 10000));
    QVERIFY(form && form->isVisible());
    QCOMPARE(note->text(), kit::unknown::checkNotStored());
    QVERIFY(!form->checkButton()->isVisible());
    QVERIFY(!testutil::toastKinds().contains(true));
    QVERIFY(!kit::unknownCreateIn(QStringLiteral("/v1/store/customers")));
    QCOMPARE(countNamed(rowsAt(QStringLiteral("/v1/store/customers")), "name", json::text(json::at(older, "name"))),
             countNamed(customers, "name", json::text(json::at(older, "name"))));
    form->finish(false);
  }
};

KESTROVA_TEST(WriteRoadsTest)
#include "write_roads_test.moc"
