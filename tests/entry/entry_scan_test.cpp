// A desk scanner types the capitals and signs of a code with Shift. At a scanner's pace its burst
// is one scan: on the counter wherever the keyboard is, and on the scan page of each entry. The
// product goes into the cart once, the closing Enter presses nothing, and nothing the burst typed
// stays in a field.

#include "core/json.h"
#include "delivery/delivery_test_util.h"
#include "features/orders/create_order_screen.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "pos/pos_fixture.h"
#include "purchasing/purchase_fixture.h"
#include "support/fake_barcode_scanner.h"
#include "support/scanner_keys.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <memory>

using testutil::waitUntil;

namespace entryscan {

// Capitals, digits and every sign a label's code may carry; a lower-case letter for contrast.
const QStringList kCodes{QStringLiteral("SKU7Q2B"), QStringLiteral("AB-12/X.5"), QStringLiteral("$%+9Zq")};

// A product row for each code, in the keys all three entries read.
Json codedProducts() {
  Json rows = Json::array();
  for (int i = 0; i < int(kCodes.size()); ++i)
    rows.push_back(Json{{"id", 501 + i}, {"productName", "صنف " + std::to_string(i + 1)}, {"productCode", kCodes[i].toStdString()},
                        {"productSalePrice", 10 + i}, {"productWholeSalePrice", 9}, {"productDealerPrice", 8},
                        {"productPurchasePrice", 6}, {"productStock", 20}});
  return rows;
}

QList<int> productIds(const std::vector<Json>& lines) {
  QList<int> ids;
  for (const Json& line : lines) ids << int(lenient::number(json::at(line, "product_id")));
  return ids;
}

struct ScanRig {
  virtual ~ScanRig() = default;
  // Shown and loaded with the coded products.
  virtual bool open() = 0;
  virtual QWidget* root() = 0;
  // The button that opens the entry's scan page.
  virtual QAbstractButton* scanButton() = 0;
  virtual QList<int> cart() = 0;
};

// The counter sale; each product has one batch, so a scan puts it straight into the cart.
struct CounterRig final : ScanRig {
  posfixture::Fixture f;
  CounterRig() {
    Json config = posfixture::saleConfig();
    config["products"] = codedProducts();
    f.configAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", config}});
    f.stocksAnswer = [](int id) {
      const Json batch = {{"id", id * 10}, {"batch_no", "B"}, {"productStock", 5}, {"productSalePrice", 10},
                          {"productWholeSalePrice", 9}, {"productDealerPrice", 8}, {"productPurchasePrice", 6}};
      return ScriptedAnswer::json(Json{{"status", true}, {"data", {{"stocks", Json::array({batch})}}}});
    };
  }
  bool open() override { return f.loaded() && f.screen->state().config.products.size() == size_t(kCodes.size()); }
  QWidget* root() override { return f.root(); }
  QAbstractButton* scanButton() override { return f.screen->findChild<QToolButton*>(QStringLiteral("Scan Barcode")); }
  QList<int> cart() override { return productIds(f.screen->state().cart.lines()); }
};

struct OrderRig final : ScanRig {
  std::unique_ptr<TestServer> served = testutil::freshServer();
  delivery_test::Window w{1300, 900};
  QPointer<CreateOrderScreen> s;
  OrderRig() { FakeBarcodeScanner::install(); }
  ~OrderRig() override { FakeBarcodeScanner::uninstall(); }
  bool open() override {
    const Json config = {{"customers", Json::array()}, {"payment_methods", Json::array()}, {"shipping_companies", Json::array()},
                         {"drivers", Json::array()}, {"categories", Json::array()}, {"brands", Json::array()},
                         {"products", codedProducts()}};
    served->onJson("GET", "/v1/store/admincheckout", Json{{"status", true}, {"data", config}});
    s = w.open(new CreateOrderScreen);
    return waitUntil([&] { return s && !s->state().loading; }) && s->state().config.products.size() == size_t(kCodes.size());
  }
  QWidget* root() override { return &w.widget; }
  QAbstractButton* scanButton() override { return s->findChild<QToolButton*>(QStringLiteral("productsScan")); }
  QList<int> cart() override { return productIds(s->state().cart.lines()); }
};

struct PurchaseRig final : ScanRig {
  purchasefixture::Fixture f;
  QPointer<PosPurchaseCreateScreen> s;
  bool open() override {
    Json config = purchasefixture::config();
    config["products"] = codedProducts();
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/pos/purchases/config", testutil::envelopeOf(config));
    s = new PosPurchaseCreateScreen;
    f.window->pushPage(s);
    return waitUntil([&] { return s && !s->state().loading; }) && s->state().config.products.size() == size_t(kCodes.size());
  }
  QWidget* root() override { return f.root(); }
  QAbstractButton* scanButton() override { return testutil::findButton(s, QStringLiteral("Scan Barcode")); }
  QList<int> cart() override { return productIds(s->state().cart.lines()); }
};

std::unique_ptr<ScanRig> rigFor(const QString& entry) {
  if (entry == QLatin1String("order")) return std::make_unique<OrderRig>();
  if (entry == QLatin1String("purchase")) return std::make_unique<PurchaseRig>();
  return std::make_unique<CounterRig>();
}

bool noticed(const QString& text) { return testutil::toastTexts().contains(text); }

// The text of every field under `root`.
QStringList fieldTexts(QWidget* root) {
  QStringList texts;
  for (QLineEdit* e : root->findChildren<QLineEdit*>()) texts << e->objectName() + ": " + e->text();
  for (QPlainTextEdit* e : root->findChildren<QPlainTextEdit*>()) texts << e->objectName() + ": " + e->toPlainText();
  return texts;
}

}  // namespace entryscan

class EntryScanTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Where the burst goes: typed at the counter (into its search field, which filters the grid,
  // or into the sale's note), or into the scan page an entry opened.
  void burstIsOneScan_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("into");
    QTest::addColumn<int>("msPerKey");
    const QList<std::pair<const char*, const char*>> places{
        {"counter", "search"}, {"counter", "note"}, {"counter", "page"}, {"order", "page"}, {"purchase", "page"}};
    for (const auto& [entry, into] : places)
      for (int ms : {5, 40})
        QTest::addRow("%s %s, %d ms a key", entry, into, ms) << QString::fromUtf8(entry) << QString::fromUtf8(into) << ms;
  }
  void burstIsOneScan() {
    QFETCH(QString, entry);
    QFETCH(QString, into);
    QFETCH(int, msPerKey);
    std::unique_ptr<entryscan::ScanRig> rig = entryscan::rigFor(entry);
    QVERIFY(rig->open());
    QWidget* window = rig->root()->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // What the user typed before the scan, which must stay as it was.
    if (into == QLatin1String("search")) {
      QLineEdit* search = testutil::findField(rig->root(), QStringLiteral("ابحث عن منتج بالاسم أو الكود..."));
      search->insert(QStringLiteral("صنف"));
      search->setFocus();
    } else if (into == QLatin1String("note")) {
      auto* note = rig->root()->findChild<QPlainTextEdit*>();
      note->setPlainText(QStringLiteral("اتصل عند الباب"));
      note->setFocus();
    }
    QVERIFY(waitUntil([] { return QApplication::focusWidget(); }));
    const QStringList typed = entryscan::fieldTexts(rig->root());
    // An Enter that reached a field.
    int entered = 0;
    QObject counting;
    for (QLineEdit* e : rig->root()->findChildren<QLineEdit*>())
      connect(e, &QLineEdit::returnPressed, &counting, [&entered] { ++entered; });

    QList<int> expected;
    for (int i = 0; i < int(entryscan::kCodes.size()); ++i) {
      const QString& code = entryscan::kCodes[i];
      testutil::clearToasts();
      if (into == QLatin1String("page")) {
        testutil::click(rig->scanButton());
        QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
      }
      testutil::scannerTypes(code, msPerKey);
      expected << 501 + i;
      QVERIFY2(waitUntil([&] { return rig->cart() == expected; }), qPrintable(code));
      QVERIFY2(waitUntil([] { return entryscan::noticed(QStringLiteral("تم إضافة المنتج بواسطة الباركود")); }), qPrintable(code));
      QVERIFY(!entryscan::noticed(QStringLiteral("لم يتم العثور على منتج بهذا الباركود")));
      QVERIFY(waitUntil([] { return FakeBarcodeScanner::liveCount() == 0; }));  // the page closed
      QCOMPARE(entryscan::fieldTexts(rig->root()), typed);
    }
    QCOMPARE(entered, 0);
    QVERIFY(testutil::answersHandled());
    QCOMPARE(rig->cart(), expected);
  }
};

KESTROVA_TEST(EntryScanTest)
#include "entry_scan_test.moc"
