/*
 * Drives the shipping companies list and its add and edit sheet through their widgets against a
 * scripted TestServer, and checks the request body and the stored-company match by direct calls. A
 * script for the list's two rows is in place before any window opens, because opening the screen
 * starts its first load. From there a test waits for the load, clicks, and compares the recorded
 * requests, toasts and labels. Request counts and toasts add up over a whole test, so the expected
 * numbers include the first load.
 */
#include "delivery_test_util.h"
#include "ui/kit/fields.h"
#include "features/shipping/shipping_companies_screen.h"
#include "features/shipping/shipping_company_record.h"
#include "support/test_main.h"
#include "support/test_server.h"

#include <QLineEdit>
#include <QPushButton>

using namespace delivery_test;

namespace {
// Reads and creates use this path as it stands; an edit or a delete adds the company's id, as in
// "/7".
const QString kShippingList = QStringLiteral("/v1/store/shipping-companies");

// Opens the list in `w`, waits for its rows, and opens the sheet with the button named `opener`
// ("تعديل" edits the first company).
ShippingCompanyForm* openShippingForm(Window& w, ShippingCompaniesScreen** screenOut, const QString& opener) {
  auto* screen = w.open(new ShippingCompaniesScreen);
  // Set before the first wait, so the caller has the screen even when the form comes back null.
  if (screenOut) *screenOut = screen;
  // The edit button belongs to a row, so it can be looked up only after the load. QVERIFY returns
  // without a value and cannot be used in a function that returns a pointer, so a timeout gives
  // null and the callers check for it.
  if (!testutil::waitUntil([&] { return !screen->loading(); })) return nullptr;
  testutil::click(opener.isEmpty() ? screen->addButton() : testutil::findButton(screen, opener));
  BottomSheet* sheet = openSheet(&w.widget);
  ShippingCompanyForm* form = sheet ? sheet->findChild<ShippingCompanyForm*>() : nullptr;
  // Its fields show once its record is in place (an edit opens on a fresh read of the list).
  return form && testutil::waitUntil([&] { return form->loaded(); }) ? form : nullptr;
}
// The first company has every value and the second has a city of blanks and no cost or days, so
// one list covers both the plain display and the defaults. Tests that edit or delete act on the
// first row, hence the "/7" in their paths.
Json twoRows() {
  return Json{{"status", true},
              {"data",
               Json::array({Json{{"id", 7}, {"name", "شركة النسر"}, {"city", "بغداد"}, {"cost", 5000}, {"days", 2}},
                            Json{{"id", 8}, {"name", "البرق"}, {"city", "  "}}})}};
}
}  // namespace

// Qt Test runs init() and cleanup() around every test slot, and around every row of a slot that
// has a matching _data slot, so no script or request count passes from one to the next.
class ShippingTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    server->onJson("GET", kShippingList, twoRows());
  }
  // A test's Window is a local of its slot, so it is already gone when the server goes.
  void cleanup() { server.reset(); }

  // The expected bodies are bytes, so key order and number format count too: cost is written as a
  // decimal number and days as a whole one.
  void bodyReadsTypedNumbersStrictly_data() {
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("whole cost keeps a fraction") << "الكرخ" << "5000" << "3"
                                                 << QByteArray(R"({"name":"ن","city":"الكرخ","cost":5000.0,"days":3})");
    // An empty day count is sent as 0, not left out.
    QTest::newRow("decimal cost") << "" << "12.5" << "" << QByteArray(R"({"name":"ن","city":"","cost":12.5,"days":0})");
    // The comma is read as a thousands mark, so "1,000" gives 1000.0; the blanks around the 4 and
    // the blank city are trimmed away.
    QTest::newRow("thousands comma") << "  " << "1,000" << " 4 " << QByteArray(R"({"name":"ن","city":"","cost":1000.0,"days":4})");
    QTest::newRow("arabic-indic digits") << "" << "١٠٠٠" << "٣" << QByteArray(R"({"name":"ن","city":"","cost":1000.0,"days":3})");
  }
  void bodyReadsTypedNumbersStrictly() {
    QFETCH(QString, city);
    QFETCH(QString, cost);
    QFETCH(QString, days);
    QFETCH(QByteArray, body);
    // The name goes in with a blank on both sides in all rows and must come out trimmed. Comparing
    // text rather than parsed values is what tells 5000.0 from 5000.
    QCOMPARE(json::dump(shipping::companyBody(QStringLiteral(" ن "), city, cost, days)), body);
  }

  // A cost or days some server keeps as the text "null" shows as no value, in the card and the form.
  void nullTextShowsNoNull() {
    // The list scripted by init() has to go first, so that the row with the text values is the one
    // served.
    server->clearScripts();
    server->onJson("GET", kShippingList,
                   Json{{"status", true}, {"data", Json::array({Json{{"id", 7}, {"name", "شركة النسر"}, {"cost", "null"}, {"days", "NULL"}}})}});
    Window w(1000);
    ShippingCompaniesScreen* screen = nullptr;
    ShippingCompanyForm* form = openShippingForm(w, &screen, QStringLiteral("تعديل"));
    QVERIFY(form);
    QVERIFY(testutil::hasText(screen, QStringLiteral("التكلفة: 0 د.ع  •  المدة: 0 يوم")));
    // The check above proves the zeros are shown; this one proves that the raw text appears in no
    // other label of the screen.
    QVERIFY(testutil::labelsContaining(screen, QStringLiteral("null")).isEmpty());
    QCOMPARE(form->costField()->text(), QStringLiteral("0"));
    QCOMPARE(form->daysField()->text(), QStringLiteral("0"));
  }

  void heldCreateIsCheckedAgainstTheList() {
    Window w(1000, 760);
    ShippingCompaniesScreen* screen = nullptr;
    ShippingCompanyForm* form = openShippingForm(w, &screen, QString());
    QVERIFY(form);
    form->nameField()->setText(QStringLiteral("شحن الفجر"));
    form->costField()->setText(QStringLiteral("6000"));  // sent as 6000.0
    form->daysField()->setText(QStringLiteral("2"));
    // Listed as a bare array, the cost as text.
    Json stored = json::at(twoRows(), "data");
    // The row repeats what was typed, with the untouched city as an empty string. The cost differs
    // in form only: "6000.00" here against 6000.0 in the body, so the match has to go by value.
    stored.push_back(Json{{"id", 9}, {"name", "شحن الفجر"}, {"city", ""}, {"cost", "6000.00"}, {"days", 2}});
    // The lambda reads the screen's rows anew at each call, so the check sees the list as it is
    // then and not a copy from before the save.
    checkHeldCreate(*server, &w.widget, form, form->nameField(), kShippingList, stored,
                    [screen]() -> const Json& { return screen->rows(); });
  }

  // "تحقق" knows a stored company by the list's answer: numbers as numbers.
  void sentCompanyFoundInTheList() {
    const Json sent = shipping::companyBody(QStringLiteral("النسر"), QStringLiteral("بغداد"), QStringLiteral("5000"), QStringLiteral("2"));
    QVERIFY(shipping::isSentCompany(Json{{"name", "النسر"}, {"city", "بغداد"}, {"cost", 5000}, {"days", 2}}, sent));
    // Numbers kept as text still match by value: "5000.00" equals the 5000.0 sent and "2" equals
    // 2.
    QVERIFY(shipping::isSentCompany(Json{{"name", "النسر"}, {"city", "بغداد"}, {"cost", "5000.00"}, {"days", "2"}}, sent));
    // One differing field is enough to reject a row: here the cost, 500 against 5000, and in the
    // next line the city.
    QVERIFY(!shipping::isSentCompany(Json{{"name", "النسر"}, {"city", "بغداد"}, {"cost", 500}, {"days", 2}}, sent));
    QVERIFY(!shipping::isSentCompany(Json{{"name", "النسر"}, {"city", ""}, {"cost", 5000}, {"days", 2}}, sent));
  }

  // "rows" is the number of companies left after the second answer and "failed" says whether the
  // failure toast is due. A failed load keeps the 2 rows of the first one.
  void loadAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("failed");
    // A 200 with no body counts as an empty list, not as a failure, so both rows go.
    QTest::newRow("empty answer") << QByteArray() << 0 << false;
    QTest::newRow("bare array") << QByteArray(R"([{"id":1,"name":"أ"},{"id":2,"name":"ب"}])") << 2 << false;
    QTest::newRow("data null") << QByteArray(R"({"status":true,"data":null})") << 2 << true;
    QTest::newRow("data missing") << QByteArray(R"({"status":true})") << 2 << true;
    QTest::newRow("data not a list") << QByteArray(R"({"data":{"id":1}})") << 2 << true;
    QTest::newRow("server error") << QByteArray("oops") << 2 << true;
    // The list in this answer is valid and empty. Reading it without looking at the status would
    // leave 0 rows instead of 2.
    QTest::newRow("explicit refusal") << QByteArray(R"({"status":false,"data":[]})") << 2 << true;
  }
  // The first load shows two rows; the next answer, after a refresh, either replaces them or
  // fails and keeps them.
  void loadAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, rows);
    QFETCH(bool, failed);
    Window w;
    auto* screen = w.open(new ShippingCompaniesScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QCOMPARE(int(screen->rows().size()), 2);
    server->clearScripts();
    // Only the "oops" row is sent with status 500; the others arrive as 200, so their failures
    // must be found in the body.
    server->on("GET", kShippingList, ScriptedAnswer::raw(answer, answer == "oops" ? 500 : 200, "application/json"));
    screen->reload();
    // loading() alone could be false before the refresh has reached the server. The count of 2,
    // the first load plus this one, shows that the second request was really made.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kShippingList) == 2 && !screen->loading(); }));
    QCOMPARE(int(screen->rows().size()), rows);
    QCOMPARE(testutil::toastTexts().contains(QStringLiteral("⚠️ فشل تحميل شركات الشحن")), failed);
    // The empty-list text belongs to a successful load without rows; a failed refresh that keeps
    // its 2 rows must not show it.
    QCOMPARE(testutil::hasText(screen, QStringLiteral("لا توجد شركات شحن حالياً")), rows == 0);
  }

  void rowsShowValuesAsSentAndHideBlankCity() {
    Window w;
    auto* screen = w.open(new ShippingCompaniesScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    QVERIFY(testutil::hasText(screen, QStringLiteral("المدينة: بغداد")));
    QVERIFY(testutil::hasText(screen, QStringLiteral("التكلفة: 5000 د.ع  •  المدة: 2 يوم")));
    // The second company has a city of blanks and no cost or days.
    QVERIFY(testutil::hasText(screen, QStringLiteral("التكلفة: 0 د.ع  •  المدة: 0 يوم")));
    // Two companies but one city label: the city of blanks gets no line at all, rather than a
    // caption with nothing after it.
    QCOMPARE(testutil::labelsContaining(screen, QStringLiteral("المدينة: ")).size(), 1);
  }

  void searchIsSentAsTypedAndRefreshTrims() {
    Window w;
    auto* screen = w.open(new ShippingCompaniesScreen);
    QVERIFY(server->waitFor("GET", kShippingList, 1));
    QCOMPARE(server->requestsTo("GET", kShippingList).at(0).query.queryItemValue("q"), QString());
    screen->searchBox()->setText(QStringLiteral(" نسر"));
    QVERIFY(server->waitFor("GET", kShippingList, 2));
    // Typing alone starts a search, and the leading blank goes out with it. The refresh below
    // sends the same text trimmed, so " نسر" becomes "نسر".
    QCOMPARE(server->requestsTo("GET", kShippingList).at(1).query.queryItemValue("q"), QStringLiteral(" نسر"));
    testutil::click(testutil::findButton(screen, QStringLiteral("تحديث")));
    QVERIFY(server->waitFor("GET", kShippingList, 3));
    QCOMPARE(server->requestsTo("GET", kShippingList).at(2).query.queryItemValue("q"), QStringLiteral("نسر"));
  }

  void createSendsJsonWithFractionAndReloads() {
    server->onJson("POST", kShippingList, Json{{"status", true}}, 201);
    Window w;
    auto* form = openShippingForm(w, nullptr, {});
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, QStringLiteral("إنشاء شركة شحن")));
    QCOMPARE(form->costField()->text(), QStringLiteral("0"));
    QCOMPARE(form->daysField()->text(), QStringLiteral("0"));

    // A blank name stops at the check.
    form->nameField()->setText(QStringLiteral("   "));
    testutil::click(form->saveButton());
    QCOMPARE(form->nameField()->error(), QStringLiteral("مطلوب"));
    QCOMPARE(server->count("POST", kShippingList), 0);

    // A cost or a day count that cannot be one is marked under its field.
    form->nameField()->setText(QStringLiteral(" شركة الصقر "));
    form->cityField()->setText(QStringLiteral("البصرة"));
    // Both fields are wrong at once, and both must be marked by the same press: the check does not
    // stop at the first error.
    form->costField()->setText(QStringLiteral("-5000"));
    form->daysField()->setText(QStringLiteral("3.5"));
    testutil::click(form->saveButton());
    QCOMPARE(form->costField()->error(), QStringLiteral("لا يقبل قيمة سالبة"));
    QCOMPARE(form->daysField()->error(), QStringLiteral("أدخل عدداً صحيحاً"));
    QCOMPARE(server->count("POST", kShippingList), 0);
    form->costField()->setText(QStringLiteral("5000"));
    form->daysField()->setText(QStringLiteral("3"));
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("POST", kShippingList, 1));
    QCOMPARE(server->requestsTo("POST", kShippingList).at(0).body,
             QByteArray(R"({"name":"شركة الصقر","city":"البصرة","cost":5000.0,"days":3})"));
    QCOMPARE(server->requestsTo("POST", kShippingList).at(0).header("content-type"), QByteArray("application/json"));
    QVERIFY(noSheet(&w.widget));
    // The first read was the screen's own load; the second is the reload that follows the stored
    // company.
    QVERIFY(server->waitFor("GET", kShippingList, 2));
    // The whole list of toasts is compared, so the stopped presses above must not have raised one
    // either.
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("✔ تمت إضافة الشركة")});
  }

  void editFailureKeepsTheSheetAndTyping() {
    server->onJson("PUT", kShippingList + "/7", Json{{"message", "الاسم مستخدم"}}, 422);
    Window w;
    auto* form = openShippingForm(w, nullptr, QStringLiteral("تعديل"));
    QVERIFY(form);
    BottomSheet* sheet = BottomSheet::of(form);
    QVERIFY(testutil::hasText(form, QStringLiteral("تعديل شركة الشحن")));
    QCOMPARE(form->costField()->text(), QStringLiteral("5000"));
    form->costField()->setText(QStringLiteral("7500.5"));
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("PUT", kShippingList + "/7", 1));
    // Only the cost was changed, yet all four fields are sent. The outer parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(server->requestsTo("PUT", kShippingList + "/7").at(0).json(),
             (Json{{"name", "شركة النسر"}, {"city", "بغداد"}, {"cost", 7500.5}, {"days", 2}}));
    // The request's arrival does not mean its answer has been handled; the toast and the button
    // are settled only once saving ends.
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
    // The server's reason is shown.
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("الاسم مستخدم")});
    QVERIFY(sheet->isVisible());
    QCOMPARE(form->costField()->text(), QStringLiteral("7500.5"));
    QVERIFY(form->saveButton()->isEnabled());
    // The remaining one of the three is the screen's first load.
    QCOMPARE(server->count("GET", kShippingList), 3);  // the read the edit opened on, the read just before the save, no reload
  }

  void deleteAsksThenReloadsOnlyOnSuccess() {
    server->on("DELETE", kShippingList + "/7", ScriptedAnswer::json(Json{{"status", true}}));
    Window w;
    auto* screen = w.open(new ShippingCompaniesScreen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));

    // "إلغاء" sends nothing.
    testutil::click(testutil::findButton(screen, QStringLiteral("حذف")));
    QDialog* d = openDialog(QStringLiteral("confirmDialog"));
    QVERIFY(d);
    QVERIFY(testutil::hasText(d, QStringLiteral("هل أنت متأكد من حذف شركة الشحن؟")));
    testutil::click(testutil::findButton(d, QStringLiteral("إلغاء")));
    // A count of 0 proves something only after pending work has settled; read at once, it could
    // miss a request still on its way.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", kShippingList + "/7"), 0);

    testutil::click(testutil::findButton(screen, QStringLiteral("حذف")));
    d = openDialog(QStringLiteral("confirmDialog"));
    testutil::click(testutil::findButton(d, QStringLiteral("حذف")));
    QVERIFY(server->waitFor("DELETE", kShippingList + "/7", 1));
    QVERIFY(server->waitFor("GET", kShippingList, 2));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("✔ تم حذف الشركة")});

    // This drops the list's script as well, so it is set again. The counts go on, which makes the
    // next delete number 2.
    server->clearScripts();
    server->onJson("GET", kShippingList, twoRows());
    server->on("DELETE", kShippingList + "/7", ScriptedAnswer::json(Json::object(), 500));
    // The reload after the first delete may still be running, and the row's button is looked up
    // again only when it is done.
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
    testutil::click(testutil::findButton(screen, QStringLiteral("حذف")));
    d = openDialog(QStringLiteral("confirmDialog"));
    testutil::click(testutil::findButton(d, QStringLiteral("حذف")));
    QVERIFY(server->waitFor("DELETE", kShippingList + "/7", 2));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("⚠ فشل الحذف"));
    QVERIFY(testutil::answersHandled());
    // Still the first load and the reload after the successful delete; the failed one adds none.
    QCOMPARE(server->count("GET", kShippingList), 2);
  }

  // A 2xx answer with `"status": false` is a failed write: the sheet stays, nothing reloads.
  void explicitRefusalsFailTheWrites() {
    server->onJson("PUT", kShippingList + "/7", Json{{"status", false}, {"message", "مرفوض"}});
    // No message here, unlike the refused edit above, so the delete falls back to the screen's own
    // failure text.
    server->onJson("DELETE", kShippingList + "/7", Json{{"status", false}});
    Window w;
    ShippingCompaniesScreen* screen = nullptr;
    auto* form = openShippingForm(w, &screen, QStringLiteral("تعديل"));
    QVERIFY(form);
    BottomSheet* sheet = BottomSheet::of(form);
    form->daysField()->setText(QStringLiteral("3"));  // an untouched save sends nothing
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("PUT", kShippingList + "/7", 1));
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("مرفوض")});
    QVERIFY(sheet->isVisible());
    // The sheet is closed before the list behind it is used for the delete.
    testutil::click(testutil::findButton(form, QStringLiteral("إغلاق")));
    QVERIFY(noSheet(&w.widget));

    testutil::click(testutil::findButton(screen, QStringLiteral("حذف")));
    QDialog* d = openDialog(QStringLiteral("confirmDialog"));
    QVERIFY(d);
    testutil::click(testutil::findButton(d, QStringLiteral("حذف")));
    QVERIFY(server->waitFor("DELETE", kShippingList + "/7", 1));
    // The refused edit left the first toast, so the delete's is the second.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("⚠ فشل الحذف"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", kShippingList), 3);  // the read the edit opened on, the read just before the save, no reload
  }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included in the same file, after the
// class.
KESTROVA_TEST(ShippingTest)
#include "shipping_tests.moc"
