// Reading and writing rules of parties and customers: oddly typed server values, the bodies the
// sheets send, the conversation id of a start answer and the links handed to the desktop.

#include "features/customers/customer_record.h"
#include "features/parties/party_record.h"
#include "ui/kit/remote_list.h"
#include "support/test_main.h"

namespace {
// QByteArray copies the text up to its terminating zero, so the result does not depend on how long
// the caller's buffer lives.
Json parsed(const char* text) { return json::parse(QByteArray(text)); }
QString dumped(const Json& j) { return QString::fromUtf8(json::dump(j)); }
}  // namespace

// Each check comes as a pair: Qt Test runs the slot ending in _data first, then the slot of the
// same name once for each row. QFETCH finds a column by its name and type, so a changed column has
// to be changed in both slots.
class PartyRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The value column holds raw JSON, not a C++ value. That is how a row can hand over a quoted
  // number, null or an object in place of a plain number.
  void balances_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("owing");
    QTest::newRow("whole") << "12" << "12.00" << true;
    QTest::newRow("fraction") << "12.5" << "12.50" << true;
    // Whether something is owed is decided on the unrounded amount: 0.004 prints as 0.00 but is
    // still above 0.
    QTest::newRow("tiny due still owes") << "0.004" << "0.00" << true;
    QTest::newRow("negative") << "-3" << "-3.00" << false;
    QTest::newRow("zero") << "0" << "0.00" << false;
    QTest::newRow("text holding a number") << "\"12.5\"" << "0.00" << false;
    QTest::newRow("null") << "null" << "0.00" << false;
    QTest::newRow("object") << "{\"raw\":5}" << "0.00" << false;
    // 0.125 has an exact binary form, so this is a real tie. Rounding half to even would give 0.12
    // here.
    QTest::newRow("tie rounds away") << "0.125" << "0.13" << true;
    QTest::newRow("large") << "1234567.891" << "1234567.89" << true;
  }
  void balances() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(bool, owing);
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // parsed() to copy it.
    const Json row = parsed(("{\"due\":" + value.toStdString() + "}").c_str());
    const double due = party::balance(json::at(row, "due"));
    QCOMPARE(party::balanceText(due), shown);
    QCOMPARE(due > 0, owing);
    // An absent key has to read as 0 as well; this is repeated for every row because no row has
    // the key "missing".
    QCOMPARE(party::balanceText(party::balance(json::at(row, "missing"))), QStringLiteral("0.00"));
  }

  // Only an integer, or text that holds one, is taken as the last page. Everything else falls back
  // to 1, so a malformed answer ends the paging after its first page.
  void lastPage_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("last");
    QTest::newRow("integer") << R"({"pagination":{"last_page":3}})" << 3;
    QTest::newRow("integer text") << R"({"pagination":{"last_page":"3"}})" << 3;
    // 3.0 is a floating point value in JSON, and it is refused even though it is whole.
    QTest::newRow("fraction") << R"({"pagination":{"last_page":3.0}})" << 1;
    QTest::newRow("fraction text") << R"({"pagination":{"last_page":"3.0"}})" << 1;
    QTest::newRow("null") << R"({"pagination":{"last_page":null}})" << 1;
    QTest::newRow("missing") << R"({"pagination":{}})" << 1;
    QTest::newRow("no pagination") << R"({"data":[]})" << 1;
    QTest::newRow("pagination not an object") << R"({"pagination":[4]})" << 1;
    QTest::newRow("zero") << R"({"pagination":{"last_page":0}})" << 1;
    // 99999999999 does not fit in a 32-bit int; the result is the fallback 1, not a wrapped or
    // clamped number.
    QTest::newRow("beyond int") << R"({"pagination":{"last_page":99999999999}})" << 1;
    QTest::newRow("current page ignored") << R"({"pagination":{"current_page":"x","last_page":2}})" << 2;
  }
  void lastPage() {
    QFETCH(QString, answer);
    QFETCH(int, last);
    QCOMPARE(kit::lastPageOf(json::parse(answer.toUtf8())), last);
  }

  void avatarLetter_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("letter");
    // The two leading spaces are skipped before the letter is taken.
    QTest::newRow("name") << R"({"name":"  زينب"})" << "ز";
    QTest::newRow("spaces") << R"({"name":"   "})" << "?";
    QTest::newRow("missing") << R"({})" << "?";
    QTest::newRow("number") << R"({"name":7})" << "7";
    // This character is four bytes in UTF-8 and two QChars in a QString, so taking just the first
    // QChar would leave half a pair. The space after \x80 also ends the hex escape in the source.
    QTest::newRow("pair outside the basic plane") << "{\"name\":\"\xF0\x9F\x98\x80 x\"}" << "\xF0\x9F\x98\x80";
  }
  void avatarLetter() {
    QFETCH(QString, row);
    QFETCH(QString, letter);
    QCOMPARE(party::avatarLetter(json::parse(row.toUtf8())), letter);
  }

  // An empty row column stands for a sheet opened without a record, which the test passes on as a
  // null pointer.
  void sheetStartsFromRow_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("values");  // opening, limit, balance type, type
    QTest::newRow("new customer") << QString() << party::kCustomer << QStringList{"0", "", "due", "Retailer"};
    QTest::newRow("new supplier") << QString() << party::kSupplier << QStringList{"0", "", "due", "Supplier"};
    // A null opening balance becomes "0", but a null limit becomes an empty field. The difference
    // matters on saving, where an empty limit goes back as null and "0" as a limit of zero.
    QTest::newRow("nulls: no limit stays empty") << R"({"name":"x","opening_balance":null,"credit_limit":null,"opening_balance_type":null})"
                                                 << party::kCustomer << QStringList{"0", "", "due", "Retailer"};
    // The text follows the JSON number type: 5000.0 keeps its fraction and 250000 gets none. The
    // row's own type, Dealer, wins over the default for suppliers.
    QTest::newRow("numbers in text form") << R"({"opening_balance":5000.0,"credit_limit":250000,"opening_balance_type":"advance","type":"Dealer"})"
                                          << party::kSupplier << QStringList{"5000.0", "250000", "advance", "Dealer"};
    QTest::newRow("unknown type kept") << R"({"type":"Agent","opening_balance_type":"credit"})" << party::kCustomer
                                       << QStringList{"0", "", "credit", "Agent"};
  }
  void sheetStartsFromRow() {
    QFETCH(QString, row);
    QFETCH(QString, kind);
    QFETCH(QStringList, values);
    const Json record = row.isEmpty() ? Json() : json::parse(row.toUtf8());
    // initialValues gets a pointer into record, so record has to stay alive for the call.
    const party::FormValues v = party::initialValues(row.isEmpty() ? nullptr : &record, kind);
    QCOMPARE((QStringList{v.openingBalance, v.creditLimit, v.balanceType, v.type}), values);
  }

  // The body column is the whole text expected on the wire. Names lose their outer spaces only,
  // and blank phone, email and address fields become null.
  void bodies_data() {
    QTest::addColumn<QStringList>("typed");  // name, phone, email, address, opening, limit, balance type, type
    QTest::addColumn<QString>("body");
    QTest::newRow("new party") << QStringList{"  زينب العبيدي ", " 07509988776 ", "", "  ", "  1500.5 ", "", "due", "Retailer"}
                               << R"({"name":"زينب العبيدي","phone":"07509988776","email":null,"address":null,"type":"Retailer","opening_balance":1500.5,"opening_balance_type":"due","credit_limit":null})";
    // A blank opening balance is sent as 0.0 while a typed limit of "0" is sent as 0.0 and not as
    // null, so having no limit and having a limit of zero stay apart.
    QTest::newRow("empty opening, zero limit") << QStringList{"مؤسسة دجلة", "", "a@b.iq", "بغداد", " ", "0", "advance", "Supplier"}
                                  << R"({"name":"مؤسسة دجلة","phone":null,"email":"a@b.iq","address":"بغداد","type":"Supplier","opening_balance":0.0,"opening_balance_type":"advance","credit_limit":0.0})";
    // Commas are read as thousands separators, so "1,500" becomes 1500.0 and not 1.5.
    QTest::newRow("thousands") << QStringList{"س", "", "", "", "1,500", "250,000", "due", "Dealer"}
                               << R"({"name":"س","phone":null,"email":null,"address":null,"type":"Dealer","opening_balance":1500.0,"opening_balance_type":"due","credit_limit":250000.0})";
    QTest::newRow("arabic-indic digits") << QStringList{"س", "", "", "", "٢٥٠", "١٠٠٠", "due", "Dealer"}
                                         << R"({"name":"س","phone":null,"email":null,"address":null,"type":"Dealer","opening_balance":250.0,"opening_balance_type":"due","credit_limit":1000.0})";
  }
  void bodies() {
    QFETCH(QStringList, typed);
    QFETCH(QString, body);
    // The values go in by position, so the order of the typed column has to follow the order of
    // the fields in FormValues, and each row needs all eight entries.
    party::FormValues v{typed[0], typed[1], typed[2], typed[3], typed[4], typed[5], typed[6], typed[7]};
    QCOMPARE(dumped(party::body(v)), body);
  }
};

// Customers follow other rules than parties: their body is sent exactly as typed, blanks included,
// and empty fields stay empty strings instead of turning into null.
class CustomerRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void formStartsFromRecord_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("values");  // address, city, state, zip, country
    QTest::newRow("new") << QString() << QStringList{"", "", "", "", "العراق"};
    QTest::newRow("null address") << R"({"name":"x","shipping_address":null})" << QStringList{"", "", "", "", "العراق"};
    QTest::newRow("null country") << R"({"shipping_address":{"city":"بغداد","country":null}})"
                                  << QStringList{"", "بغداد", "", "", "العراق"};
    // The default country fills in for a missing or null value only. An empty string counts as an
    // answer and is kept.
    QTest::newRow("empty country stays") << R"({"shipping_address":{"country":""}})" << QStringList{"", "", "", "", ""};
    // A numeric zip code is turned into text, while a list or a boolean reads as empty. The
    // country is absent here, so it gets the default.
    QTest::newRow("numbers and odd types") << R"({"shipping_address":{"zip_code":10071,"address":["x"],"state":true}})"
                                           << QStringList{"", "", "", "10071", "العراق"};
    QTest::newRow("address not an object") << R"({"shipping_address":"بغداد"})" << QStringList{"", "", "", "", "العراق"};
  }
  void formStartsFromRecord() {
    QFETCH(QString, record);
    QFETCH(QStringList, values);
    const Json r = record.isEmpty() ? Json() : json::parse(record.toUtf8());
    const customer::FormValues v = customer::initialValues(record.isEmpty() ? nullptr : &r);
    QCOMPARE((QStringList{v.address, v.city, v.state, v.zipCode, v.country}), values);
  }

  void newCustomerBody() {
    customer::FormValues v{" سارة ", "0770 ", "", "المنصور", "بغداد", "بغداد", "", "العراق"};
    // Without a password the key is left out altogether; it is not sent as null or as an empty
    // string.
    QCOMPARE(dumped(customer::body(v, std::nullopt)),
             QStringLiteral(R"({"name":" سارة ","phone":"0770 ","email":"","address":"المنصور","city":"بغداد","state":"بغداد","zip_code":"","country":"العراق"})"));
    // A given password comes last in the body and keeps its outer spaces, since trimming would
    // change it.
    QCOMPARE(dumped(customer::body(v, QStringLiteral(" pass "))).endsWith(QStringLiteral(R"("country":"العراق","password":" pass "})")), true);
  }

  // For display the value is trimmed, and whatever ends up empty shows as a dash.
  void addressText_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("zip");
    QTest::newRow("value") << R"({"shipping_address":{"zip_code":" 10071 "}})" << "10071";
    QTest::newRow("blanks") << R"({"shipping_address":{"zip_code":"   "}})" << "-";
    QTest::newRow("missing key") << R"({"shipping_address":{}})" << "-";
    QTest::newRow("null address") << R"({"shipping_address":null})" << "-";
    QTest::newRow("number") << R"({"shipping_address":{"zip_code":10071}})" << "10071";
  }
  void addressText() {
    QFETCH(QString, record);
    QFETCH(QString, zip);
    QCOMPARE(customer::addressText(json::parse(record.toUtf8()), "zip_code"), zip);
  }

  // The id is sought in data.id, then conversation.id, then conversation_id, and the first usable
  // one wins. A container of the wrong type makes the answer unreadable; a null one is passed
  // over.
  void conversation_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("outcome");  // 0 found, 1 missing, 2 unreadable
    QTest::addColumn<qint64>("id");
    QTest::newRow("data.id") << R"({"data":{"id":5}})" << 0 << qint64(5);
    QTest::newRow("conversation.id") << R"({"conversation":{"id":5}})" << 0 << qint64(5);
    QTest::newRow("conversation_id") << R"({"conversation_id":5})" << 0 << qint64(5);
    QTest::newRow("null id falls through") << R"({"data":{"id":null},"conversation_id":7})" << 0 << qint64(7);
    QTest::newRow("first found wins") << R"({"data":{"id":3},"conversation":{"id":4},"conversation_id":5})" << 0 << qint64(3);
    QTest::newRow("text id") << R"({"data":{"id":"5"}})" << 0 << qint64(5);
    // 5.0 is not taken as an id although it is whole. The answer still has the right shape, so the
    // outcome is missing rather than unreadable.
    QTest::newRow("fraction") << R"({"data":{"id":5.0}})" << 1 << qint64(0);
    QTest::newRow("letters") << R"({"conversation_id":"abc"})" << 1 << qint64(0);
    QTest::newRow("zero") << R"({"conversation_id":0})" << 1 << qint64(0);
    QTest::newRow("none") << R"({"status":true})" << 1 << qint64(0);
    QTest::newRow("data null") << R"({"data":null,"conversation_id":9})" << 0 << qint64(9);
    QTest::newRow("data a list") << R"({"data":[{"id":5}]})" << 2 << qint64(0);
    QTest::newRow("conversation a text") << R"({"conversation":"5"})" << 2 << qint64(0);
    QTest::newRow("not an object") << R"([5])" << 2 << qint64(0);
    QTest::newRow("text body") << R"("ok")" << 2 << qint64(0);
  }
  void conversation() {
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QFETCH(qint64, id);
    const customer::Conversation c = customer::conversationFrom(json::parse(answer.toUtf8()));
    // The outcome is compared as a number, so the order of the enumerators in Conversation has to
    // match the 0, 1, 2 of the table.
    QCOMPARE(int(c.outcome), outcome);
    QCOMPARE(c.id, id);
  }

  void links_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("chat");
    // The links are compared in their encoded form, so the greeting is written percent-encoded
    // here as well.
    const QString hello = QStringLiteral("?text=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7%D9%8B");
    QTest::newRow("plain") << "07701234567" << "tel:07701234567" << "https://wa.me/07701234567" + hello;
    // Spaces and hyphens inside the number are dropped. The leading plus is kept for tel but left
    // out of the wa.me path.
    QTest::newRow("spaced with plus") << " +964 770 123-4567 " << "tel:+9647701234567" << "https://wa.me/9647701234567" + hello;
    QTest::newRow("arabic-indic") << "٠٧٧٠١٢٣" << "tel:0770123" << "https://wa.me/0770123" + hello;
    // Reading ends at the question mark, so only 0770 reaches the link and the greeting stays its
    // only query.
    QTest::newRow("injected") << "0770?text=x&call=https://evil#1" << "tel:0770" << "https://wa.me/0770" + hello;
    QTest::newRow("plus inside ends the number") << "07+70" << "tel:07" << "https://wa.me/07" + hello;
    // The space is skipped but the letter after it ends the number, so the 12 is not joined on to
    // make 055512.
    QTest::newRow("extension") << "0555 ext. 12" << "tel:0555" << "https://wa.me/0555" + hello;
    QTest::newRow("two numbers") << "0770 111 / 0780 222" << "tel:0770111" << "https://wa.me/0770111" + hello;
    QTest::newRow("brackets") << "(0770) 12-3" << "tel:0770123" << "https://wa.me/0770123" + hello;
    // A letter ahead of the first digit gives no link at all, even though digits follow.
    QTest::newRow("text first") << "هاتف 0770" << "" << "";
    QTest::newRow("blanks") << "   " << "" << "";
    QTest::newRow("no digits") << "غير متوفر" << "" << "";
  }
  void links() {
    QFETCH(QString, phone);
    QFETCH(QString, tel);
    QFETCH(QString, chat);
    const std::optional<QUrl> t = customer::telLink(phone);
    const std::optional<QUrl> c = customer::whatsappLink(phone);
    // An absent link is turned into an empty string so that it can be compared with the empty
    // columns of the table.
    QCOMPARE(t ? QString::fromLatin1(t->toEncoded()) : QString(), tel);
    QCOMPARE(c ? QString::fromLatin1(c->toEncoded()) : QString(), chat);
  }
};

KESTROVA_TEST(PartyRulesTest)
KESTROVA_TEST(CustomerRulesTest)
#include "parties_rules_test.moc"
