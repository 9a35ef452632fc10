// The counter sale's rules without widgets: filter, barcode, cart, totals, request body.

#include "core/entry/invoice_totals.h"
#include "core/entry/pos_cart.h"
#include "core/entry/pos_config.h"
#include "features/pos/pos_sale_state.h"
#include "features/pos/sale_invoice_request.h"
#include "support/test_main.h"

namespace {

// The wholesale price of 0 is there to trigger the price fallback, and with no purchase price
// given, a line made from this product alone reports 0 for it. A null category or brand means the
// product has none.
Json product(int id, const char* name, const char* code, Json category = nullptr, Json brand = nullptr) {
  return Json{{"id", id},           {"stock_id", nullptr},         {"productName", name},
              {"productCode", code}, {"category_id", category},     {"brand_id", brand},
              {"productSalePrice", 100}, {"productWholeSalePrice", 0}, {"productDealerPrice", 80},
              {"productStock", 3}};
}

// Gives one row per JSON entry in the same order, so positions in the JSON list can be used as
// indexes into the result.
std::vector<SaleProductRow> rows(const Json& list) {
  std::vector<SaleProductRow> out;
  for (const Json& p : list) out.push_back(SaleProductRow::from(p));
  return out;
}

// The filter returns indexes, not products, so they must be looked up in the very list that was
// filtered. Joining the names in order makes the expected text check the order as well as the
// choice.
QString names(const std::vector<SaleProductRow>& products, const std::vector<int>& shown) {
  QStringList out;
  for (int i : shown) out << products[size_t(i)].name;
  return out.join(',');
}

// Amounts are compared as text with two decimals, which keeps tiny floating-point differences out
// of the comparison.
QString money(double v) { return numtext::money2(v); }

// Goes through applyConfig like a real load, so the payment type, date, invoice number and shown
// products are set by the state's own rules and not by the test.
PosSaleState stateWithConfig(const Json& data) {
  PosSaleState s;
  s.applyConfig(PosConfig::fromData(data));
  return s;
}

// The two products differ on purpose: one has a stock id and a numeric price, the other a null
// stock id and its price as a string. The expected bodies in requestBodies are spelled out from
// these values, so a change here must be made there too.
const Json kSaleConfig = Json::parse(R"({
  "customers": [{"id": 7, "name": "علي", "phone": "0770"}],
  "payment_types": [{"id": 1, "name": "نقد"}, {"id": 2, "name": "بطاقة"}],
  "vats": [{"id": 4, "name": "ضريبة", "rate": 10}],
  "products": [
    {"id": 1, "stock_id": 11, "productName": "A", "productCode": "A1", "productSalePrice": 10},
    {"id": 2, "stock_id": null, "productName": "B", "productCode": "B1", "productSalePrice": "5"}
  ],
  "invoice_no": "INV-0009",
  "today": "2024-05-01"
})");

}  // namespace

// Each test builds its own cart, state or rows, so they can run in any order. A function ending in
// _data feeds the one of the same name, and the names and types in QFETCH must match its columns.
class PosRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void filter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("category");  // 0: none
    QTest::addColumn<int>("brand");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text shows all") << "" << 0 << 0 << "Apple,xabcx-name,Cola,Dates";
    // The text is trimmed and lower-cased to "abc", which both the lower-cased code "xabcx" and
    // the name contain.
    QTest::newRow("trimmed lower-case substring of code") << "  ABC " << 0 << 0 << "xabcx-name";
    QTest::newRow("name substring") << "col" << 0 << 0 << "Cola";
    QTest::newRow("category only") << "" << 3 << 0 << "Cola,Dates";
    QTest::newRow("category and brand") << "" << 3 << 9 << "Dates";
    // The conditions add up: category 3 leaves Cola and Dates, and of these Dates alone contains a
    // "d".
    QTest::newRow("category and text") << "d" << 3 << 0 << "Dates";
    QTest::newRow("no match") << "zzz" << 0 << 0 << "";
  }
  void filter() {
    QFETCH(QString, text);
    QFETCH(int, category);
    QFETCH(int, brand);
    QFETCH(QString, expected);
    const auto products = rows(Json::array({product(1, "Apple", "P-1", 2), product(2, "xabcx-name", "XABCX", 2),
                                            product(3, "Cola", "C-3", 3), product(4, "Dates", "D-4", 3, 9)}));
    // The columns use 0 for no choice, but the filter takes an empty optional for that; passing 0
    // on would ask for a category with id 0.
    std::optional<qint64> cat, br;
    if (category) cat = category;
    if (brand) br = brand;
    QCOMPARE(names(products, filterProducts(products, text, cat, br)), expected);
  }

  // The numeric code 4455 is read as the text "4455", so "45" finds it. The result is 1 because it
  // is a position in the list; the product's id is 2. An entry with neither name nor code still
  // shows when the text is empty.
  void filterMissingNameAndCode() {
    const auto products = rows(Json::parse(R"([{"id": 1}, {"id": 2, "productName": null, "productCode": 4455}])"));
    QCOMPARE(filterProducts(products, "45", {}, {}), std::vector<int>{1});
    QCOMPARE(filterProducts(products, "", {}, {}).size(), size_t(2));
  }

  // The expected number is a position in the product list, with -1 for not found. Unlike the text
  // filter, the barcode must match exactly, so case and spaces count.
  void barcode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << "ABC" << 1;
    QTest::newRow("case matters") << "abc" << -1;
    QTest::newRow("no trimming") << " ABC" << -1;
    // Positions 2 and 3 share this code, and the lower one is returned.
    QTest::newRow("first duplicate wins") << "DUP" << 2;
    // A missing code is held as empty text, so an empty scan equals it and finds position 0. A
    // caller that does not want this has to stop empty input before the lookup.
    QTest::newRow("empty code matches a product without one") << "" << 0;
  }
  void barcode() {
    QFETCH(QString, code);
    QFETCH(int, expected);
    const auto products = rows(Json::parse(
        R"([{"id": 1, "productName": "no code"}, {"id": 2, "productCode": "ABC"},
            {"id": 3, "productCode": "DUP"}, {"id": 4, "productCode": "DUP"}])"));
    QCOMPARE(findProductByBarcode(products, code), expected);
  }

  // The search text hides product B from the shown list, yet its barcode is still found, because
  // the lookup is given the full product list of the configuration and not the filtered one.
  void barcodeIgnoresFilter() {
    PosSaleState s = stateWithConfig(kSaleConfig);
    s.filterProducts("A");
    QCOMPARE(s.shown.size(), size_t(1));
    QCOMPARE(findProductByBarcode(s.config.products, "B1"), 1);
  }

  // The mode numbers are cast to PriceMode: 0 is sale, 1 wholesale and 2 dealer. Price and price
  // type are separate columns because a fallback may change one without the other.
  void priceModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withBatch");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("priceType");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("purchase");
    // Product and batch both: sale 100, wholesale 0, dealer 80; the batch's purchase price 60.
    QTest::newRow("wholesale 0 falls back, effective mode sale") << 1 << false << 100.0 << "sale" << "سعر بيع" << 0.0;
    // The price falls back from 0 to the sale price of 100 here too, but the line still says
    // wholesale. A plain product in the same case is relabelled as sale.
    QTest::newRow("batch keeps the chosen mode") << 1 << true << 100.0 << "wholesale" << "سعر جملة" << 60.0;
    QTest::newRow("dealer above 0") << 2 << false << 80.0 << "dealer" << "سعر تاجر" << 0.0;
    QTest::newRow("sale") << 0 << true << 100.0 << "sale" << "سعر بيع" << 60.0;
  }
  void priceModes() {
    QFETCH(int, mode);
    QFETCH(bool, withBatch);
    QFETCH(double, price);
    QFETCH(QString, priceType);
    QFETCH(QString, label);
    QFETCH(double, purchase);
    const SaleProductRow p = SaleProductRow::from(product(5, "P", "C"));
    // The sale price is a string on purpose: batch prices must be read leniently, whether they
    // come as text or as numbers.
    const Json batch = {{"id", 51}, {"productSalePrice", "100"}, {"productWholeSalePrice", 0},
                        {"productDealerPrice", 80}, {"productPurchasePrice", 60}};
    PosCart cart;
    if (withBatch)
      cart.addBatch(p, batch, PriceMode(mode));
    else
      cart.addProduct(p, PriceMode(mode));
    const Json& line = cart.lines().at(0);
    QCOMPARE(PosCart::linePrice(line), price);
    QCOMPARE(json::text(line["price_type"]), priceType);
    QCOMPARE(PosCart::priceTypeLabel(line), label);
    QCOMPARE(lenient::number(line["purchase_price"]), purchase);
    // For a batch line the batch's own id becomes the stock id; a plain line carries the
    // product's, which is null here. This pair of product id and stock id is what later decides
    // whether lines merge.
    QCOMPARE(line["stock_id"], withBatch ? Json(51) : Json(nullptr));
  }

  void cartMergesAndKeepsPrices() {
    const SaleProductRow p = SaleProductRow::from(product(5, "P", "C"));
    PosCart cart;
    cart.addProduct(p, PriceMode::Sale);
    cart.addProduct(p, PriceMode::Dealer);  // null stock id matches null: same line, old price
    QCOMPARE(cart.lineCount(), 1);
    QCOMPARE(PosCart::lineQty(cart.lines()[0]), 2.0);
    QCOMPARE(PosCart::linePrice(cart.lines()[0]), 100.0);

    // Stock id 51 differs from the null of the first line, so this opens a second line for the
    // same product, and adding the batch again raises that line to 2.
    const Json batch = {{"id", 51}, {"productSalePrice", 90}};
    cart.addBatch(p, batch, PriceMode::Sale);
    cart.addBatch(p, batch, PriceMode::Sale);
    QCOMPARE(cart.lineCount(), 2);
    QCOMPARE(PosCart::lineQty(cart.lines()[1]), 2.0);
    // The product's quantity is summed over its lines: 2 without a batch and 2 from batch 51 give
    // 4.
    QCOMPARE(cart.qtyForProduct(5), 4.0);
    QCOMPARE(cart.totalQty(), 4.0);
  }

  // The cart starts with batch 1 at 2, batch 2 at 1 and another product at 1. The minus on a
  // product card must take from that product's last line, even though the other product's line
  // stands last in the cart.
  void cardMinusLowersLastLine() {
    const SaleProductRow p = SaleProductRow::from(product(5, "P", "C"));
    const SaleProductRow other = SaleProductRow::from(product(6, "Q", "D"));
    PosCart cart;
    cart.addBatch(p, Json{{"id", 1}}, PriceMode::Sale);
    cart.addBatch(p, Json{{"id", 1}}, PriceMode::Sale);
    cart.addBatch(p, Json{{"id", 2}}, PriceMode::Sale);
    cart.addProduct(other, PriceMode::Sale);
    cart.lowerLastLineOf(5);  // batch 2 drops to 0 and leaves
    QCOMPARE(cart.lineCount(), 2);
    QCOMPARE(cart.lines()[0]["stock_id"], Json(1));
    cart.lowerLastLineOf(5);  // then batch 1 goes from 2 to 1
    QCOMPARE(cart.qtyForProduct(5), 1.0);
    cart.lowerLastLineOf(99);  // a product without lines is left alone
    QCOMPARE(cart.lineCount(), 2);
    // After the steps above, index 0 is batch 1 and index 1 the other product, whose quantity is
    // 1.
    cart.changeQty(1, -1);  // the row's "-" at quantity 1 removes the line
    QCOMPARE(cart.lineCount(), 1);
    cart.removeItem(0);
    QVERIFY(cart.isEmpty());
  }

  // In the worked example, 10 % VAT on 25.00 is 2.50, and the 10 % discount is taken from 27.50,
  // VAT included, which gives 2.75. With 3.00 shipping the total is 25.00 + 2.50 - 2.75 + 3.00 =
  // 27.75, so 30.00 received leaves 2.25 change.
  void totals_data() {
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("vatId");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("received");
    // subtotal vat discount shipping total received due change, then "refused" when a field is
    QTest::addColumn<QString>("expected");
    // Cart: 2 x 10 and 1 x 5; VAT id 4 is 10 %.
    QTest::newRow("worked example") << "10" << "percent" << 4 << "3" << "30"
                                    << "25.00 2.50 2.75 3.00 27.75 30.00 0.00 2.25";
    // A discount equal to the subtotal is still accepted and brings the total to exactly 0.00, so
    // nothing is due although nothing was received.
    QTest::newRow("flat discount of the whole subtotal") << "25" << "flat" << 0 << "0" << "0"
                                                         << "25.00 0.00 25.00 0.00 0.00 0.00 0.00 0.00";
    // A discount that is too large counts as 0 and is not cut down to 25: the total stays 25.00
    // and the inputs are reported as not usable.
    QTest::newRow("flat discount above the subtotal is refused") << "40" << "flat" << 0 << "0" << "0"
                                                                 << "25.00 0.00 0.00 0.00 25.00 0.00 25.00 0.00 refused";
    // An unknown VAT id counts as a rate of 0 and does not make the inputs unusable.
    QTest::newRow("vat id no longer listed") << "0" << "flat" << 99 << "0" << "0"
                                             << "25.00 0.00 0.00 0.00 25.00 0.00 25.00 0.00";
    // Both refused fields count as 0, while the fee " 5 " is trimmed and accepted, so 25.00 + 5.00
    // = 30.00 is due.
    QTest::newRow("garbage discount and negative payment are refused") << "abc" << "flat" << 0 << " 5 " << "-1"
                                                                       << "25.00 0.00 0.00 5.00 30.00 0.00 30.00 0.00 refused";
    // One refused field does not stop the rest from being worked out: the empty fee counts as 0,
    // and 30 received against 25.00 still gives 5.00 change.
    QTest::newRow("negative discount is refused") << "-5" << "percent" << 0 << "" << "30"
                                                  << "25.00 0.00 0.00 0.00 25.00 30.00 0.00 5.00 refused";
    // This is the boundary between owing and change, where both must be 0.00.
    QTest::newRow("received exactly the total") << "0" << "flat" << 0 << "0" << "25"
                                                << "25.00 0.00 0.00 0.00 25.00 25.00 0.00 0.00";
    // The fields mix two sets of eastern digits, and the received amount uses the Arabic decimal
    // separator. They read as 5, 2.5 and 22.5, and 25 - 5 + 2.5 = 22.50 is paid exactly.
    QTest::newRow("arabic-indic digits") << "٥" << "flat" << 0 << "۲.۵" << "٢٢٫٥"
                                         << "25.00 0.00 5.00 2.50 22.50 22.50 0.00 0.00";
  }
  void totals() {
    QFETCH(QString, discount);
    QFETCH(QString, type);
    QFETCH(int, vatId);
    QFETCH(QString, fee);
    QFETCH(QString, received);
    QFETCH(QString, expected);
    const auto products = rows(Json::array({product(1, "A", "a"), product(2, "B", "b")}));
    PosCart cart;
    // The batch prices of 10 and 5 take the place of the 100 that product() sets. Adding batch 1
    // twice merges into one line of 2, so the subtotal is 2 x 10 + 5 = 25.
    cart.addBatch(products[0], Json{{"id", 1}, {"productSalePrice", 10}}, PriceMode::Sale);
    cart.addBatch(products[0], Json{{"id", 1}, {"productSalePrice", 10}}, PriceMode::Sale);
    cart.addBatch(products[1], Json{{"id", 2}, {"productSalePrice", "5"}}, PriceMode::Sale);
    const QList<LookupItem> vats = {LookupItem::from(Json{{"id", 4}, {"name", "v"}, {"rate", 10}})};
    // The inputs hold pointers to the cart and the VAT list, so both must stay alive until
    // compute() has run. A VAT id of 0 in the row stands for no VAT.
    InvoiceInputs in{&cart, vatId ? std::optional<qint64>(vatId) : std::nullopt, &vats, discount, type, fee, received};
    const InvoiceTotals t = InvoiceTotals::compute(in);
    // The amounts and the refusal go into one string, so a mismatch shows the whole result at once
    // and a refused field cannot go unnoticed behind correct amounts.
    const QString got = QStringList{money(t.subtotal), money(t.vat), money(t.discount),
                                    money(t.shipping), money(t.total), money(t.paid),
                                    money(t.due), money(t.change)}
                            .join(' ') +
                        (t.usable() ? QString() : QStringLiteral(" refused"));
    QCOMPARE(got, expected);
  }

  // Shipping is charged even without lines: 0 + 5 = 5.00. The fields left unset must not get in
  // the way.
  void emptyCartWithFee() {
    PosCart cart;
    InvoiceInputs in;
    in.cart = &cart;
    in.shippingText = "5";
    QCOMPARE(money(InvoiceTotals::compute(in).total), QString("5.00"));
  }

  // Applying a configuration picks the first payment type and takes over its number and date. The
  // customer list gets a cash entry without an id in front, so one customer gives two entries.
  void configAndCustomers() {
    PosSaleState s = stateWithConfig(kSaleConfig);
    QCOMPARE(s.paymentTypeId, std::optional<qint64>(1));
    QCOMPARE(s.invoiceNo, std::optional<QString>("INV-0009"));
    QCOMPARE(s.dateText, QString("2024-05-01"));
    const QList<LookupItem> entries = s.customersWithCash();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].name, QString("زبون نقدي"));
    QVERIFY(!entries[0].id);

    s.setCustomerFromSelection(&entries[1]);
    QCOMPARE(s.partyId, std::optional<qint64>(7));
    QCOMPARE(s.customerName, QString("علي"));
    QCOMPARE(s.customerPhone, QString("0770"));
    // The picker index counts the cash entry at 0, so the first real customer is at 1.
    QCOMPARE(s.customerPickerIndex(), 1);
    s.setCustomerFromSelection(&entries[0]);  // walk-in keeps the texts
    QVERIFY(!s.partyId);
    QCOMPARE(s.customerName, QString("علي"));

    s.setCustomerFromSelection(&entries[1]);
    s.paymentTypeId = 2;
    // The reload brings neither customers nor payment types, number or date. The chosen party goes
    // but the customer texts stay; number and date become empty instead of keeping the old ones,
    // so INV-0009 does not linger.
    s.applyConfig(PosConfig::fromData(Json::parse(R"({"products": []})")));  // reload
    QVERIFY(!s.partyId);
    QCOMPARE(s.customerPickerIndex(), 0);
    QCOMPARE(s.customerName, QString("علي"));
    QCOMPARE(s.paymentTypeId, std::optional<qint64>(2));  // no payment types: earlier choice kept
    QCOMPARE(s.dateText, QString());
    QVERIFY(!s.invoiceNo);
  }

  // A wrong type costs no more than the value it sits in: a customer list that is text becomes
  // empty, "9x" gives no id, and the number 5 becomes the text "5". Product entries that are not
  // objects still take up a row, so 3 entries give 3 rows.
  void configSurvivesWrongTypes() {
    const PosConfig c = PosConfig::fromData(Json::parse(
        R"({"customers": "x", "vats": [{"id": "4", "rate": "7.5"}], "products": [1, null, {"id": "9x"}], "today": 5})"));
    QVERIFY(c.customers.isEmpty());
    QCOMPARE(c.vats.size(), 1);
    QCOMPARE(c.products.size(), size_t(3));
    QVERIFY(!c.products[2].id);
    QCOMPARE(c.today, QString("5"));
  }

  // The counter reads its configuration straight from the answer's bytes; whatever the answer
  // holds, that must give what reading the parsed answer gives.
  void configFromBytesMatchesParsedAnswer_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("usual") << QByteArray(R"({"status": true, "data": {"customers": [{"id": 7, "name": "علي", "phone": "0770"}],
      "payment_types": [{"id": 1, "name": "نقد"}], "vats": [{"id": 4, "rate": "7.5"}], "categories": [{"id": 2, "name": "ألبان"}],
      "products": [{"id": 1, "stock_id": 11, "productName": "حليب", "productCode": "AB12", "category_id": 2, "brand_id": null,
      "productSalePrice": 250, "productWholeSalePrice": 200.5, "productDealerPrice": "180.00", "productPurchasePrice": 150,
      "productStock": 4, "photo": "/pictures/1.png"}], "invoice_no": "INV-0009", "today": "2024-05-01"}})") << true;
    // These rows carry no expected values. Whatever the parsed reading makes of an odd type is the
    // right answer, and the reading from bytes has to agree with it.
    QTest::newRow("odd types") << QByteArray(R"({"status": true, "data": {"products": [
      {"productCode": 6210001, "id": 7.9, "productName": 12.0, "category_id": "3", "brand_id": -2, "productSalePrice": "1,5",
       "productStock": true, "photo": 5, "stock_id": "S-1"},
      {"id": "9x", "productName": {"ar": "س"}, "productCode": [1, 2], "productDealerPrice": 1e3},
      1, null, "x", [], {}], "invoice_no": 42, "today": 5, "customers": "x", "vats": [1, {"id": "4"}]}})") << true;
    // The last of several equal keys wins: the answer is accepted because the later status is
    // true, and the products and their fields must follow the same rule.
    QTest::newRow("repeated keys") << QByteArray(R"({"status": false, "status": true, "data": {"products": [],
      "products": [{"id": 1, "productName": "أول", "productName": "ثان", "id": 2, "photo": "a", "photo": null}]}})") << true;
    // The status comes after the data here, so the products have been passed before it is known
    // whether the answer is accepted.
    QTest::newRow("keys in another order") << QByteArray(R"({"data": {"products": [
      {"photo": "p", "productStock": 2, "id": 3, "productName": "B"}, {"id": 4, "productName": "C", "productCode": "c"}]},
      "status": true})") << true;
    // The stock does not fit a 64-bit integer, so both readings must turn it into the same
    // floating-point value.
    QTest::newRow("number beyond 64 bits") << QByteArray(R"({"status": true, "data": {"products": [
      {"id": 1, "productName": "A", "productStock": 123456789012345678901234567890}]}})") << true;
    // The id is also compared as dumped JSON, so a reading that turned -0 into another kind of
    // number would show up.
    QTest::newRow("negative zero") << QByteArray(R"({"status": true, "data": {"products": [{"id": -0, "productName": "A"}]}})") << true;
    QTest::newRow("no data") << QByteArray(R"({"status": true})") << true;
    // Acceptance depends on the status alone; missing or misshapen data still gives a
    // configuration, the same one fromData makes of it.
    QTest::newRow("data not an object") << QByteArray(R"({"status": true, "data": [1, 2]})") << true;
    QTest::newRow("status false") << QByteArray(R"({"status": false, "data": {"products": [{"id": 1}]}})") << false;
    QTest::newRow("status 1") << QByteArray(R"({"status": 1, "data": {}})") << false;
    QTest::newRow("not an object") << QByteArray(R"([true])") << false;
    // Bytes that are not JSON must give an empty result and not an exception, and the same goes
    // for an empty answer below.
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void configFromBytesMatchesParsedAnswer() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    const std::optional<PosConfig> got = PosConfig::fromAnswer(answer);
    QCOMPARE(got.has_value(), accepted);
    // A refused answer has no configuration to compare, so the check of acceptance above is the
    // whole test for it.
    if (!got) return;
    const Json parsed = json::parse(answer);
    const PosConfig want = PosConfig::fromData(json::at(parsed, "data"));
    // An absent id is written as -1, and the dumped raw entry at the end keeps it apart from a
    // real -1.
    const auto lookups = [](const QList<LookupItem>& items) {
      QStringList out;
      for (const LookupItem& i : items)
        out << QString("%1|%2|%3|%4|%5").arg(i.id.value_or(-1)).arg(i.name).arg(i.rate).arg(i.phone, json::dump(i.raw));
      return out;
    };
    QCOMPARE(lookups(got->customers), lookups(want.customers));
    QCOMPARE(lookups(got->paymentTypes), lookups(want.paymentTypes));
    QCOMPARE(lookups(got->vats), lookups(want.vats));
    QCOMPARE(lookups(got->categories), lookups(want.categories));
    QCOMPARE(got->invoiceNo, want.invoiceNo);
    QCOMPARE(got->today, want.today);
    // The sizes are compared first because the loop runs over the wanted rows and uses the same
    // index on the read ones.
    QCOMPARE(got->products.size(), want.products.size());
    for (size_t i = 0; i < want.products.size(); ++i) {
      const SaleProductRow& g = got->products[i];
      const SaleProductRow& w = want.products[i];
      const auto row = [](const SaleProductRow& r) {
        return QStringList{QString::number(r.id.value_or(-1)), r.name, r.code, r.nameLower, r.codeLower,
                           QString::number(r.categoryId.value_or(-1)), QString::number(r.brandId.value_or(-1)),
                           QString::number(r.salePrice), QString::number(r.wholesalePrice), QString::number(r.dealerPrice),
                           QString::number(r.purchasePrice), QString::number(r.stock), r.photo,
                           // the values a cart line sends back, types included
                           json::dump(r.idValue()), json::dump(r.stockId()), json::dump(r.nameValue())};
      };
      QCOMPARE(row(g), row(w));
    }
  }

  // The one product costs 100, so the received text decides what is due: 99.99 leaves 0.01. That
  // is enough to block a walk-in but not a chosen party. An empty expected text means the sale may
  // be saved.
  void saveBlockers_data() {
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<bool>("withPayment");
    QTest::addColumn<bool>("withParty");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("expected");
    const QString walkIn = "لا يمكن إنشاء متبقي لزبون نقدي. اختر عميل أو ادفع كامل المبلغ.";
    QTest::newRow("empty cart") << false << true << false << "100" << "أضف منتجات أولاً";
    QTest::newRow("no payment type") << true << false << false << "100" << "اختر طريقة الدفع";
    QTest::newRow("walk-in with amount due") << true << true << false << "99.99" << walkIn;
    QTest::newRow("party may owe") << true << true << true << "99.99" << "";
    QTest::newRow("walk-in paid in full") << true << true << false << "100" << "";
    QTest::newRow("walk-in paid more") << true << true << false << "150" << "";
  }
  void saveBlockers() {
    QFETCH(bool, withLine);
    QFETCH(bool, withPayment);
    QFETCH(bool, withParty);
    QFETCH(QString, received);
    QFETCH(QString, expected);
    PosSaleState s;
    if (withLine) s.cart.addProduct(SaleProductRow::from(product(1, "A", "a")), PriceMode::Sale);
    if (withPayment) s.paymentTypeId = 1;
    if (withParty) s.partyId = 7;
    s.receivedText = received;
    QCOMPARE(s.saveBlocker().value_or(QString()), expected);
  }

  // The body is compared as one text, so key order and number form count: 150 is sent as 150.0. A
  // walk-in leaves out party_id altogether, while other unset fields are sent as null.
  void requestBodies_data() {
    QTest::addColumn<bool>("party");
    QTest::addColumn<QString>("expected");
    QTest::newRow("walk-in") << false
                             << R"({"invoiceNumber":"INV-0009","customer_name":null,"customer_phone":null,)"
                                R"("receive_amount":150.0,"vat_id":null,"payment_type_id":1,"discountAmount":0.0,)"
                                R"("discount_type":"flat","shipping_charge":0.0,"saleDate":"2024-05-01","note":null,)"
                                R"("shipping_company_id":null,"driver_id":null,"items":[)"
                                R"({"product_id":1,"stock_id":11,"qty":2.0,"price":10.0,"purchase_price":0.0},)"
                                R"({"product_id":2,"stock_id":null,"qty":1.0,"price":5.0,"purchase_price":0.0}]})";
    // The discount goes out as typed, 10.0 with the type percent, and not as the amount worked out
    // from it.
    QTest::newRow("party") << true
                           << R"({"invoiceNumber":"INV-0009","party_id":7,"customer_name":"علي","customer_phone":"0770",)"
                              R"("receive_amount":10.0,"vat_id":4,"payment_type_id":2,"discountAmount":10.0,)"
                              R"("discount_type":"percent","shipping_charge":250.0,"saleDate":"2024-06-30",)"
                              R"("note":"عاجل","shipping_company_id":3,"driver_id":8,"items":[)"
                              R"({"product_id":1,"stock_id":11,"qty":2.0,"price":10.0,"purchase_price":0.0},)"
                              R"({"product_id":2,"stock_id":null,"qty":1.0,"price":5.0,"purchase_price":0.0}]})";
  }
  void requestBodies() {
    QFETCH(bool, party);
    QFETCH(QString, expected);
    PosSaleState s = stateWithConfig(kSaleConfig);
    // Adding the first product twice merges into one item with qty 2.0. The second product's price
    // is the string "5" in the configuration and must be sent as the number 5.0.
    s.cart.addProduct(s.config.products[0], PriceMode::Sale);
    s.cart.addProduct(s.config.products[0], PriceMode::Sale);
    s.cart.addProduct(s.config.products[1], PriceMode::Sale);
    if (party) {
      const auto entries = s.customersWithCash();
      s.setCustomerFromSelection(&entries[1]);
      s.customerName = "  علي ";
      s.note = " عاجل ";
      s.vatId = 4;
      s.paymentTypeId = 2;
      s.discountType = "percent";
      s.discountText = "10";
      s.shippingText = "250.0";
      s.shippingCompanyId = 3;
      s.driverId = 8;
      s.receivedText = "١٠";
      s.dateText = "2024-06-30";
    } else {
      // A name of spaces alone is trimmed to nothing and has to be sent as null, not as an empty
      // string.
      s.customerName = "   ";
      s.receivedText = "150";
    }
    // Trimming comes before building, since the expected bodies hold the name and the note without
    // their outer spaces.
    s.trimStoredTexts();
    QCOMPARE(QString::fromUtf8(json::dump(SaleInvoiceRequest::build(s))), expected);
  }

  void clearKeepsModeTypePaymentAndNumber() {
    PosSaleState s = stateWithConfig(kSaleConfig);
    s.priceMode = PriceMode::Dealer;
    s.discountType = "percent";
    s.cart.addProduct(s.config.products[0], PriceMode::Dealer);
    s.discountText = "5";
    s.vatId = 4;
    s.categoryId = 3;
    // No product matches this text, so seeing both products again after the clear proves that the
    // list was filtered anew and not just that the search text was reset.
    s.filterProducts("zzz");
    s.note = "n";
    s.clearForm();
    QVERIFY(s.cart.isEmpty());
    // The discount field goes back to "0", not to empty text.
    QCOMPARE(s.discountText, QString("0"));
    QVERIFY(!s.vatId && !s.categoryId);
    QCOMPARE(s.shown.size(), size_t(2));
    QCOMPARE(s.note, QString());
    // What is checked from here on belongs to the counter and not to the sale just finished, so it
    // must survive the clear. The invoice number stays as well; a new one comes with the next
    // configuration.
    QCOMPARE(s.priceMode, PriceMode::Dealer);
    QCOMPARE(s.discountType, QString("percent"));
    QCOMPARE(s.paymentTypeId, std::optional<qint64>(1));
    QCOMPARE(s.invoiceNo, std::optional<QString>("INV-0009"));
  }
};

KESTROVA_TEST(PosRulesTest)
#include "test_pos_rules.moc"
