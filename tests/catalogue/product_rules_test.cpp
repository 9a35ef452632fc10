// The product record's readers, the write body, the drop-down items, the derived batch prices and
// the poster's values and caption.

#include "features/products/poster_drawing.h"
#include "features/products/product_record.h"
#include "support/test_main.h"

#include <QTemporaryDir>

namespace {
Json J(const char* text) { return json::parse(QByteArray(text)); }

// Flattens a form into "name=value" lines, with "@" and the file name for a file. The order of the
// parts is kept, so comparing the lists also checks the order of the fields.
QStringList textParts(const MultipartForm& form) {
  QStringList out;
  for (const FormPart& p : form.parts()) out << p.name + "=" + (p.isFile() ? "@" + p.fileName : p.value);
  return out;
}
}  // namespace

// These tests work on values alone, with no server and no widgets: JSON or plain text goes in and
// the record, form body or caption that comes out is compared. Most are pairs of a data function
// and a test with the same base name, so a new case is usually one more row.
class ProductRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void derivedPrices_data() {
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("m");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QStringList>("expected");
    // The price is 100 and the margin 20. VAT gives 100 * 1.15 = 115, the margin gives a sale
    // price of 100 * 1.20 = 120, and the other two are 95% and 90% of that: 114 and 108. VAT does
    // not enter the sale price.
    QTest::newRow("vat 15") << "100" << "20" << 15.0 << QStringList{"115.00", "120.00", "114.00", "108.00"};
    // A margin with decimals: 80 * 1.125 = 90, then 85.50 and 81.00 from the 90.
    QTest::newRow("vat 5") << "80" << "12.5" << 5.0 << QStringList{"84.00", "90.00", "85.50", "81.00"};
    // An empty margin counts as 0, so the sale price equals the price while the two reductions
    // still apply.
    QTest::newRow("no vat") << "100" << "" << 0.0 << QStringList{"100.00", "100.00", "95.00", "90.00"};
    // An unreadable price counts as 0, and the margin and VAT then have nothing to raise.
    QTest::newRow("letters") << "abc" << "20" << 15.0 << QStringList{"0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("spaces trimmed") << " 50 " << " 10 " << 0.0 << QStringList{"50.00", "55.00", "52.25", "49.50"};
    // 0.95 * 10.5 = 9.975 in binary lies below the tie: it stays 9.97.
    QTest::newRow("binary below tie") << "10" << "5" << 0.0 << QStringList{"10.00", "10.50", "9.97", "9.45"};
    // 0.125 is exact: the tie goes away from zero.
    QTest::newRow("vat tie exact") << "0.125" << "0" << 0.0 << QStringList{"0.13", "0.13", "0.12", "0.11"};
    // Arabic-Indic digits read like Western ones: 100 with a margin of 10 gives 110, then 104.50
    // and 99.00. The results are written in Western digits.
    QTest::newRow("arabic digits") << "١٠٠" << "١٠" << 15.0 << QStringList{"115.00", "110.00", "104.50", "99.00"};
  }
  void derivedPrices() {
    QFETCH(QString, p);
    QFETCH(QString, m);
    QFETCH(double, rate);
    QFETCH(QStringList, expected);
    const DerivedPrices d = derivePrices(p, m, rate);
    // Compared as text, so the two decimals are part of what is checked.
    QCOMPARE((QStringList{d.inclusivePrice, d.salePrice, d.wholesalePrice, d.dealerPrice}), expected);
  }

  void vatRateFromDropdowns() {
    // The list mixes number and text ids and rates, a missing rate and an unreadable one. None of
    // them may drop its item, since the checks below look up each id.
    const CatalogueDropdowns d = CatalogueDropdowns::from(
        J(R"({"vats":[{"id":1,"name":"a","rate":15},{"id":"2","name":"b","rate":"5"},{"id":3,"name":"c"},
                       {"id":4,"rate":"x"}]})"));
    QCOMPARE(d.vatRate(1), 15.0);
    QCOMPARE(d.vatRate(2), 5.0);   // text id and text rate
    QCOMPARE(d.vatRate(3), 0.0);   // no rate
    QCOMPARE(d.vatRate(4), 0.0);   // unreadable rate
    QCOMPARE(d.vatRate(9), 0.0);   // no such item
    QCOMPARE(d.vatRate(std::nullopt), 0.0);
    // The text of a whole rate has no decimals, and a missing rate is shown as "0" rather than
    // left blank.
    QCOMPARE(d.vats[0].rateText, QString("15"));
    QCOMPARE(d.vats[2].rateText, QString("0"));
  }

  // The name is looked for under several keys in turn. A null moves on to the next key, but an
  // empty text is taken as the name and ends the search. A missing or unusable id gives no id, and
  // the item itself is still read.
  void choiceItems_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("id");  // "-" for none
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << R"({"id":3,"name":" مشروبات "})" << "3" << "مشروبات";
    QTest::newRow("brandName") << R"({"id":4,"brandName":"الريف"})" << "4" << "الريف";
    QTest::newRow("text id") << R"({"id":"7","warehouseName":"الرئيسي"})" << "7" << "الرئيسي";
    // A real number is not accepted as an id, even when it is whole; the name is read all the
    // same.
    QTest::newRow("real id") << R"({"id":7.0,"name":"x"})" << "-" << "x";
    QTest::newRow("null name falls through") << R"({"id":1,"name":null,"unitName":"قطعة"})" << "1" << "قطعة";
    QTest::newRow("empty name wins") << R"({"id":1,"name":"","unitName":"قطعة"})" << "1" << "";
    QTest::newRow("category_name last") << R"({"id":2,"category_name":"ألبان"})" << "2" << "ألبان";
    QTest::newRow("number name") << R"({"id":2,"name":15})" << "2" << "15";
    // A value that is not an object gives an item with no id and an empty name.
    QTest::newRow("bare number") << "12" << "-" << "";
    QTest::newRow("no keys") << "{}" << "-" << "";
  }
  void choiceItems() {
    QFETCH(QString, item);
    QFETCH(QString, id);
    QFETCH(QString, name);
    const ChoiceItem c = ChoiceItem::from(json::parse(item.toUtf8()));
    // Writing a missing id as "-" keeps it apart from an id of 0.
    QCOMPARE(c.id ? QString::number(*c.id) : QString("-"), id);
    QCOMPARE(c.name, name);
  }

  void dropdownsMissingLists() {
    // One list is good, one has the wrong type and the rest are missing. The bad ones read as
    // empty and must not spoil the good one.
    const CatalogueDropdowns d = CatalogueDropdowns::from(J(R"({"categories":[{"id":1,"name":"a"}],"brands":"x"})"));
    QCOMPARE(d.categories.size(), 1);
    QVERIFY(d.brands.isEmpty());
    QVERIFY(d.warehouses.isEmpty());
    QVERIFY(CatalogueDropdowns::from(Json()).vats.isEmpty());
  }

  // An id may be an integer or the text of one. Reals are refused in both forms, and true is not
  // taken for 1.
  void detailIds_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("id");
    QTest::newRow("integer") << "12" << "12";
    QTest::newRow("text") << R"("12")" << "12";
    QTest::newRow("text real") << R"("12.0")" << "-";
    QTest::newRow("real") << "12.0" << "-";
    QTest::newRow("null") << "null" << "-";
    QTest::newRow("letters") << R"("abc")" << "-";
    QTest::newRow("true") << "true" << "-";
  }
  void detailIds() {
    QFETCH(QString, value);
    QFETCH(QString, id);
    // The value is pasted into the JSON as it stands, so the quotes in the data row decide whether
    // it is a text or a number.
    const ProductDetail d = ProductDetail::from(json::parse(("{\"category_id\":" + value + "}").toUtf8()));
    QCOMPARE(d.categoryId ? QString::number(*d.categoryId) : QString("-"), id);
  }

  void detailReading() {
    // The first batch mixes the forms a price can take: number, object with raw, object without
    // raw, blank text, null and missing. The third entry, a bare 7, is not an object and is left
    // out, so two batches remain.
    const ProductDetail d = ProductDetail::from(J(R"({
      "productName":" شاي ","productCode":123,"alert_qty":5,"is_offer":1,"is_popular":true,"is_featured":"1",
      "stocks":[
        {"id":41,"warehouse_id":"2","batch_no":"B1","productStock":12.0,"productPurchasePrice":250,
         "inclusive_price":{"raw":99.5,"formatted":"99.50"},"profit_percent":{"formatted":"x"},
         "productSalePrice":"  ","productWholeSalePrice":null,"mfg_date":"2024-03-10"},
        {"id":"B-7","exclusive_price":null,"productPurchasePrice":"300"},
        7
      ]})"));
    // Reading keeps the blanks; they are cut when the write body is built, as writeBodyNew shows.
    QCOMPARE(d.name, QString(" شاي "));  // not trimmed
    QCOMPARE(d.code, QString("123"));
    QCOMPARE(d.alertQty, QString("5"));
    QCOMPARE(d.vatType, QString("exclusive"));
    QVERIFY(d.isOffer && d.isPopular && d.isFeatured);  // "1" is on like 1 and true
    QCOMPARE(d.stocks.size(), 2);
    const StockRowValues& a = d.stocks[0];
    QCOMPARE(a.warehouseId, std::optional<qint64>(2));
    // The quantity keeps the form the server sent, decimals included.
    QCOMPARE(a.quantity, QString("12.0"));
    QCOMPARE(a.exclusivePrice, QString("250"));  // purchase price in place of a missing exclusive price
    QCOMPARE(a.inclusivePrice, QString("99.5"));
    QCOMPARE(a.profitPercent, QString("0"));     // an object without raw
    QCOMPARE(a.salePrice, QString("0"));         // blank text
    QCOMPARE(a.wholesalePrice, QString("0"));
    QCOMPARE(a.dealerPrice, QString("0"));       // missing
    QCOMPARE(a.mfgDate, QString("2024-03-10"));
    QCOMPARE(a.expireDate, QString());
    QCOMPARE(d.stocks[1].exclusivePrice, QString("300"));
    // The id of a batch is kept as the JSON value itself, not as a number, so that an edit can
    // send back "B-7" unchanged.
    QCOMPARE(d.stocks[1].serverId, Json("B-7"));
    QCOMPARE(ProductDetail::from(J(R"({"vat_type":"inclusive"})")).vatType, QString("inclusive"));
    // Stocks that come as an object instead of a list count as none.
    QVERIFY(ProductDetail::from(J(R"({"stocks":{"a":1}})")).stocks.isEmpty());
  }

  // The price takes the formatted text unless it is blank, then the raw number, then "0". The
  // stock has no such default: when missing it stays empty.
  void listRow_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<bool>("featured");
    QTest::newRow("formatted") << R"({"productSalePrice":{"raw":1500,"formatted":"1,500.00"},"productStock":4})"
                               << "1,500.00" << "4" << false << false;
    QTest::newRow("blank formatted") << R"({"productSalePrice":{"raw":1500,"formatted":" "}})" << "1500" << ""
                                     << false << false;
    QTest::newRow("object without raw") << R"({"productSalePrice":{}})" << "0" << "" << false << false;
    // The number 1 and the text "1" both switch a flag on.
    QTest::newRow("missing price") << R"({"is_offer":1,"is_featured":"1"})" << "0" << "" << true << true;
    QTest::newRow("plain") << R"({"productSalePrice":"12.50","productStock":"7","is_featured":true})" << "12.50" << "7"
                           << false << true;
  }
  void listRow() {
    QFETCH(QString, row);
    const Json r = json::parse(row.toUtf8());
    QTEST(ProductRow::priceText(r), "price");
    QTEST(ProductRow::stockText(r), "stock");
    QTEST(ProductRow::flag(r, "is_offer"), "offer");
    QTEST(ProductRow::flag(r, "is_featured"), "featured");
  }

  // A row gives an id for a request path only if it is a non-zero integer or the text of one;
  // anything else gives none.
  void listRowIds() {
    QCOMPARE(ProductRow::pathId(J(R"({"id":"5"})")), std::optional<qint64>(5));
    QCOMPARE(ProductRow::pathId(J(R"({"id":5.0})")), std::nullopt);
    QCOMPARE(ProductRow::pathId(J(R"({})")), std::nullopt);
    QCOMPARE(ProductRow::pathId(J(R"({"id":0})")), std::nullopt);  // no edit or delete of product 0
    QCOMPARE(ProductRow::photo(J(R"({"photo":"  "})")), QString());
  }

  // A new product with two batches and a picture: every field, in order.
  void writeBodyNew() {
    QTemporaryDir dir;
    // Only the path is built and no file is created, so making the body must not depend on reading
    // the picture. The form carries the file name without its folder.
    const QString picture = dir.filePath("shelf photo.jpg");
    ProductWrite w;
    w.name = "  شاي أخضر ";
    w.code = " 6201 ";
    w.categoryId = 3;
    w.unitId = 1;
    // The alert quantity must be a whole number: "7.5" is sent as 0, not rounded to 7 or 8.
    w.alertQty = "7.5";
    w.description = " وصف ";
    w.vatType = "inclusive";
    w.isOffer = true;
    w.isFeatured = true;
    StockRowValues a;
    a.warehouseId = 2;
    a.batchNo = " B1 ";
    // An empty quantity is sent as 0.0.
    a.quantity = "";
    a.exclusivePrice = "100";
    a.inclusivePrice = "115.00";
    a.profitPercent = "20";
    a.salePrice = "120.00";
    a.wholesalePrice = "114.00";
    a.dealerPrice = "108.00";
    a.mfgDate = " 2024-03-10 ";
    StockRowValues b;
    // An unreadable price is also sent as 0.0, and does not hold back the rest of the batch.
    b.exclusivePrice = "abc";
    b.salePrice = "12.5";
    w.stocks = {a, b};
    w.pictures = {picture};
    // The whole body in the order it is sent. Unset ids go out as empty fields, numbers of a batch
    // as reals ("115.00" becomes 115.0), and batch fields carry their position in the list. Name,
    // code, batch number and dates are trimmed; the description is not. No batch has an id field,
    // since both are new.
    const QStringList expected{
        "productName=شاي أخضر", "productCode=6201", "category_id=3", "brand_id=", "unit_id=1", "model_id=",
        "rack_id=", "shelf_id=", "alert_qty=0", "description= وصف ", "vat_type=inclusive", "is_offer=1",
        "is_popular=0", "is_featured=1",
        "stocks[0][warehouse_id]=2", "stocks[0][batch_no]=B1", "stocks[0][productStock]=0.0",
        "stocks[0][exclusive_price]=100.0", "stocks[0][inclusive_price]=115.0", "stocks[0][profit_percent]=20.0",
        "stocks[0][productSalePrice]=120.0", "stocks[0][productWholeSalePrice]=114.0",
        "stocks[0][productDealerPrice]=108.0", "stocks[0][mfg_date]=2024-03-10", "stocks[0][expire_date]=",
        "stocks[1][warehouse_id]=", "stocks[1][batch_no]=", "stocks[1][productStock]=0.0",
        "stocks[1][exclusive_price]=0.0", "stocks[1][inclusive_price]=0.0", "stocks[1][profit_percent]=0.0",
        "stocks[1][productSalePrice]=12.5", "stocks[1][productWholeSalePrice]=0.0",
        "stocks[1][productDealerPrice]=0.0", "stocks[1][mfg_date]=", "stocks[1][expire_date]=",
        "productPictures[]=@shelf photo.jpg"};
    QCOMPARE(textParts(w.body()), expected);  // no vat_id at all without a chosen VAT
  }

  // An edit echoes each loaded batch's id exactly as the server sent it.
  void writeBodyEdit() {
    // The three ids differ in kind on purpose: an integer, a text and a real. Turning them into
    // numbers would lose the second and change the third to 12.
    const ProductDetail d = ProductDetail::from(J(R"({"productName":"x","vat_id":"2","alert_qty":" 12 ",
      "stocks":[{"id":41,"warehouse_id":1},{"id":"B-7"},{"id":12.0}]})"));
    ProductWrite w;
    w.name = d.name;
    w.vatId = d.vatId;
    w.alertQty = d.alertQty;
    w.stocks = d.stocks;
    // A batch added during the edit has no server id, so no fourth id field may appear.
    w.stocks.append(StockRowValues{});
    const QStringList parts = textParts(w.body());
    QVERIFY(parts.contains("vat_id=2"));
    QVERIFY(parts.contains("alert_qty=12"));
    // The filter matches the end of the batch id fields only; a name such as warehouse_id has no
    // bracket right before "id".
    QCOMPARE(parts.filter("][id]"), (QStringList{"stocks[0][id]=41", "stocks[1][id]=B-7", "stocks[2][id]=12.0"}));
    // The id follows the last field of its own batch.
    QCOMPARE(parts.indexOf("stocks[0][id]=41"), parts.indexOf("stocks[0][expire_date]=") + 1);
  }

  // The same value has two readings. The text keeps its decimals, so 12.0 stays "12.0", while
  // money is rounded to a whole number with thousands commas: 1250.75 becomes "1,251".
  void posterNumbers_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("money");
    QTest::newRow("integer") << "12" << "12" << "12";
    QTest::newRow("real whole") << "12.0" << "12.0" << "12";
    QTest::newRow("text decimal") << R"("7.50")" << "7.5" << "8";
    // The comma in the incoming text is a thousands mark, not a decimal point.
    QTest::newRow("thousands comma") << R"("1,250.75")" << "1250.75" << "1,251";
    // For a price object the raw number is used, so the currency in the formatted text does no
    // harm.
    QTest::newRow("raw object") << R"({"raw":900,"formatted":"900 IQD"})" << "900" << "900";
    QTest::newRow("letters") << R"("abc")" << "0" << "0";
    QTest::newRow("null") << "null" << "0" << "0";
  }
  void posterNumbers() {
    QFETCH(QString, value);
    const PosterNumber n = posterNumber(json::parse(value.toUtf8()));
    QTEST(n.text(), "text");
    QTEST(formatMoney(n.value), "money");
  }

  void formatMoneyTable() {
    QCOMPARE(formatMoney(1234567.5), QString("1,234,568"));
    QCOMPARE(formatMoney(999), QString("999"));
    QCOMPARE(formatMoney(1000), QString("1,000"));
    QCOMPARE(formatMoney(-1500.4), QString("-1,500"));
    // This row fixes the rounding of halves: rounding to the nearest even number would give 0. The
    // 1234567.5 above would pass either way.
    QCOMPARE(formatMoney(0.5), QString("1"));
  }

  // The stock comes from productStock, then from total_stock when the first is missing or null,
  // and is "0" without both.
  void posterProduct() {
    PosterProduct p{J(R"({"productName":"شاي","total_stock":12,"is_offer":1,"is_popular":true,
                           "productSalePrice":1500})")};
    QCOMPARE(p.stockText(), QString("12"));
    QVERIFY(p.isOffer());  // 1 reads as on, as true
    QVERIFY(p.isPopular());
    QCOMPARE(p.priceText(PriceType::retail), QString("1,500 د.ع"));
    QCOMPARE(p.priceText(PriceType::wholesale), QString("0 د.ع"));  // no fallback to the sale price
    QCOMPARE(PosterProduct{J("{}")}.stockText(), QString("0"));
    QCOMPARE(PosterProduct{J(R"({"productStock":null,"total_stock":"3"})")}.stockText(), QString("3"));
    QCOMPARE(PosterProduct{J(R"({"photo":" "})")}.photo(), QString());
  }

  void caption() {
    PosterProduct p{J(R"({"productName":"شاي أخضر ","productCode":" C1 ","productSalePrice":1500,
                           "brand":" الريف ","category":"مشروبات","productStock":4})")};
    PosterOptions o;
    // The default options leave out the code and the stock, although the product has both. The
    // name keeps its trailing blank, while the brand is trimmed.
    QCOMPARE(buildCaption(p, o), QString("عرض خاص 🔥\nشاي أخضر \nسعر البيع: 1,500 د.ع\nالعلامة: الريف\n"
                                         "التصنيف: مشروبات\nالتوصيل متوفر 🚚\n#عروض #تخفيضات #متجر\n"));
    // A blank headline still takes up its line, so the caption starts with a line break. Turning
    // the other switches around swaps the price and brand lines for code and stock; the category
    // line stays.
    o.headline = "  ";
    o.showPrice = false;
    o.showStock = true;
    o.showCode = true;
    o.showBrand = false;
    o.phone = " 0770 ";
    // An empty extra text drops the delivery line altogether, unlike the headline.
    o.captionExtra = "";
    QCOMPARE(buildCaption(p, o), QString("\nشاي أخضر \nالكود: C1\nالمتوفر: 4\nالتصنيف: مشروبات\n"
                                         "للطلب واتساب: 0770\n#عروض #تخفيضات #متجر\n"));
    // A phone of blanks counts as no phone, so its order line goes.
    o.phone = "   ";
    QVERIFY(!buildCaption(p, o).contains("واتساب"));
  }
};

KESTROVA_TEST(ProductRulesTest)
#include "product_rules_test.moc"
