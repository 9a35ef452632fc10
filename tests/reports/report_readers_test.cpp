// The report readers over the oddly typed values servers send: filter queries, ids, the rows'
// display values and the totals.

#include "features/reports/expense_report_screen.h"
#include "features/reports/income_report_screen.h"
#include "features/reports/loss_profit_report_screen.h"
#include "features/reports/purchase_report_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/reports/sale_report_screen.h"
#include "support/test_main.h"
#include "ui/theme.h"

using namespace reports;

namespace {
Json parsed(const char* text) { return Json::parse(text); }
// Flattens the lines to "label=value", so one list comparison covers labels, values, order and
// count together.
QStringList metaTexts(const QList<MetaLine>& metas) {
  QStringList out;
  for (const MetaLine& m : metas) out << m.label + "=" + m.value;
  return out;
}
QStringList chipTexts(const QList<AmountChip>& chips) {
  QStringList out;
  for (const AmountChip& c : chips) out << c.label + "=" + c.value;
  return out;
}
}  // namespace

class ReportReadersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each value is trimmed first and left out when nothing remains, so blanks never reach the
  // server as a filter.
  void filterQuery_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("query");
    QTest::newRow("all empty sends nothing") << "" << "" << "" << "";
    QTest::newRow("blanks only are left out") << "   " << " " << "" << "";
    QTest::newRow("only the from date") << "" << "2024-05-01" << "" << "from_date=2024-05-01";
    // The order is fixed as search, from, to, and the test compares the joined pairs as one text.
    QTest::newRow("values trimmed, in order") << "  علي " << "2024-01-01 " << " 2024-02-01"
                                              << "search=علي&from_date=2024-01-01&to_date=2024-02-01";
  }
  void filterQuery() {
    QFETCH(QString, search);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, query);
    QStringList pairs;
    // The qualifier is needed: inside this class the plain name means the test slot, which hides
    // the function from the namespace.
    for (const auto& [k, v] : reports::filterQuery(search, from, to)) pairs << k + "=" + v;
    QCOMPARE(pairs.join('&'), query);
  }

  // Two readers see the same values. The lenient one turns anything that is no whole number into
  // 0, while the strict one gives no value, so its callers can tell a bad id from a real one.
  void ids_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("lenient");
    QTest::addColumn<bool>("strictOk");
    QTest::newRow("integer") << "7" << qint64(7) << true;
    QTest::newRow("integer text") << "\"12\"" << qint64(12) << true;
    QTest::newRow("junk text") << "\"x12\"" << qint64(0) << false;
    // 12.5 is refused by both readers instead of being cut to 12.
    QTest::newRow("real is no whole number") << "12.5" << qint64(0) << false;
    QTest::newRow("null") << "null" << qint64(0) << false;
    QTest::newRow("flag") << "true" << qint64(0) << false;
    QTest::newRow("object") << "{}" << qint64(0) << false;
  }
  void ids() {
    QFETCH(QString, value);
    QFETCH(qint64, lenient);
    QFETCH(bool, strictOk);
    const Json v = Json::parse(value.toStdString());
    QCOMPARE(lenientId(v), lenient);
    QCOMPARE(strictId(v).has_value(), strictOk);
  }

  void saleAndPurchaseRowsShowValuesAsSent() {
    // Mixes numbers and text on purpose. Amounts are shown as sent: 1500.0 keeps its decimal and
    // "1,000" its comma, and the numeric invoice number becomes text.
    const Json full = parsed(R"({"id": 3, "invoiceNumber": 1001, "party_name": "علي", "party_phone": "0770",
                                 "date": "2024-05-01", "totalAmount": 1500.0, "paidAmount": "1,000", "dueAmount": 500})");
    const InvoiceRowView sale = SaleReportScreen::rowView(full);
    QCOMPARE(sale.invoiceNumber, QString("1001"));
    QCOMPARE(metaTexts(sale.metas), (QStringList{"الزبون=علي", "الهاتف=0770", "التاريخ=2024-05-01"}));
    QCOMPARE(chipTexts(sale.chips), (QStringList{"الإجمالي=1500.0", "المدفوع=1,000", "الباقي=500"}));
    QVERIFY(sale.printIcon);

    // A null phone reads like a missing one. Absent texts show "-" and absent amounts show 0, so
    // the row keeps all its lines.
    const InvoiceRowView bare = SaleReportScreen::rowView(parsed(R"({"party_phone": null})"));
    QCOMPARE(bare.invoiceNumber, QString("-"));
    QCOMPARE(metaTexts(bare.metas), (QStringList{"الزبون=-", "الهاتف=-", "التاريخ=-"}));
    QCOMPARE(chipTexts(bare.chips), (QStringList{"الإجمالي=0", "المدفوع=0", "الباقي=0"}));

    const InvoiceRowView purchase = PurchaseReportScreen::rowView(parsed(R"({"party_name": "شركة", "totalAmount": "99.50"})"));
    // The phone line is absent altogether here, whereas a sale without a phone still shows it with
    // "-".
    QCOMPARE(metaTexts(purchase.metas), (QStringList{"المورد=شركة", "التاريخ=-"}));
    QCOMPARE(chipTexts(purchase.chips), (QStringList{"المبلغ=99.50", "المدفوع=0", "الباقي=0"}));
    // A row that is not an object reads as an empty one.
    QCOMPARE(PurchaseReportScreen::rowView(parsed("[1]")).invoiceNumber, QString("-"));
  }

  // Only a value below zero is a loss. Zero, missing and unreadable values count as a profit of
  // 0.0, and whole numbers keep one decimal.
  void lossProfit_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loss");
    QTest::newRow("zero is a profit") << "0" << "ربح" << "0.0" << false;
    QTest::newRow("whole profit keeps one zero") << "150" << "ربح" << "150.0" << false;
    // Text is read as a number first, so "-12" gets both the sign test and the added decimal.
    QTest::newRow("loss as text") << "\"-12\"" << "خسارة" << "-12.0" << true;
    QTest::newRow("fractional loss") << "-20.5" << "خسارة" << "-20.5" << true;
    QTest::newRow("missing") << "null" << "ربح" << "0.0" << false;
    QTest::newRow("unreadable text") << "\"n/a\"" << "ربح" << "0.0" << false;
  }
  void lossProfit() {
    QFETCH(QString, value);
    QFETCH(QString, word);
    QFETCH(QString, text);
    QFETCH(bool, loss);
    Json row = Json::object();
    // The "missing" row stores an explicit null under the key rather than leaving the key out.
    row["lossProfit"] = Json::parse(value.toStdString());
    const LossProfit r = lossProfitOf(row);
    QCOMPARE(r.word, word);
    QCOMPARE(r.text, text);
    QCOMPARE(r.color, loss ? Palette::danger : Palette::success);
    const InvoiceRowView v = LossProfitReportScreen::rowView(row);
    // The row view repeats the same text in its end pill and its second chip. The total chip is 0
    // because this row carries no total.
    QCOMPARE(v.endPill, text);
    QCOMPARE(chipTexts(v.chips), (QStringList{"الإجمالي=0", word + "=" + text}));
  }

  // A due amount counts as owing only above zero, and a row can be printed only with a usable id.
  // The two are independent, as the "id 0" row shows.
  void dueRows_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("owing");
    QTest::addColumn<bool>("printable");
    QTest::newRow("zero due is settled") << R"({"id": 4, "name": "علي", "due": 0})" << "ع" << "0.00" << false << true;
    QTest::newRow("due as text") << R"({"id": "9", "name": "Bob", "due": "12.5"})" << "B" << "12.50" << true << true;
    // A negative due keeps its sign in the text but takes the colour of a settled row.
    QTest::newRow("negative due") << R"({"id": 2, "name": "x", "due": -3})" << "x" << "-3.00" << false << true;
    QTest::newRow("no id, no name") << R"({"due": "abc"})" << "?" << "0.00" << false << false;
    QTest::newRow("id 0") << R"({"id": 0, "name": "", "due": 1})" << "?" << "1.00" << true << false;
    // The name starts with an "e" followed by a combining accent: two code points that form one
    // visible character, so both belong to the initial. 0.125 is exact in binary, so expecting
    // 0.13 means that ties round up, not to the even 0.12.
    QTest::newRow("whole character") << R"({"id": 1, "name": "e\u0301mile", "due": 0.125})" << "e\u0301" << "0.13" << true
                                     << true;
  }
  void dueRows() {
    QFETCH(QString, row);
    QFETCH(QString, initial);
    QFETCH(QString, due);
    QFETCH(bool, owing);
    QFETCH(bool, printable);
    const DueRow r = dueRowOf(Json::parse(row.toStdString()));
    QCOMPARE(r.initial, initial);
    QCOMPARE(r.dueText, due);
    QCOMPARE(r.dueColor, owing ? Palette::warning : Palette::success);
    QCOMPARE(r.printable(), printable);
  }

  void expenseAndIncomeRows() {
    // Covers three ways a line can be empty or odd: a payment type of blanks, a null "expenseFor"
    // and a reference sent as a number.
    const MoneyRowView expense = ExpenseReportScreen::rowView(
        parsed(R"({"amount": 250, "category": "إيجار", "expenseDate": "2024-05-02", "payment_type": "  ",
                   "branch": "الرئيسي", "expenseFor": null, "referenceNo": 77})"));
    QCOMPARE(expense.amount, QString("250 د.ع"));
    QCOMPARE(expense.title, QString("إيجار"));
    // Blank and missing values leave their lines out.
    QCOMPARE(metaTexts(expense.metas), (QStringList{"الفرع=الرئيسي", "المرجع=77"}));
    const MoneyRowView bareExpense = ExpenseReportScreen::rowView(Json::object());
    QCOMPARE(bareExpense.amount, QString("0 د.ع"));
    // Title and date each read "-", which joined gives "--".
    QCOMPARE(bareExpense.title + bareExpense.date, QString("--"));

    const MoneyRowView income = IncomeReportScreen::rowView(parsed(R"({"amount": "75.5", "category": "بيع خردة",
                                                                       "payment_type": "", "referenceNo": "R-1"})"));
    // An expense shows its amount with the currency, but income shows the bare value as sent.
    QCOMPARE(income.amount, QString("75.5"));
    QVERIFY(income.title.isEmpty());
    // The description line stays with "-" when it is missing, whereas the blank payment type drops
    // its line. The category is a line here, not the title as for an expense.
    QCOMPARE(metaTexts(income.metas), (QStringList{"الوصف=-", "الفئة=بيع خردة", "المرجع=R-1"}));
  }

  // These totals pass through a number, so the text is rebuilt: "120.50" loses its last zero and
  // 250 gains a decimal. Anything unreadable, lists included, becomes 0.0.
  void totals_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("decimal");
    QTest::newRow("text with a trailing zero") << "\"120.50\"" << "120.5";
    QTest::newRow("whole number") << "250" << "250.0";
    QTest::newRow("missing") << "null" << "0.0";
    QTest::newRow("unreadable") << "\"--\"" << "0.0";
    QTest::newRow("a list") << "[5]" << "0.0";
  }
  void totals() {
    QFETCH(QString, value);
    QFETCH(QString, decimal);
    QCOMPARE(decimalText(lenientDecimal(Json::parse(value.toStdString()))), decimal);
  }

  // Unlike the totals above, this one is never turned into a number: "1,500" keeps its comma. A
  // null and a missing key both give no value instead of a zero.
  void saleTotalIsOptionalText() {
    QCOMPARE(optionalTotal(parsed(R"({"total_sale": 1500.0})"), "total_sale"), std::optional<QString>("1500.0"));
    QCOMPARE(optionalTotal(parsed(R"({"total_sale": "1,500"})"), "total_sale"), std::optional<QString>("1,500"));
    QVERIFY(!optionalTotal(parsed(R"({"total_sale": null})"), "total_sale"));
    QVERIFY(!optionalTotal(parsed(R"({"data": []})"), "total_sale"));
  }
};
KESTROVA_TEST(ReportReadersTest)

#include "report_readers_test.moc"
