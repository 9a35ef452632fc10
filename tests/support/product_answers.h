/*
 * Holds a table of raw answers, from ordinary to malformed, and helpers that flatten a parsed
 * result into text. A test fills its data table with addRows, reads each `answer` once from the
 * bytes and once through `decoded`, then compares the rows and lookups as string lists, where a
 * mismatch shows the values of the record. No row carries an expected result: the two readings
 * only have to agree with each other.
 */
#pragma once
// Configuration answers of the invoice entries, for the tests that read them both ways (straight
// from the bytes, and through the decoded answer) and expect the same configuration.

#include "core/json.h"
#include "core/sale_products.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>
#include <vector>

namespace productanswers {

// One column, "answer": the bytes as the server might send them.
inline void addRows() {
  QTest::addColumn<QByteArray>("answer");
  // Well-formed, yet prices come as integers, decimals and quoted text, and each product has its
  // picture under a different key: photo, productPicture or productPictureUrl, with null under
  // some of the others.
  QTest::newRow("usual") << QByteArray(R"({"status": true, "data": {"customers": [{"id": 7, "name": "علي", "phone": "0770"}],
    "payment_types": [{"id": 1, "name": "نقد"}], "payment_methods": [{"id": 3, "name": "بطاقة"}], "suppliers": [{"id": 5, "name": "المورد"}],
    "vats": [{"id": 4, "rate": "7.5"}], "categories": [{"id": 2, "name": "ألبان"}], "brands": [{"id": 9, "name": "المراعي"}],
    "shipping_companies": [{"id": 1, "name": "سريع", "cost": "25"}], "drivers": [{"id": 2, "name": "سائق"}],
    "products": [{"id": 1, "stock_id": 11, "productName": "حليب", "productCode": "AB12", "category_id": 2, "brand_id": null,
    "productSalePrice": 250, "productWholeSalePrice": 200.5, "productDealerPrice": "180.00", "productPurchasePrice": 150,
    "productStock": 4, "photo": "/pictures/1.png"},
    {"id": 2, "productName": "لبن", "photo": null, "productPicture": "/p/2.png", "productStock": "12.50", "productSalePrice": null},
    {"id": 3, "productName": "جبن", "productPictureUrl": "/u/3.png", "productPicture": null}],
    "invoice_no": "INV-0009", "today": "2024-05-01"}})");
  // Values of an unexpected type for their field: a numeric code, a fractional id, a price with a
  // comma, a boolean stock, an object as a name, and a bare number among the VAT records.
  QTest::newRow("odd types") << QByteArray(R"({"status": true, "data": {"products": [
    {"productCode": 6210001, "id": 7.9, "productName": 12.0, "category_id": "3", "brand_id": -2, "productSalePrice": "1,5",
     "productStock": true, "photo": 5, "stock_id": "S-1", "productPicture": ""},
    {"id": "9x", "productName": {"ar": "س"}, "productCode": [1, 2], "productDealerPrice": 1e3, "photo": ""}],
    "invoice_no": 42, "today": 5, "customers": "x", "vats": [1, {"id": "4"}]}})");
  QTest::newRow("a product that is no record") << QByteArray(R"({"status": true, "data": {"products": [{"id": 1}, 1, null, "x", []]}})");
  QTest::newRow("products not a list") << QByteArray(R"({"status": true, "data": {"products": {"id": 1}, "invoice_no": null}})");
  // Both readings must settle on the same one of two equal keys. The choice shows in the result:
  // the first products list is empty and the second has one record, whose id is 1 or 2 and whose
  // photo is "a" or null.
  QTest::newRow("repeated keys") << QByteArray(R"({"status": false, "status": true, "data": {"products": [],
    "products": [{"id": 1, "productName": "أول", "productName": "ثان", "id": 2, "photo": "a", "photo": null}]}})");
  QTest::newRow("texts as sent") << QByteArray("{\"status\": true, \"data\": {\"products\": ["
    "{\"id\": 1, \"productName\": \"\xEF\xBB\xBF\u062d\u0644\u064a\u0628 \xF0\x9F\x98\x80\\u0000 Milk\", \"productCode\": \"Ab-\u00C9\u20AC\", "
    "\"productStock\": -3, \"productSalePrice\": 18446744073709551615, \"photo\": \"\"},"
    "{\"id\": 2, \"productName\": \"\", \"productCode\": \"\u0130X\", \"productStock\": 2.50, \"productPicture\": 7}]}}");
  QTest::newRow("keys in another order") << QByteArray(R"({"data": {"products": [
    {"photo": "p", "productStock": 2, "id": 3, "productName": "B"}, {"id": 4, "productName": "C", "productCode": "c"}]},
    "status": true})");
  // The stock has 30 digits, so no 64-bit integer can hold it.
  QTest::newRow("number beyond 64 bits") << QByteArray(R"({"status": true, "data": {"products": [
    {"id": 1, "productName": "A", "productStock": 123456789012345678901234567890}]}})");
  QTest::newRow("no data") << QByteArray(R"({"status": true})");
  QTest::newRow("data null") << QByteArray(R"({"status": true, "data": null})");
  QTest::newRow("data not an object") << QByteArray(R"({"status": true, "data": [1, 2]})");
  QTest::newRow("status false") << QByteArray(R"({"status": false, "message": "لا", "data": {"products": [{"id": 1}]}})");
  QTest::newRow("not an object") << QByteArray(R"([true])");
  QTest::newRow("not JSON") << QByteArray("<html>502</html>");
  QTest::newRow("empty") << QByteArray();
}

// The answer as the client decodes it: a body that is not JSON reads as its text.
inline Json decoded(const QByteArray& bytes) {
  // An empty or blank body becomes null here and is never parsed. For other bodies a failed parse
  // shows as a discarded value, which is checked below.
  if (bytes.trimmed().isEmpty()) return nullptr;
  Json parsed = json::parse(bytes);
  if (parsed.is_discarded()) return Json(bytes.toStdString());
  return parsed;
}

// Every field of every row, the values a cart line sends back with their types.
inline QStringList rowsText(const std::vector<SaleProductRow>& rows) {
  QStringList out;
  for (const SaleProductRow& r : rows) {
    // A missing id, category or brand prints as -1. The dumps at the end keep the JSON type, so an
    // id sent as 7 and one sent as "7" give different lines.
    out << QStringList{QString::number(r.id.value_or(-1)), r.name, r.code, r.nameLower, r.codeLower,
                       QString::number(r.categoryId.value_or(-1)), QString::number(r.brandId.value_or(-1)),
                       QString::number(r.salePrice), QString::number(r.wholesalePrice), QString::number(r.dealerPrice),
                       QString::number(r.purchasePrice), QString::number(r.stock), r.photo,
                       QString::fromUtf8(json::dump(r.idValue())), QString::fromUtf8(json::dump(r.stockId())),
                       QString::fromUtf8(json::dump(r.nameValue()))}
               .join(QLatin1Char('|'));
  }
  return out;
}

// Each line ends in a dump of `raw`, so a difference there shows even when the plain values agree.
// Phone and dump go in through one arg call, so a percent marker inside the phone is not replaced
// by the dump.
inline QStringList lookupsText(const QList<LookupItem>& items) {
  QStringList out;
  for (const LookupItem& i : items)
    out << QStringLiteral("%1|%2|%3|%4|%5").arg(i.id.value_or(-1)).arg(i.name).arg(i.rate).arg(i.phone, QString::fromUtf8(json::dump(i.raw)));
  return out;
}

}  // namespace productanswers
