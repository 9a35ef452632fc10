/*
 * Drives store writes through their real screens and measures what each one costs in requests and
 * time. The callbacks of a Kind share one guarded pointer to the form or dialog that its fill
 * opened, so press, check, held and gone act on the latest one. open() has to run first: fill
 * looks its screen up in the navigator, and unknown() sorts reads by the screenLoads noted there.
 * healthy() and unknown() then fill, press, wait for the form to go and count the lines of the
 * backend's log, which is cleared between stages.
 */
#include "support/write_kinds.h"

#include "support/page_window.h"
#include "support/widget_helpers.h"

#include "core/api_client.h"
#include "features/customers/customer_form.h"
#include "features/customers/customers_screen.h"
#include "features/finance/incomes_screen.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/wallets_screens.h"
#include "features/parties/store_parties_screen.h"
#include "features/store/staff_users_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/navigator.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

namespace writekinds {

namespace {

using testutil::click;
using testutil::findField;
using testutil::waitUntil;

// An upper limit, not a pause: a wait ends as soon as its condition holds.
constexpr int kLoadMs = 30000;
// A list that comes whole (10,000 customers) is a long first load.
constexpr int kFirstLoadMs = 300000;

// A label without a field is passed over silently and fill still returns true, so a renamed label
// shows up only later, in how the save goes.
void setField(QWidget* form, const QString& label, const QString& text) {
  if (QLineEdit* edit = findField(form, label)) edit->setText(text);
}

// A kind whose record is saved by a form of the kit; `fillForm` opens and types it.
std::shared_ptr<Kind> formKind(QString name, QString write, std::function<bool(Navigator&)> open,
                               std::function<kit::FormHost*(Navigator&, int)> fillForm) {
  auto kind = std::make_shared<Kind>();
  // The callbacks copy the shared_ptr, so they all see the form that the last fill put in this one
  // slot. The QPointer inside turns null when the form is destroyed, which keeps the later calls
  // off a dead form.
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  kind->name = std::move(name);
  kind->write = std::move(write);
  kind->open = std::move(open);
  kind->fill = [form, fillForm = std::move(fillForm)](Navigator& nav, int n) {
    *form = fillForm(nav, n);
    return !form->isNull();
  };
  kind->press = [form] {
    if (*form) click((*form)->saveButton());
  };
  kind->check = [form] {
    if (*form) click((*form)->checkButton());
  };
  // Both conditions are needed: the outcome must be unknown and the form no longer sending, or the
  // check would be pressed during a save.
  kind->held = [form] { return *form && !(*form)->saving() && (*form)->outcomeUnknown(); };
  // A closed form may be deleted or merely hidden, and either counts. It also holds before the
  // first fill, while the pointer is still null, so it means something only after a fill that
  // returned true.
  kind->gone = [form] { return form->isNull() || !(*form)->isVisible(); };
  return kind;
}

// Shows `screen` as the only page of `nav` and waits until `loaded` holds.
template <typename Screen>
bool showScreen(Navigator& nav, Screen* screen) {
  testutil::showPage(nav, {1000, 800}, screen);
  // The end of loading() alone is not enough: requests still out would be missing from the log
  // that open() takes next. Each wait has its own limit, so a failing load can take up to 600
  // seconds.
  return waitUntil([screen] { return !screen->loading(); }, kFirstLoadMs) && testutil::answersHandled(kFirstLoadMs);
}

// Gives nullptr when the form does not show, does not load or leaves answers unhandled. The last
// wait lets the form's opening reads end before the caller types and the log is cut.
template <typename Form>
Form* loadedForm() {
  Form* form = testutil::shownOne<Form>(kLoadMs);
  if (!form || !waitUntil([form] { return form->loaded(); }, kLoadMs) || !testutil::answersHandled(kLoadMs)) return nullptr;
  return form;
}

// Finds the page by its type at any depth under `nav`; nullptr when open() has not shown this
// kind's screen there.
template <typename Screen>
Screen* screenIn(Navigator& nav) {
  return nav.findChild<Screen*>();
}

std::shared_ptr<Kind> customer() {
  return formKind(
      QStringLiteral("customer"), QStringLiteral("POST /v1/store/customers"),
      [](Navigator& nav) { return showScreen(nav, new CustomersScreen); },
      [](Navigator& nav, int n) -> kit::FormHost* {
        auto* screen = screenIn<CustomersScreen>(nav);
        if (!screen) return nullptr;
        screen->_openCustomerForm();
        auto* form = loadedForm<CustomerForm>();
        if (!form) return nullptr;
        setField(form, QStringLiteral("اسم العميل"), QStringLiteral("عميل القياس %1").arg(n));
        // Padded to seven digits: n = 42 gives 07710000042. A longer n is not cut, it makes the
        // number longer.
        setField(form, QStringLiteral("رقم الهاتف"), QStringLiteral("0771%1").arg(n, 7, 10, QLatin1Char('0')));
        return form;
      });
}

std::shared_ptr<Kind> staffUser() {
  return formKind(
      QStringLiteral("staff user"), QStringLiteral("POST /v1/store/staff-users"),
      [](Navigator& nav) { return showScreen(nav, new StaffUsersScreen); },
      [](Navigator& nav, int n) -> kit::FormHost* {
        auto* screen = screenIn<StaffUsersScreen>(nav);
        if (!screen) return nullptr;
        screen->_openUserForm();
        auto* form = loadedForm<StaffUserForm>();
        if (!form) return nullptr;
        setField(form, QStringLiteral("اسم الموظف"), QStringLiteral("موظف القياس %1").arg(n));
        setField(form, QStringLiteral("البريد الإلكتروني"), QStringLiteral("measure%1@kestrova.test").arg(n));
        setField(form, QStringLiteral("كلمة المرور"), QStringLiteral("secret%1").arg(n));
        return form;
      });
}

// A party typed as `named(n)`, its phone `phoneHead` and n.
std::shared_ptr<Kind> partyKind(QString kindName, std::function<QString(int)> named, QString phoneHead) {
  return formKind(
      std::move(kindName), QStringLiteral("POST /v1/store/parties"),
      [](Navigator& nav) { return showScreen(nav, new StorePartiesScreen); },
      [named, phoneHead](Navigator& nav, int n) -> kit::FormHost* {
        auto* screen = screenIn<StorePartiesScreen>(nav);
        if (!screen) return nullptr;
        screen->_openPartyForm();
        auto* form = loadedForm<PartyForm>();
        if (!form) return nullptr;
        setField(form, QStringLiteral("الاسم"), named(n));
        // The two party kinds pass different heads, so the same n gives them different phones: for
        // n = 5, 07720000005 and 07730000005.
        setField(form, QStringLiteral("الهاتف"), phoneHead + QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')));
        setField(form, QStringLiteral("الرصيد الافتتاحي"), QStringLiteral("0"));
        return form;
      });
}

std::shared_ptr<Kind> party() {
  return partyKind(QStringLiteral("party"), [](int n) { return QStringLiteral("طرف القياس %1").arg(n); }, QStringLiteral("0772"));
}

// A party under a name that a thousand parties of the large store hold in theirs ("طرف تجاري 0001"
// ...): its create costs what any create costs.
std::shared_ptr<Kind> sharedNameParty() {
  // The lambda drops n, so each record gets the same name and only its phone differs.
  return partyKind(QStringLiteral("party named as a thousand others"), [](int) { return QStringLiteral("طرف تجاري"); },
                   QStringLiteral("0773"));
}

std::shared_ptr<Kind> income() {
  return formKind(
      QStringLiteral("income"), QStringLiteral("POST /v1/store/incomes"),
      [](Navigator& nav) { return showScreen(nav, new IncomesScreen); },
      [](Navigator& nav, int n) -> kit::FormHost* {
        auto* screen = screenIn<IncomesScreen>(nav);
        if (!screen) return nullptr;
        screen->_openForm();
        auto* form = loadedForm<IncomeFormScreen>();
        if (!form) return nullptr;
        form->amountField()->setText(QString::number(100 + n));
        form->purposeInput()->setText(QStringLiteral("إيراد القياس %1").arg(n));
        form->dateInput()->setText(QStringLiteral("2025-03-15"));
        testutil::choose(form->categoryField()->box(), 0);
        testutil::choose(form->paymentTypeField()->box(), 0);
        return form;
      });
}

// A credit to the first wallet's user (the one with the long history).
std::shared_ptr<Kind> walletCredit() {
  // Built by hand because formKind works on a kit::FormHost, while this write goes through a
  // WalletAmountDialog with its own buttons and state calls.
  auto kind = std::make_shared<Kind>();
  auto dialog = std::make_shared<QPointer<WalletAmountDialog>>();
  kind->name = QStringLiteral("wallet credit");
  kind->write = QStringLiteral("POST /v1/store/wallets");
  kind->open = [](Navigator& nav) { return showScreen(nav, new UsersWalletsScreen); };
  kind->fill = [dialog](Navigator& nav, int n) {
    auto* screen = screenIn<UsersWalletsScreen>(nav);
    // With no wallet listed there is no first row to credit, so fill fails here instead of
    // indexing an empty list.
    if (!screen || screen->rows().empty()) return false;
    *dialog = screen->_openAmountDialog(WalletAmountDialog::Direction::Credit, json::at(screen->rows()[0], "user"));
    if (!*dialog) return false;
    (*dialog)->amountInput()->setText(QString::number(10 + n));
    (*dialog)->reasonInput()->setText(QStringLiteral("إيداع القياس %1").arg(n));
    return true;
  };
  kind->press = [dialog] {
    if (*dialog) click((*dialog)->actionButton());
  };
  // While the outcome is unknown the dialog's second button reads again.
  kind->check = [dialog] {
    if (*dialog) click((*dialog)->cancelButton());
  };
  kind->held = [dialog] { return *dialog && !(*dialog)->sending() && (*dialog)->outcomeUnknown(); };
  kind->gone = [dialog] { return dialog->isNull() || !(*dialog)->isVisible(); };
  return kind;
}

// Every answer handled once the closed form's opener has had its turn to load again.
bool settled() {
  // One wait could succeed in the gap between the form closing and its opener asking again. The
  // pause runs events so that such a load can start, and the second wait then covers it.
  if (!testutil::answersHandled(kLoadMs)) return false;
  QTest::qWait(300);
  return testutil::answersHandled(kLoadMs);
}

// Whatever is not a GET counts as a write, whichever method it uses.
bool isRead(const QString& line) { return line.startsWith(QLatin1String("GET ")); }

// No value means the backend could not list its requests; an empty list means none were made. The
// log is cleared only after a successful read, and a request arriving between the two calls would
// be lost, so call it when nothing is out.
std::optional<QStringList> takeLog(DemoBackend& backend) {
  std::optional<QStringList> log = backend.requests();
  if (log) backend.clearRequests();
  return log;
}

}  // namespace

// Each call builds new kinds with form pointers of their own, so screenLoads has to be noted again
// through open().
QList<std::shared_ptr<Kind>> all() { return {customer(), staffUser(), party(), sharedNameParty(), income(), walletCredit()}; }

bool open(DemoBackend& backend, Kind& kind, Navigator& nav) {
  backend.clearRequests();
  if (!kind.open(nav)) return false;
  const std::optional<QStringList> loads = takeLog(backend);
  if (!loads) return false;
  kind.screenLoads = *loads;
  return true;
}

Cost healthy(DemoBackend& backend, Kind& kind, Navigator& nav, int n) {
  Cost cost;
  if (!kind.fill(nav, n)) {
    cost.failure = QStringLiteral("the form did not show");
    return cost;
  }
  // Cleared after the fill, so what the form read while opening is not charged to the save.
  backend.clearRequests();
  QElapsedTimer clock;
  clock.start();
  kind.press();
  if (!waitUntil([&] { return kind.gone(); }, kLoadMs) || !settled()) {
    cost.failure = QStringLiteral("the save did not end");
    return cost;
  }
  // Includes the 300 ms pause in settled(), so it is never below 0.3.
  cost.seconds = double(clock.nsecsElapsed()) / 1e9;
  const std::optional<QStringList> log = takeLog(backend);
  if (!log) {
    cost.failure = QStringLiteral("the backend did not list its requests");
    return cost;
  }
  cost.log = *log;
  // The log is read in order, and the first write divides the reads. GET, POST, GET, GET gives
  // readsBefore 1, writes 1 and readsAfter 2.
  for (const QString& line : *log) {
    if (!isRead(line)) ++cost.writes;
    else if (cost.writes == 0) ++cost.readsBefore;
    else ++cost.readsAfter;
  }
  cost.ok = true;
  return cost;
}

Cost unknown(DemoBackend& backend, Kind& kind, Navigator& nav, int n, int clientTimeoutMs) {
  Cost cost;
  // What the screen reads of its own on a load: left out of what the proof costs.
  backend.clearRequests();
  if (!kind.fill(nav, n)) {
    cost.failure = QStringLiteral("the form did not show");
    return cost;
  }
  // Keeps what opening the form read, for the sorting below, and starts the log anew so that it
  // covers the press onwards.
  const std::optional<QStringList> opening = takeLog(backend);
  if (!opening || !backend.setFaults({kind.write + QStringLiteral(" hold")})) {
    cost.failure = QStringLiteral("the backend did not take the fault");
    return cost;
  }
  // Shortened only after the form has loaded, so that just the held write runs into it and not the
  // opening reads.
  ApiClient::setTimeouts(clientTimeoutMs);
  QElapsedTimer clock;
  clock.start();
  kind.press();
  const bool held = waitUntil([&] { return kind.held(); }, kLoadMs);
  // The write is let go only once the form has given up on it; earlier, its answer could still
  // arrive and the save would end as a plain success.
  const bool stored = held && backend.storeTheHeldWrite();
  // Placed before the result is tested, so it runs on the failing path too and the check does not
  // run under clientTimeoutMs.
  ApiClient::setTimeouts(0);
  if (!stored) {
    // Without this a failed measure could leave the hold in place for the next one.
    backend.endFaults();
    cost.failure = held ? QStringLiteral("the held write was not let go") : QStringLiteral("the outcome was never unknown");
    return cost;
  }
  kind.check();
  if (!waitUntil([&] { return kind.gone(); }, kLoadMs) || !settled()) {
    cost.failure = QStringLiteral("the check did not find the write");
    return cost;
  }
  // Contains the wait for the client's time-out as well as the pause in settled(), so it is not
  // comparable with the seconds of healthy().
  cost.seconds = double(clock.nsecsElapsed()) / 1e9;
  const std::optional<QStringList> log = takeLog(backend);
  if (!log) {
    cost.failure = QStringLiteral("the backend did not list its requests");
    return cost;
  }
  cost.log = *log;
  // Each read is counted twice, by its place and by its purpose, so readsBefore + readsAfter
  // equals settleReads + screenReads. For POST, GET a, GET b with only b in screenLoads: writes 1,
  // readsAfter 2, settleReads 1, screenReads 1.
  for (const QString& line : *log) {
    if (!isRead(line)) {
      ++cost.writes;
      continue;
    }
    if (cost.writes == 0) ++cost.readsBefore;
    else ++cost.readsAfter;
    // Whole lines are compared, so a read that differs in any character from a known load counts
    // as settling, and a settling read identical to one counts as the screen's.
    if (opening->contains(line) || kind.screenLoads.contains(line)) ++cost.screenReads;
    else ++cost.settleReads;
  }
  cost.ok = true;
  return cost;
}

}  // namespace writekinds
