// The instalment entry around a save: bounded amounts, the cart held while the invoice is out,
// and an invoice whose answer never came looked up before it goes again.

#include "core/api_client.h"
#include "features/instalments/create_installment_invoice_screen.h"
#include "instalment_fixture.h"
#include "support/test_main.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace instalfixture;
using testutil::waitUntil;

namespace instalsaves {
const QString kInvoices = QStringLiteral("/v1/store/installments/invoices");

// The request arrives and is counted, but gets no answer until the test calls release or the
// client's own timeout ends it.
ScriptedAnswer hanging() {
  ScriptedAnswer a;
  a.hang = true;
  return a;
}

// Replaces the whole text, because insert() deletes the selection first; an empty string therefore
// clears the field.
void typeInto(QLineEdit* e, const QString& text) {
  e->selectAll();
  e->insert(text);
}

// Loaded, with one iron (15.00) for a registered customer.
CreateInstallmentInvoiceScreen* openWithIron(Fixture& f) {
  auto* s = new CreateInstallmentInvoiceScreen;
  f.window->replaceAll(s);
  waitUntil([&] { return !s->state().loading; });
  // Row 3 is the fourth product of the fixture's config, priced 15, so the total starts at 15.00.
  s->_addProductToCart(s->picker()->shownProduct(3));
  s->customerBox()->setCurrentIndex(1);
  // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the signal is
  // sent by hand.
  Q_EMIT s->customerBox()->activated(1);
  return s;
}
}  // namespace instalsaves


class EntrySavesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A down payment above the total, a negative discount and fee are marked and nothing is sent;
  // corrected, what goes is what the fields show.
  void refusedAmountsAndCartHeldWhileSaving() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/config", envelopeOf(config()));
    f.server.on("POST", instalsaves::kInvoices, instalsaves::hanging());
    QPointer<CreateInstallmentInvoiceScreen> s = instalsaves::openWithIron(f);
    instalsaves::typeInto(s->discountField(), QStringLiteral("-5"));
    instalsaves::typeInto(s->shippingField(), QStringLiteral("-3"));
    instalsaves::typeInto(s->downPaymentField(), QStringLiteral("40"));
    s->saveButton()->click();
    QVERIFY(waitUntil([] { return toastShown(entryamount::markedText()); }));
    QCOMPARE(f.server.count("POST", instalsaves::kInvoices), 0);
    // Relies on each line edit being a direct child of its NumberField; the cast is unchecked, so
    // a wrapper widget between the two would break it.
    const auto markOf = [](QLineEdit* e) { return static_cast<NumberField*>(e->parentWidget())->error(); };
    QCOMPARE(markOf(s->discountField()), QStringLiteral("لا يقبل قيمة سالبة"));
    QCOMPARE(markOf(s->downPaymentField()), QStringLiteral("الدفعة المقدمة أكبر من الإجمالي"));
    instalsaves::typeInto(s->discountField(), QStringLiteral("0"));
    instalsaves::typeInto(s->shippingField(), QString());
    // Exactly the total of 15.00: the bound is inclusive, so a down payment equal to the total is
    // accepted.
    instalsaves::typeInto(s->downPaymentField(), QStringLiteral("15"));
    // Typing alone removes the mark, before the next save is pressed.
    QCOMPARE(markOf(s->downPaymentField()), QString());
    s->saveButton()->click();
    QVERIFY(f.server.waitFor("POST", instalsaves::kInvoices));
    const Json body = f.server.requestsTo("POST", instalsaves::kInvoices).first().json();
    QCOMPARE(body["receive_amount"], Json(15.0));
    QCOMPARE(body["discountAmount"], Json(0.0));
    // The shipping field was left empty, and an empty field goes out as 0.0.
    QCOMPARE(body["shipping_charge"], Json(0.0));
    // 15.00 less the 15.00 paid leaves nothing to spread, so the key is left out instead of sent
    // as an empty list.
    QVERIFY(!body.contains("installments"));

    QVERIFY(!s->discountField()->isEnabled());
    s->_addProductToCart(s->picker()->shownProduct(0));
    s->_removeCartRow(0);
    QCOMPARE(s->state().cart.size(), 1);

    f.server.release(ScriptedAnswer::json(Json{{"status", true}}));
    // The emptied cart is what tells success here; the end of saving alone would also fit a
    // refused save.
    QVERIFY(waitUntil([&] { return !s->state().saving && s->state().cart.isEmpty(); }));
    QVERIFY(s->discountField()->isEnabled());
  }

  // Runs the test below twice. The flag decides only what the lookup finds on the server, and with
  // it whether a second POST is due.
  void unansweredInvoiceIsLookedUpFirst_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored: not sent again") << true;
    QTest::newRow("not stored: sent again") << false;
  }
  void unansweredInvoiceIsLookedUpFirst() {
    QFETCH(bool, stored);
    Fixture f;
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    // INS-0007 is the number the form holds while the save is unanswered, and the one the lookup
    // must search for.
    f.server.onJson("GET", "/v1/store/installments/config", envelopeOf(config("INS-0007")));
    f.server.on("POST", instalsaves::kInvoices, instalsaves::hanging());
    QPointer<CreateInstallmentInvoiceScreen> s = instalsaves::openWithIron(f);
    instalsaves::typeInto(s->downPaymentField(), QStringLiteral("15"));
    s->saveButton()->click();
    // The 10 second wait has to outlast the 2 second client timeout that ends the hanging POST.
    QVERIFY(waitUntil([] { return toastShown(QStringLiteral("خطأ أثناء إنشاء الفاتورة")); }, 10000));
    // Two flags differ on purpose here: the session is no longer sending, while the screen's state
    // still counts as saving, which keeps the form held until the outcome is settled.
    QVERIFY(waitUntil([&] { return entrySessionOf(s)->outcomeUnknown() && !entrySessionOf(s)->saving(); }));
    QVERIFY(s->state().saving);
    QCOMPARE(s->state().cart.size(), 1);

    // Drops the hanging POST so that the next one is answered. The recorded requests stay, so
    // later counts still include the first attempt.
    f.server.clearScripts();
    // The new number can reach the form only through a load made after the save, which the check
    // on INS-0008 below depends on.
    f.server.onJson("GET", "/v1/store/installments/config", envelopeOf(config("INS-0008")));
    const Json row = {{"id", 3}, {"invoiceNumber", "INS-0007"}};
    f.server.onJson("GET", instalsaves::kInvoices, Json{{"status", true}, {"data", stored ? Json::array({row}) : Json::array()}});
    f.server.onJson("POST", instalsaves::kInvoices, Json{{"status", true}});
    // The road looked the invoice up once already, when the answer did not come.
    const qsizetype looked = f.server.requestsTo("GET", instalsaves::kInvoices).size();
    QCOMPARE(looked, 1);
    s->saveButton()->click();
    // Only when the lookup finds nothing does the screen ask before sending again; a found invoice
    // needs no question.
    if (!stored) QVERIFY(testutil::answerConfirm(kit::unknown::sendAgain()));
    // Both rows end in the same success message: an invoice found on the server counts as created.
    QVERIFY(waitUntil([] { return toastShown(QStringLiteral("تم إنشاء فاتورة التقسيط ✅")); }));
    const auto checks = f.server.requestsTo("GET", instalsaves::kInvoices);
    QCOMPARE(checks.size(), looked + 1);
    QCOMPARE(checks.last().query.queryItemValue("search"), QStringLiteral("INS-0007"));
    // The unanswered POST counts as one, so a stored invoice stays at 1 and a missing one reaches
    // 2.
    QCOMPARE(f.server.count("POST", instalsaves::kInvoices), stored ? 1 : 2);
    QVERIFY(waitUntil([&] { return s->state().invoiceNo == QStringLiteral("INS-0008"); }));
    QVERIFY(s->state().cart.isEmpty());
  }
};

KESTROVA_TEST(EntrySavesTest)
#include "entry_saves_test.moc"
