// An edit sends the user's changes over what the server holds just before it goes, against the
// demo backend, for records that have a switch and a form and by when the other change came: a
// switch on its way when the form opened, an earlier write that lands while the user's save waits
// for it, an earlier write landed before the form opened, another till's change between the form's
// load and its save. Each row checks what the server holds at the end (the user's rename, and the
// other change the user never touched), the notices and the writes that went. Then a product's
// name-only edit, the branch applied again, and the ways a mark of an unknown outcome ends.

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/categories/categories_screen.h"
#include "features/drivers/drivers_screen.h"
#include "features/products/product_form_screen.h"
#include "features/products/products_screen.h"
#include "features/shell/store_shell_erp.h"
#include "features/shipping/shipping_companies_screen.h"
#include "features/store/payment_type_form_screen.h"
#include "features/store/payment_types_screen.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/toggle_switch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <memory>

using testutil::click;
using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace edit_over {

// The landing bound is three times this: long enough for a loaded machine's steps inside it.
constexpr int kClientMs = 2500;

Json rowsOf(const QString& path) { return testutil::serverRows(path); }

// The first product of the demo store whose detail, as the server holds it, is `wanted`.
std::optional<Json> productWhere(const std::function<bool(const Json& detail)>& wanted) {
  for (const Json& row : rowsOf(QStringLiteral("/v1/store/products"))) {
    const Json detail = testutil::serverData(QStringLiteral("/v1/store/products/%1").arg(kit::idOf(row).value_or(0)));
    if (detail.is_object() && json::at(detail, "stocks").is_array() && wanted(detail)) return detail;
  }
  return std::nullopt;
}

std::optional<Json> listed(const QString& path, qint64 id) {
  for (const Json& row : rowsOf(path))
    if (kit::idOf(row) == id) return row;
  return std::nullopt;
}

bool missed(const char* step) {
  qWarning() << "step not done:" << step;
  return false;
}

// The save waits for an earlier write that may still arrive: the panel says so with the seconds
// left and asks nothing; `meanwhile` runs while it waits, then the wait ends by itself.
bool waitedWhile(const std::function<bool()>& meanwhile) {
  if (!testutil::waitEarlierWritePanel(10000)) return missed("the wait");
  if (testutil::earlierWriteSeconds() <= 0 || testutil::visibleConfirm()) return missed("the wait's seconds, and no question");
  if (meanwhile && !meanwhile()) return false;
  return testutil::earlierWritePanelGone(kit::landingBoundMs() + 10000) || missed("the wait ended");
}

using Scene = testutil::ListScene;

// A record with a form and another change the form also carries (its switch, or a field an
// earlier edit or another till sets).
struct Kind {
  QString list;
  std::function<QWidget*()> screen;
  // The form of `row` shown and loaded, and the user's rename in it.
  std::function<QPointer<kit::FormHost>(Scene&, const Json& row)> openForm;
  std::function<void(kit::FormHost*, const QString&)> rename;
  // The record on the server, its name, and whether the other change shows on it.
  std::function<std::optional<Json>(qint64 id)> onServer;
  const char* nameKey = "name";
  std::function<bool(const Json& record, const Json& before)> otherChanged;
  // The other change sent from the app (a switch, or an edit of the other field in the form) and
  // as another till sends it; `counted` names the app's write ("METHOD /path").
  std::function<void(Scene&, const Json& row)> changeOther;
  std::function<bool(const Json& row)> tillChangesOther;
  std::function<QString(qint64 id)> otherWrite;
  std::function<QString(qint64 id)> editWrite;
  bool otherIsSwitch = true;
};

QPointer<kit::FormHost> loaded(QPointer<kit::FormHost> form) {
  if (!form || !waitUntil([form] { return form && form->loaded(); }, 10000)) return nullptr;
  return form;
}

template <typename Screen>
Screen* as(Scene& s) {
  return qobject_cast<Screen*>(s.screen.data());
}

Kind paymentType() {
  Kind k;
  k.list = QStringLiteral("/v1/store/payment-types");
  k.screen = [] { return new PaymentTypesScreen; };
  k.openForm = [](Scene& s, const Json& row) {
    auto* form = new PaymentTypeFormScreen(row);
    kit::openForm(s.screen, form);
    return loaded(form);
  };
  k.rename = [](kit::FormHost* f, const QString& name) { f->findChild<LabeledField*>()->setText(name); };
  k.onServer = [list = k.list](qint64 id) { return listed(list, id); };
  k.otherChanged = [](const Json& r, const Json& b) { return lenient::flag(json::at(r, "status")) != lenient::flag(json::at(b, "status")); };
  k.changeOther = [](Scene& s, const Json& row) { as<PaymentTypesScreen>(s)->toggleStatus(row, !lenient::flag(json::at(row, "status"))); };
  k.tillChangesOther = [](const Json& row) {
    return testutil::writeOnServer("POST", QStringLiteral("/v1/store/payment-types/status"),
                      {{"id", kit::idOf(row).value_or(0)}, {"status", lenient::flag(json::at(row, "status")) ? 0 : 1}});
  };
  k.otherWrite = [](qint64) { return QStringLiteral("POST /v1/store/payment-types/status"); };
  k.editWrite = [](qint64 id) { return QStringLiteral("PUT /v1/store/payment-types/%1").arg(id); };
  return k;
}

Kind product() {
  Kind k;
  k.list = QStringLiteral("/v1/store/products");
  k.screen = [] { return new ProductsScreen; };
  k.openForm = [](Scene& s, const Json& row) {
    as<ProductsScreen>(s)->_openForm(kit::idOf(row));
    return loaded(testutil::shownOne<ProductFormScreen>());
  };
  k.rename = [](kit::FormHost* f, const QString& name) { qobject_cast<ProductFormScreen*>(f)->nameField()->setText(name); };
  k.onServer = [](qint64 id) {
    const Json data = testutil::serverData(QStringLiteral("/v1/store/products/%1").arg(id));
    return data.is_object() ? std::optional<Json>(data) : std::nullopt;
  };
  k.nameKey = "productName";
  k.otherChanged = [](const Json& r, const Json& b) { return lenient::flag(json::at(r, "is_offer")) != lenient::flag(json::at(b, "is_offer")); };
  k.changeOther = [](Scene& s, const Json& row) { as<ProductsScreen>(s)->_toggleStatus(row, QStringLiteral("is_offer")); };
  k.tillChangesOther = [](const Json& row) {
    return testutil::writeOnServer("POST", QStringLiteral("/v1/store/products/%1/toggle").arg(kit::idOf(row).value_or(0)), {{"field", "is_offer"}});
  };
  k.otherWrite = [](qint64 id) { return QStringLiteral("POST /v1/store/products/%1/toggle").arg(id); };
  k.editWrite = [](qint64 id) { return QStringLiteral("POST /v1/store/products/%1").arg(id); };
  return k;
}

Kind category() {
  Kind k;
  k.list = QStringLiteral("/v1/store/categories");
  k.screen = [] { return new CategoriesScreen; };
  k.openForm = [](Scene& s, const Json& row) {
    as<CategoriesScreen>(s)->_openCategoryDialog(row);
    return loaded(testutil::shownOne<ClassificationSheet>());
  };
  k.rename = [](kit::FormHost* f, const QString& name) { f->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(name); };
  k.onServer = [list = k.list](qint64 id) { return listed(list, id); };
  k.otherChanged = [](const Json& r, const Json& b) { return lenient::flag(json::at(r, "status")) != lenient::flag(json::at(b, "status")); };
  k.changeOther = [](Scene& s, const Json& row) {
    as<CategoriesScreen>(s)->_toggleStatus(json::at(row, "id"), lenient::flag(json::at(row, "status")));
  };
  k.tillChangesOther = [](const Json& row) {
    return testutil::writeOnServer("PUT", QStringLiteral("/v1/store/categories/%1").arg(kit::idOf(row).value_or(0)),
                      {{"status", !lenient::flag(json::at(row, "status"))}});
  };
  k.otherWrite = [](qint64 id) { return QStringLiteral("PUT /v1/store/categories/%1").arg(id); };
  k.editWrite = [](qint64 id) { return QStringLiteral("POST /v1/store/categories/%1").arg(id); };
  return k;
}

Kind shippingCompany() {
  Kind k;
  k.list = QStringLiteral("/v1/store/shipping-companies");
  k.screen = [] { return new ShippingCompaniesScreen; };
  k.openForm = [](Scene& s, const Json& row) {
    as<ShippingCompaniesScreen>(s)->_openForm(row);
    return loaded(testutil::shownOne<ShippingCompanyForm>());
  };
  k.rename = [](kit::FormHost* f, const QString& name) { qobject_cast<ShippingCompanyForm*>(f)->nameField()->setText(name); };
  k.onServer = [list = k.list](qint64 id) { return listed(list, id); };
  // The other change: the cost raised by 500.
  k.otherChanged = [](const Json& r, const Json& b) { return lenient::number(json::at(r, "cost")) == lenient::number(json::at(b, "cost")) + 500; };
  k.changeOther = [](Scene& s, const Json& row) {
    as<ShippingCompaniesScreen>(s)->_openForm(row);
    QPointer<kit::FormHost> form = loaded(testutil::shownOne<ShippingCompanyForm>());
    if (!form) return;
    qobject_cast<ShippingCompanyForm*>(form.data())->costField()->setText(numtext::decimal(lenient::number(json::at(row, "cost")) + 500));
    click(form->saveButton());
  };
  k.tillChangesOther = [](const Json& row) {
    Json body{{"name", json::text(json::at(row, "name")).toStdString()}, {"city", json::text(json::at(row, "city")).toStdString()},
              {"cost", lenient::number(json::at(row, "cost")) + 500}, {"days", lenient::number(json::at(row, "days"))}};
    return testutil::writeOnServer("PUT", QStringLiteral("/v1/store/shipping-companies/%1").arg(kit::idOf(row).value_or(0)), body);
  };
  k.otherWrite = [](qint64 id) { return QStringLiteral("PUT /v1/store/shipping-companies/%1").arg(id); };
  k.editWrite = k.otherWrite;
  k.otherIsSwitch = false;
  return k;
}

Kind driver() {
  Kind k;
  k.list = QStringLiteral("/v1/store/drivers");
  k.screen = [] { return new DriversScreen; };
  k.openForm = [](Scene& s, const Json& row) {
    as<DriversScreen>(s)->_openDriverForm(row);
    return loaded(testutil::shownOne<DriverForm>());
  };
  k.rename = [](kit::FormHost* f, const QString& name) { qobject_cast<DriverForm*>(f)->nameField()->setText(name); };
  k.onServer = [list = k.list](qint64 id) { return listed(list, id); };
  // The other change: a new vehicle number.
  k.otherChanged = [](const Json& r, const Json& b) {
    return json::text(json::at(r, "vehicle_number")) == json::text(json::at(b, "vehicle_number")) + QStringLiteral("-9");
  };
  k.changeOther = [](Scene& s, const Json& row) {
    as<DriversScreen>(s)->_openDriverForm(row);
    QPointer<kit::FormHost> form = loaded(testutil::shownOne<DriverForm>());
    if (!form) return;
    qobject_cast<DriverForm*>(form.data())->vehicleField()->setText(json::text(json::at(row, "vehicle_number")) + QStringLiteral("-9"));
    click(form->saveButton());
  };
  k.tillChangesOther = [](const Json& row) {
    Json body{{"name", json::text(json::at(row, "name")).toStdString()}, {"phone", json::text(json::at(row, "phone")).toStdString()},
              {"vehicle_number", (json::text(json::at(row, "vehicle_number")) + QStringLiteral("-9")).toStdString()},
              {"license_number", json::text(json::at(row, "license_number")).toStdString()}, {"_method", "PUT"}};
    return testutil::writeOnServer("POST", QStringLiteral("/v1/store/drivers/%1").arg(kit::idOf(row).value_or(0)), body);
  };
  k.otherWrite = [](qint64 id) { return QStringLiteral("POST /v1/store/drivers/%1").arg(id); };
  k.editWrite = k.otherWrite;
  k.otherIsSwitch = false;
  return k;
}

Kind kindNamed(const QString& name) {
  if (name == "payment type") return paymentType();
  if (name == "product") return product();
  if (name == "category") return category();
  if (name == "shipping company") return shippingCompany();
  return driver();
}

enum class When {
  SwitchOnItsWay,   // the other change answered a second later, sent as the form opened
  LandsWhileWaiting,  // the other change held past the time-out, stored while the user's save waits for it
  LandedBefore,     // the other change answered before the form opened
  OtherTill,        // another till's change between the form's load and its save
};

}  // namespace edit_over

Q_DECLARE_METATYPE(edit_over::When)

namespace edit_over {

class EditOverServerTest : public DemoBackendTest {
  Q_OBJECT

  // The first row of the kind's list, shown on its screen.
  // The edits that reached the server (the backend counts writes by path prefix: a product's edit
  // path is the start of its flag's).
  int editsOf(const Kind& k, qint64 id) const {
    const int counted = backend->writesTo(k.editWrite(id));
    return k.otherIsSwitch && k.otherWrite(id).startsWith(k.editWrite(id) + QLatin1Char('/')) ? counted - backend->writesTo(k.otherWrite(id))
                                                                                              : counted;
  }

  std::optional<Json> openOn(Scene& s, const Kind& k) {
    s.screen = testutil::showPage(*s.nav, {1100, 860}, k.screen());
    if (!waitUntil([&] { return s.idle() && !s.page()->list()->allRows().empty(); }, 10000)) return std::nullopt;
    return s.page()->list()->allRows().front();
  }

 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void editGoesOverTheServersValues_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<When>("when");
    for (const char* kind : {"payment type", "product", "category"})
      QTest::newRow(qPrintable(QStringLiteral("%1, a switch on its way").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << When::SwitchOnItsWay;
    for (const char* kind : {"payment type", "product", "category", "shipping company", "driver"})
      QTest::newRow(qPrintable(QStringLiteral("%1, an earlier write lands while the save waits").arg(QLatin1String(kind))))
          << QString::fromLatin1(kind) << When::LandsWhileWaiting;
    for (const char* kind : {"payment type", "shipping company"})
      QTest::newRow(qPrintable(QStringLiteral("%1, landed before the form opened").arg(QLatin1String(kind))))
          << QString::fromLatin1(kind) << When::LandedBefore;
    for (const char* kind : {"payment type", "product", "category", "shipping company", "driver"})
      QTest::newRow(qPrintable(QStringLiteral("%1, another till").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << When::OtherTill;
  }
  void editGoesOverTheServersValues() {
    QFETCH(QString, kind);
    QFETCH(When, when);
    const Kind k = kindNamed(kind);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1366, 768);
    Scene s{&window, backend.get()};
    const std::optional<Json> first = openOn(s, k);
    QVERIFY2(first, "the list did not load");
    const Json row = *first;
    const qint64 id = kit::idOf(row).value_or(0);
    const std::optional<Json> before = k.onServer(id);
    QVERIFY(before);
    const QString renamed = json::text(json::at(*before, k.nameKey)) + QStringLiteral(" ٢");
    const int edits = editsOf(k, id), others = backend->writesTo(k.otherWrite(id));
    // Writes of the other change the app sends, and the user's edit.
    int otherSent = 1, editsSent = 1;
    QPointer<kit::FormHost> form;

    switch (when) {
      case When::SwitchOnItsWay: {
        QVERIFY(backend->setFaults({k.otherWrite(id) + QStringLiteral(" late:1000")}));
        k.changeOther(s, row);
        QVERIFY(waitUntil([&] { return kit::writing(kit::recordKey(k.list, id)); }));
        // The card's controls are held while it is out (the products list fades its painted row).
        if (!s.page()->view()) QVERIFY(waitUntil([&] {
          const auto covers = s.page()->findChildren<QWidget*>(QStringLiteral("writingCover"));
          return std::any_of(covers.begin(), covers.end(), [](QWidget* c) { return c->isVisible(); });
        }));
        // The form opened at once shows the record as it was.
        form = k.openForm(s, row);
        QVERIFY(form);
        k.rename(form, renamed);
        click(form->saveButton());
        break;
      }
      case When::LandsWhileWaiting: {
        QVERIFY(backend->setFaults({k.otherWrite(id) + QStringLiteral(" hold")}));
        ApiClient::setTimeouts(kClientMs);
        k.changeOther(s, row);
        QVERIFY(waitUntil([&] { return kit::unknownRow(k.list, id) && !kit::writing(kit::recordKey(k.list, id)); }, 10000));
        if (!k.otherIsSwitch) {
          editsSent = 2;  // the earlier edit is a save of the same form
          QPointer<kit::FormHost> held = testutil::shownOne<kit::FormHost>();
          QVERIFY(held && held->outcomeUnknown());
          held->finish(false);
          QVERIFY(waitUntil([&] { return !held || !held->isVisible(); }));
        }
        QVERIFY(waitUntil([&] { return s.idle(); }, 10000));
        form = k.openForm(s, row);
        QVERIFY(form);
        k.rename(form, renamed);
        click(form->saveButton());
        // The earlier write may still land: the save waits, and it lands meanwhile; the read that
        // shows it ends the wait.
        QVERIFY(waitedWhile([&] { return backend->storeTheHeldWrite(); }));
        QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
        ApiClient::setTimeouts(0);
        if (!k.otherIsSwitch) otherSent = 2;
        break;
      }
      case When::LandedBefore: {
        k.changeOther(s, row);
        QVERIFY(waitUntil([&] { return k.otherChanged(*k.onServer(id), *before) && s.idle(); }, 10000));
        if (!k.otherIsSwitch) {
          editsSent = otherSent = 2;
          QVERIFY(waitUntil([&] { return !testutil::shownOne<kit::FormHost>(200); }, 10000));
        }
        form = k.openForm(s, row);
        QVERIFY(form);
        k.rename(form, renamed);
        click(form->saveButton());
        break;
      }
      case When::OtherTill: {
        form = k.openForm(s, row);
        QVERIFY(form);
        QVERIFY(k.tillChangesOther(*before));
        // The other till's write reaches the same server (and path).
        if (!k.otherIsSwitch) editsSent = 2;
        k.rename(form, renamed);
        click(form->saveButton());
        break;
      }
    }
    QVERIFY2(waitUntil([&] { return !form || !form->isVisible(); }, 15000), "the form did not save");
    // The server holds the user's rename and the other change the user never touched.
    QVERIFY(waitUntil([&] {
      const std::optional<Json> now = k.onServer(id);
      return now && json::text(json::at(*now, k.nameKey)) == renamed && k.otherChanged(*now, *before);
    }, 10000));
    if (k.otherIsSwitch) QCOMPARE(backend->writesTo(k.otherWrite(id)) - others, otherSent);
    QCOMPARE(editsOf(k, id) - edits, editsSent);
    // Nothing failed: the only failure notices are the unknown outcome's.
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (!testutil::toastKinds()[i]) QVERIFY2(testutil::toastTexts()[i].startsWith(QStringLiteral("لم يصل رد الخادم")), qPrintable(testutil::toastTexts()[i]));
    QVERIFY(!testutil::visibleConfirm());
  }

  // A product's name changed alone: its prices and batches stay on the server as they were, with
  // or without batches (the empty row the form adds for typing is not sent).
  void productNameOnlyEditKeepsPricesAndBatches_data() {
    QTest::addColumn<bool>("batches");
    QTest::newRow("no batches") << false;
    QTest::newRow("with batches") << true;
  }
  void productNameOnlyEditKeepsPricesAndBatches() {
    QFETCH(bool, batches);
    const std::optional<Json> before = productWhere([batches](const Json& detail) {
      return json::at(detail, "stocks").empty() != batches && lenient::number(json::at(detail, "productSalePrice")) > 0;
    });
    QVERIFY2(before, "no such product in the demo data");
    const qint64 id = kit::idOf(*before).value_or(0);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* form = testutil::showPage(window, {1366, 768}, new ProductFormScreen(id));
    QVERIFY(waitUntil([&] { return form->loaded(); }, 10000));
    QCOMPARE(form->stockRows().size(), batches ? qsizetype(json::at(*before, "stocks").size()) : qsizetype(1));
    const QString renamed = json::text(json::at(*before, "productName")) + QStringLiteral(" ٢");
    form->nameField()->setText(renamed);
    click(form->saveButton());
    Json after;
    QVERIFY(waitUntil([&] {
      after = testutil::serverData(QStringLiteral("/v1/store/products/%1").arg(id));
      return json::text(json::at(after, "productName")) == renamed;
    }, 10000));
    for (const char* key : {"productSalePrice", "productWholeSalePrice", "productDealerPrice"})
      QCOMPARE(lenient::number(json::at(after, key)), lenient::number(json::at(*before, key)));
    QCOMPARE(json::at(after, "stocks").size(), json::at(*before, "stocks").size());
    for (std::size_t i = 0; i < json::at(after, "stocks").size(); ++i)
      for (const char* key : {"id", "productStock", "productSalePrice", "productWholeSalePrice", "productDealerPrice"})
        QCOMPARE(lenient::number(json::at(json::at(json::at(after, "stocks"), i), key)),
                 lenient::number(json::at(json::at(json::at(*before, "stocks"), i), key)));
  }

  // Another till adds a batch to a product while its form is open. A save that changed no batch
  // carries the batches the server holds now (the new one kept); a save that changed a batch stops
  // with why, and nothing goes: batches travel by position and cannot be merged over others.
  void productBatchAddedElsewhere_data() {
    QTest::addColumn<bool>("editsBatch");
    QTest::newRow("name changed alone") << false;
    QTest::newRow("a batch changed too") << true;
  }
  void productBatchAddedElsewhere() {
    QFETCH(bool, editsBatch);
    const std::optional<Json> before = productWhere([](const Json& detail) {
      return !json::at(detail, "stocks").empty() &&
             lenient::idOrNone(json::at(json::at(json::at(detail, "stocks"), std::size_t(0)), "warehouse_id"));
    });
    QVERIFY2(before, "no product with batches in the demo data");
    const qint64 id = kit::idOf(*before).value_or(0);
    const Json& batches = json::at(*before, "stocks");
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* form = testutil::showPage(window, {1366, 768}, new ProductFormScreen(id));
    QVERIFY(waitUntil([&] { return form->loaded(); }, 10000));
    const qint64 warehouse = *lenient::idOrNone(json::at(json::at(batches, std::size_t(0)), "warehouse_id"));
    QVERIFY(testutil::writeOnServer("POST", QStringLiteral("/v1/store/stocks/add-batch"),
                                    {{"product_id", id},
                                     {"stock", {{"warehouse_id", warehouse}, {"batch_no", "B-OTHER-TILL"}, {"productStock", 7},
                                                {"exclusive_price", 100}, {"productSalePrice", 150}}}}));
    const QString renamed = json::text(json::at(*before, "productName")) + QStringLiteral(" ٣");
    form->nameField()->setText(renamed);
    if (editsBatch) form->stockRows().first()->field(QStringLiteral("productStock"))->setText(QStringLiteral("77"));
    const int edits = backend->writesTo(QStringLiteral("POST /v1/store/products/%1").arg(id));
    click(form->saveButton());
    auto newBatch = [](const Json& product) {
      for (const Json& b : json::at(product, "stocks"))
        if (json::text(json::at(b, "batch_no")) == QLatin1String("B-OTHER-TILL")) return lenient::number(json::at(b, "productStock")) == 7;
      return false;
    };
    if (!editsBatch) {
      Json after;
      QVERIFY(waitUntil([&] {
        after = testutil::serverData(QStringLiteral("/v1/store/products/%1").arg(id));
        return json::text(json::at(after, "productName")) == renamed;
      }, 10000));
      QCOMPARE(json::at(after, "stocks").size(), batches.size() + 1);
      QVERIFY(newBatch(after));
      for (std::size_t i = 0; i < batches.size(); ++i)
        for (const char* key : {"id", "productStock", "productSalePrice"})
          QCOMPARE(lenient::number(json::at(json::at(json::at(after, "stocks"), i), key)),
                   lenient::number(json::at(json::at(batches, i), key)));
      QCOMPARE(backend->writesTo(QStringLiteral("POST /v1/store/products/%1").arg(id)) - edits, 1);
      return;
    }
    QVERIFY(waitUntil([] {
      for (const QString& text : testutil::toastTexts())
        if (text.startsWith(QStringLiteral("تغيّرت دفعات المخزون على الخادم"))) return true;
      return false;
    }, 10000));
    QVERIFY(form->isVisible());
    QCOMPARE(form->stockRows().first()->field(QStringLiteral("productStock"))->text(), QStringLiteral("77"));
    QCOMPARE(form->nameField()->text(), renamed);
    QCOMPARE(backend->writesTo(QStringLiteral("POST /v1/store/products/%1").arg(id)) - edits, 0);
    const Json after = testutil::serverData(QStringLiteral("/v1/store/products/%1").arg(id));
    QCOMPARE(json::text(json::at(after, "productName")), json::text(json::at(*before, "productName")));
    QVERIFY(newBatch(after));
  }

  // The branch the server works in already, applied again while the server would hold a switch
  // past the time-out: nothing goes, the shell says so; a switch to another branch then goes, and
  // the header names the branch the server works in, with no unsure mark.
  void branchAppliedAgainSendsNothing() {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* shell = testutil::showPage(window, {1366, 768}, new StoreShellERP(0));
    auto* chip = shell->findChild<QLabel*>(QStringLiteral("branchChip"));
    QVERIFY(chip && waitUntil([&] { return chip->text() != QStringLiteral("الفرع: عام"); }, 10000));
    const auto activeOnServer = [] {
      return kit::idOf(json::at(testutil::serverData(QStringLiteral("/v1/store/profile")), "active_branch_id"));
    };
    const std::optional<qint64> active = activeOnServer();
    QVERIFY(active);
    std::optional<qint64> other;
    QString otherName;
    for (const Json& row : rowsOf(QStringLiteral("/v1/store/branches")))
      if (const std::optional<qint64> id = kit::idOf(row); id && id != active && !other) {
        other = id;
        otherName = json::text(json::at(row, "name"));
      }
    QVERIFY(other);
    const QString write = QStringLiteral("POST /v1/store/profile/switch");
    const int switches = backend->writesTo(write);
    QVERIFY(backend->setFaults({write + QStringLiteral(" hold")}));
    ApiClient::setTimeouts(kClientMs);
    testutil::clearToasts();
    shell->switchBranch(*active);
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains(QStringLiteral("✅ يعمل الخادم على هذا الفرع بالفعل، فلم يُرسل شيء")); }, 10000));
    QCOMPARE(backend->writesTo(write), switches);
    QVERIFY(!shell->branchSwitchUnknown());
    backend->endFaults();
    shell->switchBranch(*other);
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains(QStringLiteral("✅ تم تبديل الفرع بنجاح")); }, 10000));
    QCOMPARE(activeOnServer(), other);
    QVERIFY(chip->text().contains(otherName));
    QVERIFY(!shell->branchSwitchUnknown());
    QCOMPARE(backend->writesTo(write), switches + 1);
  }

  // Marks of an unknown outcome end past the landing bound: a switch whose answer could not be read
  // (nothing stored) holds the user's later edit of the record back until a read past its bound
  // finds it not stored, then the edit goes over that read; a create that no read finds, once a
  // read of its list still does not show it (the list's note goes).
  void marksEndPastTheBound_data() {
    QTest::addColumn<bool>("create");
    QTest::newRow("a switch never stored holds an edit back") << false;
    QTest::newRow("a create never found") << true;
  }
  void marksEndPastTheBound() {
    QFETCH(bool, create);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    Scene s{&window, backend.get()};
    ApiClient::setTimeouts(kClientMs);
    if (create) {
      const Kind k = shippingCompany();
      QVERIFY(openOn(s, k));
      QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/shipping-companies html")}));
      as<ShippingCompaniesScreen>(s)->_openForm();
      QPointer<kit::FormHost> form = loaded(testutil::shownOne<ShippingCompanyForm>());
      QVERIFY(form);
      qobject_cast<ShippingCompanyForm*>(form.data())->nameField()->setText(QStringLiteral("شركة لم تُحفظ"));
      click(form->saveButton());
      QVERIFY(waitUntil([&] { return form && form->outcomeUnknown() && !form->saving(); }, 10000));
      form->finish(false);
      QVERIFY(waitUntil([&] { return s.page()->createNote() && s.page()->createNote()->isVisible(); }, 10000));
      // No read shows it, and past the bound the memory says so: the note goes.
      QVERIFY(waitUntil([&] { return !s.page()->createNote()->isVisible(); }, 3 * kit::landingBoundMs()));
      QVERIFY(!kit::unknownCreateIn(k.list));
      return;
    }
    const Kind k = paymentType();
    const std::optional<Json> row = openOn(s, k);
    QVERIFY(row);
    const qint64 id = kit::idOf(*row).value_or(0);
    const bool wasOn = lenient::flag(json::at(*row, "status"));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/payment-types/status html")}));
    as<PaymentTypesScreen>(s)->toggleStatus(*row, !wasOn);
    QVERIFY(waitUntil([&] { return kit::unknownRow(k.list, id) && !kit::writing(kit::recordKey(k.list, id)); }, 10000));
    backend->endFaults();
    ApiClient::setTimeouts(kClientMs);
    // The user's own edit of the record waits while the switch may still arrive; past its bound a
    // read finds it not stored (its mark ends, the user is told), and the edit goes over that read:
    // it keeps the status the server holds (the form never touched it), which the switch wanted
    // otherwise.
    const int edits = backend->writesTo(k.editWrite(id));
    QPointer<kit::FormHost> form = k.openForm(s, *row);
    QVERIFY(form);
    const QString renamed = json::text(json::at(*row, "name")) + QStringLiteral(" ٢");
    k.rename(form, renamed);
    click(form->saveButton());
    QVERIFY(waitedWhile([&] { return backend->writesTo(k.editWrite(id)) == edits && kit::unknownRow(k.list, id); }));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
    QVERIFY(!kit::unknownRow(k.list, id));
    QVERIFY(waitUntil([&] { return !form || !form->isVisible(); }, 10000));
    QCOMPARE(json::text(json::at(*k.onServer(id), "name")), renamed);
    QCOMPARE(lenient::flag(json::at(*k.onServer(id), "status")), wasOn);
    QCOMPARE(backend->writesTo(k.editWrite(id)), edits + 1);
  }
};

}  // namespace edit_over

using edit_over::EditOverServerTest;
KESTROVA_TEST(EditOverServerTest)
#include "edit_over_server_test.moc"
