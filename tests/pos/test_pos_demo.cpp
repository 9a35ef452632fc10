// The road of one counter sale against the demo backend: the app and the backend agree on
// every key of the configuration, the batches, the saved sale and its record; and a sale whose
// answer never came, left at the counter, against the next sales.

#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/shared/pos_details_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "features/pos/pos_sales_index_screen.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/unknown_outcome.h"
#include "support/demo_backend_test.h"
#include "support/fake_barcode_scanner.h"
#include "support/fake_printer_link.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLineEdit>

using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace {
// How many sales the server holds under `number`.
int salesNumbered(const QString& number) {
  auto read = [](QString n) -> QCoro::Task<int> {
    QueryItems query;
    query.append({QStringLiteral("search"), n});
    const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/pos/sales"), query);
    int count = 0;
    if (!r.ok()) co_return -1;
    for (const Json& row : json::at(r.body(), "data")) count += json::text(json::at(row, "invoiceNumber")) == n;
    co_return count;
  };
  return QCoro::waitFor(read(number));
}

// A counter pushed over the window's first page, loaded; nullptr when it does not load in time.
PosSaleScreen* openCounter(Navigator& window) {
  auto* counter = new PosSaleScreen;
  window.pushPage(counter);
  return waitUntil([&] { return !counter->state().loading && counter->state().invoiceNo; }, 10000) ? counter : nullptr;
}

// One unit of a product without batches (the `nth` such with stock), paid in full.
bool sellOne(Navigator& window, PosSaleScreen* counter, int nth) {
  const PosSaleState& s = counter->state();
  for (int row = 0; row < int(s.shown.size()); ++row) {
    const SaleProductRow p = s.shownProduct(row);
    if (!p.id || *p.id % 3 != 0 || p.stock < 5 || nth-- > 0) continue;
    counter->_changeQtyForProductCard(row, +1);
    if (!waitUntil([&] { return s.cart.lineCount() == 1; })) return false;
    click(findButton(&window, "دفع كامل المبلغ"));
    return true;
  }
  return false;
}

// Saves the counter's sale while the demo backend holds it past the client's time-out; whether it
// ended held, its outcome unknown.
bool saveHeld(Navigator& window, PosSaleScreen* counter, DemoBackend* backend) {
  if (!backend->setFaults({QStringLiteral("POST /v1/store/pos/sales hold")})) return false;
  ApiClient::setTimeouts(1500);
  click(findButton(&window, "حفظ الفاتورة"));
  EntrySession* session = entrySessionOf(counter);
  if (!waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000)) return false;
  // The sale's bound follows the client's time-out: the usual one from here keeps the held sale
  // one that may still arrive while the test goes on, however slow the machine.
  ApiClient::setTimeouts(0);
  return true;
}

// Faults, held writes and the short client time-out end with the test, passed or not.
// The counter over a page of its own in `window`, one product in its cart, paid in full; nullptr
// when it did not load or sell.
PosSaleScreen* counterWithOneSold(Navigator& window) {
  testutil::showPage(window, {1280, 820}, new QWidget);
  PosSaleScreen* counter = openCounter(window);
  return counter && sellOne(window, counter, 0) ? counter : nullptr;
}

struct FaultsEnd {
  DemoBackend* backend;
  ~FaultsEnd() { backend->endFaults(); }
};
}  // namespace

class PosDemoBackendTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void roadAgainstDemoBackend() {
    Preferences::instance().setText(QStringLiteral("preferred_printer_mac"), QStringLiteral("00:11:22:33:44:55"));
    FakePrinterLink printer;
    FakeBarcodeScanner::install();

    Navigator window;
    auto* screen = testutil::showPage(window, {1280, 820}, new PosSaleScreen);
    QVERIFY(waitUntil([&] { return !screen->state().loading; }, 10000));
    const PosSaleState& s = screen->state();
    QVERIFY(s.config.products.size() > 100);
    QVERIFY(!s.config.customers.isEmpty() && !s.config.vats.isEmpty() && !s.config.drivers.isEmpty());
    QVERIFY(s.paymentTypeId.has_value());
    QVERIFY(s.invoiceNo.has_value());
    const QString firstInvoice = *s.invoiceNo;
    QCOMPARE(QDate::fromString(s.dateText, Qt::ISODate).isValid(), true);

    // A product with several batches, found by its printed code.
    int row = -1;
    for (size_t i = 0; i < s.config.products.size() && row < 0; ++i)
      if (s.config.products[i].id && *s.config.products[i].id % 3 == 2) row = int(i);
    QVERIFY(row >= 0);
    const SaleProductRow product = s.config.products[size_t(row)];
    click(findButton(&window, "Scan Barcode"));
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->captureText(product.code);
    QVERIFY(waitUntil([&] { return findButton(&window, "Batch No: "); }, 10000));
    click(findButton(&window, "Batch No: "));
    QVERIFY(waitUntil([&] { return s.cart.lineCount() == 1; }));
    QVERIFY(waitUntil([&] { return findButton(&window, "زيادة"); }));
    click(findButton(&window, "زيادة"));
    QLineEdit* discount = testutil::findField(&window, "الخصم");
    discount->selectAll();
    discount->insert(QStringLiteral("٢٥٠"));
    click(findButton(&window, "دفع كامل المبلغ"));
    const double total = s.totals().total;
    QVERIFY(total > 0);
    click(findButton(&window, "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return screen->resultDialog() && screen->resultDialog()->isVisible(); }, 10000));
    QVERIFY2(testutil::toastTexts().contains("تم الحفظ والطباعة ✅"), qPrintable(testutil::toastTexts().join(" | ")));
    QCOMPARE(printer.jobs.size(), 1);
    QVERIFY(printer.jobs[0].startsWith(QByteArray("\x1D\x76\x30\x00", 4)));
    QVERIFY(s.cart.isEmpty());
    QVERIFY(s.invoiceNo && *s.invoiceNo != firstInvoice);

    // The saved record reads back with what was sold.
    click(findButton(screen->resultDialog(), "فتح التفاصيل"));
    QVERIFY(waitUntil([&] { return qobject_cast<PosDetailsScreen*>(window.top()); }));
    auto* details = qobject_cast<PosDetailsScreen*>(window.top());
    QVERIFY(waitUntil([&] { return !details->loading() && details->data(); }, 10000));
    QVERIFY(testutil::hasText(details, "فاتورة #: " + firstInvoice));
    QVERIFY(testutil::hasText(details, product.name));
    QVERIFY(testutil::hasText(details, "الكمية: 2 × "));
    QVERIFY(testutil::hasText(details, "Batch: B-"));
    QVERIFY(testutil::hasText(details, "الخصم: 250.00"));
    QVERIFY(testutil::hasText(details, "الإجمالي النهائي: " + numtext::money2(total)));
    QVERIFY(testutil::hasText(details, "الباقي: 0.00"));
    FakeBarcodeScanner::uninstall();
  }

  // A sale held past the client's time-out, its counter left with "تجاهل"; the server stores it
  // late. The next customer buys the same: the save asks, naming the stored sale and its date, and
  // "إرسال" stores the new sale (two alike in a row are normal).
  void sameSaleAfterAHeldOneLandsIsAsked() {
    Navigator window;
    FaultsEnd restore{backend.get()};
    PosSaleScreen* first = counterWithOneSold(window);
    QVERIFY(first);
    const QString held = *first->state().invoiceNo;
    const QString day = first->state().dateText;
    QVERIFY(saveHeld(window, first, backend.get()));
    Navigator::leaveScreen(first);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.top() != first; }));
    QVERIFY2(backend->storeTheHeldWrite(), "the sale did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] { return salesNumbered(held) == 1; }));

    PosSaleScreen* second = openCounter(window);
    QVERIFY(second);
    const QString next = *second->state().invoiceNo;
    QVERIFY(next != held);
    QVERIFY(sellOne(window, second, 0));
    testutil::clearToasts();
    click(findButton(&window, "حفظ الفاتورة"));
    QWidget* ask = testutil::waitConfirm(10000);
    QVERIFY(ask && testutil::hasText(ask, QStringLiteral("الفاتورة %1، بتاريخ %2").arg(held, day)));
    QVERIFY(testutil::answerConfirm(kit::unknown::sendNew()));
    QVERIFY(waitUntil([&] { return second->resultDialog() && second->resultDialog()->isVisible(); }, 10000));
    QCOMPARE(salesNumbered(held), 1);
    QCOMPARE(salesNumbered(next), 1);
  }

  // A held sale stored late is found by the note's "تحقق" and shown as created. The next customer
  // buys the same: that sale goes at once like any second sale, with no question about the one
  // the user has just been shown.
  void heldSaleShownFoundIsNoQuestionForTheNext() {
    Navigator window;
    FaultsEnd restore{backend.get()};
    PosSaleScreen* counter = counterWithOneSold(window);
    QVERIFY(counter);
    const QString held = *counter->state().invoiceNo;
    QVERIFY(saveHeld(window, counter, backend.get()));
    QVERIFY2(backend->storeTheHeldWrite(), "the sale did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] { return salesNumbered(held) == 1; }));
    ApiClient::setTimeouts(0);

    click(findButton(&window, kit::unknown::check()));
    QVERIFY(waitUntil([&] { return counter->resultDialog() && counter->resultDialog()->isVisible(); }, 10000));
    QVERIFY(waitUntil([&] { return !counter->state().loading && counter->state().invoiceNo; }, 10000));
    const QString next = *counter->state().invoiceNo;
    QVERIFY(next != held);
    click(findButton(counter->resultDialog(), "إغلاق"));
    QVERIFY(waitUntil([&] { return !counter->resultDialog() || !counter->resultDialog()->isVisible(); }));

    QVERIFY(sellOne(window, counter, 0));
    click(findButton(&window, "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return testutil::visibleConfirm() || (counter->resultDialog() && counter->resultDialog()->isVisible()); }, 10000));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(salesNumbered(held), 1);
    QCOMPARE(salesNumbered(next), 1);
  }

  // The configuration hands out the number of a held sale again while that sale is not stored:
  // the next sale goes under the next free number, and says so. The sales list marks the held
  // sale until a load of it finds the sale stored. The server never holds two sales of one number.
  void heldNumberHandedOutAgainGoesUnderTheNext() {
    Navigator window;
    FaultsEnd restore{backend.get()};
    PosSaleScreen* first = counterWithOneSold(window);
    QVERIFY(first);
    const QString held = *first->state().invoiceNo;
    QVERIFY(saveHeld(window, first, backend.get()));
    Navigator::leaveScreen(first);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.top() != first; }));

    // Another customer, other goods: the server has not stored the first and hands out its number.
    PosSaleScreen* second = openCounter(window);
    QVERIFY(second);
    QCOMPARE(*second->state().invoiceNo, held);
    QVERIFY(sellOne(window, second, 1));
    QVERIFY(backend->setFaults({}));
    ApiClient::setTimeouts(0);
    testutil::clearToasts();
    click(findButton(&window, "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return second->resultDialog() && second->resultDialog()->isVisible(); }, 10000));
    QVERIFY(!testutil::visibleConfirm());
    const QString next = held.left(held.size() - 5) + QString::number(held.right(5).toInt() + 1).rightJustified(5, QLatin1Char('0'));
    QVERIFY2(testutil::toastTexts().contains(QStringLiteral("الرقم %1 محجوز لفاتورة سابقة؛ تُحفظ هذه الفاتورة برقم %2").arg(held, next)),
             qPrintable(testutil::toastTexts().join(" | ")));
    QCOMPARE(salesNumbered(next), 1);
    QCOMPARE(salesNumbered(held), 0);

    // The sales list marks the held sale; once it is stored, the list's load finds it.
    auto* list = new PosSalesIndexScreen;
    window.pushPage(list);
    QVERIFY(waitUntil([&] { return !list->loading(); }, 10000));
    QWidget* mark = list->findChild<QWidget*>(QStringLiteral("pos_sales_unknown_note"));
    QVERIFY(mark && mark->isVisibleTo(list));
    int released = 0;
    QVERIFY(backend->release(&released));
    QCOMPARE(released, 1);
    QVERIFY(waitUntil([&] { return salesNumbered(held) == 1; }));
    list->_loadSales(true);
    QVERIFY(waitUntil([&] { return !list->loading() && !mark->isVisibleTo(list); }, 10000));
    QCOMPARE(salesNumbered(held), 1);
    QCOMPARE(salesNumbered(next), 1);
  }

  // A sale the server never received: once a read past its bound proved it not stored, its number
  // is free again. Edited on, or left and the same cart rung up again on a new counter before its
  // bound (that one waits for the read), the sale goes under that number; the next sale goes under
  // the next. The server never holds two sales of one number, and the counter sells each time.
  void neverReceivedSaleKeepsEachNumberOnce_data() {
    QTest::addColumn<bool>("leftAndRungUpAgain");
    QTest::newRow("edited on after it was not stored") << false;
    QTest::newRow("left, the same cart rung up before its bound") << true;
  }
  void neverReceivedSaleKeepsEachNumberOnce() {
    QFETCH(bool, leftAndRungUpAgain);
    Navigator window;
    FaultsEnd restore{backend.get()};
    PosSaleScreen* counter = counterWithOneSold(window);
    QVERIFY(counter);
    const QString held = *counter->state().invoiceNo;
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/pos/sales lost")}));
    ApiClient::setTimeouts(1500);
    click(findButton(&window, "حفظ الفاتورة"));
    EntrySession* session = entrySessionOf(counter);
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000));
    QVERIFY(backend->setFaults({}));
    testutil::clearToasts();
    if (!leftAndRungUpAgain) {
      QAbstractButton* goOn = nullptr;
      QVERIFY(waitUntil([&] { return (goOn = findButton(counter, kit::unknown::goOnEditing())) && goOn->isEnabled(); },
                        kit::landingBoundMs() + 10000));
      click(goOn);
      QVERIFY(waitUntil([&] { return !session->held(); }));
    } else {
      Navigator::leaveScreen(counter);
      QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
      QVERIFY(waitUntil([&] { return window.top() != counter; }));
      counter = openCounter(window);
      QVERIFY(counter);
      QCOMPARE(*counter->state().invoiceNo, held);
      QVERIFY(sellOne(window, counter, 0));
    }
    click(findButton(&window, "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return counter->resultDialog() && counter->resultDialog()->isVisible(); }, kit::landingBoundMs() + 10000));
    // Not stored, so nothing to ask about and no number skipped.
    QCOMPARE(salesNumbered(held), 1);
    QVERIFY(!testutil::toastTexts().join(QLatin1Char('|')).contains(QStringLiteral("محجوز")));
    if (leftAndRungUpAgain) QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));

    // The next customer: the next number, and the counter sells.
    click(findButton(counter->resultDialog(), "إغلاق"));
    QVERIFY(waitUntil([&] { return !counter->state().loading && counter->state().invoiceNo && *counter->state().invoiceNo != held; }, 10000));
    const QString next = *counter->state().invoiceNo;
    QVERIFY(sellOne(window, counter, 1));
    click(findButton(&window, "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return counter->resultDialog() && counter->resultDialog()->isVisible(); }, 10000));
    QCOMPARE(salesNumbered(held), 1);
    QCOMPARE(salesNumbered(next), 1);
  }
};

KESTROVA_TEST(PosDemoBackendTest)
#include "test_pos_demo.moc"
