// The shop's content: advertisements (multipart with a picture, the boolean-only status), store
// pages (slug, preview, bodies) and questions (plain card text, search per keystroke, bodies),
// and the rich-text view that loads and opens nothing.

#include "storeadmin_fixture.h"

#include "features/store/advertisements_screen.h"
#include "features/store/content_preview.h"
#include "features/store/faqs_screen.h"
#include "features/store/store_pages_screen.h"
#include "features/store/store_search.h"
#include "support/fake_image_picker.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "ui/kit/edit_merge.h"
#include "ui/safe_rich_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

using namespace admintest;
using namespace satest;

namespace {
// Finds the visible cardName label with this exact text, then climbs to the nearest ancestor that
// holds an activeSwitch. Hidden labels are skipped because findChildren returns them too. The
// climb relies on each card having its own switch: for a card without one it would go on up to a
// container shared with other cards. Null when no card matches.
QWidget* cardRoot(QWidget* root, const QString& name) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName")))
    if (label->isVisible() && label->text() == name)
      for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
        if (p->findChild<QCheckBox*>(QStringLiteral("activeSwitch"))) return p;
  return nullptr;
}
// Goes through cardRoot so that the switch belongs to the named card and not to the first card on
// the screen. Null when no such card is showing, so the tests call it after open() has put the
// cards up.
QCheckBox* switchOf(QWidget* root, const QString& name) {
  QWidget* card = cardRoot(root, name);
  return card ? card->findChild<QCheckBox*>(QStringLiteral("activeSwitch")) : nullptr;
}
// Turns a multipart request into one line per part, in the order sent: "name=value" for a text
// part, "name file fileName contentType" for a file. Values are not trimmed, so spaces count in a
// comparison, and the bytes of a file are left out.
QStringList contentPartLines(const RecordedRequest& r) {
  QStringList lines;
  for (const RecordedPart& p : r.parts)
    lines << (p.fileName.isEmpty() ? p.name + "=" + QString::fromUtf8(p.data) : p.name + " file " + p.fileName + " " + p.contentType);
  return lines;
}

// Records every URL something asked the desktop to open.
class UrlSink : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  // QDesktopServices calls this slot by its name, given as the string "open". A rename or another
  // parameter type would still compile, but no URL would be recorded.
  void open(const QUrl& url) { opened << url; }
};
}  // namespace

class SafeRichTextTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Remote and local pictures, style sheets and links: nothing is fetched, read or opened.
  void previewLoadsAndOpensNothing() {
    TestServer server;
    testutil::resetApp(&server);
    QTemporaryDir dir;
    const QString local = pictureFile(dir, "secret.png");
    // The address is really served by the test server, so a fetch by the view would show up as a
    // request there.
    const QString remote = server.baseUrl().toString() + "/pic.png";
    server.serveFile("/pic.png", QByteArray("x"), "image/png");
    UrlSink sink;
    // The handlers are set before the view exists. Any link it opened through QDesktopServices
    // would land in the sink and not start a browser or file viewer.
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &sink, "open");

    QWidget window;
    window.resize(500, 400);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new SafeRichText;
    layout->addWidget(view);
    window.show();
    // The two-argument arg() fills %1 and %2 in one pass, so a percent sign inside the address or
    // path is not taken for a place marker. The style sheet's address becomes the picture's with
    // .css added, so it is a separate resource.
    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1.css\"></head><body>"
                                        "<h2>عنوان</h2><img src=\"%1\"><img src=\"file://%2\">"
                                        "<p><a href=\"file://%2\">رابط محلي</a> <a href=\"%1\">بعيد</a></p>"
                                        "<ul><li>أ</li></ul></body></html>")
                             .arg(remote, local);
    view->setFragment(html);
    // There is no event to wait for when nothing should happen, so the event loop simply gets 200
    // ms in which a fetch could start.
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), 0);
    // The refused list shows that the view did ask for both pictures and was turned down. Zero
    // requests alone would also be seen if the pictures had been dropped from the markup.
    QVERIFY(view->refusedResources().contains(QUrl(remote)));
    QVERIFY(view->refusedResources().contains(QUrl::fromLocalFile(local)));
    QVERIFY(!view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isValid());
    // Refusing the resources must not cost the reader the text: the link's words are still shown.
    QVERIFY(view->toPlainText().contains(QStringLiteral("رابط محلي")));
    // Clicking where the links are does nothing.
    const QRect anchor = view->cursorRect(view->document()->find(QStringLiteral("رابط محلي")));
    // cursorRect() answers in viewport coordinates, so the clicks go to viewport() and not to the
    // view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, anchor.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(view->document()->find(QStringLiteral("بعيد"))).center());
    QTest::qWait(100);
    QVERIFY(sink.opened.isEmpty());
    QCOMPARE(server.requests().size(), 0);
    // URL handlers hold for the whole process while the sink lives on this function's stack, so
    // they are taken back before it goes.
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
};

// QObject has to be the first base for moc. The three records differ on purpose: id 1 has a
// boolean status and a known position, id 2 has "1" as text and the position "side", and id 3 has
// neither field. The temporary directory lasts as long as the test object, so picture files stay
// readable while a form uses them.
class AdvertisementsTest : public QObject, testutil::ScreenTest<AdvertisementsScreen, Window> {
  Q_OBJECT
  QTemporaryDir dir;
  const Json ads = Json::array({{{"id", 1}, {"title", "تخفيضات"}, {"description", "حتى 50%"}, {"position", "middle"}, {"status", true}},
                                {{"id", 2}, {"title", "توصيل"}, {"position", "side"}, {"status", "1"}},
                                {{"id", 3}, {"title", "جديد"}, {"link", "https://x.test"}}});

  // Counts the reads of the list. Opening the screen makes the first one, so 1 means nothing has
  // been reloaded since and 2 means one reload.
  int loads() { return server->count("GET", "/v1/store/ads"); }

 private Q_SLOTS:
  // QtTest runs this before each test function. The list's answer must be in place before open(),
  // because opening the screen reads the list at once.
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/ads", ok(ads));
  }
  // QtTest runs this after each test function, also when a check failed and the function returned
  // early.
  void cleanup() { closeAll(); }

  void cardsReadStatusAndPositionAndSearchOnSubmit() {
    open();
    // Without a search the parameter still goes out, with an empty value.
    QCOMPARE(server->requestsTo("GET", "/v1/store/ads").first().rawQuery, QStringLiteral("q="));
    QVERIFY(switchOf(screen, "تخفيضات")->isChecked());
    QVERIFY(switchOf(screen, "توصيل")->isChecked());  // "1" is on
    // No status reads as off on the card, although the edit form opens the same record switched
    // on.
    QVERIFY(!switchOf(screen, "جديد")->isChecked());
    QCOMPARE(cardRoot(screen, "تخفيضات")->findChild<QLabel*>("adPosition")->text(), QStringLiteral("الموقع: وسط"));
    // A position without a label of its own is shown as it came, "side", while a missing one is
    // shown as the top position.
    QCOMPARE(cardRoot(screen, "توصيل")->findChild<QLabel*>("adPosition")->text(), QStringLiteral("الموقع: side"));
    QCOMPARE(cardRoot(screen, "جديد")->findChild<QLabel*>("adPosition")->text(), QStringLiteral("الموقع: أعلى"));

    testutil::click(screen->findChild<QToolButton*>("searchAction"));
    QLineEdit* field = screen->search()->field();
    QVERIFY(field->isVisible());
    // The spaces around the word are there to show trimming: "  sale " is typed and "sale" is what
    // the submit sends.
    QTest::keyClicks(field, "  sale ");
    // Lets outstanding answers be dealt with first, so that a search started by typing would
    // already be in the count.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads(), 1);  // typing does not search
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(testutil::waitUntil([&] { return loads() == 2; }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/ads").last().query.queryItemValue("q"), QStringLiteral("sale"));
    testutil::click(screen->findChild<QToolButton*>("searchAction"));  // closes search: clears, reloads all
    QVERIFY(testutil::waitUntil([&] { return loads() == 3; }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/ads").last().rawQuery, QStringLiteral("q="));
  }

  void toggleSendsNoBodyAndReloads() {
    setAnswer(*server, "PATCH", "/v1/store/ads/2/toggle", {{"status", true}});
    open();
    switchOf(screen, "توصيل")->click();
    QVERIFY(server->waitFor("PATCH", "/v1/store/ads/2/toggle"));
    // The id in the path is all the request carries; the wanted state is not sent.
    QCOMPARE(server->requestsTo("PATCH", "/v1/store/ads/2/toggle").first().body, QByteArray());
    QVERIFY(testutil::waitUntil([&] { return loads() == 2; }));
    // Checked after the reload has been requested: a successful switch brings up no message.
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  // New with a picture: multipart POST; edit: a real multipart PUT with no picture part.
  void formSendsMultipart() {
    FakeImagePicker* picker = FakeImagePicker::install();
    // The picker hands back this prepared path instead of showing a real file dialog.
    picker->results = {pictureFile(dir, "banner.png")};
    setAnswer(*server, "POST", "/v1/store/ads", ok(Json::object()));
    setAnswer(*server, "PUT", "/v1/store/ads/3", ok(Json::object()));
    open();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = openForm<AdvertisementForm>();
    QVERIFY(form);
    // A new advertisement starts switched on, whereas new pages and new questions start off.
    QVERIFY(form->findChild<QCheckBox*>("formStatus")->isChecked());
    // A title of spaces only counts as empty, so the save stops at the required-field word.
    testutil::findField(form, "عنوان الإعلان")->setText("   ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "مطلوب"));
    // The pick is not finished when this returns. A dialog first asks for the source, and the file
    // arrives some time after the gallery button is pressed, hence the two waits.
    form->pickImage();
    QDialog* source = nullptr;
    // The dialog is looked for under the window, not under the form. The lambda also stores it, so
    // source is set once the wait succeeds.
    QVERIFY(testutil::waitUntil([&] { return (source = window->widget->findChild<QDialog*>("pictureSourceDialog")) && source->isVisible(); }));
    testutil::click(testutil::findButton(source, "المعرض"));
    QVERIFY(testutil::waitUntil([&] { return form->pickedFile().has_value(); }));
    QCOMPARE(picker->calls, QStringList{"gallery"});
    testutil::findField(form, "عنوان الإعلان")->setText(" عرض الصيف ");
    form->findChild<QPlainTextEdit*>("descriptionField")->setPlainText("  سطر ");
    QVERIFY(choose(form, "الموقع", "أسفل"));
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/ads"));
    // Order counts as well as content. Title and description keep their outer spaces, the empty
    // link is still sent, the chosen position goes as "bottom" and the switch as 1. The picture
    // goes as ad.jpg with type image/jpeg although banner.png was picked.
    QCOMPARE(contentPartLines(server->requestsTo("POST", "/v1/store/ads").first()),
             (QStringList{"title= عرض الصيف ", "description=  سطر ", "link=", "position=bottom", "status=1",
                          "image file ad.jpg image/jpeg"}));
    QVERIFY(testutil::waitUntil([&] { return loads() == 3; }));  // the create's list read, then the reload
    QVERIFY(testutil::toastTexts().contains("تمت إضافة الإعلان"));

    // A missing status opens switched on; "side" opens as "top".
    QWidget* card = nullptr;
    // The card is looked up anew on each try and accepted only when no load is running, as the
    // reload after the create may still be under way.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && (card = cardRoot(screen, "جديد")); }));
    testutil::click(card->findChild<QToolButton*>("editButton"));
    form = openForm<AdvertisementForm>();
    QVERIFY(form->findChild<QCheckBox*>("formStatus")->isChecked());
    // Saved untouched, it sends nothing: it would write what the form makes of the server's record
    // (the edit merge's table shows such a record retitled going with "top" and on).
    testutil::clearToasts();
    // A QPointer becomes null when its object is destroyed, so it can tell that the form has
    // closed without touching a dead pointer.
    QPointer<AdvertisementForm> alive(form);
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return !alive && testutil::toastTexts().contains(kit::conflicts::heldAlready()); }));
    QVERIFY(testutil::answersHandled());  // nothing follows
    // The PUT has an answer prepared above, so a request would have succeeded; the count of 0
    // shows that none was made.
    QCOMPARE(server->count("PUT", "/v1/store/ads/3"), 0);
  }

  // A picked picture not yet saved is work, as typing is; a file that is not a picture is refused
  // with a word and picks nothing.
  void pickedPictureIsWorkAndNonImageIsRefused() {
    FakeImagePicker* picker = FakeImagePicker::install();
    // skip
    const QString notPicture = dir.filePath("notes.png");
    {
      // The name ends in .png but the bytes are plain text, so a refusal must come from the
      // content. The inner block closes the file, which puts the bytes on disk before the form
      // reads them.
      QFile file(notPicture);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("plain text, not a picture");
    }
    // Handed out in order, one per pick: the text file to the first round of the loop, the real
    // picture to the second.
    picker->results = {notPicture, pictureFile(dir, "banner.png")};
    open();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = openForm<AdvertisementForm>();
    QVERIFY(form);
    for (int pick = 0; pick < 2; ++pick) {
      form->pickImage();
      QDialog* source = nullptr;
      QVERIFY(testutil::waitUntil([&] { return (source = window->widget->findChild<QDialog*>("pictureSourceDialog")) && source->isVisible(); }));
      testutil::click(testutil::findButton(source, "المعرض"));
      // One call more per round, so the second round cannot pass on the call left by the first.
      QVERIFY(testutil::waitUntil([&] { return picker->calls.size() == pick + 1; }));
      if (pick == 0) {
        QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الملف المختار ليس صورة"); }));
        // Waiting for the message comes first; only then is it certain that the file was judged. A
        // refused file leaves the form with nothing to lose on leaving.
        QVERIFY(!form->pickedFile());
        QCOMPARE(form->leaveState(), Held::Nothing);
      }
    }
    QVERIFY(testutil::waitUntil([&] { return form->pickedFile().has_value(); }));
    // The picture is the only thing entered in this form, so it alone turns the state from Nothing
    // to Work.
    QCOMPARE(form->leaveState(), Held::Work);
  }

  // The server answers 500, so the confirmed delete fails. The toast carries the screen's own
  // failure text without the server's "x", and the list is not read again: loads() stays at 1.
  void deleteAsksWithItsTitle() {
    setAnswer(*server, "DELETE", "/v1/store/ads/1", {{"message", "x"}}, 500);
    open();
    screen->_deleteAd(json::at(screen->rows(), 0));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog && testutil::hasText(dialog, "هل أنت متأكد من حذف هذا الإعلان؟"));
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("⚠ فشل الحذف"); }));
    QCOMPARE(loads(), 1);
  }
};

// Page 4 has its two switches as the text "1" and as a boolean. Page 5 has the number 1 and lacks
// slug, content and show_in_product, so the screen must also list a sparse record.
class StorePagesTest : public QObject, testutil::ScreenTest<StorePagesScreen, Window> {
  Q_OBJECT
  const Json pages = Json::array({{{"id", 4}, {"title", "من نحن"}, {"slug", "about-us"}, {"content", "<p>نص</p>"}, {"is_active", "1"}, {"show_in_product", true}},
                                  {{"id", 5}, {"title", "الشحن"}, {"is_active", 1}}});

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/pages", ok(pages));
  }
  void cleanup() { closeAll(); }

  // QtTest runs slugFrom once for each row here. The column names and types must match the QFETCH
  // lines there, or the test fails when it runs.
  void slugFrom_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("slug");
    // Outer spaces go, letters become lower case and the inner space becomes a hyphen.
    QTest::newRow("two words") << QString(" About Us ") << QString("about-us");
    // Every space gives its own hyphen, so two spaces make "--", and a tab is not treated as a
    // space.
    QTest::newRow("double space, tab stays") << QString("A  B\tC") << QString("a--b\tc");
    // Letters outside the Latin alphabet are kept as they are, not dropped or transcribed.
    QTest::newRow("arabic") << QString("من نحن") << QString("من-نحن");
  }
  void slugFrom() {
    QFETCH(QString, title);
    QFETCH(QString, slug);
    QCOMPARE(StorePageForm::slugFrom(title), slug);
  }

  void newPageFollowsTitleUntilSlugTypedAndSendsBody() {
    setAnswer(*server, "POST", "/v1/store/pages", {{"status", true}});
    open();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = openForm<StorePageForm>();
    QVERIFY(form);
    QVERIFY(!form->findChild<QCheckBox*>("formActive")->isChecked());
    // The slug follows the title while nobody has typed in the slug field: "Return Policy" gives
    // "return-policy".
    QTest::keyClicks(testutil::findField(form, "العنوان"), "Return Policy");
    QCOMPARE(form->findChild<QLineEdit*>("slugField")->text(), QStringLiteral("return-policy"));
    QVERIFY(form->preview()->placeholder()->isVisible());
    auto* content = form->findChild<QPlainTextEdit*>("contentField");
    // Content of spaces only still counts as empty for the preview, so the placeholder stays.
    content->setPlainText("   ");
    QVERIFY(form->preview()->placeholder()->isVisible());
    content->setPlainText(" <h3>Return</h3><ul><li>7 days</li></ul>\n");
    QVERIFY(!form->preview()->placeholder()->isVisible());
    QVERIFY(form->preview()->view()->toPlainText().contains("7 days"));
    // Typing in the slug field ends the following. The "!" added to the title next must leave
    // "return-policy-x" alone.
    QTest::keyClicks(form->findChild<QLineEdit*>("slugField"), "-x");
    QTest::keyClicks(testutil::findField(form, "العنوان"), "!");
    QCOMPARE(form->findChild<QLineEdit*>("slugField")->text(), QStringLiteral("return-policy-x"));
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/pages"));
    // The body is compared as text, so key order counts. Switches go as 0 or 1 and not as
    // booleans, and the content keeps its leading space and final line break; in the raw string \n
    // is the JSON escape, two characters.
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/pages").first()),
             QStringLiteral(R"({"title":"Return Policy!","slug":"return-policy-x","content":" <h3>Return</h3><ul><li>7 days</li></ul>\n","is_active":0,"show_in_product":0})"));
    // The create's list read, then the reload.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/pages") == 3; }));
    QVERIFY(testutil::toastTexts().contains("تمت إضافة الصفحة"));
  }

  // "1" as text: on in the card and in the form, and a form that changes only the title sends the
  // switches back on.
  void activeTextOneReadsOnEverywhere() {
    // The 422 makes the save fail, which lets the test look at both the sent body and the form
    // that remains.
    setAnswer(*server, "PUT", "/v1/store/pages/4", {{"message", "الرابط مستخدم"}, {"errors", {{"slug", {"الرابط مستخدم"}}}}}, 422);
    open();
    QVERIFY(switchOf(screen, "من نحن")->isChecked());
    screen->_openForm(json::at(screen->rows(), 0));
    auto* form = openForm<StorePageForm>();
    QVERIFY(form);
    QVERIFY(form->findChild<QCheckBox*>("formActive")->isChecked());
    QVERIFY(form->findChild<QCheckBox*>("formInProduct")->isChecked());
    // Changing the title of an existing page leaves its slug alone: the body below still has
    // "about-us".
    QTest::keyClicks(testutil::findField(form, "العنوان"), "!");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("الرابط مستخدم"); }));
    // After a refused save the form stays open with what was typed.
    QVERIFY(form->isVisible());
    QCOMPARE(body(server->requestsTo("PUT", "/v1/store/pages/4").first()),
             QStringLiteral(R"({"title":"من نحن!","slug":"about-us","content":"<p>نص</p>","is_active":1,"show_in_product":1})"));
  }

  void deleteUsesItsOwnDialog() {
    setAnswer(*server, "DELETE", "/v1/store/pages/5", {{"status", true}});
    open();
    // The finger scroller may hold a quick press back on a loaded machine: tap again until it opens.
    const auto askToDelete = [&] {
      QDialog* asked = nullptr;
      for (int tries = 0; tries < 3 && !asked; ++tries) {
        // The card is searched for again on every try, so no pointer is kept from one tap to the
        // next.
        testutil::click(cardRoot(screen, "الشحن")->findChild<QToolButton*>("deleteButton"));
        asked = testutil::waitConfirm();
      }
      return asked;
    };
    QDialog* dialog = askToDelete();
    QVERIFY(dialog && testutil::hasText(dialog, "هل تريد حذف هذه الصفحة؟"));
    // Turning the dialog down must send nothing, which is counted only after outstanding answers
    // are handled.
    dialog->reject();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", "/v1/store/pages/5"), 0);
    dialog = askToDelete();
    QVERIFY(dialog);
    testutil::click(testutil::findButton(dialog, "حذف"));
    // One read from opening the screen and one after the delete; the rejected dialog caused none.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/pages") == 2; }));
    // Compares the whole list, so a second toast would fail the test as well.
    QCOMPARE(testutil::toastTexts(), QStringList{"تم الحذف"});
  }
};

class FaqsTest : public QObject, testutil::ScreenTest<FaqsScreen, Window> {
  Q_OBJECT
  const Json faqs = Json::array({{{"id", 8}, {"question", "طرق الدفع؟"}, {"answer", "<p>نقد</p><p>بطاقة</p>"}, {"status", "1"}},
                                 {{"id", 9}, {"question", "التوصيل؟"}, {"answer", "&nbsp;<b>سريع</b>"}, {"status", true}}});

 private Q_SLOTS:
  // The answer is set before the screen opens, since opening reads the questions.
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/faqs", ok(faqs));
  }
  void cleanup() { closeAll(); }

  // These rows feed stripHtml, which turns an answer's markup into the plain text for the card.
  void stripHtml_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("nbsp and bold") << QString("&nbsp;<b>word</b>") << QString("word");
    QTest::newRow("only tags") << QString("<p></p><br/>") << QString("");
    // Each tag becomes one space and the ends are trimmed. The closing and opening tags between
    // the words therefore leave two spaces, which are not merged.
    QTest::newRow("two paragraphs") << QString("<p>one</p><p>two</p>") << QString("one  two");
    // &nbsp; is handled, but other entities are not decoded.
    QTest::newRow("other entity stays") << QString("a &amp; b") << QString("a &amp; b");
  }
  void stripHtml() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(FaqsScreen::_stripHtml(html), text);
  }

  void searchEveryKeystrokeAsTypedAndAfterSwitch() {
    setAnswer(*server, "PATCH", "/v1/store/faqs/8/toggle", {{"status", true}});
    open();
    QCOMPARE(server->requestsTo("GET", "/v1/store/faqs").first().rawQuery, QStringLiteral("q="));
    QVERIFY(switchOf(screen, "طرق الدفع؟")->isChecked());  // "1" is on, as in the dialog
    // Three keys, three reads: "d", "df" and "df ". With the one from opening that makes the four
    // waited for next. The last space is kept, unlike in the advertisement search, which trims.
    QTest::keyClicks(screen->searchField(), "df ");
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/faqs") == 4 && !screen->loading(); }));
    // The three keystrokes' requests are in flight together and may reach the server in any order.
    QStringList sent;
    for (const RecordedRequest& r : server->requestsTo("GET", "/v1/store/faqs"))
      sent << r.query.queryItemValue("q", QUrl::FullyDecoded);
    QVERIFY(sent.contains(QStringLiteral("df ")));
    // The switch is used while the search is still in the field, to see that the reload does not
    // fall back to the full list.
    switchOf(screen, "طرق الدفع؟")->click();
    QVERIFY(server->waitFor("PATCH", "/v1/store/faqs/8/toggle"));
    // The read just before the switch, then the reload with the search.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/faqs") == 6; }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/faqs").last().query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("df "));
  }

  void dialogPreviewAndBody() {
    setAnswer(*server, "PUT", "/v1/store/faqs/8", {{"status", true}});
    open();
    QVERIFY(trigger(screen, "طرق الدفع؟", "تعديل"));
    auto* form = openForm<FaqForm>();
    QVERIFY(form);
    QVERIFY(form->findChild<QCheckBox*>("formStatus")->isChecked());  // "1" is on in the dialog
    // The picture in the answer gives the preview something to refuse, and the space at the end
    // shows that the answer is sent as typed.
    form->answerField()->setPlainText("<b>نقد</b> <img src=\"http://127.0.0.1:9/x.png\"> ");
    QVERIFY(form->preview()->view()->toPlainText().contains("نقد"));
    // The preview refuses the picture while the text beside it is shown.
    QVERIFY(!form->preview()->view()->refusedResources().isEmpty());
    testutil::findField(form, "السؤال")->setText("  طرق الدفع المتاحة؟ ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("PUT", "/v1/store/faqs/8"));
    // The question is trimmed but the answer is not. The status that came as the text "1" goes
    // back as the number 1, although the switch was not touched.
    QCOMPARE(body(server->requestsTo("PUT", "/v1/store/faqs/8").first()),
             QStringLiteral("{\"question\":\"طرق الدفع المتاحة؟\",\"answer\":\"<b>نقد</b> <img src=\\\"http://127.0.0.1:9/x.png\\\"> \",\"status\":1}"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("تم التحديث بنجاح"); }));
  }

  void newQuestionStartsOffAndBlankQuestionIsRefused() {
    setAnswer(*server, "POST", "/v1/store/faqs", {{"status", true}});
    open();
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    auto* form = openForm<FaqForm>();
    QVERIFY(form);
    QVERIFY(!form->findChild<QCheckBox*>("formStatus")->isChecked());
    QVERIFY(form->preview()->placeholder()->isVisible());
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "مطلوب"));
    // Spaces alone are refused like an empty question. The POST count of 0 below covers both
    // attempts.
    testutil::findField(form, "السؤال")->setText("  ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "مطلوب"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/faqs"), 0);
    // The same form accepts the corrected question, so a refusal does not block later saves.
    testutil::findField(form, "السؤال")->setText(" كم مدة التوصيل؟ ");
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/faqs"));
    // Only the question is required: an empty answer goes out as "" and the untouched switch as 0.
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/faqs").first()),
             QStringLiteral(R"({"question":"كم مدة التوصيل؟","answer":"","status":0})"));
  }
};

// Each test class is named here once. The moc file is included after them because the Q_OBJECT
// classes are defined in this .cpp, and the generated code needs their full definitions.
KESTROVA_TEST(SafeRichTextTest)
KESTROVA_TEST(AdvertisementsTest)
KESTROVA_TEST(StorePagesTest)
KESTROVA_TEST(FaqsTest)
#include "content_test.moc"
