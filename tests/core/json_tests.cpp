// Lenient readers of server answers and the number-text rules.

#include "core/json.h"
#include "core/sale_products.h"
#include "support/product_answers.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>

// readTyped_data() stores NumberRule in a test table column, and QtTest carries column values
// through the meta-type system. The macro has to stand at global scope, ahead of the first use of
// the type as a column.
Q_DECLARE_METATYPE(numtext::NumberRule)

namespace {

// Test values are written as JSON text; "<absent>" is a missing member and anything that does not
// parse is a discarded value.
Json val(const QByteArray& text) {
  // The lookup goes through json::at() on an empty object, so a reader under test gets the very
  // value a missing member gives it in real use.
  if (text == "<absent>") return json::at(Json::object(), "missing");
  return json::parse(text);
}

// Spelling a missing number as "none" keeps it apart from a real 0 in the expected columns, and
// makes a failed comparison readable.
QString optText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }

// Equal in kind as well as value: 1, 1u and 1.0 differ, so do 0.0 and -0.0, and key order counts.
bool sameValue(const Json& a, const Json& b) {
  // The library's own comparison treats 1 and 1.0 as equal numbers. Checking the kind first is
  // what makes a parser that turns 15.0 into 15 fail the comparison.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      // The loop moves both iterators but tests only i against its end, so j stays in range only
      // because the sizes were found equal here.
      if (a.size() != b.size()) return false;
      // Members are paired by position, not looked up by key, so {"a":1,"b":2} and {"b":2,"a":1}
      // differ.
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i.key() != j.key() || !sameValue(i.value(), j.value())) return false;
      return true;
    }
    case Json::value_t::array: {
      // As with objects, equal sizes are what make indexing b with a's positions valid.
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i])) return false;
      return true;
    }
    case Json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      // Comparing the bytes tells -0.0 from 0.0, which == calls equal.
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    // Two refused bodies count as the same result. The case is settled here so that it does not
    // depend on how the library compares discarded values.
    case Json::value_t::discarded:
      return true;
    default:
      // What remains, such as texts, booleans, integers and null, has one kind on both sides by
      // now, so plain equality is exact.
      return a == b;
  }
}

// Every JSON text the tests hold: the .json files and the raw string literals of the test sources.
QList<QPair<QString, QByteArray>> fixtureCorpus() {
  // Each entry pairs a name for the test row with the bytes to parse. The bytes need not be valid
  // JSON: the comparison test also expects both parsers to refuse the same texts.
  QList<QPair<QString, QByteArray>> out;
  const QString root = QString::fromUtf8(KESTROVA_SOURCE_DIR);
  for (const QString& dir : {root + "/tests", root + "/tools/demo-server"}) {
    QDirIterator it(dir, {"*.json", "*.cpp", "*.h", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Installed packages under the demo server are not the project's own fixtures and would
      // flood the table.
      if (path.contains("/node_modules/")) continue;
      QFile f(path);
      // A file that cannot be opened is skipped silently. The size check in
      // fastParserMatchesPlainParser_data() is what notices when too little was collected.
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = f.readAll();
      // The name is relative to the source root; the extra 1 drops the slash after it, giving for
      // example "tests/core/json_tests.cpp".
      const QString name = path.mid(root.size() + 1);
      // A .json file is one entry as a whole. The continue keeps it out of the literal search
      // below, which is meant for source files.
      if (path.endsWith(".json")) {
        out.append({name, text});
        continue;
      }
      // R"(...)" and R"json(...)json" literals.
      static const QRegularExpression literal(R"re(R"(\w*)\((.*?)\)\1")re",
                                              QRegularExpression::DotMatchesEverythingOption);
      // Literals are numbered from 1 within their file, so the third one in a file gets the row
      // name "path#3". The number shifts when a literal is added above it.
      int n = 0;
      // Group 1 is the literal's delimiter, repeated by \1 at the end, so a )" inside
      // R"json(...)json" does not end it early. Group 2 is the content, matched lazily so that two
      // literals in one file are not joined into one.
      for (auto m = literal.globalMatch(QString::fromUtf8(text)); m.hasNext();)
        out.append({name + "#" + QString::number(++n), m.next().captured(2).toUtf8()});
    }
  }
  return out;
}


}  // namespace

// The slots come in pairs: a slot named with _data fills a table, and QtTest then runs the slot of
// the same name once per row. QFETCH finds a column by its name and type, so renaming a column or
// a slot means changing both halves. Slots without a table run once.
class JsonReadersTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // --- decoding, lookup, writing -------------------------------------------------------------

  void parseNeverThrows_data() {
    // "discarded" states whether the body must be refused. A refusal shows as a discarded value,
    // which the other readers have to accept as input.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("discarded");
    QTest::newRow("object") << QByteArray(R"({"a":1})") << false;
    QTest::newRow("bare number") << QByteArray("12") << false;
    QTest::newRow("empty body") << QByteArray() << true;
    QTest::newRow("html error page") << QByteArray("<html>502 Bad Gateway</html>") << true;
    QTest::newRow("truncated") << QByteArray(R"({"status":true,"data":[1,2)") << true;
    // 1e400 is well-formed JSON but beyond the range of a double, and one such number refuses the
    // whole body.
    QTest::newRow("number too large") << QByteArray("[1e400]") << true;
    QTest::newRow("bad utf-8") << QByteArray("[\"\xff\xfe\"]") << true;
    // A complete value at the start is not enough: the body must hold nothing else but blanks
    // after it.
    QTest::newRow("trailing garbage") << QByteArray("{} x") << true;
  }
  void parseNeverThrows() {
    QFETCH(QByteArray, body);
    QFETCH(bool, discarded);
    Json v;
    // The catch turns an exception into a failure that names the cause. QFAIL returns from the
    // slot, so v is not examined after a throw.
    try {
      v = json::parse(body);
    } catch (...) {
      QFAIL("parse threw");
    }
    QCOMPARE(v.is_discarded(), discarded);
  }

  void absurdNestingIsRefused() {
    // Writing or copying such a value would recurse 100,000 levels deep.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const Json v = json::parse(deep);
    // The brackets are balanced, so the body is refused for its depth and not for its syntax.
    QVERIFY(v.is_discarded());
    // A refused body is written as null, so dump() gives valid JSON even for a value that holds
    // nothing.
    QCOMPARE(json::dump(v), QByteArray("null"));
    // Ordinary nesting, and brackets inside texts, are untouched.
    const QByteArray nested = QByteArray(100, '[') + "\"[[[{\\\"[\"" + QByteArray(100, ']');
    // The text at the centre holds an escaped quote between brackets. Code that counts depth and
    // takes that quote for the end of the text would go on to count brackets that are only
    // characters.
    QVERIFY(json::parse(nested).is_array());
    // These 1000 brackets exceed the nesting that the 513-level rows below probe, but they sit
    // inside a text and must all survive, as the length check shows.
    const QByteArray text = "[\"" + QByteArray(1000, '[') + "\"]";
    QCOMPARE(json::text(json::at(json::parse(text), 0)).size(), 1000);
  }

  void fastParserMatchesPlainParser_data() {
    // The table has no expected column: parsePlain() supplies the expected result for each body.
    QTest::addColumn<QByteArray>("body");
    const auto corpus = fixtureCorpus();
    // With a wrong source directory or a broken pattern the corpus would shrink to almost nothing
    // and the comparison would still pass. This lower bound turns that into a failure.
    QVERIFY(corpus.size() > 200);
    for (const auto& [name, body] : corpus) QTest::newRow(qPrintable(name)) << body;
    // Ordinary literals: moc misreads raw strings that hold escaped quotes.
    const QList<QPair<const char*, QByteArray>> edges = {
        {"big unsigned", "[18446744073709551615, 9223372036854775808, 9223372036854775807]"},
        {"beyond 64 bits", "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]"},
        {"negative", "[-1, -9223372036854775808, -0.5, -1e-5]"},
        {"zeros", "[0, -0, 0.0, -0.0, 0e0, -0e0, -0E+1, {\"a\":-0}]"},
        {"negative zero in a text only", "[\"2024-05-01\", \"a,-0 \", 0]"},
        {"15 and 15.0", "{\"a\":15,\"b\":15.0,\"c\":1.5e1,\"d\":150E-1}"},
        {"exponents", "[1e2, 1E+2, 1e-2, 2.5e-308, 4.9e-324, 1e-400, 1.7976931348623157e308]"},
        {"beyond a double", "[1e400]"},
        {"shortest decimals", "[0.1, 0.2, 0.30000000000000004, 3.141592653589793, 123456.789]"},
        {"escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"\\u0041\\u00e9\\u0627\\ud83d\\ude00\", \"\\u0000x\"]"},
        {"lone surrogate", "[\"\\ud800\"]"},
        {"bad escape", "[\"\\x41\"]"},
        {"raw control character", "[\"a\tb\"]"},
        {"invalid utf-8", "[\"\xc3\x28\"]"},
        {"overlong utf-8", "[\"\xc0\xaf\"]"},
        {"utf-8 in keys", "{\"اسم\":\"قهوة\"}"},
        {"byte-order mark", "\xef\xbb\xbf{\"a\":1}"},
        {"duplicate keys", "{\"a\":1,\"b\":2,\"a\":3,\"c\":{\"x\":1,\"x\":[2]}}"},
        {"empty containers", "{\"a\":[],\"b\":{},\"c\":[[],{}],\"\":\"\"}"},
        {"empty", ""},
        {"blank", " \n\t "},
        {"scalars", "  true "},
        {"null root", "null"},
        {"string root", "\"x\""},
        {"leading zero", "[01]"},
        {"bare point", "[1.]"},
        {"plus sign", "[+1]"},
        {"trailing comma", "[1,]"},
        {"two roots", "{} {}"},
        {"nested 512", QByteArray(512, '[') + QByteArray(512, ']')},
        {"nested 513", QByteArray(513, '[') + QByteArray(513, ']')},
        {"nested 513 invalid", QByteArray(513, '{') + QByteArray(513, '}')},
        {"deep objects", QByteArray().append(QByteArray("{\"a\":").repeated(300)).append("1").append(QByteArray(300, '}'))},
    };
    // The edge rows follow the corpus rows in the same table, so both go through the same
    // comparison.
    for (const auto& [name, body] : edges) QTest::newRow(name) << body;
  }
  void fastParserMatchesPlainParser() {
    QFETCH(QByteArray, body);
    const Json fast = json::parse(body);
    const Json plain = json::parsePlain(body);
    // Comparing refusal first gives a clear message when only one of the parsers accepts the body.
    // The next check then compares the content.
    QCOMPARE(fast.is_discarded(), plain.is_discarded());
    // Corpus entries can be whole files, so the failure message is cut to the first 300 bytes.
    QVERIFY2(sameValue(fast, plain), json::dump(fast).left(300).constData());
  }

  void largeAnswerMatchesPlainParser() {
    // Past the size where the fast parser stops reusing its buffers.
    Json rows = Json::array();
    // The rows mix number kinds and types so that a large body is not uniform. For i = 3 the price
    // is the decimal 0.75 and the stock is the text "3"; for i = 4 the price is the integer -4 and
    // the stock is null.
    for (int i = 0; i < 20000; ++i)
      rows.push_back({{"id", i}, {"name", "منتج " + std::to_string(i)}, {"price", i % 2 ? Json(i * 0.25) : Json(-i)},
                      {"stock", i % 3 ? Json(nullptr) : Json(std::to_string(i))}});
    const QByteArray body = json::dump(Json{{"status", true}, {"data", rows}});
    // Guards the purpose of the test: if the rows were made shorter and the body fell to 524288
    // bytes or less, the large-body path would no longer be exercised.
    QVERIFY(body.size() > 512 * 1024);
    QVERIFY(sameValue(json::parse(body), json::parsePlain(body)));
    // Trailing garbage comes to light only after the whole large body has been read, and both
    // parsers must still discard it.
    QVERIFY(sameValue(json::parse(body + " x"), json::parsePlain(body + " x")));
  }

  void atNeverThrows() {
    // One object with a list two levels down and a text beside it is enough to try each kind of
    // wrong step. Lookups can be chained without checks because a failed step gives null, and a
    // lookup in null gives null again.
    const Json obj = val(R"({"a":{"b":[10,20]},"s":"x"})");
    QCOMPARE(json::text(json::at(json::at(json::at(obj, "a"), "b"), 1)), QString("20"));
    QVERIFY(json::at(obj, "missing").is_null());
    QVERIFY(json::at(json::at(obj, "s"), "b").is_null());                   // member of a text
    QVERIFY(json::at(json::at(json::at(obj, "a"), "b"), 2).is_null());      // past the end
    QVERIFY(json::at(json::at(json::at(obj, "a"), "b"), -1).is_null());     // negative index
    QVERIFY(json::at(json::at(obj, "a"), std::size_t(0)).is_null());       // index into an object
    QVERIFY(json::at(val("not json"), "a").is_null());
    QVERIFY(json::at(val("not json"), 0).is_null());
    // A null key pointer is answered like a missing member instead of being read as a text.
    QVERIFY(json::at(obj, nullptr).is_null());
    QVERIFY(json::has(obj, "s"));
    // A member that is present but null counts as not there, so has() asks for a usable value
    // rather than for the key.
    QVERIFY(!json::has(val(R"({"n":null})"), "n"));
    QVERIFY(!json::has(val("[1]"), "n"));
  }

  void dumpIsCompactOrderedUtf8() {
    // A request body in the order its keys are listed, a decimal cost kept as a decimal.
    Json body = Json::object();
    // Json keeps members in the order they were added, so the order of these assignments is the
    // order in the expected bytes.
    body["name"] = "شركة النقل السريع";
    // Assigned as a double, the cost is written as 5000.0; an int would be written as 5000.
    body["cost"] = 5000.0;
    body["id"] = 3;
    // flagAsOneOrZero() gives the number 1, while the plain bool below is written as false. The
    // request body holds both forms side by side.
    body["active"] = lenient::flagAsOneOrZero(true);
    body["notify"] = false;
    QCOMPARE(json::dump(body), QByteArray(R"({"name":"شركة النقل السريع","cost":5000.0,"id":3,"active":1,"notify":false})"));

    // Decoding keeps key order and 15 vs 15.0.
    const QByteArray answer = R"({"z":15.0,"a":15,"m":[0.1,"١٢"]})";
    // The answer has no blanks between its tokens, so reading and writing it must return the same
    // bytes, with the Arabic digits unescaped.
    QCOMPARE(json::dump(json::parse(answer)), answer);

    // A text that is not valid UTF-8 is written with a replacement, not thrown on.
    Json bad = Json::object();
    // The bad byte is put in directly, because parse() refuses a body with invalid UTF-8 and could
    // not produce this value. The expected bytes EF BF BD are U+FFFD, the replacement character.
    bad["x"] = std::string("a\xff");
    QCOMPARE(json::dump(bad), QByteArray("{\"x\":\"a\xef\xbf\xbd\"}"));
    QCOMPARE(json::dump(val("not json")), QByteArray("null"));
  }

  // text() gives any value a text form: texts as they are, numbers and flags as written in JSON,
  // lists and objects as compact JSON, and an empty text for null, missing or discarded.
  void text_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("arabic text") << QByteArray(R"("قهوة عربية")") << QString("قهوة عربية");
    QTest::newRow("integer") << QByteArray("15") << QString("15");
    QTest::newRow("negative integer") << QByteArray("-7") << QString("-7");
    // This is 2^64 - 1, above the largest qint64, so its text form must come from the unsigned
    // value.
    QTest::newRow("large unsigned") << QByteArray("18446744073709551615") << QString("18446744073709551615");
    // The fraction stays, which is why a reader of integers that works on the text form refuses
    // 15.0; see ids_data().
    QTest::newRow("whole decimal") << QByteArray("15.0") << QString("15.0");
    QTest::newRow("decimal") << QByteArray("12.5") << QString("12.5");
    QTest::newRow("true") << QByteArray("true") << QString("true");
    QTest::newRow("null") << QByteArray("null") << QString();
    QTest::newRow("absent") << QByteArray("<absent>") << QString();
    QTest::newRow("discarded") << QByteArray("{oops") << QString();
    QTest::newRow("list") << QByteArray(R"([1, "ب"])") << QString(R"([1,"ب"])");
    // The blanks go, but the order of b and a and the fraction of 2.0 stay.
    QTest::newRow("object") << QByteArray(R"({"b": 2.0, "a": 1})") << QString(R"({"b":2.0,"a":1})");
  }
  void text() {
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    // The comparison is on QString, where a null and an empty text are equal, so the rows
    // expecting QString() accept either.
    QCOMPARE(json::text(val(value)), expected);
  }

  // textOr() is narrower than text(): a non-empty text or a number is shown, and the other kinds
  // in this table, flags and objects included, give the fallback.
  void textOr_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QByteArray(R"("علي")") << QString("علي");
    QTest::newRow("number") << QByteArray("3.0") << QString("3.0");
    // An empty text counts as missing here, whereas text() would return it as it is.
    QTest::newRow("empty text") << QByteArray(R"("")") << QString("-");
    QTest::newRow("null") << QByteArray("null") << QString("-");
    QTest::newRow("flag") << QByteArray("false") << QString("-");
    QTest::newRow("object") << QByteArray("{}") << QString("-");
    QTest::newRow("discarded") << QByteArray("nope") << QString("-");
  }
  void textOr() {
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(json::textOr(val(value), "-"), expected);
  }

  // --- envelope -------------------------------------------------------------------------------

  void status_data() {
    // Both readers are checked on the same answer. They part only on the integer 1, which
    // statusTrueOrOne() accepts and statusTrue() does not.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("statusTrue");
    QTest::addColumn<bool>("trueOrOne");
    QTest::newRow("true") << QByteArray(R"({"status":true})") << true << true;
    QTest::newRow("integer 1") << QByteArray(R"({"status":1})") << false << true;
    QTest::newRow("false") << QByteArray(R"({"status":false})") << false << false;
    QTest::newRow("integer 0") << QByteArray(R"({"status":0})") << false << false;
    QTest::newRow("integer 2") << QByteArray(R"({"status":2})") << false << false;
    // The kind matters as well as the value: 1.0 equals 1 as a number but is accepted by neither
    // reader.
    QTest::newRow("real 1.0") << QByteArray(R"({"status":1.0})") << false << false;
    QTest::newRow("text 1") << QByteArray(R"({"status":"1"})") << false << false;
    QTest::newRow("text true") << QByteArray(R"({"status":"true"})") << false << false;
    QTest::newRow("absent") << QByteArray(R"({"message":"ok"})") << false << false;
    QTest::newRow("null") << QByteArray(R"({"status":null})") << false << false;
    QTest::newRow("list") << QByteArray(R"({"status":[true]})") << false << false;
    // The answer itself may be of any kind; a list has no status member and reads as not
    // successful.
    QTest::newRow("answer is a list") << QByteArray("[true]") << false << false;
    QTest::newRow("discarded") << QByteArray("<html>") << false << false;
  }
  void status() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, statusTrue);
    QFETCH(bool, trueOrOne);
    QCOMPARE(envelope::statusTrue(val(answer)), statusTrue);
    QCOMPARE(envelope::statusTrueOrOne(val(answer)), trueOrOne);
  }

  void refusal_data() {
    // Each row gives one answer and the text that four readers must pick from it. They differ in
    // which members they consult and in what order.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("messageOnly");
    QTest::addColumn<QString>("messageThenError");
    QTest::addColumn<QString>("messageThenFirstError");
    QTest::addColumn<QString>("fieldFirst");  // a write's refusal: the first of `errors`, else `message`, else `error`
    // The fallback passed to all four readers, so f in a column means that the reader found
    // nothing usable.
    const QString f = "تعذر الحفظ";
    QTest::newRow("message") << QByteArray(R"({"message":"المخزون غير كاف","error":"e","errors":{"a":["x"]}})")
                             << "المخزون غير كاف" << "المخزون غير كاف" << "المخزون غير كاف" << "x";
    // A message sent as a number is still a message and is shown in its text form.
    QTest::newRow("numeric message") << QByteArray(R"({"message":404})") << "404" << "404" << "404" << "404";
    // Only the second and fourth columns look at `error`; the other two readers go straight to the
    // fallback.
    QTest::newRow("error only") << QByteArray(R"({"error":"انتهت الجلسة"})") << f << "انتهت الجلسة" << f << "انتهت الجلسة";
    // "First" means first in the order sent: phone comes before name, and within phone the first
    // text wins. This depends on Json keeping the order of keys.
    QTest::newRow("errors first field first text")
        << QByteArray(R"({"errors":{"phone":["الهاتف مطلوب","x"],"name":["الاسم مطلوب"]}})") << f << f
        << "الهاتف مطلوب" << "الهاتف مطلوب";
    // A field may carry a bare text in place of a list, and the text is then taken as it is.
    QTest::newRow("errors field not a list") << QByteArray(R"({"errors":{"phone":"مكرر"}})") << f << f << "مكرر" << "مكرر";
    QTest::newRow("errors field empty list") << QByteArray(R"({"errors":{"phone":[]}})") << f << f << f << f;
    QTest::newRow("errors empty") << QByteArray(R"({"errors":{}})") << f << f << f << f;
    // Without field names the list is not searched, so even the readers that know `errors` give
    // the fallback.
    QTest::newRow("errors is a list") << QByteArray(R"({"errors":["x"]})") << f << f << f << f;
    // A message of blanks counts as absent, so the next source in the reader's order gets its
    // turn.
    QTest::newRow("blank message falls through") << QByteArray(R"({"message":"  ","error":"خطأ"})") << f << "خطأ" << f << "خطأ";
    QTest::newRow("null message") << QByteArray(R"({"message":null})") << f << f << f << f;
    // The answer is the text "message", not an object with that member, so no reader finds
    // anything in it.
    QTest::newRow("not an object") << QByteArray(R"("message")") << f << f << f << f;
    QTest::newRow("discarded") << QByteArray("Internal Server Error") << f << f << f << f;
  }
  void refusal() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, messageOnly);
    QFETCH(QString, messageThenError);
    QFETCH(QString, messageThenFirstError);
    QFETCH(QString, fieldFirst);
    const Json a = val(answer);
    QCOMPARE(envelope::messageOr(a, "تعذر الحفظ"), messageOnly);
    QCOMPARE(envelope::messageOrError(a, "تعذر الحفظ"), messageThenError);
    QCOMPARE(envelope::messageOrFirstError(a, "تعذر الحفظ"), messageThenFirstError);
    // reason() returns an optional and takes no fallback, so the test supplies the same one to
    // make the four results comparable.
    QCOMPARE(envelope::reason(a, envelope::Reason::FirstErrorThenMessage).value_or("تعذر الحفظ"), fieldFirst);
  }

  void payload_data() {
    // Each answer is read both as an object and as a list. `data` has one kind, so at least one of
    // the two results is the empty container, which lets callers go on without checking the shape.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("object data") << QByteArray(R"({"data":{"a":1}})") << QByteArray(R"({"a":1})") << QByteArray("[]");
    QTest::newRow("list data") << QByteArray(R"({"data":[1,2]})") << QByteArray("{}") << QByteArray("[1,2]");
    QTest::newRow("data absent") << QByteArray(R"({"status":true})") << QByteArray("{}") << QByteArray("[]");
    QTest::newRow("data text") << QByteArray(R"({"data":"x"})") << QByteArray("{}") << QByteArray("[]");
    QTest::newRow("data null") << QByteArray(R"({"data":null})") << QByteArray("{}") << QByteArray("[]");
    // The list is looked for under `data`; an answer that is itself a list is not taken as the
    // payload.
    QTest::newRow("answer list") << QByteArray("[1]") << QByteArray("{}") << QByteArray("[]");
    QTest::newRow("discarded") << QByteArray("<") << QByteArray("{}") << QByteArray("[]");
  }
  void payload() {
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, list);
    // Comparing the written form checks kind and content in one step, and tells an empty object
    // from an empty list.
    QCOMPARE(json::dump(envelope::payloadObject(val(answer))), object);
    QCOMPARE(json::dump(envelope::payloadList(val(answer))), list);
  }

  // --- paging ---------------------------------------------------------------------------------

  void pagingByPageNumbers_data() {
    // The first five columns are the input: the answer, the page asked for, what to assume when
    // last_page is absent, whether page numbers may be texts, and the last page known before. The
    // other five are the result and the state of the list afterwards.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("askedPage");
    QTest::addColumn<QString>("lastPageDefault");  // "one", "current" or "earlier"
    QTest::addColumn<bool>("lenientText");
    QTest::addColumn<int>("lastBefore");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("nextPage");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<bool>("hasMore");

    // Without pagination the page asked for counts as the current one, so these rows differ only
    // in how the last page is filled in.
    const QByteArray noPages = R"({"status":true,"data":[{"id":1},{"id":2}]})";
    QTest::newRow("no pagination, last page one") << noPages << 1 << "one" << false << 1 << true << 2 << 2 << 1 << false;
    QTest::newRow("no pagination, current page last") << noPages << 1 << "current" << false << 1 << true << 2 << 2 << 1 << false;
    // Page 2 was asked for and the earlier last page 5 is kept, so the next page is 3, and 2 < 5
    // means there is more.
    QTest::newRow("no pagination, earlier last page kept") << noPages << 2 << "earlier" << false << 5 << true << 2 << 3 << 5 << true;
    QTest::newRow("last page 3 of 3") << QByteArray(R"({"data":[{}],"pagination":{"current_page":3,"last_page":3}})")
                                      << 3 << "one" << false << 3 << true << 1 << 4 << 3 << false;
    // The usual step: current page 1 makes the next page 2, and 1 < 3 leaves more to load.
    QTest::newRow("page 1 of 3") << QByteArray(R"({"data":[{}],"pagination":{"current_page":1,"last_page":3}})")
                                 << 1 << "one" << false << 1 << true << 1 << 2 << 3 << true;
    // The page asked for stands in for the missing current_page: 2 gives the next page 3, and 2 <
    // 4 leaves more.
    QTest::newRow("current missing uses asked") << QByteArray(R"({"data":[],"pagination":{"last_page":4}})")
                                                << 2 << "one" << false << 1 << true << 0 << 3 << 4 << true;
    // The earlier last page 9 is not used: with this default the last page becomes the current
    // page 2, which ends the list.
    QTest::newRow("last missing, current page last") << QByteArray(R"({"data":[],"pagination":{"current_page":2}})")
                                                  << 2 << "current" << false << 9 << true << 0 << 3 << 2 << false;
    // A null last_page is treated like a missing one, so the default of one applies and the
    // earlier 7 is dropped.
    QTest::newRow("null last is absent") << QByteArray(R"({"data":[],"pagination":{"current_page":1,"last_page":null}})")
                                         << 1 << "one" << false << 7 << true << 0 << 2 << 1 << false;
    QTest::newRow("pagination not an object") << QByteArray(R"({"data":[{}],"pagination":"x"})")
                                              << 1 << "one" << false << 1 << true << 1 << 2 << 1 << false;
    // Rows and page numbers are read independently. A `data` of the wrong kind gives no rows, yet
    // the list still moves on to page 2 of 2.
    QTest::newRow("data not a list") << QByteArray(R"({"data":{"id":1},"pagination":{"current_page":1,"last_page":2}})")
                                     << 1 << "one" << false << 1 << true << 0 << 2 << 2 << true;
    QTest::newRow("discarded answer") << QByteArray("<html>") << 1 << "one" << false << 1 << true << 0 << 2 << 1 << false;
    // Strict: page numbers as text fail the whole read, leaving the list as it was.
    QTest::newRow("strict text current fails") << QByteArray(R"({"data":[{}],"pagination":{"current_page":"2","last_page":3}})")
                                               << 2 << "one" << false << 1 << false << 0 << 2 << 1 << true;
    // Strict reading asks for an integer by kind, so even 2.0 fails. The rows are dropped as well,
    // and the page, the last page and hasMore keep their earlier values.
    QTest::newRow("strict real last fails") << QByteArray(R"({"data":[{}],"pagination":{"current_page":1,"last_page":2.0}})")
                                            << 1 << "one" << false << 1 << false << 0 << 1 << 1 << true;
    // As a current page 2147483647 has no successor in an int, so the strict read refuses it.
    QTest::newRow("strict huge page fails") << QByteArray(R"({"data":[{}],"pagination":{"current_page":2147483647,"last_page":1}})")
                                            << 1 << "one" << false << 1 << false << 0 << 1 << 1 << true;
    // The highest page numbers: the counter stops at INT_MAX instead of overflowing.
    QTest::newRow("highest page a server can name") << QByteArray(R"({"data":[{}],"pagination":{"current_page":2147483646,"last_page":2147483646}})")
                                                    << 1 << "one" << false << 1 << true << 1 << 2147483647 << 2147483646 << false;
    // A page number that was asked for is not refused as one from the server would be. The next
    // page stays at 2147483647, and the list ends because that is not below the last page.
    QTest::newRow("asked the last int, no current") << QByteArray(R"({"data":[{}],"pagination":{"last_page":2147483646}})")
                                                    << 2147483647 << "one" << false << 1 << true << 1 << 2147483647 << 2147483646 << false;
    // Here the last page is also taken from the page asked for, so both counters rest at the
    // largest int and nothing is left to load.
    QTest::newRow("asked the last int, no pagination, current page last") << QByteArray(R"({"data":[{}]})")
                                                          << 2147483647 << "current" << false << 1 << true << 1 << 2147483647 << 2147483647 << false;
    // Lenient: integer text accepted, unreadable keeps the earlier number.
    QTest::newRow("lenient text numbers") << QByteArray(R"({"data":[{}],"pagination":{"current_page":"2","last_page":"5"}})")
                                          << 2 << "one" << true << 1 << true << 1 << 3 << 5 << true;
    // An unreadable number is not the same as a missing one: the earlier last page 6 is kept
    // although the default for a missing one is 1. The unreadable current page falls back to the
    // page asked for, 2, so the next is 3.
    QTest::newRow("lenient unreadable keeps") << QByteArray(R"({"data":[{}],"pagination":{"current_page":"x","last_page":[1]}})")
                                              << 2 << "one" << true << 6 << true << 1 << 3 << 6 << true;
    // "2.5" is not integer text and is not cut to 2. The page asked for, 1, is used, which gives 2
    // as the next page.
    QTest::newRow("lenient decimal text unreadable") << QByteArray(R"({"data":[],"pagination":{"current_page":"2.5","last_page":"2.5"}})")
                                                     << 1 << "current" << true << 1 << true << 0 << 2 << 1 << false;
  }
  void pagingByPageNumbers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, askedPage);
    QFETCH(QString, lastPageDefault);
    QFETCH(bool, lenientText);
    QFETCH(int, lastBefore);
    QFETCH(bool, ok);
    QFETCH(int, rows);
    QFETCH(int, nextPage);
    QFETCH(int, lastPage);
    QFETCH(bool, hasMore);
    // The list is put in the state it would have before the answer arrives. The rows that fail
    // expect this same state afterwards.
    PagedList list;
    list.page = askedPage;
    list.lastPage = lastBefore;
    // Any word other than "one" or "current" selects KeepEarlier, so a misspelt row would quietly
    // test that default.
    const auto def = lastPageDefault == u"one"       ? PagedList::LastPageDefault::One
                     : lastPageDefault == u"current" ? PagedList::LastPageDefault::CurrentPage
                                                     : PagedList::LastPageDefault::KeepEarlier;
    // Starting from the opposite of the expected result makes the test fail if applyEnvelope()
    // leaves the flag untouched.
    bool okOut = !ok;
    const Json got = list.applyEnvelope(val(answer), askedPage, def, lenientText, &okOut);
    QCOMPARE(okOut, ok);
    // Even a failed read returns a list, an empty one, so the caller can go through the rows
    // without a check.
    QVERIFY(got.is_array());
    QCOMPARE(int(got.size()), rows);
    QCOMPARE(list.page, nextPage);
    QCOMPARE(list.lastPage, lastPage);
    QCOMPARE(list.hasMore, hasMore);
  }

  void paginatorEndsAtEmptyPageAndStartsAgain() {
    PagedList list;
    // In this shape the rows sit one level deeper, under data.data, with the page numbers beside
    // them instead of in a `pagination` member.
    const Json page1 = val(R"({"data":{"current_page":1,"data":[{"id":1},{"id":2}]}})");
    QCOMPARE(int(list.applyPaginator(page1, list.page).size()), 2);
    QCOMPARE(list.page, 2);
    // The page had rows and the answer names no end, so there may be more. Only the next request
    // can tell.
    QVERIFY(list.hasMore);
    QCOMPARE(int(list.applyPaginator(val(R"({"data":{"data":[]}})"), list.page).size()), 0);
    // An empty page is the end when the server does not name one.
    QVERIFY(!list.hasMore);
    // Assigning a fresh list is how loading starts over: page 1 with hasMore true, so that the
    // first request is made.
    list = PagedList{};
    QCOMPARE(list.page, 1);
    QVERIFY(list.hasMore);
    // A paginator that names its end is not asked past it.
    for (const char* last : {R"({"data":{"data":[{"id":1}],"last_page":3}})", R"({"data":{"data":[{"id":1}],"next_page_url":null}})"}) {
      PagedList l;
      l.applyPaginator(val(last), 3);
      // Page 3 is the last page in the first answer, and a null next_page_url ends the second one.
      // Either sign is enough although the page had a row.
      QVERIFY2(!l.hasMore, last);
      l = PagedList{};
      // The answer gives no current_page, so the page asked for, 2, is held against last_page 3,
      // and the next_page_url is not null: there is more.
      l.applyPaginator(val(R"({"data":{"data":[{"id":1}],"last_page":3,"next_page_url":"x"}})"), 2);
      QVERIFY(l.hasMore);
    }
    // Wrong shapes end the list rather than fail.
    for (const char* bad : {R"({"data":[{"id":1}]})", R"({"data":{"data":{"id":1}}})", "null", "<x>"}) {
      // A new list starts with hasMore true, so the check below proves that the bad answer ended
      // it. If it stayed true, the caller would go on asking.
      PagedList l;
      QVERIFY2(l.applyPaginator(val(bad), 1).empty(), bad);
      QVERIFY2(!l.hasMore, bad);
    }
  }

  // --- numbers and flags ----------------------------------------------------------------------

  void numbers_data() {
    // One value goes through all the number readers, and each column is the answer of one of them.
    // Rows differ where the readers do, mostly on decimals, on numbers sent as text and on values
    // beyond 64 bits.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("integer");
    QTest::addColumn<qint64>("integerOrZero");
    QTest::addColumn<QString>("strictOrFail");  // number, "none", or "fail"
    QTest::addColumn<QString>("kept");  // integerOrReal() in its text form: "0" the integer, "0.0" a real
    QTest::newRow("absent") << QByteArray("<absent>") << 0.0 << "none" << qint64(0) << "none" << "0";
    // Strict reading lets a missing or null number pass as "none"; it fails on values that are
    // there but are not integers.
    QTest::newRow("null") << QByteArray("null") << 0.0 << "none" << qint64(0) << "none" << "0";
    QTest::newRow("integer") << QByteArray("42") << 42.0 << "42" << qint64(42) << "42" << "42";
    QTest::newRow("negative") << QByteArray("-3") << -3.0 << "-3" << qint64(-3) << "-3" << "-3";
    QTest::newRow("real 12.9") << QByteArray("12.9") << 12.9 << "12" << qint64(12) << "fail" << "12.9";
    // The fraction is cut towards zero: -12.9 becomes -12, where rounding down would give -13.
    QTest::newRow("real -12.9") << QByteArray("-12.9") << -12.9 << "-12" << qint64(-12) << "fail" << "-12.9";
    // The real 12.9 is cut to an integer but a text with a fraction is not, so integerOrNone()
    // gives "none" here while number() reads 12.5. The trailing zero is lost because
    // integerOrReal() returns a number, not the text.
    QTest::newRow("text 12.50") << QByteArray(R"("12.50")") << 12.5 << "none" << qint64(0) << "fail" << "12.5";
    QTest::newRow("text 12.5") << QByteArray(R"("12.5")") << 12.5 << "none" << qint64(0) << "fail" << "12.5";
    QTest::newRow("text integer") << QByteArray(R"(" 17 ")") << 17.0 << "17" << qint64(17) << "fail" << "17";
    QTest::newRow("text no digits") << QByteArray(R"("abc")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("empty text") << QByteArray(R"("")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    // The comma makes the text unreadable for these readers. amountFromFreeText() is the one that
    // accepts it, as amounts_data() shows.
    QTest::newRow("text with comma") << QByteArray(R"("1,500")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    // The exponent makes it a real, so it is kept as 1000.0 and gives no integer although its
    // value is whole.
    QTest::newRow("text exponent") << QByteArray(R"("1e3")") << 1000.0 << "none" << qint64(0) << "fail" << "1000.0";
    QTest::newRow("text infinity") << QByteArray(R"("inf")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("text nan") << QByteArray(R"("NaN")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("text hex") << QByteArray(R"("0x10")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    // The text looks like a number but overflows a double. It reads as 0, not infinity, which
    // keeps sums finite.
    QTest::newRow("text overflow") << QByteArray(R"("1e999")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("text sign twice") << QByteArray(R"("+-5")") << 0.0 << "none" << qint64(0) << "fail" << "0";
    // Only ASCII blanks are trimmed: text padded with no-break spaces is no number.
    QTest::newRow("text in no-break spaces") << QByteArray("\"\u00a012\u00a0\"") << 0.0 << "none" << qint64(0) << "fail"
                                             << "0";
    // A readable zero with a fraction is kept as the real 0.0, while unreadable text becomes the
    // integer 0.
    QTest::newRow("text 0.00") << QByteArray(R"("0.00")") << 0.0 << "none" << qint64(0) << "fail" << "0.0";
    // A flag is not a number: true reads as 0, not as 1.
    QTest::newRow("true") << QByteArray("true") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("list") << QByteArray("[5]") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("object") << QByteArray(R"({"raw":5})") << 0.0 << "none" << qint64(0) << "fail" << "0";
    QTest::newRow("discarded") << QByteArray("{") << 0.0 << "none" << qint64(0) << "fail" << "0";
    // 2^64 - 1 does not fit a qint64, so the integer readers give nothing instead of a wrapped -1.
    // integerOrReal() keeps the unsigned value with all its digits.
    QTest::newRow("unsigned beyond int64") << QByteArray("18446744073709551615") << 18446744073709551615.0 << "none"
                                           << qint64(0) << "fail" << "18446744073709551615";
    // The size has to be checked before a real is converted, because converting a double that is
    // out of range to an integer is undefined in C++.
    QTest::newRow("real beyond int64") << QByteArray("1e300") << 1e300 << "none" << qint64(0) << "fail" << "1e+300";
  }
  void numbers() {
    QFETCH(QByteArray, value);
    QFETCH(double, number);
    QFETCH(QString, integer);
    QFETCH(qint64, integerOrZero);
    QFETCH(QString, strictOrFail);
    QFETCH(QString, kept);
    const Json v = val(value);
    QCOMPARE(lenient::number(v), number);
    QCOMPARE(lenient::numberFromAny(v), number);  // every JSON type's text form reads the same as number() here
    QCOMPARE(optText(lenient::integerOrNone(v)), integer);
    QCOMPARE(lenient::integerOrZero(v), integerOrZero);
    // The flag starts true because strictInteger() only ever lowers it; see
    // strictIntegerFailureIsNeverReset().
    bool ok = true;
    const auto strict = lenient::strictInteger(v, &ok);
    // "fail" is kept apart from "none": a missing value is allowed, while one of the wrong kind is
    // not.
    QCOMPARE(ok ? optText(strict) : QString("fail"), strictOrFail);
    // The text form shows the kind that was kept, which a comparison of values would hide: 0 and
    // 0.0 are equal numbers.
    QCOMPARE(json::text(lenient::integerOrReal(v)), kept);
  }

  // Where the id readers part ways: a record id for a path, the same read from the text form (the
  // reviews, branches, products and conversations), a whole number in the text form (the report,
  // instalment and stock rows), and integerOrNone().
  void ids_data() {
    // The four expected columns belong to idOrNone(), idFromText(), integerFromText() and
    // integerOrNone(), in that order.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("idFromText");
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("integer");
    QTest::newRow("integer") << QByteArray("12") << "12" << "12" << "12" << "12";
    QTest::newRow("text") << QByteArray(R"("12")") << "12" << "12" << "12" << "12";
    QTest::newRow("blanks around text") << QByteArray(R"(" 12 ")") << "12" << "12" << "12" << "12";
    // The readers that use the text form see "12.0", which is not integer text, and give nothing.
    // The other two look at the value and accept 12.
    QTest::newRow("whole real") << QByteArray("12.0") << "12" << "none" << "none" << "12";
    // integerOrNone() cuts the fraction and returns 12, but an id must be whole: cutting it would
    // point at another record.
    QTest::newRow("real") << QByteArray("12.5") << "none" << "none" << "none" << "12";
    QTest::newRow("real text") << QByteArray(R"("12.5")") << "none" << "none" << "none" << "none";
    // Ids must be above zero, so -3 is a valid integer but no id.
    QTest::newRow("negative") << QByteArray("-3") << "none" << "none" << "-3" << "-3";
    QTest::newRow("negative text") << QByteArray(R"("-3")") << "none" << "none" << "-3" << "-3";
    // Zero is refused as an id as well, while the integer readers return it.
    QTest::newRow("zero") << QByteArray("0") << "none" << "none" << "0" << "0";
    QTest::newRow("empty text") << QByteArray(R"("")") << "none" << "none" << "none" << "none";
    QTest::newRow("null") << QByteArray("null") << "none" << "none" << "none" << "none";
    QTest::newRow("absent") << QByteArray("<absent>") << "none" << "none" << "none" << "none";
    QTest::newRow("flag") << QByteArray("true") << "none" << "none" << "none" << "none";
    QTest::newRow("letters") << QByteArray(R"("abc")") << "none" << "none" << "none" << "none";
    QTest::newRow("real past 64 bits") << QByteArray("1e20") << "none" << "none" << "none" << "none";
    // The text holds digits only, but the number is too large for a qint64. It gives nothing
    // instead of a wrapped or clipped id.
    QTest::newRow("whole text past 64 bits") << QByteArray(R"("99999999999999999999")") << "none" << "none" << "none" << "none";
    QTest::newRow("unsigned past 64 bits") << QByteArray("18446744073709551615") << "none" << "none" << "none" << "none";
    QTest::newRow("list") << QByteArray("[12]") << "none" << "none" << "none" << "none";
    QTest::newRow("object") << QByteArray(R"({"id":12})") << "none" << "none" << "none" << "none";
  }
  void ids() {
    QFETCH(QByteArray, value);
    QFETCH(QString, id);
    QFETCH(QString, idFromText);
    QFETCH(QString, fromText);
    QFETCH(QString, integer);
    const Json v = val(value);
    QCOMPARE(optText(lenient::idOrNone(v)), id);
    QCOMPARE(optText(lenient::idFromText(v)), idFromText);
    QCOMPARE(optText(lenient::integerFromText(v)), fromText);
    QCOMPARE(optText(lenient::integerOrNone(v)), integer);
  }

  void strictIntegerFailureIsNeverReset() {
    // One flag can serve a whole series of reads and be checked once at the end. The text "1"
    // fails first, and the good 2 after it must not clear that failure.
    bool ok = true;
    lenient::strictInteger(val(R"("1")"), &ok);
    lenient::strictInteger(val("2"), &ok);
    QVERIFY(!ok);
    // The flag may be left out by passing null. A value of the wrong kind then shows only as
    // "none", like a missing one.
    QCOMPARE(optText(lenient::strictInteger(val("3"), nullptr)), QString("3"));
    QCOMPARE(optText(lenient::strictInteger(val(R"("3")"), nullptr)), QString("none"));
  }

  void flags_data() {
    // What the value reads as with the screen's default off, and with it on: "default" rows are the
    // values only the screen's own default decides.
    QTest::addColumn<QByteArray>("value");
    // Two columns are needed to tell a value that decides for itself, equal in both, from one that
    // leaves the choice to the default.
    QTest::addColumn<bool>("whenOff");
    QTest::addColumn<bool>("whenOn");
    QTest::newRow("true") << QByteArray("true") << true << true;
    QTest::newRow("1") << QByteArray("1") << true << true;
    QTest::newRow("text 1") << QByteArray(R"("1")") << true << true;
    QTest::newRow("text true") << QByteArray(R"("true")") << true << true;
    // Case and surrounding blanks are ignored in the text forms.
    QTest::newRow("text TRUE padded") << QByteArray(R"(" TRUE ")") << true << true;
    QTest::newRow("real 1.0") << QByteArray("1.0") << true << true;
    QTest::newRow("false") << QByteArray("false") << false << false;
    QTest::newRow("0") << QByteArray("0") << false << false;
    QTest::newRow("text 0") << QByteArray(R"("0")") << false << false;
    QTest::newRow("text false") << QByteArray(R"("false")") << false << false;
    // Null counts as a clear "off", so it overrides a default of on. That sets it apart from the
    // unreadable values further down.
    QTest::newRow("null") << QByteArray("null") << false << false;
    // "?" does not parse, so the reader gets a discarded value, and that too is off whatever the
    // default.
    QTest::newRow("absent") << QByteArray("?") << false << false;
    // Among numbers only 1 and 0 decide; 2 is not taken as true merely for not being zero.
    QTest::newRow("default: 2") << QByteArray("2") << false << true;
    QTest::newRow("default: -1") << QByteArray("-1") << false << true;
    QTest::newRow("default: text yes") << QByteArray(R"("yes")") << false << true;
    QTest::newRow("default: empty text") << QByteArray(R"("")") << false << true;
    QTest::newRow("default: list") << QByteArray("[1]") << false << true;
    QTest::newRow("default: object") << QByteArray("{}") << false << true;
  }
  void flags() {
    QFETCH(QByteArray, value);
    QFETCH(bool, whenOff);
    QFETCH(bool, whenOn);
    // The call without a default must behave as if false had been passed, which the next line
    // checks against the same column.
    QCOMPARE(lenient::flag(val(value)), whenOff);
    QCOMPARE(lenient::flag(val(value), false), whenOff);
    QCOMPARE(lenient::flag(val(value), true), whenOn);
  }

  // --- amounts --------------------------------------------------------------------------------

  void amounts_data() {
    QTest::addColumn<QByteArray>("value");
    // The two readers differ only in how they take text: amountNumber() wants a plain number,
    // while amountFromFreeText() also copes with commas.
    QTest::addColumn<double>("amountNumber");
    QTest::addColumn<double>("fromFreeText");
    QTest::newRow("empty formatted") << QByteArray(R"({"raw":5,"formatted":""})") << 5.0 << 5.0;
    QTest::newRow("blank formatted") << QByteArray(R"({"raw":5,"formatted":"  "})") << 5.0 << 5.0;
    // Both give 1500.5 from `raw`, sent here as text.
    QTest::newRow("formatted") << QByteArray(R"({"raw":"1500.5","formatted":"1,500.50 ر.س"})") << 1500.5 << 1500.5;
    QTest::newRow("raw whole decimal") << QByteArray(R"({"raw":15.0})") << 15.0 << 15.0;
    // The comma stops amountNumber(), which gives 0, while the free-text reader drops it and gives
    // 1000.
    QTest::newRow("raw with commas") << QByteArray(R"({"raw":"1,000"})") << 0.0 << 1000.0;
    QTest::newRow("raw null") << QByteArray(R"({"raw":null,"formatted":null})") << 0.0 << 0.0;
    QTest::newRow("empty object") << QByteArray("{}") << 0.0 << 0.0;
    QTest::newRow("number") << QByteArray("12.5") << 12.5 << 12.5;
    QTest::newRow("numeric text") << QByteArray(R"("12.50")") << 12.5 << 12.5;
    // The free-text reader drops commas without checking their place, so "12,5" becomes 125 and
    // not 12.5.
    QTest::newRow("comma text") << QByteArray(R"(" 12,5 ")") << 0.0 << 125.0;
    QTest::newRow("text no digits") << QByteArray(R"("n/a")") << 0.0 << 0.0;
    QTest::newRow("null") << QByteArray("null") << 0.0 << 0.0;
    QTest::newRow("flag") << QByteArray("true") << 0.0 << 0.0;
    QTest::newRow("list") << QByteArray("[5]") << 0.0 << 0.0;
    QTest::newRow("formatted list") << QByteArray(R"({"raw":5,"formatted":[1]})") << 5.0 << 5.0;
    QTest::newRow("discarded") << QByteArray("{]") << 0.0 << 0.0;
  }
  void amounts() {
    QFETCH(QByteArray, value);
    QFETCH(double, amountNumber);
    QFETCH(double, fromFreeText);
    const Json v = val(value);
    QCOMPARE(lenient::amountNumber(v), amountNumber);
    // value_or(0) folds "nothing readable" into zero, so the 0.0 rows do not say which of the two
    // the reader returned.
    QCOMPARE(lenient::amountFromFreeText(v).value_or(0), fromFreeText);
  }

  // The rule the rows trace: a whole amount is written without decimals and any other with two,
  // and the symbol, or the code when the symbol is blank, goes before it unless position is
  // "right".
  void amountWithCurrency_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("currency");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole, symbol before") << QByteArray("1500") << QByteArray(R"({"symbol":"$","code":"USD"})") << "$1500";
    // The symbol is only a blank, so the code SAR takes its place; "right" puts it after the
    // number, with no space added.
    QTest::newRow("fraction, code after") << QByteArray("12.5") << QByteArray(R"({"symbol":" ","code":"SAR","position":"right"})")
                                          << "12.50SAR";
    QTest::newRow("arabic symbol after") << QByteArray("1500.0") << QByteArray(R"({"symbol":"ر.س","position":"right"})")
                                         << "1500ر.س";
    QTest::newRow("position left") << QByteArray("2") << QByteArray(R"({"symbol":"€","position":"left"})") << "€2";
    // 0.125 is exact in binary and so a true tie, which rounds away from zero to 0.13.
    QTest::newRow("ties away") << QByteArray("0.125") << QByteArray(R"({"symbol":"$"})") << "$0.13";
    // The double nearest to 49.995 lies slightly below it, so there is no tie and the result is
    // 49.99.
    QTest::newRow("exact binary below tie") << QByteArray("49.995") << QByteArray(R"({"symbol":"$"})") << "$49.99";
    // The sign belongs to the number, so it comes after the symbol.
    QTest::newRow("negative") << QByteArray("-3") << QByteArray(R"({"symbol":"$"})") << "$-3";
    QTest::newRow("numeric text") << QByteArray(R"("12.5")") << QByteArray(R"({"symbol":"$"})") << "$12.50";
    // For an object only `formatted` is used. `raw` is not a substitute here, unlike in
    // amountNumber(), so the 7 is ignored.
    QTest::newRow("object without formatted is 0") << QByteArray(R"({"raw":"7"})") << QByteArray(R"({"symbol":"$"})") << "$0";
    QTest::newRow("null formatted is 0") << QByteArray(R"({"raw":7,"formatted":null})") << QByteArray(R"({"symbol":"$"})") << "$0";
    // A `formatted` value is shown as it is, in text form, with no currency added, since it is
    // taken to be complete.
    QTest::newRow("formatted as text") << QByteArray(R"({"raw":7,"formatted":12})") << QByteArray(R"({"symbol":"$"})") << "12";
    QTest::newRow("formatted wins") << QByteArray(R"({"raw":7,"formatted":"٧ ر.س"})") << QByteArray(R"({"symbol":"$"})")
                                    << "٧ ر.س";
    QTest::newRow("unreadable text") << QByteArray(R"("abc")") << QByteArray(R"({"symbol":"$"})") << "$0";
    QTest::newRow("null") << QByteArray("null") << QByteArray(R"({"symbol":"$"})") << "$0";
    QTest::newRow("list") << QByteArray("[1]") << QByteArray(R"({"symbol":"$"})") << "$0";
    QTest::newRow("no currency") << QByteArray("1500") << QByteArray("null") << "1500";
    // A symbol of the wrong kind is used in its text form, so the empty list shows as "[]". The
    // position 1 is not "right", so the symbol stays in front.
    QTest::newRow("currency wrong types") << QByteArray("5") << QByteArray(R"({"symbol":[],"code":7,"position":1})") << "[]5";
    // The amount is 5 and the code 7 follows it, which gives "57".
    QTest::newRow("code when symbol blank") << QByteArray("5") << QByteArray(R"({"symbol":" ","code":7,"position":"right"})") << "57";
    // 1e20 is whole but larger than a qint64 holds, so it cannot be written by way of a 64-bit
    // integer.
    QTest::newRow("huge whole") << QByteArray("1e20") << QByteArray("{}") << "100000000000000000000";
  }
  void amountWithCurrency() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, currency);
    QFETCH(QString, expected);
    QCOMPARE(lenient::amountWithCurrency(val(value), val(currency)), expected);
  }

  // --- lookup items ---------------------------------------------------------------------------

  void lookupItem() {
    // The configuration mixes good entries with wrong kinds in single fields, entries that are not
    // objects, and a "drivers" member that is no list.
    const Json config = val(R"({
      "vats": [{"id": 2, "name": "ضريبة القيمة المضافة", "rate": "15"}, "junk", 5, null,
               {"id": "x", "name": ["a"], "rate": {}, "phone": 599, "shipping_address": "غزة"}],
      "shipping_companies": [{"id": 4.0, "name": "شركة النقل", "cost": 5000.0}],
      "customers": [{"id": "9", "name": "سعيد", "phone": "0599000000",
                     "shipping_address": {"city": "رام الله", "street": "الإرسال"}}],
      "drivers": {"id": 1}
    })");
    const auto vats = LookupItem::listFrom(config, "vats");
    // The entries "junk", 5 and null are left out. The one with bad fields stays, because each
    // field is read on its own.
    QCOMPARE(vats.size(), 2);
    QCOMPARE(optText(vats[0].id), QString("2"));
    QCOMPARE(vats[0].name, QString("ضريبة القيمة المضافة"));
    // The rate was sent as the text "15" and is usable as a number, while `raw` below still holds
    // the entry as it was sent.
    QCOMPARE(vats[0].rate, 15.0);
    QCOMPARE(json::text(json::at(vats[0].raw, "rate")), QString("15"));
    QCOMPARE(optText(vats[1].id), QString("none"));
    // A name that is a list gives an empty text, not its JSON form, so nothing like ["a"] appears
    // as a name.
    QCOMPARE(vats[1].name, QString());
    QCOMPARE(vats[1].rate, 0.0);
    // A phone sent as a number is kept as text.
    QCOMPARE(vats[1].phone, QString("599"));
    // The address is kept only when it is an object. The plain text sent here becomes null, so
    // later lookups by field name find nothing.
    QVERIFY(vats[1].shippingAddress.is_null());

    const auto companies = LookupItem::listFrom(config, "shipping_companies");
    QCOMPARE(companies.size(), 1);
    // The id 4.0 is accepted as 4, the whole-real case of idOrNone().
    QCOMPARE(optText(companies[0].id), QString("4"));
    QCOMPARE(json::dump(companies[0].cost), QByteArray("5000.0"));  // as sent

    const auto customers = LookupItem::listFrom(config, "customers");
    QCOMPARE(optText(customers[0].id), QString("9"));
    QCOMPARE(customers[0].phone, QString("0599000000"));
    QCOMPARE(json::text(json::at(customers[0].shippingAddress, "city")), QString("رام الله"));

    QVERIFY(LookupItem::listFrom(config, "drivers").isEmpty());     // not a list
    QVERIFY(LookupItem::listFrom(config, "brands").isEmpty());      // missing
    QVERIFY(LookupItem::listFrom(val("[1]"), "vats").isEmpty());    // config not an object
    QVERIFY(LookupItem::listFrom(val("<h1>"), "vats").isEmpty());   // discarded
    // listFrom() leaves out entries that are not objects, but from() can be called directly and
    // must then give an empty item: no id, and null in place of the discarded value.
    const LookupItem fromBad = LookupItem::from(val("<h1>"));
    QVERIFY(!fromBad.id);
    QVERIFY(fromBad.raw.is_null());
  }

  // Every reader on every kind of value, including values the decoder never makes (NaN, infinity).
  void noReaderThrowsOnAnyKind() {
    // One value of each kind, with limits of their kind: the largest unsigned number, bytes that
    // are not UTF-8, and objects whose known members have the wrong type. The last entry is wrong
    // at every level that the envelope readers look at.
    const QList<Json> values = {Json(),
                                Json(Json::value_t::discarded),
                                Json(true),
                                Json(-5),
                                Json(std::numeric_limits<std::uint64_t>::max()),
                                Json(2.75),
                                Json(std::numeric_limits<double>::quiet_NaN()),
                                Json(-std::numeric_limits<double>::infinity()),
                                Json("نص"),
                                Json(std::string("\xff\xfe")),
                                Json::array({1, "a"}),
                                Json::object({{"raw", Json::array()}, {"formatted", Json::object()}}),
                                val(R"({"status":[],"message":{},"errors":{"a":[[]]},"data":{"data":7},"pagination":[]})")};
    for (const Json& v : values) {
      // Most calls ignore their result, since the point is that they return at all. Results are
      // checked only where a bad value could pass on unnoticed.
      try {
        json::text(v);
        json::textOr(v, "-");
        json::dump(v);
        json::has(v, "a");
        envelope::statusTrue(v);
        envelope::statusTrueOrOne(v);
        envelope::messageOr(v, "x");
        envelope::messageOrError(v, "x");
        envelope::messageOrFirstError(v, "x");
        envelope::payloadObject(v);
        envelope::payloadList(v);
        // The same list goes through all three calls, so each of them also starts from whatever
        // state the one before left.
        PagedList list;
        list.applyEnvelope(v, 1, PagedList::LastPageDefault::KeepEarlier, false);
        list.applyEnvelope(v, 1, PagedList::LastPageDefault::CurrentPage, true);
        list.applyPaginator(v, 1);
        // NaN and infinity are valid doubles but would spoil every sum they enter, so the number
        // readers must turn them into something finite.
        QVERIFY(std::isfinite(lenient::number(v)));
        QVERIFY(std::isfinite(lenient::numberFromAny(v)));
        lenient::integerOrNone(v);
        lenient::integerOrZero(v);
        lenient::integerFromText(v);
        lenient::idOrNone(v);
        lenient::strictInteger(v, nullptr);
        // integerOrReal() returns a Json, so the check is that it holds a number even when the
        // input is a text, a list or a discarded value.
        QVERIFY(lenient::integerOrReal(v).is_number());
        lenient::flag(v);
        lenient::amountWithCurrency(v, v);
        QVERIFY(std::isfinite(lenient::amountNumber(v)));
        QVERIFY(std::isfinite(lenient::amountFromFreeText(v).value_or(0)));
        LookupItem::from(v);
        // The value is also tried as the content of each field, since the calls above reach the
        // readers only with it as the whole item.
        LookupItem::from(Json::object({{"id", v}, {"name", v}, {"rate", v}, {"phone", v}, {"shipping_address", v}}));
        LookupItem::listFrom(Json::object({{"k", Json::array({v})}}), "k");
      } catch (const std::exception& e) {
        // The offending value is written with dump(), which replaces bad UTF-8, so building the
        // message works for the broken text as well.
        QFAIL(qPrintable(QString("threw on %1: %2").arg(QString::fromUtf8(json::dump(v)), e.what())));
      }
    }
  }

  // --- number text ----------------------------------------------------------------------------

  void decimal_data() {
    // decimal() writes the shortest digits that read back as the same double and keeps ".0" on
    // whole values, so that a decimal still looks like one.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 15.0 << "15.0";
    QTest::newRow("5000") << 5000.0 << "5000.0";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("tenth") << 0.1 << "0.1";
    // The sum is not the double nearest to 0.3, and all 17 digits are needed to tell the two
    // apart.
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -2.25 << "-2.25";
    QTest::newRow("zero") << 0.0 << "0.0";
    // The sign of a negative zero is dropped here, though JSON reading keeps -0.0 distinct from
    // 0.0.
    QTest::newRow("negative zero") << -0.0 << "0.0";
    QTest::newRow("money") << 1234567.89 << "1234567.89";
    QTest::newRow("1e20 plain") << 1e20 << "100000000000000000000.0";
    // From 1e21 on the exponent form is used; the row above shows 1e20 still written out in full.
    QTest::newRow("1e21 exponent") << 1e21 << "1e+21";
    QTest::newRow("micro plain") << 0.000001 << "0.000001";
    // Below 0.000001 the exponent form returns, with an exponent of at least two digits.
    QTest::newRow("below micro exponent") << 1.5e-7 << "1.5e-07";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    // Infinity and NaN are spelled out here, which JSON has no notation for, so this text is not
    // fit for a number in a request.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
  }
  void decimal() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(numtext::decimal(value), expected);
  }

  void integerText() {
    QCOMPARE(numtext::integer(0), QString("0"));
    QCOMPARE(numtext::integer(-42), QString("-42"));
    // The smallest qint64 has no positive counterpart, so code that negated it before writing the
    // digits would overflow.
    QCOMPARE(numtext::integer(std::numeric_limits<qint64>::min()), QString("-9223372036854775808"));
  }

  // money2() rounds the exact value that the double holds, and sends true ties away from zero.
  // Several rows look like ties in decimal but are not in binary.
  void money2_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tie up") << 0.125 << "0.13";
    QTest::newRow("negative tie away") << -0.125 << "-0.13";
    // The double for 1.005 is about 1.00499999999999989, below the half, so it rounds down to
    // 1.00.
    QTest::newRow("1.005 below tie") << 1.005 << "1.00";
    QTest::newRow("49.995 below tie") << 49.995 << "49.99";
    // This one goes the other way: the double for 0.005 is slightly above it, so it rounds up.
    QTest::newRow("0.005 above tie") << 0.005 << "0.01";
    QTest::newRow("-9.995 below tie") << -9.995 << "-9.99";
    QTest::newRow("2.5") << 2.5 << "2.50";
    QTest::newRow("whole") << 1500.0 << "1500.00";
    // The carry runs through every digit and lengthens the whole part: 9.999 becomes 10.00.
    QTest::newRow("carry through nines") << 9.999 << "10.00";
    QTest::newRow("carry into new digit") << 999.995000001 << "1000.00";
    // A value that rounds to zero loses its sign, so "-0.00" does not appear.
    QTest::newRow("tiny negative no sign") << -0.001 << "0.00";
    QTest::newRow("negative zero") << -0.0 << "0.00";
    QTest::newRow("subnormal") << 5e-324 << "0.00";
    // Multiplying by 100 would give 100000000000000050, which is past 2^53 and not exact in a
    // double. Rounding by scaling would therefore change the last digits.
    QTest::newRow("large exact half") << 1000000000000000.5 << "1000000000000000.50";
    QTest::newRow("1e20") << 1e20 << "100000000000000000000.00";
  }
  void money2() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(numtext::money2(value), expected);
  }

  // This reader takes Western, Arabic-Indic and Eastern Arabic-Indic digits alike, and either
  // point. Unlike the lenient readers it gives no number at all for input that it cannot read in
  // full.
  void parseUserNumber_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");  // decimal text, or "none"
    QTest::newRow("western") << "12.5" << "12.5";
    QTest::newRow("arabic-indic with arabic point") << QString::fromUtf8("١٢٫٥") << "12.5";
    QTest::newRow("eastern arabic-indic") << QString::fromUtf8("۱۲.۵") << "12.5";
    QTest::newRow("negative with blanks") << " -3 " << "-3.0";
    QTest::newRow("negative arabic") << QString::fromUtf8("\t-٣\n") << "-3.0";
    // Digits on one side of the point are enough, here before it and in the next row after it; a
    // point alone is refused.
    QTest::newRow("trailing point") << "5." << "5.0";
    QTest::newRow("leading point") << QString::fromUtf8("٫٥") << "0.5";
    QTest::newRow("mixed digits") << QString::fromUtf8("1٢۳") << "123.0";
    QTest::newRow("empty") << "" << "none";
    QTest::newRow("blanks") << "   " << "none";
    QTest::newRow("sign only") << "-" << "none";
    QTest::newRow("point only") << QString::fromUtf8("٫") << "none";
    // The Western and the Arabic point count as the same sign, so one of each makes two.
    QTest::newRow("two points") << QString::fromUtf8("1.2٫3") << "none";
    // A comma is accepted where it separates a group of three digits. In the next row only one
    // digit follows it, and reading that as 125 or as 12.5 would be a guess.
    QTest::newRow("thousands comma") << "1,000" << "1000.0";
    QTest::newRow("comma as a point") << "12,5" << "none";
    QTest::newRow("inner blank") << "1 2" << "none";
    QTest::newRow("plus") << "+1" << "none";
    QTest::newRow("double minus") << "--1" << "none";
    QTest::newRow("trailing minus") << "1-" << "none";
    // An exponent is accepted in a text from the server but not in typed input.
    QTest::newRow("exponent") << "1e3" << "none";
    QTest::newRow("letters") << QString::fromUtf8("١٢a") << "none";
    QTest::newRow("infinity") << "inf" << "none";
  }
  void parseUserNumber() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto got = numtext::parseUserNumber(input);
    // The number is compared in its decimal() form, so "5." is expected as "5.0" and a missing
    // number as "none".
    QCOMPARE(got ? numtext::decimal(*got) : QString("none"), expected);
  }

  // The entries read their product lists straight from the answer's bytes: whatever the answer
  // holds, the rows, pictures, texts and the rest of the answer are what the decoded answer gives.
  void productAnswerMatchesDecodedAnswer_data() { productanswers::addRows(); }
  void productAnswerMatchesDecodedAnswer() {
    QFETCH(QByteArray, answer);
    // Pictures and texts are both asked for, so that every part of the reading can be compared.
    const ProductReading how{.pictures = true, .texts = true};
    const ProductAnswer got = ProductAnswer::read(answer, how);
    Json want = productanswers::decoded(answer);
    // The expected products have to be read before the next line removes them from the decoded
    // answer.
    const ProductList wantProducts = ProductList::from(json::at(want, "data"), how);
    // The direct reading leaves the product list out of its copy of the answer, so it is removed
    // here too. contains() comes before the brackets because want["data"] on a missing key would
    // add it and change the expected answer.
    if (want.is_object() && want.contains("data") && want["data"].is_object()) want["data"].erase("products");
    QCOMPARE(QString::fromUtf8(json::dump(got.answer)), QString::fromUtf8(json::dump(want)));
    QCOMPARE(productanswers::rowsText(got.products.rows), productanswers::rowsText(wantProducts.rows));
    QCOMPARE(got.products.pictures, wantProducts.pictures);
    // Equal sizes have to be established first, since the loop indexes both lists up to the
    // expected size. QCOMPARE returns from the slot when they differ.
    QCOMPARE(got.products.texts.size(), wantProducts.texts.size());
    for (size_t i = 0; i < wantProducts.texts.size(); ++i) {
      QCOMPARE(got.products.texts[i].stock, wantProducts.texts[i].stock);
      QCOMPARE(got.products.texts[i].price, wantProducts.texts[i].price);
    }
    // Both shapes are compared as int, so a mismatch is reported with readable numbers.
    QCOMPARE(int(got.products.shape), int(wantProducts.shape));
  }

  // numberText() returns a number as it was written and does not tidy it up: 12.0 keeps its
  // fraction. Text is trimmed and must be a number; anything else gives the fallback, "0" unless
  // the caller names another.
  void numberTextAsSent() {
    QCOMPARE(json::numberText(val("2.6")), QStringLiteral("2.6"));
    QCOMPARE(json::numberText(val("12.0")), QStringLiteral("12.0"));
    QCOMPARE(json::numberText(val("-3")), QStringLiteral("-3"));
    QCOMPARE(json::numberText(val(R"(" 12.5 ")")), QStringLiteral("12.5"));
    QCOMPARE(json::numberText(val(R"("كثير")")), QStringLiteral("0"));
    QCOMPARE(json::numberText(val("true")), QStringLiteral("0"));
    QCOMPARE(json::numberText(val("<absent>"), QStringLiteral("-")), QStringLiteral("-"));
  }

  // A typed number against its rule: the text sent ("" when refused or empty) and the reason shown.
  void readTyped_data() {
    using numtext::NumberRule;
    // A row gives the typed text and the rule it is held against. An empty expected text with a
    // reason is a refusal; both empty means that nothing was typed.
    QTest::addColumn<QString>("input");
    QTest::addColumn<NumberRule>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // The two rules most rows use: amount() refuses negative values and allows a fraction, while
    // count() wants a whole number that fits an int.
    const NumberRule amount = NumberRule::amount();
    const NumberRule count = NumberRule::count();
    const QString notNumber = QStringLiteral("رقم غير صحيح");
    // Digits and separators.
    QTest::newRow("western") << "12.50" << amount << "12.50" << "";
    QTest::newRow("arabic-indic") << QStringLiteral("٢٠٠٠") << amount << "2000" << "";
    QTest::newRow("arabic decimal separator") << QStringLiteral("١٢٫٥") << amount << "12.5" << "";
    QTest::newRow("eastern arabic-indic") << QStringLiteral("۱۵") << amount << "15" << "";
    QTest::newRow("blanks and bidi marks") << QStringLiteral("\u200F ١٥ \u200E") << amount << "15" << "";
    QTest::newRow("thousands") << "1,500" << amount << "1500" << "";
    QTest::newRow("arabic thousands") << QStringLiteral("١٬٥٠٠٬٠٠٠٫٢٥") << amount << "1500000.25" << "";
    // A group after a comma must have exactly three digits. "1,50" is refused because it could be
    // meant as 1.50 or as 150.
    QTest::newRow("thousands misplaced") << "1,50" << amount << "" << notNumber;
    // The first group may have at most three digits, so a comma after four is misplaced even
    // though three digits follow it.
    QTest::newRow("thousands after four digits") << "1500,000" << amount << "" << notNumber;
    QTest::newRow("thousands before short group and point") << "1,50.5" << amount << "" << notNumber;
    // Commas belong to the whole part and are not accepted after the point.
    QTest::newRow("comma after point") << "1.500,5" << amount << "" << notNumber;
    QTest::newRow("leading comma") << ",500" << amount << "" << notNumber;
    QTest::newRow("two points") << "1.2.3" << amount << "" << notNumber;
    QTest::newRow("exponent") << "1e3" << amount << "" << notNumber;
    QTest::newRow("letter") << "12o" << amount << "" << notNumber;
    QTest::newRow("comma then letter") << "12,5x" << amount << "" << notNumber;
    QTest::newRow("plus") << "+5" << amount << "" << notNumber;
    QTest::newRow("point only") << "." << amount << "" << notNumber;
    // The text is put in a form fit to send: the bare point is dropped here, and the next row
    // gains a leading zero.
    QTest::newRow("trailing point") << "5." << amount << "5" << "";
    QTest::newRow("leading point") << QStringLiteral("٫٥") << amount << "0.5" << "";
    // Empty: no number and no reason (the field decides whether it is required).
    QTest::newRow("empty") << "" << amount << "" << "";
    // A lone minus is something typed, so it gets a reason, unlike an empty field.
    QTest::newRow("minus only") << "-" << amount << "" << notNumber;
    // Blanks and direction marks are removed first, and with nothing left the field counts as
    // empty, not wrong.
    QTest::newRow("blank") << QStringLiteral("  \u200F ") << amount << "" << "";
    // Signs by meaning.
    QTest::newRow("negative amount") << "-500" << amount << "" << "لا يقبل قيمة سالبة";
    // The minus is recognised with Arabic digits too, so the reason is about the sign and not that
    // the number is unreadable.
    QTest::newRow("negative arabic amount") << QStringLiteral("-٥") << amount << "" << "لا يقبل قيمة سالبة";
    // Minus zero is not below zero, so the amount rule accepts it and the text sent loses the
    // sign.
    QTest::newRow("negative zero") << "-0" << amount << "0" << "";
    // The typed sign is U+2212, the typographic minus. It becomes a plain hyphen and the comma
    // goes, giving "-1250.5".
    QTest::newRow("negative balance") << QStringLiteral("−1,250.5") << NumberRule::signedAmount() << "-1250.5" << "";
    // Bounds.
    QTest::newRow("percent 100") << "100" << NumberRule::percent() << "100" << "";
    // Bounds are inclusive: 100 passes in the row above and 100.5 does not. The reason names the
    // bound that was crossed.
    QTest::newRow("percent over") << "100.5" << NumberRule::percent() << "" << "أكبر قيمة مسموحة 100";
    QTest::newRow("below min") << "0" << NumberRule{.whole = true, .min = 1, .max = 120} << "" << "أقل قيمة مسموحة 1";
    QTest::newRow("above max") << "121" << NumberRule{.whole = true, .min = 1, .max = 120} << "" << "أكبر قيمة مسموحة 120";
    // Whole numbers inside their type.
    QTest::newRow("count") << QStringLiteral("٣") << count << "3" << "";
    // A zero fraction is whole enough for a count. The text sent stays "3.0", and the whole number
    // beside it is 3.
    QTest::newRow("count with zero fraction") << "3.0" << count << "3.0" << "";
    QTest::newRow("count with fraction") << "2.5" << count << "" << "أدخل عدداً صحيحاً";
    // One above the largest int. The reason names the limit, so the user learns what would be
    // accepted.
    QTest::newRow("count past int") << "2147483648" << count << "" << "أكبر قيمة مسموحة 2147483647";
    // Twenty digits do not fit 64 bits either, but the answer is still the limit and not "not a
    // number".
    QTest::newRow("20 digits") << "99999999999999999999" << count << "" << "أكبر قيمة مسموحة 2147483647";
    QTest::newRow("int max") << QStringLiteral("٢١٤٧٤٨٣٦٤٧") << count << "2147483647" << "";
    // 400 nines are far beyond the largest double, about 1.8e308, so no finite value exists and
    // the input is refused as unreadable.
    QTest::newRow("huge amount") << QString(400, QLatin1Char('9')) << amount << "" << notNumber;
  }
  void readTyped() {
    QFETCH(QString, input);
    QFETCH(numtext::NumberRule, rule);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const numtext::TypedNumber read = numtext::readTyped(input, rule);
    // The text counts only when the reading succeeded. For a refused one an empty text stands in,
    // so the table needs no separate column for success.
    QCOMPARE(read.ok() ? read.text : QString(), text);
    QCOMPARE(numtext::typedReason(read, rule), reason);
    if (read.ok()) {
      // The value and the text must describe the same number, since one is used for calculation
      // and the other is sent.
      QCOMPARE(read.value, text.toDouble());
      // The whole number is filled in exactly when the rule asks for one, so callers may read it
      // without a further check only under such a rule.
      QCOMPARE(read.whole.has_value(), rule.whole);
      // The part before the point is what the whole number must equal: "3.0" gives "3".
      if (rule.whole) QCOMPARE(QString::number(*read.whole), text.section(u'.', 0, 0));
    }
  }
};

KESTROVA_TEST(JsonReadersTest)
#include "json_tests.moc"
