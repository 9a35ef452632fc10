// An edit sends the user's changes over a read made just before it goes: a value the user left as
// the form showed it carries what the server holds now, a changed one the user's; one both changed
// to different values is a conflict and nothing goes until the user picks; a save the server holds
// already sends nothing. Values are compared as what they are sent as (a code "007" is not 7).

#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/kit/edit_merge.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/toggle_switch.h"

#include <QPushButton>
#include <memory>

Q_DECLARE_METATYPE(Json)

using testutil::waitUntil;

namespace editmerge {

// A write in a table: an object is a JSON body, a list of [name, value] pairs a form's parts.
ApiRequest writeOf(const Json& body) {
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
    return writeOf(Json{{"name", m_name->text().trimmed().toStdString()},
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
    const Json shown{{"name", "شركة"}, {"cost", 3000.0}, {"days", 2}, {"status", 1}};
    QTest::newRow("untouched values carry the server's")
        << shown << Json{{"name", "شركة"}, {"cost", 3000.0}, {"days", 5}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", 3500}, {"days", 2}, {"status", false}}
        << Json{{"name", "شركة"}, {"cost", 3500.0}, {"days", 5}, {"status", 0}} << QStringList() << false;
    QTest::newRow("both changed to different values")
        << shown << Json{{"name", "شركة"}, {"cost", 4000.0}, {"days", 2}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", "3500.00"}, {"days", 2}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", 4000.0}, {"days", 2}, {"status", 1}} << QStringList{"cost"} << false;
    QTest::newRow("both changed to the same value")
        << shown << Json{{"name", "شركة"}, {"cost", 3500.0}, {"days", 2}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", "3500.00"}, {"days", 2}, {"status", true}}
        << Json{{"name", "شركة"}, {"cost", 3500.0}, {"days", 2}, {"status", 1}} << QStringList() << true;
    QTest::newRow("nothing changed on either side") << shown << shown << Json{{"name", " شركة "}, {"cost", 3000}, {"days", "2"}, {"status", 1}}
                                                    << shown << QStringList() << true;
    QTest::newRow("a value the record does not show goes as typed")
        << shown << Json{{"name", "شركة"}, {"cost", 3000.0}, {"days", 2}, {"status", 1}, {"password", "x"}}
        << Json{{"name", "شركة"}, {"cost", 3000}, {"status", 1}}
        << Json{{"name", "شركة"}, {"cost", 3000.0}, {"days", 2}, {"status", 1}, {"password", "x"}} << QStringList() << false;
    // A list the form read leniently (a member that is no id): no value the form could have shown,
    // so neither carried nor taken for the server's change.
    QTest::newRow("a value no form could show") << Json{{"rack_ids", {5, 7}}} << Json{{"rack_ids", {7, 9}}}
                                                << Json{{"rack_ids", {5, "7", "x"}}} << Json{{"rack_ids", {7, 9}}} << QStringList()
                                                << false;
    // A code sent as text is text: the number 7 held is not the "007" the form showed, and the
    // untouched code carries it (which is then what the server holds).
    QTest::newRow("text stays text") << Json{{"code", "007"}} << Json{{"code", "007"}} << Json{{"code", 7}} << Json{{"code", "7"}}
                                     << QStringList() << true;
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
                                << parts({{"name", "ب"}, {"status", "0"}, {"ids[]", "3"}}) << QStringList() << false;
    // A row the user took out (a batch) changes the record: never "held already".
    QTest::newRow("a row taken out") << parts({{"name", "أ"}, {"stocks[0][qty]", "3"}}) << parts({{"name", "أ"}})
                                     << Json{{"name", "أ"}, {"stocks", Json::array({{{"qty", 3}}})}} << parts({{"name", "أ"}})
                                     << QStringList() << false;
  }
  void mergedOverWhatTheServerHolds() {
    QFETCH(Json, shown);
    QFETCH(Json, mine);
    QFETCH(Json, record);
    QFETCH(Json, goes);
    QFETCH(QStringList, conflicts);
    QFETCH(bool, held);
    kit::ValueReads reads;
    reads.readers.insert(QStringLiteral("ids[]"), kit::readAt(QStringLiteral("ids")));
    reads.kinds.insert(QStringLiteral("password"), kit::ValueKind::Secret);
    const kit::Merged merged = kit::mergeEdit(writeOf(mine), writeOf(shown), record, reads);
    QStringList found;
    for (const kit::Conflict& c : merged.conflicts) found << c.key;
    QCOMPARE(found, conflicts);
    QCOMPARE(merged.held, held);
    QCOMPARE(tableOf(merged.request), tableOf(writeOf(goes)));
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

 private:
  std::unique_ptr<TestServer> server;
};

KESTROVA_TEST(EditMergeTest)
#include "edit_merge_test.moc"
