/*
 * Checks the text that PosSaleRecord gives for one field of a sale's JSON, or of one item line,
 * under four readers that each have their own fallbacks and formats. The table in
 * readerMatrix_data feeds readerMatrix, which runs once per row, parses the record and compares a
 * single value. A reader that leaves a field out returns an empty optional, and the test turns
 * that into a marker so both outcomes fit one text column. A second table covers the owing flag
 * and the item count. Rows share no state, so they can be added or reordered freely.
 */
#include "core/pos_sale_record.h"
#include "support/test_main.h"

// The test table stores readers in a column of this type, which needs the type known to Qt's
// meta-type system. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SaleReader)

namespace {
// Stands for an empty optional, which differs from an empty text: a missing saleDate in the list
// expects "", not this marker.
const QString kSkipped = QStringLiteral("<skipped>");
}

class SaleRecordTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One row: a reader, a record (or one item line), a key and what the reader shows.
  void readerMatrix_data() {
    // The order of the columns is the order in which the row lambda streams its values, and QFETCH
    // must name the same types.
    QTest::addColumn<SaleReader>("reader");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("item");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const auto P = SaleReader::PrintScreen, S = SaleReader::SilentReceipt, D = SaleReader::Details,
               L = SaleReader::List;
    // Keys pass through Latin-1 here and back again in readerMatrix, so they must stay within that
    // set; the expected text may hold Arabic.
    const auto row = [](const char* name, SaleReader r, const char* record, bool item, const char* key,
                        const QString& expected) {
      QTest::newRow(name) << r << QByteArray(record) << item << QString::fromLatin1(key) << expected;
    };

    // A cash sale without a buyer name.
    const char* cash = R"({"customer_name": null})";
    // One null name has four outcomes, so a change to a shared fallback shows up in at least one
    // of these rows.
    row("cash buyer: details", D, cash, false, "customer_name", "--");
    row("cash buyer: list", L, cash, false, "customer_name", "زبون نقدي");
    row("cash buyer: print", P, cash, false, "customer_name", "-");
    row("cash buyer: silent", S, cash, false, "customer_name", kSkipped);
    // Two spaces count as no name in the list, so the cash label appears instead of a blank.
    row("blank buyer: list", L, R"({"customer_name": "  "})", false, "customer_name", "زبون نقدي");
    row("named buyer: list trims", L, R"({"customer_name": " سارة "})", false, "customer_name", "سارة");
    row("named buyer: details keeps", D, R"({"customer_name": " سارة "})", false, "customer_name", " سارة ");

    // Drivers.
    const char* both = R"({"driver": {"name": "سالم", "phone": "0599000111"}})";
    // With a null name the phone stands alone, without the parentheses it has after a name.
    const char* phoneOnly = R"({"driver": {"name": null, "phone": "0599000111"}})";
    const char* plain = R"({"driver": "سالم"})";
    row("driver both: details", D, both, false, "driver", "سالم (0599000111)");
    row("driver both: print", P, both, false, "driver", "سالم (0599000111)");
    row("driver phone only", D, phoneOnly, false, "driver", "0599000111");
    row("driver as text", P, plain, false, "driver", "سالم");
    row("driver missing: details", D, "{}", false, "driver", kSkipped);
    row("driver missing: print", P, R"({"driver": null})", false, "driver", kSkipped);
    row("driver: silent never", S, both, false, "driver", kSkipped);
    row("shipping company: print never", P, R"({"shipping_company": "سريع"})", false, "shipping_company", kSkipped);
    // The empty phone must add neither parentheses nor a trailing space to the name.
    row("shipping company: details", D, R"({"shipping_company": {"name": "سريع", "phone": ""}})", false,
        "shipping_company", "سريع");

    // Amounts as the server sends them.
    const char* real = R"({"totalAmount": 15.0})";
    const char* text = R"({"totalAmount": "15.00"})";
    // A JSON real keeps one decimal, 15.0, for three of the readers; the details reformat it as
    // money, 15.00.
    row("total real: list", L, real, false, "totalAmount", "15.0");
    row("total real: print", P, real, false, "totalAmount", "15.0");
    row("total real: silent", S, real, false, "totalAmount", "15.0");
    row("total real: details", D, real, false, "totalAmount", "15.00");
    row("total text: list", L, text, false, "totalAmount", "15.00");
    row("total text: print", P, text, false, "totalAmount", "15.00");
    row("total text: silent", S, text, false, "totalAmount", "15.00");
    row("total text: details", D, text, false, "totalAmount", "15.00");
    row("total missing: print", P, "{}", false, "totalAmount", "0");
    row("total missing: details", D, "{}", false, "totalAmount", "0.00");
    // 0.125 is exact in binary, so this is a true tie: rounding half to even would give 0.12.
    row("money ties away from zero", D, R"({"vat_amount": 0.125})", false, "vat_amount", "0.13");
    row("money unreadable is zero", D, R"({"vat_amount": "n/a"})", false, "vat_amount", "0.00");
    row("amount missing: print", P, "{}", false, "paidAmount", "0");
    row("amount: silent never", S, R"({"paidAmount": 5})", false, "paidAmount", kSkipped);
    row("shipping charge: details", D, R"({"shipping_charge": "12.5"})", false, "shipping_charge", "12.50");
    row("shipping charge: print never", P, R"({"shipping_charge": 12})", false, "shipping_charge", kSkipped);
    // The list reads the due text as a number, so "25.00" becomes 25.0, while totalAmount sent as
    // text stays 15.00 in the same reader.
    row("due text: list", L, R"({"dueAmount": "25.00"})", false, "dueAmount", "25.0");
    row("due integer: list", L, R"({"dueAmount": 25})", false, "dueAmount", "25");

    // Header texts.
    row("invoice number as number", S, R"({"invoiceNumber": 1042})", false, "invoiceNumber", "1042");
    row("invoice number missing: print", P, "{}", false, "invoiceNumber", "-");
    row("invoice number missing: details", D, "{}", false, "invoiceNumber", "--");
    row("date missing: list", L, "{}", false, "saleDate", "");
    row("payment missing: details", D, "{}", false, "payment_type", "---");
    row("payment missing: list", L, "{}", false, "payment_type", "غير محدد");
    row("payment: silent never", S, R"({"payment_type": "نقدي"})", false, "payment_type", kSkipped);
    row("phone missing: print skipped", P, "{}", false, "customer_phone", kSkipped);
    row("phone: list never", L, R"({"customer_phone": "0599"})", false, "customer_phone", kSkipped);
    row("note blank: details skipped", D, R"({"note": "   "})", false, "note", kSkipped);
    // Trimming only decides whether a note is blank; the text shown keeps its outer spaces.
    row("note: details untrimmed", D, R"({"note": " شكراً "})", false, "note", " شكراً ");
    row("note missing: print skipped", P, "{}", false, "note", kSkipped);
    row("boolean value text", P, R"({"note": true})", false, "note", "true");

    // Item lines.
    const char* quantities = R"({"quantities": 3, "name": "قلم"})";
    // Only the details fall back from qty to quantities; the two rows below expect 0 from the same
    // line.
    row("quantities only: details", D, quantities, true, "qty", "3");
    row("quantities only: print", P, quantities, true, "qty", "0");
    row("quantities only: silent", S, quantities, true, "qty", "0");
    row("qty text 2.50: details", D, R"({"qty": "2.50"})", true, "qty", "2.5");
    row("qty text 2.50: print as sent", P, R"({"qty": "2.50"})", true, "qty", "2.50");
    row("qty unreadable: details", D, R"({"qty": "كثير"})", true, "qty", "0");
    row("price real: silent", S, R"({"price": 150.0})", true, "price", "150.0");
    // A price is not padded to two decimals in the details, unlike the item total in the next row,
    // where 300 becomes 300.00.
    row("price text integer: details", D, R"({"price": "150"})", true, "price", "150");
    row("item total: details money", D, R"({"total": 300})", true, "total", "300.00");
    row("item name missing: silent", S, "{}", true, "name", "-");
    row("item name missing: print", P, "{}", true, "name", "");
    row("item name missing: details", D, "{}", true, "name", "--");
    // The record 7 is valid JSON but has no fields, so qty must take its missing value without
    // failing.
    row("item not an object: silent", S, "7", true, "qty", "0");
    row("batch empty: details skipped", D, R"({"batch_no": ""})", true, "batch_no", kSkipped);
    row("batch: details", D, R"({"batch_no": "B-7"})", true, "batch_no", "B-7");
    row("batch: print never", P, R"({"batch_no": "B-7"})", true, "batch_no", kSkipped);
    row("code: details", D, R"({"code": null})", true, "code", "--");
  }

  void readerMatrix() {
    QFETCH(SaleReader, reader);
    QFETCH(QByteArray, record);
    QFETCH(bool, item);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const Json value = json::parse(record);
    // A malformed record in the table stops here; otherwise it could pass as a record whose field
    // is missing.
    QVERIFY(!value.is_discarded());
    // Keeps the key's bytes alive in a named variable while constData() points into them.
    const QByteArray k = key.toLatin1();
    const auto shown = item ? PosSaleRecord::itemField(reader, value, k.constData())
                            : PosSaleRecord::field(reader, value, k.constData());
    QCOMPARE(shown.value_or(kSkipped), expected);
  }

  // Neither part has text here. The exact wording is left open: the result only has to be
  // non-empty and differ from the missing-value dashes.
  void personTextOfAnEmptyObjectIsStillReadable() {
    const QString t = saletext::personText(json::parse(R"({"name": "", "phone": null})"));
    QVERIFY(!t.isEmpty() && t != "--");
  }

  void owingAndItems_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("owing");
    QTest::addColumn<int>("items");
    // The text is compared as an amount, so "0.00" is not owing although it is a non-empty string.
    QTest::newRow("due text 0.00 is paid") << QByteArray(R"({"dueAmount": "0.00"})") << false << 0;
    QTest::newRow("due text 25.00 owes") << QByteArray(R"({"dueAmount": "25.00", "items": null})") << true << 0;
    // Both entries count, even the 3 that is not an object; dropping it would change the number of
    // lines.
    QTest::newRow("due missing") << QByteArray(R"({"items": [{}, 3]})") << false << 2;
    // An object under items gives 0, not its one member, and an unreadable due amount counts as
    // nothing owed.
    QTest::newRow("due unreadable") << QByteArray(R"({"dueAmount": "؟", "items": {"a": 1}})") << false << 0;
    QTest::newRow("due negative") << QByteArray(R"({"dueAmount": -4})") << false << 0;
  }

  void owingAndItems() {
    QFETCH(QByteArray, record);
    QFETCH(bool, owing);
    QFETCH(int, items);
    const Json r = json::parse(record);
    QCOMPARE(PosSaleRecord::isOwing(r), owing);
    QCOMPARE(int(PosSaleRecord::items(r).size()), items);
  }
};

KESTROVA_TEST(SaleRecordTest)
#include "test_sale_record.moc"
