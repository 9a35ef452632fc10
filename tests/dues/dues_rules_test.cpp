// The dues readers and rules as tables: amounts that arrive as numbers or numeric text, collections
// grouped under their invoices by the trimmed upper-case number, the avatar letter, and the exact
// bodies of a new collection and of a changed one.

#include "features/dues/due_records.h"
#include "support/test_main.h"

namespace {
Json parse(const char* text) { return json::parse(QByteArray(text)); }
// Keeps the order of the list, so comparing the result checks the order as well as the membership.
QStringList ids(const Json& list) {
  QStringList out;
  for (const Json& c : list) out << json::text(json::at(c, "id"));
  return out;
}
}  // namespace

// Each slot ending in _data fills the rows for the slot of the same name, which Qt Test runs once
// per row. Most rows hold JSON source rather than values, so one column can carry numbers, text,
// null and objects alike.
class DuesRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The quotes inside a value matter: 150 is a JSON number, while "150.00" in escaped quotes is
  // JSON text. Both must come out with two decimals.
  void amounts_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("money");
    QTest::newRow("integer") << "150" << "150.00";
    QTest::newRow("real") << "12500.5" << "12500.50";
    QTest::newRow("numeric text") << "\"150.00\"" << "150.00";
    QTest::newRow("text with spaces") << "\" 75.25 \"" << "75.25";
    QTest::newRow("negative") << "-3" << "-3.00";
    QTest::newRow("unreadable text") << "\"abc\"" << "0.00";
    QTest::newRow("null") << "null" << "0.00";
    // A boolean must not count as 1, and the two rows below show that a number inside an object or
    // list is not dug out.
    QTest::newRow("boolean") << "true" << "0.00";
    QTest::newRow("object") << "{\"raw\": 5}" << "0.00";
    QTest::newRow("list") << "[5]" << "0.00";
    // 0.125 is exact in binary, so this is a true tie: it goes up to 0.13, where rounding half to
    // even would give 0.12.
    QTest::newRow("half cent") << "0.125" << "0.13";
  }
  void amounts() {
    QFETCH(QString, value);
    QFETCH(QString, money);
    QCOMPARE(dues::money(json::parse(value.toUtf8())), money);
  }

  void grouping_data() {
    QTest::addColumn<QString>("invoiceNumber");
    QTest::addColumn<QStringList>("own");
    // Collections: 1 "inv-7", 2 " INV-7 ", 3 "INV-8", 4 no number, 5 "  ", 6 "", 7 number 12, 8 null.
    QTest::newRow("case and ends ignored") << "\"INV-7\"" << QStringList{"1", "2"};
    // The invoice's own number is normalised too: " inv-7" becomes INV-7 before it meets the
    // collections.
    QTest::newRow("lower case invoice") << "\" inv-7\"" << QStringList{"1", "2"};
    QTest::newRow("other invoice") << "\"INV-8\"" << QStringList{"3"};
    QTest::newRow("no collection") << "\"INV-9\"" << QStringList{};
    // A number and its text form are the same key, so 12 here and "12" in the next row both find
    // collection 7.
    QTest::newRow("numeric number") << "12" << QStringList{"7"};
    QTest::newRow("numeric text") << "\"12\"" << QStringList{"7"};
    // Collections 5 and 6 also trim to nothing. If blank matched blank, they would appear under
    // this invoice and among the loose ones as well.
    QTest::newRow("blank invoice number matches nothing") << "\"  \"" << QStringList{};
    QTest::newRow("missing invoice number matches nothing") << "null" << QStringList{};
  }
  void grouping() {
    QFETCH(QString, invoiceNumber);
    QFETCH(QStringList, own);
    const Json collections = parse(R"([
      {"id": 1, "invoiceNumber": "inv-7"}, {"id": 2, "invoiceNumber": " INV-7 "}, {"id": 3, "invoiceNumber": "INV-8"},
      {"id": 4}, {"id": 5, "invoiceNumber": "  "}, {"id": 6, "invoiceNumber": ""}, {"id": 7, "invoiceNumber": 12},
      {"id": 8, "invoiceNumber": null}])");
    Json invoice = Json::object();
    // The null row stores an explicit JSON null under the key, rather than leaving the key out.
    invoice["invoiceNumber"] = json::parse(invoiceNumber.toUtf8());
    QCOMPARE(ids(dues::collectionsFor(collections, invoice)), own);
    // Loose: no number, or a blank one, in list order; never one with a number.
    QCOMPARE(ids(dues::looseCollections(collections)), (QStringList{"4", "5", "6", "8"}));
  }

  // Wrong shapes become empty containers of the right kind, so code that walks the lists needs no
  // check of its own.
  void oddListsReadEmpty() {
    QVERIFY(dues::collectionsFor(parse(R"({"a": 1})"), parse(R"({"invoiceNumber": "A"})")).empty());
    QVERIFY(dues::looseCollections(Json()).empty());
    // The party comes as a list, the invoices as an object, the collections as text, and the
    // payment types not at all.
    const dues::DueDetails d = dues::DueDetails::from(parse(R"({"party": [], "invoices": {}, "collections": "x"})"));
    QVERIFY(d.party.is_object() && d.party.empty());
    QVERIFY(d.invoices.is_array() && d.invoices.empty());
    QVERIFY(d.collections.is_array() && d.paymentTypes.is_array());
    const dues::DueDetails none = dues::DueDetails::from(Json());
    QVERIFY(none.party.empty() && none.invoices.empty());
  }

  // Every record goes through both label readers, so a row also pins the fallback of the reader it
  // is not aimed at: "Supplier" is no invoice kind and reads as a sale, "purchase" is no party
  // kind and reads as a customer.
  void labels_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("invoiceKind");
    QTest::newRow("supplier, purchase") << R"({"type": "Supplier"})" << "مورد" << "مبيعات";
    QTest::newRow("retailer") << R"({"type": "Retailer"})" << "عميل" << "مبيعات";
    QTest::newRow("none") << R"({})" << "عميل" << "مبيعات";
    // The match is case-sensitive: "supplier" falls back to the customer label.
    QTest::newRow("lower-case supplier") << R"({"type": "supplier"})" << "عميل" << "مبيعات";
    QTest::newRow("purchase invoice") << R"({"type": "purchase"})" << "عميل" << "مشتريات";
    QTest::newRow("not text") << R"({"type": 1})" << "عميل" << "مبيعات";
  }
  void labels() {
    QFETCH(QString, record);
    QFETCH(QString, kind);
    QFETCH(QString, invoiceKind);
    const Json r = json::parse(record.toUtf8());
    QCOMPARE(dues::kindLabel(r), kind);
    QCOMPARE(dues::invoiceKindLabel(r), invoiceKind);
  }

  void initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QString>("letter");
    QTest::newRow("name") << "\"أحمد\"" << false << "أ";
    QTest::newRow("empty") << "\"\"" << false << "؟";
    QTest::newRow("blank, trimmed") << "\"   \"" << true << "؟";
    // Without trimming, the first character is the space itself, and it is returned as it is.
    QTest::newRow("blank, as sent") << "\"   \"" << false << " ";
    QTest::newRow("leading space trimmed") << "\"  زينب\"" << true << "ز";
    // Two fallbacks differ: a value that is not text gives the caller's "-", while text with no
    // letter left gives the question mark.
    QTest::newRow("absent") << "null" << true << "-";
    QTest::newRow("not text") << "5" << false << "-";
    // This character takes two UTF-16 units in a QString, so taking only the first unit would
    // return half a character.
    QTest::newRow("outside the basic plane") << "\"😀x\"" << false << "😀";
  }
  void initials() {
    QFETCH(QString, name);
    QFETCH(bool, trim);
    QFETCH(QString, letter);
    QCOMPARE(dues::initial(json::parse(name.toUtf8()), trim, QStringLiteral("-")), letter);
  }

  void collectBodyIsExact() {
    const Json party = parse(R"({"name": "أحمد", "id": 100, "due": 85000})");
    QList<dues::CollectEntry> entries;
    // The amount sent is the entry's 2500, not the 50000 due; the other invoice fields stay out,
    // and the note keeps its outer spaces.
    entries.append({parse(R"({"invoiceNumber": "INV-1", "dueAmount": 50000, "totalAmount": 1})"), 2500, QStringLiteral(" دفعة ")});
    // The number 77 stays a JSON number in the body, and a null QString becomes an empty note
    // instead of null.
    entries.append({parse(R"({"invoiceNumber": 77, "dueAmount": 10})"), 10.5, QString()});
    const Json body = dues::collectBody(party, 3, QStringLiteral("2026-12-14"), entries);
    // Comparing the dumped text pins the key order and the number form too, such as 2500.0 for a
    // whole amount.
    QCOMPARE(QString::fromUtf8(json::dump(body)),
             QStringLiteral(R"({"party_id":100,"payment_type_id":3,"paymentDate":"2026-12-14","invoices":[)"
                            R"({"invoiceNumber":"INV-1","amount":2500.0,"note":" دفعة "},)"
                            R"({"invoiceNumber":77,"amount":10.5,"note":""}]})"));
  }

  // Unlike a new collection, a change sends its amount and payment type id as text and trims its
  // notes.
  void updateBody_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("typeId");
    // A QVariant column lets an invalid value stand for no date, which stays distinct from an
    // empty string.
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all given, trimmed")
        << " 25000 " << "2" << QVariant(QStringLiteral("2026-01-05")) << "  نقداً  "
        << R"({"payDueAmount":"25000","payment_type_id":"2","paymentDate":"2026-01-05","notes":"نقداً"})";
    // A missing date is still sent, as null, and empty notes as an empty string; neither key is
    // dropped.
    QTest::newRow("no date, empty notes")
        << "12.5" << "7" << QVariant() << "" << R"({"payDueAmount":"12.5","payment_type_id":"7","paymentDate":null,"notes":""})";
  }
  void updateBody() {
    QFETCH(QString, amount);
    QFETCH(QString, typeId);
    QFETCH(QVariant, date);
    QFETCH(QString, notes);
    QFETCH(QString, expected);
    const std::optional<QString> d = date.isValid() ? std::optional<QString>(date.toString()) : std::nullopt;
    QCOMPARE(QString::fromUtf8(json::dump(dues::updateBody(amount, typeId, d, notes))), expected);
  }

  void filters() {
    using Q = QList<QPair<QString, QString>>;
    // The "all" kind and an empty search each add no pair, so together they leave the query empty.
    // When both are set, the kind comes before the search.
    QVERIFY(dues::filterQuery(dues::kAll, QString()) == Q{});
    QVERIFY(dues::filterQuery(QStringLiteral("Supplier"), QStringLiteral("07")) == (Q{{"type", "Supplier"}, {"search", "07"}}));
    QVERIFY(dues::filterQuery(dues::kAll, QStringLiteral("علي")) == (Q{{"search", "علي"}}));
  }

  // A collection's date picker moves with today, two years either side, and takes in its stored date.
  void collectionDaysMoveWithToday() {
    // The range runs between first days of January: 2031 - 2 gives 2029-01-01 and 2031 + 2 gives
    // 2033-01-01, so the rest of 2033 is outside.
    DayRange days = dues::collectionDays(QDate(2031, 6, 1));
    QCOMPARE(days.first, QDate(2029, 1, 1));
    QCOMPARE(days.last, QDate(2033, 1, 1));
    // The stored 2021-02-03 lies before 2029-01-01, so the start moves back to exactly that day
    // while the end stays put.
    days = dues::collectionDays(QDate(2031, 6, 1), QDate(2021, 2, 3));
    QCOMPARE(days.first, QDate(2021, 2, 3));
    QCOMPARE(days.last, QDate(2033, 1, 1));
  }
};
KESTROVA_TEST(DuesRulesTest)
#include "dues_rules_test.moc"
