// The invoice entries' shared rules: bounded totals for each entry's settings, and which invoice
// numbers may be sent after a save, a refusal or a save whose answer never came.

#include "core/entry/entry_cart.h"
#include "core/entry/entry_totals.h"
#include "core/entry/entry_work.h"
#include "core/entry/invoice_ledger.h"
#include "support/test_main.h"

namespace {

EntryTotalsRules rulesFor(const QString& entry) {
  EntryTotalsRules r;
  if (entry == QLatin1String("order")) r.vat = r.discount = false;
  if (entry == QLatin1String("instalment")) r.paidAtMostTotal = true;
  return r;
}

QString money(double v) { return QString::number(v, 'f', 2); }

}  // namespace

class EntryRulesTest final : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void totals_data() {
    QTest::addColumn<QString>("entry");  // counter and purchase share the rules
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("vatRate");
    QTest::addColumn<double>("discount");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<double>("shipping");
    QTest::addColumn<double>("paid");
    // subtotal vat discount sent-discount shipping paid total due change
    QTest::addColumn<QString>("expected");
    QTest::newRow("worked example") << "counter" << 25.0 << 10.0 << 10.0 << true << 3.0 << 30.0
                                    << "25.00 2.50 2.75 10.00 3.00 30.00 27.75 0.00 2.25";
    QTest::newRow("flat discount above the subtotal is the subtotal") << "counter" << 25.0 << 0.0 << 40.0 << false << 0.0 << 0.0
                                                                      << "25.00 0.00 25.00 25.00 0.00 0.00 0.00 0.00 0.00";
    QTest::newRow("flat discount bounded by subtotal with VAT") << "purchase" << 100.0 << 10.0 << 500.0 << false << 0.0 << 0.0
                                                                << "100.00 10.00 110.00 110.00 0.00 0.00 0.00 0.00 0.00";
    QTest::newRow("500 percent is 100 percent") << "purchase" << 184.0 << 0.0 << 500.0 << true << 0.0 << 0.0
                                                << "184.00 0.00 184.00 100.00 0.00 0.00 0.00 0.00 0.00";
    QTest::newRow("negative discount counts and goes as 0") << "counter" << 25.0 << 0.0 << -5.0 << false << 0.0 << 25.0
                                                            << "25.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00 0.00";
    QTest::newRow("negative shipping is no hidden discount") << "counter" << 25.0 << 0.0 << 0.0 << false << -10.0 << 0.0
                                                             << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00";
    QTest::newRow("negative payment is 0") << "purchase" << 25.0 << 0.0 << 0.0 << false << 0.0 << -1.0
                                           << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00";
    QTest::newRow("order: no VAT and no discount") << "order" << 25.0 << 10.0 << 5.0 << false << 5.0 << 0.0
                                                   << "25.00 0.00 0.00 0.00 5.00 0.00 30.00 30.00 0.00";
    QTest::newRow("order: negative fee") << "order" << 25.0 << 0.0 << 0.0 << false << -5.0 << 0.0
                                         << "25.00 0.00 0.00 0.00 0.00 0.00 25.00 25.00 0.00";
    QTest::newRow("instalment: down payment at most the total") << "instalment" << 100.0 << 0.0 << 0.0 << false << 0.0 << 150.0
                                                                << "100.00 0.00 0.00 0.00 0.00 100.00 100.00 0.00 0.00";
    QTest::newRow("instalment: negative down payment finances nothing extra") << "instalment" << 100.0 << 0.0 << 0.0 << false << 0.0 << -50.0
                                                                              << "100.00 0.00 0.00 0.00 0.00 0.00 100.00 100.00 0.00";
    QTest::newRow("instalment: everything discounted") << "instalment" << 100.0 << 0.0 << 100.0 << true << 0.0 << 10.0
                                                       << "100.00 0.00 100.00 100.00 0.00 0.00 0.00 0.00 0.00";
    QTest::newRow("change only for a sale paid above its total") << "counter" << 25.0 << 0.0 << 0.0 << false << 0.0 << 30.0
                                                                 << "25.00 0.00 0.00 0.00 0.00 30.00 25.00 0.00 5.00";
    QTest::newRow("negative subtotal is 0") << "counter" << -3.0 << 0.0 << 0.0 << false << 0.0 << 0.0
                                            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00";
  }
  void totals() {
    QFETCH(QString, entry);
    QFETCH(double, subtotal);
    QFETCH(double, vatRate);
    QFETCH(double, discount);
    QFETCH(bool, percent);
    QFETCH(double, shipping);
    QFETCH(double, paid);
    QFETCH(QString, expected);
    const EntryTotals t = EntryTotals::compute(rulesFor(entry), {subtotal, vatRate, discount, percent, shipping, paid});
    const QString got = QStringList{money(t.subtotal), money(t.vat),   money(t.discount), money(t.discountTyped),
                                    money(t.shipping), money(t.paid),  money(t.total),    money(t.due),
                                    money(t.change)}
                            .join(' ');
    QCOMPARE(got, expected);
  }

  // Steps on a cart of one line (product 1, stock 10, qty 1, price 5): the resulting quantities.
  void cart_data() {
    QTest::addColumn<QString>("keying");  // "product+stock" or "product"
    QTest::addColumn<double>("least");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");  // quantities of the lines, then the subtotal
    QTest::newRow("same product and stock raise") << "product+stock" << 0.0 << QStringList{"add 1 10"} << "2 | 10";
    QTest::newRow("other stock is its own line") << "product+stock" << 0.0 << QStringList{"add 1 11"} << "1 1 | 10";
    QTest::newRow("no stock is its own line") << "product+stock" << 0.0 << QStringList{"add 1 null"} << "1 1 | 10";
    QTest::newRow("keyed by product: any stock raises") << "product" << 0.0 << QStringList{"add 1 11"} << "2 | 10";
    QTest::newRow("lowered to 0 leaves") << "product+stock" << 0.0 << QStringList{"step 0 -1"} << " | 0";
    QTest::newRow("stops at 0.01") << "product+stock" << 0.01 << QStringList{"step 0 -1", "step 0 -1"} << "0.01 | 0.05";
    QTest::newRow("raise then lower") << "product+stock" << 0.0 << QStringList{"step 0 1", "step 0 -1"} << "1 | 5";
    QTest::newRow("remove") << "product+stock" << 0.01 << QStringList{"remove 0"} << " | 0";
    QTest::newRow("out of range changes nothing") << "product+stock" << 0.0 << QStringList{"step 3 -1", "remove -1"} << "1 | 5";
  }
  void cart() {
    QFETCH(QString, keying);
    QFETCH(double, least);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    CartRules rules;
    if (keying == "product") rules.key = {"product_id"};
    rules.leastQty = least;
    EntryCart cart(rules);
    auto line = [](const QString& product, const QString& stock) {
      return Json{{"product_id", product.toInt()}, {"stock_id", stock == "null" ? Json() : Json(stock.toInt())}, {"price", 5}};
    };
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

  void typedAmountsNeverNegative_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "12.5" << 12.5;
    QTest::newRow("negative") << "-500" << 0.0;
    QTest::newRow("arabic-indic") << QString::fromUtf8("٢٠٠٠") << 2000.0;
    QTest::newRow("garbage") << "12o" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
  }
  void typedAmountsNeverNegative() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(typedAmount(text), expected);
  }

  void unsavedWork() {
    QVERIFY(!anyTyped({"", "  "}));
    QVERIFY(anyTyped({"", " x "}));
    QVERIFY(!anyAmount({"0", "", "0.00", QString::fromUtf8("٠")}));
    QVERIFY(anyAmount({"0", "5"}));
    QVERIFY(anyAmount({"abc"}));  // typed, even if it reads as nothing
  }

  // Each row: the steps, then whether "INV-1" may go, whether an unanswered one is pending and
  // whether "INV-1" is retired (it goes only after the question).
  void ledger_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("mayGo");
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<bool>("retired");
    QTest::newRow("fresh screen") << QStringList{"load INV-1"} << true << false << false;
    QTest::newRow("saved: the same number never again") << QStringList{"load INV-1", "saved INV-1"} << false << false << false;
    QTest::newRow("saved, reload failed: still refused") << QStringList{"load INV-1", "saved INV-1", "load-failed"} << false << false << false;
    QTest::newRow("saved, server repeats the number") << QStringList{"load INV-1", "saved INV-1", "load INV-1"} << false << false << false;
    QTest::newRow("saved, fresh number loaded") << QStringList{"load INV-1", "saved INV-1", "load INV-2"} << false << false << false;
    QTest::newRow("unanswered: pending check") << QStringList{"load INV-1", "unknown INV-1"} << true << true << false;
    QTest::newRow("unanswered, found stored") << QStringList{"load INV-1", "unknown INV-1", "found"} << false << false << false;
    QTest::newRow("unanswered, not stored") << QStringList{"load INV-1", "unknown INV-1", "not-found"} << true << false << false;
    QTest::newRow("unanswered, edited instead") << QStringList{"load INV-1", "unknown INV-1", "retire"} << true << false << true;
    QTest::newRow("retired, then stored after all") << QStringList{"load INV-1", "unknown INV-1", "retire", "saved INV-1"} << false << false << false;
    QTest::newRow("no number: retiring keeps it unknown") << QStringList{"unknown ", "retire"} << true << true << false;
  }
  void ledger() {
    QFETCH(QStringList, steps);
    QFETCH(bool, mayGo);
    QFETCH(bool, unknown);
    InvoiceLedger l;
    for (const QString& step : steps) {
      const QString arg = step.section(' ', 1);
      if (step.startsWith("load ")) l.numberLoaded(arg);
      else if (step.startsWith("saved ")) l.saved(arg);
      else if (step.startsWith("unknown ")) l.outcomeUnknown(arg);
      else if (step == "found") l.outcomeChecked(true);
      else if (step == "not-found") l.outcomeChecked(false);
      else if (step == "retire") l.retire();
    }
    QFETCH(bool, retired);
    QCOMPARE(!l.blocker("INV-1").has_value(), mayGo);
    QCOMPARE(l.unknownNumber().has_value(), unknown);
    QCOMPARE(l.isRetired("INV-1"), retired);
  }

  void freshNumberAfterSave() {
    InvoiceLedger l;
    l.numberLoaded(QString("INV-1"));
    l.saved("INV-1");
    QVERIFY(l.blocker("INV-2"));  // no load since the save: nothing goes
    l.numberLoaded(QString("INV-2"));
    QVERIFY(!l.blocker("INV-2"));
    l.saved(" INV-2 ");
    l.numberLoaded(std::nullopt);  // the server numbers the next one itself
    QVERIFY(!l.blocker(""));
    QVERIFY(l.blocker("INV-2"));
    l.saved("");  // an order: no number, nothing to wait for
    QVERIFY(!l.blocker(""));
  }
};

KESTROVA_TEST(EntryRulesTest)
#include "entry_rules_tests.moc"
