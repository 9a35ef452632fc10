// The instalment entry without widgets: the configuration's shape, the cart, the clamped totals,
// the choices kept across a reload, and the exact body that is posted.

#include "support/product_answers.h"
#include "features/instalments/installment_entry.h"
#include "instalment_fixture.h"
#include "support/test_main.h"

using namespace instalfixture;

namespace {

// An entry with the fixture's configuration applied at a fixed moment. The milliseconds matter:
// goldenBody expects this same moment as its saleDate. The optional is dereferenced unchecked, so
// the fixture's configuration must stay readable.
InstallmentEntryState loaded() {
  InstallmentEntryState s;
  s.applyConfig(*InstallmentConfig::fromAnswer(envelopeOf(config())), QDateTime(QDate(2025, 3, 14), QTime(9, 41, 7, 123)));
  return s;
}

}  // namespace

// The entry state is a plain value here, with no window or server: a test sets its fields as the
// screen would, then reads the totals, the schedule or the request body. Sums are compared as
// money text with two decimals, and bodies as whole JSON text.
class EntryRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void configShape_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("readable");
    // Missing data and null lists are accepted as empty, while a value of the wrong kind refuses
    // the whole configuration, even when it is one bad element inside a list.
    QTest::newRow("no data reads as empty") << QByteArray(R"({"status":true})") << true;
    QTest::newRow("data a list") << QByteArray(R"({"status":true,"data":[]})") << false;
    QTest::newRow("products not a list") << QByteArray(R"({"status":true,"data":{"products":{}}})") << false;
    QTest::newRow("a customer that is not a record") << QByteArray(R"({"status":true,"data":{"customers":[1]}})") << false;
    QTest::newRow("null lists are empty") << QByteArray(R"({"status":true,"data":{"vats":null,"invoice_no":12}})") << true;
  }
  void configShape() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, readable);
    const auto c = InstallmentConfig::fromAnswer(json::parse(answer));
    QCOMPARE(c.has_value(), readable);
    // The invoice number falls back to "-" when the answer has none, and the number 12 in the last
    // row must come out as the text "12".
    if (c) QVERIFY(c->invoiceNo == QLatin1String("-") || c->invoiceNo == QLatin1String("12"));
  }

  void cartLinesAreOneProductInOneStock() {
    InstallmentEntryState s = loaded();
    // Adding the same product from the same stock again raises the quantity of its line, here to
    // 2, instead of making a second line.
    s.cart.add(s.products[0]);
    s.cart.add(s.products[0]);
    QCOMPARE(s.cart.size(), 1);
    QCOMPARE(s.cart.rows()[0].qty, 2.0);
    // Two products without a stock id stay two lines.
    s.cart.add(s.products[2]);
    s.cart.add(s.products[3]);
    QCOMPARE(s.cart.size(), 3);
    QCOMPARE(s.cart.rows()[1].productName, QStringLiteral("مروحة"));
    QCOMPARE(s.cart.rows()[2].productName, QStringLiteral("مكواة"));
    // Minus stops at 0.01 and never removes; plus goes on from there.
    s.cart.minus(1);
    // One minus one would be 0, so the quantity is held at 0.01; the next plus then gives 1.01 and
    // not 1.
    QCOMPARE(s.cart.rows()[1].qty, 0.01);
    s.cart.minus(1);
    QCOMPARE(s.cart.rows()[1].qty, 0.01);
    s.cart.plus(1);
    QCOMPARE(s.cart.rows()[1].qty, 1.01);
    s.cart.remove(0);
    QCOMPARE(s.cart.size(), 2);
  }

  void totals_data() {
    QTest::addColumn<int>("vat");  // index into the VAT list, -1 for none
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shipping");
    QTest::addColumn<QString>("down");
    // A refused field counts as 0 in the sums, so the "refused" entry at the end is what tells it
    // from a real zero.
    QTest::addColumn<QStringList>("expected");  // subtotal vat discount shipping total paid due, "refused" when a field is
    // The percent discount is taken from the subtotal with VAT: 1000 + 150 = 1150, 10 percent of
    // it is 115, and 1150 - 115 leaves 1035.
    QTest::newRow("VAT 15, discount 10 percent") << 0 << "10" << "percent" << "0" << "0"
                                                 << QStringList{"1000.00", "150.00", "115.00", "0.00", "1035.00", "0.00", "1035.00"};
    // The limit for a flat discount is 1150, the subtotal with VAT. 5000 is above it, so no
    // discount is taken and the total stays 1150.
    QTest::newRow("discount above the subtotal with VAT is refused") << 0 << "5000" << "flat" << "0" << "0"
                                                                     << QStringList{"1000.00", "150.00", "0.00", "0.00", "1150.00", "0.00", "1150.00", "refused"};
    QTest::newRow("negative discount and shipping are refused") << -1 << "-50" << "flat" << "-100" << "0"
                                                                << QStringList{"1000.00", "0.00", "0.00", "0.00", "1000.00", "0.00", "1000.00", "refused"};
    // 1200 is more than the total of 1035, so nothing counts as paid and the whole 1035 stays due.
    QTest::newRow("down payment above the total is refused") << 0 << "10" << "percent" << "0" << "1200"
                                                             << QStringList{"1000.00", "150.00", "115.00", "0.00", "1035.00", "0.00", "1035.00", "refused"};
    // The Arabic digits read as 50 and 20: 1000 + 50 VAT - 50 discount + 20 shipping = 1020, and
    // 100 paid leaves 920.
    QTest::newRow("text rate, Arabic digits") << 1 << "٥٠" << "flat" << "٢٠" << "100"
                                              << QStringList{"1000.00", "50.00", "50.00", "20.00", "1020.00", "100.00", "920.00"};
  }
  void totals() {
    QFETCH(int, vat);
    QFETCH(QString, discount);
    QFETCH(QString, type);
    QFETCH(QString, shipping);
    QFETCH(QString, down);
    QFETCH(QStringList, expected);
    InstallmentEntryState s = loaded();
    s.cart.add(s.products[0]);
    if (vat >= 0) s.vat = s.vats[vat];
    s.discountText = discount;
    s.discountType = type;
    s.shippingText = shipping;
    s.downPaymentText = down;
    const InstallmentTotals t = s.totals();
    QStringList got;
    for (double v : {t.subtotal, t.vat, t.discount, t.shipping, t.total, t.paid, t.due}) got << numtext::money2(v);
    if (!t.usable()) got << QStringLiteral("refused");
    QCOMPARE(got, expected);
  }

  void reloadFindsChoicesAgainById() {
    InstallmentEntryState s = loaded();
    s.customer = s.customers[1];
    s.vat = s.vats[1];
    s.paymentType = s.paymentTypes[1];
    Json next = config("INS-0008");
    next["customers"][1]["phone"] = "0781";  // the same customer, a changed record
    // Dropping the first VAT moves the chosen one from index 1 to index 0, so a choice kept by
    // position would now be wrong or out of range. Finding id 5 below shows the match goes by id.
    next["vats"].erase(0);
    s.applyConfig(*InstallmentConfig::fromAnswer(envelopeOf(next)), QDateTime(QDate(2025, 3, 15), QTime(8, 0)));
    QVERIFY(s.customer && s.vat);
    QCOMPARE(s.customer->phone, QStringLiteral("0781"));
    QCOMPARE(*s.vat->id, qint64(5));
    QCOMPARE(s.paymentType->name, QStringLiteral("نقد"));  // the first payment type at each load
    QCOMPARE(s.invoiceNo, QStringLiteral("INS-0008"));
    // The first due date is set again at each load, 30 days after it: 15 March plus 30 days is 14
    // April, at the same time of day.
    QCOMPARE(s.settings.firstDueDate, QDateTime(QDate(2025, 4, 14), QTime(8, 0)));
    // A choice that left the list drops.
    next["customers"].erase(1);
    s.applyConfig(*InstallmentConfig::fromAnswer(envelopeOf(next)), QDateTime(QDate(2025, 3, 15), QTime(8, 0)));
    QVERIFY(!s.customer);
  }

  void saveChecksInOrder() {
    // This empty entry lacks a payment type and a customer too, yet the cart's message must come
    // first; each later step mends one fault to reach the next message.
    InstallmentEntryState s;
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 0));
    QCOMPARE(s.saveBlocker(now).value_or(""), QStringLiteral("أضف أصناف أولاً"));
    s = loaded();
    // Applying the configuration picks the first payment type by itself, so it has to be taken
    // away to reach this message.
    s.paymentType.reset();
    s.cart.add(s.products[0]);
    QCOMPARE(s.saveBlocker(now).value_or(""), QStringLiteral("اختر طريقة الدفع"));
    s.paymentType = s.paymentTypes[0];
    s.walkInName = QStringLiteral("   ");
    QCOMPARE(s.saveBlocker(now).value_or(""), QStringLiteral("اختر زبون أو اكتب اسم الزبون النقدي"));
    s.walkInName = QStringLiteral("سلمان");
    QVERIFY(s.rows.empty());
    // saveBlocker changes the entry: with no schedule yet, it builds one before it answers. The
    // rows are checked as empty just before, so the two found after can only come from this call.
    QVERIFY(!s.saveBlocker(now));
    QCOMPARE(s.rows.size(), size_t(2));  // generated on the way
  }

  // The exact text posted: key order, reals with a fraction, ids as the configuration gave them.
  void goldenBody() {
    InstallmentEntryState s = loaded();
    s.customer = s.customers[1];
    s.walkInName = QStringLiteral("typed before");  // not sent once a customer is chosen
    s.paymentType = s.paymentTypes[1];
    s.vat = s.vats[0];
    s.cart.add(s.products[0]);
    s.cart.add(s.products[1]);
    s.cart.plus(1);
    // The body sends the discount as it was typed, 10 with its type "percent", and not the
    // computed 172.615.
    s.discountText = QStringLiteral("10");
    s.discountType = QStringLiteral("percent");
    s.shippingText = QStringLiteral("5");
    s.downPaymentText = QStringLiteral("300");
    s.note = QStringLiteral("  ملاحظة  ");
    // 1258.54 over 3 is 419.5133, so the first two instalments are 419.51 and the last takes the
    // rest: 1258.54 - 839.02 = 419.52. The parts must add up to the financed sum exactly.
    s.settings.count = 3;
    s.settings.firstDueDate = QDateTime(QDate(2025, 4, 30), QTime(0, 0));
    s.rebuildSchedule(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    // subtotal 1501, VAT 225.15, discount 172.615, total 1558.535 (1558.54 shown), financed 1258.54
    const QByteArray expected =
        R"({"invoiceNumber":"INS-0007","party_id":"101","customer_name":null,"customer_phone":null,)"
        R"("receive_amount":300.0,"vat_id":4,"payment_type_id":"2","discountAmount":10.0,"discount_type":"percent",)"
        R"("shipping_charge":5.0,"saleDate":"2025-03-14T09:41:07.123","note":"ملاحظة",)"
        R"("items":[{"product_id":1,"stock_id":11,"qty":1.0,"price":1000.0,"purchase_price":800.0},)"
        R"({"product_id":2,"stock_id":12,"qty":2.0,"price":250.5,"purchase_price":null}],)"
        R"("installments":[{"due_date":"2025-04-30","amount":419.51},{"due_date":"2025-05-30","amount":419.51},)"
        R"({"due_date":"2025-06-30","amount":419.52}]})";
    // The bytes are compared whole, so a changed key order, 300 in place of 300.0, or an id turned
    // from text into a number fails the test.
    QCOMPARE(json::dump(InstallmentInvoiceRequest::build(s)), expected);
  }

  // No configuration is applied, so the body shows the defaults: "-" as invoice number, a null
  // sale date and stock id 0. A blank phone is sent as empty text, but an absent note as null.
  void walkInBodyWithoutSchedule() {
    InstallmentEntryState s;
    s.paymentType = LookupItem::from(Json{{"id", 1}, {"name", "نقد"}});
    s.cart.add(SaleProductRow::from(Json{{"id", 3}, {"productName", "مروحة"}, {"productSalePrice", 40}}));
    s.walkInName = QStringLiteral("  سلمان ");
    s.walkInPhone = QStringLiteral(" ");
    // The down payment equals the total of 40, so nothing is left to finance, the schedule stays
    // empty and the body has no "installments" key at all.
    s.downPaymentText = QStringLiteral("40");
    s.rebuildSchedule(QDateTime::currentDateTime());
    const Json body = InstallmentInvoiceRequest::build(s);
    QCOMPARE(json::dump(body),
             QByteArray(R"({"invoiceNumber":"-","party_id":null,"customer_name":"سلمان","customer_phone":"",)"
                        R"("receive_amount":40.0,"vat_id":null,"payment_type_id":1,"discountAmount":0.0,"discount_type":"flat",)"
                        R"("shipping_charge":0.0,"saleDate":null,"note":null,)"
                        R"("items":[{"product_id":3,"stock_id":0,"qty":1.0,"price":40.0,"purchase_price":null}]})"));
  }

  void clearFormKeepsTheScheduleSettings() {
    InstallmentEntryState s = loaded();
    s.cart.add(s.products[0]);
    s.customer = s.customers[0];
    s.vat = s.vats[0];
    s.settings.type = QStringLiteral("weekly");
    s.settings.count = 5;
    s.discountType = QStringLiteral("percent");
    // The schedule is built first so that clearForm has rows to drop. What belongs to this sale
    // goes, while the schedule's type and count stay for the next one.
    s.rebuildSchedule(QDateTime::currentDateTime());
    s.clearForm();
    QVERIFY(s.cart.isEmpty() && s.rows.empty() && !s.customer && !s.vat);
    QCOMPARE(s.discountType, QStringLiteral("flat"));
    QCOMPARE(s.settings.type, QStringLiteral("weekly"));
    QCOMPARE(s.settings.count, 5);
  }

  // The entry reads its products straight from the answer's bytes: the same configuration (or
  // the same refusal of its shape) as reading the decoded answer.
  void configFromBytesMatchesParsedAnswer_data() { productanswers::addRows(); }
  void configFromBytesMatchesParsedAnswer() {
    QFETCH(QByteArray, answer);
    ProductAnswer read = ProductAnswer::read(answer, InstallmentConfig::kReading);
    const Json parsed = productanswers::decoded(answer);
    // The status is compared before the next step, which moves the answer out of read.
    QCOMPARE(envelope::statusTrue(read.answer), envelope::statusTrue(parsed));
    const std::optional<InstallmentConfig> got = InstallmentConfig::fromAnswer(std::move(read));
    const std::optional<InstallmentConfig> want = InstallmentConfig::fromAnswer(parsed);
    QCOMPARE(got.has_value(), want.has_value());
    // Both readings refused the shape, which is a match; there is nothing to dereference below.
    if (!want) return;
    using namespace productanswers;
    QCOMPARE(rowsText(got->products), rowsText(want->products));
    // The sizes must match first, since the loop indexes both lists by the length of one.
    QCOMPARE(got->productTexts.size(), want->productTexts.size());
    for (size_t i = 0; i < want->productTexts.size(); ++i) {
      QCOMPARE(got->productTexts[i].stock, want->productTexts[i].stock);
      QCOMPARE(got->productTexts[i].price, want->productTexts[i].price);
    }
    QCOMPARE(lookupsText(got->customers), lookupsText(want->customers));
    QCOMPARE(lookupsText(got->paymentTypes), lookupsText(want->paymentTypes));
    QCOMPARE(lookupsText(got->vats), lookupsText(want->vats));
    QCOMPARE(got->invoiceNo, want->invoiceNo);
  }
};

KESTROVA_TEST(EntryRulesTest)
#include "entry_rules_test.moc"
