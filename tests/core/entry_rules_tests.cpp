// The invoice entries' shared rules: totals in cents, typed amounts refused with their reason, and
// which invoice numbers may be sent after a save, a refusal or a save whose answer never came.

#include "core/entry/entry_cart.h"
#include "core/entry/entry_totals.h"
#include "core/entry/entry_work.h"
#include "core/entry/invoice_ledger.h"
#include "support/test_main.h"

namespace {

// Counter and purchase take the defaults. An order switches off VAT and discount, and an
// instalment refuses a down payment above its total; an unknown name silently gets the defaults as
// well.
EntryTotalsRules rulesFor(const QString& entry) {
  EntryTotalsRules r;
  if (entry == QLatin1String("order")) r.vat = r.discount = false;
  if (entry == QLatin1String("instalment")) r.paidAtMostTotal = true;
  return r;
}

// Fixed two decimals turn figures into text that can be compared exactly, without the tolerance
// that comparing doubles needs.
QString money(double v) { return QString::number(v, 'f', 2); }

}  // namespace

// Nearly all tests here are tables: a row gives typed input or a list of steps, and the test turns
// the result into a short text, so a failing row shows the whole outcome at once.
class EntryRulesTest final : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void totals_data() {
    QTest::addColumn<QString>("entry");  // counter and purchase share the rules
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("vatRate");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("shipping");
    QTest::addColumn<QString>("paid");
    // subtotal vat discount sent-discount shipping paid total due change
    QTest::addColumn<QString>("expected");
    // The fields refused, by initial: d(iscount) s(hipping) p(aid); "-" when none.
    QTest::addColumn<QString>("refused");
    // VAT comes first: 25.00 + 2.50 = 27.50. The 10 percent discount is taken from that sum, 2.75,
    // and shipping is added after it: 27.50 - 2.75 + 3.00 = 27.75. Paying 30 leaves 2.25 change.
    // The sent discount is the typed 10, not the amount of 2.75.
    QTest::newRow("worked example") << "counter" << 25.0 << 10.0 << "10" << true << "3" << "30"
                                    << "25.00 2.50 2.75 10.00 3.00 30.00 27.75 0.00 2.25" << "-";
    QTest::newRow("flat discount of the whole subtotal") << "counter" << 25.0 << 0.0 << "25" << false << "0" << "0"
                                                         << "25.00 0.00 25.00 25.00 0.00 0.00 0.00 0.00 0.00" << "-";
    // A refused field counts as 0 in every figure, so the total stays 25.00 as if no discount had
    // been typed. The reason is then the only sign of the mistake.
    QTest::newRow("flat discount above the subtotal is refused") << "counter" << 25.0 << 0.0 << "40" << false << "0" << "0"
                                                                 << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00" << "d";
    // The limit for a flat discount includes VAT: 100 + 10 = 110 is accepted, although it is more
    // than the subtotal.
    QTest::newRow("flat discount within the subtotal with VAT") << "purchase" << 100.0 << 10.0 << "110" << false << "0" << "0"
                                                                << "100.00 10.00 110.00 110.00 0.00 0.00 0.00 0.00 0.00" << "-";
    // The percentage is not lowered to 100, which would have made the invoice free.
    QTest::newRow("500 percent is refused, not 100") << "purchase" << 184.0 << 0.0 << "500" << true << "0" << "0"
                                                     << "184.00 0.00 0.00 0.00 0.00 0.00 184.00 184.00 0.00" << "d";
    // The three fields are checked independently, so one bad field does not hide the reasons of
    // the others.
    QTest::newRow("negatives are refused") << "counter" << 25.0 << 0.0 << "-5" << false << "-10" << "-1"
                                           << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00" << "dsp";
    QTest::newRow("junk is refused") << "counter" << 25.0 << 0.0 << "abc" << true << "--" << "12o"
                                     << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00" << "dsp";
    // The rate of 10 and the discount of 5 are ignored rather than refused, because an order has
    // neither. Only the fee counts: 25 + 5 = 30.
    QTest::newRow("order: no VAT and no discount") << "order" << 25.0 << 10.0 << "5" << false << "5" << "0"
                                                   << "25.00 0.00 0.00 0.00 5.00 0.00 30.00 30.00 0.00" << "-";
    QTest::newRow("order: negative fee") << "order" << 25.0 << 0.0 << "0" << false << "-5" << "0"
                                         << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00" << "s";
    // Equal to the total is still allowed; the next row is above it and counts as nothing paid, so
    // all 100.00 stays due.
    QTest::newRow("instalment: down payment of the whole total") << "instalment" << 100.0 << 0.0 << "0" << false << "0" << "100"
                                                                 << "100.00 0.00 0.00 0.00 0.00 100.00 100.00 0.00 0.00" << "-";
    QTest::newRow("instalment: down payment above the total is refused") << "instalment" << 100.0 << 0.0 << "0" << false << "0" << "150"
                                                                         << "100.00 0.00 0.00 0.00 0.00 0.00 100.00 100.00 0.00" << "p";
    QTest::newRow("instalment: negative down payment is refused") << "instalment" << 100.0 << 0.0 << "0" << false << "0" << "-5000"
                                                                  << "100.00 0.00 0.00 0.00 0.00 0.00 100.00 100.00 0.00" << "p";
    QTest::newRow("instalment: everything discounted") << "instalment" << 100.0 << 0.0 << "100" << true << "0" << "0"
                                                       << "100.00 0.00 100.00 100.00 0.00 0.00 0.00 0.00 0.00" << "-";
    // Change is 30 - 25 = 5.00, and due stays 0.00 instead of going negative.
    QTest::newRow("change only for a sale paid above its total") << "counter" << 25.0 << 0.0 << "0" << false << "0" << "30"
                                                                 << "25.00 0.00 0.00 0.00 0.00 30.00 25.00 0.00 5.00" << "-";
    QTest::newRow("negative subtotal is 0") << "counter" << -3.0 << 0.0 << "0" << false << "0" << "0"
                                            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00" << "-";
    QTest::newRow("empty fields are 0") << "counter" << 25.0 << 0.0 << "" << false << " " << ""
                                        << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00" << "-";
    // 1.03 % of 1,750 is 18.025: the total of the full numbers is 1731.975, below the tie in binary,
    // shown 1731.97; what is paid is measured against the total shown.
    QTest::newRow("half cent: the total of the full numbers") << "counter" << 1750.0 << 0.0 << "1.03" << true << "0" << "1731.97"
                                                              << "1750.00 0.00 18.02 1.03 0.00 1731.97 1731.97 0.00 0.00" << "-";
    // 0.01 % of 1,750 is 0.175: 1749.825 in all, above the tie in binary, shown 1749.83, which a
    // walk-in buyer pays in full.
    QTest::newRow("a fine percent: paid as shown") << "counter" << 1750.0 << 0.0 << "0.01" << true << "0" << "1749.83"
                                                   << "1750.00 0.00 0.17 0.01 0.00 1749.83 1749.83 0.00 0.00" << "-";
    // The VAT is 0.005, shown as 0.01, and the total of 0.505 is shown as 0.51.
    QTest::newRow("half cent VAT") << "counter" << 0.5 << 1.0 << "0" << false << "0" << "0"
                                   << "0.50 0.01 0.00 0.00 0.00 0.00 0.51 0.51 0.00" << "-";
    // Both typed fields sit exactly on the limit, one with thousands separators and one without,
    // and both must read as the same amount.
    QTest::newRow("the most an amount may be") << "purchase" << 0.0 << 0.0 << "0" << false << "999,999,999.99" << "999999999.99"
                                               << "0.00 0.00 0.00 0.00 999999999.99 999999999.99 999999999.99 0.00 0.00" << "-";
    // 1000000000 is just one cent above the limit, while the 24 nines are far beyond it; both are
    // refused instead of being cut down to the largest amount.
    QTest::newRow("24 nines are refused") << "purchase" << 10.0 << 0.0 << "0" << false << "999999999999999999999999" << "1000000000"
                                          << "10.00 0.00 0.00 0.00 0.00 0.00 10.00 10.00 0.00" << "sp";
  }
  void totals() {
    QFETCH(QString, entry);
    QFETCH(double, subtotal);
    QFETCH(double, vatRate);
    QFETCH(QString, discount);
    QFETCH(bool, percent);
    QFETCH(QString, shipping);
    QFETCH(QString, paid);
    QFETCH(QString, expected);
    QFETCH(QString, refused);
    // The braces fill the input by position: subtotal, VAT rate, discount, whether it is a
    // percentage, shipping, paid. Swapping two of the same type would still compile.
    const EntryTotals t = EntryTotals::compute(rulesFor(entry), {subtotal, vatRate, discount, percent, shipping, paid});
    // The order must match the order of the expected column, since the nine figures are compared
    // as one text.
    const QString got = QStringList{money(t.subtotal), money(t.vat),   money(t.discount), money(t.discountTyped),
                                    money(t.shipping), money(t.paid),  money(t.total),    money(t.due),
                                    money(t.change)}
                            .join(' ');
    QCOMPARE(got, expected);
    // The letters are added in the fixed order d, s, p, so the refused column has to be written in
    // that order too.
    QString marked;
    if (!t.discountReason.isEmpty()) marked += 'd';
    if (!t.shippingReason.isEmpty()) marked += 's';
    if (!t.paidReason.isEmpty()) marked += 'p';
    QCOMPARE(marked.isEmpty() ? QStringLiteral("-") : marked, refused);
    // The totals may be used exactly when no field is refused.
    QCOMPARE(t.usable(), refused == QLatin1String("-"));
  }

  // One typed amount field: its value, or the reason shown under it.
  void typedAmounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("expected");  // the value in cents, or the reason
    QTest::newRow("plain") << "12.5" << false << "12.50";
    QTest::newRow("blanks around") << "  7 " << false << "7.00";
    QTest::newRow("empty is 0") << "" << false << "0.00";
    // Arabic-Indic and eastern Arabic-Indic digits read like 0 to 9, and the Arabic decimal sign
    // reads like a point.
    QTest::newRow("arabic-indic") << QString::fromUtf8("٢٠٠٠") << false << "2000.00";
    QTest::newRow("eastern arabic-indic with the arabic point") << QString::fromUtf8("۱۲٫۵") << false << "12.50";
    // A comma is accepted only as a thousands separator, with three digits after it. "12,5" is
    // refused because it could mean 12.5 or 125, and the Arabic comma in the row after it is
    // treated the same way.
    QTest::newRow("thousands") << "1,500" << false << "1500.00";
    QTest::newRow("12,5 is no number") << "12,5" << false << QString::fromUtf8("رقم غير صحيح");
    QTest::newRow("12،5 is no number") << QString::fromUtf8("12،5") << false << QString::fromUtf8("رقم غير صحيح");
    QTest::newRow("junk") << "12o" << false << QString::fromUtf8("رقم غير صحيح");
    // Common number parsers would read this as 100000; here it counts as a typing mistake.
    QTest::newRow("exponent") << "1e5" << false << QString::fromUtf8("رقم غير صحيح");
    QTest::newRow("negative") << "-500" << false << QString::fromUtf8("لا يقبل قيمة سالبة");
    QTest::newRow("above the most") << "1000000000" << false << QString::fromUtf8("أكبر قيمة مسموحة 999999999.99");
    QTest::newRow("huge") << QString(24, '9') << false << QString::fromUtf8("أكبر قيمة مسموحة 999999999.99");
    // A third decimal is refused and not rounded, so the amount kept is the amount typed.
    QTest::newRow("a third decimal") << "0.005" << false << QString::fromUtf8("خانتان عشريتان على الأكثر");
    QTest::newRow("trailing zeros are no decimals") << "5.00" << false << "5.00";
    // The same reader takes other limits for a percentage: 100.5 is too much here but would be
    // fine as money.
    QTest::newRow("percent at most 100") << "100.5" << true << QString::fromUtf8("أكبر قيمة مسموحة 100");
    QTest::newRow("percent of 100") << "100" << true << "100.00";
  }
  void typedAmounts() {
    QFETCH(QString, text);
    QFETCH(bool, percent);
    QFETCH(QString, expected);
    const entryamount::Typed t = entryamount::read(text, percent ? entryamount::percent() : entryamount::money());
    // The column holds either a value or a reason, so a wrongly accepted text fails just as
    // clearly as a wrong value.
    QCOMPARE(t.ok() ? numtext::money2(t.value) : t.reason, expected);
  }

  void cents() {
    QCOMPARE(entryamount::cents(1731.975), 1731.97);  // below the tie in binary
    QCOMPARE(entryamount::cents(0.125), 0.13);        // an exact tie goes away from zero
    QCOMPARE(entryamount::cents(-0.125), -0.13);
    // An infinite amount comes back as 0 instead of passing through.
    QCOMPARE(entryamount::cents(qInf()), 0.0);
  }

  // Steps on a cart of one line (product 1, stock 10, qty 1, price 5): the resulting quantities.
  void cart_data() {
    QTest::addColumn<QString>("keying");  // "product+stock" or "product"
    QTest::addColumn<double>("least");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");  // quantities of the lines, then the subtotal
    // The second add finds a line with the same product and stock and raises it from 1 to 2, so
    // the subtotal is 2 x 5 = 10.
    QTest::newRow("same product and stock raise") << "product+stock" << 0.0 << QStringList{"add 1 10"} << "2 | 10";
    QTest::newRow("other stock is its own line") << "product+stock" << 0.0 << QStringList{"add 1 11"} << "1 1 | 10";
    // A null stock is a key value of its own and does not match stock 10.
    QTest::newRow("no stock is its own line") << "product+stock" << 0.0 << QStringList{"add 1 null"} << "1 1 | 10";
    // With the product as the only key, stock 11 raises the line that was added with stock 10.
    QTest::newRow("keyed by product: any stock raises") << "product" << 0.0 << QStringList{"add 1 11"} << "2 | 10";
    // With a least quantity of 0, 1 - 1 = 0 takes the line out; the text before the bar is then
    // empty.
    QTest::newRow("lowered to 0 leaves") << "product+stock" << 0.0 << QStringList{"step 0 -1"} << " | 0";
    // With a least quantity of 0.01 the first step stops there instead of reaching 0, and the
    // second changes nothing: 0.01 x 5 = 0.05. Only remove takes such a line out.
    QTest::newRow("stops at 0.01") << "product+stock" << 0.01 << QStringList{"step 0 -1", "step 0 -1"} << "0.01 | 0.05";
    QTest::newRow("raise then lower") << "product+stock" << 0.0 << QStringList{"step 0 1", "step 0 -1"} << "1 | 5";
    QTest::newRow("remove") << "product+stock" << 0.01 << QStringList{"remove 0"} << " | 0";
    // One line exists, so index 3 is past the end and -1 is before the start; both calls must
    // leave the cart as it is.
    QTest::newRow("out of range changes nothing") << "product+stock" << 0.0 << QStringList{"step 3 -1", "remove -1"} << "1 | 5";
  }
  void cart() {
    QFETCH(QString, keying);
    QFETCH(double, least);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    CartRules rules;
    // The other rows keep the default key, which is product and stock together.
    if (keying == "product") rules.key = {"product_id"};
    rules.leastQty = least;
    EntryCart cart(rules);
    auto line = [](const QString& product, const QString& stock) {
      return Json{{"product_id", product.toInt()}, {"stock_id", stock == "null" ? Json() : Json(stock.toInt())}, {"price", 5}};
    };
    // The line carries no quantity, so the starting 1 comes from the cart itself.
    cart.addOrRaise(line("1", "10"));
    for (const QString& step : steps) {
      const QStringList p = step.split(' ');
      if (p[0] == "add") cart.addOrRaise(line(p[1], p[2]));
      else if (p[0] == "step") cart.changeQty(p[1].toInt(), p[2].toDouble());
      else if (p[0] == "remove") cart.remove(p[1].toInt());
    }
    QStringList qtys;
    for (const Json& l : cart.lines()) qtys << QString::number(EntryCart::qty(l));
    QCOMPARE(qtys.join(' ') + " | " + QString::number(cart.subtotal()), expected);
  }

  void unsavedWork() {
    // Blanks alone do not count as typed text, so they do not count as unsaved work.
    QVERIFY(!anyTyped({"", "  "}));
    QVERIFY(anyTyped({"", " x "}));
    // A field that reads as zero holds no work, in whichever digits the zero is written.
    QVERIFY(!anyAmount({"0", "", "0.00", QString::fromUtf8("٠")}));
    QVERIFY(anyAmount({"0", "5"}));
    QVERIFY(anyAmount({"abc"}));  // typed, even if it reads as nothing
  }

  // Each row: the steps, then whether "INV-1" may go again without a read, whether an unanswered
  // one is pending and whether "INV-1" is retired (it goes only after the question).
  void ledger_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("mayGo");
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<bool>("retired");
    QTest::newRow("fresh screen") << QStringList{} << true << false << false;
    QTest::newRow("saved: the same number never again") << QStringList{"saved INV-1"} << false << false << false;
    // An unanswered number is not taken yet: it may go again, but it is also reported as pending
    // so that it can be checked first.
    QTest::newRow("unanswered: pending check") << QStringList{"unknown INV-1"} << true << true << false;
    QTest::newRow("unanswered, found stored") << QStringList{"unknown INV-1", "found"} << false << false << false;
    // Once the server is known not to have the number, nothing was stored under it, so it is
    // neither pending nor taken.
    QTest::newRow("unanswered, not stored: free again") << QStringList{"unknown INV-1", "not-found"} << true << false << false;
    QTest::newRow("unanswered, not confirmed: retired") << QStringList{"unknown INV-1", "retire"} << false << false << true;
    // A save that turns out to have worked outranks the retirement: the number stays taken but is
    // no longer retired.
    QTest::newRow("retired, then stored after all") << QStringList{"unknown INV-1", "retire", "saved INV-1"} << false << false << false;
    // The step ends in a blank, so the number is empty. There is nothing to retire then, and the
    // save stays pending.
    QTest::newRow("no number: retiring keeps it unknown") << QStringList{"unknown ", "retire"} << true << true << false;
    QTest::newRow("another number saved") << QStringList{"saved INV-2"} << true << false << false;
  }
  void ledger() {
    QFETCH(QStringList, steps);
    QFETCH(bool, mayGo);
    QFETCH(bool, unknown);
    InvoiceLedger l;
    for (const QString& step : steps) {
      // Takes everything after the first space; steps without an argument give an empty text.
      const QString arg = step.section(' ', 1);
      // The trailing space in the prefix separates steps that carry a number from those that do
      // not.
      if (step.startsWith("saved ")) l.saved(arg);
      else if (step.startsWith("unknown ")) l.outcomeUnknown(arg);
      else if (step == "found") l.outcomeChecked(true);
      else if (step == "not-found") l.outcomeChecked(false);
      else if (step == "retire") l.retire();
    }
    QFETCH(bool, retired);
    // The blanks around the number are deliberate: taken() must recognise it as the same "INV-1",
    // or a stray blank would let a used number go again.
    QCOMPARE(!l.taken(" INV-1 "), mayGo);
    QCOMPARE(l.unknownNumber().has_value(), unknown);
    QCOMPARE(l.isRetired("INV-1"), retired);
  }
};

KESTROVA_TEST(EntryRulesTest)
#include "entry_rules_tests.moc"
