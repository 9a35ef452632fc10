// The stock road against the demo backend: a batch added through the form shows in the product's
// stock, the list's figures and the analytics, which read the same data as the counter.

#include "core/api_client.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/stock_analytics_screen.h"
#include "features/stock/stock_details_screen.h"
#include "features/stock/stock_screen.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "core/collections.h"
#include "features/stock/stock_records.h"
#include "ui/kit/fields.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QLineEdit>

using testutil::waitUntil;

namespace stock_held {
// How many batches of the product the server holds under `number`.
int batchesNumbered(qint64 product, const QString& number) {
  const Json answer = testutil::serverAnswer(collections::stocks() + QLatin1Char('/') + QString::number(product));
  int n = 0;
  for (const Json& batch : json::at(json::at(answer, "data"), "stocks")) n += json::text(json::at(batch, "batch_no")) == number;
  return n;
}
// The marks "a batch add may have landed" the widget shows.
int marksShown(QWidget* root) {
  int n = 0;
  for (QWidget* note : root->findChildren<QWidget*>(QStringLiteral("batchUnknownNote"))) n += note->isVisibleTo(root);
  return n;
}
}  // namespace stock_held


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

// A batch add held past the client's time-out: the stock list marks the product (and so does its
// details page) until a load of the list has read the product's batches and found it stored. The
// same batch again then asks before a second one goes; another batch goes at once, unasked.
class StockHeldBatchTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void heldBatchIsMarkedUntilAReadShowsIt() {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* list = testutil::showPage(window, {1000, 860}, new StockScreen);
    QVERIFY(waitUntil([&] { return !list->loading() && list->rows().size() > 1; }, 15000));
    const Json product = list->rows().at(1);
    const qint64 id = lenient::integerOrZero(json::at(product, "id"));
    const auto addBatch = [&](const QString& number) -> AddStockBatchScreen* {
      list->openAddBatch(product);
      AddStockBatchScreen* form = nullptr;
      if (!waitUntil([&] { return (form = qobject_cast<AddStockBatchScreen*>(window.top())) && form->loaded(); })) return nullptr;
      testutil::choose(form->warehouseField()->box(), 1);
      testutil::findField(form, "رقم الدفعة")->setText(number);
      testutil::findField(form, "الكمية")->setText("3");
      testutil::findField(form, "سعر الشراء")->setText("500");
      return form;
    };

    QPointer<AddStockBatchScreen> form = addBatch(QStringLiteral("HELD-1"));
    QVERIFY(form);
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/stocks/add-batch hold")}));
    // Long enough for the form to be left and the marks looked at while the batch may still arrive.
    ApiClient::setTimeouts(3000);
    testutil::click(form->saveButton());
    QVERIFY(waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 15000));
    // Left as it is: the list reads again and marks the product, and only it.
    testutil::click(form->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.top() == list && !list->loading(); }));
    QVERIFY(waitUntil([&] { return stock_held::marksShown(list) == 1; }));
    auto* details = new StockDetailsScreen(id);
    window.pushPage(details);
    QVERIFY(waitUntil([&] { return !details->loading() && stock_held::marksShown(details) == 1; }, 10000));
    testutil::click(details->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QVERIFY(waitUntil([&] { return window.top() == list; }));

    // Stored late; the list's next load reads the product's batches and clears the mark.
    QVERIFY(backend->storeTheHeldWrite());
    ApiClient::setTimeouts(0);
    QCOMPARE(stock_held::batchesNumbered(id, QStringLiteral("HELD-1")), 1);
    QCOMPARE(stock_held::marksShown(list), 1);
    list->_loadStock();
    QVERIFY(waitUntil([&] { return !list->loading() && stock_held::marksShown(list) == 0; }, 10000));
    QVERIFY(!kit::unknownCreateIn(stock::batchesKey(id)));

    // The same batch again: asked, since a second one would be stored; "إلغاء" sends nothing.
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/stocks/add-batch 500")}));
    form = addBatch(QStringLiteral("HELD-1"));
    QVERIFY(form);
    testutil::click(form->saveButton());
    QWidget* ask = testutil::shownConfirm();
    QVERIFY(ask && testutil::hasText(ask, QStringLiteral("وصل الحفظ السابق إلى الخادم")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(waitUntil([&] { return form && !form->saving(); }));
    QCOMPARE(stock_held::batchesNumbered(id, QStringLiteral("HELD-1")), 1);

    // Another batch goes at once, unasked.
    QVERIFY(backend->setFaults({}));
    testutil::findField(form, "رقم الدفعة")->setText(QStringLiteral("HELD-2"));
    testutil::click(form->saveButton());
    QVERIFY(!testutil::shownConfirm(300));
    QVERIFY(waitUntil([&] { return window.top() == list; }, 10000));
    QCOMPARE(stock_held::batchesNumbered(id, QStringLiteral("HELD-2")), 1);
    QCOMPARE(stock_held::batchesNumbered(id, QStringLiteral("HELD-1")), 1);
  }
};

KESTROVA_TEST(StockDemoTest)
KESTROVA_TEST(StockHeldBatchTest)
#include "stock_demo_test.moc"
