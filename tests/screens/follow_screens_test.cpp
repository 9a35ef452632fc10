// A write held by the server past the client's time-out, stored late and decided by the app's own
// read at its bound: every open screen that shows the record it set, a list of them or figures
// made of them reads again by itself, once, and shows what the server holds. The writes are sent
// from their real screens in a window of their own; the screens that follow stand in others.

#include "core/api_client.h"
#include "core/collections.h"
#include "core/invoice_record.h"
#include "features/customers/customer_details_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customers_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/drivers/driver_details_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/orders_list_model.h"
#include "features/orders/orders_screen.h"
#include "features/parties/party_record.h"
#include "features/parties/store_parties_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "features/pos/pos_sales_index_screen.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/purchasing/pos_purchases_list_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/sale_report_screen.h"
#include "features/shared/pos_details_screen.h"
#include "features/stock/stock_details_screen.h"
#include "support/cards.h"
#include "support/demo_backend_test.h"
#include "support/fake_barcode_scanner.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/fields.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <vector>

using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace follow_screens {

constexpr int kClientMs = 2000;
// How long one read may take on a loaded machine.
constexpr int kReadMs = 8000;

// A screen that shows what the write sets: the requests of its own read (of which `others` are
// made by the memory's own read at the bound and by the screen that sent the write, where they read
// the same), and whether it shows what the server holds now.
struct Follower {
  QString name;
  QRegularExpression reads;
  std::function<bool()> showsServer;
  int others = 0;
};

// A write sent from its own screen and held by the server until the test stores it.
struct Write {
  QString fault;
  std::function<bool()> send;     // presses what sends it; true once its outcome is unknown
  std::function<bool()> decided;  // a read has decided it
};

// What one row builds: the write's screen and the screens that follow, each in a window of its
// own, and the faults, held writes and the scanner ended with it.
struct Scene {
  DemoBackend& backend;
  std::vector<std::unique_ptr<Navigator>> windows;
  QList<Follower> followers;
  Write write;
  explicit Scene(DemoBackend& b) : backend(b) { FakeBarcodeScanner::install(); }
  ~Scene() {
    backend.endFaults();
    ApiClient::setTimeouts(0);
    FakeBarcodeScanner::uninstall();
  }
  Navigator& window() {
    windows.push_back(std::make_unique<Navigator>());
    windows.back()->setLayoutDirection(Qt::RightToLeft);
    return *windows.back();
  }
  template <typename Screen>
  Screen* show(Screen* screen, QSize size = {1280, 860}) {
    return testutil::showPage(window(), size, screen);
  }
  void follow(QString name, const QString& reads, std::function<bool()> showsServer, int others = 0) {
    followers.append({std::move(name), QRegularExpression(reads), std::move(showsServer), others});
  }
};

QString exactly(const QString& request) { return QStringLiteral("^") + QRegularExpression::escape(request) + QStringLiteral("$"); }
QString anyQuery(const QString& request) {
  return QStringLiteral("^") + QRegularExpression::escape(request) + QStringLiteral("(\\?.*)?$");
}

// ----- a counter sale ------------------------------------------------------------------------------

bool counterSale(Scene& s) {
  Navigator& till = s.window();
  testutil::showPage(till, {1280, 820}, new QWidget);
  auto* counter = new PosSaleScreen;
  till.pushPage(counter);
  if (!waitUntil([&] { return !counter->state().loading && counter->state().invoiceNo; }, 10000)) return false;
  // One unit of a product without batches, paid in full.
  const PosSaleState& state = counter->state();
  std::optional<qint64> product;
  for (int row = 0; row < int(state.shown.size()) && !product; ++row) {
    const SaleProductRow p = state.shownProduct(row);
    if (!p.id || *p.id % 3 != 0 || p.stock < 5) continue;
    counter->_changeQtyForProductCard(row, +1);
    product = p.id;
  }
  if (!product || !waitUntil([&] { return state.cart.lineCount() == 1; })) return false;
  click(findButton(&till, "دفع كامل المبلغ"));
  const QString number = *state.invoiceNo;
  const qint64 earlier = kit::idOf(testutil::serverRows(collections::posSales()).front()).value_or(0);

  auto* sales = s.show(new PosSalesIndexScreen);
  s.follow(QStringLiteral("the counter's sales list"), exactly(QStringLiteral("GET /v1/store/pos/sales?page=1")), [sales, number] {
    return !sales->loading() && sales->model()->saleCount() > 0 &&
           json::text(json::at(sales->model()->rows()[0], "invoiceNumber")) == number;
  });
  auto* details = s.show(new PosDetailsScreen(earlier));
  s.follow(QStringLiteral("an earlier sale's details"), exactly(QStringLiteral("GET /v1/store/pos/sales/%1").arg(earlier)),
           [details] { return !details->loading(); });
  auto* dashboard = s.show(new DashboardScreen);
  s.follow(QStringLiteral("the dashboard"), exactly(QStringLiteral("GET /v1/store-dashboard")),
           [dashboard] { return !dashboard->statsLoading(); });
  const QString stockPath = collections::stocks() + QStringLiteral("/%1").arg(*product);
  auto* stock = s.show(new StockDetailsScreen(*product));
  s.follow(QStringLiteral("the product's stock"), exactly(QStringLiteral("GET ") + stockPath), [stock, stockPath] {
    return !stock->loading() && stock->product().totalRow() == json::text(json::at(testutil::serverData(stockPath), "total_stock"));
  });
  auto* report = s.show(new SaleReportScreen);
  s.follow(QStringLiteral("the sale report"), anyQuery(QStringLiteral("GET /v1/store/sale-reports")), [report] {
    const Json server = testutil::serverAnswer(QStringLiteral("/v1/store/sale-reports"));
    return !report->frame()->list()->loading() && report->totalSale() == invoicetext::valueText(json::at(server, "total_sale"));
  });

  s.write.fault = QStringLiteral("POST /v1/store/pos/sales hold");
  s.write.send = [&till, counter] {
    click(findButton(&till, "حفظ الفاتورة"));
    EntrySession* session = entrySessionOf(counter);
    return waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000);
  };
  s.write.decided = [] { return !kit::unknownCreateIn(collections::posSales()); };
  return true;
}

// ----- a purchase ----------------------------------------------------------------------------------

bool purchase(Scene& s) {
  Navigator& till = s.window();
  auto* list = testutil::showPage(till, {1280, 860}, new PosPurchasesListScreen);
  if (!waitUntil([&] { return !list->loading() && !list->rows().empty(); }, 10000)) return false;
  const qint64 earlier = kit::idOf(list->rows()[0]).value_or(0);
  click(findButton(&till, "فاتورة جديدة"));
  PosPurchaseCreateScreen* entry = nullptr;
  if (!waitUntil([&] { return (entry = qobject_cast<PosPurchaseCreateScreen*>(till.top())) && !entry->state().loading; }) ||
      entry->state().config.products.size() < 7 || !entry->state().supplierId)
    return false;
  click(findButton(&till, "Scan Barcode"));
  if (!waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); })) return false;
  FakeBarcodeScanner::last()->captureText(entry->state().config.products[6].code);
  if (!waitUntil([&] { return entry->state().cart.lineCount() == 1; })) return false;
  entry->paidField()->setText(QStringLiteral("0"));  // all of it owed to the supplier
  const qint64 supplier = *entry->state().supplierId;
  const QString duePath = collections::dues() + QStringLiteral("/%1").arg(supplier);
  const auto serverDue = [duePath] { return party::balance(json::at(json::at(testutil::serverData(duePath), "party"), "due")); };
  QString name;
  for (const Json& row : testutil::serverRows(collections::parties(), {{QStringLiteral("type"), QStringLiteral("Supplier")}}))
    if (kit::idOf(row) == supplier) name = json::text(json::at(row, "name"));
  if (name.isEmpty()) return false;

  auto* parties = s.show(new StorePartiesScreen);
  parties->_setKind(party::kSupplier);
  parties->searchField()->setText(name);
  s.follow(QStringLiteral("the parties list"), anyQuery(QStringLiteral("GET /v1/store/parties")), [parties, supplier, serverDue] {
    if (parties->loading()) return false;
    const std::optional<Json> row = kit::rowWithId(parties->rows(), supplier);
    return row && party::balance(json::at(*row, "due")) == serverDue();
  });
  auto* dues = s.show(new DueDetailsScreen(supplier, name));
  s.follow(QStringLiteral("the supplier's dues"), exactly(QStringLiteral("GET ") + duePath), [dues, serverDue] {
    return !dues->loading() && dues->party() && party::balance(json::at(*dues->party(), "due")) == serverDue();
  });
  auto* details = s.show(new PosPurchaseDetailsScreen(earlier));
  s.follow(QStringLiteral("an earlier purchase's details"), exactly(QStringLiteral("GET /v1/store/pos/purchases/%1").arg(earlier)),
           [details] { return !details->loading(); });

  s.write.fault = QStringLiteral("POST /v1/store/pos/purchases hold");
  s.write.send = [entry] {
    entry->saveButton()->click();
    return waitUntil([&] { return entrySessionOf(entry)->outcomeUnknown() && !entrySessionOf(entry)->saving(); }, 10000);
  };
  s.write.decided = [] { return !kit::unknownCreateIn(collections::posPurchases()); };
  return true;
}

// ----- an order's status ---------------------------------------------------------------------------

bool orderStatus(Scene& s) {
  const Json first = testutil::serverRows(collections::orders()).front();
  const qint64 id = kit::idOf(first).value_or(0);
  const QString was = json::text(json::at(first, "status"));
  const QString wanted = was == QLatin1String("canceled") ? QStringLiteral("pending") : QStringLiteral("canceled");
  auto* orders = s.show(new OrdersScreen);
  s.follow(QStringLiteral("the orders list"), exactly(QStringLiteral("GET /v1/store/orders/%1").arg(id)), [orders, id, wanted] {
    if (orders->loading()) return false;
    const std::optional<Json> row = kit::rowWithId(orders->model()->records(), id);
    return row && json::text(json::at(*row, "status")) == wanted;
  }, 2);  // the order read alone by the memory at the bound, and by the details that sent it
  const Json driver = testutil::serverRows(collections::drivers()).front();
  auto* drivers = s.show(new DriverDetailsScreen(driver));
  s.follow(QStringLiteral("a driver's orders"), exactly(QStringLiteral("GET /v1/store/drivers/%1/orders").arg(kit::idOf(driver).value_or(0))),
           [drivers] { return !drivers->loading(); });

  auto* details = s.show(new OrderDetailsScreen(id));
  if (!waitUntil([details] { return !details->loading() && details->order(); }, 10000)) return false;
  s.write.fault = QStringLiteral("POST /v1/store/orders/%1/status hold").arg(id);
  const QString key = kit::recordKey(collections::orders(), id, QStringLiteral("status"));
  s.write.send = [details, wanted, key] {
    details->_saveStatus(wanted);
    return waitUntil([&] { return kit::unknownAt(key); }, 10000);
  };
  s.write.decided = [key] { return !kit::unknownAt(key); };
  return true;
}

// ----- a customer's edit ---------------------------------------------------------------------------

bool customerEdit(Scene& s) {
  const qint64 id = 35;
  const QString city = QStringLiteral("الزبير %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
  Json row;
  for (const Json& c : testutil::serverRows(collections::customers()))
    if (kit::idOf(c) == id) row = c;
  if (!row.is_object()) return false;
  auto* details = s.show(new CustomerDetailsScreen(row));
  // The customer is read by a search by its name, as the memory reads it at the bound.
  s.follow(QStringLiteral("the customer's details"), exactly(QStringLiteral("GET /v1/store/customers?q=") + json::text(json::at(row, "name"))),
           [details, city] { return json::text(json::at(json::at(details->customer(), "shipping_address"), "city")) == city; }, 1);

  auto* list = s.show(new CustomersScreen);
  if (!waitUntil([&] { return !list->loading() && !list->rows().empty(); }, 10000)) return false;
  click(testutil::cardButton(list, json::text(json::at(row, "name")), "editButton"));
  QPointer<CustomerForm> form = testutil::shownOne<CustomerForm>();
  if (!form || !waitUntil([&] { return form->loaded(); }, 10000)) return false;
  form->field(QStringLiteral("المدينة"))->setText(city);
  s.write.fault = QStringLiteral("PUT /v1/store/customers/%1 hold").arg(id);
  s.write.send = [form] {
    click(form->saveButton());
    return waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 10000);
  };
  s.write.decided = [id] { return !kit::unknownRow(collections::customers(), id); };
  return true;
}

}  // namespace follow_screens

class FollowScreensTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void oneDecisionOneReadPerScreen_data() {
    QTest::addColumn<int>("write");
    QTest::newRow("a counter sale") << 0;
    QTest::newRow("a purchase") << 1;
    QTest::newRow("an order's status") << 2;
    QTest::newRow("a customer's edit") << 3;
  }
  void oneDecisionOneReadPerScreen() {
    using namespace follow_screens;
    QFETCH(int, write);
    Scene s(*backend);
    const std::function<bool(Scene&)> build[] = {counterSale, purchase, orderStatus, customerEdit};
    QVERIFY2(build[write](s), "the screens did not open as the row needs");
    QVERIFY(testutil::answersHandled(15000));

    QVERIFY(backend->setFaults({s.write.fault}));
    ApiClient::setTimeouts(kClientMs);
    QVERIFY2(s.write.send(), "the write did not end unknown");
    QVERIFY(testutil::answersHandled());
    QVERIFY(backend->clearRequests());
    QVERIFY2(backend->storeTheHeldWrite(), "the write did not reach the server once");
    QVERIFY2(waitUntil(s.write.decided, kit::landingBoundMs() + kReadMs), "no read decided the write");

    // Each screen reads (the test's own reads of the server come after the count).
    std::optional<QStringList> requests;
    const auto readsOf = [&](const Follower& f) { return requests ? requests->filter(f.reads).size() - f.others : 0; };
    for (const Follower& f : s.followers)
      QVERIFY2(waitUntil([&] { return (requests = backend->requests()) && readsOf(f) >= 1; }, kReadMs), qPrintable(f.name + QStringLiteral(" read nothing")));
    QVERIFY(testutil::answersHandled());
    requests = backend->requests();
    QVERIFY(requests);
    for (const Follower& f : s.followers)
      QVERIFY2(readsOf(f) == 1, qPrintable(f.name + QStringLiteral(" read %1 times: ").arg(readsOf(f)) + requests->join(QStringLiteral(", "))));
    for (const Follower& f : s.followers)
      QVERIFY2(waitUntil(f.showsServer), qPrintable(f.name + QStringLiteral(" does not show what the server holds")));
  }
};

KESTROVA_TEST(FollowScreensTest)
#include "follow_screens_test.moc"
