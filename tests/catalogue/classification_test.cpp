// Categories and brands through their real widgets against a loopback server.

#include "ui/ui_components.h"
#include "features/brands/brands_screen.h"
#include "ui/picture_disc.h"
#include "features/categories/categories_screen.h"
#include "support/fake_image_picker.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

namespace {

// The four records cover the forms a status can take: true, false, absent and the number 1. Record
// 3 also carries its id as text, and record 1 has a variation flag for the edit test to find
// ticked.
Json categoriesAnswer() {
  return {{"status", true},
          {"data",
           {{{"id", 1}, {"name", "Drinks مشروبات"}, {"icon", ""}, {"status", true}, {"variationSize", true}},
            {{"id", 2}, {"name", "ألبان"}, {"status", false}},
            {{"id", "3"}, {"name", "معلبات"}},
            {{"id", 4}, {"name", "حلويات"}, {"status", 1}}}}};
}

// Both brands are active. The first has a description that shares no word with its name, so a
// search can hit the description alone; the second has one made only of spaces.
Json brandsAnswer() {
  return {{"status", true},
          {"data",
           {{{"id", 5}, {"name", "الريف"}, {"description", "ألبان طازجة"}, {"status", true},
             {"icon", "http://127.0.0.1:9/x.png"}},
            {{"id", 6}, {"name", "الواحة"}, {"description", "   "}, {"status", true}}}}};
}

// Visibility is asked relative to the screen, so a card hidden by a filter is left out even if its
// widget still exists.
QList<ClassificationCard*> cards(QWidget* screen) {
  QList<ClassificationCard*> out;
  for (ClassificationCard* c : screen->findChildren<ClassificationCard*>())
    if (c->isVisibleTo(screen)) out << c;
  return out;
}

// Looks a card up by its "recordName" property, not by its label, which may be shortened with an
// ellipsis. It gives nullptr when no visible card has that name, and callers use the result
// directly.
ClassificationCard* card(QWidget* screen, const QString& name) {
  for (ClassificationCard* c : cards(screen))
    if (c->property("recordName").toString() == name) return c;
  return nullptr;
}

// The veil over the picture is how these tests tell an inactive record from an active one. The
// card must contain a PictureDisc.
bool veiled(ClassificationCard* c) { return c->findChild<PictureDisc*>()->veiled(); }

}  // namespace

// Each test scripts the loopback server, drives one screen by clicks and typed text, then checks
// the recorded requests, the cards and the toasts. Request counts run from init() to the end of
// the test, so an expected number is a running total of reads, not the reads since the last step.
class ClassificationTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  // Held by its base type, so the helpers work the same for categories and brands; open() picks
  // the concrete screen.
  std::unique_ptr<ClassificationScreen> screen;
  QTemporaryDir dir;

  // Shows screen S at a roomy size and waits for its first read of the list, so a test can use the
  // cards right after it.
  template <typename S>
  void open() {
    screen = std::make_unique<S>();
    screen->resize(900, 800);
    screen->show();
    QVERIFY(loaded(1));
  }
  // Takes the total number of list reads so far: after open() has used 1, one reload is awaited
  // with loaded(2). The path comes from the screen's own kind, so reads of the other list do not
  // count.
  bool loaded(int loads) {
    const QString path = screen->kind().path;
    // A request seen by the server is not yet an answer handled by the screen, so both are awaited
    // in this order. Looking at loading() alone could pass before a reload has even begun.
    const bool ok = server->waitFor("GET", path, loads) && testutil::waitUntil([&] { return !screen->loading(); });
    settle();
    return ok;
  }
  // New cards are shown and laid out by posted events.
  static void settle() {
    // Handling one posted event can post another, so a single pass may not be enough to finish the
    // layout.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Searches again on each poll and gives back the sheet that met all the conditions, or nullptr
  // on timeout, even if a sheet was found that had not finished loading.
  ClassificationSheet* sheet() {
    ClassificationSheet* s = nullptr;
    // Shown, and its record loaded (an edit opens on a fresh read of the list first).
    return testutil::waitUntil([&] { return (s = screen->findChild<ClassificationSheet*>()) && s->isVisible() && s->loaded(); })
               ? s
               : nullptr;
  }
  // Writes a real 40 by 30 PNG, whose content can be decoded, and returns its path. The file stays
  // until the test object's temporary directory goes.
  QString picture(const QString& name) {
    const QString path = dir.filePath(name);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
  }
  // Flattens a multipart body to one string per part in the order sent: "status=1" for a value,
  // "icon=@name.png" for a file. Comparing the list therefore checks order and absent parts too,
  // but not the bytes of a file.
  static QStringList partNames(const RecordedRequest& r) {
    QStringList out;
    for (const RecordedPart& p : r.parts) out << p.name + "=" + (p.fileName.isEmpty() ? QString::fromUtf8(p.data) : "@" + p.fileName);
    return out;
  }

 private Q_SLOTS:
  // Runs before each test, so scripts and request counts start afresh. The list answers must be in
  // place before a screen opens, as it reads at once.
  void init() {
    server = testutil::freshServer();
    server->onJson("GET", "/v1/store/categories", categoriesAnswer());
    server->onJson("GET", "/v1/store/brands", brandsAnswer());
  }
  // The screen goes before the server it talks to, and the picker is cleared so that a fake
  // installed by one test does not reach the next.
  void cleanup() {
    screen.reset();
    server.reset();
    ImagePicker::setInstance(nullptr);
  }

  void cardsReadStatusAsAFlag() {
    open<CategoriesScreen>();
    QCOMPARE(cards(screen.get()).size(), 4);
    QVERIFY(!veiled(card(screen.get(), "Drinks مشروبات")));
    QVERIFY(veiled(card(screen.get(), "ألبان")));
    QVERIFY(veiled(card(screen.get(), "معلبات")));   // status absent
    QVERIFY(!veiled(card(screen.get(), "حلويات")));  // 1 is on, as true
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  // List reads add up as 1 on opening, 3 after the first switch, 5 after the second and 6 after
  // the refused one, which reads before it goes but not after.
  void tapSendsNegatedStatusAndReloads() {
    server->onPrefix("PUT", "/v1/store/categories/", [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}});
    });
    open<CategoriesScreen>();
    QTest::mouseClick(card(screen.get(), "Drinks مشروبات"), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(server->waitFor("PUT", "/v1/store/categories/1"));
    // The body holds the negated status and nothing else, as a JSON boolean.
    QCOMPARE(server->requestsTo("PUT", "/v1/store/categories/1").first().body, QByteArray(R"({"status":false})"));
    QVERIFY(loaded(3));  // each switch reads the list just before it goes, and again after it
    // Text ids reach the path as numbers; an inactive record is switched on.
    QTest::mouseClick(card(screen.get(), "معلبات"), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(server->waitFor("PUT", "/v1/store/categories/3"));
    QCOMPARE(server->requestsTo("PUT", "/v1/store/categories/3").first().body, QByteArray(R"({"status":true})"));
    QVERIFY(loaded(5));
    QCOMPARE(testutil::toastTexts(), (QStringList{"تم التعطيل", "تم التفعيل"}));

    // A refused switch: failure notice, no reload.
    server->onJson("PUT", "/v1/store/categories/2", {{"message", "x"}}, 500);
    QTest::mouseClick(card(screen.get(), "ألبان"), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().size() == 3; }));
    // The fixed text is shown here; the "x" in the server's answer is not.
    QCOMPARE(testutil::toastTexts().last(), QString("⚠️ فشل تغيير الحالة"));
    QCOMPARE(testutil::toastKinds().last(), false);
    QCOMPARE(server->count("GET", "/v1/store/categories"), 6);  // its read just before, no reload after
  }

  void searchIsTrimmedAndIgnoresCase() {
    open<CategoriesScreen>();
    // Trimmed and compared without case, "  DRINKS " still finds "Drinks مشروبات" and no other
    // card.
    screen->searchField()->setText("  DRINKS ");
    settle();
    QCOMPARE(cards(screen.get()).size(), 1);
    screen->searchField()->setText("لا شيء");
    settle();
    QVERIFY(testutil::hasText(screen.get(), "لا توجد تصنيفات حالياً"));
    QCOMPARE(server->count("GET", "/v1/store/categories"), 1);  // filtering sends nothing

    // Brands also match the description, and a blank one shows "—".
    screen.reset();
    // This path has had no reads yet, so the wait for one load inside open() holds although the
    // categories were read before.
    open<BrandsScreen>();
    QVERIFY(testutil::hasText(screen.get(), "—"));
    // The word stands only in the description of the first brand, so a match proves that
    // descriptions are searched.
    screen->searchField()->setText("طازجة");
    settle();
    QCOMPARE(cards(screen.get()).size(), 1);
    QVERIFY(card(screen.get(), "الريف"));
  }

  void missingDataIsAnEmptyListAndFailedReloadKeepsRows() {
    // Scripted answers are served in order, so the one from init() has to go before a different
    // first answer can be seen.
    server->clearScripts();
    server->onJson("GET", "/v1/store/categories", {{"status", true}, {"data", nullptr}});
    open<CategoriesScreen>();
    QVERIFY(testutil::hasText(screen.get(), "لا توجد تصنيفات حالياً"));
    QVERIFY(testutil::toastTexts().isEmpty());

    server->clearScripts();
    // Two answers are queued for two reloads: a good list first, to have rows on screen, then one
    // that must not replace them.
    server->on("GET", "/v1/store/categories", ScriptedAnswer::json(categoriesAnswer()));
    // The inner braces build the object {"id": 1}, not a list with one record.
    server->on("GET", "/v1/store/categories", ScriptedAnswer::json({{"status", true}, {"data", {{"id", 1}}}}));
    screen->_fetch();
    QVERIFY(loaded(2));
    QCOMPARE(cards(screen.get()).size(), 4);
    // `data` that is not a list is a failed load: the rows stay.
    screen->_fetch();
    QVERIFY(loaded(3));
    QCOMPARE(cards(screen.get()).size(), 4);
    // One toast in all: neither the null `data` nor the good reload told the user anything.
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحميل التصنيفات"});
  }

  void explicitFalseStatusIsAFailedLoad() {
    open<BrandsScreen>();
    server->clearScripts();
    // The list itself is valid and empty, so only the false status can fail this load. If the flag
    // were ignored, the two cards would vanish.
    server->onJson("GET", "/v1/store/brands", {{"status", false}, {"data", Json::array()}});
    screen->_fetch();
    QVERIFY(loaded(2));
    QCOMPARE(cards(screen.get()).size(), 2);  // the rows stay
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحميل العلامات التجارية"});
  }

  // At 400 px the sheet's chips wrap inside it and the cards cut long texts with an ellipsis.
  void narrowWindowFitsSheetAndCards() {
    Json answer = categoriesAnswer();
    answer["data"][0]["name"] = "مشروبات غازية وعصائر طبيعية مبردة";
    server->clearScripts();  // the answer of init() would be served first
    server->onJson("GET", "/v1/store/categories", answer);
    // Built by hand instead of through open(), which would show the screen at 900 px first.
    screen = std::make_unique<CategoriesScreen>();
    screen->resize(400, 860);
    screen->show();
    QVERIFY(loaded(1));
    QCOMPARE(testutil::clippedWidgets(screen.get()), QStringList());
    auto* name = card(screen.get(), "مشروبات غازية وعصائر طبيعية مبردة")->findChild<QLabel*>("cardName");
    // The label's own text is cut, while the lookup by full name on the line above still works
    // through the card's property.
    QVERIFY(name->text().endsWith(QStringLiteral("…")));
    testutil::click(testutil::findButton(screen.get(), "تصنيف جديد"));
    ClassificationSheet* s = sheet();
    QVERIFY(s);
    settle();
    QCOMPARE(testutil::clippedWidgets(s), QStringList());
    QVERIFY(s->width() <= 400);
    // A chip may sit inside nested widgets, so its corner is mapped to the sheet's coordinates
    // before the rectangles are compared.
    for (QPushButton* chip : s->chips()) QVERIFY(s->rect().contains(QRect(chip->mapTo(s, QPoint(0, 0)), chip->size())));
  }

  void newCategoryStartsActiveAndSendsFlagsWithoutPicture() {
    open<CategoriesScreen>();
    server->onJson("POST", "/v1/store/categories", {{"status", true}});
    testutil::click(testutil::findButton(screen.get(), "تصنيف جديد"));
    ClassificationSheet* s = sheet();
    QVERIFY(s);
    QVERIFY(testutil::hasText(s, "إضافة تصنيف"));
    QVERIFY(s->statusSwitch()->isChecked());
    for (QPushButton* chip : s->chips()) QVERIFY(!chip->isChecked());
    QCOMPARE(s->saveButton()->text(), QString("حفظ"));

    // A blank name is refused under the field, with no request.
    s->nameField()->setText("   ");
    testutil::click(s->saveButton());
    QVERIFY(s->nameError()->isVisible());
    QCOMPARE(s->nameError()->text(), QString("اسم التصنيف مطلوب"));
    // Checked right after the click: the name is refused before anything is sent.
    QCOMPARE(server->count("POST", "/v1/store/categories"), 0);

    s->nameField()->setText("  مشروبات باردة ");
    testutil::click(s->chips()[1]);  // "اللون"
    testutil::click(s->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/categories"));
    const RecordedRequest r = server->requestsTo("POST", "/v1/store/categories").first();
    QVERIFY(r.rawQuery.isEmpty());
    // The name goes out trimmed and all five flags are sent as 0 or 1, the unticked ones included.
    // With no picture chosen there is no "icon" part at all.
    QCOMPARE(partNames(r), (QStringList{"categoryName=مشروبات باردة", "status=1", "variationCapacity=0",
                                        "variationColor=1", "variationSize=0", "variationType=0", "variationWeight=0"}));
    // Opening and the reload after the save make 2: unlike an edit, a new record needs no read
    // beforehand.
    QVERIFY(loaded(2));
    QVERIFY(testutil::waitUntil([&] { return !screen->findChild<ClassificationSheet*>(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تمت الإضافة بنجاح"});
  }

  void refusedSaveKeepsTheSheetOpen() {
    // A 2xx answer saying `"status": false` is a refusal: its message is told and the sheet keeps
    // what was typed.
    open<CategoriesScreen>();
    server->onJson("POST", "/v1/store/categories", {{"status", false}, {"message", "الاسم مستخدم"}});
    testutil::click(testutil::findButton(screen.get(), "تصنيف جديد"));
    ClassificationSheet* s = sheet();
    QVERIFY(s);
    s->nameField()->setText("مشروبات");
    testutil::click(s->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/categories"));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().contains("الاسم مستخدم"); }));
    // Getting the same pointer back shows the sheet was kept, not closed and opened again with the
    // old text.
    QCOMPARE(sheet(), s);
    QCOMPARE(s->nameField()->text(), QString("مشروبات"));
  }

  void editBrandPostsOverrideWithPicture() {
    open<BrandsScreen>();
    FakeImagePicker* picker = FakeImagePicker::install();
    picker->results = {picture("شعار الريف.png")};
    // An edit travels as a POST to the record's own path, with the real method in the query, so
    // the script is set for POST and not for PUT.
    server->onJson("POST", "/v1/store/brands/5", {{"status", true}});
    testutil::click(testutil::findButton(card(screen.get(), "الريف"), "تعديل"));
    ClassificationSheet* s = sheet();
    QVERIFY(s);
    QVERIFY(testutil::hasText(s, "تعديل العلامة"));
    QCOMPARE(s->nameField()->text(), QString("الريف"));
    QCOMPARE(s->descriptionField()->toPlainText(), QString("ألبان طازجة"));
    QCOMPARE(s->saveButton()->text(), QString("تحديث"));
    testutil::click(qobject_cast<QAbstractButton*>(s->pictureButton()));
    QVERIFY(testutil::waitUntil([&] { return picker->calls.size() == 1; }));
    QCOMPARE(picker->calls, QStringList{"gallery"});
    QCOMPARE(picker->qualities, QList<int>{85});
    s->descriptionField()->setPlainText("  ");
    s->statusSwitch()->setChecked(false);
    testutil::click(s->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/brands/5"));
    const RecordedRequest r = server->requestsTo("POST", "/v1/store/brands/5").first();
    QCOMPARE(r.rawQuery, QString("_method=PUT"));
    // A description of only spaces is sent as an empty value, not left out, so it replaces the
    // stored text. The file keeps its Arabic name with the space in it.
    QCOMPARE(partNames(r), (QStringList{"brandName=الريف", "description=", "status=0", "icon=@شعار الريف.png"}));
    // Loaded when the screen opened, read again before the edit opened, just before the save
    // went, and once more after it.
    QVERIFY(loaded(4));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم التحديث بنجاح"});
  }

  // A picked picture is work: Escape asks before it goes. A file that is no picture is said so and
  // taken for nothing.
  void pickedPictureIsWork() {
    open<CategoriesScreen>();
    FakeImagePicker* picker = FakeImagePicker::install();
    // The name ends in .png but the content is text, so the refusal has to come from the content.
    QFile text(dir.filePath("notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Picks take these in order: the first click gets the text file, the second the real picture.
    picker->results = {text.fileName(), picture("icon.png")};
    screen->_openDialog();
    // A guarded pointer, since the sheet may be deleted once it is discarded; the last wait
    // accepts either a null pointer or a hidden sheet.
    QPointer<ClassificationSheet> s = sheet();
    QVERIFY(s);
    testutil::click(qobject_cast<QAbstractButton*>(s->pictureButton()));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().contains("الملف المختار ليس صورة"); }));
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    // The refused file leaves no trace, so at this point the sheet could close without a question.
    QCOMPARE(s->leaveState(), Held::Nothing);
    testutil::click(qobject_cast<QAbstractButton*>(s->pictureButton()));
    QVERIFY(testutil::waitUntil([&] { return picker->calls.size() == 2; }));
    QCOMPARE(s->leaveState(), Held::Work);

    QTest::keyClick(BottomSheet::of(s), Qt::Key_Escape);
    // The first answer declines to leave and the sheet must stay; the second, given to a new
    // question, discards the picture and closes it.
    QVERIFY(testutil::answerConfirm("إلغاء"));
    QVERIFY(s && s->isVisible());
    QTest::keyClick(BottomSheet::of(s), Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm("تجاهل"));
    QVERIFY(testutil::waitUntil([&] { return !s || !s->isVisible(); }));
  }

  void refusedSaveKeepsTheSheetAndWhatWasTyped() {
    open<CategoriesScreen>();
    server->onJson("POST", "/v1/store/categories/1", {{"message", "invalid"}}, 422);
    testutil::click(testutil::findButton(card(screen.get(), "Drinks مشروبات"), "تعديل"));
    ClassificationSheet* s = sheet();
    QVERIFY(s->chips()[2]->isChecked());  // variationSize from the record
    s->nameField()->setText("مشروبات ساخنة");
    // Holds the answer back so that the state during a save can be checked; release() then sends
    // the refusal.
    server->defer("POST", "/v1/store/categories/1");
    testutil::click(s->saveButton());
    QVERIFY(server->waitFor("POST", "/v1/store/categories/1"));
    QCOMPARE(s->saveButton()->text(), QString("جارٍ الحفظ..."));
    // "إلغاء" stays: it waits for the save rather than leaving before it is answered.
    QVERIFY(!s->saveButton()->isEnabled() && s->cancelButton()->isEnabled());
    server->release(ScriptedAnswer::json({{"message", "invalid"}}, 422));
    // Waits for the save to end first, because the button and the toast are only settled once the
    // answer has been handled.
    QVERIFY(testutil::waitUntil([&] { return !s->saving(); }));
    QVERIFY(s->isVisible());
    QCOMPARE(s->nameField()->text(), QString("مشروبات ساخنة"));
    QVERIFY(s->saveButton()->isEnabled());
    QCOMPARE(testutil::toastTexts(), QStringList{"invalid"});
    QCOMPARE(server->count("GET", "/v1/store/categories"), 3);  // the read before the edit opened, the read just before the save, no reload
  }

  // Covers the three ways out of the question: the cancel button, dismissal and confirmation. Only
  // the last may send a DELETE.
  void deleteOnlyAfterConfirmation() {
    open<BrandsScreen>();
    testutil::click(testutil::findButton(card(screen.get(), "الواحة"), "حذف"));
    QDialog* d = testutil::waitConfirm();
    QVERIFY(d);
    QVERIFY(testutil::hasText(d, "هل أنت متأكد من حذف هذه العلامة؟"));
    testutil::click(testutil::findButton(d, "إلغاء"));
    testutil::click(testutil::findButton(card(screen.get(), "الواحة"), "حذف"));
    d = testutil::waitConfirm();
    d->reject();  // dismissed
    // The count below means something only once both answers have been acted on; checked earlier,
    // it could be 0 simply because nothing had run yet.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", "/v1/store/brands/6"), 0);

    server->onJson("DELETE", "/v1/store/brands/6", {{"status", true}});
    testutil::click(testutil::findButton(card(screen.get(), "الواحة"), "حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/brands/6"));
    // One read on opening and one after the deletion; a delete does not read the list beforehand.
    QVERIFY(loaded(2));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم الحذف"});

    server->onJson("DELETE", "/v1/store/brands/5", {{"message", "used"}}, 409);
    testutil::click(testutil::findButton(card(screen.get(), "الريف"), "حذف"));
    testutil::click(testutil::findButton(testutil::waitConfirm(), "تأكيد"));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QString("used"));
    // Still 2, so a refused delete does not reload, and its toast carries the server's own
    // message.
    QCOMPARE(server->count("GET", "/v1/store/brands"), 2);
  }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included after the
// definition, as the next line does.
KESTROVA_TEST(ClassificationTest)
#include "classification_test.moc"
