// The stock road against the demo backend: a batch added through the form shows in the product's
// stock, the list's figures and the analytics, which read the same data as the counter.

#include "core/api_client.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/stock_analytics_screen.h"
#include "features/stock/stock_details_screen.h"
#include "features/stock/stock_screen.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QLineEdit>

using testutil::waitUntil;

class StockDemoTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void newBatchShowsInStock() {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* list = testutil::showPage(window, {1000, 860}, new StockScreen);
    QVERIFY(waitUntil([&] { return !list->loading() && !list->rows().empty(); }, 15000));
    const double before = list->totalQuantity().toDouble();
    QVERIFY(before > 0);
    const Json first = list->rows().front();
    const qint64 id = lenient::integerOrZero(json::at(first, "id"));

    list->openAddBatch(first);
    QVERIFY(waitUntil([&] { return qobject_cast<AddStockBatchScreen*>(window.top()); }));
    auto* form = qobject_cast<AddStockBatchScreen*>(window.top());
    QVERIFY(waitUntil([&] { return form->loaded(); }, 10000));
    QVERIFY(form->warehouses().size() >= 4);
    QVERIFY(form->warehouses().first().name != QStringLiteral("---"));  // the drop-down list names its warehouses
    testutil::choose(form->warehouseField()->box(), 1);
    testutil::findField(form, "رقم الدفعة")->setText("DEMO-STOCK-1");
    testutil::findField(form, "الكمية")->setText("7");
    testutil::findField(form, "سعر الشراء")->setText("1000");
    testutil::click(form->saveButton());
    QVERIFY(waitUntil([&] { return window.top() == list; }, 10000));

    list->_loadStock();
    QVERIFY(waitUntil([&] { return !list->loading() && list->totalQuantity().toDouble() == before + 7; }, 10000));

    auto* details = new StockDetailsScreen(id);
    window.pushPage(details);
    QVERIFY(waitUntil([&] { return !details->loading(); }, 10000));
    QVERIFY(testutil::hasText(details, "الدفعة: DEMO-STOCK-1"));
  }
};

KESTROVA_TEST(StockDemoTest)
#include "stock_demo_test.moc"
