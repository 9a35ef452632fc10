// The edges of the proof that decides a write, through the real screens against the demo backend
// (its default store, and one seeded large): each row is one kind of write at one edge, and checks
// what the server holds at the end (the user's last choice, stored once), what the screen said, that
// the write's mark ended, and that the reads stayed few.
// - an edit of a party whose name more parties hold than a page of its search shows, on a store of
//   1,000 parties: the record is sought by its id, and the save goes;
// - a delete on a list of 102 pages whose answer never came: decided at its bound by a read of a
//   few pages, not a walk over the list;
// - the same unit create sent again after the first was decided not stored, and landing late: the
//   check finds it saved (the older decision does not hide it);
// - a wallet credit whose reads fail for longer than twenty tries past its bound: the mark ends once
//   the server answers again;
// - a wallet debit left unknown, then a sign-out and a sign-in of the same store within its bound:
//   the same debit waits as before; found stored, it asks, and asks again after "إلغاء";
// - an edit made while the user's own earlier edit of the record may still arrive, which lands
//   while the new one waits: no conflict is asked about the user's own value.
// (A value no read shows, a password, is in the staff tests and the earlier-write test; the
// counter's numbers in the counter's demo tests.)

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/auth/login_screen.h"
#include "features/finance/wallets_screens.h"
#include "features/parties/store_parties_screen.h"
#include "features/units/units_screen.h"
#include "support/cards.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

using testutil::click;
using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace proof_edges {

// Short enough that rows are quick (the landing bound is three times it), long enough for a loaded
// machine's requests.
constexpr int kClientMs = 2000;
// How long one read may take on a loaded machine: a mark ends by its bound and one read.
constexpr int kReadMs = 8000;

const QString kParties = QStringLiteral("/v1/store/parties");

bool missed(const char* step) {
  qWarning() << "step not done:" << step << testutil::toastTexts();
  return false;
}

// The reads of `path` (its search and pages included) among the backend's requests.
int readsOf(const QStringList& log, const QString& path) {
  int n = 0;
  for (const QString& line : log)
    if (line.startsWith(QStringLiteral("GET ") + path) && !line.startsWith(QStringLiteral("GET ") + path + QLatin1Char('/'))) ++n;
  return n;
}

// The party the search finds by `phone` on the server: its row.
std::optional<Json> partyByPhone(const QString& phone) {
  for (const Json& row : testutil::serverRows(kParties, {{QStringLiteral("search"), phone}}))
    if (json::text(json::at(row, "phone")) == phone) return row;
  return std::nullopt;
}

Json partyBody(const QString& name, const QString& phone) {
  return Json{{"name", name.toStdString()},   {"phone", phone.toStdString()},  {"email", nullptr},
              {"address", nullptr},           {"type", "Retailer"},            {"opening_balance", 0},
              {"opening_balance_type", "due"}, {"credit_limit", nullptr}};
}

// The parties screen showing the party of `phone` alone (its search), loaded.
StorePartiesScreen* partiesShowing(Navigator& window, const QString& phone) {
  auto* screen = testutil::showPage(window, {1280, 800}, new StorePartiesScreen);
  if (!waitUntil([screen] { return !screen->loading(); }, 15000)) return nullptr;
  screen->searchField()->setText(phone);
  if (!waitUntil([screen] { return !screen->loading() && screen->rows().size() == 1; }, 15000)) return nullptr;
  return screen;
}

// The units screen in `window`, loaded: its list page.
kit::ListPage* unitsShown(Navigator& window, QWidget** screen) {
  *screen = testutil::showPage(window, {1100, 860}, new UnitsScreen);
  kit::ListPage* page = (*screen)->findChild<kit::ListPage*>();
  return page && waitUntil([page] { return !page->list()->loading() && !page->list()->allRows().empty(); }, 10000) ? page : nullptr;
}

// How many movements of `reason` the server holds for the wallet of `userId`.
int movementsOf(qint64 userId, const QString& reason) {
  int n = 0;
  for (const Json& m : testutil::serverRows(QStringLiteral("/v1/store/wallets/%1/transactions").arg(userId)))
    n += json::text(json::at(m, "reason")) == reason;
  return n;
}

}  // namespace proof_edges

class ProofEdgesTest : public LargeStoreTest {
  Q_OBJECT

 private Q_SLOTS:
  // Thirteen parties share a name on a store of 1,000: the one edited stands past the first page of
  // that name's search. Opened by its phone, its form reads it by that search, and the save goes
  // over it, sought by its id in the list of every party: a few reads, no refusal.
  void editOfARecordPastThePageOfItsName() {
    using namespace proof_edges;
    QVERIFY2(large(), DemoBackend::kNotStarted);
    const QString phone = QStringLiteral("07909998000");
    QVERIFY(testutil::writeOnServer("POST", kParties, partyBody(QStringLiteral("طرف مشترك"), phone)));
    for (int i = 1; i <= 12; ++i)
      QVERIFY(testutil::writeOnServer("POST", kParties, partyBody(QStringLiteral("طرف مشترك %1").arg(i), QStringLiteral("0790999%1").arg(i, 4, 10, QLatin1Char('0')))));
    const std::optional<Json> party = partyByPhone(phone);
    QVERIFY(party);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    StorePartiesScreen* screen = partiesShowing(window, phone);
    QVERIFY(screen);
    QVERIFY(m_large->clearRequests());
    QVERIFY(testutil::triggerCardItem(screen, QStringLiteral("طرف مشترك"), QStringLiteral("تعديل")));
    QPointer<PartyForm> form = testutil::shownOne<PartyForm>();
    QVERIFY(form && waitUntil([form] { return form && form->loaded(); }, 15000));
    const std::optional<QStringList> opening = m_large->requests();
    QVERIFY(opening);
    // Its name's first page, then its phone.
    QVERIFY2(readsOf(*opening, kParties) <= 2, qPrintable(opening->join(QLatin1Char('\n'))));
    QVERIFY(m_large->clearRequests());
    testutil::findField(form, QStringLiteral("العنوان"))->setText(QStringLiteral("الكرادة، شارع ٦٢"));
    click(form->saveButton());
    QVERIFY(waitUntil([form] { return !form || !form->isVisible(); }, 20000));
    QVERIFY(!testutil::toastTexts().contains(kit::unknown::readBeforeFailed()));
    QCOMPARE(json::text(json::at(*partyByPhone(phone), "address")), QStringLiteral("الكرادة، شارع ٦٢"));
    QCOMPARE(json::text(json::at(*partyByPhone(phone), "name")), QStringLiteral("طرف مشترك"));
    const std::optional<QStringList> log = m_large->requests();
    QVERIFY(log);
    int before = 0;
    for (const QString& line : *log) {
      if (line.startsWith(QStringLiteral("PUT "))) break;
      before += line.startsWith(QStringLiteral("GET ") + kParties);
    }
    // The name's first page, then a few pages of every party to where its id stands.
    QVERIFY2(before >= 2 && before <= 8, qPrintable(log->join(QLatin1Char('\n'))));
  }

  // A party far down a list of 102 pages, deleted, its answer held past the client's time-out and
  // then stored: the memory decides it at its bound with a read of a few pages; the mark ends and
  // the list no longer shows it.
  void deleteOnALongListDecidedAtItsBound() {
    using namespace proof_edges;
    QVERIFY2(large(), DemoBackend::kNotStarted);
    const QString phone = QStringLiteral("07800000005");  // "طرف تجاري 0005", among the oldest
    const std::optional<Json> party = partyByPhone(phone);
    QVERIFY(party);
    const qint64 id = kit::idOf(*party).value_or(0);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    StorePartiesScreen* screen = partiesShowing(window, phone);
    QVERIFY(screen);
    QVERIFY(m_large->setFaults({QStringLiteral("DELETE /v1/store/parties hold")}));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(m_large->clearRequests());
    QVERIFY(testutil::triggerCardItem(screen, json::text(json::at(*party, "name")), QStringLiteral("حذف")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("حذف")));
    QVERIFY(waitUntil([id] { return kit::unknownRow(kParties, id); }, 15000));
    QVERIFY(m_large->storeTheHeldWrite());
    QVERIFY(!partyByPhone(phone));
    QVERIFY2(waitUntil([id] { return !kit::unknownRow(kParties, id); }, kit::landingBoundMs() + kReadMs), "the delete is still marked");
    QCOMPARE(kit::knownOf(kit::recordKey(kParties, id)).fate, kit::Fate::Landed);
    QVERIFY(waitUntil([screen, id] { return !screen->loading() && !kit::rowWithId(screen->rows(), id); }, 15000));
    const std::optional<QStringList> log = m_large->requests();
    QVERIFY(log);
    // The read after the time-out and the one at the bound, each a few pages (and the screen's own
    // loads): never the 102 pages.
    QVERIFY2(readsOf(*log, kParties) <= 24, qPrintable(QString::number(readsOf(*log, kParties))));
  }

  // A unit create the server never received is decided not stored at its bound; sent again, this
  // time it is stored after the client gave up. "تحقق" finds it: saved, the form closes, and the
  // server holds the unit once.
  void sameCreateAgainAfterNotStoredThenLanding() {
    using namespace proof_edges;
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    QWidget* screen = nullptr;
    QVERIFY(unitsShown(window, &screen));
    const QString name = QStringLiteral("وحدة الحد %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    click(screen->findChild<QPushButton*>(QStringLiteral("addButton")));
    QPointer<UnitDialog> form = testutil::shownOne<UnitDialog>();
    QVERIFY(form && waitUntil([form] { return form && form->loaded(); }));
    form->nameCtrl()->setText(name);
    const auto note = [form] { return form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text(); };
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/units lost")}));
    click(form->saveButton());
    QVERIFY(waitUntil([form] { return form && !form->saving() && form->outcomeUnknown(); }, 15000));
    QVERIFY(waitUntil([form] { return form && !form->outcomeUnknown(); }, kit::landingBoundMs() + kReadMs));
    QCOMPARE(note(), kit::unknown::checkNotStored());
    QCOMPARE(form->nameCtrl()->text(), name);

    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/units hold")}));
    click(form->saveButton());
    QVERIFY(waitUntil([form] { return form && !form->saving() && form->outcomeUnknown(); }, 15000));
    QVERIFY(backend->storeTheHeldWrite());
    testutil::clearToasts();
    click(form->checkButton());
    QVERIFY2(waitUntil([form] { return !form || !form->isVisible(); }, 15000), qPrintable(form ? note() : QString()));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    int stored = 0;
    for (const Json& row : testutil::serverRows(QStringLiteral("/v1/store/units"))) stored += json::text(json::at(row, "name")) == name;
    QCOMPARE(stored, 1);
  }

  // A credit stored after the client gave up, while every read of the wallets fails for longer than
  // twenty tries past its bound: the dialog stays held as it went; once the server answers again a
  // read finds the credit, the dialog says so and closes, and the server holds it once.
  void markEndsWhenTheServerAnswersAgain() {
    using namespace proof_edges;
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* screen = testutil::showPage(window, {1280, 800}, new UsersWalletsScreen);
    QVERIFY(waitUntil([screen] { return !screen->loading() && !screen->rows().empty(); }, 10000));
    const Json user = json::at(screen->rows()[0], "user");
    const qint64 userId = kit::idOf(user).value_or(0);
    const QString reason = QStringLiteral("إيداع بعد انقطاع %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    QPointer<WalletAmountDialog> dialog = screen->_openAmountDialog(WalletAmountDialog::Direction::Credit, user);
    QVERIFY(dialog);
    dialog->amountInput()->setText(QStringLiteral("75"));
    dialog->reasonInput()->setText(reason);
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/wallets hold")}));
    click(dialog->actionButton());
    QVERIFY(waitUntil([dialog] { return dialog && !dialog->sending() && dialog->outcomeUnknown(); }, 15000));
    // The server goes away for reads, and stores the credit meanwhile.
    QVERIFY(backend->setFaults({QStringLiteral("GET /v1/store/wallets 500")}));
    int released = 0;
    QVERIFY(backend->release(&released) && released == 1);
    // Past the bound, and past twenty reads that failed.
    testutil::pause(kit::landingBoundMs() + 22 * kit::waitReadMs());
    QVERIFY(dialog && dialog->isVisible() && dialog->outcomeUnknown());
    QVERIFY(kit::unknownAt(kit::recordKey(QStringLiteral("/v1/store/wallets"), userId, QStringLiteral("balance"))));
    testutil::clearToasts();
    QVERIFY(backend->setFaults({}));
    QVERIFY2(waitUntil([dialog] { return !dialog || !dialog->isVisible(); }, kit::waitReadMs() + kReadMs), "the mark did not end once the server answered");
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    QCOMPARE(movementsOf(userId, reason), 1);
  }

  // A debit left unknown; the user signs out and signs in again on the same till, within its bound.
  // The same debit typed again waits for the earlier one as it would have before; found stored, it
  // asks, naming it. "إلغاء" sends nothing, and the next press asks again. The server holds it once.
  void signOutAndInKeepsWhatMayStillArrive() {
    using namespace proof_edges;
    const QString reason = QStringLiteral("سحب قبل الخروج %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    auto open = [](Navigator& window) -> UsersWalletsScreen* {
      auto* screen = testutil::showPage(window, {1280, 800}, new UsersWalletsScreen);
      return waitUntil([screen] { return !screen->loading() && !screen->rows().empty(); }, 10000) ? screen : nullptr;
    };
    auto debit = [&reason](UsersWalletsScreen* screen) {
      QPointer<WalletAmountDialog> d = screen->_openAmountDialog(WalletAmountDialog::Direction::Debit, json::at(screen->rows()[0], "user"));
      if (d) {
        d->amountInput()->setText(QStringLiteral("5"));
        d->reasonInput()->setText(reason);
      }
      return d;
    };
    const qint64 userId = [&] {
      Navigator window;
      UsersWalletsScreen* screen = open(window);
      return screen ? kit::idOf(json::at(json::at(screen->rows()[0], "user"), "id")).value_or(0) : 0;
    }();
    QVERIFY(userId > 0);
    {
      Navigator window;
      window.setLayoutDirection(Qt::RightToLeft);
      UsersWalletsScreen* screen = open(window);
      QVERIFY(screen);
      QPointer<WalletAmountDialog> d = debit(screen);
      QVERIFY(d);
      // A bound long enough for the sign-out and sign-in below on a loaded machine.
      ApiClient::setTimeouts(2 * kClientMs);
      QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/wallets hold")}));
      click(d->actionButton());
      QVERIFY(waitUntil([d] { return d && !d->sending() && d->outcomeUnknown(); }, 20000));
      d->close();
      testutil::answerConfirm(QStringLiteral("تجاهل"));
    }
    // Signed out as the shell does it, then in through the sign-in screen.
    Preferences::instance().clear();
    {
      Navigator login;
      auto* screen = testutil::showPage(login, {1000, 760}, new LoginScreen);
      testutil::findField(screen, QStringLiteral("email"))->setText(QStringLiteral("manager@kestrova.test"));
      testutil::findField(screen, QStringLiteral("password"))->setText(QStringLiteral("demo1234"));
      click(qobject_cast<QPushButton*>(testutil::findButton(screen, QStringLiteral("loginButton"))));
      QVERIFY(waitUntil([] { return !Preferences::instance().text(Preferences::kToken).isEmpty(); }, 15000));
      QVERIFY(testutil::answersHandled());
    }
    const QString key = kit::recordKey(QStringLiteral("/v1/store/wallets"), userId, QStringLiteral("balance"));
    QVERIFY2(kit::unknownAt(key), "the debit that may still arrive was forgotten at the sign-in");
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    UsersWalletsScreen* screen = open(window);
    QVERIFY(screen);
    QPointer<WalletAmountDialog> d = debit(screen);
    QVERIFY(d);
    testutil::EarlierWriteWatch watch;
    click(d->actionButton());
    QVERIFY2(testutil::waitEarlierWritePanel(), "the same debit did not wait for the earlier one");
    QVERIFY(backend->setFaults({}));
    int released = 0;
    QVERIFY(backend->release(&released) && released == 1);
    // Found stored: the same debit asks, naming it, and "إلغاء" sends nothing.
    QDialog* ask = testutil::waitConfirm(kit::landingBoundMs() + kReadMs);
    QVERIFY(ask && testutil::hasText(ask, kit::unknown::storedQuestion(false, QString()).section(QLatin1Char('.'), 0, 0)));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(waitUntil([d] { return d && !d->sending(); }));
    // Pressed again: asked again.
    click(d->actionButton());
    QVERIFY2(testutil::waitConfirm(10000), "the same debit went unasked after \"إلغاء\"");
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(waitUntil([d] { return d && !d->sending(); }));
    QCOMPARE(movementsOf(userId, reason), 1);
    QVERIFY(!kit::unknownAt(key));
  }

  // A unit renamed, its answer held; the user leaves the form and opens the unit again (the server
  // does not hold the new name yet), types another name and saves. The save waits for the earlier
  // rename, which lands meanwhile: the server's name is the user's own, no other till's change, so
  // the new name goes with no conflict to pick.
  void ownEarlierEditLandingIsNoConflict() {
    using namespace proof_edges;
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    QWidget* screen = nullptr;
    kit::ListPage* page = unitsShown(window, &screen);
    QVERIFY(page);
    const Json row = page->list()->allRows().front();
    const qint64 id = kit::idOf(row).value_or(0);
    const QString shown = json::text(json::at(row, "name"));
    const QString first = shown + QStringLiteral(" أ"), second = shown + QStringLiteral(" ب");
    auto openForm = [&](const QString& name) -> QPointer<UnitDialog> {
      if (!waitUntil([page] { return !page->list()->loading(); })) return nullptr;
      QToolButton* edit = testutil::controlNear<QToolButton>(screen, name, "editButton");
      if (!edit) return nullptr;
      click(edit);
      QPointer<UnitDialog> f = testutil::shownOne<UnitDialog>();
      return f && waitUntil([f] { return f && f->loaded(); }) ? f : nullptr;
    };
    QPointer<UnitDialog> form = openForm(shown);
    QVERIFY(form);
    form->nameCtrl()->setText(first);
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(backend->setFaults({QStringLiteral("PUT /v1/store/units hold")}));
    click(form->saveButton());
    QVERIFY(waitUntil([form] { return form && !form->saving() && form->outcomeUnknown(); }, 15000));
    click(form->cancelButton());
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([form] { return !form || !form->isVisible(); }));
    // The server still holds the name shown at first.
    form = openForm(shown);
    QVERIFY(form);
    QCOMPARE(form->nameCtrl()->text(), shown);
    form->nameCtrl()->setText(second);
    QVERIFY(backend->setFaults({}));
    click(form->saveButton());
    QVERIFY2(testutil::waitEarlierWritePanel(), "the edit did not wait for the earlier one");
    int released = 0;
    QVERIFY(backend->release(&released) && released == 1);
    QVERIFY2(waitUntil([form] { return !form || !form->isVisible(); }, kit::landingBoundMs() + kReadMs),
             form && form->conflictNote()->open() ? "a conflict was asked about the user's own name" : "the form did not save");
    QVERIFY(!testutil::visibleConfirm());
    const Json* held = nullptr;
    const Json units = testutil::serverRows(QStringLiteral("/v1/store/units"));
    for (const Json& u : units)
      if (kit::idOf(u) == id) held = &u;
    QVERIFY(held);
    QCOMPARE(json::text(json::at(*held, "name")), second);
  }
};

KESTROVA_TEST(ProofEdgesTest)
#include "proof_edges_test.moc"
