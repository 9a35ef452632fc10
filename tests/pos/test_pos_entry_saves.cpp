// The counter sale around a save: a percent discount's bounds, a sale left while it is out, a sale
// whose answer never came edited or left unchecked, and the number of a stored sale never sent
// again. What every entry does around a save is in tests/entry.

#include "core/api_client.h"
#include "core/entry/invoice_ledger.h"
#include "pos_fixture.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/unknown_outcome.h"
#include "support/held_save.h"
#include "ui/kit/write_road.h"
#include "support/test_main.h"
#include "ui/kit/fields.h"
#include "ui/ui_components.h"

#include <QLineEdit>
#include <QPushButton>

using namespace posfixture;
using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace possaves {
bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }

void typeInto(QLineEdit* e, const QString& text) {
  e->selectAll();
  e->insert(text);
}

// The reason marked under an amount field, "" when none.
QString markOf(Fixture& f, const QString& name) {
  for (auto* field : f.root()->findChildren<NumberField*>())
    if (field->edit()->objectName() == name) return field->error();
  return QStringLiteral("<no field>");
}

// The server hands out the next number, INV-0043, and the screen loads it; whether it shows.
bool loadNextNumber(Fixture& f) {
  Json config = saleConfig();
  config["invoice_no"] = "INV-0043";
  f.configAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", config}});
  f.screen->_loadConfig();
  return waitUntil([&] { return f.screen->state().invoiceNo == QStringLiteral("INV-0043"); });
}

ScriptedAnswer hanging() {
  ScriptedAnswer a;
  a.hang = true;
  return a;
}

bool addFirstProduct(Fixture& f) {
  f.screen->_changeQtyForProductCard(0, +1);  // a product without batches
  return waitUntil([&] { return f.screen->state().cart.lineCount() == 1; });
}

// A paid sale of one product whose save gets no answer within a short time-out: held as sent.
bool unansweredSale(Fixture& f) {
  ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
  if (!f.loaded() || !addFirstProduct(f)) return false;
  typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "10");
  f.saleAnswer = hanging();
  click(findButton(f.root(), "حفظ الفاتورة"));
  EntrySession* session = entrySessionOf(f.screen);
  return waitUntil([&] { return toastShown("حدث خطأ أثناء الحفظ: timeout") && session->outcomeUnknown() && !session->saving(); }, 10000) &&
         f.screen->state().saving;
}
}  // namespace possaves


class PosEntrySavesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  // A sale whose screen is being left (here the window closes while it is out) ends in a notice
  // with its number, not a result dialog over whatever comes next; then the window goes.
  void resultOfALeftSaleIsANotice() {
    Fixture f;
    QVERIFY(f.loaded());
    QVERIFY(possaves::addFirstProduct(f));
    possaves::typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "10");
    f.server.defer("POST", "/v1/store/pos/sales");
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.server.deferredCount() == 1; }));
    f.window->close();
    QVERIFY(f.window->isVisible());
    f.server.release(ScriptedAnswer::json(Json{{"status", true}, {"message", "ok"}, {"data", {{"sale_id", 9}}}}));
    QVERIFY(waitUntil([&] { return possaves::toastShown("تم حفظ الفاتورة رقم INV-0042 ✅"); }));
    QVERIFY(waitUntil([&] { return !f.window->isVisible(); }));
    for (QWidget* w : f.window->findChildren<QWidget*>(QStringLiteral("pos_result_dialog"))) QVERIFY(!w->isVisible());
  }

  // A percent above 100 is refused, not sent as 100; a full payment of a total with a half cent
  // leaves nothing due.
  void percentDiscountRefusedAboveAHundred() {
    Fixture f;
    QVERIFY(f.loaded());
    QVERIFY(possaves::addFirstProduct(f));  // 10.00
    auto* type = f.root()->findChild<QComboBox*>(QStringLiteral("نوع الخصم"));
    type->setCurrentIndex(1);
    Q_EMIT type->activated(1);
    possaves::typeInto(testutil::findField(f.root(), "الخصم"), "500");
    QCOMPARE(possaves::markOf(f, "الخصم"), QStringLiteral("أكبر قيمة مسموحة 100"));
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(possaves::toastShown(entryamount::markedText()));
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 0);
    // 0.05 % of 10 is half a cent: 0.01 off, and 9.99 is the total the full payment fills.
    possaves::typeInto(testutil::findField(f.root(), "الخصم"), "0.05");
    QCOMPARE(possaves::markOf(f, "الخصم"), QString());
    click(findButton(f.root(), "دفع كامل المبلغ"));
    QCOMPARE(testutil::findField(f.root(), "المبلغ المستلم")->text(), QStringLiteral("9.99"));
    QCOMPARE(f.screen->state().totals().due, 0.0);
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(f.server.waitFor("POST", "/v1/store/pos/sales"));
    const Json body = f.server.requestsTo("POST", "/v1/store/pos/sales").first().json();
    QCOMPARE(body["discountAmount"], Json(0.05));
    QCOMPARE(body["discount_type"], Json("percent"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; }));
  }

  // Not found while it may still arrive, the held sale stays held; once a read past its bound did
  // not find it, the user may go on editing. That number was proven not stored: the edited cart
  // goes under it again, with no question and nothing skipped.
  void editedAfterNotStoredGoesUnderItsOwnNumber() {
    Fixture f;
    QVERIFY(possaves::unansweredSale(f));
    f.server.onJson("GET", "/v1/store/pos/sales", Json{{"status", true}, {"data", Json::array()}});
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([] {
      for (const QString& t : testutil::toastTexts())
        if (testutil::mayStillArriveSaid(t)) return true;
      return false;
    }));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 1);
    QVERIFY(waitUntil([&] { return findButton(f.root(), kit::unknown::goOnEditing()) && findButton(f.root(), kit::unknown::goOnEditing())->isEnabled() && !entrySessionOf(f.screen)->saving(); },
                      kit::landingBoundMs() + 10000));
    click(findButton(f.root(), kit::unknown::goOnEditing()));
    QVERIFY(testutil::findField(f.root(), "المبلغ المستلم")->isEnabled());
    possaves::typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "20");
    f.saleAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", {{"sale_id", 10}}}});
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; }));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(!possaves::toastShown(QStringLiteral("الرقم INV-0042 محجوز لفاتورة سابقة؛ تُحفظ هذه الفاتورة برقم INV-0043")));
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 2);
    const Json body = f.server.requestsTo("POST", "/v1/store/pos/sales")[1].json();
    QCOMPARE(body["invoiceNumber"], Json("INV-0042"));
    QCOMPARE(body["receive_amount"], Json(20.0));
  }

  void uncheckableSaleStaysHeld() {
    Fixture f;
    QVERIFY(possaves::unansweredSale(f));
    f.server.onJson("GET", "/v1/store/pos/sales", Json{{"status", false}}, 500);
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([] { return possaves::toastShown(kit::unknown::checkFailed()); }));
    QVERIFY(waitUntil([&] { return !entrySessionOf(f.screen)->saving(); }));
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 1);
    QCOMPARE(f.screen->state().cart.lineCount(), 1);
    QVERIFY(entrySessionOf(f.screen)->outcomeUnknown() && f.screen->state().saving);
  }

  // After a stored sale, a failed reload leaves the used number on screen: it never goes again,
  // and the counter still sells: the next sale takes the next number, says so, and goes.
  void storedNumberNeverSentAgain() {
    Fixture f;
    QVERIFY(f.loaded());
    QVERIFY(possaves::addFirstProduct(f));
    possaves::typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "10");
    f.configAnswer = ScriptedAnswer::raw("down", 500);
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; }));
    QCOMPARE(f.screen->state().invoiceNo.value_or(QString()), QStringLiteral("INV-0042"));
    f.screen->resultDialog()->close();
    QVERIFY(possaves::addFirstProduct(f));
    possaves::typeInto(testutil::findField(f.root(), "المبلغ المستلم"), "10");
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.server.count("POST", "/v1/store/pos/sales") == 2; }));
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/pos/sales")[1].json()["invoiceNumber"], Json("INV-0043"));
    QVERIFY(possaves::toastShown(QStringLiteral("الرقم INV-0042 محجوز لفاتورة سابقة؛ تُحفظ هذه الفاتورة برقم INV-0043")));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; }));
  }
};

KESTROVA_TEST(PosEntrySavesTest)
#include "test_pos_entry_saves.moc"
