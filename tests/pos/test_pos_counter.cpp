// The counter where a cashier works: widgets freed over many sales, the product area at common
// laptop sizes, rows in reading order, and drop-down choices that go out with the sale.

#include "ui/entry/product_grid.h"
#include "features/shell/store_shell_erp.h"
#include "pos_fixture.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace posfixture;
using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace {

// Live widgets, less the notices (they come and go on their own timer).
int liveWidgets() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    bool notice = false;
    for (QObject* o = w; o && !notice; o = o->parent()) notice = o->objectName() == QLatin1String("toastHost");
    if (!notice) ++n;
  }
  return n;
}

void settleDeletes() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

QAbstractButton* cartButton(QWidget* root, const QString& name, int row) {
  int seen = 0;
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
    if (b->isVisibleTo(root) && b->accessibleName() == name && seen++ == row) return b;
  return nullptr;
}

// Whether `first` comes before `second` as a right-to-left reader meets them: to its right on the
// same line, or on a line above.
bool readsBefore(QWidget* first, QWidget* second) {
  if (!first || !second) return false;
  const QRect a(first->mapToGlobal(QPoint(0, 0)), first->size());
  const QRect b(second->mapToGlobal(QPoint(0, 0)), second->size());
  const bool sameLine = a.top() < b.bottom() && b.top() < a.bottom();
  return sameLine ? a.center().x() > b.center().x() : a.top() < b.top();
}

QWidget* captioned(QWidget* root, const QString& accessibleName) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->accessibleName() == accessibleName && w->isVisibleTo(root)) return w;
  return nullptr;
}

}  // namespace

class PosCounterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  // Cart rows are rebuilt on every change: none may outlive its change.
  void cartWidgetsSoak() {
    Fixture f;
    // Each reload brings the next number, as the server does: a stored number never goes again.
    int next = 42;
    f.server.onHandler("GET", "/v1/store/pos/config", [&next](const RecordedRequest&) {
      Json c = saleConfig();
      c["invoice_no"] = QStringLiteral("INV-%1").arg(next++, 4, 10, QLatin1Char('0')).toStdString();
      return ScriptedAnswer::json(Json{{"status", true}, {"data", c}});
    });
    QVERIFY(f.loaded());
    auto oneSale = [&](int changes) {
      const int startLines = f.screen->state().cart.lineCount();
      QVERIFY(startLines == 0);
      f.screen->_changeQtyForProductCard(0, +1);  // no batches: added at once
      QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
      f.screen->_changeQtyForProductCard(1, +1);  // one batch
      QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 2; }));
      for (int i = 0; i < changes - 2; ++i) {
        QAbstractButton* b = nullptr;
        QVERIFY(waitUntil([&] { return (b = cartButton(f.root(), i % 3 == 2 ? "إنقاص" : "زيادة", i % 2)); }));
        click(b);
        QCoreApplication::processEvents();
      }
      click(findButton(f.root(), "دفع كامل المبلغ"));
      click(findButton(f.root(), "حفظ الفاتورة"));
      QVERIFY(waitUntil([&] { return f.screen->resultDialog() && f.screen->resultDialog()->isVisible(); }));
      click(findButton(f.screen->resultDialog(), "إغلاق"));
      QVERIFY(waitUntil([&] {
        QWidget* d = f.screen->resultDialog();
        return (!d || !d->isVisible()) && !f.screen->state().saving;
      }));
    };
    oneSale(6);  // the first sale builds what every later one reuses
    settleDeletes();
    const int before = liveWidgets();
    for (int sale = 0; sale < 50; ++sale) {
      oneSale(6);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 51);
    settleDeletes();
    QCOMPARE(liveWidgets(), before);
  }

  // The product grid is the cashier's work area: two full rows of cards in view at common laptop
  // sizes, in the shell beside its sidebar and in a window of its own.
  void productsKeepTwoRows_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("inShell");
    QTest::newRow("shell 1280x800") << QSize(1280, 800) << true;
    QTest::newRow("shell 1366x768") << QSize(1366, 768) << true;
    QTest::newRow("window 1280x800") << QSize(1280, 800) << false;
    QTest::newRow("window 1366x768") << QSize(1366, 768) << false;
    QTest::newRow("window 1920x1080") << QSize(1920, 1080) << false;
  }
  void productsKeepTwoRows() {
    QFETCH(QSize, window);
    QFETCH(bool, inShell);
    Fixture f(window.width(), window.height());
    QVERIFY(f.loaded());
    PosSaleScreen* screen = f.screen;
    if (inShell) {
      f.server.onJson("GET", "/v1/store/profile", Json{{"data", Json::object()}});
      f.server.onJson("GET", "/v1/store/branches", Json{{"data", Json::array()}});
      // The shell opens a counter of its own; the first one is deleted with the page it replaces.
      auto* shell = new StoreShellERP(2);
      f.window->replaceAll(shell);
      screen = nullptr;
      QVERIFY(waitUntil([&] {
        for (PosSaleScreen* s : shell->findChildren<PosSaleScreen*>())
          if (s->isVisible() && !s->state().loading) screen = s;
        return screen != nullptr;
      }));
    }
    QCoreApplication::processEvents();
    QVERIFY(screen->wideLayout());
    ProductGrid* grid = screen->productGrid();
    QVERIFY(grid->isVisible());
    const int rowHeight = grid->cellSize().height();
    QVERIFY2(grid->viewport()->height() >= ProductGrid::kRowsInView * rowHeight,
             qPrintable(QStringLiteral("viewport %1 px, row %2 px, %3 columns")
                            .arg(grid->viewport()->height())
                            .arg(rowHeight)
                            .arg(grid->columns())));
    QVERIFY(grid->cellSize().width() - ProductGrid::kGap >= ProductGrid::kMinCardWidth);
    // The grid runs down to the bottom of its panel.
    const QRect inWindow(grid->mapTo(f.window.get(), QPoint(0, 0)), grid->size());
    QVERIFY(inWindow.bottom() > window.height() - 60);
    // The cart stays on the invoice side.
    QVERIFY(testutil::hasText(f.root(), "السلة فارغة"));
  }

  // The search beside the products' title only while its whole hint fits there, under it
  // otherwise, also after the window narrows from a width where it stood beside.
  void searchHintWhole_data() {
    QTest::addColumn<QList<QSize>>("windows");
    QTest::newRow("1024x768") << QList<QSize>{{1024, 768}};
    QTest::newRow("1366x768") << QList<QSize>{{1366, 768}};
    QTest::newRow("1920 then 1024") << QList<QSize>{{1920, 1080}, {1024, 768}};
    QTest::newRow("1024 then 1920") << QList<QSize>{{1024, 768}, {1920, 1080}};
  }
  void searchHintWhole() {
    QFETCH(QList<QSize>, windows);
    Fixture f(windows.first().width(), windows.first().height());
    QVERIFY(f.loaded());
    QLineEdit* search = nullptr;
    for (QLineEdit* e : f.screen->findChildren<QLineEdit*>())
      if (e->placeholderText() == QStringLiteral("ابحث عن منتج بالاسم أو الكود...")) search = e;
    QVERIFY(search);
    for (const QSize& size : windows) {
      f.window->resize(size);
      QCoreApplication::processEvents();
      // Laid out again once the width is known: waited for, as a row that breaks asks twice.
      QStringList clipped;
      const bool laidOut = waitUntil([&] {
        clipped = testutil::clippedWidgets(f.root());
        return f.window->width() == size.width() && search->isVisible() && clipped.isEmpty();
      });
      QVERIFY2(laidOut && clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
      const QRect inWindow(search->mapTo(f.window.get(), QPoint(0, 0)), search->size());
      QVERIFY2(f.window->rect().contains(inWindow), qPrintable(QStringLiteral("search at %1,%2 %3 px wide")
                                                                  .arg(inWindow.x())
                                                                  .arg(inWindow.y())
                                                                  .arg(inWindow.width())));
    }
  }

  // Paired fields read in the order they are listed, start to end, at every arrangement.
  void rowsInReadingOrder_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1600;
    QTest::newRow("short panels") << 1280;
    QTest::newRow("one scroll") << 600;
  }
  void rowsInReadingOrder() {
    QFETCH(int, width);
    Fixture f(width, width == 1600 ? 1200 : 800);
    QVERIFY(f.loaded());
    QCoreApplication::processEvents();
    QCOMPARE(testutil::doublyMirroredRows(f.root()), QStringList());
    QVERIFY(readsBefore(captioned(f.root(), "العميل"), captioned(f.root(), "طريقة الدفع")));
    QVERIFY(readsBefore(captioned(f.root(), "اسم الزبون (اختياري)"), captioned(f.root(), "هاتف الزبون (اختياري)")));
    QVERIFY(readsBefore(captioned(f.root(), "التصنيف"), captioned(f.root(), "الماركة")));
    QVERIFY(readsBefore(captioned(f.root(), "الخصم"), captioned(f.root(), "نوع الخصم")));
    QVERIFY(readsBefore(captioned(f.root(), "شركة الشحن"), captioned(f.root(), "رسوم التوصيل")));
    QVERIFY(readsBefore(findButton(f.root(), "بيع"), findButton(f.root(), "جملة")));
    // The totals column sits at the start (right) edge of its card.
    QLabel* subtotal = testutil::findLabel(f.root(), "الإجمالي الفرعي: ");
    QVERIFY(subtotal);
    QVERIFY(QStyle::visualAlignment(subtotal->layoutDirection(), subtotal->alignment()) & Qt::AlignRight);
  }

  // In a narrow window the result dialog's buttons keep room for their icons and texts.
  void resultDialogNarrow_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("400") << 400;
    QTest::newRow("1280") << 1280;
  }
  void resultDialogNarrow() {
    QFETCH(int, width);
    Fixture f(width, 860);
    QVERIFY(f.loaded());
    f.screen->_changeQtyForProductCard(0, +1);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    click(findButton(f.root(), "دفع كامل المبلغ"));
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.screen->resultDialog() && f.screen->resultDialog()->isVisible(); }));
    QCoreApplication::processEvents();
    QWidget* dialog = f.screen->resultDialog();
    const auto buttons = dialog->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 3);
    for (QPushButton* b : buttons) {
      QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
      QVERIFY(dialog->rect().contains(QRect(b->mapTo(dialog, QPoint(0, 0)), b->size())));
      for (QPushButton* other : buttons)
        if (other != b) QVERIFY(!b->geometry().intersects(other->geometry()) || b->parent() != other->parent());
    }
  }

  // Re-picking the shown shipping company refills a fee typed over; a VAT rate the reload drops
  // no longer goes out with the sale.
  void dropDownChoicesGoOut() {
    Fixture f;
    QVERIFY(f.loaded());
    auto* shipping = f.root()->findChild<QComboBox*>("شركة الشحن");
    auto* vat = f.root()->findChild<QComboBox*>("الضريبة");
    QLineEdit* fee = testutil::findField(f.root(), "رسوم التوصيل");
    testutil::choose(shipping, 1);
    QCOMPARE(fee->text(), QString("250.00"));
    fee->selectAll();
    fee->insert("0");
    testutil::choose(shipping, 1);
    QCOMPARE(fee->text(), QString("250.00"));
    QVERIFY(testutil::hasText(f.root(), "الشحن: 250.00"));

    testutil::choose(vat, 1);
    QCOMPARE(f.screen->state().vatId, std::optional<qint64>(4));
    Json config = saleConfig();
    config["vats"] = Json::array();
    config["shipping_companies"] = Json::array();
    f.configAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", config}});
    click(findButton(f.root(), "تحديث البيانات"));
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/pos/config") == 2 && !f.screen->state().loading; }));
    QCOMPARE(vat->currentText(), QString("بدون ضريبة"));
    QCOMPARE(shipping->currentText(), QString("بدون شحن"));

    f.screen->_changeQtyForProductCard(0, +1);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    click(findButton(f.root(), "دفع كامل المبلغ"));
    click(findButton(f.root(), "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return f.server.count("POST", "/v1/store/pos/sales") == 1; }));
    const Json body = f.server.requestsTo("POST", "/v1/store/pos/sales")[0].json();
    QVERIFY(json::at(body, "vat_id").is_null());
    QVERIFY(json::at(body, "shipping_company_id").is_null());
    // The fee typed before stays the user's: only the company's link to it went.
    QCOMPARE(lenient::number(json::at(body, "shipping_charge")), 250.0);
  }
};

KESTROVA_TEST(PosCounterTest)
#include "test_pos_counter.moc"
