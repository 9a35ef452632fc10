// The units list and its dialog through the real widgets against a loopback server.

#include "ui/ui_components.h"
#include "ui/toggle_switch.h"
#include "features/units/units_screen.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

Json unitsAnswer() {
  return {{"status", true},
          {"data",
           {{{"id", 1}, {"name", "قطعة"}, {"status", true}},
            {{"id", 2}, {"name", "كرتون"}, {"status", 1}},
            {{"id", 3}, {"name", "باكيت"}, {"status", false}},
            {{"id", 4}, {"name", "درزن"}, {"status", 0}},
            {{"id", 5}, {"name", "علبة"}, {"status", nullptr}},
            {{"id", 6}, {"name", "كيس"}, {"status", "1"}},
            {{"id", 7}, {"status", true}}}}};
}

template <typename T>
T* topLevel(const QString& name) {
  T* found = nullptr;
  return testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) found = qobject_cast<T*>(w);
    return found != nullptr;
  }) ? found : nullptr;
}

}  // namespace

class UnitsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<UnitsScreen> screen;

  void open() {
    screen = std::make_unique<UnitsScreen>();
    screen->resize(700, 800);
    screen->show();
    QVERIFY(loaded(1));
  }
  bool loaded(int loads) {
    const bool ok =
        server->waitFor("GET", "/v1/store/units", loads) && testutil::waitUntil([&] { return !screen->loading(); });
    // Let the new rows be shown and laid out before they are clicked.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return ok;
  }
  QWidget* row(const QString& name) {
    for (QWidget* r : screen->findChildren<QWidget*>("unitRow"))
      if (auto* l = r->findChild<QLabel*>("unitName"); l && l->text() == name) return r;
    return nullptr;
  }
  QString state(const QString& name) { return row(name)->findChild<QLabel*>("unitState")->text(); }
  // Shown, and its record loaded (an edit opens on a fresh read of the list first).
  UnitDialog* dialog() {
    UnitDialog* d = topLevel<UnitDialog>("unitDialog");
    return d && testutil::waitUntil([&] { return d->loaded(); }) ? d : nullptr;
  }

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    server->onJson("GET", "/v1/store/units", unitsAnswer());
  }
  void cleanup() {
    screen.reset();
    server.reset();
  }

  void activeReadsAsAFlag() {
    open();
    const QStringList active{"قطعة", "كرتون", "كيس"};  // true, 1 and "1"
    for (const QString& name : {"قطعة", "كرتون", "باكيت", "درزن", "علبة", "كيس"})
      QCOMPARE(state(name), active.contains(name) ? QString("فعّالة") : QString("غير فعّالة"));
    QVERIFY(row("—"));  // a unit without a name
    QCOMPARE(testutil::findButton(row("قطعة"), "toggleButton")->toolTip(), QString("تعطيل"));
    QCOMPARE(testutil::findButton(row("كيس"), "toggleButton")->toolTip(), QString("تعطيل"));
    QCOMPARE(testutil::findButton(row("علبة"), "toggleButton")->toolTip(), QString("تفعيل"));
  }

  void switchSendsTheOppositeAsInteger() {
    server->onPrefix("PUT", "/v1/store/units/", [](const RecordedRequest&) { return ScriptedAnswer::json({{"status", true}}); });
    open();
    testutil::click(testutil::findButton(row("كرتون"), "تعطيل"));
    QVERIFY(server->waitFor("PUT", "/v1/store/units/2"));
    QCOMPARE(server->requestsTo("PUT", "/v1/store/units/2").first().body, QByteArray(R"({"status":0})"));
    QVERIFY(loaded(3));  // each switch reads the list just before it goes, and again after it
    testutil::click(testutil::findButton(row("باكيت"), "تفعيل"));
    QVERIFY(server->waitFor("PUT", "/v1/store/units/3"));
    QCOMPARE(server->requestsTo("PUT", "/v1/store/units/3").first().body, QByteArray(R"({"status":1})"));
    QVERIFY(loaded(5));
    QCOMPARE(testutil::toastTexts(), (QStringList{"تم التعطيل", "تم التفعيل"}));

    server->onJson("PUT", "/v1/store/units/4", {{"message", "no"}}, 500);
    testutil::click(testutil::findButton(row("درزن"), "تفعيل"));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().size() == 3; }));
    QCOMPARE(testutil::toastTexts().last(), QString("⚠ فشل تحديث الحالة"));
    QCOMPARE(server->count("GET", "/v1/store/units"), 6);  // its read just before, no reload after
  }

  void addStartsInactiveAndTrimsTheName() {
    open();
    testutil::click(testutil::findButton(screen.get(), "إضافة"));
    UnitDialog* d = dialog();
    QVERIFY(d);
    QVERIFY(testutil::hasText(d, "إضافة وحدة"));
    QVERIFY(!d->statusSwitch()->isChecked());

    // Blank name: refused with a notice, nothing sent, the dialog stays.
    d->nameCtrl()->setText("   ");
    testutil::click(d->saveButton());
    QCOMPARE(testutil::toastTexts(), QStringList{"❗ الاسم مطلوب"});
    QVERIFY(d->isVisible());

    d->nameCtrl()->setText("  صندوق ");
    // A 2xx answer saying status false is a refusal: its message, the dialog stays with its values.
    server->onHandler("POST", "/v1/store/units", [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", false}, {"message", "الاسم مستخدم"}});
    });
    testutil::click(d->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/units"));
    QCOMPARE(server->requestsTo("POST", "/v1/store/units").first().body, QByteArray(R"({"unitName":"صندوق","status":0})"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QString("الاسم مستخدم"));
    QVERIFY(d->isVisible());
    QCOMPARE(d->nameCtrl()->text(), QString("  صندوق "));

    // An answer without a status key is a success.
    server->onHandler("POST", "/v1/store/units", [](const RecordedRequest&) { return ScriptedAnswer::json({{"message", "ok"}}); });
    testutil::click(d->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/units", 2));
    // Read again after the save (the reads the save made before it went are counted already).
    const int readsBefore = server->count("GET", "/v1/store/units");
    QVERIFY(loaded(readsBefore + 1));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 3; }));
    QCOMPARE(testutil::toastTexts().last(), QString("✔ تمت الإضافة بنجاح"));
  }

  void editSendsPutAndAFailureKeepsTheDialog() {
    open();
    testutil::click(testutil::findButton(row("—"), "تعديل"));
    UnitDialog* d = dialog();
    QVERIFY(d);
    QVERIFY(testutil::hasText(d, "تعديل الوحدة"));
    QCOMPARE(d->nameCtrl()->text(), QString());
    QVERIFY(d->statusSwitch()->isChecked());
    QVERIFY(d->saveButton()->text().contains("تحديث"));
    d->nameCtrl()->setText("كيلو");

    server->defer("PUT", "/v1/store/units/7");
    testutil::click(d->saveButton());
    QVERIFY(server->waitFor("PUT", "/v1/store/units/7"));
    // "إلغاء" stays: it waits for the save rather than leaving before it is answered.
    QVERIFY(!d->saveButton()->isEnabled() && d->cancelButton()->isEnabled() && !d->statusSwitch()->isEnabled());
    server->release(ScriptedAnswer::raw("down", 503));
    QVERIFY(testutil::waitUntil([&] { return !d->saving(); }));
    QVERIFY(d->isVisible());
    QCOMPARE(d->nameCtrl()->text(), QString("كيلو"));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠ حدث خطأ أثناء الحفظ"});
    QCOMPARE(server->count("GET", "/v1/store/units"), 3);  // the read before the dialog opened, the read just before the save, no reload

    server->clearScripts();  // ends the deferral
    server->onJson("GET", "/v1/store/units", unitsAnswer());
    server->onJson("PUT", "/v1/store/units/7", {{"status", true}});
    testutil::click(d->saveButton());
    QVERIFY(server->waitFor("PUT", "/v1/store/units/7", 2));
    QCOMPARE(server->requestsTo("PUT", "/v1/store/units/7").last().body, QByteArray(R"({"unitName":"كيلو","status":1})"));
    QVERIFY(loaded(5));  // its read just before, then the reload
    QCOMPARE(testutil::toastTexts().last(), QString("✔ تم التحديث"));

    // Cancel closes with nothing sent and no reload (the one read is the one before it opened).
    testutil::click(testutil::findButton(row("قطعة"), "تعديل"));
    testutil::click(dialog()->cancelButton());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", "/v1/store/units"), 6);
  }

  void deleteAsksWithItsOwnButtons() {
    open();
    testutil::click(testutil::findButton(row("قطعة"), "حذف"));
    QDialog* d = topLevel<QDialog>("confirmDialog");
    QVERIFY(d);
    QVERIFY(testutil::hasText(d, "هل أنت متأكد من حذف هذه الوحدة؟"));
    d->reject();  // closed from outside: no
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", "/v1/store/units/1"), 0);

    server->onJson("DELETE", "/v1/store/units/1", {{"status", true}});
    testutil::click(testutil::findButton(row("قطعة"), "حذف"));
    testutil::click(testutil::findButton(topLevel<QDialog>("confirmDialog"), "حذف"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/units/1"));
    QVERIFY(loaded(2));
    QCOMPARE(testutil::toastTexts(), QStringList{"✔ تم حذف الوحدة"});
  }
};

KESTROVA_TEST(UnitsTest)
#include "units_test.moc"
