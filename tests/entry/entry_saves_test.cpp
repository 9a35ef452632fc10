// The four entries (counter sale, purchase, instalment invoice, delivery order) around a save,
// one table over all of them: amounts that cannot go are marked and nothing is sent, the cart is
// held while the save is out, and a save whose answer never came is looked up by its number (or
// its customer) before it goes again: found, it is saved; while it may still arrive nothing goes;
// once a read past its bound did not find it, it goes again as it went, with no question.

#include "core/api_client.h"
#include "core/entry/entry_cart.h"
#include "core/entry/entry_totals.h"
#include "delivery/delivery_test_util.h"
#include "features/instalments/create_installment_invoice_screen.h"
#include "features/orders/create_order_screen.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "instalments/instalment_fixture.h"
#include "pos/pos_fixture.h"
#include "purchasing/purchase_fixture.h"
#include "support/held_save.h"
#include "support/test_main.h"
#include "ui/bidi_text.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/fields.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

using testutil::waitUntil;

namespace entrysaves {

ScriptedAnswer hanging() {
  ScriptedAnswer a;
  a.hang = true;
  return a;
}

void typeInto(QLineEdit* e, const QString& text) {
  e->selectAll();
  e->insert(text);  // as an input method delivers it (Arabic digits included)
}

// The reason marked under an amount field, "" when none.
QString markOf(QLineEdit* e) {
  for (QWidget* w = e; w; w = w->parentWidget())
    if (auto* field = qobject_cast<NumberField*>(w)) return field->error();
  return QStringLiteral("<no field>");
}

bool toastShown(const QString& text) { return testutil::toastTexts().contains(text); }
// Whether the held save's note on `screen` says what `said` recognises.
bool noteSaid(QWidget* screen, const std::function<bool(const QString&)>& said) {
  auto* note = screen ? screen->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote")) : nullptr;
  return note && note->isVisible() && said(note->text());
}

// One amount typed, and the mark it leaves when that is checked.
struct Typing {
  QLineEdit* field;
  QString text;
  std::optional<QString> mark;
};

// One entry as the save tests drive it. Hooks that check something return early on a failed
// check; the test looks at QTest::currentTestFailed() after them.
struct Rig {
  virtual ~Rig() = default;
  QString path;          // where the save goes
  QString listPath;      // where a lookup searches (by default `path`)
  QString number;        // what a lookup searches for; none: there is nothing to look up
  QString timeoutToast;  // the notice of a save that got no answer

  virtual TestServer& server() = 0;
  virtual QWidget* screen() = 0;
  // Loaded with one product in the cart (a unit of it) and amounts that may go; the save hangs.
  virtual bool open() = 0;
  virtual void save() = 0;
  virtual bool saving() = 0;
  virtual int lines() = 0;
  virtual double firstQty() = 0;
  // Tries to add a product, raise or lower a line, remove it or clear the cart.
  virtual void changeCart() = 0;
  virtual QLineEdit* amountField() = 0;  // off while the save is out
  virtual QAbstractButton* cancelButton() { return nullptr; }

  // Amounts the entry refuses, then the same corrected, and what the corrected ones send.
  virtual void beforeAmounts() {}
  virtual QList<Typing> refused() = 0;
  virtual QList<Typing> corrected() = 0;
  virtual void afterCorrected() {}
  virtual QList<std::pair<const char*, QByteArray>> sent() = 0;
  virtual QStringList notSent() { return {}; }
  // Answers the held save; whether the entry then shows it saved and starts over.
  virtual bool release() = 0;

  // Scripts the server for the press after an unknown outcome: the lookup finds the saved one
  // when `stored`, and a save sent again succeeds.
  virtual void answerLater(bool stored) = 0;
  virtual bool savedShown() = 0;
  virtual void afterSaved(bool stored) = 0;
  // After a declined question, on going on editing: what was typed can be edited again.
  virtual bool editable() = 0;
  // How the screen shows the invoice number `n`.
  virtual QString numberShown(const QString& n) { return n; }
};

// The counter sale.
struct SaleRig final : Rig {
  posfixture::Fixture f;
  SaleRig() {
    path = QStringLiteral("/v1/store/pos/sales");
    number = QStringLiteral("INV-0042");
    timeoutToast = QStringLiteral("حدث خطأ أثناء الحفظ: timeout");
  }
  TestServer& server() override { return f.server; }
  QWidget* screen() override { return f.screen; }
  QLineEdit* field(const char* name) { return testutil::findField(f.root(), QString::fromUtf8(name)); }
  bool open() override {
    if (!f.loaded()) return false;
    f.screen->_changeQtyForProductCard(0, +1);  // a product without batches, 10.00
    if (!waitUntil([&] { return f.screen->state().cart.lineCount() == 1; })) return false;
    typeInto(field("المبلغ المستلم"), "10");
    f.saleAnswer = hanging();
    return true;
  }
  void save() override { testutil::click(testutil::findButton(f.root(), "حفظ الفاتورة")); }
  bool saving() override { return f.screen->state().saving; }
  int lines() override { return f.screen->state().cart.lineCount(); }
  double firstQty() override { return PosCart::lineQty(f.screen->state().cart.lines()[0]); }
  void changeCart() override {
    const int out = ApiClient::requestsInFlight();
    f.screen->_changeQtyForProductCard(1, +1);  // a product with batches: would read its stock
    f.screen->_changeQty(0, -1);
    f.screen->_removeItem(0);
    // Nothing is asked either: once no more is out than before, no stock was read.
    QCoreApplication::processEvents();
    QVERIFY(waitUntil([out] { return ApiClient::requestsInFlight() <= out; }));
    QCOMPARE(f.server.count("GET", "/v1/store/stocks/2"), 0);
  }
  QLineEdit* amountField() override { return field("الخصم"); }
  QAbstractButton* cancelButton() override { return testutil::findButton(f.root(), "إلغاء"); }
  QList<Typing> refused() override {
    return {{field("الخصم"), "-5", "لا يقبل قيمة سالبة"},
            {field("رسوم التوصيل"), "12,5", "رقم غير صحيح"},
            {field("المبلغ المستلم"), "1e+24", "رقم غير صحيح"}};
  }
  QList<Typing> corrected() override {
    return {{field("الخصم"), "٢", ""}, {field("رسوم التوصيل"), "1,000.5", std::nullopt}, {field("المبلغ المستلم"), "1008.5", ""}};
  }
  QList<std::pair<const char*, QByteArray>> sent() override {
    return {{"discountAmount", "2.0"}, {"shipping_charge", "1000.5"}, {"receive_amount", "1008.5"}};
  }
  bool release() override {
    f.server.release(ScriptedAnswer::json(Json{{"status", true}, {"data", {{"sale_id", 9}}}}));
    return waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; });
  }
  void answerLater(bool stored) override {
    f.server.release(ScriptedAnswer::json(Json{{"status", true}, {"data", {{"sale_id", 9}}}}));  // too late
    const Json row = {{"id", 9}, {"invoiceNumber", "INV-0042"}, {"totalAmount", 10}};
    f.server.onJson("GET", path, Json{{"status", true}, {"data", stored ? Json::array({row}) : Json::array()}});
    // The sale alone: its lines and total are the ones sent.
    Json sale = row;
    sale["items"] = Json::array({Json{{"name", "عصير برتقال"}, {"qty", 1}, {"price", 10}, {"total", 10}}});
    testutil::setAnswer(f.server, "GET", path + "/9", Json{{"status", true}, {"data", sale}});
    f.saleAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", {{"sale_id", 10}}}});
  }
  bool savedShown() override { return waitUntil([&] { return f.screen->resultDialog() && f.screen->resultDialog()->isVisible(); }); }
  void afterSaved(bool stored) override {
    // The stored sale is read alone once: by the lookup that found it, whose read the print takes.
    QCOMPARE(f.server.count("GET", "/v1/store/pos/sales/9"), stored ? 1 : 0);
    QCOMPARE(f.server.count("GET", "/v1/store/pos/sales/10"), stored ? 0 : 1);
  }
  bool editable() override { return field("المبلغ المستلم")->isEnabled(); }
};

// The purchase.
struct PurchaseRig final : Rig {
  purchasefixture::Fixture f;
  QPointer<PosPurchaseCreateScreen> s;
  const Json saved = Json::parse(R"({"status": true, "data": {"total": "100.00", "due": "100.00"}})");
  PurchaseRig() {
    path = QStringLiteral("/v1/store/pos/purchases");
    number = QStringLiteral("PUR-0042");
    timeoutToast = isolateText(QStringLiteral("timeout (HTTP: -)"));  // reads left to right in the toast
  }
  TestServer& server() override { return f.server; }
  QWidget* screen() override { return s; }
  bool open() override {
    f.server.on("POST", path, hanging());
    s = new PosPurchaseCreateScreen;
    f.window->pushPage(s);
    if (!waitUntil([&] { return !s->state().loading; })) return false;
    s->_addToCart(s->state().shownProduct(0));  // 100
    return true;
  }
  void save() override {
    s->saveButton()->click();
    QCoreApplication::processEvents();
  }
  bool saving() override { return s->state().saving; }
  int lines() override { return s->state().cart.lineCount(); }
  double firstQty() override { return EntryCart::qty(s->state().cart.lines()[0]); }
  void changeCart() override {
    s->_addToCart(s->state().shownProduct(1));
    s->_changeQty(0, +1);
    s->_clearAll();
  }
  QLineEdit* amountField() override { return s->discountField(); }
  QAbstractButton* cancelButton() override { return s->cancelButton(); }
  void beforeAmounts() override {
    s->discountTypeBox()->setCurrentIndex(1);  // percent
    Q_EMIT s->discountTypeBox()->activated(1);
  }
  QList<Typing> refused() override {
    return {{s->discountField(), "500", "أكبر قيمة مسموحة 100"},
            {s->shippingField(), "-20", "لا يقبل قيمة سالبة"},
            {s->paidField(), "-7", "لا يقبل قيمة سالبة"}};
  }
  QList<Typing> corrected() override {
    return {{s->discountField(), "100", std::nullopt},
            {s->shippingField(), "12,5", "رقم غير صحيح"},  // no number: a comma is no decimal point
            {s->shippingField(), "12.5", std::nullopt},
            {s->paidField(), "", std::nullopt}};
  }
  void afterCorrected() override { QVERIFY(testutil::hasText(f.root(), "الإجمالي المستحق: 12.50")); }
  QList<std::pair<const char*, QByteArray>> sent() override {
    return {{"discountAmount", "100.0"}, {"shipping_charge", "12.5"}, {"receive_amount", "0"}};
  }
  bool release() override {
    f.server.release(ScriptedAnswer::json(saved));
    return waitUntil([&] { return s->resultDialog() && !s->state().saving; });
  }
  void answerLater(bool stored) override {
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/pos/purchases/config", testutil::envelopeOf(purchasefixture::config()));
    const Json row = {{"id", 5}, {"invoiceNumber", "PUR-0042"}, {"totalAmount", "100.00"}, {"dueAmount", "60.00"}};
    f.server.onJson("GET", path, Json{{"status", true}, {"data", stored ? Json::array({row}) : Json::array()}});
    Json purchase = row;
    purchase["items"] = Json::array({Json{{"name", "عصير برتقال"}, {"qty", 1}, {"price", 120}, {"purchase_price", 100}}});
    f.server.onJson("GET", path + "/5", Json{{"status", true}, {"data", purchase}});
    f.server.onJson("POST", path, saved);
  }
  bool savedShown() override { return waitUntil([&] { return s->resultDialog() && s->resultDialog()->isVisible(); }); }
  void afterSaved(bool stored) override {
    QVERIFY(testutil::hasText(s->resultDialog(), stored ? "الباقي: 60.00" : "الباقي: 100.00"));
  }
  bool editable() override { return s->discountField()->isEnabled(); }
};

// The instalment invoice.
struct InstalmentRig final : Rig {
  instalfixture::Fixture f;
  QPointer<CreateInstallmentInvoiceScreen> s;
  InstalmentRig() {
    path = QStringLiteral("/v1/store/installments/invoices");
    number = QStringLiteral("INS-0007");
    timeoutToast = QStringLiteral("خطأ أثناء إنشاء الفاتورة");
  }
  TestServer& server() override { return f.server; }
  QWidget* screen() override { return s; }
  // One iron (15.00) for a registered customer, paid down in full.
  bool open() override {
    f.server.onJson("GET", "/v1/store/installments/config", testutil::envelopeOf(instalfixture::config("INS-0007")));
    f.server.on("POST", path, hanging());
    s = new CreateInstallmentInvoiceScreen;
    f.window->replaceAll(s);
    if (!waitUntil([&] { return !s->state().loading; })) return false;
    s->_addProductToCart(s->picker()->shownProduct(3));
    s->customerBox()->setCurrentIndex(1);
    Q_EMIT s->customerBox()->activated(1);
    typeInto(s->downPaymentField(), QStringLiteral("15"));
    return true;
  }
  void save() override { s->saveButton()->click(); }
  bool saving() override { return s->state().saving; }
  int lines() override { return s->state().cart.size(); }
  double firstQty() override { return s->state().cart.rows()[0].qty; }
  void changeCart() override {
    s->_addProductToCart(s->picker()->shownProduct(0));
    s->_removeCartRow(0);
  }
  QLineEdit* amountField() override { return s->discountField(); }
  QList<Typing> refused() override {
    return {{s->discountField(), "-5", "لا يقبل قيمة سالبة"},
            {s->shippingField(), "-3", std::nullopt},
            {s->downPaymentField(), "40", "الدفعة المقدمة أكبر من الإجمالي"}};
  }
  QList<Typing> corrected() override {
    return {{s->discountField(), "0", std::nullopt}, {s->shippingField(), "", std::nullopt}, {s->downPaymentField(), "15", ""}};
  }
  QList<std::pair<const char*, QByteArray>> sent() override {
    return {{"receive_amount", "15.0"}, {"discountAmount", "0.0"}, {"shipping_charge", "0.0"}};
  }
  QStringList notSent() override { return {QStringLiteral("installments")}; }
  bool release() override {
    f.server.release(ScriptedAnswer::json(Json{{"status", true}}));
    return waitUntil([&] { return !s->state().saving && s->state().cart.isEmpty(); });
  }
  void answerLater(bool stored) override {
    f.server.clearScripts();
    f.server.onJson("GET", "/v1/store/installments/config", testutil::envelopeOf(instalfixture::config("INS-0008")));
    const Json row = {{"id", 3}, {"invoiceNumber", "INS-0007"}, {"totalAmount", 15}};
    f.server.onJson("GET", path, Json{{"status", true}, {"data", stored ? Json::array({row}) : Json::array()}});
    Json invoice = row;
    invoice["items"] = Json::array({Json{{"name", "مكواة"}, {"qty", 1}, {"price", 15}, {"total", 15}}});
    f.server.onJson("GET", path + "/3", Json{{"status", true}, {"data", invoice}});
    f.server.onJson("POST", path, Json{{"status", true}});
  }
  bool savedShown() override { return waitUntil([] { return toastShown(QStringLiteral("تم إنشاء فاتورة التقسيط ✅")); }); }
  void afterSaved(bool) override {
    // The next number is loaded for the next invoice.
    QVERIFY(waitUntil([&] { return s->state().invoiceNo == QStringLiteral("INS-0008"); }));
  }
  bool editable() override { return s->downPaymentField()->isEnabled(); }
  QString numberShown(const QString& n) override { return QStringLiteral("رقم الفاتورة: ") + n; }
};

// The delivery order: it has no number of its own; it is looked for by its customer's phone among
// the store's orders new since the read just before it went.
struct OrderRig final : Rig {
  std::unique_ptr<TestServer> served = testutil::freshServer();
  delivery_test::Window w{1300, 900};
  CreateOrderScreen* s = nullptr;
  static Json config() {
    const auto product = [](int id, const char* name, double sale) {
      return Json{{"id", id}, {"productName", name}, {"productCode", "C" + std::to_string(id)}, {"productSalePrice", sale},
                  {"productWholeSalePrice", 0}, {"productDealerPrice", 0}, {"productStock", 10}};
    };
    return Json{{"status", true},
                {"data",
                 {{"customers", Json::array({Json{{"id", 11}, {"name", "مريم"}, {"phone", "0771"}}})},
                  {"payment_methods", Json::array({Json{{"id", 1}, {"name", "نقداً عند الاستلام"}}})},
                  {"shipping_companies", Json::array({Json{{"id", 4}, {"name", "النسر"}, {"cost", 25}}})},
                  {"drivers", Json::array()},
                  {"categories", Json::array()},
                  {"brands", Json::array()},
                  {"products", Json::array({product(101, "عصير برتقال", 10.5), product(102, "ماء", 4)})}}}};
  }
  OrderRig() {
    path = QStringLiteral("/v1/store/admincheckout/submit");
    listPath = QStringLiteral("/v1/store/orders");
    number = QStringLiteral("0771");
    timeoutToast = QStringLiteral("خطأ أثناء إنشاء الطلب: timeout");
  }
  ~OrderRig() override { CreateOrderScreen::setOrderPrinter({}); }
  TestServer& server() override { return *served; }
  QWidget* screen() override { return s; }
  bool open() override {
    served->onJson("GET", "/v1/store/admincheckout", config());
    served->onJson("GET", listPath, Json{{"status", true}, {"data", Json::array()}});
    served->on("POST", path, hanging());
    s = w.open(new CreateOrderScreen);
    if (!waitUntil([&] { return !s->state().loading; })) return false;
    s->productPlus(0);
    return true;
  }
  void save() override { testutil::click(s->saveButton()); }
  bool saving() override { return s->state().saving; }
  int lines() override { return s->state().cart.size(); }
  double firstQty() override { return EntryCart::qty(s->state().cart.lines()[0]); }
  void changeCart() override {
    s->productPlus(1);
    s->productMinus(0);
  }
  QLineEdit* amountField() override { return s->feeField(); }
  QList<Typing> refused() override { return {{s->feeField(), "-5", "لا يقبل قيمة سالبة"}}; }
  QList<Typing> corrected() override { return {{s->feeField(), "0", std::nullopt}}; }
  QList<std::pair<const char*, QByteArray>> sent() override { return {{"shipping_cost", "0.0"}}; }
  // The success dialog, closed; whether the entry is ready for the next order.
  bool closeDone() {
    QDialog* done = delivery_test::openDialog(QStringLiteral("orderSuccessDialog"));
    if (!done) return false;
    testutil::click(testutil::findButton(done, QStringLiteral("إغلاق")));
    return waitUntil([&] { return s->saveButton()->isEnabled(); });
  }
  bool release() override {
    served->release(ScriptedAnswer::json(Json{{"status", true}, {"order_id", 77}}));
    return closeDone();
  }
  void answerLater(bool stored) override {
    served->clearScripts();
    served->onJson("GET", "/v1/store/admincheckout", config());
    // Stored as it went: the customer, the lines and the total sent.
    const Json sent = served->requestsTo("POST", path).first().json();
    double total = lenient::number(json::at(sent, "shipping_cost"));
    Json items = Json::array();
    for (const Json& line : json::at(sent, "items")) {
      const double qty = lenient::number(json::at(line, "qty")), price = lenient::number(json::at(line, "price"));
      total += qty * price;
      items.push_back(Json{{"product", "عصير برتقال"}, {"qty", qty}, {"price", price}, {"total", qty * price}});
    }
    const Json row = {{"id", 78}, {"order_number", "ORD-78"}, {"total", total}, {"customer", "مريم"}, {"phone", "0771"}, {"status", "pending"}};
    served->onJson("GET", listPath, Json{{"status", true}, {"data", stored ? Json::array({row}) : Json::array()}});
    Json order = {{"id", 78}, {"order_number", "ORD-78"}, {"total", total}, {"customer_name", "مريم"}, {"customer_phone", "0771"}};
    order["items"] = items;
    served->onJson("GET", listPath + "/78", Json{{"status", true}, {"data", order}});
    served->onJson("POST", path, Json{{"status", true}, {"order_id", 79}});
  }
  bool savedShown() override {
    // The dialog names the order: the one found, or the one sent again.
    QDialog* done = delivery_test::openDialog(QStringLiteral("orderSuccessDialog"));
    return done && waitUntil([&] { return testutil::hasText(done, QStringLiteral("رقم الطلب: ") + (shownStored ? "78" : "79")); }) && closeDone();
  }
  bool shownStored = false;
  void afterSaved(bool) override {}
  bool editable() override { return s->saveButton()->isEnabled() && s->feeField()->isEnabled(); }
};

std::unique_ptr<Rig> rigFor(const QString& entry) {
  if (entry == QLatin1String("sale")) return std::make_unique<SaleRig>();
  if (entry == QLatin1String("purchase")) return std::make_unique<PurchaseRig>();
  if (entry == QLatin1String("instalment")) return std::make_unique<InstalmentRig>();
  return std::make_unique<OrderRig>();
}

}  // namespace entrysaves

using namespace entrysaves;

class EntrySavesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  // Amounts the entry cannot use are marked under their fields and nothing is sent; corrected,
  // what goes is what the fields show. While the save is out nothing is added, raised, lowered,
  // removed or cleared, and the amounts cannot be typed into; once it is saved the entry starts over.
  void amountsCheckedAndCartHeldWhileSaving_data() {
    QTest::addColumn<QString>("entry");
    for (const char* entry : {"sale", "purchase", "instalment", "order"}) QTest::newRow(entry) << QString::fromLatin1(entry);
  }
  void amountsCheckedAndCartHeldWhileSaving() {
    QFETCH(QString, entry);
    std::unique_ptr<Rig> rig = rigFor(entry);
    QVERIFY(rig->open());
    rig->beforeAmounts();
    for (const Typing& t : rig->refused()) {
      typeInto(t.field, t.text);
      if (t.mark) QCOMPARE(markOf(t.field), *t.mark);
    }
    rig->save();
    QVERIFY(waitUntil([] { return toastShown(entryamount::markedText()); }));
    QCOMPARE(rig->server().count("POST", rig->path), 0);

    for (const Typing& t : rig->corrected()) {
      typeInto(t.field, t.text);
      if (t.mark) QCOMPARE(markOf(t.field), *t.mark);
    }
    rig->afterCorrected();
    if (QTest::currentTestFailed()) return;
    rig->save();
    QVERIFY(rig->server().waitFor("POST", rig->path));
    const Json body = rig->server().requestsTo("POST", rig->path).first().json();
    for (const auto& [key, value] : rig->sent()) QCOMPARE(json::dump(json::at(body, key)), value);
    for (const QString& key : rig->notSent()) QVERIFY(!body.contains(key.toStdString()));

    QVERIFY(!rig->amountField()->isEnabled());
    if (QAbstractButton* cancel = rig->cancelButton()) QVERIFY(!cancel->isEnabled());
    rig->changeCart();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(rig->lines(), 1);
    QCOMPARE(rig->firstQty(), 1.0);

    QVERIFY(rig->release());
    QCOMPARE(rig->lines(), 0);
    QVERIFY(rig->amountField()->isEnabled());
  }

  // A save whose answer never came stays held as it went: the cart cannot change. The road looks
  // it up once when no answer came, and the next press again: found, it is saved and not sent
  // again. Not found before its bound, the press says it may still arrive and sends nothing; the
  // app's own read past the bound finds it not stored, and the note says so: the next press sends
  // it again exactly as it went, with no question, or the user goes on editing.
  void unansweredSaveGoesAgainOnlyOnceItCanNoLongerArrive_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("again");
    for (const char* entry : {"sale", "purchase", "instalment", "order"}) {
      const QString e = QString::fromLatin1(entry);
      QTest::addRow("%s stored: saved, not sent again", entry) << e << true << false;
      QTest::addRow("%s not stored: go on editing", entry) << e << false << false;
      QTest::addRow("%s not stored: sent again", entry) << e << false << true;
    }
  }
  void unansweredSaveGoesAgainOnlyOnceItCanNoLongerArrive() {
    QFETCH(QString, entry);
    QFETCH(bool, stored);
    QFETCH(bool, again);
    std::unique_ptr<Rig> rig = rigFor(entry);
    TestServer& server = rig->server();
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    QVERIFY(rig->open());
    rig->save();
    EntrySession* session = entrySessionOf(rig->screen());
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving() && server.count("POST", rig->path) == 1; }, 10000));
    QVERIFY(waitUntil([&] { return toastShown(rig->timeoutToast); }));
    const Json sent = server.requestsTo("POST", rig->path).first().json();
    // Held as it went until the server is asked.
    QVERIFY(rig->saving());
    QVERIFY(testutil::hasText(rig->screen(), kit::unknown::note()));
    rig->changeCart();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(rig->lines(), 1);
    QCOMPARE(rig->firstQty(), 1.0);

    const QString list = rig->listPath.isEmpty() ? rig->path : rig->listPath;
    // The road looked it up once already, when the answer did not come, after the read just
    // before it went (of the invoices of its number, or of the list for one without a number).
    QVERIFY(waitUntil([&] { return server.count("GET", list) == 2; }));
    rig->answerLater(stored);
    rig->save();
    if (!stored) {
      // Not there yet, and it may still arrive: nothing goes, and the user is told when a read
      // will know.
      QVERIFY(waitUntil([&] { return !session->saving() && noteSaid(rig->screen(), testutil::mayStillArriveSaid); }));
      QVERIFY(!testutil::visibleConfirm());
      QCOMPARE(server.count("POST", rig->path), 1);
      QVERIFY(session->outcomeUnknown() && rig->saving());
      QCOMPARE(rig->lines(), 1);
      // The app's own read past its bound finds it not stored: it can no longer arrive.
      QVERIFY(waitUntil([&] { return noteSaid(rig->screen(), [](const QString& t) { return t == kit::unknown::checkNotStored(); }); },
                        kit::landingBoundMs() + 10000));
      QVERIFY(testutil::findButton(rig->screen(), kit::unknown::sendAgain()));
      QCOMPARE(server.count("POST", rig->path), 1);
      QVERIFY(session->outcomeUnknown() && rig->saving());
      if (!again) {
        QAbstractButton* goOn = testutil::findButton(rig->screen(), kit::unknown::goOnEditing());
        QVERIFY(goOn);
        testutil::click(goOn);
        QVERIFY(!session->outcomeUnknown() && !rig->saving());
        QVERIFY(waitUntil([&] { return rig->editable(); }));
        QCOMPARE(rig->lines(), 1);
        return;
      }
      rig->save();
    }
    if (auto* order = dynamic_cast<OrderRig*>(rig.get())) order->shownStored = stored;
    QVERIFY(rig->savedShown());
    QVERIFY(!testutil::visibleConfirm());
    // Once more on each press and once by the app at the bound; one sent again is read just
    // before it goes again.
    const auto checks = server.requestsTo("GET", list);
    QCOMPARE(checks.size(), stored ? 3 : 5);
    for (const auto& check : checks) QCOMPARE(check.query.queryItemValue("search"), rig->number);
    QCOMPARE(server.count("POST", rig->path), stored ? 1 : 2);
    if (!stored) QCOMPARE(server.requestsTo("POST", rig->path)[1].json(), sent);
    QCOMPARE(rig->lines(), 0);
    QVERIFY(!session->outcomeUnknown());
    rig->afterSaved(stored);
  }

  // An order whose read of the store's orders just before it failed (twice) is not sent: nothing
  // could prove it afterwards. The entry says so, keeps the cart and the amounts as they were and
  // is free to save again; once the list reads, it goes once.
  void orderWithoutAReadBeforeIsNotSent() {
    std::unique_ptr<Rig> rig = rigFor(QStringLiteral("order"));
    TestServer& server = rig->server();
    QVERIFY(rig->open());
    testutil::setAnswer(server, "GET", rig->listPath, {{"message", "down"}}, 500);
    rig->save();
    EntrySession* session = entrySessionOf(rig->screen());
    QVERIFY(waitUntil([&] { return toastShown(kit::unknown::readBeforeFailed()); }));
    QVERIFY(waitUntil([&] { return !session->saving() && rig->editable(); }));
    QCOMPARE(server.count("GET", rig->listPath), 2);  // the read before, tried twice
    QCOMPARE(server.count("POST", rig->path), 0);
    QVERIFY(!session->outcomeUnknown());
    QCOMPARE(rig->lines(), 1);
    QCOMPARE(rig->firstQty(), 1.0);

    testutil::setAnswer(server, "GET", rig->listPath, {{"status", true}, {"data", Json::array()}});
    testutil::setAnswer(server, "POST", rig->path, {{"status", true}, {"order_id", 77}});
    rig->save();
    QVERIFY(static_cast<OrderRig*>(rig.get())->closeDone());
    QCOMPARE(server.count("POST", rig->path), 1);
    QCOMPARE(rig->lines(), 0);
  }

  // After going on editing, the number a read proved not stored is free again: the edited invoice
  // goes under it, and the number box keeps showing it (also while that invoice is held after its
  // own answer never came).
  void notStoredNumberIsUsedAgain_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("next");
    QTest::newRow("sale") << "sale" << "INV-0042";
    QTest::newRow("purchase") << "purchase" << "PUR-0042";
    QTest::newRow("instalment") << "instalment" << "INS-0007";
  }
  void notStoredNumberIsUsedAgain() {
    QFETCH(QString, entry);
    QFETCH(QString, next);
    std::unique_ptr<Rig> rig = rigFor(entry);
    TestServer& server = rig->server();
    ApiClient::setTimeouts(2000);
    QVERIFY(rig->open());
    QVERIFY(testutil::hasText(rig->screen(), rig->numberShown(rig->number)));
    rig->save();
    EntrySession* session = entrySessionOf(rig->screen());
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000));
    rig->answerLater(false);
    // Past its bound the app's own read finds it not stored: the user may go on editing.
    QAbstractButton* goOn = nullptr;
    QVERIFY(waitUntil([&] { return !session->saving() && (goOn = testutil::findButton(rig->screen(), kit::unknown::goOnEditing())); },
                      kit::landingBoundMs() + 10000));
    testutil::click(goOn);

    server.onHandler("POST", rig->path, [](const RecordedRequest&) { return hanging(); });
    rig->save();
    // The same cart as the one that can no longer arrive: nothing to ask, it goes at once.
    QVERIFY(waitUntil([&] { return server.count("POST", rig->path) == 2; }));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(json::text(json::at(server.requestsTo("POST", rig->path)[1].json(), "invoiceNumber")), next);
    QVERIFY(testutil::hasText(rig->screen(), rig->numberShown(next)));
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 10000));
    QVERIFY(testutil::hasText(rig->screen(), rig->numberShown(next)));
  }
};

KESTROVA_TEST(EntrySavesTest)
#include "entry_saves_test.moc"
