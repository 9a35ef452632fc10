/*
 * Pins down how order JSON turns into display text and money sums for four kinds of reader: the
 * print screen, the silent receipt, the details and the list card. Each data row pairs a reader
 * with a small record; the test parses it, calls OrderRecord and compares the result as text, with
 * markers for a skipped line and a thrown OrderFormError. The same input can give a placeholder,
 * an omitted line or a failure depending on the reader, so a change made for one must be checked
 * against the others. No server, window or stored setting is involved.
 */
#include "features/orders/order_record.h"
#include "support/test_main.h"

// Lets QTest columns and QFETCH carry OrderReader values. The macro belongs at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(OrderReader)

namespace {
// Markers that stand apart from real results. An empty string is a valid value, a line printed
// with nothing in it, so it cannot also mean that the line is left out.
const QString kSkipped = QStringLiteral("<skipped>");
const QString kThrows = QStringLiteral("<throws>");

// Makes the optional comparable as text: no value becomes kSkipped, while an empty value stays "".
QString show(const std::optional<QString>& v) { return v ? *v : kSkipped; }
}  // namespace

class OrderRecordTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One row: a reader, a record (or one item), a key and what the reader shows.
  void readerMatrix_data() {
    QTest::addColumn<OrderReader>("reader");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("item");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const auto P = OrderReader::PrintScreen, S = OrderReader::SilentReceipt, D = OrderReader::Details,
               L = OrderReader::ListCard;
    // The record is kept as bytes and parsed only in the test, so number forms such as 2.50 or
    // 15000.0 reach the parser as written.
    const auto row = [](const char* name, OrderReader r, const char* record, bool item, const char* key,
                        const QString& expected) {
      QTest::newRow(name) << r << QByteArray(record) << item << QString::fromLatin1(key) << expected;
    };

    // Raw values keep the server's form.
    row("number as number", P, R"({"order_number": 1042})", false, "order_number", "1042");
    // Trailing zeros go but one decimal stays: 2.50 shows as 2.5, and 15000.0 in the next row
    // keeps its .0 because it was sent as a real.
    row("real keeps one decimal", D, R"({"total": 2.50})", false, "total", "2.5");
    row("whole real", L, R"({"total": 15000.0})", false, "total", "15000.0");
    // Text is passed through without being parsed, so the thousands comma survives.
    row("text total as sent", D, R"({"total": "15,000"})", false, "total", "15,000");
    row("absent number: details", D, "{}", false, "order_number", "--");
    row("absent number: list", L, "{}", false, "order_number", "--");
    // The receipt prints an empty value where the screens show "--".
    row("absent number: print", P, "{}", false, "order_number", "");
    row("silent reads number", S, R"({"order_number": "ORD-7"})", false, "order_number", "ORD-7");

    // Statuses: the label in the details and the list, the key itself on the receipts.
    row("shipped: details", D, R"({"status": "shipped"})", false, "status", "تم الشحن");
    row("shipped: list", L, R"({"status": "shipped"})", false, "status", "تم الشحن");
    // The placeholders differ by reader: a long dash in the details, a plain hyphen on the list
    // card.
    row("unknown: details", D, R"({"status": "assigned"})", false, "status", "—");
    row("unknown: list", L, R"({"status": "assigned"})", false, "status", "-");
    // Keys are matched exactly, so "Pending" is as unknown as "assigned".
    row("case matters", L, R"({"status": "Pending"})", false, "status", "-");
    row("unknown: print", P, R"({"status": "assigned"})", false, "status", "assigned");
    row("unknown: silent", S, R"({"status": "assigned"})", false, "status", "assigned");
    row("no status: details", D, "{}", false, "status", "—");

    // The list row's own keys win over the full record's.
    row("customer wins", L, R"({"customer": "سارة", "customer_name": "ليلى"})", false, "customer_name", "سارة");
    row("customer_name fallback", L, R"({"customer_name": "ليلى"})", false, "customer_name", "ليلى");
    row("no customer", L, "{}", false, "customer_name", "-");
    row("phone wins", L, R"({"phone": "0770", "customer_phone": "0780"})", false, "customer_phone", "0770");
    row("no phone", L, "{}", false, "customer_phone", "-");

    // Customer lines.
    row("no name: print", P, "{}", false, "customer_name", "");
    row("no name: details", D, "{}", false, "customer_name", "--");
    // A null phone drops the line from the receipt, whereas a missing name keeps its line with
    // empty text.
    row("no phone: print skips", P, R"({"customer_phone": null})", false, "customer_phone", kSkipped);
    row("no phone: details", D, "{}", false, "customer_phone", "--");

    // Addresses: object or text; blanks print but do not show.
    row("address object", P, R"({"shipping_address": {"address": "بغداد، الكرادة", "city": "بغداد"}})", false,
        "shipping_address", "بغداد، الكرادة");
    // The city is not used in place of a missing address; the line is left out.
    row("address object without address", P, R"({"shipping_address": {"city": "بغداد"}})", false, "shipping_address",
        kSkipped);
    row("address object without address: details", D, R"({"shipping_address": {"city": "بغداد"}})", false,
        "shipping_address", kSkipped);
    row("blank address prints", P, R"({"shipping_address": "   "})", false, "shipping_address", "   ");
    row("blank address hidden in details", D, R"({"shipping_address": "   "})", false, "shipping_address", kSkipped);
    row("address text", D, R"({"shipping_address": "البصرة"})", false, "shipping_address", "البصرة");

    // Shipping company and the charge as the details' card shows it.
    row("company: print", P, R"({"shipping": {"company": "البرق", "cost": 5000}})", false, "shipping_company", "البرق");
    row("company null: print skips", P, R"({"shipping": {"company": null}})", false, "shipping_company", kSkipped);
    row("no shipping: print skips", P, "{}", false, "shipping_company", kSkipped);
    // A shipping value that is not an object counts as absent in the details and does not throw.
    row("no shipping: details", D, R"({"shipping": "x"})", false, "shipping_company", "—");
    row("cost as received", D, R"({"shipping": {"cost": 25}})", false, "shipping_cost", "25");
    // Shown as sent, although the same kind of text counts as 0 in the details' sums. Display and
    // arithmetic follow separate rules.
    row("cost text as received", D, R"({"shipping": {"cost": "25 ألف"}})", false, "shipping_cost", "25 ألف");
    row("no cost", D, R"({"shipping": {"company": "البرق"}})", false, "shipping_cost", "0");
    row("no shipping cost", D, "{}", false, "shipping_cost", "0");

    // Payment, driver, notes.
    row("payment: print", P, R"({"payment_method": "زين كاش"})", false, "payment_method", "زين كاش");
    row("no payment: print skips", P, "{}", false, "payment_method", kSkipped);
    row("blank payment: details", D, R"({"payment_method": "  "})", false, "payment_method", "—");
    row("driver", P, R"({"driver": {"name": "علي", "phone": "0770"}})", false, "driver", "علي (0770)");
    // The brackets stay even when the phone is missing; only an absent or null driver removes the
    // line.
    row("driver without phone", D, R"({"driver": {"name": "علي"}})", false, "driver", "علي ()");
    row("no driver", D, R"({"driver": null})", false, "driver", kSkipped);
    row("notes", P, R"({"notes": "اتصل أولاً"})", false, "notes", "اتصل أولاً");
    // Empty and blank differ on the receipt: "" is skipped, while a single space in the next row
    // is printed.
    row("empty notes skipped", P, R"({"notes": ""})", false, "notes", kSkipped);
    row("blank notes print", P, R"({"notes": " "})", false, "notes", " ");
    row("blank notes hidden in details", D, R"({"notes": " "})", false, "notes", kSkipped);
    row("silent reads no notes", S, R"({"notes": "x"})", false, "notes", kSkipped);

    // Items.
    row("item qty: print", P, R"({"qty": 2})", true, "qty", "2");
    row("item absent price: print", P, "{}", true, "price", "0");
    row("item absent product: print", P, "{}", true, "product", "");
    row("item absent price: details", D, "{}", true, "price", "—");
    row("item text total: details", D, R"({"total": "300"})", true, "total", "300");
    // The print reader refuses an item that is not an object, while the details fall back to a
    // dash so the page can still be shown.
    row("item not an object: print", P, "5", true, "qty", kThrows);
    row("item not an object: details", D, "5", true, "qty", "—");
    // The silent reader is the strict one: product must be text, and qty must be a number. A wrong
    // or missing value throws instead of being replaced, which stops the silent job.
    row("silent product must be text", S, R"({"product": 7, "qty": 1, "price": 1})", true, "product", kThrows);
    row("silent product absent", S, R"({"qty": 1, "price": 1})", true, "product", kThrows);
    row("silent qty must be a number", S, R"({"product": "x", "qty": "2", "price": 1})", true, "qty", kThrows);
    row("silent real price", S, R"({"product": "x", "qty": 2, "price": 150.0})", true, "price", "150.0");
    // JSON escapes keep the slashes apart: the meta-object compiler reads "//" as a comment.
    row("photo: details", D, R"({"photo": "http:\/\/x\/p.png"})", true, "photo", "http://x/p.png");
  }

  void readerMatrix() {
    QFETCH(OrderReader, reader);
    QFETCH(QByteArray, record);
    QFETCH(bool, item);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Parsed outside the try block, so a malformed record in a row cannot pass as an expected
    // kThrows.
    const Json value = json::parse(record);
    // Holds the key's bytes, since the readers take a plain C string.
    const QByteArray k = key.toLatin1();
    QString got;
    try {
      // Item rows are read by itemField and whole records by field; the item column must match the
      // shape of the record.
      got = show(item ? OrderRecord::itemField(reader, value, k.constData())
                      : OrderRecord::field(reader, value, k.constData()));
    } catch (const OrderFormError&) {
      got = kThrows;
    }
    QCOMPARE(got, expected);
  }

  // The total rule of each reader: shipping, subtotal and final total.
  void totals_data() {
    QTest::addColumn<OrderReader>("reader");
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QString>("expected");  // "shipping subtotal final", or <throws>
    const auto P = OrderReader::PrintScreen, S = OrderReader::SilentReceipt, D = OrderReader::Details;
    // The items give 60 + 30 = 90 and shipping makes 95, so a result of 100 can only come from the
    // order's own total.
    const char* numeric = R"({"total": 100, "shipping": {"cost": 5},
        "items": [{"total": 60}, {"total": 30}]})";
    // Same order with the total as text. It is not converted, so the final total falls back to 90
    // + 5 = 95.
    const char* textTotal = R"({"total": "100", "shipping": {"cost": 5},
        "items": [{"total": 60}, {"total": 30}]})";
    QTest::newRow("numeric total wins: print") << P << QByteArray(numeric) << "5.0 90.0 100.0";
    QTest::newRow("numeric total wins: details") << D << QByteArray(numeric) << "5.0 90.0 100.0";
    QTest::newRow("text total: subtotal plus shipping") << P << QByteArray(textTotal) << "5.0 90.0 95.0";
    QTest::newRow("no shipping") << P << QByteArray(R"({"items": [{"total": 10}]})") << "0.0 10.0 10.0";
    // The subtotal is 0 without items, yet the numeric total of 40 still wins over 0 + 0.
    QTest::newRow("no items: final is total") << D << QByteArray(R"({"total": 40})") << "0.0 0.0 40.0";
    QTest::newRow("no items, no total: final is shipping")
        << D << QByteArray(R"({"shipping": {"cost": 4000}})") << "4000.0 0.0 4000.0";
    // The text total "50" counts as 0 and is not replaced by 2 × 25, so only the 7 of the second
    // item remains.
    QTest::newRow("text item total adds nothing")
        << D << QByteArray(R"({"items": [{"total": "50", "qty": 2, "price": 25}, {"total": 7}]})") << "0.0 7.0 7.0";
    QTest::newRow("text cost: details count 0") << D << QByteArray(R"({"shipping": {"cost": "25"}})") << "0.0 0.0 0.0";
    // The same text cost that the details count as 0 makes the print reader throw; a null cost, in
    // the next row, is accepted as 0.
    QTest::newRow("text cost: print fails") << P << QByteArray(R"({"shipping": {"cost": "25"}})") << kThrows;
    QTest::newRow("null cost: print counts 0") << P << QByteArray(R"({"shipping": {"cost": null}})") << "0.0 0.0 0.0";
    // Items of the wrong type fail even for the lenient details reader, unlike absent items, which
    // count as an empty list.
    QTest::newRow("items not a list") << D << QByteArray(R"({"items": {"a": 1}})") << kThrows;
    // The silent receipt works from qty × price and the top-level shipping_cost only.
    QTest::newRow("silent example")
        << S
        << QByteArray(R"({"total": 1, "shipping_cost": 500, "shipping": {"cost": 9},
              "items": [{"product": "أ", "qty": 2, "price": 150, "total": 1},
                        {"product": "ب", "qty": 1, "price": 25.5}]})")
        << "500.0 325.5 825.5";
    QTest::newRow("silent ignores shipping.cost")
        << S << QByteArray(R"({"shipping": {"cost": 9}, "items": [{"product": "x", "qty": 1, "price": 10}]})")
        << "0.0 10.0 10.0";
    // An empty list is a valid order with sums of 0, but for the silent reader a missing list is
    // an error, as the next row shows.
    QTest::newRow("silent empty items") << S << QByteArray(R"({"items": []})") << "0.0 0.0 0.0";
    QTest::newRow("silent absent items fail") << S << QByteArray(R"({})") << kThrows;
    QTest::newRow("silent text shipping_cost fails")
        << S << QByteArray(R"({"items": [], "shipping_cost": "500"})") << kThrows;
    QTest::newRow("silent price not a number fails")
        << S << QByteArray(R"({"items": [{"product": "x", "qty": 1, "price": "10"}]})") << kThrows;
  }

  void totals() {
    QFETCH(OrderReader, reader);
    QFETCH(QByteArray, order);
    QFETCH(QString, expected);
    QString got;
    try {
      const OrderTotals t = OrderRecord::totals(reader, json::parse(order));
      // Joining the three sums into one text lets a single comparison cover them; decimal() writes
      // whole amounts with .0, so 5 becomes "5.0".
      got = numtext::decimal(t.shipping) + ' ' + numtext::decimal(t.subtotal) + ' ' + numtext::decimal(t.finalTotal);
    } catch (const OrderFormError&) {
      got = kThrows;
    }
    QCOMPARE(got, expected);
  }

  void silentLineValueKeepsIntegers() {
    const auto line = [](const char* item) {
      // The value is computed as JSON first and then turned into text, so its number type decides
      // the form: 2 × 150 gives 300, but 2.0 × 150 gives 300.0. The largest 64-bit integer times 2
      // is 18446744073709551614, which as a double rounds to 18446744073709551616.
      return OrderRecord::valueText(OrderRecord::silentLineValue(json::parse(item)));
    };
    QCOMPARE(line(R"({"qty": 2, "price": 150})"), QStringLiteral("300"));
    QCOMPARE(line(R"({"qty": 1, "price": 25.5})"), QStringLiteral("25.5"));
    QCOMPARE(line(R"({"qty": 2.0, "price": 150})"), QStringLiteral("300.0"));
    // A product past the integer range goes on as a real rather than wrapping.
    QCOMPARE(line(R"({"qty": 9223372036854775807, "price": 2})"), QStringLiteral("18446744073709551616.0"));
  }

  void rowIdMustBeAnInteger_data() {
    QTest::addColumn<QByteArray>("row");
    // The value -1 can stand for "no id" because ids of zero or below are rejected anyway.
    QTest::addColumn<qint64>("id");  // -1: cannot open
    QTest::newRow("integer") << QByteArray(R"({"id": 1042})") << qint64(1042);
    QTest::newRow("text") << QByteArray(R"({"id": "1042"})") << qint64(-1);
    // A real is refused even when it is whole; the JSON type counts, not the value.
    QTest::newRow("real") << QByteArray(R"({"id": 1042.0})") << qint64(-1);
    QTest::newRow("absent") << QByteArray(R"({})") << qint64(-1);
    QTest::newRow("zero") << QByteArray(R"({"id": 0})") << qint64(-1);
    // With -3 as input, an id passed through by mistake would differ from the -1 marker and fail
    // the row.
    QTest::newRow("negative") << QByteArray(R"({"id": -3})") << qint64(-1);
  }

  void rowIdMustBeAnInteger() {
    QFETCH(QByteArray, row);
    QFETCH(qint64, id);
    QCOMPARE(OrderRecord::rowId(json::parse(row)).value_or(-1), id);
  }

  void statusVocabulary() {
    QStringList keys;
    for (const auto& s : OrderStatus::all()) keys << s.key;
    // The comparison is on the list as a whole, so the order of the statuses is fixed as well as
    // their keys.
    QCOMPARE(keys, (QStringList{"pending", "processing", "shipped", "delivered", "canceled"}));
    QCOMPARE(OrderStatus::color(QStringLiteral("canceled")), QColor(0xDC, 0x26, 0x26));
    // "assigned" is not in the list above, so this checks the grey used for unknown statuses.
    QCOMPARE(OrderStatus::color(QStringLiteral("assigned")), QColor(0x6B, 0x72, 0x80));
  }
};

// The moc output has to follow the class, as Q_OBJECT is used in a .cpp file and no header
// supplies the meta-object code.
KESTROVA_TEST(OrderRecordTest)
#include "test_order_record.moc"
