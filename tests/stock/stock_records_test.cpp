// The stock area's readers over the oddly typed values a server sends, and the exact request
// bodies of a new batch, a warehouse, a rack and a shelf.

#include "features/stock/stock_records.h"
#include "support/test_main.h"

#include <QtTest>

namespace {
// Feeds small JSON texts and typed strings to the readers and body builders in the stock
// namespace, with no server and no widget. The table tests keep the JSON as text in the data row
// and parse it inside the test, so the odd types under test (numbers as text, null, booleans,
// lists in place of objects) reach the reader as they would from a server. The body tests compare
// the whole dumped text, so a change in key order or in the form of a number fails them as well as
// a wrong value.
Json parse(const char* text) { return json::parse(QByteArray(text)); }
// Comparing text instead of Json values keeps 5 apart from 5.0 and pins the order of the keys.
QString dump(const Json& j) { return QString::fromUtf8(json::dump(j)); }
}  // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data fills the table for
// the slot of the same name. QFETCH finds a column by its name, so the variable and the column
// must be spelled alike.
class StockRecordsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The quantity is read into text, not a number, so it can be shown in the form it came in. A
  // value that does not read as a number gives "0", whether it is missing, null, a boolean,
  // letters or an object.
  void totalQuantity_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << R"({"total_qty":12})" << "12";
    // The decimal point survives: 12.0 gives "12.0" while 12 gives "12". Reading through an
    // integer would lose the difference.
    QTest::newRow("whole decimal") << R"({"total_qty":12.0})" << "12.0";
    QTest::newRow("whole decimal text") << R"({"total_qty":"12.0"})" << "12.0";
    // Blanks around a number sent as text are dropped, so " 12 " and 12 show alike.
    QTest::newRow("integer text") << R"({"total_qty":" 12 "})" << "12";
    QTest::newRow("fraction") << R"({"total_qty":12.5})" << "12.5";
    QTest::newRow("fraction text") << R"({"total_qty":"12.5"})" << "12.5";
    QTest::newRow("letters") << R"({"total_qty":"كثير"})" << "0";
    QTest::newRow("missing") << R"({})" << "0";
    QTest::newRow("null") << R"({"total_qty":null})" << "0";
    QTest::newRow("boolean") << R"({"total_qty":true})" << "0";
    QTest::newRow("object") << R"({"total_qty":{"raw":3}})" << "0";
    // Data that is a list has no keys, so the lookup ends as it does for a missing total.
    QTest::newRow("data not an object") << R"([1,2])" << "0";
  }
  void totalQuantity() {
    QFETCH(QString, data);
    QFETCH(QString, expected);
    QCOMPARE(stock::totalQuantity(json::parse(data.toUtf8())), expected);
  }

  // Unlike the quantity, the value passes through numtext::decimal, which gives a whole number one
  // decimal: 150 shows as "150.0", and an unreadable value as "0.0".
  void totalStockValue_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << R"({"total_stock_value":150})" << "150.0";
    QTest::newRow("real") << R"({"total_stock_value":1520.75})" << "1520.75";
    QTest::newRow("text") << R"({"total_stock_value":"99.5"})" << "99.5";
    QTest::newRow("letters") << R"({"total_stock_value":"n/a"})" << "0.0";
    QTest::newRow("missing") << R"({})" << "0.0";
  }
  void totalStockValue() {
    QFETCH(QString, data);
    QFETCH(QString, shown);
    QCOMPARE(numtext::decimal(stock::totalStockValue(json::parse(data.toUtf8()))), shown);
  }

  // Low means at or below the alert quantity, and a missing figure counts as 0. With alert 5, a
  // stock of 5 is low and 6 is not; with both missing, 0 against 0 is low.
  void lowTest_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("low");
    QTest::newRow("equal") << R"({"total_stock":5,"alert_qty":5})" << true;
    QTest::newRow("one above") << R"({"total_stock":6,"alert_qty":5})" << false;
    QTest::newRow("both missing") << R"({})" << true;
    QTest::newRow("no alert, none left") << R"({"total_stock":0})" << true;
    // 0.5 is above the alert of 0. Cutting the stock to an integer would give 0 against 0 and
    // wrongly mark the row low.
    QTest::newRow("no alert, some left") << R"({"total_stock":0.5})" << false;
    QTest::newRow("numeric text") << R"({"total_stock":"4","alert_qty":"5"})" << true;
    QTest::newRow("whole decimal") << R"({"total_stock":5.0,"alert_qty":5})" << true;
  }
  void lowTest() {
    QFETCH(QString, row);
    QFETCH(bool, low);
    const Json r = json::parse(row.toUtf8());
    QCOMPARE(stock::isLow(json::at(r, "total_stock"), json::at(r, "alert_qty")), low);
  }

  // A batch is judged against the product's alert quantity, never its own figures.
  void batchJudgedByProduct() {
    // The batches carry misleading alerts of their own. The first holds 5 against the product's 5
    // and is low, though its own alert of 1 would clear it; the second holds 6 and is not low,
    // though its own alert of 100 would mark it. The total of 11 is above 5.
    const stock::StockDetailRecord p(parse(R"({"alert_qty":5,"total_stock":11,"stocks":[{"productStock":5,"alert_qty":1},{"productStock":6,"alert_qty":100},{}]})"));
    const Json b = p.batches();
    QCOMPARE(int(b.size()), 3);
    QVERIFY(p.batchLow(b[0]));
    QVERIFY(!p.batchLow(b[1]));
    QVERIFY(p.batchLow(b[2]));  // missing quantity counts as 0
    QVERIFY(!p.totalLow());
  }

  // A record with no data must still answer each getter. The alert quantity has two texts for the
  // missing case, "0" in the pill and "---" in the row.
  void detailPlaceholders() {
    const stock::StockDetailRecord empty;
    QCOMPARE(empty.name(), QStringLiteral("---"));
    QCOMPARE(empty.code(), QStringLiteral("---"));
    QCOMPARE(empty.alertPill(), QStringLiteral("0"));
    QCOMPARE(empty.alertRow(), QStringLiteral("---"));
    QCOMPARE(empty.stockValue(), QStringLiteral("0"));
    QVERIFY(empty.batches().empty());
    // No stock and no alert quantity compare as 0 against 0, which is low.
    QVERIFY(empty.totalLow());
    // Each key is present here but null or of an unexpected type. A "stocks" that is text gives no
    // batches, and a photo that is a number gives an empty string.
    const stock::StockDetailRecord odd(parse(R"({"productName":null,"stock_value":"12,500","alert_qty":7.0,"stocks":"none","photo":5})"));
    QCOMPARE(odd.name(), QStringLiteral("---"));
    QCOMPARE(odd.stockValue(), QStringLiteral("12,500"));  // shown as sent
    QCOMPARE(odd.alertPill(), QStringLiteral("7.0"));
    QVERIFY(odd.batches().empty());
    QCOMPARE(odd.photo(), QString());

    // Missing texts and prices fall back to "---", but a missing date to "-". A price sent as text
    // goes through unchanged.
    const stock::StockBatchRow row = stock::StockBatchRow::from(parse(R"({"productStock":3,"productSalePrice":"1500"})"));
    QCOMPARE(row.warehouse, QStringLiteral("---"));
    QCOMPARE(row.quantity, QStringLiteral("3"));
    QCOMPARE(row.salePrice, QStringLiteral("1500"));
    QCOMPARE(row.purchasePrice, QStringLiteral("---"));
    QCOMPARE(row.mfgDate, QStringLiteral("-"));
  }

  // An id is an integer, or text that reads as one. A real is refused even when whole, so 3.0
  // gives no id while "12" gives 12.
  void ids_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("id");  // -1: none
    QTest::newRow("integer") << "12" << qint64(12);
    QTest::newRow("text") << R"("12")" << qint64(12);
    QTest::newRow("blanks around text") << R"(" 12 ")" << qint64(12);
    QTest::newRow("letters") << R"("x")" << qint64(-1);
    QTest::newRow("real") << "3.5" << qint64(-1);
    QTest::newRow("whole real") << "3.0" << qint64(-1);
    QTest::newRow("null") << "null" << qint64(-1);
    QTest::newRow("empty text") << R"("")" << qint64(-1);
  }
  void ids() {
    QFETCH(QString, value);
    QFETCH(qint64, id);
    const std::optional<qint64> read = stock::toInt(json::parse(value.toUtf8()));
    QCOMPARE(read.value_or(-1), id);
    // The same value is tried as a row's id. addBatchId returns a plain number, so where toInt
    // gives nothing it gives 0: "x" is -1 in the table and 0 here.
    Json row = Json::object();
    row["id"] = json::parse(value.toUtf8());
    QCOMPARE(stock::addBatchId(row), id < 0 ? 0 : id);
  }

  void rackIds() {
    // 3 is kept, "7" is read as 7, "x" does not read, 0 and -2 are not positive, and the second 3
    // is a duplicate, which leaves 3 and 7 in the order sent. The brackets round the list keep its
    // comma from splitting the macro's arguments.
    QCOMPARE(stock::rackIds(parse(R"([3,"7","x",0,-2,3])")).value(), (QList<qint64>{3, 7}));
    // Null means no links and gives an empty list, while text or an object gives no value at all,
    // so a caller can tell an empty list from an unreadable one.
    QCOMPARE(stock::rackIds(Json()).value(), QList<qint64>{});
    QVERIFY(!stock::rackIds(parse(R"("3,7")")).has_value());
    QVERIFY(!stock::rackIds(parse(R"({"a":1})")).has_value());
  }

  // A row without a status, or with null, counts as active. Zero switches it off, as a number or
  // as text.
  void activeFlags_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("active");
    QTest::newRow("missing") << R"({})" << true;
    QTest::newRow("null") << R"({"status":null})" << true;
    QTest::newRow("one") << R"({"status":1})" << true;
    QTest::newRow("zero") << R"({"status":0})" << false;
    QTest::newRow("true") << R"({"status":true})" << true;
    QTest::newRow("text one") << R"({"status":"1"})" << true;
    QTest::newRow("text zero") << R"({"status":"0"})" << false;
  }
  void activeFlags() {
    QFETCH(QString, row);
    QFETCH(bool, active);
    QCOMPARE(stock::statusActive(json::parse(row.toUtf8())), active);
  }

  // The branch name is taken only from a nested object, so a bare branch id gives an empty string.
  // A shelf prefers the nested warehouse's name and falls back to warehouse_name.
  void placeTexts() {
    QCOMPARE(stock::branchName(parse(R"({"branch":{"name":"فرع جدة"}})")), QStringLiteral("فرع جدة"));
    QCOMPARE(stock::branchName(parse(R"({"branch":3})")), QString());
    QCOMPARE(stock::branchName(parse(R"({"branch":{"name":null}})")), QString());
    QCOMPARE(stock::cardText(parse(R"({"phone":null})"), "phone"), QStringLiteral("-"));
    QCOMPARE(stock::cardText(parse(R"({"phone":770123})"), "phone"), QStringLiteral("770123"));
    QCOMPARE(stock::shelfWarehouseName(parse(R"({"warehouse":{"name":"الرئيسي"},"warehouse_name":"آخر"})")),
             QStringLiteral("الرئيسي"));
    QCOMPARE(stock::shelfWarehouseName(parse(R"({"warehouse":null,"warehouse_name":"آخر"})")), QStringLiteral("آخر"));
    QCOMPARE(stock::shelfWarehouseName(parse(R"({})")), QString());
    // A rack has no such fallback: warehouse_name alone gives nothing.
    QCOMPARE(stock::rackWarehouseName(parse(R"({"warehouse_name":"آخر"})")), QString());
  }

  // Each value is read twice, as the number drawn and as the text of the legend. Letters draw as 0
  // but stay readable in the legend; null gives 0 in both.
  void chartReading_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("drawn");
    QTest::addColumn<QString>("legend");
    QTest::newRow("number") << "1200" << 1200.0 << "1200";
    QTest::newRow("real") << "12.5" << 12.5 << "12.5";
    QTest::newRow("numeric text") << R"("340.5")" << 340.5 << "340.5";
    QTest::newRow("letters") << R"("كثير")" << 0.0 << "كثير";
    QTest::newRow("null") << "null" << 0.0 << "0";
  }
  void chartReading() {
    QFETCH(QString, value);
    QFETCH(double, drawn);
    QFETCH(QString, legend);
    const Json v = json::parse(value.toUtf8());
    QCOMPARE(stock::chartValue(v), drawn);
    QCOMPARE(stock::legendFigure(v), legend);
  }

  // A label is the first three characters of the name; a shorter name stays whole, and null gives
  // "--".
  void barLabels() {
    QCOMPARE(stock::barLabel(Json("قهوة عربية")), QStringLiteral("قهو"));
    QCOMPARE(stock::barLabel(Json("شاي")), QStringLiteral("شاي"));
    QCOMPARE(stock::barLabel(Json("أ")), QStringLiteral("أ"));
    QCOMPARE(stock::barLabel(Json("")), QStringLiteral("--"));
    QCOMPARE(stock::barLabel(Json()), QStringLiteral("--"));
  }

  void addBatchBodyWithoutPrices() {
    stock::AddBatchInput in;
    in.productId = 42;
    in.warehouseId = 3;
    in.quantity = QStringLiteral(" 5 ");
    in.purchasePrice = QStringLiteral("12.5");
    in.salePrice = QStringLiteral("100");  // typed, then the switch went off again: still sent
    // The one purchase price fills both exclusive_price and inclusive_price, here 12.5. Prices
    // left untouched go as 0.0 instead of being left out, and update_prices is the number 0, not
    // false.
    QCOMPARE(dump(stock::addBatchBody(in)),
             QStringLiteral(R"({"product_id":42,"update_prices":0,"stock":{"warehouse_id":3,"batch_no":"",)"
                            R"("productStock":5.0,"exclusive_price":12.5,"inclusive_price":12.5,"profit_percent":0.0,)"
                            R"("productSalePrice":100.0,"productWholeSalePrice":0.0,"productDealerPrice":0.0,)"
                            R"("mfg_date":"","expire_date":"","note":""}})"));
  }

  void addBatchBodyWithPrices() {
    stock::AddBatchInput in;
    in.productId = 7;
    in.updatePrices = true;
    in.warehouseId = 1;
    in.batchNo = QStringLiteral("  B-77 ");
    in.quantity = QStringLiteral("٠.٥");  // Arabic-Indic digits
    // An unreadable price becomes 0.0 in both purchase fields; the builder refuses nothing, so
    // such input has to be caught before it is called.
    in.purchasePrice = QStringLiteral("abc");
    in.profitPercent = QStringLiteral("20");
    in.salePrice = QStringLiteral("1500");
    in.wholesalePrice = QStringLiteral("1400.25");
    in.dealerPrice = QStringLiteral("1300");
    in.mfgDate = QStringLiteral(" 2026-01-02 ");
    // The date goes as typed, slashes included; only blanks at the ends are trimmed, as in the
    // manufacturing date above.
    in.expireDate = QStringLiteral("2027/01/02");
    in.note = QStringLiteral(" شحنة الشتاء ");
    QCOMPARE(dump(stock::addBatchBody(in)),
             QStringLiteral(R"({"product_id":7,"update_prices":1,"stock":{"warehouse_id":1,"batch_no":"B-77",)"
                            R"("productStock":0.5,"exclusive_price":0.0,"inclusive_price":0.0,"profit_percent":20.0,)"
                            R"("productSalePrice":1500.0,"productWholeSalePrice":1400.25,"productDealerPrice":1300.0,)"
                            R"("mfg_date":"2026-01-02","expire_date":"2027/01/02","note":"شحنة الشتاء"}})"));
  }

  // Empty, negative and unreadable input all read as 0, so the result alone cannot tell them from
  // a typed zero. Arabic-Indic digits with their thousands mark are read: ١٬٢٥٠ gives 1250.
  void typedQuantities_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("read");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("negative") << "-2" << 0.0;
    QTest::newRow("thousands") << QStringLiteral("١٬٢٥٠") << 1250.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("half") << "0.5" << 0.5;
  }
  void typedQuantities() {
    QFETCH(QString, typed);
    QFETCH(double, read);
    QCOMPARE(stock::typedReal(typed), read);
  }

  // A missing branch or warehouse is sent as null with its key kept, texts are trimmed, and the
  // active flag goes as 1 or 0.
  void placeBodies() {
    QCOMPARE(dump(stock::warehouseBody(std::nullopt, QStringLiteral(" مخزن الشمال "), {}, {}, {})),
             QStringLiteral(R"({"branch_id":null,"name":"مخزن الشمال","phone":"","email":"","address":""})"));
    QCOMPARE(dump(stock::warehouseBody(3, QStringLiteral("أ"), QStringLiteral(" 0770 "), QStringLiteral("a@b.c"),
                                       QStringLiteral("بغداد"))),
             QStringLiteral(R"({"branch_id":3,"name":"أ","phone":"0770","email":"a@b.c","address":"بغداد"})"));
    QCOMPARE(dump(stock::rackBody(4, QStringLiteral("رف A"), false)),
             QStringLiteral(R"({"warehouse_id":4,"name":"رف A","status":0})"));
    // The rack ids keep the order given, 5, 9, 2, and are not sorted.
    QCOMPARE(dump(stock::shelfBody(std::nullopt, QStringLiteral("رف 1"), true, {5, 9, 2})),
             QStringLiteral(R"({"warehouse_id":null,"name":"رف 1","status":1,"rack_ids":[5,9,2]})"));
    // With no racks the key still goes, as an empty list.
    QCOMPARE(dump(stock::shelfBody(2, QStringLiteral("رف 1"), true, {})),
             QStringLiteral(R"({"warehouse_id":2,"name":"رف 1","status":1,"rack_ids":[]})"));
  }
};

KESTROVA_TEST(StockRecordsTest)
#include "stock_records_test.moc"
