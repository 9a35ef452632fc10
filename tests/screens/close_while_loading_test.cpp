// Every screen is closed while its first answers are still out, then the answers arrive: the
// screens the shell opens by key, and the screens other screens push with an id or a record. A
// screen that touches itself after the close is a use-after-free, which the sanitizer build
// reports (the test program then aborts naming the screen it was on). A closed screen that acts on
// an answer through what outlives it (a notice or a dialog in the window, a page pushed, a request
// sent) fails the row that closed it.

#include "core/api_client.h"
#include "features/chat/customer_chat_screen.h"
#include "features/customers/customer_details_screen.h"
#include "features/drivers/driver_details_screen.h"
#include "features/dues/collect_due_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/dues/edit_collect_screen.h"
#include "features/finance/categories_screens.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/wallets_screens.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/orders/assign_driver_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/order_print_screen.h"
#include "features/pos/pos_print_screen.h"
#include "features/products/product_form_screen.h"
#include "features/products/product_poster_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/reports/invoice_print_web_view.h"
#include "features/shared/pos_details_screen.h"
#include "features/shell/shell_registry.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/racks_screen.h"
#include "features/stock/shelves_screen.h"
#include "features/stock/stock_details_screen.h"
#include "features/stock/warehouses_screen.h"
#include "features/store/branch_form_screen.h"
#include "features/store/payment_type_form_screen.h"
#include "features/store/vat_form_screen.h"
#include "platform/web_page.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <QTest>
#include <functional>
#include <memory>

namespace {
using Build = std::function<QWidget*()>;

// What every held request of a screen is answered with when it succeeds: the shape the screen
// reads, so the success path after the close runs too. The store profile rides along for the
// print screens.
enum class Shape { List, Object };
Json successAnswer(Shape shape) {
  const Json record{{"id", 2}, {"name", "سجل"}, {"party", Json{{"id", 7}, {"name", "طرف"}}}};
  const Json data = shape == Shape::Object ? record : Json::array();
  return Json{{"status", true}, {"message", "ok"}, {"data", data}, {"business", Json{{"name", "متجر"}}}};
}

struct WithArguments {
  QString name;
  Build build;
  Shape shape = Shape::Object;
};

// The screens that are opened with an id or a record, each with a fixture.
const QList<WithArguments>& screensWithArguments() {
  static const QList<WithArguments> screens = [] {
    const Json customer{{"id", 5}, {"name", "عميل"}, {"phone", "07701234567"}, {"user_id", 9}};
    const Json driver{{"id", 3}, {"name", "سائق"}, {"phone", "07700000000"}};
    const Json party{{"id", 7}, {"name", "طرف"}, {"phone", "0770"}, {"due", 1500}};
    const Json invoices = Json::array({Json{{"invoiceNumber", "INV-1"}, {"dueAmount", 1500}}});
    const Json paymentTypes = Json::array({Json{{"id", 1}, {"name", "نقدي"}}});
    const Json collection{{"id", 4}, {"payDueAmount", 100}, {"payment_type_id", 1}, {"paymentDate", "2024-05-01"}};
    const Json product{{"id", 2}, {"productName", "منتج"}, {"productSalePrice", 1000}};
    const Json vat{{"id", 2}, {"name", "ضريبة"}, {"rate", 15}, {"status", 1}};
    const Json paymentType{{"id", 2}, {"name", "نقدي"}, {"status", 1}};
    const Shape list = Shape::List;
    return QList<WithArguments>{
        {"sale details", [] { return new PosDetailsScreen(11); }},
        {"sale print", [] { return new PosPrintScreen(11); }},
        {"purchase details", [] { return new PosPurchaseDetailsScreen(12); }},
        {"order details", [] { return new OrderDetailsScreen(13); }},
        {"order print", [] { return new OrderPrintScreen(13); }},
        {"assign driver", [] { return new AssignDriverScreen(13); }},
        {"instalment invoice details", [] { return new InstallmentInvoiceDetailsScreen(14); }},
        {"one instalment", [] { return new InstallmentDetailsScreen(15); }},
        {"stock details", [] { return new StockDetailsScreen(2); }},
        {"add stock batch", [] { return new AddStockBatchScreen(2); }},
        {"driver details", [driver] { return new DriverDetailsScreen(driver); }, list},
        {"due details", [] { return new DueDetailsScreen(7, QStringLiteral("طرف")); }},
        {"due statement print", [] { return new DueStatementPrintScreen(7); }},
        {"collect due", [=] { return new CollectDueScreen(party, invoices, paymentTypes); }},
        {"edit collection", [=] { return new EditCollectScreen(7, collection, paymentTypes); }},
        {"customer details", [customer] { return new CustomerDetailsScreen(customer); }},
        {"wallet movements", [] { return new UserTransactionsScreen(6, QStringLiteral("مستخدم")); }, list},
        {"product poster", [product] { return new ProductPosterScreen(product); }},
        {"racks of a warehouse", [] { return new RacksScreen(2); }, list},
        {"shelves of a warehouse", [] { return new ShelvesScreen(2); }, list},
        {"warehouse form, edit", [] { return new WarehouseFormScreen(2); }, list},
        {"rack form, edit", [] { return new RackFormScreen(2, 2); }, list},
        {"shelf form, edit", [] { return new ShelfFormScreen(2, 2, Json::array({1})); }, list},
        {"branch form, edit", [] { return new BranchFormScreen(2); }, list},
        {"expense form, edit", [] { return new ExpenseFormScreen(2); }},
        {"income form, edit", [] { return new IncomeFormScreen(2); }},
        {"expense category form, edit", [] { return new ExpenseCategoryFormScreen(2); }},
        {"income category form, edit", [] { return new IncomeCategoryFormScreen(2); }},
        {"product form, edit", [] { return new ProductFormScreen(2); }},
        {"VAT form, edit", [vat] { return new VatFormScreen(vat); }, list},
        {"payment type form, edit", [paymentType] { return new PaymentTypeFormScreen(paymentType); }},
        {"chat conversation", [customer] { return new CustomerChatScreen(customer, 21); }, list},
        // The page's own link, on a port nothing answers; the engine is kept out of this program
        // (its own test program runs it), so this closes the page as the app shows it without one.
        {"web receipt page", [] {
           webpage::setRunningAsRootForTests(true);
           return new InvoicePrintWebView(QStringLiteral("http://127.0.0.1:9/print/dues/7"));
         }},
    };
  }();
  return screens;
}
}  // namespace

class CloseWhileLoadingTest : public QObject {
  Q_OBJECT

  static void addRows(const QStringList& names) {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("succeeds");
    for (const QString& name : names) {
      QTest::newRow(qPrintable(name + QStringLiteral(" answered"))) << name << true;
      QTest::newRow(qPrintable(name + QStringLiteral(" refused"))) << name << false;
    }
  }

  // Opens the screen with every request held, closes it, checks it is gone, then lets the
  // answers in.
  static void closeWhileLoading(const Build& build, bool succeeds, Shape shape) {
    TestServer server;
    testutil::resetApp(&server);
    server.holdAll(true);
    auto window = std::make_unique<Navigator>();
    window->resize(1100, 760);
    QPointer<QWidget> screen = build();
    QVERIFY(screen);
    window->replaceAll(screen);
    window->QWidget::show();
    // Let the screen ask for what it needs: every screen but those given all they show holds a
    // request by now, so none passes for want of a request out when it closes.
    static const QStringList loadsNothing{QStringLiteral("print_settings"), QStringLiteral("collect due"),
                                          QStringLiteral("customer details"),
                                          QStringLiteral("product poster"), QStringLiteral("payment type form, edit"),
                                          QStringLiteral("web receipt page")};
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const bool quiet = std::any_of(loadsNothing.cbegin(), loadsNothing.cend(),
                                   [&](const QString& name) { return tag.startsWith(name + QLatin1Char(' ')); });
    const bool asked = testutil::waitUntil([&] { return server.deferredCount() > 0; }, quiet ? 300 : 10000);
    QVERIFY2(asked || quiet, "the screen asked for nothing before it closed");
    QVERIFY2(!(asked && quiet), "a screen listed as loading nothing asked for something: take it off the list");
    testutil::pause(50);  // what the screen sends right after its first request goes too
    auto* placeholder = new QWidget;
    window->replaceAll(placeholder);
    // The closed screen is deleted before any of its answers arrives.
    QVERIFY2(testutil::waitUntil([&] { return screen.isNull(); }, 10000), "the closed screen is still alive");
    const qsizetype sent = server.requests().size();
    const QStringList notices = testutil::toastTexts();
    const ScriptedAnswer answer = succeeds ? ScriptedAnswer::json(successAnswer(shape))
                                           : ScriptedAnswer::json(Json{{"status", false}, {"message", "refused"}}, 500);
    server.releaseAll(answer);
    server.holdAll(false);
    // Every answer reaches the app and is handled within this row, with whatever it sets off.
    QVERIFY2(testutil::answersHandled(server, 10000), "the answers were not all handled");
    // Nothing acted on them: no request, no notice, no dialog, the window still on its new page.
    QStringList after;
    for (const RecordedRequest& r : server.requests().mid(sent)) after << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    QCOMPARE(after, QStringList());
    QCOMPARE(testutil::toastTexts(), notices);
    for (QWidget* top : QApplication::topLevelWidgets())
      QVERIFY2(top == window.get() || !top->isVisible(), qPrintable(QStringLiteral("a window opened: %1").arg(top->metaObject()->className())));
    QCOMPARE(window->depth(), 1);
    QCOMPARE(window->top(), placeholder);
  }

 private Q_SLOTS:
  void everyRegisteredScreen_data() {
    const QStringList keys = ShellRegistry::keys();
    QVERIFY(keys.size() > 10);
    addRows(keys);
  }
  void everyRegisteredScreen() {
    QFETCH(QString, name);
    QFETCH(bool, succeeds);
    closeWhileLoading([name] { return ShellRegistry::build(name); }, succeeds, Shape::List);
  }

  void everyScreenOpenedWithARecord_data() {
    QStringList names;
    for (const WithArguments& screen : screensWithArguments()) names << screen.name;
    addRows(names);
  }
  void everyScreenOpenedWithARecord() {
    QFETCH(QString, name);
    QFETCH(bool, succeeds);
    for (const WithArguments& screen : screensWithArguments())
      if (screen.name == name) closeWhileLoading(screen.build, succeeds, screen.shape);
  }
  void cleanup() { webpage::setRunningAsRootForTests(std::nullopt); }
};

KESTROVA_TEST(CloseWhileLoadingTest)
#include "close_while_loading_test.moc"
