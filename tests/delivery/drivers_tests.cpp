/*
 * Drives the driver screens, and the shipping company form, through real widgets and compares what
 * they show with the requests a scripted server recorded. A test scripts its answers first, opens
 * a screen in a Window, waits for loading to end, then clicks and types like a user and checks
 * toasts, request parts and request counts. Those counts are exact in many places, so one extra or
 * missing list read in the screens breaks tests that look unrelated. The second class repeats
 * saves against the demo backend with an answer withheld or cut, and checks whether a later read
 * may count as proof.
 */
#include "delivery_test_util.h"
#include "support/test_writes.h"
#include "ui/kit/write_road.h"
#include <QCoro/QCoroTask>
#include "core/api_client.h"
#include "features/drivers/driver_details_screen.h"
#include "features/drivers/driver_record.h"
#include "features/drivers/drivers_screen.h"
#include "ui/kit/fields.h"
#include "support/fake_image_picker.h"
#include "support/fake_url_launcher.h"
#include "features/shipping/shipping_companies_screen.h"
#include "support/demo_backend_test.h"
#include "support/held_save.h"
#include "support/test_main.h"
#include "support/test_server.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

using namespace delivery_test;

namespace {
// Serves for both the list read (GET) and the create (POST). Paths for one driver are built by
// appending, as in kList + "/3", and the server counts those apart from the plain list path.
const QString kList = QStringLiteral("/v1/store/drivers");

// The two rows differ on purpose. Index 0 is driver 3 with every field filled; index 1 is driver 4
// without vehicle, licence, photo or ratings, and with `is_verified` as the number 1 instead of
// true. Tests pick buttons by these indexes and build paths from these ids, so a new row belongs
// at the end, and tests that expect two rows must then change too.
Json driversAnswer() {
  return Json{{"status", true},
              {"data", Json::array({Json{{"id", 3},
                                         {"name", "علي حسن"},
                                         {"phone", "07701234567"},
                                         {"vehicle_number", "بغداد 12345"},
                                         {"license_number", "L-998"},
                                         {"photo", "http://127.0.0.1:1/none.jpg"},
                                         {"is_verified", true},
                                         {"rating_avg", 4.5},
                                         {"rating_count", 12}},
                                    Json{{"id", 4}, {"name", "كرار"}, {"phone", "0780"}, {"is_verified", 1}}})}};
}

// Keeps the order in which the parts were sent, so comparing with a full list checks three things
// at once: which parts went, in which order, and that no other part such as an empty password or
// photo came along.
QStringList partNames(const RecordedRequest& r) {
  QStringList out;
  for (const RecordedPart& p : r.parts) out << p.name;
  return out;
}

// `path` is taken by value because the coroutine still needs it after it suspends, when a caller's
// temporary would be gone. `out` is a plain pointer: what it points to has to live until the
// answer is written, which is why the caller waits for has_value() before it returns.
QCoro::Task<> sendForm(std::optional<ApiResult>* out, QString path) {
  MultipartForm form;
  form.add(QStringLiteral("name"), QStringLiteral("x"));
  *out = co_await ApiClient::postForm(TestWrites::access(), path, form);
}

// With `edit` it presses the first row's edit button, which is driver 3 in the scripted list;
// otherwise it presses the add button. A sheet that never shows, a sheet without a DriverForm and
// a form that never finishes loading all come back as null. Opening for an edit costs one extra
// GET of the list, which the tests that count reads must include.
DriverForm* openForm(Window& w, DriversScreen* screen, bool edit) {
  if (edit)
    testutil::click(screen->findChildren<QToolButton*>(QStringLiteral("editButton")).value(0));
  else
    testutil::click(screen->addButton());
  BottomSheet* sheet = openSheet(&w.widget);
  DriverForm* form = sheet ? sheet->findChild<DriverForm*>() : nullptr;
  // Its fields show once its record is in place (an edit opens on a fresh read of the list).
  return form && testutil::waitUntil([&] { return form->loaded(); }) ? form : nullptr;
}
// A small picture saved as `name` in `dir`: its path, empty when it could not be written.
QString savedPicture(const QTemporaryDir& dir, const char* name, Qt::GlobalColor colour) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  // The pixels are filled at once because a new QImage starts with undefined content. The format
  // is given to save() by name, so the file holds JPEG data whatever suffix the caller chose.
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(colour);
  return img.save(path, "JPEG") ? path : QString();
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so request counts start from nothing every time. A failed QVERIFY or QCOMPARE only returns from
// the function it stands in; cleanup() still runs after it.
class DriversTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  // The list answer is scripted here because every DriversScreen reads it on opening. A test that
  // needs another list replaces it, with clearScripts() or a handler of its own.
  void init() {
    server = testutil::freshServer();
    server->onJson("GET", kList, driversAnswer());
  }
  // The picker and launcher instances are static, so a fake installed by one test would still be
  // in place for the next. Resetting them here also covers tests that stopped early at a failed
  // check.
  void cleanup() {
    server.reset();
    ImagePicker::setInstance(nullptr);
    UrlLauncher::setInstance(nullptr);
  }

  // The widths sit on both sides of each step: 899 gives 0, meaning the plain list with no grid,
  // and 900 gives 2; 1259 still gives 2 and 1260 gives 3. The rows 1680 and 3000 both expect 4, so
  // a very wide window gets no fifth column.
  void gridColumnsByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("899 list") << 899 << 0;
    QTest::newRow("900") << 900 << 2;
    QTest::newRow("1259") << 1259 << 2;
    QTest::newRow("1260") << 1260 << 3;
    QTest::newRow("1680") << 1680 << 4;
    QTest::newRow("3000") << 3000 << 4;
  }
  void gridColumnsByWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(drivers::gridColumnsFor(width), columns);
  }

  // The rows fix the order in which a text is chosen: a message that is not blank, then the first
  // error of the first field, then a fixed text for 413, then a general text with the status. In
  // the blank row the message is a single space, so the name error is used; in the 500 row
  // `errors` is empty, which leaves "(500)".
  void serverMessage_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("message first") << 422 << QByteArray(R"({"message":"الهاتف مستخدم","errors":{"phone":["x"]}})") << "الهاتف مستخدم";
    QTest::newRow("first error of first field") << 422 << QByteArray(R"({"errors":{"name":["الاسم مطلوب","ب"],"phone":["ج"]}})") << "الاسم مطلوب";
    QTest::newRow("error not a list") << 422 << QByteArray(R"({"errors":{"name":"خطأ"}})") << "خطأ";
    QTest::newRow("blank message says nothing") << 422 << QByteArray(R"({"message":" ","errors":{"name":["الاسم مطلوب"]}})")
                                                << "الاسم مطلوب";
    QTest::newRow("413 without message") << 413 << QByteArray("<html>too large</html>")
                                         << "الصورة كبيرة جداً (Payload Too Large). قلّل حجمها أو ارفع الحد بالسيرفر.";
    QTest::newRow("other status") << 500 << QByteArray(R"({"errors":{}})") << "فشل الطلب: (500)";
  }
  void serverMessage() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    server->on("POST", kList, ScriptedAnswer::raw(body, status, "application/json"));
    // Stays empty until the coroutine has written the answer, so has_value() doubles as the sign
    // that the request is over.
    std::optional<ApiResult> r;
    sendForm(&r, kList);
    QVERIFY(testutil::waitUntil([&] { return r.has_value(); }));
    QVERIFY(!r->ok());
    QCOMPARE(drivers::_extractServerMessage(r->error()), text);
    // A default ApiError carries neither status nor body, so it must give the connection text and
    // not the "(status)" text with a meaningless number in it.
    ApiError offline;  // no answer at all
    QCOMPARE(drivers::_extractServerMessage(offline), QStringLiteral("فشل الاتصال بالخادم"));
  }

  void cardsAndTilesShowTheRow() {
    Window w(1300);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    // queryItemValue() gives an empty string both for a missing `q` and for an empty one, so this
    // check accepts either form of "no search".
    QCOMPARE(server->requestsTo("GET", kList).at(0).query.queryItemValue("q"), QString());
    QVERIFY(screen->columns() >= 2);
    QCOMPARE(screen->findChildren<QWidget*>(QStringLiteral("driverCard")).size(), 2);
    // true and 1 are verified; missing ratings show 0 (0).
    QCOMPARE(screen->findChildren<QLabel*>(QStringLiteral("verifiedBadge")).size(), 2);
    QVERIFY(testutil::hasText(screen, QStringLiteral("4.5 (12)")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("0 (0)")));
    auto verify = screen->findChildren<QToolButton*>(QStringLiteral("verifyButton"));
    QCOMPARE(verify.at(0)->toolTip(), QStringLiteral("إلغاء التوثيق"));
    QCOMPARE(verify.at(1)->toolTip(), QStringLiteral("إلغاء التوثيق"));

    // At 700 px gridColumnsFor gives 0, so the same rows must change from cards to tiles without a
    // new load. The wait is needed because the layout follows the resize through events.
    w.widget.resize(700, 700);
    QVERIFY(testutil::waitUntil([&] { return screen->columns() == 0; }));
    QCOMPARE(screen->findChildren<QWidget*>(QStringLiteral("driverTile")).size(), 2);
    QVERIFY(testutil::hasText(screen, QStringLiteral("🚗 بغداد 12345")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("🔖 رخصة: L-998")));
    // Only driver 3 has a vehicle number. Exactly one match shows that the tile of driver 4 leaves
    // the line out and does not draw the icon with nothing behind it.
    QCOMPARE(testutil::labelsContaining(screen, QStringLiteral("🚗")).size(), 1);
  }

  void loadFailuresKeepRowsAndNullDataIsEmpty() {
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    // Drops the list answer that init() scripted, so the next read gets the broken one. `data` as
    // a string instead of an array counts as a failed load even though the answer itself arrived.
    server->clearScripts();
    server->onJson("GET", kList, Json{{"data", "oops"}});
    // Three blanks are trimmed to an empty search. The edit still starts a second read, which is
    // what brings in the broken answer, and the two rows of the first load have to survive it.
    screen->searchBox()->setText(QStringLiteral("   "));
    QVERIFY(server->waitFor("GET", kList, 2));
    QCOMPARE(server->requestsTo("GET", kList).at(1).query.queryItemValue("q"), QString());
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QCOMPARE(int(screen->rows().size()), 2);
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("⚠️ فشل تحميل السائقين")});

    server->clearScripts();
    // Null `data` is a proper answer meaning no drivers: the rows are cleared and the empty text
    // shows, in contrast to the string above, which kept the old rows.
    server->onJson("GET", kList, Json{{"status", true}, {"data", nullptr}});
    screen->reload();
    QVERIFY(server->waitFor("GET", kList, 3));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && screen->rows().empty(); }));
    QVERIFY(testutil::hasText(screen, QStringLiteral("لا يوجد سائقون حالياً")));
  }

  void createSendsEveryTextPartAndThePicture() {
    QTemporaryDir dir;
    const QString picture = dir.filePath("pick.jpg");
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(picture, "JPEG", 80));
    FakeImagePicker& picker = *FakeImagePicker::install();
    // Results are handed out in order, one per pick: nullopt plays the user closing the camera,
    // and the picture goes to the gallery pick that follows.
    picker.results = {std::nullopt, picture};
    server->onJson("POST", kList, Json{{"status", true}}, 201);

    Window w(1000);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    // This search makes the second list read and stays in the box during the create. It is what
    // later tells the list's own reload, with the trimmed search, from the read that looks for the
    // new name.
    screen->searchBox()->setText(QStringLiteral(" علي "));
    QVERIFY(server->waitFor("GET", kList, 2));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, false);
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, QStringLiteral("إضافة سائق")));
    QVERIFY(!form->removeButton()->isVisible());

    // A cancelled camera pick changes nothing; a gallery pick shows the remove button.
    testutil::click(form->cameraButton());
    QVERIFY(testutil::waitUntil([&] { return picker.calls.size() == 1; }));
    // The wait before this line is on the picker's call count, because a cancelled pick leaves
    // nothing on the form that could be waited for.
    QVERIFY(form->newImage().isEmpty());
    testutil::click(form->galleryButton());
    QVERIFY(testutil::waitUntil([&] { return !form->newImage().isEmpty(); }));
    QCOMPARE(picker.calls, (QStringList{"camera", "gallery"}));
    QCOMPARE(picker.qualities, (QList<int>{80, 80}));
    QVERIFY(form->removeButton()->isVisible());

    // The name is still empty here, so the press must stop at the field error. The count of 0
    // shows that the check comes before any request is sent.
    testutil::click(form->saveButton());
    QCOMPARE(form->nameField()->error(), QStringLiteral("مطلوب"));
    QCOMPARE(server->count("POST", kList), 0);

    // The blanks around the values show the trimming: "  حيدر  " is sent as "حيدر" and "  sec ret
    // " as "sec ret". The blank inside the password is part of it and has to stay.
    form->nameField()->setText(QStringLiteral("  حيدر  "));
    form->phoneField()->setText(QStringLiteral(" 0770 "));
    form->passwordField()->setText(QStringLiteral("  sec ret "));
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kList, 1));
    const RecordedRequest r = server->requestsTo("POST", kList).at(0);
    // A create sends the text fields even when they are empty: vehicle_number was never typed and
    // still arrives as an empty part.
    QCOMPARE(partNames(r), (QStringList{"name", "phone", "vehicle_number", "license_number", "password", "photo"}));
    QCOMPARE(r.part("name")->data, QByteArray("حيدر"));
    QCOMPARE(r.part("phone")->data, QByteArray("0770"));
    QCOMPARE(r.part("vehicle_number")->data, QByteArray());
    QCOMPARE(r.part("password")->data, QByteArray("sec ret"));
    // The file name is built by the form, "driver_" with digits, and does not reuse the picked
    // "pick.jpg". JPEG data starts with the bytes FF D8, so the check on the data below proves
    // that the picture's content was sent and not its path.
    QVERIFY(QRegularExpression("^driver_\\d+\\.jpg$").match(r.part("photo")->fileName).hasMatch());
    QCOMPARE(r.part("photo")->contentType, QByteArray("image/jpeg"));
    QVERIFY(r.part("photo")->data.startsWith("\xFF\xD8"));

    QVERIFY(noSheet(&w.widget));
    // The create's read just before it went, a search by the name it sends (not the list's own
    // search), then the searched list's reload.
    QVERIFY(server->waitFor("GET", kList, 4));
    QCOMPARE(server->requestsTo("GET", kList).at(2).query.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{QStringLiteral("q"), QStringLiteral("حيدر")}}));
    QCOMPARE(server->requestsTo("GET", kList).at(3).query.queryItemValue("q"), QStringLiteral("علي"));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("تمت إضافة السائق ✅")});
  }

  void editSendsPutMethodAndNoPhotoUnlessPicked() {
    // Edits go to the record's path as POST and carry a `_method` part with PUT, so the answer has
    // to be scripted under POST; one scripted under PUT would never be asked for.
    server->onJson("POST", kList + "/3", Json{{"status", true}});
    Window w(1000);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, true);
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, QStringLiteral("تعديل السائق")));
    QCOMPARE(form->phoneField()->text(), QStringLiteral("07701234567"));
    QVERIFY(form->passwordField()->text().isEmpty());
    // The saved photo shows; removing it only forgets it in the sheet.
    QVERIFY(form->removeButton()->isVisible());
    testutil::click(form->removeButton());
    QVERIFY(!form->removeButton()->isVisible());
    // The two blank fields are treated differently. An emptied phone is sent as an empty part, so
    // the stored number can be cleared, while a password of only blanks is left out altogether,
    // because an empty one here means "keep the old password".
    form->phoneField()->setText(QString());
    form->passwordField()->setText(QStringLiteral("   "));
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kList + "/3", 1));
    const RecordedRequest r = server->requestsTo("POST", kList + "/3").at(0);
    QCOMPARE(partNames(r), (QStringList{"name", "phone", "vehicle_number", "license_number", "_method"}));
    QCOMPARE(r.part("phone")->data, QByteArray());
    // The licence was not touched and is sent all the same: an edit carries the text fields as the
    // form holds them, not just the changed ones. That is why the form must be loaded before
    // anyone can save.
    QCOMPARE(r.part("license_number")->data, QByteArray("L-998"));
    QCOMPARE(r.part("_method")->data, QByteArray("PUT"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 1; }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("تم تعديل السائق ✅")});
  }

  // In a 400 px window the form scrolls inside its sheet: no input is squeezed or cut.
  void narrowFormKeepsItsInputs() {
    Window w(400, 860);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, false);
    QVERIFY(form);
    // Pending layout events have to run before sizes are measured; otherwise the check could see
    // the widgets at sizes they have only for a moment.
    QCoreApplication::processEvents();
    QCOMPARE(testutil::clippedWidgets(BottomSheet::of(form)), QStringList());
    QVERIFY(BottomSheet::of(form)->findChild<QWidget*>(QStringLiteral("bottomSheetPanel"))->height() <= 860);
  }

  void refusedSaveKeepsTheSheet() {
    // The answer has `errors` but no `message`, so one text serves twice: it becomes the toast,
    // and its key `phone` decides which field shows it.
    server->onJson("POST", kList + "/3", Json{{"errors", Json{{"phone", Json::array({"رقم الهاتف مستخدم"})}}}}, 422);
    Window w(1000);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, true);
    QVERIFY(form);
    form->vehicleField()->setText(QStringLiteral("كربلاء 1"));
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kList + "/3", 1));
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("رقم الهاتف مستخدم")});
    QCOMPARE(form->phoneField()->error(), QStringLiteral("رقم الهاتف مستخدم"));  // under the field it names
    QVERIFY(BottomSheet::of(form)->isVisible());
    // What was typed must survive the refusal, so the user can correct the phone without entering
    // the vehicle again.
    QCOMPARE(form->vehicleField()->text(), QStringLiteral("كربلاء 1"));
    QVERIFY(form->cancelButton()->isEnabled());
    QCOMPARE(server->count("GET", kList), 3);  // the read the edit opened on, the read just before the save, no reload
  }

  // A picture that is gone by the time the save reads it fails the save here; nothing is sent.
  void unreadablePictureIsALocalFailure() {
    QTemporaryDir dir;
    const QString picture = savedPicture(dir, "gone.jpg", Qt::green);
    QVERIFY(!picture.isEmpty());
    FakeImagePicker& picker = *FakeImagePicker::install();
    picker.results = {picture};
    Window w(1000);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, false);
    form->nameField()->setText(QStringLiteral("حيدر"));
    testutil::click(form->cameraButton());
    QVERIFY(testutil::waitUntil([&] { return !form->newImage().isEmpty(); }));
    // The file goes only after the form has taken the pick, so the pick itself succeeds and the
    // failure comes from the save, which opens the path again.
    QVERIFY(QFile::remove(picture));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("⚠️ حدث خطأ أثناء الحفظ")});
    // Counted after the failure toast, when the save has already ended, so a zero here means the
    // request was never sent and not merely that it was still on its way.
    QCOMPARE(server->count("POST", kList), 0);
  }

  void deleteAndVerify() {
    server->onJson("DELETE", kList + "/4", Json{{"status", true}});
    server->onJson("POST", kList + "/4/toggle-verify", Json::object(), 500);
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    // Index 1 is driver 4, matching the "/4" paths scripted above.
    testutil::click(screen->findChildren<QToolButton*>(QStringLiteral("deleteButton")).at(1));
    QDialog* d = openDialog(QStringLiteral("confirmDialog"));
    QVERIFY(d);
    QVERIFY(testutil::hasText(d, QStringLiteral("هل تريد حذف هذا السائق؟")));
    testutil::click(testutil::findButton(d, QStringLiteral("تأكيد")));
    QVERIFY(server->waitFor("DELETE", kList + "/4", 1));
    QVERIFY(server->waitFor("GET", kList, 2));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("تم حذف السائق بنجاح")});
    // The scripted list still contains driver 4 after the delete, so once the reload is done index
    // 1 is that driver's switch again. Clicking before loading ends could hit a button that the
    // reload is about to replace.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));

    // The switch asks nothing; a failure does not reload.
    testutil::click(screen->findChildren<QToolButton*>(QStringLiteral("verifyButton")).at(1));
    QVERIFY(server->waitFor("POST", kList + "/4/toggle-verify", 1));
    // The request names no wanted state; it only asks the server to flip what it has. That makes
    // the outcome depend on the stored value and makes a blind second send harmful.
    QVERIFY(server->requestsTo("POST", kList + "/4/toggle-verify").at(0).body.isEmpty());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("⚠️ فشل تحديث التوثيق"));
    QCOMPARE(server->count("GET", kList), 3);  // the read just before the switch, no reload after it
  }

  // The switch flips what the server holds: after a lost answer the list is read again, so the
  // driver's row shows which way it went before anyone presses again.
  void lostAnswerToTheSwitchReloads() {
    // A hanging answer ends only when the client gives up, so the time-out is set short to keep
    // the test quick.
    ApiClient::setTimeouts(1000);
    ScriptedAnswer lost = ScriptedAnswer::json(Json{{"status", true}});
    lost.hang = true;
    server->on("POST", kList + "/3/toggle-verify", lost);
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    testutil::click(screen->findChildren<QToolButton*>(QStringLiteral("verifyButton")).at(0));
    QVERIFY(server->waitFor("POST", kList + "/3/toggle-verify", 1));
    QVERIFY(server->waitFor("GET", kList, 2, 10000));
    // One press may go out once only: a repeated flip would undo the first if that one had reached
    // the server.
    QCOMPARE(server->count("POST", kList + "/3/toggle-verify"), 1);
  }

  // A 2xx answer with `"status": false` is a failure: the notice says so and nothing reloads.
  void explicitRefusalFailsTheSwitch() {
    server->onJson("POST", kList + "/3/toggle-verify", Json{{"status", false}});
    Window w(700);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    testutil::click(screen->findChildren<QToolButton*>(QStringLiteral("verifyButton")).at(0));
    QVERIFY(server->waitFor("POST", kList + "/3/toggle-verify", 1));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("⚠️ فشل تحديث التوثيق")});
    // The toast can appear before everything else that follows an answer has run. Only after this
    // wait would an unwanted reload show up in the count below.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", kList), 2);  // the first load and the read just before the switch
  }

  void detailsShowsDriverOrdersAndLinks() {
    server->onJson("GET", kList + "/3/orders",
                   Json{{"status", true},
                        {"data", Json::array({Json{{"id", 51}, {"order_number", "ORD-51"}, {"total", 25000.0}, {"created_at", "2024-05-01"}, {"status", "delivered"}},
                                              Json{{"id", 52}, {"order_number", "ORD-52"}, {"total", "1500"}, {"status", "processing"}}})}});
    FakeUrlLauncher* launcher = FakeUrlLauncher::install();
    // Everything except the `tel` scheme can be opened, which plays a desktop without a program
    // for calls. `opened` is a reference to the launcher's own list, so it also shows links opened
    // later.
    launcher->openable = [](const QUrl& u) { return u.scheme() != "tel"; };
    const QList<QUrl>& opened = launcher->opened;
    Window w(900);
    Json driver = json::at(driversAnswer(), "data")[0];
    // The blank and the leading plus are there for the links: the plus is kept as it is and the
    // blank becomes %20.
    driver["phone"] = "+964 770";
    auto* screen = w.open(new DriverDetailsScreen(driver));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QCOMPARE(int(screen->orders().size()), 2);
    QVERIFY(testutil::hasText(screen, QStringLiteral("الإجمالي: 25000.0 د.ع")));
    const auto chips = screen->findChildren<QLabel*>(QStringLiteral("statusChip"));
    // "delivered" is shown translated, while "processing" is shown just as the server wrote it,
    // although it does have a colour of its own.
    QCOMPARE(chips.at(0)->text(), QStringLiteral("مُسلّم"));
    QCOMPARE(chips.at(1)->text(), QStringLiteral("processing"));
    QCOMPARE(DriverDetailsScreen::_statusColor("processing"), QColor(0x2563EB));

    testutil::click(testutil::findButton(screen, QStringLiteral("اتصال")));  // cannot be opened: nothing
    testutil::click(testutil::findButton(screen, QStringLiteral("واتساب")));
    testutil::click(testutil::findButton(screen, QStringLiteral("مراسلة")));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).toEncoded(), QByteArray("https://wa.me/+964%20770"));
    QCOMPARE(opened.at(1).toEncoded(),
             QByteArray("https://wa.me/+964%20770?text=") + QUrl::toPercentEncoding(QStringLiteral("مرحباً، لدي استفسار.")));
    // The call link itself is built correctly; the missing third entry in `opened` comes from the
    // launcher's refusal and not from the number.
    QCOMPARE(drivers::callPhoneUrl("+964 770")->toEncoded(), QByteArray("tel:+964%20770"));
  }

  // The number dialled is the plain phone at the start of the text; nothing after it reaches a link.
  void contactLinksTakeThePlainNumber_data() {
    // An empty byte array in `tel` or `chat` means that no link may be built at all. `chat` is
    // compared twice, once alone and once with the greeting added.
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QByteArray>("tel");
    QTest::addColumn<QByteArray>("chat");  // without the greeting
    QTest::newRow("plain") << "07701234567" << QByteArray("tel:07701234567") << QByteArray("https://wa.me/07701234567");
    // Reading stops at the first character that cannot belong to a number: in "0555 ext. 12" that
    // is the "e", and the blank left before it is dropped, giving 0555.
    QTest::newRow("extension cut") << "0555 ext. 12" << QByteArray("tel:0555") << QByteArray("https://wa.me/0555");
    QTest::newRow("hash and query cut") << "0770#1?text=x" << QByteArray("tel:0770") << QByteArray("https://wa.me/0770");
    // Blanks inside a number are kept and encoded. The comma ends it, so "0770 111, 0780 222"
    // gives "0770 111", written as 0770%20111, and the second number is never joined to the first.
    QTest::newRow("second number cut") << "0770 111, 0780 222" << QByteArray("tel:0770%20111") << QByteArray("https://wa.me/0770%20111");
    QTest::newRow("brackets and dashes") << " (0770) 12-3 " << QByteArray("tel:%280770%29%2012-3") << QByteArray("https://wa.me/%280770%29%2012-3");
    // A plus counts only as the first character. In "07+70" it comes third, so it ends the number
    // and leaves 07.
    QTest::newRow("plus leads only") << "07+70" << QByteArray("tel:07") << QByteArray("https://wa.me/07");
    // Arabic-Indic digits are turned into 0 to 9, so these four become 0770 in the link.
    QTest::newRow("arabic-indic digits") << "٠٧٧٠" << QByteArray("tel:0770") << QByteArray("https://wa.me/0770");
    QTest::newRow("no number") << "غير معروف" << QByteArray() << QByteArray();
    QTest::newRow("text before the number") << "هاتف 0770" << QByteArray() << QByteArray();
  }
  void contactLinksTakeThePlainNumber() {
    QFETCH(QString, phone);
    QFETCH(QByteArray, tel);
    QFETCH(QByteArray, chat);
    const std::optional<QUrl> call = drivers::callPhoneUrl(phone);
    const std::optional<QUrl> open = drivers::whatsAppUrl(phone);
    const std::optional<QUrl> greet = drivers::chatWhatsAppUrl(phone);
    QCOMPARE(call ? call->toEncoded() : QByteArray(), tel);
    QCOMPARE(open ? open->toEncoded() : QByteArray(), chat);
    const QByteArray greeting = "?text=" + QUrl::toPercentEncoding(QStringLiteral("مرحباً، لدي استفسار."));
    // The greeting is expected only together with a number; without one there must be no link, not
    // a link made of a greeting alone.
    QCOMPARE(greet ? greet->toEncoded() : QByteArray(), chat.isEmpty() ? QByteArray() : chat + greeting);
  }

  void detailsWithoutANumberSaySo() {
    server->onJson("GET", kList + "/3/orders", Json{{"status", true}, {"data", Json::array()}});
    const QList<QUrl>& opened = FakeUrlLauncher::install()->opened;
    Window w(900);
    Json driver = json::at(driversAnswer(), "data")[0];
    // The phone is text without any digit. Because it is not empty the contact buttons are still
    // there, unlike for a driver with no phone at all, so the press itself has to explain why
    // nothing opens.
    driver["phone"] = "غير معروف";
    auto* screen = w.open(new DriverDetailsScreen(driver));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    testutil::click(testutil::findButton(screen, QStringLiteral("اتصال")));
    testutil::click(testutil::findButton(screen, QStringLiteral("مراسلة")));
    QVERIFY(opened.isEmpty());
    QCOMPARE(testutil::toastTexts(), (QStringList{QStringLiteral("رقم الهاتف غير متوفر"), QStringLiteral("رقم الهاتف غير متوفر")}));
  }

  // A picked photo is work the way out asks about; a file that is no picture is refused, said so.
  void pickedPhotoIsWork() {
    QTemporaryDir dir;
    const QString picture = savedPicture(dir, "pick.jpg", Qt::blue);
    QVERIFY(!picture.isEmpty());
    // The name ends in .jpg although the content is plain text, so a check of the suffix alone
    // would let it through. The file is closed before the pick so that its bytes are on disk when
    // it is read.
    const QString notPicture = dir.filePath("notes.jpg");
    QFile text(notPicture);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    FakeImagePicker& picker = *FakeImagePicker::install();
    picker.results = {notPicture, picture};
    Window w(1000);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, false);
    QVERIFY(form);
    QCOMPARE(form->leaveState(), Held::Nothing);
    testutil::click(form->galleryButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("الملف المختار ليس صورة")});
    QVERIFY(form->newImage().isEmpty());
    // A refused file must leave the form as it was; otherwise the user would be asked about losing
    // a picture that was never taken in.
    QCOMPARE(form->leaveState(), Held::Nothing);
    testutil::click(form->galleryButton());
    QVERIFY(testutil::waitUntil([&] { return !form->newImage().isEmpty(); }));
    QCOMPARE(form->leaveState(), Held::Work);
    testutil::click(form->removeButton());  // forgotten again: nothing left to lose
    QCOMPARE(form->leaveState(), Held::Nothing);
  }

  // On a machine without a camera the camera button says so; the gallery still picks.
  void cameraButtonWithoutACameraSaysSo() {
    QTemporaryDir dir;
    const QString picture = savedPicture(dir, "pick.jpg", Qt::blue);
    QVERIFY(!picture.isEmpty());
    FakeImagePicker& picker = *FakeImagePicker::install(false);
    // Just one result is prepared. The camera button must not ask the picker at all, so the
    // picture is still there for the gallery press, and `calls` ends up holding "gallery" alone.
    picker.results = {picture};
    Window w(1000);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, false);
    QVERIFY(form);
    testutil::click(form->cameraButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("لا توجد كاميرا متاحة على هذا الجهاز")});
    QVERIFY(picker.calls.isEmpty());
    QVERIFY(form->newImage().isEmpty());
    testutil::click(form->galleryButton());
    QVERIFY(testutil::waitUntil([&] { return !form->newImage().isEmpty(); }));
    QCOMPARE(picker.calls, QStringList{QStringLiteral("gallery")});
  }

  void heldCreateIsCheckedAgainstTheList() {
    Window w(1000, 760);
    auto* screen = w.open(new DriversScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    DriverForm* form = openForm(w, screen, false);
    QVERIFY(form);
    form->nameField()->setText(QStringLiteral("حيدر المتأخر"));
    form->phoneField()->setText(QStringLiteral("0771 555-1234"));
    form->passwordField()->setText(QStringLiteral("secret"));
    // The server keeps the phone without its blanks and dash, and never lists the password.
    Json stored = driversAnswer();
    // Fields that were sent empty come back as empty strings, and the phone as 07715551234 for the
    // typed "0771 555-1234". The check must recognise the driver through these differences, or the
    // sheet would stay held for good.
    stored["data"].push_back(Json{{"id", 12}, {"name", "حيدر المتأخر"}, {"phone", "07715551234"}, {"vehicle_number", ""},
                                  {"license_number", ""}, {"is_verified", false}});
    // The return type is written out because a lambda returns by value without it. The
    // std::function would then hand out a reference to a copy that is already gone.
    checkHeldCreate(*server, &w.widget, form, form->nameField(), kList, stored, [screen]() -> const Json& { return screen->rows(); });
  }

  // "تحقق" knows a stored driver by these lists' answers: the phone by its digits, no password.
  void sentDriverFoundInTheList() {
    MultipartForm sent = drivers::driverForm({QStringLiteral(" حيدر "), QStringLiteral("0771 555-1234"), QString(),
                                              QStringLiteral("L-1"), QStringLiteral("secret")});
    // Matches the form after its blanks are trimmed and the phone is reduced to its digits. The
    // password has no counterpart in the row and must not stand in the way.
    Json row{{"id", 9}, {"name", "حيدر"}, {"phone", "07715551234"}, {"vehicle_number", ""}, {"license_number", "L-1"}};
    QVERIFY(drivers::isSentDriver(row, sent));
    // One digit short, ten against the eleven that were sent, so it is another number and no
    // match.
    row["phone"] = "0771555123";
    QVERIFY(!drivers::isSentDriver(row, sent));
    // These are the same eleven digits again, so the phone no longer decides. What is left is the
    // null licence against the "L-1" that was sent, and that difference alone has to reject the
    // row.
    row["phone"] = "0771 555 1234";
    row["license_number"] = nullptr;
    QVERIFY(!drivers::isSentDriver(row, sent));
  }

  // The details show the driver as the list had it. While an edit of the driver has no answer they
  // read the driver at once, and again when the memory finds the edit landed by another read: the
  // phone, the vehicle and the contact bar are then the server's, and the note goes.
  void detailsReadTheDriverOnceAnEditLands() {
    server->onJson("GET", kList + "/3/orders", Json{{"data", Json::array()}});
    Json stored = driversAnswer();
    // The handler reads `stored` anew at each request because it holds a reference. Changing that
    // variable further down therefore changes what the server answers, with no new script.
    server->onHandler("GET", kList, [&stored](const RecordedRequest&) { return ScriptedAnswer::json(stored); });
    ScriptedAnswer held;
    held.hang = true;
    server->on("POST", kList + "/3", held);
    ApiClient::setTimeouts(1000);
    // A failed check returns from the test at once, so the time-out is put back by a destructor,
    // which runs on every way out.
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    Window w(900);
    const Json listed = json::at(driversAnswer(), "data")[0];
    // The edit is sent from an empty page and not from a form, so the unknown outcome exists
    // before the details screen is created and the screen has to pick it up from the shared
    // memory.
    auto* sender = w.open(new QWidget);
    bool answered = false;
    // The lambda given to Reread::record decides from a row whether the edit has landed, here by
    // the new phone. It gets a pointer and tests it first, so a missing row counts as not landed.
    QCoro::connect(kit::send(sender, kit::request("POST", kList + "/3", Json{{"phone", "07709998877"}}),
                             kit::Reread::record(kit::Change::Edit, kList, 3,
                                                 [](const Json* row) { return row && json::text(json::at(*row, "phone")) == "07709998877"; })),
                   sender, [&answered](const kit::Sent&) { answered = true; });
    // The server never answers, so this waits for the client's time-out. Only then is the outcome
    // marked unknown, which the next check relies on.
    QVERIFY(testutil::waitUntil([&] { return answered; }, 10000));
    QVERIFY(kit::unknownRow(kList, 3));

    // The send may have read the list already, so later counts are taken relative to this number.
    const int reads = server->count("GET", kList);
    auto* screen = new DriverDetailsScreen(listed);
    w.nav->pushPage(screen);
    // Exactly one read on opening. The server still has the old phone at this point, so the note
    // must stay visible and the old number must stay on the screen.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kList) == reads + 1 && !screen->loading(); }));
    QWidget* note = screen->findChild<QWidget*>(QStringLiteral("driverUnknownNote"));
    QVERIFY(testutil::waitUntil([&] { return note->isVisible(); }));
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("detailsPhone"))->text(), QStringLiteral("07701234567"));

    // The edit lands (with a new vehicle from the same save); another read finds it.
    stored["data"][0]["phone"] = "07709998877";
    stored["data"][0]["vehicle_number"] = "البصرة 777";
    bool checked = false;
    // Plays a read started somewhere else for the same record; the details screen is not told
    // about it directly.
    QCoro::connect(kit::readTarget(kit::recordKey(kList, 3)), &w.widget, [&checked]() { checked = true; });
    // Three reads since the count was taken: one when the screen opened, one by readTarget, and
    // one that the screen makes itself after learning that the edit has landed.
    QVERIFY(testutil::waitUntil([&] { return checked && server->count("GET", kList) == reads + 3; }));
    QVERIFY(testutil::waitUntil([&] {
      // The label is looked up at each try and tested for null, so the check does not depend on
      // whether the screen refills its old label or builds a new one.
      auto* phone = screen->findChild<QLabel*>(QStringLiteral("detailsPhone"));
      return phone && phone->text() == QStringLiteral("07709998877") && testutil::hasText(screen, QStringLiteral("البصرة 777"));
    }));
    QVERIFY(note->isHidden());
    QVERIFY(screen->contactBar());
    QCOMPARE(screen->driver(), json::at(stored, "data")[0]);
    // The memory of outcomes is reached through free functions and belongs to no window or server,
    // so it is emptied here to keep driver 3 from starting a later test as unknown.
    kit::forgetOutcomes();
  }

  void detailsWithoutPhoneNameOrNumbers() {
    server->onJson("GET", kList + "/9/orders", Json::object(), 500);
    Window w(900);
    // The row has nothing but an id. A missing phone removes both the phone label and the contact
    // bar, and the missing name and numbers are replaced by general texts.
    auto* screen = w.open(new DriverDetailsScreen(Json{{"id", 9}}));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QVERIFY(!screen->contactBar());
    QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("detailsPhone")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("تفاصيل السائق")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("غير محدد")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("غير مدخل")));
    // The failed orders load is told in place of the orders, not as "no orders assigned".
    QVERIFY(!testutil::hasText(screen, QStringLiteral("لا توجد طلبات مسندة")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("إعادة المحاولة")));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("⚠️ فشل تحميل طلبات السائق")});
  }
};

// The driver and shipping company saves against the demo backend when no answer comes: done only
// when the list shows every value sent. A driver's password comes back in no read: a save that set
// only a password stays held, one that changed the vehicle with it is proven by the vehicle; a
// company's cost comes back as a number however it was written.
class DeliveryProofTest : public DemoBackendTest {
  Q_OBJECT
  template <typename Form>
  static Form* openedForm(Window& w) {
    // The same steps as openForm, but the caller has already pressed the button and names the form
    // type, so it serves both drivers and companies.
    BottomSheet* sheet = openSheet(&w.widget);
    Form* form = sheet ? sheet->findChild<Form*>() : nullptr;
    return form && testutil::waitUntil([&] { return form->loaded(); }) ? form : nullptr;
  }

 private Q_SLOTS:
  // A hold or cut is set for one save only. Ending it here keeps it from catching the next row's
  // requests, also when the row failed halfway.
  void cleanup() { backend->endFaults(); }

  void unansweredSaveIsDoneOnlyWhenAReadShowsIt_data() {
    // The text is read in three ways: it sets the backend's fault, "drivers" in it chooses the
    // screen, and its last word, hold or cut, chooses the way the save is checked.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("password");  // drivers only
    QTest::addColumn<bool>("vehicle");      // drivers only: the vehicle number changed too
    QTest::addColumn<testutil::HeldCheck>("expected");
    QTest::newRow("driver vehicle, held") << "POST /v1/store/drivers/2 hold" << QString() << true << testutil::HeldCheck::Proven;
    QTest::newRow("driver vehicle and password, held") << "POST /v1/store/drivers/2 hold" << "pass1234" << true << testutil::HeldCheck::Proven;
    QTest::newRow("driver vehicle and password, cut") << "POST /v1/store/drivers/2 cut" << "pass5678" << true << testutil::HeldCheck::Proven;
    // A password alone no read shows: "تحقق" settles it once the other values read back.
    QTest::newRow("driver password alone, held") << "POST /v1/store/drivers/2 hold" << "pass4321" << false << testutil::HeldCheck::Unconfirmed;
    // The two company rows type different costs, 3750 for the held save and 4250 for the cut one,
    // so neither can be proven by a value the other has left behind.
    QTest::newRow("company cost, held") << "PUT /v1/store/shipping-companies/2 hold" << QString() << false << testutil::HeldCheck::Proven;
    QTest::newRow("company cost, cut") << "PUT /v1/store/shipping-companies/2 cut" << QString() << false << testutil::HeldCheck::Proven;
  }
  void unansweredSaveIsDoneOnlyWhenAReadShowsIt() {
    QFETCH(QString, fault);
    QFETCH(QString, password);
    QFETCH(bool, vehicle);
    QFETCH(testutil::HeldCheck, expected);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    Window w(1000);
    // Both branches fill these two, the form as its common base and the toast that a finished save
    // shows, so the save and check at the end are the same for drivers and companies.
    kit::FormHost* form = nullptr;
    QString done;
    if (fault.contains(QStringLiteral("drivers"))) {
      auto* screen = w.open(new DriversScreen);
      QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000));
      // Rows can be loaded before their buttons are built. at(1) needs two of them, so the wait is
      // for the buttons and not for the rows alone.
      QVERIFY(testutil::waitUntil([&] { return screen->findChildren<QToolButton*>(QStringLiteral("editButton")).size() > 1; }));
      testutil::click(screen->findChildren<QToolButton*>(QStringLiteral("editButton")).at(1));
      auto* driver = openedForm<DriverForm>(w);
      QVERIFY(driver);
      // Makes a vehicle number that differs per row, since the rows all edit the same driver. The
      // first six letters of the tag are "driver" each time, so its length does the work: "driver
      // vehicle, held" has 20 characters, and the two password rows have 33 and 32.
      if (vehicle) driver->vehicleField()->setText(QStringLiteral("البصرة ") + QString::number(tag.size()) + tag.left(6));
      driver->passwordField()->setText(password);
      form = driver;
      done = QStringLiteral("تم تعديل السائق ✅");
    } else {
      auto* screen = w.open(new ShippingCompaniesScreen);
      QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }, 10000));
      // The second company's edit button.
      QList<QAbstractButton*> edits;
      QVERIFY(testutil::waitUntil([&] {
        // Emptied at every try; otherwise one button found in two tries would count as two and end
        // the wait too early.
        edits.clear();
        for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
          if (b->isVisible() && (b->toolTip() == QStringLiteral("تعديل") || b->text() == QStringLiteral("تعديل"))) edits.append(b);
        return edits.size() > 1;
      }));
      testutil::click(edits.at(1));
      auto* company = openedForm<ShippingCompanyForm>(w);
      QVERIFY(company);
      // Sent as 4250.0; the list gives back 4250.
      company->costField()->setText(tag.endsWith(QStringLiteral("cut")) ? QStringLiteral("4250") : QStringLiteral("3750"));
      form = company;
      done = QStringLiteral("✔ تم تعديل الشركة");
    }
    const testutil::HeldCheck seen = fault.endsWith(QStringLiteral("hold")) ? testutil::saveHeldThenCheck(*backend, form, fault, done)
                                                                            : testutil::saveAnsweredWith(*backend, form, fault, done);
    // Proven needs a read that shows the values sent. Unconfirmed is the right result for the
    // password alone, since no read can show it.
    QCOMPARE(seen, expected);
  }
};

KESTROVA_TEST(DriversTest)
KESTROVA_TEST(DeliveryProofTest)
#include "drivers_tests.moc"
