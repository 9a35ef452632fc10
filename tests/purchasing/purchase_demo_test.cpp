// The purchase road against the demo backend: the list, a new invoice, and the invoice back in
// the list and in its details, with the stock it added.

#include "core/api_client.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/purchasing/pos_purchases_list_screen.h"
#include "features/purchasing/purchase_record.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write_panel.h"
#include "support/fake_barcode_scanner.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QCoro/QCoroTask>
#include <QLineEdit>

using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace {
// A new purchase entry opened from the list in `window`, one product scanned into its cart and 700
// paid; nullptr when a step did not happen.
PosPurchaseCreateScreen* newEntryWithACart(Navigator& window) {
  click(findButton(&window, "فاتورة جديدة"));
  PosPurchaseCreateScreen* entry = nullptr;
  if (!waitUntil([&] { return (entry = qobject_cast<PosPurchaseCreateScreen*>(window.top())) && !entry->state().loading; }) ||
      entry->state().config.products.size() < 7)
    return nullptr;
  click(findButton(&window, "Scan Barcode"));
  if (!waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); })) return nullptr;
  FakeBarcodeScanner::last()->captureText(entry->state().config.products[6].code);
  if (!waitUntil([&] { return entry->state().cart.lineCount() == 1; })) return nullptr;
  entry->paidField()->setText(QStringLiteral("700"));
  return entry;
}
// The purchases list in a window of its own, the camera scanner stood in; the faults, the held
// writes and the scanner end with it, whatever the test's outcome.
struct ListWindow {
  DemoBackend& backend;
  Navigator window;
  PosPurchasesListScreen* list = nullptr;
  explicit ListWindow(DemoBackend& b) : backend(b) {
    FakeBarcodeScanner::install();
    list = testutil::showPage(window, {1280, 860}, new PosPurchasesListScreen);
  }
  ~ListWindow() {
    backend.endFaults();
    FakeBarcodeScanner::uninstall();
  }
  bool loaded() { return waitUntil([this] { return int(list->rows().size()) > 0; }, 10000); }
};
}  // namespace

class PurchaseDemoTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void roadAgainstDemoBackend() {
    FakeBarcodeScanner::install();

    Navigator window;
    auto* list = testutil::showPage(window, {1280, 860}, new PosPurchasesListScreen);
    QVERIFY(waitUntil([&] { return int(list->rows().size()) > 0; }, 10000));
    QVERIFY(list->hasMore());

    click(findButton(&window, "فاتورة جديدة"));
    QVERIFY(waitUntil([&] { return qobject_cast<PosPurchaseCreateScreen*>(window.top()); }));
    auto* entry = qobject_cast<PosPurchaseCreateScreen*>(window.top());
    QVERIFY(waitUntil([&] { return !entry->state().loading; }, 10000));
    const PurchaseEntryState& s = entry->state();
    QVERIFY(s.config.products.size() > 100 && s.supplierId && s.paymentTypeId && s.invoiceNo);
    const QString invoiceNo = *s.invoiceNo;
    const SaleProductRow product = s.config.products[4];
    click(findButton(&window, "Scan Barcode"));
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->captureText(product.code);
    QVERIFY(waitUntil([&] { return s.cart.lineCount() == 1; }));
    entry->_editItem(0);
    QVERIFY(waitUntil([&] { return entry->lineSheet() && entry->lineSheet()->isVisible(); }));
    entry->lineSheet()->findChild<QLineEdit*>(QStringLiteral("رقم الدفعة (Batch)"))->setText(QStringLiteral("DEMO-B1"));
    entry->lineSheet()->findChild<QLineEdit*>(QStringLiteral("تاريخ الصلاحية (YYYY-MM-DD)"))->setText(QStringLiteral("2028-01-31"));
    click(findButton(entry->lineSheet(), "حفظ البيانات"));
    QVERIFY(waitUntil([&] { return !entry->lineSheet(); }));
    entry->paidField()->setText(QStringLiteral("1000"));
    const double total = s.totals().total;
    entry->saveButton()->click();  // below the fold of the second column
    QVERIFY(waitUntil([&] { return entry->resultDialog() && entry->resultDialog()->isVisible(); }, 10000));
    QVERIFY(total > 0);
    QVERIFY(testutil::hasText(entry->resultDialog(), QStringLiteral("الإجمالي: ")));
    QVERIFY(!testutil::hasText(entry->resultDialog(), QStringLiteral("الإجمالي: -")));
    QVERIFY(s.cart.isEmpty() && s.invoiceNo && *s.invoiceNo != invoiceNo);

    // Back in the list: the saved purchase makes it load again, and the new invoice comes first.
    window.pop();
    QVERIFY(waitUntil([&] { return window.top() == list; }));
    QVERIFY(waitUntil([&] { return testutil::hasText(&window, QStringLiteral("فاتورة #: ") + invoiceNo); }, 10000));
    const Json first = list->rows().front();
    const auto id = PurchaseRecord(first).id();
    QVERIFY(id);
    window.pushPage(new PosPurchaseDetailsScreen(*id));
    QVERIFY(waitUntil([&] { return testutil::hasText(&window, "Batch: DEMO-B1"); }, 10000));
    QVERIFY(testutil::hasText(&window, "Exp: 2028-01-31"));
    QVERIFY(testutil::hasText(&window, product.name));

    // The goods became a stock batch of the product.
    auto stockOf = [](qint64 id) -> QCoro::Task<QByteArray> {
      const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/stocks/") + QString::number(id));
      co_return r.ok() ? json::dump(r.body()) : QByteArray();
    };
    QVERIFY(QCoro::waitFor(stockOf(*product.id)).contains("\"batch_no\":\"DEMO-B1\""));
    FakeBarcodeScanner::uninstall();
  }

  // A purchase whose save went unanswered, left: a new entry of the same cart waits while the first
  // may still arrive ("إيقاف الانتظار" sends nothing and keeps the cart). The first stored during
  // the wait ends it at once, and the same cart is asked about,
  // naming the stored invoice, and "إرسال" stores a new one: the first number the server handed
  // out again (the first was not stored when the entry loaded) is held, so it goes under the next.
  void sameCartInANewEntryIsAskedFirst() {
    ListWindow shown(*backend);
    QVERIFY(shown.loaded());
    Navigator& window = shown.window;
    PosPurchasesListScreen* list = shown.list;
    const auto fill = [&window] { return newEntryWithACart(window); };
    const auto purchasesNumbered = [](const QString& number) {
      auto read = [](QString n) -> QCoro::Task<int> {
        QueryItems query;
        query.append({QStringLiteral("search"), n});
        auto asking = ApiClient::getClient()->get(QStringLiteral("/v1/store/pos/purchases"), query);
        const ApiResult r = co_await asking;
        int count = 0;
        const Json data = r.ok() ? json::at(r.body(), "data") : Json(nullptr);
        const Json rows = data.is_array() ? data : json::at(data, "data");
        for (const Json& row : rows) count += json::text(json::at(row, "invoiceNumber")) == n;
        co_return count;
      };
      return QCoro::waitFor(read(number));
    };

    const int writes = backend->writesTo(QStringLiteral("POST /v1/store/pos/purchases"));
    PosPurchaseCreateScreen* first = fill();
    QVERIFY(first);
    const QString held = first->state().invoiceNo.value_or(QString());
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/pos/purchases hold")}));
    // Long enough for a second entry to be filled while the first may still arrive.
    ApiClient::setTimeouts(3000);
    first->saveButton()->click();
    QVERIFY(waitUntil([&] { return entrySessionOf(first)->outcomeUnknown() && !entrySessionOf(first)->saving(); }, 10000));
    // The bound follows the client's time-out: a longer one from here keeps the first one that may
    // still arrive while a slow machine fills the second entry (the wait reads every 3 s).
    ApiClient::setTimeouts(6000);
    // Left, what went thrown away on screen: it may still arrive.
    click(first->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.top() == list; }));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/pos/purchases false")}));

    // The same cart again in a new entry (the server, which has not stored the first yet, may
    // give it the same number or the next): it waits while the first may still arrive, and
    // stopping sends nothing.
    PosPurchaseCreateScreen* second = fill();
    QVERIFY(second);
    QCOMPARE(second->state().invoiceNo.value_or(QString()), held);
    second->saveButton()->click();
    QVERIFY(testutil::stopWaiting(10000));
    QVERIFY(waitUntil([&] { return !entrySessionOf(second)->saving(); }));
    QCOMPARE(second->state().cart.lineCount(), 1);
    QCOMPARE(backend->writesTo(QStringLiteral("POST /v1/store/pos/purchases")), writes + 1);

    // Saved again: it waits, and the first stored meanwhile ends the wait; the question names it,
    // "إرسال" stores the new one.
    second->saveButton()->click();
    QVERIFY(testutil::waitEarlierWritePanel(10000));
    QVERIFY(backend->setFaults({}));
    QVERIFY(backend->release());
    QVERIFY(waitUntil([&] { return purchasesNumbered(held) == 1; }, 8000));
    QWidget* ask = testutil::waitConfirm(10000);
    QVERIFY(!testutil::shownEarlierWritePanel());
    QVERIFY(ask && testutil::hasText(ask, QStringLiteral("الفاتورة ") + held));
    QVERIFY(testutil::answerConfirm(kit::unknown::sendNew()));
    QVERIFY(waitUntil([&] { return second->resultDialog() && second->resultDialog()->isVisible(); }, 10000));
    QVERIFY(second->state().cart.isEmpty());
    const QString next = held.left(held.size() - 5) + QString::number(held.right(5).toInt() + 1).rightJustified(5, QLatin1Char('0'));
    QVERIFY(testutil::toastTexts().contains(QStringLiteral("الرقم %1 محجوز لفاتورة سابقة؛ تُحفظ هذه الفاتورة برقم %2").arg(held, next)));
    QCOMPARE(purchasesNumbered(held), 1);
    QCOMPARE(purchasesNumbered(next), 1);
    QCOMPARE(backend->writesTo(QStringLiteral("POST /v1/store/pos/purchases")), writes + 2);
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (!testutil::toastKinds()[i])
        QVERIFY2(testutil::toastTexts()[i].startsWith(QStringLiteral("لم يصل")) || testutil::toastTexts()[i].contains(QStringLiteral("timeout")),
                 qPrintable(testutil::toastTexts()[i]));
  }

  // A purchase the server never received is decided not stored at its bound; "إرسال مرة أخرى" sends
  // it again under the same number, and this time it is stored after the client gave up. "تحقق"
  // finds it: the older "not stored" does not hide it, the result shows its figures, and the
  // server holds it once.
  void resentAfterNotStoredIsFoundWithItsFigures() {
    ListWindow shown(*backend);
    QVERIFY(shown.loaded());
    Navigator& window = shown.window;
    PosPurchaseCreateScreen* entry = newEntryWithACart(window);
    QVERIFY(entry);
    const QString number = entry->state().invoiceNo.value_or(QString());
    EntrySession* session = entrySessionOf(entry);
    const auto noteSays = [entry](const QString& text) {
      auto* note = entry->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
      return note && note->isVisible() && note->text() == text;
    };
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/pos/purchases lost")}));
    ApiClient::setTimeouts(2000);
    entry->saveButton()->click();
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000));
    QVERIFY(waitUntil([&] { return noteSays(kit::unknown::checkNotStored()); }, kit::landingBoundMs() + 10000));

    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/pos/purchases hold")}));
    click(findButton(entry, kit::unknown::sendAgain()));
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving() && findButton(entry, kit::unknown::check()); }, 10000));
    QVERIFY(backend->storeTheHeldWrite());
    click(findButton(entry, kit::unknown::check()));
    QVERIFY(waitUntil([&] { return entry->resultDialog() && entry->resultDialog()->isVisible(); }, 10000));
    QVERIFY(testutil::hasText(entry->resultDialog(), QStringLiteral("الإجمالي: ")));
    QVERIFY(!testutil::hasText(entry->resultDialog(), QStringLiteral("الإجمالي: -")));
    QVERIFY(!testutil::hasText(entry->resultDialog(), QStringLiteral("الباقي: -")));
    int stored = 0;
    for (const Json& row : testutil::serverRows(QStringLiteral("/v1/store/pos/purchases"), {{QStringLiteral("search"), number}}))
      stored += json::text(json::at(row, "invoiceNumber")) == number;
    QCOMPARE(stored, 1);
  }
};

KESTROVA_TEST(PurchaseDemoTest)
#include "purchase_demo_test.moc"
