// A desk scanner at the counter types its code and an Enter. Its burst is a scan wherever the
// keyboard is, the batch sheet of an earlier product included, and never presses the focused
// button; a plain Enter on the batch sheet picks nothing the user did not go to.

#include "pos_fixture.h"
#include "support/scanner_keys.h"
#include "support/test_main.h"
#include "ui/entry/product_grid.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

namespace counterscanner {

struct Counter : posfixture::Fixture {
  // The keys go where the keyboard is: the window must be the active one.
  bool ready() {
    if (!loaded()) return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
  }
  // What a desk scanner sends: the code's keys and an Enter, 5 ms apart, to whatever has focus.
  static void burst(const QString& code) { testutil::scannerTypes(code, 5); }
  QAbstractButton* batchRow(const QString& batch) { return testutil::findButton(root(), "Batch No: " + batch); }
  bool sheetOpen() { return !BottomSheet::openOver(window.get()).isEmpty(); }
  int lines() const { return int(screen->state().cart.lineCount()); }
  Json line(int i, const char* key) const { return screen->state().cart.lines()[size_t(i)].value(key, Json()); }
};

bool noticed(const QString& text) { return testutil::toastTexts().contains(text); }
const QString kAdded = QStringLiteral("تم إضافة المنتج بواسطة الباركود");

}  // namespace counterscanner

class CounterScannerTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Where the keyboard is when the burst comes: the counter's search field, or the first batch
  // row of an earlier product's sheet (the row the sheet opened on).
  void burstIsAScanWhereverTheKeyboardIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("search field") << "search";
    QTest::newRow("batch sheet of an earlier product") << "sheet";
  }
  void burstIsAScanWhereverTheKeyboardIs() {
    QFETCH(QString, focus);
    counterscanner::Counter f;
    QVERIFY(f.ready());
    QLineEdit* search = testutil::findField(f.root(), QStringLiteral("ابحث عن منتج بالاسم أو الكود..."));
    QVERIFY(search);
    search->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), search);
    if (focus == "sheet") {
      counterscanner::Counter::burst("333");  // two batches: the sheet opens on its first row
      QVERIFY(testutil::waitUntil([&] { return f.batchRow("B-31"); }));
      QTRY_COMPARE(QApplication::focusWidget(), f.batchRow("B-31"));
      QCOMPARE(search->text(), QString());
    }
    testutil::clearToasts();
    counterscanner::Counter::burst("222");  // one batch: straight into the cart
    QVERIFY(testutil::waitUntil([&] { return f.lines() == 1; }));
    QVERIFY(testutil::waitUntil([] { return counterscanner::noticed(counterscanner::kAdded); }));
    QCOMPARE(f.line(0, "product_id"), Json(2));
    QCOMPARE(f.line(0, "stock_id"), Json(21));
    // The earlier product's sheet went with nothing picked, and the burst typed nothing.
    QVERIFY(testutil::waitUntil([&] { return !f.sheetOpen(); }));
    QCOMPARE(f.screen->state().cart.qtyForProduct(Json(3)), 0.0);
    QCOMPARE(search->text(), QString());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.lines(), 1);
  }

  // An unknown code says so and leaves the open choice as it was.
  void unknownCodeLeavesTheSheet() {
    counterscanner::Counter f;
    QVERIFY(f.ready());
    testutil::findField(f.root(), QStringLiteral("ابحث عن منتج بالاسم أو الكود..."))->setFocus();
    counterscanner::Counter::burst("333");
    QVERIFY(testutil::waitUntil([&] { return f.batchRow("B-31"); }));
    QTRY_COMPARE(QApplication::focusWidget(), f.batchRow("B-31"));
    counterscanner::Counter::burst("999");
    QVERIFY(testutil::waitUntil([] { return counterscanner::noticed(QStringLiteral("لم يتم العثور على منتج بهذا الباركود")); }));
    QVERIFY(f.sheetOpen());
    QCOMPARE(f.lines(), 0);
  }

  // Enter and Space take a row only once the user went to it.
  void plainEnterPicksOnlyARowTheUserWentTo() {
    counterscanner::Counter f;
    QVERIFY(f.ready());
    testutil::findField(f.root(), QStringLiteral("ابحث عن منتج بالاسم أو الكود..."))->setFocus();
    counterscanner::Counter::burst("333");
    QVERIFY(testutil::waitUntil([&] { return f.batchRow("B-31"); }));
    QAbstractButton* first = f.batchRow("B-31");
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Space);
    QVERIFY(f.sheetOpen());
    QCOMPARE(f.lines(), 0);

    QTest::keyClick(first, Qt::Key_Down);
    QAbstractButton* second = f.batchRow("B-32");
    QTRY_COMPARE(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Return);
    QVERIFY(testutil::waitUntil([&] { return f.lines() == 1; }));
    QCOMPARE(f.line(0, "stock_id"), Json(32));
  }
};

KESTROVA_TEST(CounterScannerTest)
#include "test_counter_scanner.moc"
