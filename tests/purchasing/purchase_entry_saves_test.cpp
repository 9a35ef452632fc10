// The purchase entry around a save: a stored number never sent again. What every entry does
// around a save (amounts, goods held, an answer that never came) is in tests/entry.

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

PosPurchaseCreateScreen* openLoaded(Fixture& f) {
  auto* screen = new PosPurchaseCreateScreen;
  f.window->pushPage(screen);
  testutil::held(waitUntil([&] { return !screen->state().loading; }));
  return screen;
}

const Json kSaved = Json::parse(R"({"status": true, "data": {"total": "100.00", "due": "100.00"}})");
}  // namespace purchasesaves


class PurchaseEntrySavesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  // Stored, then the reload failed: the number on screen is spent and never goes again; the next
  // purchase takes the next number and goes.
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
    QVERIFY(waitUntil([&] { return f.server.count("POST", purchasesaves::kPurchases) == 2; }));
    const QList<RecordedRequest> posts = f.server.requestsTo("POST", purchasesaves::kPurchases);
    QVERIFY(json::text(posts[1].json()["invoiceNumber"]) != json::text(posts[0].json()["invoiceNumber"]));
  }
};

KESTROVA_TEST(PurchaseEntrySavesTest)
#include "purchase_entry_saves_test.moc"
