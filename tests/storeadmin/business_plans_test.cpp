// Business settings (load, the one multipart save with both logos, the load rule that guards
// save: a failed, refused or record-less load shows the retry panel with save off) and the
// read-only plan and subscription cards.

#include "storeadmin_fixture.h"

#include "core/api_client.h"
#include "features/store/business_settings_screen.h"
#include "ui/kit/edit_merge.h"
#include "features/store/plans_screen.h"
#include "support/fake_image_picker.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "ui/kit/write_road.h"
#include "ui/leave_guard.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace admintest;
using namespace satest;

namespace {
const Json kDropdowns = {{"business_categories", Json::array({{{"id", 3}, {"name", "مواد غذائية"}}, {{"id", 5}, {"name", "ملابس"}}})},
                         {"sale_rounding_options", Json::array({{{"id", "none"}, {"name", "بدون"}}, {{"id", "up"}}})},
                         {"invoice_sizes", Json::array({{{"id", "80mm"}, {"name", "80 مم"}}})},
                         {"invoice_note_levels", Json::array({{{"id", "none"}, {"name", "بدون"}}, {{"id", "bottom"}, {"name", "أسفل"}}})}};

Json business(const Json& category) {
  return ok({{"business", {{"companyName", "متجر"}, {"address", "الرياض"}, {"phoneNumber", 966501}, {"business_category_id", category},
                           {"pictureUrl", "  "}}},
             {"settings", {{"invoice_logo", ""}, {"sale_rounding_option", "legacy"}, {"invoice_size", "80mm"}, {"invoice_note", "شكراً"},
                           {"vat_no", 3101}}}});
}

QStringList partLines(const RecordedRequest& r) {
  QStringList lines;
  for (const RecordedPart& p : r.parts)
    lines << (p.fileName.isEmpty() ? p.name + "=" + QString::fromUtf8(p.data) : p.name + " file " + p.fileName + " " + p.contentType);
  return lines;
}
}  // namespace

class BusinessSettingsTest : public QObject, testutil::ScreenTest<BusinessSettingsScreen, Window> {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/business/dropdowns", ok(kDropdowns));
    setAnswer(*server, "GET", "/v1/store/business", business(3));
  }
  void cleanup() { closeAll(); }

  // Both logos picked: one multipart POST with every text field in order, then the files.
  void saveSendsOneMultipartWithBothLogos() {
    FakeImagePicker* picker = FakeImagePicker::install();
    picker->results = {pictureFile(dir, "shop.png"), pictureFile(dir, "inv.png")};
    open();
    QCOMPARE(testutil::findField(screen, "الهاتف")->text(), QStringLiteral("966501"));
    QCOMPARE(screen->findChild<QComboBox*>("تقريب البيع")->currentText(), QStringLiteral("legacy"));
    testutil::click(testutil::findButton(screen, "لوجو الشركة"));
    testutil::click(testutil::findButton(screen, "لوجو الفاتورة"));
    QVERIFY(testutil::waitUntil([&] { return screen->invoiceLogoShown().endsWith("inv.png"); }));
    QCOMPARE(picker->qualities, (QList<int>{85, 85}));
    QVERIFY(screen->logoShown().endsWith("shop.png"));
    testutil::findField(screen, "اسم الشركة")->setText("  متجر النخبة ");
    QVERIFY(choose(screen, "تصنيف الشركة", "بدون تصنيف"));
    QVERIFY(choose(screen, "حجم الفاتورة", "افتراضي"));
    setAnswer(*server, "POST", "/v1/store/business",
              ok({{"business", {{"pictureUrl", "http://127.0.0.1:9/new-logo.png"}}}, {"settings", Json::object()}}));
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(server->waitFor("POST", "/v1/store/business"));
    const RecordedRequest r = server->requestsTo("POST", "/v1/store/business").first();
    QCOMPARE(partLines(r), (QStringList{"companyName=متجر النخبة", "address=الرياض", "phoneNumber=966501", "business_category_id=",
                                        "sale_rounding_option=legacy", "invoice_note_level=none", "invoice_note=شكراً",
                                        "gratitude_message=", "vat_name=", "vat_no=3101", "invoice_size=",
                                        "pictureUrl file business_logo.jpg image/jpeg",
                                        "invoice_logo file invoice_logo.jpg image/jpeg"}));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم الحفظ"});
    // The pictures now come from the answer; the invoice logo it lacks shows the placeholder.
    QCOMPARE(screen->logoShown(), QStringLiteral("http://127.0.0.1:9/new-logo.png"));
    QCOMPARE(screen->invoiceLogoShown(), QString());
  }

  void refusedSaveKeepsPickedFilesAndBlankNameSendsNothing() {
    FakeImagePicker* picker = FakeImagePicker::install();
    picker->results = {pictureFile(dir, "shop.png")};
    open();
    testutil::click(testutil::findButton(screen, "لوجو الشركة"));
    QVERIFY(testutil::waitUntil([&] { return !screen->logoShown().isEmpty(); }));
    testutil::findField(screen, "اسم الشركة")->setText("   ");
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::hasText(screen, "اسم الشركة مطلوب"));
    QCOMPARE(server->count("POST", "/v1/store/business"), 0);

    testutil::findField(screen, "اسم الشركة")->setText("متجر");
    setAnswer(*server, "POST", "/v1/store/business", {{"status", 1}});
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains("⚠️ فشل الحفظ"); }));
    QVERIFY(screen->logoShown().endsWith("shop.png"));
    // A refresh asks before it replaces the picked picture; "إلغاء" keeps it and loads nothing,
    // and the next save still carries it.
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::answerConfirm("إلغاء"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", "/v1/store/business"), 2);  // the first load and the read just before the save
    QVERIFY(screen->logoShown().endsWith("shop.png"));
    setAnswer(*server, "POST", "/v1/store/business", {{"status", true}, {"message", "تم الحفظ بنجاح"}});
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/business") == 2; }));
    QVERIFY(server->requestsTo("POST", "/v1/store/business").last().part("pictureUrl"));
    QVERIFY(!server->requestsTo("POST", "/v1/store/business").last().part("invoice_logo"));
  }

  // A save goes over the record as read just before it: what another till changed since the form
  // loaded stays (the VAT number); a field both changed is shown beside the server's value and
  // nothing goes until the user picks; a save the server holds already sends nothing.
  void saveGoesOverTheServersRecord() {
    open();
    Json changed = business(3);
    changed["data"]["settings"]["vat_no"] = 4200;
    changed["data"]["business"]["address"] = "جدة";
    changed["data"]["business"]["business_category_id"] = 5;
    setAnswer(*server, "GET", "/v1/store/business", changed);
    setAnswer(*server, "POST", "/v1/store/business", {{"status", true}});
    testutil::findField(screen, "اسم الشركة")->setText("متجر النخبة");
    testutil::findField(screen, "العنوان")->setText("الدمام");
    QComboBox* category = nullptr;
    for (QComboBox* box : screen->findChildren<QComboBox*>())
      if (box->currentText() == QStringLiteral("مواد غذائية")) category = box;
    QVERIFY(category);
    testutil::choose(category, 0);  // "بدون تصنيف"
    testutil::click(testutil::findButton(screen, "حفظ"));
    auto* note = screen->findChild<kit::ConflictNote*>();
    QVERIFY(testutil::waitUntil([&] { return note && note->isVisible(); }));
    QVERIFY(testutil::hasText(note, "جدة"));
    // A drop-down's value as the drop-down shows it, not its id.
    QVERIFY(testutil::hasText(note, "ملابس"));
    QVERIFY(testutil::hasText(note, "بدون تصنيف"));
    QCOMPARE(server->count("POST", "/v1/store/business"), 0);
    // "قيمتي" for each (a pick may rebuild the rows left).
    for (int round = 0; round < 4 && note->isVisible(); ++round)
      for (QPushButton* mine : note->findChildren<QPushButton*>("keepMyValue"))
        if (mine->isVisible()) {
          testutil::click(mine);
          break;
        }
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/business") == 1 && !screen->saving(); }));
    const RecordedRequest r = server->requestsTo("POST", "/v1/store/business").first();
    QCOMPARE(r.part("companyName")->data, QByteArray("متجر النخبة"));
    QCOMPARE(r.part("address")->data, QByteArray("الدمام"));
    QCOMPARE(r.part("vat_no")->data, QByteArray("4200"));
    // Saved again untouched while the server holds it: nothing goes, and the screen says so.
    testutil::clearToasts();
    changed["data"]["business"]["companyName"] = "متجر النخبة";
    changed["data"]["business"]["address"] = "الدمام";
    setAnswer(*server, "GET", "/v1/store/business", changed);
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().contains(kit::conflicts::heldAlready()); }));
    QCOMPARE(server->count("POST", "/v1/store/business"), 1);
  }

  // A save refused with reasons by field: each goes under its part of the form (a kit field, a
  // drop-down), the form keeps what was typed, and a reason goes once its part is changed.
  void refusedSaveShowsReasonsUnderTheirFields() {
    open();
    const auto reasonOf = [&](const QString& input) {
      QWidget* part = screen->findChild<QWidget*>(input);
      while (part && !part->findChild<QLabel*>("fieldError")) part = part->parentWidget();
      QLabel* line = part ? part->findChild<QLabel*>("fieldError") : nullptr;
      return line && line->isVisibleTo(screen) ? line->text() : QString();
    };
    testutil::typeText(testutil::findField(screen, "العنوان"), "، حي النخيل");
    testutil::typeText(testutil::findField(screen, "رقم الضريبة"), "O1");
    setAnswer(*server, "POST", "/v1/store/business",
              {{"message", "البيانات غير صالحة"},
               {"errors", {{"vat_no", {"رقم الضريبة أرقام فقط", "ثانية"}}, {"invoice_size", {"الحجم غير متاح"}}, {"unknown_key", {"لا حقل له"}}}}},
              422);
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving() && !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"رقم الضريبة أرقام فقط"});
    QCOMPARE(reasonOf("رقم الضريبة"), QStringLiteral("رقم الضريبة أرقام فقط"));
    QCOMPARE(reasonOf("حجم الفاتورة"), QStringLiteral("الحجم غير متاح"));
    QCOMPARE(reasonOf("العنوان"), QString());
    QCOMPARE(reasonOf("تقريب البيع"), QString());
    QVERIFY(testutil::findField(screen, "رقم الضريبة")->property("invalid").toBool());
    QCOMPARE(testutil::findField(screen, "العنوان")->text(), QStringLiteral("الرياض، حي النخيل"));
    QCOMPARE(testutil::findField(screen, "رقم الضريبة")->text(), QStringLiteral("3101O1"));
    QCOMPARE(heldUnder(screen), Held::Work);

    // Corrected, each part's reason goes.
    QTest::keyClick(testutil::findField(screen, "رقم الضريبة"), Qt::Key_Backspace);
    QTest::keyClick(testutil::findField(screen, "رقم الضريبة"), Qt::Key_Backspace);
    QCOMPARE(reasonOf("رقم الضريبة"), QString());
    QVERIFY(choose(screen, "حجم الفاتورة", "80 مم"));
    QCOMPARE(reasonOf("حجم الفاتورة"), QString());
    setAnswer(*server, "POST", "/v1/store/business", {{"status", true}});
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/business") == 2 && !screen->saving(); }));
    QCOMPARE(server->requestsTo("POST", "/v1/store/business").last().part("vat_no")->data, QByteArray("3101"));
    for (QLabel* line : screen->findChildren<QLabel*>("fieldError")) QVERIFY(!line->isVisibleTo(screen));
  }

  // Typed work is asked about as unsaved; once a save of it went unanswered, leaving says that
  // the save may still reach the server, as the forms say.
  void leavingAfterUnansweredSaveSaysItMayLand() {
    open();
    QTest::keyClicks(testutil::findField(screen, "العنوان"), "x");
    bool left = false;
    leaveThen(screen, [&] { left = true; });
    QDialog* ask = testutil::waitConfirm();
    QVERIFY(ask && testutil::hasText(ask, kDiscardChangesText));
    QVERIFY(testutil::answerConfirm("إلغاء"));

    ScriptedAnswer hang;
    hang.hang = true;
    server->onHandler("POST", "/v1/store/business", [hang](const RecordedRequest&) { return hang; });
    ApiClient::setTimeouts(1500);
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/business") == 1 && !screen->saving(); }, 10000));
    leaveThen(screen, [&] { left = true; });
    ask = testutil::waitConfirm();
    QVERIFY(ask && testutil::hasText(ask, kLeaveUnknownText));
    QVERIFY(testutil::answerConfirm("إلغاء"));
    QVERIFY(!left);
    ApiClient::setTimeouts(0);
  }

  // The user's own save whose answer never came, found landed (by the read right after it, or by
  // the reads while the next save waited for it): the address it set is the user's, not another
  // till's change. The next save changes it again without asking, and goes as typed.
  void ownLandedSaveIsNoConflict_data() {
    QTest::addColumn<bool>("foundRightAfter");
    QTest::newRow("found by the read after it") << true;
    QTest::newRow("found while the next save waits") << false;
  }
  void ownLandedSaveIsNoConflict() {
    QFETCH(bool, foundRightAfter);
    open();
    ScriptedAnswer hang;
    hang.hang = true;
    Json landed = business(3);
    landed["data"]["business"]["address"] = "الدمام";
    server->onHandler("POST", "/v1/store/business", [&, hang](const RecordedRequest&) {
      // Stored, but its answer never comes.
      if (foundRightAfter) setAnswer(*server, "GET", "/v1/store/business", landed);
      return hang;
    });
    ApiClient::setTimeouts(1500);
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    testutil::findField(screen, "العنوان")->setText("الدمام");
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/business") == 1 && !screen->saving(); }, 15000));

    setAnswer(*server, "POST", "/v1/store/business", {{"status", true}});
    testutil::findField(screen, "العنوان")->setText("الخبر");
    testutil::click(testutil::findButton(screen, "حفظ"));
    if (!foundRightAfter) {
      // Stored meanwhile: the reads while this save waits find it.
      QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/business") >= 3; }, 15000));
      setAnswer(*server, "GET", "/v1/store/business", landed);
    }
    auto* note = screen->findChild<kit::ConflictNote*>();
    QVERIFY2(testutil::waitUntil([&] { return server->count("POST", "/v1/store/business") == 2 || (note && note->isVisible()); },
                                 kit::landingBoundMs() + 10000),
             "the second save neither went nor asked");
    QVERIFY2(!note || !note->isVisible(), qPrintable(QStringLiteral("the user's own landed address is asked about as another till's change: ") +
                                                      [&] {
                                                        QStringList t;
                                                        for (QLabel* l : note->findChildren<QLabel*>()) t << l->text();
                                                        return t.join(QLatin1Char('|'));
                                                      }()));
    QCOMPARE(server->requestsTo("POST", "/v1/store/business").last().part("address")->data, QByteArray("الخبر"));
  }

  // The refresh over typed edits: "تجاهل" loads the server's record, and what it replaced is no
  // work any more (leaving asks nothing).
  void refreshAsksThenLeavesNoFalseAlarm() {
    FakeImagePicker* picker = FakeImagePicker::install();
    picker->results = {pictureFile(dir, "shop.png")};
    open();
    QTest::keyClicks(testutil::findField(screen, "العنوان"), "x");
    testutil::click(testutil::findButton(screen, "لوجو الشركة"));
    QVERIFY(testutil::waitUntil([&] { return screen->logoShown().endsWith("shop.png"); }));
    QCOMPARE(heldUnder(screen), Held::Work);
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::answerConfirm("تجاهل"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/business") == 2 && !screen->loading(); }));
    QCOMPARE(testutil::findField(screen, "العنوان")->text(), QStringLiteral("الرياض"));
    QCOMPARE(screen->logoShown(), QString());
    QCOMPARE(heldUnder(screen), Held::Nothing);
    // Nothing typed: a refresh asks nothing.
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/business") == 3 && !screen->loading(); }));
    QVERIFY(!testutil::visibleConfirm());
  }

  // A record that never loaded cannot be saved: the retry panel stands in for the form.
  void failedLoadGuardsSave_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("category id as text is unreadable") << json::dump(business("7"))
                                                         << "⚠️ فشل تحميل البيانات";
    // A refusal is a failed load: an empty form saved from it would wipe the store's data.
    QTest::newRow("refused") << QByteArray(R"({"status":false,"message":"لا تملك صلاحية"})") << "لا تملك صلاحية";
    QTest::newRow("refused, no message") << QByteArray(R"({"status":false})") << "⚠️ فشل تحميل البيانات";
    QTest::newRow("no business record") << QByteArray(R"({"status":true,"data":{}})") << "⚠️ فشل تحميل البيانات";
  }
  void failedLoadGuardsSave() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    setAnswer(*server, "GET", "/v1/store/business", json::parse(answer));
    open();
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحميل البيانات"});
    QVERIFY(!screen->loaded());
    QVERIFY(testutil::hasText(screen, shown));
    QVERIFY(!testutil::findButton(screen, "حفظ"));  // the form and its save are not shown
    screen->_save();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/business"), 0);

    setAnswer(*server, "GET", "/v1/store/business", business(3));
    testutil::click(testutil::findButton(screen, "إعادة المحاولة"));
    QVERIFY(testutil::waitUntil([&] { return screen->loaded() && !screen->loading(); }));
    QCOMPARE(testutil::findField(screen, "اسم الشركة")->text(), QStringLiteral("متجر"));
    QVERIFY(testutil::findButton(screen, "حفظ")->isEnabled());
  }

  // A refresh refused after a good load takes the form away too: what it held may be out of date.
  void refusedRefreshTakesTheFormAway() {
    open();
    QVERIFY(screen->loaded());
    setAnswer(*server, "GET", "/v1/store/business", {{"status", false}});
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/business") == 2 && !screen->loading(); }));
    QVERIFY(!screen->loaded());
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));
    screen->_save();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/business"), 0);
  }
};

class PlansTest : public QObject {
  Q_OBJECT

  static QStringList linesOf(QWidget* card) {
    QStringList out;
    for (QLabel* l : card->findChildren<QLabel*>())
      if (!l->text().isEmpty()) out << l->text();
    delete card;
    return out;
  }

 private Q_SLOTS:
  void planCards_data() {
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("offer and many branches")
        << QString::fromUtf8(R"({"subscriptionName":"متقدمة","subscriptionPrice":249,"offerPrice":199,"duration":90,"allow_multibranch":true})")
        << QStringList{"متقدمة", "السعر: 249", "عرض: 199", "المدة: 90 يوم", "يدعم تعدد الفروع"};
    QTest::newRow("null text offer, name and price fallbacks")
        << QString::fromUtf8(R"({"name":"أساسية","price":"99","offerPrice":"null","duration":30,"allow_multibranch":"1"})")
        << QStringList{"أساسية", "السعر: 99", "المدة: 30 يوم", "يدعم تعدد الفروع"};
    QTest::newRow("offer 0 shows") << QString::fromUtf8(R"({"offerPrice":0,"allow_multibranch":1})")
                                   << QStringList{"السعر: ", "عرض: 0", "المدة:  يوم", "يدعم تعدد الفروع"};
  }
  void planCards() {
    QFETCH(QString, plan);
    QFETCH(QStringList, lines);
    QCOMPARE(linesOf(PlansScreen::_planCard(json::parse(plan.toUtf8()))), lines);
  }

  void subscriptionCards_data() {
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("ended, plan fallbacks")
        << QString::fromUtf8(R"({"plan":{"subscriptionName":"سنوية","subscriptionPrice":899,"duration":365,"allow_multibranch":1},"created_at":"2025-01-01","expires_at":"2026-01-01","is_expired":true})")
        << QStringList{"سنوية", "السعر: 899", "المدة: 365 يوم", "تعدد فروع: نعم", "تاريخ الاشتراك: 2025-01-01",
                       "تاريخ الانتهاء: 2026-01-01", "الحالة: منتهي"};
    QTest::newRow("is_expired 1 is ended")
        << QString::fromUtf8(R"({"plan":{"name":"شهرية"},"price":50,"duration":30,"allow_multibranch":0,"expires_at":"2027-01-01","is_expired":1})")
        << QStringList{"شهرية", "السعر: 50", "المدة: 30 يوم", "تعدد فروع: لا", "تاريخ الانتهاء: 2027-01-01", "الحالة: منتهي"};
    QTest::newRow("no plan, no expiry") << QString::fromUtf8(R"({"price":10,"is_expired":true,"days_left":3})")
                                        << QStringList{"Plan", "السعر: 10", "المدة:  يوم", "تعدد فروع: لا"};
  }
  void subscriptionCards() {
    QFETCH(QString, sub);
    QFETCH(QStringList, lines);
    QCOMPARE(linesOf(SubscribesScreen::_subCard(json::parse(sub.toUtf8()))), lines);
  }

  // A refresh that fails in any way keeps the cards shown, under a note that they are not
  // updated; a failure also says so in a notice, a refusal says nothing more. A first load that
  // fails or is refused shows the failure panel with its retry, never "nothing here".
  void failedRefreshKeepsTheCards_data() {
    QTest::addColumn<bool>("plans");
    QTest::addColumn<int>("status");  // 0: nobody listening
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("told");
    QTest::newRow("subscriptions 500") << false << 500 << QByteArray(R"({"message":"Server Error"})") << true;
    QTest::newRow("subscriptions status false") << false << 200 << QByteArray(R"({"status":false,"message":"x","data":[{"price":1}]})") << false;
    QTest::newRow("subscriptions html with 200") << false << 200 << QByteArray("<!DOCTYPE html><html></html>") << true;
    QTest::newRow("plans dead network") << true << 0 << QByteArray() << true;
    QTest::newRow("plans status false") << true << 200 << QByteArray(R"({"status":false})") << false;
    QTest::newRow("plans data not a list") << true << 200 << QByteArray(R"({"status":true,"data":{"x":1}})") << true;
  }
  void failedRefreshKeepsTheCards() {
    QFETCH(bool, plans);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, told);
    TestServer server;
    testutil::resetApp(&server);
    const QString path = plans ? QStringLiteral("/v1/store/plans") : QStringLiteral("/v1/store/subscribes");
    const QString failed = plans ? QStringLiteral("فشل تحميل الباقات") : QStringLiteral("فشل تحميل الاشتراكات");
    const QString card = plans ? QStringLiteral("أساسية") : QStringLiteral("Plan");
    setAnswer(server, "GET", path, ok(Json::array({{{"name", "أساسية"}, {"price", 10}}})));
    Window window;
    QWidget* screen = plans ? static_cast<QWidget*>(new PlansScreen) : new SubscribesScreen;
    const auto loading = [&] { return plans ? static_cast<PlansScreen*>(screen)->loading() : static_cast<SubscribesScreen*>(screen)->loading(); };
    window.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !loading() && testutil::hasText(screen, card); }));

    if (status == 0) ApiClient::setBaseUrl(QUrl("http://127.0.0.1:1/api"));
    else if (answer.startsWith('{')) setAnswer(server, "GET", path, json::parse(answer), status);
    else server.onHandler("GET", path, [answer, status](const RecordedRequest&) { return ScriptedAnswer::raw(answer, status, "text/html"); });
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return !loading() && (status == 0 || server.count("GET", path) == 2); }));
    QVERIFY(testutil::hasText(screen, card));
    QVERIFY(testutil::hasText(screen, "البيانات المعروضة غير محدّثة"));
    QVERIFY(testutil::hasText(screen, failed));
    QVERIFY(!testutil::hasText(screen, plans ? "لا توجد باقات حالياً" : "لا توجد اشتراكات"));
    QCOMPARE(testutil::toastTexts(), told ? QStringList{failed} : QStringList{});

    // The same failure on a first load: the failure panel, no cards.
    ApiClient::setBaseUrl(server.apiUrl());
    if (status == 0) setAnswer(server, "GET", path, ok(Json::array()), 503);
    QWidget* first = plans ? static_cast<QWidget*>(new PlansScreen) : new SubscribesScreen;
    window.nav->replaceAll(first);
    QVERIFY(testutil::waitUntil([&] { return testutil::hasText(first, "إعادة المحاولة"); }));
    QVERIFY(!testutil::hasText(first, card));
    QVERIFY(!testutil::hasText(first, "البيانات المعروضة غير محدّثة"));
    QVERIFY(testutil::hasText(first, failed));
  }
};

KESTROVA_TEST(BusinessSettingsTest)
KESTROVA_TEST(PlansTest)
#include "business_plans_test.moc"
