// The dashboard's money display, currency choice, status labels and answer readers.

#include "features/dashboard/dashboard_data.h"
#include "support/test_main.h"

using namespace dashboard;

namespace {
// Lets the rows below hold JSON as text, which keeps differences such as 12 against 12.0, or a
// number against a quoted one.
Json parse(const char* text) { return Json::parse(text); }
}  // namespace

// Checks the pure functions behind the dashboard with no widgets or server. Most slots come in
// pairs, where the _data slot fills a table and its partner runs once for each row. The class is
// defined in a .cpp file, so the moc output included at the end is needed for Q_OBJECT to link.
class DashboardDataTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void formatMoney_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole, symbol, no position") << "1500" << R"({"symbol":"$"})" << "$1500";
    QTest::newRow("fraction gets two decimals") << "12.5" << R"({"symbol":"$"})" << "$12.50";
    // The value decides, not the JSON type: 12.0 is a real but prints as a whole number, while
    // 12.5 above gets two decimals.
    QTest::newRow("whole real drops decimals") << "12.0" << R"({"symbol":"$"})" << "$12";
    // An empty symbol gives way to the code, and the sign follows the amount with no space put
    // between them.
    QTest::newRow("empty symbol, code, right") << "12.5" << R"({"symbol":"","code":"IQD","position":"right"})" << "12.50IQD";
    QTest::newRow("blank symbol falls to code") << "7" << R"({"symbol":"  ","code":"USD"})" << "USD7";
    // Trimming serves only to detect a blank symbol. The symbol itself is printed as sent, so its
    // leading space is what separates it from the 7.
    QTest::newRow("symbol kept untrimmed") << "7" << R"({"symbol":" ر.س","position":"right"})" << "7 ر.س";
    // The position is compared with exact case, so "Right" counts as any other value and the
    // symbol goes in front.
    QTest::newRow("position other than right") << "7" << R"({"symbol":"€","position":"Right"})" << "€7";
    // With no currency the amount stands alone, still rounded to two decimals: 2.333 becomes 2.33.
    QTest::newRow("no currency, rounded") << "2.333" << "null" << "2.33";
    QTest::newRow("null with no currency") << "null" << "null" << "0";
    QTest::newRow("numeric text") << R"("250.75")" << R"({"symbol":"$"})" << "$250.75";
    // The minus belongs to the number, so it comes after the symbol.
    QTest::newRow("negative whole") << "-3" << R"({"symbol":"$"})" << "$-3";
    QTest::newRow("negative fraction") << "-2.5" << R"({"symbol":"$"})" << "$-2.50";
    // 0.125 is exact in binary and therefore a true tie. Rounding half to even would give 0.12
    // here, so the row pins down the direction.
    QTest::newRow("half cent rounds away from zero") << "0.125" << R"({"code":"SAR"})" << "SAR0.13";
    QTest::newRow("formatted wins, no sign added") << R"({"raw":10,"formatted":"10.00 IQD"})" << R"({"symbol":"$"})"
                                                   << "10.00 IQD";
    // The raw member is not a fallback: without a usable formatted text the amount is 0, and the
    // currency sign is added as usual.
    QTest::newRow("object without formatted reads 0") << R"({"raw":10})" << R"({"symbol":"$"})" << "$0";
    QTest::newRow("null formatted reads 0") << R"({"raw":10,"formatted":null})" << R"({"symbol":"$"})" << "$0";
    QTest::newRow("grouped text is not a number") << R"("1,200")" << R"({"symbol":"$"})" << "$0";
    QTest::newRow("no thousands grouping") << "1234567" << R"({"symbol":"$"})" << "$1234567";
  }
  void formatMoney() {
    QFETCH(QString, value);
    QFETCH(QString, currency);
    QFETCH(QString, expected);
    // The namespace is spelled out because this slot has the same name and would hide the function
    // under test.
    QCOMPARE(dashboard::formatMoney(parse(value.toUtf8().constData()), parse(currency.toUtf8().constData())), expected);
  }

  void asDouble_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("null") << "null" << 0.0;
    QTest::newRow("integer") << "42" << 42.0;
    QTest::newRow("real") << "4.25" << 4.25;
    // Spaces around a number are accepted, but a grouping comma, as in the next row, makes the
    // whole text unreadable and gives 0.
    QTest::newRow("spaced text") << R"("  7.5 ")" << 7.5;
    QTest::newRow("grouped text") << R"("1,200")" << 0.0;
    // true does not count as 1.
    QTest::newRow("boolean") << "true" << 0.0;
    QTest::newRow("object") << R"({"raw":3})" << 0.0;
    QTest::newRow("words") << R"("abc")" << 0.0;
  }
  void asDouble() {
    QFETCH(QString, value);
    QFETCH(double, expected);
    QCOMPARE(lenient::numberFromAny(parse(value.toUtf8().constData())), expected);
  }

  // Takes the sources away one at a time to show the order: the statistics' own currency, then the
  // current one, then the business one.
  void currencyPrecedence() {
    const Json own = parse(R"({"symbol":"S"})");
    const Json current = parse(R"({"symbol":"C"})");
    const Json business = parse(R"({"symbol":"B"})");
    const Json stats = {{"currency", own}};
    QCOMPARE(chooseCurrency(stats, current, business), own);
    QCOMPARE(chooseCurrency(Json::object(), current, business), current);
    QCOMPARE(chooseCurrency(Json::object(), std::nullopt, business), business);
    // With no source left the result is a null Json, which formatMoney prints without a sign.
    QVERIFY(chooseCurrency(Json::object(), std::nullopt, std::nullopt).is_null());
    // A statistics currency that is not an object does not count.
    QCOMPARE(chooseCurrency(parse(R"({"currency":"USD"})"), std::nullopt, business), business);
  }

  // Both readers get the answer and the value held so far, and return the value to hold from now
  // on.
  void currencySettings() {
    const Json old = parse(R"({"symbol":"old"})");
    // Business: replaced on status true (none when missing), kept otherwise.
    QCOMPARE(businessCurrencyFrom(parse(R"({"status":true,"data":{"business_currency":{"symbol":"B"}}})"), old),
             std::optional<Json>(parse(R"({"symbol":"B"})")));
    QCOMPARE(businessCurrencyFrom(parse(R"({"status":true,"data":{}})"), old), std::nullopt);
    // Only a boolean true counts as success; the number 1 leaves the old currency in place.
    QCOMPARE(businessCurrencyFrom(parse(R"({"status":1,"data":{"business_currency":{"symbol":"B"}}})"), old),
             std::optional<Json>(old));
    // Current: replaced only by an object.
    QCOMPARE(currentCurrencyFrom(parse(R"({"status":true,"data":{"current":{"symbol":"C"}}})"), old),
             std::optional<Json>(parse(R"({"symbol":"C"})")));
    // A null current keeps the old value, whereas a missing business currency above clears it.
    QCOMPARE(currentCurrencyFrom(parse(R"({"status":true,"data":{"current":null}})"), old), std::optional<Json>(old));
    QCOMPARE(currentCurrencyFrom(parse(R"({"status":"true","data":{"current":{"symbol":"C"}}})"), old),
             std::optional<Json>(old));
  }

  void statusMeta_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    // The colours are written as 0xAARRGGBB, and rgba() includes the alpha byte, so a translucent
    // colour would fail the comparison.
    QTest::addColumn<QRgb>("color");
    QTest::newRow("pending") << R"("pending")" << "قيد المراجعة" << QRgb(0xFFF59E0B);
    QTest::newRow("confirmed") << R"("confirmed")" << "تم التأكيد" << QRgb(0xFF2563EB);
    QTest::newRow("assigned") << R"("assigned")" << "قيد التوصيل" << QRgb(0xFF00A09D);
    QTest::newRow("delivered") << R"("delivered")" << "مكتمل" << QRgb(0xFF16A34A);
    QTest::newRow("canceled") << R"("canceled")" << "ملغي" << QRgb(0xFFDC2626);
    // Statuses match with exact case; a capital letter leads to the same unknown label as a
    // missing or numeric status.
    QTest::newRow("capitalised") << R"("Delivered")" << "غير معروف" << QRgb(0xFF6B7280);
    QTest::newRow("missing") << "null" << "غير معروف" << QRgb(0xFF6B7280);
    QTest::newRow("number") << "3" << "غير معروف" << QRgb(0xFF6B7280);
  }
  void statusMeta() {
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(QRgb, color);
    const _StatusMeta meta = _statusMeta(parse(status.toUtf8().constData()));
    QCOMPARE(meta.label, label);
    QCOMPARE(meta.color.rgba(), color);
  }

  void counts() {
    QCOMPARE(countText(parse("12")), QStringLiteral("12"));
    // Counts are shown as sent, so 12.0 keeps its decimal, unlike a money amount.
    QCOMPARE(countText(parse("12.0")), QStringLiteral("12.0"));
    QCOMPARE(countText(parse(R"("7")")), QStringLiteral("7"));
    QCOMPARE(countText(Json()), QStringLiteral("0"));
    // A value that is neither a number nor text reads as 0.
    QCOMPARE(countText(parse("[1]")), QStringLiteral("0"));
  }

  void statsAnswer() {
    // Refused, or without figures: a failure, never a page of zeros.
    QCOMPARE(statsFromAnswer(parse(R"({"status":false})")), std::nullopt);
    // An explicit refusal wins even when figures come with it.
    QCOMPARE(statsFromAnswer(parse(R"({"status":false,"data":{"orders":{}}})")), std::nullopt);
    QCOMPARE(statsFromAnswer(parse(R"({"status":true})")), std::nullopt);
    // A missing status is not a refusal: data that is an object is enough.
    QCOMPARE(statsFromAnswer(parse(R"({"data":{"orders":{}}})")), std::optional<Json>(parse(R"({"orders":{}})")));
    QCOMPARE(statsFromAnswer(parse(R"({"data":[1]})")), std::nullopt);
    // This is a JSON value holding a string, not text to be parsed, so it tests an answer of the
    // wrong type.
    QCOMPARE(statsFromAnswer(Json("not json")), std::nullopt);
    // A list that arrives as an object becomes an empty array, so callers can loop over it without
    // checking.
    QCOMPARE(statsList(parse(R"({"low_stock":{"a":1}})"), "low_stock"), Json::array());
  }

  void bannersAnswer() {
    // An empty imageUrl is present and not null, so its image_url is never read.
    const Json answer = {{"data",
                          {{{"image_url", "http://x/1.png"}},
                           {{"imageUrl", ""}, {"image_url", "http://x/2.png"}},
                           {{"imageUrl", nullptr}, {"image_url", "http://x/3.png"}},
                           {{"imageUrl", "  "}},
                           {{"imageUrl", " http://x/5.png "}},
                           Json::object()}}};
    const auto urls = bannersFromAnswer(answer);
    QVERIFY(urls);
    // A null imageUrl does fall back to image_url, hence 3.png. Blank addresses and the entry with
    // neither key are dropped, and the address that is kept is not trimmed.
    QCOMPARE(*urls, (QStringList{"http://x/1.png", "http://x/3.png", " http://x/5.png "}));
    // Unlike the statistics, an accepted answer without data is an empty list here and not a
    // failure.
    QCOMPARE(bannersFromAnswer(parse(R"({"status":true})")), std::optional<QStringList>(QStringList{}));
    QCOMPARE(bannersFromAnswer(parse(R"({"status":false})")), std::nullopt);
    QCOMPARE(bannersFromAnswer(parse(R"({"data":{"imageUrl":"x"}})")), std::nullopt);
    QCOMPARE(bannersFromAnswer(Json{{"data", {"http://x/1.png"}}}), std::nullopt);
  }

  void layoutClasses_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("banner");
    QTest::addColumn<int>("tile");
    // The rows sit on both sides of each boundary. Crossing 700 changes the banner height and the
    // tile width, crossing 1100 only the tile width. The int casts are needed because the enum
    // does not convert by itself.
    QTest::newRow("699") << 699 << int(LayoutClass::Narrow) << 160 << 200;
    QTest::newRow("700") << 700 << int(LayoutClass::Middle) << 240 << 230;
    QTest::newRow("1099") << 1099 << int(LayoutClass::Middle) << 240 << 230;
    QTest::newRow("1100") << 1100 << int(LayoutClass::Wide) << 240 << 260;
  }
  void layoutClasses() {
    QFETCH(int, width);
    QFETCH(int, layout);
    QFETCH(int, banner);
    QFETCH(int, tile);
    QCOMPARE(int(layoutClassFor(width)), layout);
    QCOMPARE(bannerHeight(layoutClassFor(width)), banner);
    QCOMPARE(tileWidth(layoutClassFor(width)), tile);
  }
};

KESTROVA_TEST(DashboardDataTest)
#include "dashboard_data_test.moc"
