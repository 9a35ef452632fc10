// The drivers' switch and delete against the demo backend when the server holds a write past the
// client's time-out and stores it afterwards (a store's weak Wi-Fi): the user's natural retry
// waits while the first may still arrive, the first stored meanwhile ends the wait, and the server
// holds what was meant, once, and the screen shows it.

#include "delivery_test_util.h"
#include "core/api_client.h"
#include "features/drivers/driver_details_screen.h"
#include "features/drivers/drivers_screen.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write_panel.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

using namespace delivery_test;
using testutil::click;
using testutil::waitUntil;

namespace {
// The client gives up after this. The server holds the write until the test lets it go, so how
// slow the machine is never decides which comes first; the bound (three times this) leaves the
// retry time to come while the first may still arrive.
constexpr int kClientMs = 3000;

int rowsNamed(const Json& rows, const QString& name) {
  int n = 0;
  for (const Json& row : rows) n += json::text(json::at(row, "name")) == name;
  return n;
}
const Json* rowWithId(const Json& rows, qint64 id) {
  for (const Json& row : rows)
    if (kit::idOf(row) == id) return &row;
  return nullptr;
}
QToolButton* buttonOfDriver(DriversScreen* screen, const QString& name, const QString& button) {
  for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("driverName"))) {
    if (label->text() != name) continue;
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
      if (auto* b = p->findChild<QToolButton*>(button)) return b;
  }
  return nullptr;
}
// Answers the confirmation with the button `text` once it shows (within `ms`).
bool answer(const QString& text, int ms = testutil::kWaitMs) { return testutil::answerConfirm(text, ms); }

}  // namespace

class DeliveryLateWritesTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  // The verify switch, which flips whatever the server holds, stored late: a second press before it
  // landed waits (stopping sends nothing); pressed again, the first stored during the wait ends it,
  // and nothing more goes. The driver ends verified: one flip, not two.
  void verifySwitchStoredLate() {
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    auto* page = screen->findChild<kit::ListPage*>();
    const QString name = QStringLiteral("صادق عبد الله");  // id 2, not verified
    QVERIFY(!lenient::flag(json::at(*rowWithId(screen->rows(), 2), "is_verified")));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/drivers/2/toggle-verify hold")}));
    ApiClient::setTimeouts(kClientMs);

    click(buttonOfDriver(screen, name, QStringLiteral("verifyButton")));
    QVERIFY(waitUntil([&] { return kit::rowUnknown(page, 2) && !screen->loading(); }));
    QVERIFY(!lenient::flag(json::at(*rowWithId(screen->rows(), 2), "is_verified")));

    const QString flips = QStringLiteral("POST /v1/store/drivers/2/toggle-verify");
    const int writes = backend->writesTo(flips);

    // Pressed again while the first is still on its way: it waits, and stopping sends nothing.
    click(buttonOfDriver(screen, name, QStringLiteral("verifyButton")));
    QVERIFY(testutil::stopWaiting());
    QVERIFY(kit::rowUnknown(page, 2));
    QCOMPARE(backend->writesTo(flips), writes);

    // Pressed again: the first stored during the wait ends it, and nothing more goes.
    QVERIFY(waitUntil([&] { return !kit::writing(kit::recordKey(page->list()->config().path, 2)); }));
    click(buttonOfDriver(screen, name, QStringLiteral("verifyButton")));
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY(testutil::earlierWriteSeconds() > 0);
    QVERIFY2(backend->storeTheHeldWrite(), "the switch did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] { return !testutil::shownEarlierWritePanel() && !kit::rowUnknown(page, 2); }));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::landedNotice()); }));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(backend->writesTo(flips), writes);
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    QVERIFY(lenient::flag(json::at(*rowWithId(screen->rows(), 2), "is_verified")));
    // And the server agrees: one flip, not two.
    ApiClient::setTimeouts(0);
    backend->setFaults({});
    screen->reload();
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    QVERIFY(lenient::flag(json::at(*rowWithId(screen->rows(), 2), "is_verified")));
  }

  // A driver's details show the driver as the list had it: while the verify switch sent from the
  // list is held, they say so; opened once it is stored, the memory's read finds it and they don't.
  void driverDetailsMarkAHeldSwitch() {
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/drivers/2/toggle-verify hold")}));
    ApiClient::setTimeouts(kClientMs);
    click(buttonOfDriver(screen, QStringLiteral("صادق عبد الله"), QStringLiteral("verifyButton")));
    QVERIFY(waitUntil([&] { return kit::rowUnknown(page, 2) && !screen->loading(); }));
    const Json driver = *rowWithId(screen->rows(), 2);
    const auto open = [&]() -> DriverDetailsScreen* {
      auto* details = new DriverDetailsScreen(driver);
      w.nav->pushPage(details);
      return waitUntil([&] { return !details->loading(); }) && testutil::answersHandled() ? details : nullptr;
    };
    DriverDetailsScreen* details = open();
    QVERIFY(details);
    auto* note = details->findChild<QWidget*>(QStringLiteral("driverUnknownNote"));
    QVERIFY(note && note->isVisibleTo(details));
    w.nav->pop();

    QVERIFY2(backend->storeTheHeldWrite(), "the switch did not reach the server once before the client gave up");
    details = open();
    QVERIFY(details);
    note = details->findChild<QWidget*>(QStringLiteral("driverUnknownNote"));
    QVERIFY(waitUntil([&] { return !note->isVisibleTo(details); }));
    QVERIFY(!kit::rowUnknown(page, 2));
  }

  // A delete stored late: the row stays marked; the natural second delete waits, and the first
  // stored meanwhile ends the wait: the record is gone, and nothing more goes.
  void deleteStoredLate() {
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    auto* page = screen->findChild<kit::ListPage*>();
    const QString name = QStringLiteral("ليث ناصر");  // id 3
    QVERIFY(backend->setFaults({QStringLiteral("DELETE /v1/store/drivers/3 hold")}));
    ApiClient::setTimeouts(kClientMs);
    click(buttonOfDriver(screen, name, QStringLiteral("deleteButton")));
    QVERIFY(answer(QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return kit::rowUnknown(page, 3) && !screen->loading(); }));
    QVERIFY(rowWithId(screen->rows(), 3));

    const int writes = backend->writesTo(QStringLiteral("DELETE /v1/store/drivers/3"));

    // Not stored yet: the second delete waits; the first stored meanwhile ends the wait.
    click(buttonOfDriver(screen, name, QStringLiteral("deleteButton")));
    QVERIFY(answer(QStringLiteral("تأكيد")));
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY(testutil::earlierWriteSeconds() > 0);
    QVERIFY2(backend->storeTheHeldWrite(), "the delete did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] { return !testutil::shownEarlierWritePanel(); }));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::goneNotice()); }));
    QVERIFY(waitUntil([&] { return !screen->loading() && !rowWithId(screen->rows(), 3); }));
    QVERIFY(!kit::rowUnknown(page, 3));
    QCOMPARE(backend->writesTo(QStringLiteral("DELETE /v1/store/drivers/3")), writes);
  }
};

KESTROVA_TEST(DeliveryLateWritesTest)
#include "delivery_late_tests.moc"
