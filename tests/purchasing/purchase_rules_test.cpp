/*
 * Checks the purchase rules on plain values, with no screen or server. The entry tests turn JSON
 * into a `PurchaseEntryState`, change its cart and typed texts, then read back totals, save
 * blocker or request body. Typed amounts stay text in the state and are read as numbers when
 * totals or the body are worked out. Other tests give stored invoices to the record readers and
 * check the text they show. The last one compares two ways of reading the same configuration
 * answer.
 */
#include "support/product_answers.h"
#include "core/invoice_record.h"
#include "features/purchasing/purchase_entry.h"
#include "features/purchasing/purchase_record.h"
#include "support/test_main.h"

namespace {
Json product(const char* text) { return Json::parse(text); }

// The state does not start blank: `applyConfig` also fills in the invoice number, the date and a
// first supplier and payment type when the configuration has them.
PurchaseEntryState stateWith(const char* configJson) {
  PurchaseEntryState s;
  s.applyConfig(PurchaseConfig::fromData(Json::parse(configJson)));
  return s;
}

// One product at purchase price 100, VAT 15 % under id 4.
const char* kConfig = R"({
  "suppliers": [{"id": 30, "name": "مورد"}], "payment_types": [{"id": "2", "name": "نقد"}],
  "vats": [{"id": 4, "name": "ضريبة", "rate": "15"}],
  "products": [
    {"id": 1, "productName": "عصير", "productCode": "AB-77", "productPurchasePrice": 100,
     "productSalePrice": 120, "productWholeSalePrice": "110.5", "productDealerPrice": null},
    {"id": "2", "productName": "PEN Blue", "productCode": "x9", "category_id": 3, "productPurchasePrice": "7.25"},
    {"id": null, "productName": "بلا رقم", "productCode": "000"}],
  "invoice_no": " P-7 ", "today": "2024-05-01"})";
}  // namespace

class PurchaseRulesTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The cart is the same for all rows, two of the product at 100, so the subtotal is 200
  // throughout. With VAT id 4 the tax is 15 % of that, 30.
  void totals_data() {
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shipping");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<int>("vatId");  // 0: none
    // subtotal, vat, discount, shipping, total, due, change
    QTest::addColumn<QList<double>>("expected");
    using L = QList<double>;
    // The percentage is taken after VAT: 10 % of 230 is 23, which leaves 207.
    QTest::newRow("percent of subtotal plus VAT") << "10" << "percent" << "0" << "0" << 4 << L{200, 30, 23, 0, 207, 207, 0};
    // The total is 200 + 30 - 10 = 220. Paying 250 leaves nothing due and 30 in change; due and
    // change do not go below 0.
    QTest::newRow("flat, paid above total") << "10" << "flat" << "0" << "250" << 4 << L{200, 30, 10, 0, 220, 0, 30};
    // A flat discount may take the whole 230, VAT included. Shipping is added after it, so the
    // total is 20, and 10 paid leaves 10 due.
    QTest::newRow("flat discount of the subtotal with VAT") << "230" << "flat" << "20" << "10" << 4
                                                            << L{200, 30, 230, 20, 20, 10, 0};
    QTest::newRow("empty paid is 0") << "0" << "flat" << "0" << "" << 0 << L{200, 0, 0, 0, 200, 200, 0};
    // An id missing from the offered VATs counts as no VAT and is not an error.
    QTest::newRow("VAT id no longer offered") << "0" << "flat" << "0" << "0" << 99 << L{200, 0, 0, 0, 200, 200, 0};
    // 200 - 10 + 5.5 = 195.5, and 200 paid gives 4.5 back. The Arabic decimal separator is read
    // like a point.
    QTest::newRow("Arabic-Indic digits and blanks") << " ١٠ " << "flat" << "٥٫٥" << "٢٠٠" << 0
                                                    << L{200, 0, 10, 5.5, 195.5, 0, 4.5};
  }

  void totals() {
    QFETCH(QString, discount);
    QFETCH(QString, type);
    QFETCH(QString, shipping);
    QFETCH(QString, paid);
    QFETCH(int, vatId);
    QFETCH(QList<double>, expected);
    PurchaseEntryState s = stateWith(kConfig);
    s.cart.add(s.config.products[0]);
    s.cart.add(s.config.products[0]);
    s.discountText = discount;
    s.discountType = type;
    s.shippingText = shipping;
    s.paidText = paid;
    // 0 leaves `vatId` unset, which is a different case from an id that is not on offer.
    if (vatId) s.vatId = vatId;
    const InvoiceTotals t = s.totals();
    const QList<double> got{t.subtotal, t.vat, t.discount, t.shipping, t.total, t.due, t.change};
    // Compared as text with two decimals, so tiny floating-point differences do not fail a row.
    for (int i = 0; i < got.size(); ++i) QCOMPARE(numtext::money2(got[i]), numtext::money2(expected[i]));
  }

  // Walks one cart through adding, a refused edit, an accepted edit and removal. The steps build
  // on each other, so the quantities further down depend on the order.
  void cartLines() {
    PurchaseEntryState s = stateWith(kConfig);
    const SaleProductRow& juice = s.config.products[0];
    QVERIFY(s.cart.add(juice));
    QVERIFY(s.cart.add(juice));
    // A second tap on the same product raises the quantity of its line and adds no new one.
    QCOMPARE(s.cart.lineCount(), 1);
    QCOMPARE(PurchaseCartLine::number(s.cart.lines()[0], "qty"), 2.0);

    // Edited prices survive a further tap on the product.
    PurchaseLineEdit e = PurchaseLineEdit::of(s.cart.lines()[0]);
    // The edit texts come from the line's numbers, hence "100.0"; the dealer price was null in the
    // configuration and reads as 0.
    QCOMPARE(e.price, QStringLiteral("100.0"));
    QCOMPARE(e.wholeSalePrice, QStringLiteral("110.5"));
    QCOMPARE(e.dealerPrice, QStringLiteral("0.0"));
    e.price = QStringLiteral(" ٩٠ ");
    e.salesPrice = QStringLiteral("غير مقروء");
    e.batchNo = QStringLiteral("  B-1 ");
    e.expireDate = QStringLiteral(" 2027-01-31 ");
    // A price that does not read is refused and changes nothing of the line.
    QCOMPARE(e.priceReasons(), (std::array<QString, 4>{"", QStringLiteral("رقم غير صحيح"), "", ""}));
    // An edit is taken whole or not at all: the price 90 and the batch are valid, yet both are
    // dropped because the sales price does not read.
    s.cart.edit(0, e);
    QCOMPARE(PurchaseCartLine::number(s.cart.lines()[0], "price"), 100.0);
    QCOMPARE(PurchaseCartLine::text(s.cart.lines()[0], "batch_no"), QString());
    // These are refused, not guessed at: "12,5" could mean 12.5 or 125. The others are a negative,
    // an exponent, a third decimal and a number far too large.
    for (const char* refused : {"12,5", "12،5", "-1", "1e3", "0.001", "999999999999999999999999"}) {
      e.salesPrice = QString::fromUtf8(refused);
      QVERIFY2(!e.usable(), refused);
    }
    e.salesPrice = QStringLiteral("");  // an emptied price is 0
    // `e` still holds the price 90, the batch and the expiry from above, so this edit stores them
    // together, with the blanks around them trimmed.
    s.cart.edit(0, e);
    // The third tap must raise the quantity to 3 without bringing back the configured price of
    // 100.
    s.cart.add(juice);
    const Json& line = s.cart.lines()[0];
    QCOMPARE(PurchaseCartLine::number(line, "qty"), 3.0);
    QCOMPARE(PurchaseCartLine::number(line, "price"), 90.0);
    QCOMPARE(PurchaseCartLine::number(line, "sales_price"), 0.0);
    QCOMPARE(PurchaseCartLine::text(line, "batch_no"), QStringLiteral("B-1"));
    QCOMPARE(PurchaseCartLine::text(line, "expire_date"), QStringLiteral("2027-01-31"));

    // A product without an id never becomes a line; minus at 1 removes the line.
    QVERIFY(!s.cart.add(s.config.products[2]));
    QVERIFY(s.cart.add(s.config.products[1]));
    QCOMPARE(s.cart.lineCount(), 2);
    // The second line holds one piece, so taking one away removes the line instead of leaving it
    // at 0.
    s.cart.changeQty(1, -1);
    QCOMPARE(s.cart.lineCount(), 1);
    s.cart.changeQty(0, +1);
    QCOMPARE(PurchaseCartLine::number(s.cart.lines()[0], "qty"), 4.0);
    s.cart.removeItem(0);
    QVERIFY(s.cart.isEmpty());
  }

  void searchAndScan() {
    PurchaseEntryState s = stateWith(kConfig);
    // Lower-case "pen" finds "PEN Blue", so the name search ignores case.
    s.filterProducts(QStringLiteral("pen"));
    QCOMPARE(s.shown.size(), size_t(1));
    s.filterProducts(QStringLiteral("b-7"));  // the middle of a code, any case
    QCOMPARE(s.shown.size(), size_t(1));
    // A blank search shows all three products, the one without an id included, though it cannot be
    // added to the cart.
    s.filterProducts(QStringLiteral("   "));
    QCOMPARE(s.shown.size(), size_t(3));
    // Category and text must both match: the juice fits the text but has no category, so nothing
    // is shown.
    s.categoryId = 3;
    s.filterProducts(QStringLiteral("عصير"));
    QVERIFY(s.shown.empty());
    // The scan looks at every product, exactly as typed.
    const int scanned = findProductByBarcode(s.config.products, QStringLiteral("AB-77"));
    QVERIFY(scanned >= 0);
    QVERIFY(s.cart.add(s.config.products[size_t(scanned)]));
    // Unlike the search, a scan neither ignores case nor trims blanks; -1 means no product, so
    // check it before using it as an index.
    QCOMPARE(findProductByBarcode(s.config.products, QStringLiteral("ab-77")), -1);
    QCOMPARE(findProductByBarcode(s.config.products, QStringLiteral(" AB-77")), -1);
    QCOMPARE(s.cart.lineCount(), 1);
  }

  void configAndResets() {
    // The barest configuration: without supplier, number or day those fields stay empty, and
    // nothing is made up for them.
    PurchaseEntryState s = stateWith(R"({"products": [{"id": 1}]})");
    QVERIFY(!s.supplierId);
    QVERIFY(!s.invoiceNo);
    QCOMPARE(s.invoiceDate, QString());
    s.cart.add(s.config.products[0]);
    // The cart has a product, so the missing payment type is what holds the save back.
    QCOMPARE(*s.saveBlocker(), QStringLiteral("اختر طريقة الدفع"));

    s = stateWith(kConfig);
    QCOMPARE(*s.saveBlocker(), QStringLiteral("أضف منتجات أولاً"));
    // The configuration sends this id as the text "2", and it is read as a number.
    QCOMPARE(s.paymentTypeId, std::optional<qint64>(2));
    QCOMPARE(s.supplierId, std::optional<qint64>(30));
    s.cart.add(s.config.products[0]);
    // An empty blocker means the purchase may be saved.
    QVERIFY(!s.saveBlocker());
    s.discountType = QStringLiteral("percent");
    s.discountText = QStringLiteral("5");
    s.vatId = 4;
    s.note = QStringLiteral("x");
    // Clearing empties the cart, sets the discount back to "0" and drops the VAT, but keeps the
    // discount type. The reset after a save also returns the type to flat; the supplier is still
    // 30 after both.
    s.clearAll();
    QVERIFY(s.cart.isEmpty());
    QCOMPARE(s.discountType, QStringLiteral("percent"));
    QCOMPARE(s.discountText, QStringLiteral("0"));
    QVERIFY(!s.vatId);
    s.resetAfterSuccess();
    QCOMPARE(s.discountType, QStringLiteral("flat"));
    QCOMPARE(s.supplierId, std::optional<qint64>(30));
  }

  // The body as the server reads it, keys in their documented order.
  void goldenRequest() {
    PurchaseEntryState s = stateWith(kConfig);
    s.cart.add(s.config.products[0]);
    s.cart.add(s.config.products[0]);
    s.cart.add(s.config.products[1]);
    // Only the first line gets a batch and an expiry, so the body shows both forms: text here and
    // null on the second line.
    PurchaseLineEdit e = PurchaseLineEdit::of(s.cart.lines()[0]);
    e.batchNo = QStringLiteral("B-9");
    e.expireDate = QStringLiteral("2027-03-01");
    s.cart.edit(0, e);
    s.vatId = 4;
    s.discountText = QStringLiteral("10");
    s.discountType = QStringLiteral("percent");
    s.shippingText = QStringLiteral("12.5");
    s.paidText = QStringLiteral("100");
    s.note = QStringLiteral("  توريد  ");
    // Compared as text, so key order and number form count too. `discountAmount` carries the 10
    // that was typed, with `discount_type` saying it is a percentage, and not the amount worked
    // out from it. The number " P-7 " and the note go out trimmed.
    QCOMPARE(QString::fromUtf8(json::dump(PurchaseInvoiceRequest::build(s))),
             QStringLiteral(
                 R"({"invoiceNumber":"P-7","party_id":30,"receive_amount":100.0,"vat_id":4,"payment_type_id":2,)"
                 R"("discountAmount":10.0,"discount_type":"percent","shipping_charge":12.5,"purchaseDate":"2024-05-01",)"
                 R"("note":"توريد","items":[{"product_id":1,"qty":2.0,"price":100.0,"sales_price":120.0,)"
                 R"("whole_sale_price":110.5,"dealer_price":0.0,"batch_no":"B-9","expire_date":"2027-03-01"},)"
                 R"({"product_id":2,"qty":1.0,"price":7.25,"sales_price":0.0,"whole_sale_price":0.0,"dealer_price":0.0,)"
                 R"("batch_no":null,"expire_date":null}]})"));
  }

  void requestEdges_data() {
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("expected");  // receive_amount, discountAmount, purchaseDate
    // Nothing paid is sent as the integer 0, while an empty discount is 0.0.
    QTest::newRow("nothing paid") << "0" << "0" << "2024-05-01" << QByteArray(R"([0,0.0,"2024-05-01"])");
    QTest::newRow("empty paid and discount, no date") << "" << "" << "" << QByteArray(R"([0,0.0,null])");
    // The comma is taken as a thousands separator, so "1,250.50" is sent as 1250.5.
    QTest::newRow("thousands and cents as typed") << "1,250.50" << "12.5" << "" << QByteArray(R"([1250.5,12.5,null])");
    // The cart is worth 100, yet the full 9999 goes out; the amount is not cut to the total.
    QTest::newRow("paid above the total, sent in full") << "٩٩٩٩" << "0" << "" << QByteArray(R"([9999.0,0.0,null])");
  }

  void requestEdges() {
    QFETCH(QString, paid);
    QFETCH(QString, discount);
    QFETCH(QString, date);
    QFETCH(QByteArray, expected);
    PurchaseEntryState s = stateWith(kConfig);
    s.cart.add(s.config.products[0]);
    s.paidText = paid;
    s.discountText = discount;
    s.invoiceDate = date;
    const Json body = PurchaseInvoiceRequest::build(s);
    // The three values are dumped as one array because the text keeps 0 apart from 0.0.
    const Json got = Json::array({json::at(body, "receive_amount"), json::at(body, "discountAmount"), json::at(body, "purchaseDate")});
    QCOMPARE(json::dump(got), expected);
    // With no VAT chosen and no note written, both read as null and not as 0 or empty text.
    QVERIFY(json::at(body, "vat_id").is_null());
    QVERIFY(json::at(body, "note").is_null());
  }

  void isoDays() {
    // The year is padded to four digits and month and day to two, so 987 becomes "0987".
    QCOMPARE(isoDay(987, 3, 4), QStringLiteral("0987-03-04"));
    QCOMPARE(isoDay(2025, 12, 31), QStringLiteral("2025-12-31"));
  }

  void purchaseLines_data() {
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QStringList>("expected");  // name, code, qty, unit price, total, batch, expiry
    // Stands for an absent batch or expiry in the expected lists, apart from the "-" shown for a
    // missing name or code.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("purchase price wins") << QByteArray(R"({"name": "زيت", "code": "Z1", "qty": 2, "purchase_price": 12.5, "price": 15, "total": 25})")
                                         << QStringList{"زيت", "Z1", "2", "12.50", "25.00", none, none};
    // A null purchase price falls back to `price`. The missing total stays 0.00 and is not worked
    // out from 2.6 times 15.
    QTest::newRow("no purchase price: price") << QByteArray(R"({"purchase_price": null, "price": "15", "qty": "2.6"})")
                                              << QStringList{"-", "-", "2.6", "15.00", "0.00", none, none};
    // A batch of blanks counts as none, and a total that is not a number shows as 0.00.
    QTest::newRow("blank batch, real expiry") << QByteArray(R"({"batch_no": "  ", "expire_date": "2027-01-01", "total": "x"})")
                                              << QStringList{"-", "-", "0", "0.00", "0.00", none, "2027-01-01"};
    // An item of the wrong shape still gives a line of defaults, so one bad item does not stop an
    // invoice from being shown.
    QTest::newRow("not an object") << QByteArray("[1]") << QStringList{"-", "-", "0", "0.00", "0.00", none, none};
  }

  void purchaseLines() {
    QFETCH(QByteArray, item);
    QFETCH(QStringList, expected);
    const PurchaseRecord::Line l = PurchaseRecord::line(json::parse(item));
    const QString none = QStringLiteral("<none>");
    QCOMPARE((QStringList{l.name, l.code, l.qty, l.unitPrice, l.total, l.batchNo.value_or(none), l.expireDate.value_or(none)}),
             expected);
  }

  // Blank texts and missing keys both show as "-", and a number such as 77 is shown as text.
  // `saleDate` is there to prove that a purchase does not take its date from a sale's key.
  void purchaseHeader() {
    const Json r = json::parse(R"({"id": 5, "invoiceNumber": 77, "purchaseDate": " ", "supplier_name": "مورد",
      "saleDate": "not mine", "note": "   ", "dueAmount": "0.00", "totalAmount": "1500"})");
    const PurchaseRecord p(r);
    QCOMPARE(p.text(InvoiceField::InvoiceNumber), QStringLiteral("77"));
    QCOMPARE(p.text(InvoiceField::Date), QStringLiteral("-"));
    QCOMPARE(p.text(InvoiceField::PartyName), QStringLiteral("مورد"));
    QCOMPARE(p.text(InvoiceField::PartyPhone), QStringLiteral("-"));
    QCOMPARE(p.money(InvoiceField::TotalAmount), QStringLiteral("1500.00"));
    // The due amount "0.00" is text but is read as a number, so it does not count as owing.
    QVERIFY(!p.isOwing());
    QVERIFY(!p.note());
    QCOMPARE(p.id(), std::optional<qint64>(5));
    QVERIFY(PurchaseRecord(json::parse("{}")).isEmpty());
    // A stored invoice's id must be a JSON number; the text "5" gives no id, although the
    // configuration accepts ids sent as text.
    QVERIFY(!PurchaseRecord(json::parse(R"({"id": "5", "dueAmount": 0.01})")).id());
    QVERIFY(PurchaseRecord(json::parse(R"({"dueAmount": 0.01})")).isOwing());
  }

  // The kinds differ only in the date and party keys.
  void vocabularyVariants() {
    // The row holds keys of two kinds at once, so a kind that read the wrong key would return a
    // different value.
    const Json row = json::parse(R"({"date": "2024-01-02", "party_name": "أمل", "party_phone": "077",
                                     "customer_name": "x", "saleDate": "y"})");
    const InvoiceSummary report(row, InvoiceKind::Report);
    QCOMPARE(report.fallback(InvoiceField::Date), QStringLiteral("2024-01-02"));
    QCOMPARE(report.fallback(InvoiceField::PartyName), QStringLiteral("أمل"));
    QCOMPARE(InvoiceSummary(row, InvoiceKind::Sale).fallback(InvoiceField::PartyName), QStringLiteral("x"));
    // `fieldOf` goes the other way, from a key to its field, and a supplier key has no field in a
    // sale.
    QCOMPARE(InvoiceSummary::fieldOf("supplier_phone", InvoiceKind::Purchase), std::optional(InvoiceField::PartyPhone));
    QVERIFY(!InvoiceSummary::fieldOf("supplier_phone", InvoiceKind::Sale));
    QCOMPARE(InvoiceItemRow(json::parse(R"({"quantities": 3})")).quantity(), Json(3));
  }

  // The entry reads its products straight from the answer's bytes: the same configuration as
  // reading the decoded answer.
  void configFromBytesMatchesParsedAnswer_data() { productanswers::addRows(); }
  void configFromBytesMatchesParsedAnswer() {
    QFETCH(QByteArray, answer);
    ProductAnswer read = ProductAnswer::read(answer);
    const Json parsed = productanswers::decoded(answer);
    QCOMPARE(envelope::statusTrue(read.answer), envelope::statusTrue(parsed));
    // The products are moved out of `read` here, so nothing below may use them through it; `want`
    // finds its products inside the decoded data.
    const PurchaseConfig got = PurchaseConfig::fromData(read.data(), std::move(read.products));
    const PurchaseConfig want = PurchaseConfig::fromData(json::at(parsed, "data"));
    using namespace productanswers;
    // The lists are compared as text made by the shared helpers, one by one, so a failure shows
    // which list differs.
    QCOMPARE(rowsText(got.products), rowsText(want.products));
    QCOMPARE(lookupsText(got.suppliers), lookupsText(want.suppliers));
    QCOMPARE(lookupsText(got.paymentTypes), lookupsText(want.paymentTypes));
    QCOMPARE(lookupsText(got.vats), lookupsText(want.vats));
    QCOMPARE(lookupsText(got.categories), lookupsText(want.categories));
    QCOMPARE(lookupsText(got.brands), lookupsText(want.brands));
    QCOMPARE(got.invoiceNo, want.invoiceNo);
    QCOMPARE(got.today, want.today);
  }
};

KESTROVA_TEST(PurchaseRulesTest)
#include "purchase_rules_test.moc"
