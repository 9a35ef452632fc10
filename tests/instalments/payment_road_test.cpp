// Instalment invoices through their real widgets against a loopback server: the list with its
// filters and paging, an invoice, one instalment with its pay sheet, and the reload after paying.

#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/instalments/installment_invoices_index_screen.h"
#include "features/instalments/installment_records.h"
#include "instalment_fixture.h"
#include "support/earlier_write_panel.h"
#include "support/test_main.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "core/api_client.h"
#include "ui/leave_guard.h"
#include "ui/load_stack.h"
#include "ui/tap_frame.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace instalfixture;
using testutil::waitUntil;

namespace {

Json listPage(int current, int last, int count, int firstId = 1) {
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) {
    rows.push_back(Json{{"id", firstId + i}, {"invoiceNumber", "INS-" + std::to_string(firstId + i)},
                        {"saleDate", "2025-01-0" + std::to_string(1 + i % 9)}, {"customer_name", "أحمد"},
                        {"totalAmount", 1500.0}, {"paidAmount", "500"}, {"dueAmount", 1000}});
  }
  Json answer{{"status", true}, {"data", rows}};
  if (current > 0) answer["pagination"] = Json{{"current_page", current}, {"last_page", last}};
  return answer;
}

Json invoice(double paid) {
  Json inv = Json::parse(R"({"invoiceNumber": "INS-1", "saleDate": "2025-01-01", "customer_name": "أحمد",
    "customer_phone": "0770", "subtotal": 1500, "vat_amount": 0, "discountAmount": "0", "totalAmount": 1500,
    "note": "   ", "items": [{"name": "ثلاجة", "code": "FR-1", "price": 1500, "qty": 1, "total": 1500}],
    "installments": [
      {"id": 7, "due_date": "2025-02-01", "amount": 500, "paid_amount": 500, "remaining": 0, "is_paid": 1.0},
      {"id": "8", "due_date": "2025-03-01", "amount": 500, "paid_amount": 0, "remaining": 500, "is_paid": "0"},
      {"id": 12.5, "due_date": "2025-04-01", "amount": 500, "remaining": 500, "is_paid": false}]})");
  inv["paidAmount"] = paid;
  inv["dueAmount"] = 1500 - paid;
  return envelopeOf(inv);
}

Json instalment(double remaining) {
  Json r = Json::parse(R"({"invoice": "INS-1", "saleDate": "2025-01-01", "customer": "أحمد", "customer_phone": "0770",
    "due_date": "2025-03-01", "amount": 500, "paid_amount": 0, "is_paid": 0,
    "sale_summary": {"totalAmount": 1500, "paidAmount": 500, "dueAmount": 1000}, "invoice_note": " ",
    "payments": [{"amount": "120.50", "paid_at": "2025-02-20 10:00", "note": "  "}]})");
  r["id"] = 8;
  r["remaining"] = remaining;
  return envelopeOf(r);
}

QList<TapFrame*> tapRows(QWidget* root, const QString& name) {
  QList<TapFrame*> out;
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (auto* t = dynamic_cast<TapFrame*>(w)) out << t;
  return out;
}

// Instalment 8's details pushed over `first`; nullptr when they do not load in time.
InstallmentDetailsScreen* pushInstalment(Fixture& f, QWidget* first) {
  f.window->replaceAll(first);
  auto* one = new InstallmentDetailsScreen(8);
  f.window->pushPage(one);
  return waitUntil([&] { return !one->loading(); }) ? one : nullptr;
}

// Opens the pay sheet of `one`; whether it shows.
bool openPaySheet(InstallmentDetailsScreen* one) {
  one->payButton()->click();
  return waitUntil([&] { return one->paySheet() && one->paySheet()->isVisible(); });
}

}  // namespace

class PaymentRoadTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void listDetailsPayAndReload() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/invoices", listPage(0, 0, 2));
    f.server.on("GET", "/v1/store/installments/invoices/1", ScriptedAnswer::json(invoice(500)));
    f.server.on("GET", "/v1/store/installments/invoices/1", ScriptedAnswer::json(invoice(750)));
    f.server.onJson("GET", "/v1/store/installments/8", instalment(500));
    f.server.onJson("POST", "/v1/store/installments/pay", Json{{"status", true}});
    auto* list = new InstallmentInvoicesIndexScreen;
    f.window->replaceAll(list);
    QVERIFY(waitUntil([&] { return list->list()->count() == 2; }));
    QVERIFY(!list->list()->hasMore());  // no pagination: one page
    QVERIFY(testutil::hasText(f.root(), QStringLiteral("الإجمالي: 1500.0 • مدفوع: 500 • متبقي: 1000")));

    tap(tapRows(f.root(), QStringLiteral("installment_invoice_card")).front());
    InstallmentInvoiceDetailsScreen* details = nullptr;
    QVERIFY(waitUntil([&] { return (details = qobject_cast<InstallmentInvoiceDetailsScreen*>(f.window->top())) && !details->loading(); }));
    QVERIFY(testutil::hasText(details, QStringLiteral("فاتورة: INS-1")));
    QVERIFY(!testutil::hasText(details, QStringLiteral("ملاحظة الفاتورة")));  // a note of blanks
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("invoice_due"))->text(), QStringLiteral("1000.00"));
    // 1.0 is paid; "0" and false are not.
    QCOMPARE(details->findChildren<QLabel*>(QStringLiteral("mark_paid")).size(), 1);
    QCOMPARE(details->findChildren<QLabel*>(QStringLiteral("mark_unpaid")).size(), 2);
    // An id that is not a whole number opens nothing.
    QList<TapFrame*> rows = tapRows(details, QStringLiteral("invoice_installment_row"));
    QCOMPARE(rows.size(), 3);
    tap(rows[2]);
    QVERIFY(toastShown(QStringLiteral("رقم القسط غير صحيح")));

    // The id sent as text opens instalment 8.
    tap(rows[1]);
    InstallmentDetailsScreen* one = nullptr;
    QVERIFY(waitUntil([&] { return (one = qobject_cast<InstallmentDetailsScreen*>(f.window->top())) && !one->loading(); }));
    one->setToday([] { return QDate(2025, 3, 2); });
    QCOMPARE(one->amountField()->text(), QStringLiteral("500.00"));
    QVERIFY(testutil::hasText(one, QStringLiteral("المبلغ: 120.50")));  // as sent
    QVERIFY(!testutil::hasText(one, QStringLiteral("ملاحظة:")));
    QVERIFY(openPaySheet(one));
    one->amountField()->setText(QStringLiteral("300"));
    one->noteField()->setPlainText(QStringLiteral("  دفعة نقدية "));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(f.server.waitFor("POST", "/v1/store/installments/pay"));
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/installments/pay").front().body,
             QByteArray(R"({"id":8,"amount":300.0,"note":"دفعة نقدية"})"));
    // Closed with true: the invoice loads again and shows the new amounts.
    QVERIFY(waitUntil([&] { return f.window->top() == details && f.server.count("GET", "/v1/store/installments/invoices/1") == 2; }));
    QVERIFY(waitUntil([&] { return !details->loading() && testutil::hasText(details, QStringLiteral("750.00")); }));
    QVERIFY(toastShown(QStringLiteral("تم الدفع ✅")));

    // Back in the list: the payment changed the invoice, so the list loads again.
    const int listLoads = f.server.count("GET", "/v1/store/installments/invoices");
    f.window->pop();
    QVERIFY(waitUntil([&] { return f.window->top() == list; }));
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/installments/invoices") == listLoads + 1; }));
  }

  void paySheetChecks() {
    Fixture f;
    // The load, the read just before the payment goes (what proves it is counted against), then a
    // load with nothing left.
    f.server.on("GET", "/v1/store/installments/8", ScriptedAnswer::json(instalment(250)));
    f.server.on("GET", "/v1/store/installments/8", ScriptedAnswer::json(instalment(250)));
    f.server.on("GET", "/v1/store/installments/8", ScriptedAnswer::json(instalment(0)));
    f.server.onJson("POST", "/v1/store/installments/pay", Json{{"status", false}, {"message", "المبلغ أكبر من المتبقي"}});
    auto* one = new InstallmentDetailsScreen(8);
    f.window->replaceAll(one);
    QVERIFY(waitUntil([&] { return !one->loading(); }));
    QCOMPARE(one->amountField()->text(), QStringLiteral("250.00"));
    // Letters or a negative amount: the sheet stays with the reason under the field, nothing is sent.
    one->payButton()->click();
    QVERIFY(waitUntil([&] { return one->paySheet(); }));
    for (const auto& [typed, reason] : {std::pair{"abc", "رقم غير صحيح"}, std::pair{"-50", "لا يقبل قيمة سالبة"}}) {
      one->amountField()->setText(QString::fromUtf8(typed));
      testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
      QCOMPARE(one->amountNumber()->error(), QString::fromUtf8(reason));
      QVERIFY(one->paySheet() && one->paySheet()->isVisible());
    }
    // Zero reads but pays nothing: the sheet closes and says so.
    one->amountField()->setText(QStringLiteral("٠"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("أدخل مبلغ صحيح")) && !one->paySheet(); }));
    QCOMPARE(f.server.count("POST", "/v1/store/installments/pay"), 0);
    // "كامل" restores the remaining amount; a refusal keeps the screen open; a blank note is null.
    one->payButton()->click();
    QVERIFY(waitUntil([&] { return one->paySheet(); }));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("كامل")));
    QCOMPARE(one->amountField()->text(), QStringLiteral("250.00"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("المبلغ أكبر من المتبقي")); }));
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/installments/pay").front().body,
             QByteArray(R"({"id":8,"amount":250.0,"note":null})"));
    QCOMPARE(f.window->top(), one);
    // Nothing left: no sheet.
    one->_load();
    QVERIFY(waitUntil([&] { return !one->loading() && f.server.count("GET", "/v1/store/installments/8") == 3; }));
    one->payButton()->click();
    QVERIFY(toastShown(QStringLiteral("لا يوجد مبلغ متبقي")));
    QVERIFY(!one->paySheet());
  }

  // The sheet opened again while a payment is out shows it running, and does not outlive it:
  // after a refusal it is usable again, after success it goes with the screen.
  void paySheetReopenedWhilePaying() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/8", instalment(250));
    f.server.defer("POST", "/v1/store/installments/pay");
    auto* first = new QWidget;
    InstallmentDetailsScreen* one = pushInstalment(f, first);
    QVERIFY(one);
    const auto confirm = [&] { return testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")); };

    QVERIFY(openPaySheet(one));
    testutil::click(confirm());
    QVERIFY(waitUntil([&] { return f.server.deferredCount() == 1 && !one->paySheet(); }));
    QVERIFY(openPaySheet(one));
    QVERIFY(!confirm()->isEnabled());  // one press, one payment
    f.server.release(ScriptedAnswer::json(Json{{"status", false}, {"message", "مرفوض"}}));
    QVERIFY(waitUntil([&] { return !one->paying(); }));
    QVERIFY(confirm()->isEnabled());
    QVERIFY(one->paySheet()->isVisible());

    testutil::click(confirm());
    QVERIFY(waitUntil([&] { return f.server.deferredCount() == 1 && !one->paySheet(); }));
    QVERIFY(openPaySheet(one));
    QPointer<BottomSheet> sheet = one->paySheet();
    f.server.release(ScriptedAnswer::json(Json{{"status", true}}));
    QVERIFY(waitUntil([&] { return f.window->top() == first; }));
    QVERIFY(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    QCOMPARE(f.server.count("POST", "/v1/store/installments/pay"), 2);
  }

  // A payment whose answer never came may be stored: the sheet shows it as it went, read-only.
  // Sent again while it may still arrive, it waits (stopping sends nothing); past its bound a read
  // that does not show it decides it was not stored, the user is told, and the same payment goes
  // again, unasked.
  void unansweredPaymentGoesAgainOnlyOnceItCanNoLongerArrive() {
    Fixture f;
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    f.server.onJson("GET", "/v1/store/installments/8", instalment(250));
    int posts = 0;
    f.server.onHandler("POST", "/v1/store/installments/pay", [&posts](const RecordedRequest&) {
      ScriptedAnswer a = ScriptedAnswer::json(Json{{"status", true}});
      a.hang = ++posts == 1;
      return a;
    });
    auto* first = new QWidget;
    InstallmentDetailsScreen* one = pushInstalment(f, first);
    QVERIFY(one);
    QVERIFY(openPaySheet(one));
    one->amountField()->setText(QStringLiteral("50"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return one->outcomeUnknown() && !one->paying(); }, 10000));
    QVERIFY(testutil::hasText(one, kit::unknown::note()));

    QVERIFY(openPaySheet(one));
    QVERIFY(one->amountField()->isReadOnly());
    QVERIFY(testutil::findButton(one->paySheet(), kit::unknown::check()));
    testutil::click(testutil::findButton(one->paySheet(), kit::unknown::sendAgain()));
    QVERIFY(testutil::stopWaiting());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.server.count("POST", "/v1/store/installments/pay"), 1);
    QVERIFY(one->outcomeUnknown());

    QVERIFY(waitUntil([&] { return !one->paySheet() || !one->paySheet()->isVisible(); }));
    QVERIFY(waitUntil([&] { return !one->paySheet(); }));
    QVERIFY(openPaySheet(one));
    QVERIFY(one->amountField()->text().startsWith(QStringLiteral("50")));  // held as it went
    testutil::click(testutil::findButton(one->paySheet(), kit::unknown::sendAgain()));
    QVERIFY(waitUntil([&] { return f.window->top() == first; }, kit::landingBoundMs() + 10000));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
    const auto sent = f.server.requestsTo("POST", "/v1/store/installments/pay");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].body, QByteArray(R"({"id":8,"amount":50.0,"note":null})"));
    QCOMPARE(sent[1].body, sent[0].body);
  }

  // A payment whose answer never came, and the read after it failed too: the instalment stays on
  // screen under a notice that it is not updated (no failure panel in its place), the payment is
  // held as it went, and leaving asks first.
  void unansweredPaymentWhoseReadFailedKeepsTheInstalment() {
    Fixture f;
    ApiClient::setTimeouts(2000);
    int reads = 0;
    // The load and the read just before the payment went are answered; every read after fails.
    f.server.onHandler("GET", "/v1/store/installments/8", [&reads](const RecordedRequest&) {
      return ++reads <= 2 ? ScriptedAnswer::json(instalment(250)) : ScriptedAnswer::json(Json{{"message", "down"}}, 500);
    });
    ScriptedAnswer hang = ScriptedAnswer::json(Json{{"status", true}});
    hang.hang = true;
    f.server.on("POST", "/v1/store/installments/pay", hang);
    auto* first = new QWidget;
    QPointer<InstallmentDetailsScreen> one = pushInstalment(f, first);
    QVERIFY(one);
    QVERIFY(openPaySheet(one));
    one->amountField()->setText(QStringLiteral("50"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return one->outcomeUnknown() && !one->paying(); }, 10000));
    QCOMPARE(reads, 3);
    QVERIFY(testutil::hasText(one, QStringLiteral("فاتورة: INS-1")));
    QVERIFY(testutil::hasText(one, QStringLiteral("البيانات المعروضة غير محدّثة")));
    QVERIFY(!one->findChild<LoadStack*>()->failed());
    QVERIFY(one->payButton()->isVisibleTo(one) && testutil::hasText(one, kit::unknown::note()));

    testutil::click(one->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QDialog* ask = testutil::waitConfirm();
    QVERIFY(ask && testutil::hasText(ask, kLeaveUnknownText));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.window->top(), one.data());
    QCOMPARE(f.server.count("POST", "/v1/store/installments/pay"), 1);
  }

  // A payment is counted against a read made just before it went: one of the same amount that
  // another till made after this screen loaded is no proof of it.
  void paymentProvenAgainstAReadJustBefore() {
    Fixture f;
    ApiClient::setTimeouts(2000);
    int reads = 0;
    f.server.onHandler("GET", "/v1/store/installments/8", [&reads](const RecordedRequest&) {
      Json r = instalment(250);
      if (++reads > 1) r["data"]["payments"].push_back(Json{{"amount", 50}, {"paid_at", "2025-02-21 09:00"}, {"note", nullptr}});
      return ScriptedAnswer::json(r);
    });
    ScriptedAnswer hang = ScriptedAnswer::json(Json{{"status", true}});
    hang.hang = true;
    f.server.on("POST", "/v1/store/installments/pay", hang);
    auto* first = new QWidget;
    InstallmentDetailsScreen* one = pushInstalment(f, first);
    QVERIFY(one);
    QVERIFY(openPaySheet(one));
    one->amountField()->setText(QStringLiteral("50"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return one->outcomeUnknown() && !one->paying(); }, 10000));
    QVERIFY(reads >= 3);  // the load, the read just before it went, the read after no answer
    QCOMPARE(f.window->top(), one);
    QVERIFY(kit::unknownAt(InstallmentDetailsScreen::paymentKeyOf(8)));
  }

  // A payment that did not go keeps what was typed, its note included: the sheet opens again with
  // the amount and the note, and the next "تأكيد" sends both.
  void paySheetKeepsTheNoteWhenNothingWent_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("the read before it failed twice") << "read";
    QTest::newRow("the server refused it") << "refused";
  }
  void paySheetKeepsTheNoteWhenNothingWent() {
    QFETCH(QString, why);
    Fixture f;
    auto failing = std::make_shared<bool>(false);
    f.server.onHandler("GET", "/v1/store/installments/8", [failing](const RecordedRequest&) {
      return *failing ? ScriptedAnswer::json(Json{{"message", "down"}}, 500) : ScriptedAnswer::json(instalment(250));
    });
    if (why == QLatin1String("refused")) f.server.onJson("POST", "/v1/store/installments/pay", Json{{"status", false}, {"message", "مرفوض"}}, 422);
    auto* first = new QWidget;
    InstallmentDetailsScreen* one = pushInstalment(f, first);
    QVERIFY(one);
    // The note's field goes with the sheet while it is open.
    const auto note = [one] {
      QWidget* in = one->paySheet() ? static_cast<QWidget*>(one->paySheet()) : one;
      return in->findChild<QPlainTextEdit*>(QStringLiteral("ملاحظة الدفع (اختياري)"));
    };
    QVERIFY(openPaySheet(one));
    one->amountField()->setText(QStringLiteral("50"));
    note()->setPlainText(QStringLiteral("دفعة نقدية"));
    *failing = why == QLatin1String("read");
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return !one->paying() && !one->paySheet(); }, 10000));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.server.count("POST", "/v1/store/installments/pay"), why == QLatin1String("read") ? 0 : 1);
    *failing = false;
    f.server.onJson("POST", "/v1/store/installments/pay", Json{{"status", true}});
    QVERIFY(openPaySheet(one));
    QCOMPARE(one->amountField()->text(), QStringLiteral("50"));
    QCOMPARE(note()->toPlainText(), QStringLiteral("دفعة نقدية"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("تأكيد")));
    QVERIFY(waitUntil([&] { return f.server.count("POST", "/v1/store/installments/pay") == (why == QLatin1String("read") ? 1 : 2); }, 10000));
    QCOMPARE(json::text(json::at(f.server.requestsTo("POST", "/v1/store/installments/pay").last().json(), "note")), QStringLiteral("دفعة نقدية"));
  }

  // The pay sheet asks before typed amounts go by Escape or its close button; "إلغاء" keeps them,
  // "تجاهل" drops them (the next sheet starts from the remaining amount); untouched, it just closes.
  void paySheetAsksBeforeTypedAmountsGo() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/8", instalment(250));
    auto* one = new InstallmentDetailsScreen(8);
    f.window->replaceAll(one);
    QVERIFY(waitUntil([&] { return !one->loading(); }));
    QVERIFY(openPaySheet(one));
    QTest::keyClick(one->amountField(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !one->paySheet(); }));
    QVERIFY(!testutil::visibleConfirm());

    QVERIFY(openPaySheet(one));
    one->amountField()->selectAll();
    QTest::keyClicks(one->amountField(), QStringLiteral("120"));
    QTest::keyClick(one->amountField(), Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(one->paySheet() && one->paySheet()->isVisible());
    QCOMPARE(one->amountField()->text(), QStringLiteral("120"));
    testutil::click(testutil::findButton(one->paySheet(), QStringLiteral("إغلاق")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return !one->paySheet(); }));
    QCOMPARE(one->amountField()->text(), QStringLiteral("250.00"));
    QCOMPARE(f.server.count("POST", "/v1/store/installments/pay"), 0);
  }

  void loadFailureTexts() {
    Fixture f;
    f.server.on("GET", "/v1/store/installments/9", ScriptedAnswer::json(Json{{"error", "boom"}}, 500));
    f.server.on("GET", "/v1/store/installments/9", ScriptedAnswer::json(Json{{"status", false}}));
    // A record without its id is no record either.
    f.server.on("GET", "/v1/store/installments/9", ScriptedAnswer::json(Json{{"status", true}, {"data", Json::object()}}));
    auto* one = new InstallmentDetailsScreen(9);
    f.window->replaceAll(one);
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("Server Error (500): boom")); }));
    one->_load();
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("فشل التحميل من السيرفر")); }));
    testutil::clearToasts();
    one->_load();
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("فشل التحميل من السيرفر")); }));
    // Nothing loaded: the failure panel, no invented unpaid record of zeros and no pay button.
    QVERIFY(!testutil::hasText(one, QStringLiteral("فاتورة: -")));
    QVERIFY(!testutil::hasText(one, QStringLiteral("غير مدفوع")));
    QVERIFY(!one->payButton()->isVisibleTo(one));
    QVERIFY(testutil::hasText(one, QStringLiteral("فشل التحميل من السيرفر")));
    QVERIFY(testutil::hasText(one, QStringLiteral("إعادة المحاولة")));
  }

  void status_data() {
    QTest::addColumn<QByteArray>("isPaid");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << QByteArray("1") << "2025-01-01" << "مدفوع";
    QTest::newRow("1.0") << QByteArray("1.0") << "2025-01-01" << "مدفوع";
    QTest::newRow("true") << QByteArray("true") << "2025-01-01" << "مدفوع";
    QTest::newRow("text 1") << QByteArray("\"1\"") << "2025-03-10" << "مدفوع";
    QTest::newRow("text 0 due before today") << QByteArray("\"0\"") << "2025-01-01" << "متأخر";
    QTest::newRow("yesterday") << QByteArray("0") << "2025-03-09" << "متأخر";
    QTest::newRow("yesterday late evening") << QByteArray("0") << "2025-03-09T23:59:00" << "متأخر";
    QTest::newRow("today") << QByteArray("0") << "2025-03-10" << "غير مدفوع";
    QTest::newRow("dash") << QByteArray("null") << "-" << "غير مدفوع";
    QTest::newRow("absent") << QByteArray("null") << "" << "غير مدفوع";
  }
  void status() {
    QFETCH(QByteArray, isPaid);
    QFETCH(QString, due);
    QFETCH(QString, expected);
    QCOMPARE(statusLabel(installmentStatus(json::parse(isPaid), due, QDate(2025, 3, 10))), expected);
  }

  void listFiltersWaitForThePause() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/invoices", listPage(1, 2, 10));
    auto* list = new InstallmentInvoicesIndexScreen;
    f.window->replaceAll(list);
    QVERIFY(waitUntil([&] { return list->list()->count() == 10; }));
    QVERIFY(list->list()->hasMore());
    f.server.clearRequests();
    for (const QString& t : {QStringLiteral("I"), QStringLiteral("IN"), QStringLiteral("INV")}) list->searchField()->setText(t);
    list->paymentField()->setText(QStringLiteral("   "));  // blanks: no filter
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/invoices", 1));
    testutil::pause(600);  // longer than the typing pause: a second search would have gone
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.server.count("GET", "/v1/store/installments/invoices"), 1);
    QCOMPARE(f.server.requests().front().rawQuery, QStringLiteral("page=1&search=INV"));

    // Dates, then "مسح": both fields empty, the date buttons back, page 1 without a filter.
    list->fromButton()->click();
    QDialog* dialog = nullptr;
    QVERIFY(waitUntil([&] { return (dialog = f.window->findChild<QDialog*>(QStringLiteral("date_picker_dialog"))); }));
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2025, 1, 5));
    dialog->accept();
    QVERIFY(waitUntil([&] { return list->fromButton()->text() == QStringLiteral("من: \u20662025-01-05\u2069"); }));
    list->paymentField()->setText(QStringLiteral(" نقد "));
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/invoices", 3));
    QCOMPARE(f.server.requests().last().query.queryItemValue(QStringLiteral("payment_type"), QUrl::FullyDecoded),
             QStringLiteral("نقد"));
    QCOMPARE(f.server.requests().last().query.queryItemValue(QStringLiteral("date_from")), QStringLiteral("2025-01-05"));
    f.server.clearRequests();
    testutil::click(testutil::findButton(f.root(), QStringLiteral("مسح")));
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/invoices", 1));
    testutil::pause(600);  // longer than the typing pause: a second search would have gone
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.server.count("GET", "/v1/store/installments/invoices"), 1);
    QCOMPARE(f.server.requests().front().rawQuery, QStringLiteral("page=1"));
    QCOMPARE(list->fromButton()->text(), QStringLiteral("من تاريخ"));
    QVERIFY(list->searchField()->text().isEmpty() && list->paymentField()->text().isEmpty());
  }

  void listFailureShowsRetry() {
    Fixture f;
    f.server.on("GET", "/v1/store/installments/invoices", ScriptedAnswer::json(Json{{"message", "x"}}, 500));
    f.server.on("GET", "/v1/store/installments/invoices", ScriptedAnswer::json(listPage(2, 2, 3)));
    auto* list = new InstallmentInvoicesIndexScreen;
    f.window->replaceAll(list);
    QVERIFY(waitUntil([&] { return testutil::hasText(f.root(), QStringLiteral("خطأ في الاتصال بالسيرفر")); }));
    testutil::click(testutil::findButton(f.root(), QStringLiteral("إعادة المحاولة")));
    QVERIFY(waitUntil([&] { return list->list()->count() == 3; }));
    QVERIFY(!list->list()->hasMore());  // current 2 of last 2
  }
};

KESTROVA_TEST(PaymentRoadTest)
#include "payment_road_test.moc"
