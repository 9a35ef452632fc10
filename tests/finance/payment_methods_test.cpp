// Payment methods: the search mode, switch and delete, and the sheet's multipart body (field
// order, nested settings, the picture) with the JSON check and the 2xx refusal.

#include "finance_fixture.h"
#include "features/finance/payment_methods_screen.h"
#include "support/earlier_write_panel.h"
#include "support/fake_image_picker.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/leave_guard.h"
#include "ui/toggle_switch.h"
#include "core/api_client.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace financetest;

namespace {
// The list is read and new methods are posted at this path; one method's edit, delete and switch
// append its id, as in "/3" or "/4/toggle".
const QString kPath = QStringLiteral("/v1/store/payment-methods");
// Two rows in a fixed order, since tests pick switches and records by index: 0 is method 3 (on,
// stored as the text "1"), 1 is method 4 (off, stored as the number 0). Method 4 also has a null
// fee, a type with no label of its own, and no config or image keys at all.
Json methods() {
  return ok(Json::array({{{"id", 3}, {"name", "زين كاش"}, {"type", "online"}, {"gateway", "zaincash"}, {"fee_percent", 0},
                          {"is_active", "1"}, {"config", {{"merchant", "M1"}}}, {"image", ""}},
                         {{"id", 4}, {"name", "آجل"}, {"type", "voucher"}, {"gateway", ""}, {"fee_percent", nullptr},
                          {"is_active", 0}}}));
}
// Flattens a multipart body in the order its parts came, so one comparison proves names, values
// and order together. A text part becomes "name=value", a file part "name:filename"; an empty
// field therefore shows as "fee_fixed=", which differs from a field that was not sent.
QStringList partNames(const RecordedRequest& r) {
  QStringList names;
  for (const RecordedPart& p : r.parts) names << (p.fileName.isEmpty() ? p.name + "=" + QString::fromUtf8(p.data) : p.name + ":" + p.fileName);
  return names;
}
}  // namespace

// Drives the payment methods screen and its sheet against a scripted local server. A test sets the
// answers first, then opens the screen and acts, and judges the result by recorded requests,
// toasts and widget state. The picture folder lives as long as the test object, so its files
// outlast a single test.
class PaymentMethodsTest : public QObject, testutil::ScreenTest<PaymentMethodsScreen, Window> {
  Q_OBJECT
  QTemporaryDir dir;

  // Opens the sheet empty for std::nullopt, or filled from a record. The sheet is looked up again
  // at each poll, because it may not exist yet when _openForm returns; nullptr means it did not
  // finish loading in time, so check the result before using it.
  PaymentMethodForm* openForm(std::optional<Json> method) {
    screen->_openForm(std::move(method));
    PaymentMethodForm* form = nullptr;
    return testutil::waitUntil([&] { return (form = window->widget->findChild<PaymentMethodForm*>()) && form->loaded(); })
               ? form
               : nullptr;
  }

 private Q_SLOTS:
  // Qt Test runs this before each test and each data row. The list answer has to be in place
  // before open(), which loads it at once.
  void init() {
    startServer();
    setAnswer(*server, "GET", kPath, methods());
  }
  // Qt Test runs this even when a check has ended the test early, so closing belongs here and not
  // at the end of a test.
  void cleanup() { closeAll(); }

  void rowsShowTypeGatewayAndFee() {
    open();
    // The raw query is compared to prove that an empty search still sends the parameter, as "q=".
    QCOMPARE(server->requests().first().rawQuery, QStringLiteral("q="));
    QVERIFY(testutil::hasText(screen, "دفع أونلاين"));
    QVERIFY(testutil::hasText(screen, "بوابة: zaincash"));
    QVERIFY(testutil::hasText(screen, "عمولة: 0%"));
    // A type the screen has no label for is shown as stored, unlike "online" above.
    QVERIFY(testutil::hasText(screen, "voucher"));
    const auto toggles = screen->findChildren<ToggleSwitch*>("activeToggle");
    QCOMPARE(toggles.size(), 2);
    QVERIFY(toggles[0]->isChecked());  // "1" reads as on
  }

  void searchModeSubmitsAndClosingReloadsAll() {
    open();
    testutil::click(screen->searchAction());
    QVERIFY(screen->searching());
    // The spaces around the word check the trimming: the request below must carry the bare word.
    screen->searchInput()->setText(" زين ");
    // Lets a request sent by mistake arrive before the count; without this the check could pass
    // too early.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", kPath), 1);  // typing alone loads nothing
    QTest::keyClick(screen->searchInput(), Qt::Key_Return);
    QVERIFY(server->waitFor("GET", kPath, 2));
    QCOMPARE(server->requestsTo("GET", kPath).last().query.queryItemValue("q"), QStringLiteral("زين"));
    // The same action closes the search mode, which empties the field and reads the whole list
    // again.
    testutil::click(screen->searchAction());
    QVERIFY(server->waitFor("GET", kPath, 3));
    QCOMPARE(server->requestsTo("GET", kPath).last().rawQuery, QStringLiteral("q="));
    QVERIFY(screen->searchInput()->text().isEmpty());
  }

  void switchKeepsItsPlaceUntilTheReload() {
    setAnswer(*server, "PATCH", kPath + "/4/toggle", {{"status", true}});
    open();
    // Index 1 is method 4, which is off. Right after the click it must still be off: the switch
    // shows the server's state, not the press.
    ToggleSwitch* toggle = screen->findChildren<ToggleSwitch*>("activeToggle")[1];
    toggle->click();
    QVERIFY(!toggle->isChecked());
    QVERIFY(server->waitFor("PATCH", kPath + "/4/toggle"));
    // The list read just before the switch, then again after it.
    QVERIFY(server->waitFor("GET", kPath, 3));
    // With no body the request does not name the wanted state, so sending it twice could turn the
    // switch back.
    QVERIFY(server->requestsTo("PATCH", kPath + "/4/toggle").first().body.isEmpty());
    setAnswer(*server, "PATCH", kPath + "/4/toggle", {{"message", "x"}}, 500);
    // The reload has to end first; the switch is then looked up again, as the reload may have
    // replaced the earlier widget.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    screen->findChildren<ToggleSwitch*>("activeToggle")[1]->click();
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("فشل تحديث الحالة"); }));
    // The count adds up as 1 for opening, 2 around the first switch and 1 before the failed one.
    QCOMPARE(server->count("GET", kPath), 4);  // its read just before, no reload after a failure
  }

  // A switch whose answer never came is read again; a second press while it is out sends nothing,
  // the next press waits while it may still arrive (stopping sends nothing), and once the server
  // shows it (stored late) the next press's read ends the wait at once and sends nothing: the
  // change is not undone.
  void unansweredSwitchIsNotUndoneByTheNextPress() {
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    // The request is recorded but its answer is held back, so the client times out while the
    // server has counted one PATCH.
    server->onHandler("PATCH", kPath + "/4/toggle", [](const RecordedRequest&) {
      ScriptedAnswer a = ScriptedAnswer::json(Json{{"status", true}});
      a.hang = true;
      return a;
    });
    open();
    // Finds the switch anew at each use, since a pointer kept across a reload may no longer be
    // valid.
    const auto toggle = [&] { return screen->findChildren<ToggleSwitch*>("activeToggle")[1]; };
    toggle()->click();
    QVERIFY(server->waitFor("PATCH", kPath + "/4/toggle"));
    toggle()->click();  // while it is out
    QVERIFY(server->waitFor("GET", kPath, 2, 10000));  // read again after the time-out
    // Waiting for the end of the load as well makes the next check read the reloaded state, which
    // is still off on the server.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::changeNote()) && !screen->loading(); }));
    QVERIFY(!toggle()->isChecked());
    QVERIFY(testutil::hasText(screen, kit::unknown::changeNote()));  // the card says so

    toggle()->click();
    QVERIFY(testutil::stopWaiting());
    QVERIFY(testutil::answersHandled());
    // Three presses, one request: the second came while the first was out, and the third was
    // stopped while waiting.
    QCOMPARE(server->count("PATCH", kPath + "/4/toggle"), 1);

    // From here the server shows the change as stored: method 4 reads as on.
    Json stored = methods();
    stored["data"][1]["is_active"] = 1;
    setAnswer(*server, "GET", kPath, stored);
    // The wait below must be met by a new toast, not by one left from the earlier presses.
    testutil::clearToasts();
    toggle()->click();
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::landedNotice()); }));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && toggle()->isChecked(); }));
    QVERIFY(!testutil::hasText(screen, kit::unknown::changeNote()));
    // Another PATCH here would have switched the method off again.
    QCOMPARE(server->count("PATCH", kPath + "/4/toggle"), 1);
  }

  void deleteAsksThenReloads() {
    setAnswer(*server, "DELETE", kPath + "/3", {{"status", false}, {"message", "مرتبطة بطلبات"}});
    open();
    testutil::click(testutil::cardButton(screen, "زين كاش", "deleteMethod"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog && testutil::hasText(dialog, "هل أنت متأكد من حذف طريقة الدفع؟"));
    QVERIFY(answerConfirm(true));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"مرتبطة بطلبات"});  // a 2xx refusal is not a success
    // A refused delete changed nothing, so only the opening load is counted.
    QCOMPARE(server->count("GET", kPath), 1);
    // This answer has no "status" at all and still counts as success; the refusal above said false
    // outright.
    setAnswer(*server, "DELETE", kPath + "/3", {{"message", "ok"}});
    testutil::click(testutil::cardButton(screen, "زين كاش", "deleteMethod"));
    QVERIFY(answerConfirm(true));
    QVERIFY(server->waitFor("GET", kPath, 2));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("تم الحذف بنجاح"));
  }

  void newMethodGoldenMultipartWithPicture() {
    const QString picture = dir.filePath("logo.png");
    // The file must hold a real image: the form checks the content of what was picked, as
    // pickedPictureIsWork shows.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    FakeImagePicker* picker = FakeImagePicker::install();
    picker->results = {picture};
    setAnswer(*server, "POST", kPath, {{"status", true}});
    open();
    PaymentMethodForm* form = openForm(std::nullopt);
    QVERIFY(form);
    QVERIFY(!form->activeSwitch()->isOn());
    QCOMPARE(form->typeBox()->currentData().toString(), QStringLiteral("cash"));
    form->pickImage();
    QDialog* source = nullptr;
    QVERIFY(testutil::waitUntil([&] { return (source = window->widget->findChild<QDialog*>("imageSourceDialog")) && source->isVisible(); }));
    testutil::click(testutil::findButton(source, "المعرض"));
    QVERIFY(testutil::waitUntil([&] { return !form->pickedFile().isEmpty(); }));
    QCOMPARE(picker->calls, QStringList{"gallery"});
    QCOMPARE(picker->qualities, QList<int>{85});

    form->nameField()->setText(" Visa ");
    // Choices are set by their stored value, not their label. A value missing from the box would
    // give -1 and clear the selection.
    form->typeBox()->setCurrentIndex(form->typeBox()->findData("online"));
    form->gatewayBox()->setCurrentIndex(form->gatewayBox()->findData("tap"));
    form->percentInput()->setText(" 2.5 ");
    form->activeSwitch()->setOn(true);
    // Covers each nested shape: an object adds a bracketed key, a list of plain values repeats one
    // name (ids gives two parts), a list of objects adds an index (hooks gives [0][url]), and an
    // empty object sends nothing. Keys must keep their typed order; sorted, hooks would come
    // before token.
    form->configInput()->setPlainText(R"({"token":"abc","keys":{"live":false,"ids":[1,2]},"hooks":[{"url":"u"}],"empty":{}})");
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kPath));
    const RecordedRequest r = server->requestsTo("POST", kPath).first();
    // The untouched fixed fee still goes, empty, and the picture comes last. The switch is sent as
    // 1, while a false inside the config goes as the word "false".
    QCOMPARE(partNames(r), (QStringList{"name=Visa", "type=online", "gateway=tap", "fee_percent=2.5", "fee_fixed=", "is_active=1",
                                        "config[token]=abc", "config[keys][live]=false", "config[keys][ids]=1",
                                        "config[keys][ids]=2", "config[hooks][0][url]=u", "image_file:logo.png"}));
    QCOMPARE(r.part("image_file")->contentType, QByteArray("image/png"));
    // The methods of that name were read just before it went; the list loads again after it.
    QVERIFY(server->waitFor("GET", kPath, 3));
    // Index 0 is the opening load, so 1 is the read made before the create; it searches by the
    // trimmed name.
    QCOMPARE(server->requestsTo("GET", kPath)[1].query.queryItemValue("q"), QStringLiteral("Visa"));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تمت الإضافة بنجاح"});
  }

  // A picked picture is work: leaving asks. A file that is not a picture says so and is not taken.
  void pickedPictureIsWork() {
    const QString notes = dir.filePath("notes.png");  // named like a picture, holds text
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString picture = dir.filePath("logo.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picture));
    FakeImagePicker* picker = FakeImagePicker::install();
    // The picks take these in order: first the text file, then the real picture.
    picker->results = {notes, picture};
    open();
    PaymentMethodForm* form = openForm(std::nullopt);
    QVERIFY(form);
    // The comma expression makes the lambda return true after the click, and the click happens
    // only once the source dialog is visible.
    const auto pick = [&] {
      form->pickImage();
      QDialog* source = nullptr;
      return testutil::waitUntil([&] { return (source = window->widget->findChild<QDialog*>("imageSourceDialog")) && source->isVisible(); }) &&
             (testutil::click(testutil::findButton(source, "المعرض")), true);
    };
    QVERIFY(pick());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الملف المختار ليس صورة"); }));
    QVERIFY(form->pickedFile().isEmpty());
    // The refused file leaves the form as untouched as before, so leaving now would have nothing
    // to ask about.
    QCOMPARE(form->leaveState(), Held::Nothing);
    QVERIFY(pick());
    QVERIFY(testutil::waitUntil([&] { return !form->pickedFile().isEmpty(); }));
    QCOMPARE(form->leaveState(), Held::Work);
    QTest::keyClick(form, Qt::Key_Escape);
    // This answer cancels the leaving, not the form: the sheet and its picture must stay.
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(form->isVisible());
    QCOMPARE(form->pickedFile(), picture);
  }

  void editSendsPutMarkerAndInvalidJsonSendsNothing() {
    setAnswer(*server, "POST", kPath + "/3", {{"status", true}});
    open();
    PaymentMethodForm* form = openForm(methods()["data"][0]);
    QVERIFY(form);
    QVERIFY(form->activeSwitch()->isOn());  // "1" is on in the form too
    QCOMPARE(form->configInput()->toPlainText(), QStringLiteral(R"({"merchant":"M1"})"));
    // The closing brace is missing. The toast is checked right after the click, so the refusal
    // must come before any request is made.
    form->configInput()->setPlainText(R"({"merchant": "M1")");
    testutil::click(form->saveButton());
    QCOMPARE(testutil::toastTexts(), QStringList{"صيغة JSON غير صحيحة"});
    QVERIFY(!form->saving());
    // The faulty text stays as typed, so the user can correct it.
    QCOMPARE(form->configInput()->toPlainText(), QStringLiteral(R"({"merchant": "M1")"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", kPath + "/3"), 0);

    form->configInput()->setPlainText("   ");  // blank: no config field at all
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kPath + "/3"));
    // An edit goes as a POST whose last part, _method=PUT, marks it. A fee of 0 is sent as "0",
    // not as empty, and with no picture picked there is no image_file part.
    QCOMPARE(partNames(server->requestsTo("POST", kPath + "/3").first()),
             (QStringList{"name=زين كاش", "type=online", "gateway=zaincash", "fee_percent=0", "fee_fixed=", "is_active=1",
                          "_method=PUT"}));  // the untouched switch sends back what it loaded
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم التحديث بنجاح"); }));
  }

  // A fee stored as the text "null" is no fee: the fields start empty, and a save of another change
  // sends them back empty.
  void feeStoredAsNullTextIsEmpty() {
    setAnswer(*server, "POST", kPath + "/4", {{"status", true}});
    open();
    PaymentMethodForm* form = openForm(Json{{"id", 4}, {"name", "آجل"}, {"type", "voucher"}, {"gateway", ""},
                                            {"fee_percent", "null"}, {"fee_fixed", " NULL "}, {"is_active", 0}});
    QVERIFY(form);
    QCOMPARE(form->percentInput()->text(), QString());
    QCOMPARE(form->fixedInput()->text(), QString());
    form->nameField()->setText(QStringLiteral("آجل شهري"));
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kPath + "/4"));
    // The list is searched for whole entries, so "fee_percent=" matches only an empty value.
    const QStringList parts = partNames(server->requestsTo("POST", kPath + "/4").first());
    QVERIFY(parts.contains("fee_percent="));
    QVERIFY(parts.contains("fee_fixed="));
  }

  // Fees that cannot be a fee are marked under their field; nothing is sent.
  void feesOutsideTheirRangeSendNothing() {
    open();
    PaymentMethodForm* form = openForm(std::nullopt);
    QVERIFY(form);
    form->nameField()->setText("Visa");
    form->percentInput()->setText("150");
    form->fixedInput()->setText("-500");
    testutil::click(form->saveButton());
    // Gathers the shown errors in the order the fields are found; the comparison below expects the
    // percent before the fixed fee.
    const auto errors = [&] {
      QStringList shown;
      for (auto* field : form->findChildren<LabeledField*>())
        if (!field->error().isEmpty()) shown << field->error();
      return shown;
    };
    QCOMPARE(errors(), (QStringList{"أكبر قيمة مسموحة 100", "لا يقبل قيمة سالبة"}));
    // Arabic digits and decimal sign are read as 2.5, and the comma in "1,000" as a thousands
    // separator, giving 1000 and not 1.
    form->percentInput()->setText(QStringLiteral("٢٫٥"));
    form->fixedInput()->setText("1,000");
    setAnswer(*server, "POST", kPath, {{"status", true}});
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kPath));
    QVERIFY(errors().isEmpty());
    // The first POST carrying the corrected fees also proves that the refused save sent nothing;
    // otherwise it would hold 150 and -500.
    const QStringList parts = partNames(server->requestsTo("POST", kPath).first());
    QVERIFY(parts.contains("fee_percent=2.5"));
    QVERIFY(parts.contains("fee_fixed=1000"));
  }

  // The server's own message is shown for a refusal, whether inside a 2xx or as a 422. For a 500
  // the general text replaces it, though the body has a message too.
  void refusedSaveKeepsTheSheet_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("2xx status false") << 200 << R"({"status":false,"message":"الاسم مستخدم"})" << "الاسم مستخدم";
    QTest::newRow("422") << 422 << R"({"message":"invalid"})" << "invalid";
    QTest::newRow("500") << 500 << R"({"message":"invalid"})" << "حدث خطأ أثناء الحفظ";
  }
  void refusedSaveKeepsTheSheet() {
    QFETCH(int, code);
    QFETCH(QString, answer);
    setAnswer(*server, "POST", kPath, json::parse(answer.toUtf8()), code);
    open();
    PaymentMethodForm* form = openForm(std::nullopt);
    form->nameField()->setText("نقد");
    // A bare value is valid JSON as well; having no keys, it goes as a single "config" part
    // without brackets.
    form->configInput()->setPlainText("5");
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kPath));
    QCOMPARE(partNames(server->requestsTo("POST", kPath).first()).filter("config"), QStringList{"config=5"});
    // The save must be over, not just announced, before the sheet is checked for still being open.
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !form->saving(); }));
    QTEST(testutil::toastTexts().first(), "notice");
    QVERIFY(form->isVisible());
    // The first load and the read of the methods of that name just before the create went; no reload.
    const auto reads = server->requestsTo("GET", kPath);
    QCOMPARE(int(reads.size()), 2);
    QCOMPARE(reads[1].query.queryItemValue("q"), QStringLiteral("نقد"));
  }
};

KESTROVA_TEST(PaymentMethodsTest)
#include "payment_methods_test.moc"
