// An edit sends the user's changes over a read made just before it goes: a value the user left as
// the form showed it carries what the server holds now, a changed one the user's; one both changed
// to different values is a conflict and nothing goes until the user picks; a save the server holds
// already sends nothing. The server changed a value only when the form would show it otherwise than
// when it loaded (a null the form shows as its default is no change), and values are compared as
// what they are sent as (a code "007" is not 7).

#include "features/categories/categories_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customer_record.h"
#include "features/dues/edit_collect_screen.h"
#include "features/finance/payment_methods_screen.h"
#include "features/products/product_form_screen.h"
#include "features/shared/classification_screen.h"
#include "features/shipping/shipping_companies_screen.h"
#include "features/store/branch_form_screen.h"
#include "features/stock/racks_screen.h"
#include "features/stock/shelves_screen.h"
#include "features/store/advertisements_screen.h"
#include "features/store/staff_users_screen.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/kit/edit_merge.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/toggle_switch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(Json)

using testutil::waitUntil;

namespace editmerge {

// A write in a table: an object is a JSON body, a list of [name, value] pairs a form's parts.
ApiRequest requestOf(const Json& body) {
  if (!body.is_array()) return kit::request("PUT", QStringLiteral("/v1/test/things/5"), body);
  ApiRequest r = kit::request("POST", QStringLiteral("/v1/test/things/5"));
  MultipartForm form;
  for (const Json& part : body) form.add(json::text(json::at(part, 0)), json::text(json::at(part, 1)));
  r.form = std::move(form);
  return r;
}

// A write as the table writes it.
Json tableOf(const ApiRequest& r) {
  if (!r.form) return r.json.value_or(Json());
  Json parts = Json::array();
  for (const FormPart& p : r.form->parts()) parts.push_back(Json::array({p.name.toStdString(), p.value.toStdString()}));
  return parts;
}

// A thing's edit form over TestServer: a name, a cost and an active switch, loaded from record 5.
class ThingForm final : public kit::FormHost {
 public:
  ThingForm() : FormHost(Shown::Dialog, texts()) {
    fields()->addWidget(m_name = new LabeledField(QStringLiteral("الاسم")));
    fields()->addWidget(m_cost = new NumberField(QStringLiteral("التكلفة")));
    fields()->addWidget(m_active = new SwitchRow(QStringLiteral("مفعل"), QString()));
    serverField(QStringLiteral("name"), m_name);
    serverField(QStringLiteral("cost"), m_cost);
    serverField(QStringLiteral("status"), m_active);
  }
  static kit::FormTexts texts() {
    kit::FormTexts t{QStringLiteral("تعديل")};
    t.notices.done = QStringLiteral("تم الحفظ");
    return t;
  }
  LabeledField* name() const { return m_name; }
  NumberField* cost() const { return m_cost; }
  SwitchRow* active() const { return m_active; }

 protected:
  QCoro::Task<bool> loadRecord() override {
    const ApiResult got = co_await ApiClient::getClient()->get(QStringLiteral("/v1/test/things/5"));
    if (!got.ok()) co_return false;
    const Json& record = json::at(got.body(), "data");
    m_name->setText(json::text(json::at(record, "name")));
    m_cost->setText(json::text(json::at(record, "cost")));
    m_active->setOn(lenient::flag(json::at(record, "status")));
    co_return true;
  }
  std::optional<ApiRequest> saveRequest() override {
    return requestOf(Json{{"name", m_name->text().trimmed().toStdString()},
                        {"cost", m_cost->read().value},
                        {"status", m_active->isOn() ? 1 : 0}});
  }
  SavedList savedList(const ApiRequest&) const override {
    return {QStringLiteral("/v1/test/things"), {}, QStringLiteral("/v1/test/things")};
  }

 private:
  LabeledField* m_name = nullptr;
  NumberField* m_cost = nullptr;
  SwitchRow* m_active = nullptr;
};

// A product as the server holds it: its VAT type and stock alert empty, one batch.
Json heldProduct() {
  return {{"id", 5}, {"productName", "شاي"}, {"productCode", "6201"}, {"description", ""}, {"alert_qty", nullptr},
          {"category_id", 1}, {"vat_id", nullptr}, {"vat_type", nullptr}, {"is_offer", 0}, {"is_popular", 0}, {"is_featured", 0},
          {"stocks", Json::array({{{"id", 41}, {"warehouse_id", 1}, {"batch_no", "B1"}, {"productStock", 12}, {"exclusive_price", 100},
                                   {"productSalePrice", 120}}})}};
}
// A customer whose country the server holds as null.
Json heldCustomer() {
  return {{"id", 7}, {"name", "سارة"}, {"phone", "0770"}, {"email", ""},
          {"shipping_address", {{"address", "شارع ١"}, {"city", "بغداد"}, {"state", ""}, {"zip_code", ""}, {"country", nullptr}}}};
}

// What a multipart or JSON body sent says of `key`; a JSON null as "null", apart from "".
QString sentOf(const RecordedRequest& r, const QString& key) {
  for (const RecordedPart& p : r.parts)
    if (p.name == key) return QString::fromUtf8(p.data);
  const Json body = r.json();
  const std::string name = key.toStdString();
  if (body.is_object() && body.contains(name) && json::at(body, name.c_str()).is_null()) return QStringLiteral("null");
  return json::text(json::at(body, name.c_str()));
}

// A real edit form in the table: where its save goes, how the server gives it a record, how it
// opens and how a field is typed into it.
struct FormCase {
  QString path;
  QByteArray write = "PUT";
  std::function<void(TestServer&, const Json& record)> holds;
  std::function<kit::FormHost*(const Json& loaded)> open;
  std::function<void(kit::FormHost*, const QString& field, const QString& value)> type;
};

// A record read alone at `path` and as the one row of `list`.
std::function<void(TestServer&, const Json&)> heldAt(const QString& path, const QString& list) {
  return [path, list](TestServer& server, const Json& record) {
    testutil::setAnswer(server, "GET", path, testutil::ok(record));
    testutil::setAnswer(server, "GET", list, testutil::ok(Json::array({record})));
  };
}

template <class Form>
Form* as(kit::FormHost* host) {
  return qobject_cast<Form*>(host);
}

FormCase formCase(const QString& form) {
  FormCase c;
  if (form == QLatin1String("product")) {
    c.path = QStringLiteral("/v1/store/products/5");
    c.write = "POST";
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/products"));
    c.open = [](const Json&) { return new ProductFormScreen(5); };
    c.type = [](kit::FormHost* f, const QString& field, const QString& value) {
      (field == "name" ? as<ProductFormScreen>(f)->nameField() : as<ProductFormScreen>(f)->alertField())->setText(value);
    };
  } else if (form == QLatin1String("customer")) {
    c.path = QStringLiteral("/v1/store/customers/7");
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/customers"));
    c.open = [](const Json& loaded) { return new CustomerForm(CustomerForm::Use::Edit, loaded); };
    c.type = [](kit::FormHost* f, const QString&, const QString& value) {
      as<CustomerForm>(f)->field(QStringLiteral("اسم العميل"))->setText(value);
    };
  } else if (form == QLatin1String("advertisement")) {
    c.path = QStringLiteral("/v1/store/ads/5");
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/ads"));
    c.open = [](const Json& loaded) { return new AdvertisementForm(loaded); };
    c.type = [](kit::FormHost* f, const QString&, const QString& value) {
      f->findChild<QLineEdit*>(QStringLiteral("عنوان الإعلان"))->setText(value);
    };
  } else if (form == QLatin1String("category")) {
    c.path = QStringLiteral("/v1/store/categories/5");
    c.write = "POST";
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/categories"));
    c.open = [](const Json& loaded) { return new ClassificationSheet(CategoriesScreen::categoryKind(), loaded); };
    c.type = [](kit::FormHost* f, const QString&, const QString& value) { as<ClassificationSheet>(f)->nameField()->setText(value); };
  } else if (form == QLatin1String("payment method")) {
    c.path = QStringLiteral("/v1/store/payment-methods/5");
    c.write = "POST";
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/payment-methods"));
    c.open = [](const Json& loaded) { return new PaymentMethodForm(loaded); };
    c.type = [](kit::FormHost* f, const QString& field, const QString& value) {
      if (field == "active") as<PaymentMethodForm>(f)->activeSwitch()->setOn(value == "1");
      else as<PaymentMethodForm>(f)->nameField()->setText(value);
    };
  } else if (form == QLatin1String("shipping company")) {
    c.path = QStringLiteral("/v1/store/shipping-companies/5");
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/shipping-companies"));
    c.open = [](const Json& loaded) { return new ShippingCompanyForm(loaded); };
    c.type = [](kit::FormHost* f, const QString&, const QString& value) { as<ShippingCompanyForm>(f)->nameField()->setText(value); };
  } else if (form == QLatin1String("staff user")) {
    c.path = QStringLiteral("/v1/store/staff-users/5");
    c.holds = heldAt(c.path, QStringLiteral("/v1/store/staff-users"));
    c.open = [](const Json& loaded) { return new StaffUserForm(nullptr, loaded); };
    c.type = [](kit::FormHost* f, const QString& field, const QString& value) {
      if (field == "visible") f->findChild<ToggleSwitch*>(QStringLiteral("visibleSwitch"))->setChecked(value == "1");
      else f->findChild<QLineEdit*>(QStringLiteral("اسم الموظف"))->setText(value);
    };
  } else if (form == QLatin1String("branch")) {
    // A branch has no read of its own: it is found in the whole list.
    c.path = QStringLiteral("/v1/store/branches/5");
    c.holds = [](TestServer& server, const Json& record) {
      testutil::setAnswer(server, "GET", QStringLiteral("/v1/store/branches"), testutil::ok(Json::array({record})));
    };
    c.open = [](const Json&) { return new BranchFormScreen(5); };
    c.type = [](kit::FormHost* f, const QString&, const QString& value) { f->findChild<QLineEdit*>(QStringLiteral("اسم الفرع"))->setText(value); };
  } else if (form == QLatin1String("rack") || form == QLatin1String("shelf")) {
    const bool rack = form == QLatin1String("rack");
    const QString list = rack ? QStringLiteral("/v1/store/racks") : QStringLiteral("/v1/store/shelves");
    c.path = list + QStringLiteral("/5");
    c.holds = [list, rack](TestServer& server, const Json& record) {
      testutil::setAnswer(server, "GET", list, testutil::ok(Json::array({record})));
      testutil::setAnswer(server, "GET", QStringLiteral("/v1/store/warehouses"), testutil::ok(Json::array({{{"id", 1}, {"name", "الرئيسي"}}})));
      if (!rack)
        testutil::setAnswer(server, "GET", QStringLiteral("/v1/store/racks"),
                            testutil::ok(Json::array({{{"id", 2}, {"name", "أ"}, {"warehouse_id", 1}}})));
    };
    c.open = [rack](const Json&) -> kit::FormHost* {
      if (rack) return new RackFormScreen(5);
      return new ShelfFormScreen(5);
    };
    c.type = [](kit::FormHost* f, const QString&, const QString& value) {
      if (auto* r = as<RackFormScreen>(f)) r->nameField()->setText(value);
      else as<ShelfFormScreen>(f)->nameField()->setText(value);
    };
  } else if (form == QLatin1String("collection")) {
    // A party's collection: read among the party's dues, written under the collect path.
    c.path = QStringLiteral("/v1/store/dues/collect/5");
    c.holds = [](TestServer& server, const Json& record) {
      testutil::setAnswer(server, "GET", QStringLiteral("/v1/store/dues/9"), testutil::ok({{"collections", Json::array({record})}}));
    };
    c.open = [](const Json& loaded) {
      return new EditCollectScreen(9, loaded, Json::array({{{"id", 3}, {"name", "نقداً"}}, {{"id", 4}, {"name", "بطاقة"}}}));
    };
    c.type = [](kit::FormHost* f, const QString& field, const QString& value) {
      auto* form = as<EditCollectScreen>(f);
      if (field == "amount") {
        form->amountField()->setText(value);
        return;
      }
      const int entry = form->paymentTypeBox()->findData(value);
      form->paymentTypeBox()->setCurrentIndex(entry);
      Q_EMIT form->paymentTypeBox()->activated(entry);
    };
  }
  return c;
}

}  // namespace editmerge

using namespace editmerge;

class EditMergeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void mergedOverWhatTheServerHolds_data() {
    QTest::addColumn<Json>("shown");  // the write the form would have sent when it loaded
    QTest::addColumn<Json>("mine");   // the write the user's values make
    QTest::addColumn<Json>("record");  // the record read just before it goes
    QTest::addColumn<Json>("goes");
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<bool>("held");
    QTest::addColumn<Json>("loaded");  // the record the form loaded; null: the form named none
    const Json shown{{"name", "شركة"}, {"cost", 3000.0}, {"days", 2}, {"status", 1}};
    QTest::newRow("untouched values carry the server's")
        << shown << Json{{"name", "شركة"}, {"cost", 3000.0}, {"days", 5}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", 3500}, {"days", 2}, {"status", false}}
        << Json{{"name", "شركة"}, {"cost", 3500.0}, {"days", 5}, {"status", 0}} << QStringList() << false << Json();
    QTest::newRow("both changed to different values")
        << shown << Json{{"name", "شركة"}, {"cost", 4000.0}, {"days", 2}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", "3500.00"}, {"days", 2}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", 4000.0}, {"days", 2}, {"status", 1}} << QStringList{"cost"} << false << Json();
    QTest::newRow("both changed to the same value")
        << shown << Json{{"name", "شركة"}, {"cost", 3500.0}, {"days", 2}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", "3500.00"}, {"days", 2}, {"status", true}}
        << Json{{"name", "شركة"}, {"cost", 3500.0}, {"days", 2}, {"status", 1}} << QStringList() << true << Json();
    QTest::newRow("nothing changed on either side") << shown << shown << Json{{"name", " شركة "}, {"cost", 3000}, {"days", "2"}, {"status", 1}}
                                                    << shown << QStringList() << true << Json();
    QTest::newRow("a value the record does not show goes as typed")
        << shown << Json{{"name", "شركة"}, {"cost", 3000.0}, {"days", 2}, {"status", 1}, {"password", "x"}}
        << Json{{"name", "شركة"}, {"cost", 3000}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", 3000.0}, {"days", 2}, {"status", 1}, {"password", "x"}} << QStringList() << false << Json();
    // A list the form read leniently (a member that is no id): no value the form could have shown,
    // so neither carried nor taken for the server's change.
    QTest::newRow("a value no form could show") << Json{{"rack_ids", {5, 7}}} << Json{{"rack_ids", {7, 9}}}
                                                << Json{{"rack_ids", {5, "7", "x"}}} << Json{{"rack_ids", {7, 9}}} << QStringList()
                                                << false << Json();
    // A code sent as text is text: the number 7 held is not the "007" the form showed, and the
    // untouched code carries it (which is then what the server holds).
    QTest::newRow("text stays text") << Json{{"code", "007"}} << Json{{"code", "007"}} << Json{{"code", 7}} << Json{{"code", "7"}}
                                     << QStringList() << true << Json();
    // A multipart edit: texts replaced in place, a flag written as the form writes it, a list as
    // one part per member.
    const auto parts = [](std::initializer_list<std::pair<const char*, const char*>> list) {
      Json out = Json::array();
      for (const auto& [name, value] : list) out.push_back(Json::array({name, value}));
      return out;
    };
    QTest::newRow("form parts") << parts({{"name", "أ"}, {"status", "1"}, {"ids[]", "1"}, {"ids[]", "2"}})
                                << parts({{"name", "ب"}, {"status", "1"}, {"ids[]", "1"}, {"ids[]", "2"}})
                                << Json{{"name", "أ"}, {"status", false}, {"ids", {3}}}
                                << parts({{"name", "ب"}, {"status", "0"}, {"ids[]", "3"}}) << QStringList() << false << Json();
    // A row the user took out (a batch) changes the record: never "held already".
    QTest::newRow("a row taken out") << parts({{"name", "أ"}, {"stocks[0][qty]", "3"}}) << parts({{"name", "أ"}})
                                     << Json{{"name", "أ"}, {"stocks", Json::array({{{"qty", 3}}})}} << parts({{"name", "أ"}})
                                     << QStringList() << false << Json();
    // Judged against the record the form loaded: a value the form shows otherwise than the server
    // holds it (a null shown as the form's default) is no change on the server while the server
    // still holds what it held. An untouched one goes as the form shows it; one the user typed goes
    // unasked.
    QTest::newRow("a null shown as a default, untouched")
        << Json{{"name", "أ"}, {"vat_type", "exclusive"}, {"country", "العراق"}}
        << Json{{"name", "ب"}, {"vat_type", "exclusive"}, {"country", "العراق"}}
        << Json{{"name", "أ"}, {"vat_type", nullptr}, {"country", nullptr}}
        << Json{{"name", "ب"}, {"vat_type", "exclusive"}, {"country", "العراق"}} << QStringList() << false
        << Json{{"name", "أ"}, {"vat_type", nullptr}, {"country", nullptr}};
    // Left empty over the server's null: it stays null, and a save of nothing else sends nothing.
    QTest::newRow("left empty over a null") << Json{{"name", "أ"}, {"email", ""}} << Json{{"name", "أ"}, {"email", ""}}
                                            << Json{{"name", "أ"}, {"email", nullptr}} << Json{{"name", "أ"}, {"email", nullptr}}
                                            << QStringList() << true << Json();
    QTest::newRow("typed over an empty value the server still holds")
        << Json{{"alert_qty", 0}} << Json{{"alert_qty", 5}} << Json{{"alert_qty", nullptr}} << Json{{"alert_qty", 5}} << QStringList()
        << false << Json{{"alert_qty", nullptr}};
    // The server set it since: untouched it carries the server's value, typed it is asked about.
    QTest::newRow("set on the server since, untouched")
        << Json{{"name", "أ"}, {"vat_type", "exclusive"}} << Json{{"name", "ب"}, {"vat_type", "exclusive"}}
        << Json{{"name", "أ"}, {"vat_type", "inclusive"}} << Json{{"name", "ب"}, {"vat_type", "inclusive"}} << QStringList() << false
        << Json{{"name", "أ"}, {"vat_type", nullptr}};
    QTest::newRow("set on the server since, typed") << Json{{"alert_qty", 0}} << Json{{"alert_qty", 5}} << Json{{"alert_qty", 7}}
                                                    << Json{{"alert_qty", 5}} << QStringList{"alert_qty"} << false
                                                    << Json{{"alert_qty", nullptr}};
    // Rows that travel by position, over other rows than the form loaded: the server's go whole
    // when the user changed none; nothing goes when the user changed one.
    // (A form that makes its write of a record itself: the record as that write.)
    const Json twoRows = parts({{"name", "أ"}, {"stocks[0][id]", "1"}, {"stocks[0][qty]", "3"}});
    const Json server = parts({{"name", "أ"}, {"stocks[0][id]", "1"}, {"stocks[0][qty]", "3"}, {"stocks[1][id]", "2"}, {"stocks[1][qty]", "7"}});
    QTest::newRow("rows added on the server, none changed")
        << twoRows << parts({{"name", "ب"}, {"stocks[0][id]", "1"}, {"stocks[0][qty]", "3"}}) << server
        << parts({{"name", "ب"}, {"stocks[0][id]", "1"}, {"stocks[0][qty]", "3"}, {"stocks[1][id]", "2"}, {"stocks[1][qty]", "7"}})
        << QStringList() << false << Json();
    QTest::newRow("rows added on the server, one changed")
        << twoRows << parts({{"name", "ب"}, {"stocks[0][id]", "1"}, {"stocks[0][qty]", "4"}}) << server
        << parts({{"name", "ب"}, {"stocks[0][id]", "1"}, {"stocks[0][qty]", "4"}}) << QStringList{"stocks"} << false << Json();
  }
  void mergedOverWhatTheServerHolds() {
    QFETCH(Json, shown);
    QFETCH(Json, mine);
    QFETCH(Json, record);
    QFETCH(Json, goes);
    QFETCH(QStringList, conflicts);
    QFETCH(bool, held);
    QFETCH(Json, loaded);
    kit::ValueReads reads;
    reads.readers.insert(QStringLiteral("ids[]"), kit::readAt(QStringLiteral("ids")));
    reads.kinds.insert(QStringLiteral("password"), kit::ValueKind::Secret);
    reads.kinds.insert(QStringLiteral("alert_qty"), kit::ValueKind::Amount);
    // The form reads each value as the record holds it, unless the row gives the form's write.
    const ApiRequest onServer = record.is_array() ? requestOf(record) : kit::writtenAsRead(requestOf(shown), record, reads);
    kit::EditWrites writes{requestOf(mine), requestOf(shown), std::nullopt, onServer};
    if (record.is_object()) writes.record = record;
    if (!loaded.is_null()) writes.loaded = kit::writtenAsRead(requestOf(shown), loaded, reads);
    const kit::Merged merged = kit::mergeEdit(writes, reads, {}, {QStringLiteral("stocks")});
    QStringList found;
    for (const kit::Conflict& c : merged.conflicts) found << c.key;
    if (!merged.rowsMoved.isEmpty()) found << merged.rowsMoved;
    QCOMPARE(found, conflicts);
    QCOMPARE(merged.held, held);
    QCOMPARE(tableOf(merged.request), tableOf(requestOf(goes)));
  }

  void init() { server = testutil::freshServer(); }
  void cleanup() { server.reset(); }

  // Through a real form: the record read just before the save, and what goes.
  void formSavesOverTheServersRecord_data() {
    QTest::addColumn<Json>("now");           // the record when the user saves
    QTest::addColumn<QString>("typedName");  // typed over the loaded "شركة"
    QTest::addColumn<QString>("pick");       // the conflict's pick: "server", "mine" or none
    QTest::addColumn<Json>("sent");          // the body that goes; null: nothing goes
    QTest::addColumn<QString>("notice");
    QTest::newRow("another till switched it off") << Json{{"id", 5}, {"name", "شركة"}, {"cost", 3000}, {"status", 0}}
                                                  << "شركة جديدة" << QString()
                                                  << Json{{"name", "شركة جديدة"}, {"cost", 3000.0}, {"status", 0}} << "تم الحفظ";
    // The server's value picked for the one field the user changed: nothing is left to send.
    QTest::newRow("renamed at another till too, the server's picked")
        << Json{{"id", 5}, {"name", "شركة أخرى"}, {"cost", 3000}, {"status", 1}} << "شركة جديدة" << "server" << Json()
        << kit::conflicts::heldAlready();
    QTest::newRow("renamed at another till too, mine picked")
        << Json{{"id", 5}, {"name", "شركة أخرى"}, {"cost", 3000}, {"status", 1}} << "شركة جديدة" << "mine"
        << Json{{"name", "شركة جديدة"}, {"cost", 3000.0}, {"status", 1}} << "تم الحفظ";
    QTest::newRow("the server holds it already") << Json{{"id", 5}, {"name", "شركة جديدة"}, {"cost", 3000}, {"status", 1}}
                                                 << "شركة جديدة" << QString() << Json() << kit::conflicts::heldAlready();
    QTest::newRow("saved untouched") << Json{{"id", 5}, {"name", "شركة"}, {"cost", 3000}, {"status", 1}} << "شركة" << QString()
                                     << Json() << kit::conflicts::heldAlready();
  }
  void formSavesOverTheServersRecord() {
    QFETCH(Json, now);
    QFETCH(QString, typedName);
    QFETCH(QString, pick);
    QFETCH(Json, sent);
    QFETCH(QString, notice);
    const QString path = QStringLiteral("/v1/test/things/5");
    testutil::setAnswer(*server, "GET", path, testutil::ok({{"id", 5}, {"name", "شركة"}, {"cost", 3000}, {"status", 1}}));
    server->onJson("PUT", path, {{"status", true}, {"message", "تم الحفظ"}});
    QWidget window;
    window.resize(700, 600);
    window.show();
    QPointer<ThingForm> form = new ThingForm;
    QCoro::Task<bool> opened = kit::openForm(&window, form);
    QVERIFY(waitUntil([&] { return form && form->loaded(); }));
    form->name()->setText(typedName);
    testutil::setAnswer(*server, "GET", path, testutil::ok(now));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    if (!pick.isEmpty()) {
      // Nothing goes while the conflict is open: it shows beside the server's value.
      QVERIFY(waitUntil([&] { return form->conflictNote()->isVisible(); }));
      QVERIFY(!form->saveButton()->isEnabled());
      QVERIFY(testutil::hasText(form->conflictNote(), QStringLiteral("شركة أخرى")));
      QCOMPARE(server->count("PUT", path), 0);
      auto* choice = form->conflictNote()->findChild<QPushButton*>(pick == "server" ? QStringLiteral("takeServerValue")
                                                                                     : QStringLiteral("keepMyValue"));
      QVERIFY(choice);
      QTest::mouseClick(choice, Qt::LeftButton);
      QVERIFY(waitUntil([&] { return form->saveButton()->isEnabled() && !form->conflictNote()->isVisible(); }));
      QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    }
    QVERIFY(waitUntil([&] { return !form || !form->isVisible(); }));
    QVERIFY(testutil::toastTexts().contains(notice));
    if (sent.is_null()) {
      QCOMPARE(server->count("PUT", path), 0);
    } else {
      QCOMPARE(server->count("PUT", path), 1);
      QCOMPARE(server->requestsTo("PUT", path).front().json(), sent);
    }
    QVERIFY(QCoro::waitFor(std::move(opened)));
  }

  // A conflict shows each value as its field does: a number as the number field writes one, never
  // «4200.0»; the server's value picked goes into the field the same way.
  void conflictShowsValuesAsTheFieldDoes() {
    const QString path = QStringLiteral("/v1/test/things/5");
    testutil::setAnswer(*server, "GET", path, testutil::ok({{"id", 5}, {"name", "شركة"}, {"cost", 3000}, {"status", 1}}));
    QWidget window;
    window.resize(700, 600);
    window.show();
    QPointer<ThingForm> form = new ThingForm;
    QCoro::Task<bool> opened = kit::openForm(&window, form);
    QVERIFY(waitUntil([&] { return form && form->loaded(); }));
    form->cost()->setText(QStringLiteral("5000"));
    testutil::setAnswer(*server, "GET", path, testutil::ok({{"id", 5}, {"name", "شركة"}, {"cost", 4200.0}, {"status", 1}}));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return form->conflictNote()->isVisible(); }));
    auto* text = form->conflictNote()->findChild<QLabel*>(QStringLiteral("conflictText"));
    QVERIFY(text);
    QVERIFY2(text->text().contains(QStringLiteral("«4200»")) && text->text().contains(QStringLiteral("«5000»")), qPrintable(text->text()));
    QVERIFY(!text->text().contains(QStringLiteral("4200.0")) && !text->text().contains(QStringLiteral("5000.0")));
    QVERIFY(testutil::hasText(form, kit::conflicts::onServerNow(QStringLiteral("4200"))));
    QTest::mouseClick(form->conflictNote()->findChild<QPushButton*>(QStringLiteral("takeServerValue")), Qt::LeftButton);
    QCOMPARE(form->cost()->text(), QStringLiteral("4200"));
    form->finish(false);
    QVERIFY(!QCoro::waitFor(std::move(opened)));
  }

  // Real forms whose inputs show a value otherwise than the server holds it: a product's VAT type
  // held as null shows as "exclusive", its empty stock alert as 0; a customer's null country as the
  // default one; an advertisement's, a category's, a rack's null status, a staff member's null
  // visibility as on; a payment method's null flag as off; a null cost as 0. Nothing changed them on
  // the server: no question, and the form's values go, but a null shown as an empty field stays
  // null. What another till changed meanwhile still carries over the fields the user left.
  void formsSendWhatTheyShow_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<Json>("loaded");
    QTest::addColumn<Json>("now");  // the record at the save
    QTest::addColumn<QStringList>("typed");  // field=value
    QTest::addColumn<QStringList>("sent");   // key=value the save must carry
    const Json product = heldProduct();
    Json renamedElsewhere = product;
    renamedElsewhere["productName"] = "شاي أحمر";
    QTest::newRow("product: VAT type held as null, renamed") << "product" << product << product << QStringList{"name=شاي أخضر"}
                                                             << QStringList{"productName=شاي أخضر", "vat_type=exclusive", "alert_qty=0"};
    QTest::newRow("product: empty stock alert, 5 typed") << "product" << product << product << QStringList{"alert=5"}
                                                         << QStringList{"alert_qty=5", "vat_type=exclusive", "productName=شاي"};
    QTest::newRow("product: empty stock alert, 5 typed, renamed at another till")
        << "product" << product << renamedElsewhere << QStringList{"alert=5"}
        << QStringList{"alert_qty=5", "vat_type=exclusive", "productName=شاي أحمر", "stocks[0][id]=41"};
    const Json held = heldCustomer();
    Json cityElsewhere = held;
    cityElsewhere["shipping_address"]["city"] = "البصرة";
    const QString country = QStringLiteral("country=") + customer::kDefaultCountry;
    QTest::newRow("customer: country held as null, renamed") << "customer" << held << held << QStringList{"name=سارة علي"}
                                                             << QStringList{"name=سارة علي", country};
    QTest::newRow("customer: country held as null, city set at another till")
        << "customer" << held << cityElsewhere << QStringList{"name=سارة علي"} << QStringList{"name=سارة علي", "city=البصرة", country};
    // Fields the sheet shows empty go as the server holds them: null stays null, "" stays "", and
    // one cleared at another till since goes cleared.
    Json nulls = held;
    nulls["email"] = nullptr;
    nulls["shipping_address"]["state"] = nullptr;
    nulls["shipping_address"]["zip_code"] = nullptr;
    Json mailed = nulls;
    mailed["email"] = "sara@example.com";
    QTest::newRow("customer: e-mail, state and postal code held as null, renamed")
        << "customer" << nulls << nulls << QStringList{"name=سارة علي"}
        << QStringList{"name=سارة علي", "email=null", "state=null", "zip_code=null", "city=بغداد", country};
    QTest::newRow("customer: e-mail cleared to null at another till, renamed")
        << "customer" << mailed << nulls << QStringList{"name=سارة علي"} << QStringList{"name=سارة علي", "email=null", "state=null"};
    QTest::newRow("customer: e-mail held empty, renamed")
        << "customer" << held << held << QStringList{"name=سارة علي"} << QStringList{"name=سارة علي", "email=", "state="};
    // A status the server clears is on as these forms show it, an unknown position the top one.
    const Json ad{{"id", 5}, {"title", "تخفيضات"}, {"description", ""}, {"link", ""}, {"position", "top"}, {"status", 1}};
    Json adCleared = ad;
    adCleared["status"] = nullptr;
    adCleared["position"] = nullptr;
    QTest::newRow("advertisement: status and position cleared, retitled")
        << "advertisement" << ad << adCleared << QStringList{"title=تخفيضات الصيف"}
        << QStringList{"title=تخفيضات الصيف", "status=1", "position=top"};
    const Json category{{"id", 5}, {"name", "مشروبات"}, {"status", 1}, {"variationColor", 1}};
    Json categoryCleared = category;
    categoryCleared["status"] = nullptr;
    QTest::newRow("category: status cleared, renamed") << "category" << category << categoryCleared << QStringList{"name=عصائر"}
                                                       << QStringList{"categoryName=عصائر", "status=1", "variationColor=1", "variationSize=0"};
    // A payment method's null flag is off and its fee held as "null" empty, as the sheet shows them.
    const Json method{{"id", 5}, {"name", "زين كاش"}, {"type", "online"}, {"gateway", "zaincash"}, {"fee_percent", nullptr},
                      {"fee_fixed", "null"}, {"config", nullptr}, {"is_active", nullptr}};
    Json methodOff = method;
    methodOff["is_active"] = false;
    Json methodNullText = method;
    methodNullText["fee_percent"] = "null";
    QTest::newRow("payment method: flag held as null then as false, switched on")
        << "payment method" << method << methodOff << QStringList{"active=1"} << QStringList{"is_active=1", "name=زين كاش", "fee_fixed="};
    QTest::newRow("payment method: fee held as null then as the text null, renamed")
        << "payment method" << method << methodNullText << QStringList{"name=زين كاش بلس"}
        << QStringList{"name=زين كاش بلس", "fee_percent=", "fee_fixed=", "is_active=0"};
    // A shipping company's missing cost is 0.
    const Json company{{"id", 5}, {"name", "السريع"}, {"city", "بغداد"}, {"cost", nullptr}, {"days", 2}};
    Json companyNullText = company;
    companyNullText["cost"] = "null";
    Json companyFree = company;
    companyFree["cost"] = 0;
    Json companyCleared = company;
    companyCleared["days"] = 4;
    QTest::newRow("shipping company: cost held as the text null then as null, renamed")
        << "shipping company" << companyNullText << company << QStringList{"name=السريع للشحن"}
        << QStringList{"name=السريع للشحن", "cost=0.0", "days=2"};
    QTest::newRow("shipping company: cost 0 cleared and days set at another till, renamed")
        << "shipping company" << companyFree << companyCleared << QStringList{"name=السريع للشحن"}
        << QStringList{"name=السريع للشحن", "cost=0.0", "days=4"};
    // A staff member's missing visibility is visible.
    const Json staff{{"id", 5}, {"name", "علي"}, {"email", "ali@example.com"}, {"branch_id", nullptr}, {"visibility", 1}};
    Json staffUnset = staff;
    staffUnset["visibility"] = nullptr;
    QTest::newRow("staff user: visibility cleared, renamed")
        << "staff user" << staff << staffUnset << QStringList{"name=علي حسن"} << QStringList{"name=علي حسن", "visibility=1", "branch_id=null"};
    QTest::newRow("staff user: visibility held as null then as 1, hidden")
        << "staff user" << staffUnset << staff << QStringList{"visible=0"} << QStringList{"visibility=0", "name=علي"};
    // A branch's optional phone, e-mail and opening balance held as null stay null.
    const Json branch{{"id", 5}, {"name", "الفرع الرئيسي"}, {"phone", nullptr}, {"email", nullptr}, {"address", "بغداد"},
                      {"branchOpeningBalance", nullptr}, {"status", 1}};
    QTest::newRow("branch: phone, e-mail and opening balance held as null, renamed")
        << "branch" << branch << branch << QStringList{"name=فرع الكرادة"}
        << QStringList{"name=فرع الكرادة", "phone=null", "email=null", "branchOpeningBalance=null", "address=بغداد", "status=1"};
    // A rack or shelf saved before its flag existed is active.
    const Json rack{{"id", 5}, {"name", "رف أ"}, {"warehouse_id", 1}, {"status", 1}};
    Json rackUnset = rack;
    rackUnset["status"] = nullptr;
    QTest::newRow("rack: status cleared, renamed")
        << "rack" << rack << rackUnset << QStringList{"name=رف ب"} << QStringList{"name=رف ب", "status=1", "warehouse_id=1"};
    const Json shelf{{"id", 5}, {"name", "رف علوي"}, {"warehouse_id", 1}, {"status", "1"}, {"rack_ids", Json::array({2})}};
    Json shelfUnset = shelf;
    shelfUnset["status"] = nullptr;
    QTest::newRow("shelf: status cleared, renamed")
        << "shelf" << shelf << shelfUnset << QStringList{"name=رف سفلي"} << QStringList{"name=رف سفلي", "status=1", "rack_ids=[2]"};
    // A collection's missing date goes as none, not as an empty date; one held without a payment type
    // opens, and the type picked goes.
    const Json collection{{"id", 5}, {"payDueAmount", 25000}, {"payment_type_id", 3}, {"paymentDate", "2026-03-01"}, {"notes", ""}};
    Json undated = collection;
    undated["paymentDate"] = nullptr;
    Json untyped = collection;
    untyped["payment_type_id"] = nullptr;
    QTest::newRow("collection: date cleared at another till, amount typed")
        << "collection" << collection << undated << QStringList{"amount=30000"}
        << QStringList{"payDueAmount=30000", "paymentDate=null", "payment_type_id=3"};
    QTest::newRow("collection: held without a payment type, one picked")
        << "collection" << untyped << untyped << QStringList{"type=4"} << QStringList{"payment_type_id=4", "payDueAmount=25000"};
  }
  void formsSendWhatTheyShow() {
    QFETCH(QString, form);
    QFETCH(Json, loaded);
    QFETCH(Json, now);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, sent);
    const FormCase c = formCase(form);
    QVERIFY2(c.open, qPrintable(form));
    server->onJson("GET", QStringLiteral("/v1/store/dropdowns"),
                   testutil::ok({{"categories", Json::array({{{"id", 1}, {"name", "مشروبات"}}})},
                                 {"warehouses", Json::array({{{"id", 1}, {"name", "الرئيسي"}}})}}));
    c.holds(*server, loaded);
    server->onJson(c.write, c.path, {{"status", true}});
    std::unique_ptr<Navigator> nav = testutil::shownNavigator({900, 900});
    nav->replaceAll(new QWidget);
    QPointer<kit::FormHost> host = c.open(loaded);
    QCoro::Task<bool> opened = kit::openForm(nav->top(), host);
    QVERIFY(waitUntil([&] { return host && host->loaded(); }));
    for (const QString& edit : typed) c.type(host, edit.section(QLatin1Char('='), 0, 0), edit.section(QLatin1Char('='), 1));
    // The record as the server holds it at the save.
    c.holds(*server, now);
    QTest::mouseClick(host->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return server->count(c.write, c.path) == 1 || (host && host->conflictNote()->isVisible()); }));
    QVERIFY2(!host || !host->conflictNote()->isVisible(), "the user was asked about a value nobody else changed");
    const RecordedRequest body = server->requestsTo(c.write, c.path).front();
    for (const QString& pair : sent)
      QCOMPARE(sentOf(body, pair.section(QLatin1Char('='), 0, 0)), pair.section(QLatin1Char('='), 1));
    QVERIFY(QCoro::waitFor(std::move(opened)));
  }

 private:
  std::unique_ptr<TestServer> server;
};

KESTROVA_TEST(EditMergeTest)
#include "edit_merge_test.moc"
