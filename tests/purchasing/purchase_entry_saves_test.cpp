// The purchase entry around a save: bounded amounts, goods held while the invoice is out, an
// invoice whose answer never came, and a stored number never sent again.

#include "core/api_client.h"
#include "core/entry/invoice_ledger.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "purchase_fixture.h"
#include "support/test_main.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/fields.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QPushButton>

using namespace purchasefixture;
using testutil::waitUntil;

namespace purchasesaves {
const QString kPurchases = QStringLiteral("/v1/store/pos/purchases");

bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }

void press(QAbstractButton* b) {
  QVERIFY(b);
  b->click();
  QCoreApplication::processEvents();
}

ScriptedAnswer hanging() {
  ScriptedAnswer a;
  a.hang = true;
  return a;
}

PosPurchaseCreateScreen* openLoaded(Fixture& f) {
  auto* screen = new PosPurchaseCreateScreen;
  f.window->pushPage(screen);
  waitUntil([&] { return !screen->state().loading; });
  return screen;
}

const Json kSaved = Json::parse(R"({"status": true, "data": {"total": "100.00", "due": "100.00"}})");
}  // namespace purchasesaves


class PurchaseEntrySavesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  // A 500 % discount, a negative fee and payment are marked and nothing is sent; corrected, what
  // goes is what the fields show. Goods tapped while it is out are refused, not lost to the reset.
  void refusedAmountsAndGoodsHeldWhileSaving() {
    Fixture f;
    f.server.on("POST", purchasesaves::kPurchases, purchasesaves::hanging());
    QPointer<PosPurchaseCreateScreen> s = purchasesaves::openLoaded(f);
    s->_addToCart(s->state().shownProduct(0));  // 100
    s->discountTypeBox()->setCurrentIndex(1);
    Q_EMIT s->discountTypeBox()->activated(1);
    typeInto(s->discountField(), QStringLiteral("500"));
    typeInto(s->shippingField(), QStringLiteral("-20"));
    typeInto(s->paidField(), QStringLiteral("-7"));
    const auto markOf = [](QLineEdit* e) { return static_cast<NumberField*>(e->parentWidget())->error(); };
    QCOMPARE(markOf(s->discountField()), QStringLiteral("أكبر قيمة مسموحة 100"));
    QCOMPARE(markOf(s->shippingField()), QStringLiteral("لا يقبل قيمة سالبة"));
    QCOMPARE(markOf(s->paidField()), QStringLiteral("لا يقبل قيمة سالبة"));
    purchasesaves::press(s->saveButton());
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains(entryamount::markedText()); }));
    QCOMPARE(f.server.count("POST", purchasesaves::kPurchases), 0);
    typeInto(s->discountField(), QStringLiteral("100"));
    typeInto(s->shippingField(), QStringLiteral("12,5"));  // no number: a comma is no decimal point
    QCOMPARE(markOf(s->shippingField()), QStringLiteral("رقم غير صحيح"));
    typeInto(s->shippingField(), QStringLiteral("12.5"));
    typeInto(s->paidField(), QString());
    QVERIFY(testutil::hasText(f.root(), "الإجمالي المستحق: 12.50"));
    purchasesaves::press(s->saveButton());
    QVERIFY(f.server.waitFor("POST", purchasesaves::kPurchases));
    const Json body = f.server.requestsTo("POST", purchasesaves::kPurchases).first().json();
    QCOMPARE(body["discountAmount"], Json(100.0));
    QCOMPARE(body["shipping_charge"], Json(12.5));
    QCOMPARE(body["receive_amount"], Json(0));

    QVERIFY(!s->cancelButton()->isEnabled());
    QVERIFY(!s->discountField()->isEnabled());
    s->_addToCart(s->state().shownProduct(1));
    s->_changeQty(0, +1);
    s->_clearAll();
    QCOMPARE(s->state().cart.lineCount(), 1);
    QCOMPARE(s->state().cart.lines()[0]["qty"], Json(1.0));

    f.server.release(ScriptedAnswer::json(purchasesaves::kSaved));
    QVERIFY(waitUntil([&] { return s->resultDialog() && !s->state().saving; }));
    QVERIFY(s->discountField()->isEnabled());
  }

  void unansweredPurchaseIsLookedUpFirst_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored: not sent again") << true;
    QTest::newRow("not stored: sent again") << false;
  }
  void unansweredPurchaseIsLookedUpFirst() {
    QFETCH(bool, stored);
    Fixture f;
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    f.server.on("POST", purchasesaves::kPurchases, purchasesaves::hanging());
    QPointer<PosPurchaseCreateScreen> s = purchasesaves::openLoaded(f);
    s->_addToCart(s->state().shownProduct(0));
    purchasesaves::press(s->saveButton());
    QVERIFY(waitUntil([] { return purchasesaves::toastShown("timeout (HTTP: -)"); }, 10000));
    // Held as it went until the server is asked.
    QVERIFY(waitUntil([&] { return entrySessionOf(s)->outcomeUnknown() && !entrySessionOf(s)->saving(); }));
    QVERIFY(s->state().saving);
    s->_changeQty(0, +1);
    QCOMPARE(s->state().cart.lineCount(), 1);
    QCOMPARE(s->state().cart.lines()[0]["qty"], Json(1.0));

    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/pos/purchases/config", envelopeOf(config()));
    const Json row = {{"id", 5}, {"invoiceNumber", "PUR-0042"}, {"totalAmount", "100.00"}, {"dueAmount", "60.00"}};
    f.server.onJson("GET", purchasesaves::kPurchases, Json{{"status", true}, {"data", stored ? Json::array({row}) : Json::array()}});
    f.server.onJson("POST", purchasesaves::kPurchases, purchasesaves::kSaved);
    // The road looked the purchase up once already, when the answer did not come.
    const qsizetype looked = f.server.requestsTo("GET", purchasesaves::kPurchases).size();
    QCOMPARE(looked, 1);
    purchasesaves::press(s->saveButton());
    if (!stored) QVERIFY(testutil::answerConfirm(kit::unknown::sendAgain()));
    QVERIFY(waitUntil([&] { return s->resultDialog() && s->resultDialog()->isVisible(); }));
    const auto checks = f.server.requestsTo("GET", purchasesaves::kPurchases);
    QCOMPARE(checks.size(), looked + 1);
    QCOMPARE(checks.last().query.queryItemValue("search"), QStringLiteral("PUR-0042"));
    QCOMPARE(f.server.count("POST", purchasesaves::kPurchases), stored ? 1 : 2);
    QVERIFY(testutil::hasText(s->resultDialog(), stored ? "الباقي: 60.00" : "الباقي: 100.00"));
    QVERIFY(s->state().cart.isEmpty());
  }

  // Stored, then the reload failed: the number on screen is spent and never goes again.
  void storedNumberNeverSentAgain() {
    Fixture f;
    f.server.onJson("POST", purchasesaves::kPurchases, purchasesaves::kSaved);
    QPointer<PosPurchaseCreateScreen> s = purchasesaves::openLoaded(f);
    s->_addToCart(s->state().shownProduct(0));
    f.server.clearScripts();
    f.server.onJson("POST", purchasesaves::kPurchases, purchasesaves::kSaved);
    f.server.on("GET", "/v1/store/pos/purchases/config", ScriptedAnswer::raw("down", 500));
    purchasesaves::press(s->saveButton());
    QVERIFY(waitUntil([&] { return s->resultDialog() && !s->state().saving; }));
    s->resultDialog()->close();
    s->_addToCart(s->state().shownProduct(0));
    purchasesaves::press(s->saveButton());
    QVERIFY(waitUntil([] { return purchasesaves::toastShown(staleInvoiceNumberText()); }));
    QCOMPARE(f.server.count("POST", purchasesaves::kPurchases), 1);
  }
};

KESTROVA_TEST(PurchaseEntrySavesTest)
#include "purchase_entry_saves_test.moc"
