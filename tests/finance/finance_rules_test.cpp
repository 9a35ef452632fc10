// Pure rules of the finance area: amounts for editing and for the two lists, payment method
// labels and flags, and the gateway settings as bracketed form fields.

#include "features/finance/finance_records.h"
#include "features/finance/finance_widgets.h"
#include "support/test_main.h"

#include <QtTest>

namespace {
// Input is JSON text, so a data row can hand over a bare number, null or a quoted string as easily
// as an object.
Json j(const char* text) { return json::parse(QByteArray(text)); }

// Flattens the form into name=value strings in the order the parts were added, so one list
// comparison checks the bracketed names, the values, their order and that no extra part was sent.
QStringList fields(const Json& config) {
  MultipartForm form;
  finance::addConfigFields(form, QStringLiteral("config"), config);
  QStringList out;
  for (const FormPart& p : form.parts()) out << p.name + QLatin1Char('=') + p.value;
  return out;
}
}  // namespace

class FinanceRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The amount column is itself JSON: 250 parses to a number, while the row that keeps its quotes
  // parses to text.
  void amounts_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("forEdit");
    QTest::addColumn<QString>("expenseCard");
    QTest::addColumn<QString>("incomeNoCurrency");
    QTest::newRow("integer") << "250" << "250" << "250" << "250";
    QTest::newRow("decimal") << "12.5" << "12.5" << "12.5" << "12.5";
    QTest::newRow("raw and formatted") << R"({"raw":250,"formatted":"250.00 ر.س"})" << "250" << "250.00 ر.س" << "250.00 ر.س";
    // Here the two lists differ: the expense card treats blank text as missing and falls back to
    // raw 250, while the income text returns the two spaces as they came.
    QTest::newRow("blank formatted") << R"({"raw":250,"formatted":"  "})" << "250" << "250" << "  ";
    QTest::newRow("blank formatted, no raw") << R"({"formatted":""})" << "" << "-" << "";
    QTest::newRow("object without formatted") << R"({"raw":99})" << "99" << "99" << "99";
    // Parses to a JSON null. Editing gets an empty string, so the dash that both lists show never
    // lands in the input.
    QTest::newRow("missing") << "null" << "" << "-" << "-";
    QTest::newRow("text") << R"("1,500")" << "1,500" << "1,500" << "1,500";
  }
  void amounts() {
    QFETCH(QString, amount);
    const Json value = j(amount.toUtf8().constData());
    QTEST(finance::amountRawFromApi(value), "forEdit");
    QTEST(finance::expenseAmountText(value), "expenseCard");
    // The null currency keeps this table to the amount alone; incomeCurrency covers the symbol and
    // code.
    QTEST(finance::incomeMoney(value, Json()), "incomeNoCurrency");
  }

  void incomeCurrency_data() {
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("shown");
    QTest::newRow("symbol first, a space between") << R"({"symbol":"$","code":"USD"})" << "$ 250";
    QTest::newRow("the store's riyal") << R"({"symbol":"ر.س","code":"SAR"})" << "ر.س 250";
    // The code is a fallback for an empty symbol and goes behind the amount, whereas a symbol goes
    // in front.
    QTest::newRow("code after a space") << R"({"symbol":"","code":"IQD"})" << "250 IQD";
    QTest::newRow("neither") << R"({"symbol":"","code":""})" << "250";
    QTest::newRow("missing keys") << "{}" << "250";
  }
  void incomeCurrency() {
    QFETCH(QString, currency);
    QTEST(finance::incomeMoney(Json(250), j(currency.toUtf8().constData())), "shown");
    // A formatted amount never gets the currency.
    QCOMPARE(finance::incomeMoney(j(R"({"raw":1,"formatted":"1.00"})"), j(currency.toUtf8().constData())), QStringLiteral("1.00"));
  }

  // An empty type becomes a dash, but an unknown one comes back unchanged, so the user still sees
  // what was stored.
  void methodTypes() {
    QCOMPARE(finance::methodTypeLabel("cash"), QStringLiteral("نقداً"));
    QCOMPARE(finance::methodTypeLabel("card"), QStringLiteral("بطاقة POS"));
    QCOMPARE(finance::methodTypeLabel("online"), QStringLiteral("دفع أونلاين"));
    QCOMPARE(finance::methodTypeLabel(""), QStringLiteral("-"));
    QCOMPARE(finance::methodTypeLabel("wallet"), QStringLiteral("wallet"));
  }

  void configFields_data() {
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text and number") << R"({"mode":"ab","level":2})" << QStringList{"config[mode]=ab", "config[level]=2"};
    QTest::newRow("nested object") << R"({"a":{"b":"x","c":{"d":1.5}}})" << QStringList{"config[a][b]=x", "config[a][c][d]=1.5"};
    // Plain values repeat one name without an index, so their order in the form is all that keeps
    // the order of the list.
    QTest::newRow("plain list keeps the name") << R"({"ids":[1,2,"x"]})" << QStringList{"config[ids]=1", "config[ids]=2", "config[ids]=x"};
    // Elements that are containers get their index in the name. The inner list [true] sits at
    // index 1 and then follows the plain list rule, giving config[keys][1] with no further
    // bracket.
    QTest::newRow("list of objects takes indexes") << R"({"keys":[{"k":"a"},[true]]})"
                                                   << QStringList{"config[keys][0][k]=a", "config[keys][1]=true"};
    // A null still sends its name with an empty value, and 15.0 keeps its decimal instead of
    // shrinking to 15.
    QTest::newRow("flags, null, decimals") << R"({"live":false,"note":null,"rate":15.0})"
                                           << QStringList{"config[live]=false", "config[note]=", "config[rate]=15.0"};
    // An empty object or list has no value to send, so its name does not appear at all, unlike a
    // null.
    QTest::newRow("empty members add nothing") << R"({"a":{},"b":[],"c":"y"})" << QStringList{"config[c]=y"};
    QTest::newRow("bare number") << "7" << QStringList{"config=7"};
    QTest::newRow("bare text") << R"("token")" << QStringList{"config=token"};
    QTest::newRow("empty object") << "{}" << QStringList{};
  }
  void configFields() {
    QFETCH(QString, config);
    QTEST(fields(j(config.toUtf8().constData())), "expected");
  }

  // The money pickers' days move with today (a store in 2031 dates today's money), and take in a
  // stored date outside them.
  void moneyDaysMoveWithToday_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // An invalid shown date means no stored record. The range then runs from 1 January six years
    // back to 1 January four years ahead: 2026 gives 2020 to 2030.
    QTest::newRow("this year") << QDate(2026, 12, 15) << QDate() << QDate(2020, 1, 1) << QDate(2030, 1, 1);
    QTest::newRow("past the old end") << QDate(2031, 6, 1) << QDate() << QDate(2025, 1, 1) << QDate(2035, 1, 1);
    // Only the side that the stored date falls outside of moves: 2019-03-04 is before 2025-01-01
    // and becomes the first day, and the last day stays.
    QTest::newRow("an old record") << QDate(2031, 6, 1) << QDate(2019, 3, 4) << QDate(2019, 3, 4) << QDate(2035, 1, 1);
    QTest::newRow("a far date") << QDate(2026, 1, 1) << QDate(2040, 2, 2) << QDate(2020, 1, 1) << QDate(2040, 2, 2);
  }
  void moneyDaysMoveWithToday() {
    QFETCH(QDate, today);
    QFETCH(QDate, shown);
    const DayRange days = finance::moneyDays(today, shown);
    QTEST(days.first, "first");
    QTEST(days.last, "last");
    QVERIFY(days.first <= today && today <= days.last);
  }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
KESTROVA_TEST(FinanceRulesTest)
#include "finance_rules_test.moc"
