// The online shop's customers and one customer's details through their real widgets against
// TestServer: the search as typed, the sheets' exact bodies, delete after confirmation, the links
// handed to the desktop (recorded, never launched) and the chat opened on the server's conversation.

#include "admin/admin_fixture.h"
#include "core/api_client.h"
#include "features/chat/customer_chat_screen.h"
#include "features/customers/customer_details_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customers_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/unknown_outcome.h"
#include "support/fake_url_launcher.h"
#include "support/screen_test.h"
#include "support/test_main.h"

#include <QLineEdit>

using namespace admintest;
using testutil::waitUntil;

namespace {
// The account id and the address are passed as JSON, so a row can hold null for either: a null
// user_id is a customer without an account. Phone and e-mail are the same in each row, and tests
// that need others overwrite them.
Json customerRow(int id, const char* name, const Json& userId, const Json& address) {
  Json row = Json::object();
  row["id"] = id;
  row["user_id"] = userId;
  row["name"] = name;
  row["phone"] = "07701234567";
  row["email"] = "c@example.com";
  row["shipping_address"] = address;
  return row;
}
Json fullAddress() {
  // The blank zip code is deliberate. The details show it as "-", yet an update that leaves the
  // field untouched sends the three spaces back.
  return {{"address", "الكرادة"}, {"city", "بغداد"}, {"state", "بغداد"}, {"zip_code", "   "}, {"country", "العراق"}};
}
// Bodies are compared as text, so the order of the keys and the spaces inside the values count
// too.
QString body(const RecordedRequest& r) { return QString::fromUtf8(r.body); }
}  // namespace

// The server, the window and the screen come from the ScreenTest base. init() scripts the list
// before open() shows the screen, because showing it sends the first request.
class CustomersScreenTest : public QObject, testutil::ScreenTest<CustomersScreen, Window> {
  Q_OBJECT
  void open() { QVERIFY(showScreen([&] { return server->count("GET", "/v1/store/customers") >= 1; })); }
  // Holds each GET of the customers path, whoever sent it: the list, an edit reading its record,
  // or the form just before a save. The expected sizes below add up all of these.
  QList<RecordedRequest> loads() const { return server->requestsTo("GET", "/v1/store/customers"); }
  // Finds a sheet that is hidden or not yet loaded as well, and gives null once the sheet is
  // deleted.
  CustomerForm* sheet() { return window->widget->findChild<CustomerForm*>(); }
  // Visible is not enough: the fields can be relied on once loaded() is true. Null means that no
  // such sheet came in time, so callers check before use.
  CustomerForm* waitSheet() {
    CustomerForm* form = nullptr;
    return waitUntil([&] { return (form = sheet()) && form->isVisible() && form->loaded(); }) ? form : nullptr;
  }

 private Q_SLOTS:
  void init() {
    startServer();
    // The two rows are opposites: 33 has account 103 but no address, 36 has an address but no
    // account. The answer stands for later loads too, until a test sets another.
    setAnswer(*server, "GET", "/v1/store/customers",
              {{"data", Json::array({customerRow(33, "خالد الدوسري", 103, nullptr),
                                     customerRow(36, "سارة الكبيسي", nullptr, fullAddress())})}});
  }
  void cleanup() { closeAll(); }

  void searchGoesAsTyped() {
    open();
    // An empty search still sends the parameter, with nothing after the equals sign.
    QCOMPARE(loads().first().rawQuery, QStringLiteral("q="));
    QVERIFY(testutil::hasText(screen, "خالد الدوسري"));
    QVERIFY(!testutil::hasText(screen, "الزبائن"));  // no title bar of its own in the panel
    auto* field = screen->searchField();
    QCOMPARE(field->placeholderText(), QStringLiteral("ابحث بالاسم أو رقم الهاتف..."));
    field->setText(QStringLiteral("خ"));
    // Set right after the first change, without waiting. Both texts must still reach the server,
    // making three requests with the opening one.
    field->setText(QStringLiteral("خا "));
    QVERIFY(waitUntil([&] { return loads().size() == 3 && !screen->loading(); }));
    QCOMPARE(loads()[1].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("خ"));
    // The trailing space is sent as typed; this search is not trimmed.
    QCOMPARE(loads()[2].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("خا "));
  }

  void answersWithoutRows_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("emptyText");
    QTest::addColumn<QString>("notice");
    // An empty list and an answer without `data` both mean that there are no customers. An object
    // in place of the list, a server error, or `status` false even with an empty list is a failure
    // and brings the notice.
    QTest::newRow("empty list") << R"({"data":[]})" << 200 << true << "";
    QTest::newRow("no data") << R"({"status":true})" << 200 << true << "";
    QTest::newRow("data an object") << R"({"data":{"id":1}})" << 200 << false << "⚠ فشل تحميل العملاء";
    QTest::newRow("server error") << R"({"message":"x"})" << 500 << false << "⚠ فشل تحميل العملاء";
    QTest::newRow("explicit refusal") << R"({"status":false,"data":[]})" << 200 << false << "⚠ فشل تحميل العملاء";
  }
  void answersWithoutRows() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(bool, emptyText);
    QFETCH(QString, notice);
    // Opened on the good answer first, so that there are old rows on the screen which the next
    // answer has to remove.
    open();
    setAnswer(*server, "GET", "/v1/store/customers", json::parse(answer.toUtf8()), status);
    screen->searchField()->setText(QStringLiteral("x"));
    QVERIFY(waitUntil([&] { return loads().size() == 2 && !screen->loading(); }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(testutil::hasText(screen, "لا يوجد عملاء"), emptyText);
    // A failure under the new search shows the failure panel: the rows of the earlier search do not
    // stand for it.
    QVERIFY(!testutil::hasText(screen, "خالد الدوسري"));
    // The retry button belongs to the failure panel and must not appear beside the text for an
    // empty list.
    QCOMPARE(testutil::hasText(screen, "إعادة المحاولة"), !emptyText);
    // The whole list of toasts is compared, so a second notice or one for an empty result would
    // fail too.
    QCOMPARE(testutil::toastTexts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
  }

  void addSheetValidatesAndSendsFlatBody() {
    open();
    // This search, with its space at the end, stays in the field while the sheet is used. It is
    // the second load and matters again after the save.
    screen->searchField()->setText(QStringLiteral("سا "));
    QVERIFY(waitUntil([&] { return loads().size() == 2 && !screen->loading(); }));
    testutil::click(screen->findChild<QAbstractButton*>("addButton"));
    CustomerForm* form = waitSheet();
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, "إضافة عميل"));
    // A new customer starts with the country filled in, and it is part of the body below although
    // the test does not type it.
    QCOMPARE(form->field("الدولة")->text(), QStringLiteral("العراق"));
    // Blanks do not count as a name: the form shows its message and sends nothing.
    form->field("اسم العميل")->setText(QStringLiteral("   "));
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(testutil::hasText(form, "مطلوب"));
    QCOMPARE(server->count("POST", "/v1/store/customers"), 0);

    setAnswer(*server, "POST", "/v1/store/customers", {{"message", "boom"}}, 500);
    form->field("اسم العميل")->setText(QStringLiteral(" سارة "));
    form->field("رقم الهاتف")->setText(QStringLiteral("0770"));
    form->field("المدينة")->setText(QStringLiteral("بغداد"));
    // A password of blanks counts as none, so the body expected below has no password key at all.
    form->field("كلمة المرور (اختياري)")->setText(QStringLiteral("   "));
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("⚠ خطأ أثناء الحفظ"); }));
    // A create reads the customers of its name just before it goes (what it finds is no proof).
    QCOMPARE(int(loads().size()), 3);
    // The name is trimmed for this search, while the body below keeps it with its spaces.
    QCOMPARE(loads()[2].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("سارة"));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/customers").first()),
             QStringLiteral(R"({"name":" سارة ","phone":"0770","email":"","address":"","city":"بغداد","state":"","zip_code":"","country":"العراق"})"));
    // The same form is still open after the failure, with the name as it was typed, so saving can
    // simply be tried again.
    QCOMPARE(sheet(), form);
    QCOMPARE(form->field("اسم العميل")->text(), QStringLiteral(" سارة "));

    setAnswer(*server, "POST", "/v1/store/customers", {{"status", true}});
    // A password that is more than blanks goes out exactly as typed, spaces included. The update
    // sheet of the details trims it instead.
    form->field("كلمة المرور (اختياري)")->setText(QStringLiteral(" secret1 "));
    testutil::click(testutil::findButton(form, "حفظ"));
    // The fourth load is the search by name before the second create and the fifth is the list
    // after the save.
    QVERIFY(waitUntil([&] { return loads().size() == 5 && !screen->loading(); }));
    QCOMPARE(loads()[3].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("سارة"));
    QVERIFY(body(server->requestsTo("POST", "/v1/store/customers").last()).endsWith(QStringLiteral(R"("country":"العراق","password":" secret1 "})")));
    QVERIFY(testutil::toastTexts().contains("تم الحفظ بنجاح"));
    QCOMPARE(loads().last().query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("سا"));  // trimmed after a save
    QVERIFY(waitUntil([&] { return sheet() == nullptr; }));
  }

  void editSheetStartsFromRecord() {
    // The answer holds no record, so the list can show the result only by reading the customers
    // again.
    setAnswer(*server, "PUT", "/v1/store/customers/33", {{"data", nullptr}});
    open();
    testutil::click(testutil::cardButton(screen, "خالد الدوسري", "editButton"));
    CustomerForm* form = waitSheet();
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, "تعديل العميل"));
    QCOMPARE(form->field("اسم العميل")->text(), QStringLiteral("خالد الدوسري"));
    QCOMPARE(form->field("العنوان")->text(), QString());
    // Customer 33 has no address: the other address fields start empty, but the country falls back
    // to the same default as for a new customer.
    QCOMPARE(form->field("الدولة")->text(), QStringLiteral("العراق"));
    form->field("المدينة")->setText(QStringLiteral("بغداد"));  // an untouched save sends nothing
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("PUT", "/v1/store/customers/33"));
    // The address goes out as flat keys, although a row holds it inside `shipping_address`. An
    // empty password field leaves its key out.
    QCOMPARE(body(server->requestsTo("PUT", "/v1/store/customers/33").first()),
             QStringLiteral(R"({"name":"خالد الدوسري","phone":"07701234567","email":"c@example.com","address":"","city":"بغداد","state":"","zip_code":"","country":"العراق"})"));
    // The first load, the list read again before the sheet opened, the read just before the save,
    // and the load after the save.
    QVERIFY(waitUntil([&] { return loads().size() == 4 && !screen->loading(); }));
    // Counted again once everything outstanding is handled, so that a fifth read arriving late
    // would be noticed.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(int(loads().size()), 4);
  }

  // An edit opens on the customer as the server holds it now, read by a search by its name, not the
  // whole list (thousands of customers on a large store); a search that misses it (renamed on
  // another till) searches by its phone, still never the whole list. When the read fails no sheet
  // opens (nothing to save over the record from an old row).
  void editReadsTheRecordFirst() {
    open();
    // Clearing the scripts keeps the recorded requests, so loads() goes on counting from the
    // opening load.
    server->clearScripts();
    setAnswer(*server, "GET", "/v1/store/customers", {{"message", "x"}}, 500);
    testutil::click(testutil::cardButton(screen, "خالد الدوسري", "editButton"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تعذر تحديث البيانات قبل التعديل"); }));
    QCOMPARE(int(loads().size()), 2);
    QCOMPARE(loads()[1].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("خالد الدوسري"));
    QVERIFY(testutil::answersHandled());
    // Looked for after the answers are handled, when a sheet opened in spite of the failure would
    // be there.
    QVERIFY(!sheet());

    // The server's record differs from the card in its name and in having an address, so each
    // field checked below shows which of the two the form was filled from.
    const Json newer = customerRow(33, "خالد المحدث", 103, fullAddress());
    server->clearScripts();
    server->onHandler("GET", "/v1/store/customers", [newer](const RecordedRequest& r) {
      // Renamed: its phone still finds it.
      const bool byPhone = r.query.queryItemValue("q", QUrl::FullyDecoded) == QLatin1String("07701234567");
      // The search by the old name finds nothing and the one by the phone finds the record. Other
      // searches get an empty list as well, so the form can load only by way of the phone.
      return ScriptedAnswer::json({{"data", byPhone ? Json::array({newer}) : Json::array()}});
    });
    setAnswer(*server, "PUT", "/v1/store/customers/33", {{"data", nullptr}});
    testutil::click(testutil::cardButton(screen, "خالد الدوسري", "editButton"));
    CustomerForm* form = waitSheet();
    QVERIFY(form);
    QCOMPARE(loads()[2].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("خالد الدوسري"));
    QCOMPARE(loads()[3].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("07701234567"));
    // In order: the opening, the read that failed, the search by name and the search by phone.
    QCOMPARE(int(loads().size()), 4);
    QCOMPARE(form->field("اسم العميل")->text(), QStringLiteral("خالد المحدث"));
    QCOMPARE(form->field("العنوان")->text(), QStringLiteral("الكرادة"));
    form->field("المدينة")->setText(QStringLiteral("البصرة"));  // an untouched save sends nothing
    testutil::click(testutil::findButton(form, "حفظ"));
    QVERIFY(server->waitFor("PUT", "/v1/store/customers/33"));
    // The name was not touched in the form, so it has to be the server's new one; the card's old
    // name here would undo the change made elsewhere.
    QVERIFY(body(server->requestsTo("PUT", "/v1/store/customers/33").first()).startsWith(R"({"name":"خالد المحدث")"));
  }

  void deleteAfterConfirmation() {
    setAnswer(*server, "DELETE", "/v1/store/customers/36", {{"message", "تم"}});
    open();
    testutil::click(testutil::cardButton(screen, "سارة الكبيسي", "deleteButton"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    QVERIFY(testutil::hasText(dialog, "تأكيد الحذف"));
    QVERIFY(testutil::hasText(dialog, "هل تريد حذف هذا العميل؟"));
    // Declining comes first, while the count of deletes is still 0 and a wrong request would stand
    // out.
    dialog->reject();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", "/v1/store/customers/36"), 0);

    testutil::click(testutil::cardButton(screen, "سارة الكبيسي", "deleteButton"));
    dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/customers/36"));
    QVERIFY(waitUntil([&] { return loads().size() == 2; }));
    // The screen shows its own text and not the message in the server's answer.
    QCOMPARE(testutil::toastTexts(), QStringList{"تم حذف العميل"});

    // An answer with HTTP status 200 still fails the delete when its `status` is false.
    setAnswer(*server, "DELETE", "/v1/store/customers/36", {{"status", false}}, 200);
    // The card is still there after the first delete, because the scripted list goes on returning
    // customer 36.
    testutil::click(testutil::cardButton(screen, "سارة الكبيسي", "deleteButton"));
    dialog = testutil::waitConfirm();
    testutil::click(testutil::findButton(dialog, "تأكيد"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("⚠ فشل الحذف"); }));
    // A failed delete does not load the list again: there are still just the opening and the
    // reload after the first delete.
    QCOMPARE(int(loads().size()), 2);
  }

  // Back from the details without a change: nothing is asked again. After an edit there the list
  // reads the customer again, so the next edit from here starts from the saved name (no lost update).
  void detailsReloadTheListOnlyAfterAChange() {
    open();
    // Opens a card by clicking its name label and waits for the details to be on top. Null means
    // that no card had the name or that the page did not come.
    const auto openCard = [&](const QString& name) -> CustomerDetailsScreen* {
      for (QLabel* label : screen->findChildren<QLabel*>("cardName"))
        if (label->text() == name) QTest::mouseClick(label, Qt::LeftButton);
      CustomerDetailsScreen* details = nullptr;
      return waitUntil([&] { return (details = qobject_cast<CustomerDetailsScreen*>(window->nav->top())) != nullptr; }) ? details
                                                                                                                    : nullptr;
    };
    auto* details = openCard("سارة الكبيسي");
    QVERIFY(details);
    // The details hold the row they were opened with, whose id is compared as text here.
    QCOMPARE(json::text(json::at(details->customer(), "id")), QStringLiteral("36"));
    QCOMPARE(details->findChild<QLabel*>("address_zip_code")->text(), QStringLiteral("-"));
    QCOMPARE(details->findChild<QLabel*>("address_city")->text(), QStringLiteral("بغداد"));
    window->nav->pop();
    QVERIFY(waitUntil([&] { return window->nav->top() == screen; }));
    QVERIFY(testutil::answersHandled());
    // Only the opening load: a look at the details without a change costs no request.
    QCOMPARE(int(loads().size()), 1);

    details = openCard("سارة الكبيسي");
    QVERIFY(details);
    const Json renamed = customerRow(36, "سارة محمد", nullptr, fullAddress());
    setAnswer(*server, "PUT", "/v1/store/customers/36", {{"data", renamed}});
    testutil::click(details->findChild<QAbstractButton*>("editAction"));
    CustomerForm* form = nullptr;
    // The sheet is looked up from the window and not from the details page, the same way as on the
    // list screen.
    QVERIFY(waitUntil([&] { return (form = window->widget->findChild<CustomerForm*>()) && form->isVisible() && form->loaded(); }));
    // This sheet has its own labels: the name field and the save button are worded differently
    // from those of the sheet opened on the list.
    form->field("الاسم")->setText(QStringLiteral("سارة محمد"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    // The new name must be on the details before going back, which shows that the save is
    // finished.
    QVERIFY(waitUntil([&] { return details->findChild<QLabel*>("customerName")->text() == "سارة محمد"; }));
    // Changed only after the save, so that the reads before it still saw the old record and the
    // list's next read brings the new name.
    setAnswer(*server, "GET", "/v1/store/customers",
              {{"data", Json::array({customerRow(33, "خالد الدوسري", 103, nullptr), renamed})}});
    testutil::click(details->findChild<QAbstractButton*>("appBarBack"));
    // The first load, the sheet's own read of the record, its read just before the save, and the
    // list's read after the change.
    QVERIFY(waitUntil([&] { return window->nav->top() == screen && loads().size() == 4 && !screen->loading(); }));
    QVERIFY(testutil::cardButton(screen, "سارة محمد", "editButton"));
    QVERIFY(!testutil::cardButton(screen, "سارة الكبيسي", "editButton"));
  }
};

// Works on the details page alone, opened from a row handed to it as the list would do. The server
// still needs the customers scripted, because the edit sheet reads the record for itself.
class CustomerDetailsTest : public QObject, testutil::ScreenTest<CustomerDetailsScreen, Window> {
  Q_OBJECT
  FakeUrlLauncher* launcher = nullptr;

  // An empty page goes underneath first, so the details sit at depth 2 and can be popped. A test
  // may call this again after resetting the window.
  void open(const Json& customer) {
    window = std::make_unique<Window>();
    window->nav->replaceAll(new QWidget);
    screen = new CustomerDetailsScreen(customer);
    window->nav->pushPage(screen);
    QVERIFY(waitUntil([&] { return window->nav->top() == screen && screen->isVisible(); }));
  }
  QAbstractButton* tile(const char* name) { return screen->findChild<QAbstractButton*>(name); }

 private Q_SLOTS:
  void init() {
    startServer();
    // Installed before a tile can be pressed, so that links are recorded and no program is
    // started; cleanup() takes it out again.
    launcher = FakeUrlLauncher::install();
    // The update sheet reads the customer again before it can be saved.
    setAnswer(*server, "GET", "/v1/store/customers",
              {{"data", Json::array({customerRow(33, "خالد الدوسري", 103, nullptr), customerRow(36, "سارة الكبيسي", nullptr, fullAddress())})}});
  }
  // Stands among the slots but is not run as a test, because Qt Test calls only slots that return
  // void and take no arguments.
  CustomerForm* waitLoadedSheet() {
    CustomerForm* form = nullptr;
    return waitUntil([&] { return (form = window->widget->findChild<CustomerForm*>()) && form->isVisible() && form->loaded(); })
               ? form
               : nullptr;
  }
  void cleanup() {
    // The window goes first, while the server its pages talk to and the launcher they use still
    // exist.
    window.reset();
    server.reset();
    UrlLauncher::setInstance(nullptr);
  }

  void callAndWhatsappHandLinksToTheDesktop() {
    Json c = customerRow(36, "سارة", nullptr, fullAddress());
    // Spaces around and inside the number and a leading plus, so that both links have something to
    // tidy up.
    c["phone"] = " +964 770 123 4567 ";
    open(c);
    testutil::click(tile("callTile"));
    testutil::click(tile("whatsappTile"));
    QCOMPARE(int(launcher->opened.size()), 2);
    // The call link keeps the plus and loses the spaces, while the chat link below takes the
    // digits alone and adds a percent-encoded greeting.
    QCOMPARE(launcher->opened[0].toEncoded(), QByteArray("tel:+9647701234567"));
    QCOMPARE(launcher->opened[1].toEncoded(), QByteArray("https://wa.me/9647701234567?text=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7%D9%8B"));
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  void noPhoneTells_data() {
    QTest::addColumn<QString>("phone");
    QTest::newRow("blanks") << "   ";
    // The column holds JSON text: this row becomes a real null, and the next one a string without
    // digits.
    QTest::newRow("null") << "null";
    QTest::newRow("no digits") << "\"لا يوجد\"";
  }
  void noPhoneTells() {
    QFETCH(QString, phone);
    Json c = customerRow(36, "سارة", nullptr, nullptr);
    // Blanks are not valid JSON and cannot be parsed, so that case is built directly as a string.
    c["phone"] = phone == "   " ? Json("   ") : json::parse(phone.toUtf8());
    open(c);
    testutil::click(tile("callTile"));
    testutil::click(tile("whatsappTile"));
    QVERIFY(launcher->opened.isEmpty());
    // One notice for each tile, so neither of them fails silently.
    QCOMPARE(testutil::toastTexts(), (QStringList{"رقم الهاتف غير متوفر", "رقم الهاتف غير متوفر"}));
  }

  void chatOpensOnServersConversation_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("conversation");  // 0: none opened
    QTest::addColumn<QString>("notice");
    // The conversation id is accepted in three places: inside `data`, inside `conversation`, or as
    // `conversation_id`, where text holding a number is good too.
    QTest::newRow("data.id") << R"({"data":{"id":5}})" << 200 << qint64(5) << "";
    QTest::newRow("conversation.id") << R"({"conversation":{"id":5}})" << 200 << qint64(5) << "";
    QTest::newRow("conversation_id text") << R"({"conversation_id":"5"})" << 200 << qint64(5) << "";
    // A null id does not end the search: the next place is tried and gives 7.
    QTest::newRow("null id then conversation_id") << R"({"data":{"id":null},"conversation_id":7})" << 200 << qint64(7) << "";
    QTest::newRow("no id") << R"({"status":true,"data":{}})" << 200 << qint64(0) << "⚠ فشل إنشاء المحادثة";
    // 5.0 is a fraction in JSON and is not rounded to 5, so no conversation opens.
    QTest::newRow("fraction") << R"({"data":{"id":5.0}})" << 200 << qint64(0) << "⚠ فشل إنشاء المحادثة";
    // The refusal wins over the usable id beside it.
    QTest::newRow("explicit refusal") << R"({"status":false,"conversation_id":5})" << 200 << qint64(0) << "⚠ فشل إنشاء المحادثة";
    // A `data` of the wrong type gets the same notice as a server error, not the one for a missing
    // id.
    QTest::newRow("data a list") << R"({"data":[5]})" << 200 << qint64(0) << "فشل فتح المحادثة";
    QTest::newRow("server error") << R"({"message":"x"})" << 500 << qint64(0) << "فشل فتح المحادثة";
  }
  void chatOpensOnServersConversation() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(qint64, conversation);
    QFETCH(QString, notice);
    setAnswer(*server, "POST", "/v1/store/chats/start", json::parse(answer.toUtf8()), status);
    open(customerRow(33, "خالد الدوسري", 103, nullptr));
    testutil::click(tile("chatTile"));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/start"));
    // The body carries the account id 103 from user_id and not the customer's own id, 33.
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", "/v1/store/chats/start").first().body), QStringLiteral(R"({"owner_id":103})"));
    if (conversation) {
      QVERIFY(waitUntil([&] { return qobject_cast<CustomerChatScreen*>(window->nav->top()) != nullptr; }));
      QCOMPARE(qobject_cast<CustomerChatScreen*>(window->nav->top())->conversationId(), conversation);
    } else {
      // Waits for exactly this one notice, then checks that the details are still on top.
      QVERIFY(waitUntil([&] { return testutil::toastTexts() == QStringList{notice}; }));
      QCOMPARE(window->nav->top(), screen);
    }
  }

  // Pressed twice while the conversation is asked for: one request, one chat page.
  void doublePressOpensOneChat() {
    // Holding the answer back keeps the first request under way while the second button is
    // pressed.
    server->defer("POST", "/v1/store/chats/start");
    open(customerRow(33, "خالد الدوسري", 103, nullptr));
    testutil::click(tile("chatTile"));
    // The second press goes to the other chat button, so the two have to share one guard.
    testutil::click(screen->findChild<QAbstractButton*>("chatAction"));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/start"));
    // Makes sure that nothing but the held request is outstanding before the requests are counted.
    QVERIFY(testutil::onlyHeldOut(*server));
    QCOMPARE(server->count("POST", "/v1/store/chats/start"), 1);
    server->release(ScriptedAnswer::json(Json{{"data", {{"id", 5}}}}));
    QVERIFY(waitUntil([&] { return qobject_cast<CustomerChatScreen*>(window->nav->top()) != nullptr; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(window->nav->depth(), 3);  // the first page, the details, one chat
    // The guard must be released once the chat is open, or the buttons would stay dead after
    // coming back.
    QVERIFY(!screen->openingChat());
  }

  void narrowWindowShowsEverything() {
    // A long name and a full address make the row that is hardest to fit into the narrow window.
    open(customerRow(36, "سارة عبد الرحمن الكبيسي", Json(104), fullAddress()));
    window->widget->resize(400, 860);
    // Sizes are measured after the layouts have settled; straight after the resize they could
    // still be the old ones.
    testutil::settleLayouts();
    QCOMPARE(testutil::clippedWidgets(screen), QStringList());
    QCOMPARE(testutil::doublyMirroredRows(screen), QStringList());
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    CustomerForm* form = nullptr;
    QVERIFY(waitUntil([&] { return (form = window->widget->findChild<CustomerForm*>()) && form->isVisible(); }));
    testutil::settleLayouts();
    // The whole sheet around the form is measured, so its header and buttons count as well.
    QCOMPARE(testutil::clippedWidgets(BottomSheet::of(form)), QStringList());
    QCOMPARE(testutil::doublyMirroredRows(form), QStringList());
  }

  void chatNeedsAnAccount() {
    // With a null user_id there is nobody to chat with: the notice appears at once and no request
    // may follow.
    open(customerRow(36, "سارة", nullptr, nullptr));
    testutil::click(screen->findChild<QAbstractButton*>("chatAction"));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠ لا يوجد حساب مرتبط بهذا العميل"});
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/chats/start"), 0);

    // user_id 0 is an account all the same, sent as the record holds it.
    setAnswer(*server, "POST", "/v1/store/chats/start", {{"data", {{"id", 9}}}});
    // The first details page is dropped before another one is opened. The server stays, so its
    // count of 0 carries over and the next request is the first one.
    window.reset();
    open(customerRow(37, "حساب صفر", Json(0), nullptr));
    testutil::click(screen->findChild<QAbstractButton*>("chatAction"));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/start"));
    // A check that took 0 for "no account" would fail here: the value is sent unchanged.
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", "/v1/store/chats/start").first().body), QStringLiteral(R"({"owner_id":0})"));
  }

  void updateSheetReplacesRecordFromAnswer() {
    open(customerRow(36, "سارة الكبيسي", nullptr, fullAddress()));
    Json updated = customerRow(36, "سارة محمد", nullptr, fullAddress());
    setAnswer(*server, "PUT", "/v1/store/customers/36", {{"data", updated}});
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    CustomerForm* form = waitLoadedSheet();
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, "تعديل بيانات العميل"));
    QVERIFY(form->field("المحافظة / الولاية"));
    // Typed with a space at the end while the answer has none, so the name shown afterwards proves
    // to come from the answer and not from the field.
    form->field("الاسم")->setText(QStringLiteral("سارة محمد "));
    form->field("كلمة المرور الجديدة (اختياري)")->setText(QStringLiteral("  secret1  "));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/customers/36"));
    // The untouched blank zip code goes back as it was and the name keeps its space, but the
    // password has lost its blanks.
    QCOMPARE(QString::fromUtf8(server->requestsTo("PUT", "/v1/store/customers/36").first().body),
             QStringLiteral(R"({"name":"سارة محمد ","phone":"07701234567","email":"c@example.com","address":"الكرادة","city":"بغداد","state":"بغداد","zip_code":"   ","country":"العراق","password":"secret1"})"));
    QVERIFY(waitUntil([&] { return screen->findChild<QLabel*>("customerName")->text() == "سارة محمد"; }));
    QVERIFY(testutil::toastTexts().contains("تم التحديث بنجاح"));

    // An answer without `data` keeps what the screen shows.
    setAnswer(*server, "GET", "/v1/store/customers", {{"data", Json::array({updated})}});
    setAnswer(*server, "PUT", "/v1/store/customers/36", {{"message", "ok"}});
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    // Waiting for the new name as well keeps the wait from ending on a form that is not filled
    // from the latest record. The pointer is looked up again on each try.
    QVERIFY(waitUntil([&] {
      form = window->widget->findChild<CustomerForm*>();
      return form && form->isVisible() && form->loaded() && form->field("الاسم")->text() == "سارة محمد";
    }));
    form->field("الاسم")->setText(QStringLiteral("اسم جديد"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return server->count("PUT", "/v1/store/customers/36") == 2; }));
    QVERIFY(waitUntil([&] { return window->widget->findChild<CustomerForm*>() == nullptr; }));
    // The name typed was accepted by the server but not returned, so the page keeps the earlier
    // one and does not guess.
    QCOMPARE(screen->findChild<QLabel*>("customerName")->text(), QStringLiteral("سارة محمد"));

    // A failure keeps the sheet open with what was typed, and says why.
    setAnswer(*server, "PUT", "/v1/store/customers/36", {{"message", "الهاتف مستخدم"}}, 422);
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    // The assignment is meant: it keeps the form and fails the test if the form is null.
    QVERIFY(form = waitLoadedSheet());
    form->field("الاسم")->setText(QStringLiteral("محاولة"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("الهاتف مستخدم"); }));
    // The same object as before, so the sheet was neither closed nor built anew.
    QCOMPARE(window->widget->findChild<CustomerForm*>(), form);
    QCOMPARE(form->field("الاسم")->text(), QStringLiteral("محاولة"));
    QCOMPARE(screen->findChild<QLabel*>("customerName")->text(), QStringLiteral("سارة محمد"));
  }

  // An update whose answer never came: the details say so and show the customer as the server
  // holds it; details opened again read it, and the mark goes once a read shows the update.
  void heldUpdateMarksTheDetailsUntilAReadShowsIt() {
    Json listed = {{"data", Json::array({customerRow(36, "سارة الكبيسي", nullptr, fullAddress())})}};
    // Captured by reference: assigning `listed` later changes what the following reads return,
    // without a new script.
    server->onHandler("GET", "/v1/store/customers", [&listed](const RecordedRequest&) { return ScriptedAnswer::json(listed); });
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    server->onHandler("PUT", "/v1/store/customers/36", [](const RecordedRequest&) {
      ScriptedAnswer hanging;
      // The request is received but never answered, so the client has to give up by its own time
      // limit.
      hanging.hang = true;
      return hanging;
    });
    open(customerRow(36, "سارة الكبيسي", nullptr, fullAddress()));
    // Looks at the current screen on each call, so it goes on working after the test has put
    // another details page in its place.
    const auto marked = [&] {
      auto* note = screen->findChild<QWidget*>("customerUnknownNote");
      return note && note->isVisible();
    };
    QVERIFY(!marked());
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    // Becomes null when the form is deleted, which is how the closing is noticed further down.
    QPointer<CustomerForm> form = waitLoadedSheet();
    QVERIFY(form);
    form->field("الاسم")->setText(QStringLiteral("سارة محمد"));
    // The city is changed along with the name because it is stored nested, so recognising the
    // update later involves the address as well.
    form->field("المدينة")->setText(QStringLiteral("الحلة"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    // The client's limit of 2000 has to run out first, hence the longer wait. The form then knows
    // neither success nor failure.
    QVERIFY(waitUntil([&] { return form && form->outcomeUnknown() && !form->saving(); }, 10000));
    QVERIFY(!testutil::toastTexts().contains("تم التحديث بنجاح"));
    // Taken before the sheet closes, so that exactly one more read can be put down to the closing.
    const int reads = server->count("GET", "/v1/store/customers");
    testutil::click(form->findChild<QAbstractButton*>("sheetClose"));
    // Closing a form whose outcome is unknown asks for confirmation first; this answers it.
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return form.isNull(); }));
    // Read again: the server still shows the old name, and the details say the update may land.
    QVERIFY(waitUntil([&] { return server->count("GET", "/v1/store/customers") == reads + 1 && marked(); }));
    // The page shows what the server holds and not what was typed, even though the update may
    // still arrive.
    QCOMPARE(screen->findChild<QLabel*>("customerName")->text(), QStringLiteral("سارة الكبيسي"));

    // Stored after the client gave up, the address inside `shipping_address`: details opened
    // again read the customer and the mark goes.
    Json stored = customerRow(36, "سارة محمد", nullptr, fullAddress());
    // Only the nested city is changed here, while the form sent it as a flat key; the two have to
    // be matched for the mark to go.
    stored["shipping_address"]["city"] = "الحلة";
    listed = {{"data", Json::array({stored})}};
    window->nav->pop();
    // Opened from the old row on purpose: the new name can then come only from reading the
    // customer again.
    screen = new CustomerDetailsScreen(customerRow(36, "سارة الكبيسي", nullptr, fullAddress()));
    window->nav->pushPage(screen);
    QVERIFY(waitUntil([&] { return screen->findChild<QLabel*>("customerName")->text() == "سارة محمد"; }));
    QVERIFY(waitUntil([&] { return !marked(); }));
    QCOMPARE(screen->findChild<QLabel*>("address_city")->text(), QStringLiteral("الحلة"));
  }

  // Opened from an older row: the sheet starts from the server's record, read alone by a search by
  // its name (never the whole list of thousands), so an untouched field never goes back with its
  // old value; a record that cannot be read again is never saved over.
  void updateStartsFromTheServersRecord() {
    open(customerRow(36, "سارة الكبيسي", nullptr, fullAddress()));
    Json newer = customerRow(36, "سارة الكبيسي", nullptr, fullAddress());
    // The phone is the one difference from the row on the screen, and the test never types into
    // that field.
    newer["phone"] = "07809998877";
    setAnswer(*server, "GET", "/v1/store/customers", {{"data", Json::array({newer})}});
    setAnswer(*server, "PUT", "/v1/store/customers/36", {{"data", newer}});
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    CustomerForm* form = waitLoadedSheet();
    QVERIFY(form);
    const QList<RecordedRequest> reads = server->requestsTo("GET", "/v1/store/customers");
    // Opening the sheet took a single read, the search by name, since that already found the
    // customer.
    QCOMPARE(int(reads.size()), 1);
    QCOMPARE(reads.first().query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("سارة الكبيسي"));
    QCOMPARE(form->field("رقم الهاتف")->text(), QStringLiteral("07809998877"));
    form->field("الاسم")->setText(QStringLiteral("سارة محمد"));
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/customers/36"));
    // The untouched phone goes back with the server's value; the old one would undo a change made
    // elsewhere.
    QCOMPARE(json::text(json::at(server->requestsTo("PUT", "/v1/store/customers/36").first().json(), "phone")),
             QStringLiteral("07809998877"));

    // The saved sheet must be gone, or the lookups below could find it in place of the next one.
    QVERIFY(waitUntil([&] { return window->widget->findChild<CustomerForm*>() == nullptr; }));
    // A search that fails reads nothing more; one that misses the customer searches by its phone
    // and e-mail (it may have been renamed), never the whole list, and says when none finds it.
    server->clearScripts();
    const int before = server->count("GET", "/v1/store/customers");
    setAnswer(*server, "GET", "/v1/store/customers", {{"message", "x"}}, 500);
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تعذر تحميل بيانات العميل"); }));
    form = window->widget->findChild<CustomerForm*>();
    // The sheet does open here, but it stays unloaded and its save button disabled, so nothing can
    // be written over the record.
    QVERIFY(form && !form->loaded() && !form->saveButton()->isEnabled());
    QVERIFY(testutil::answersHandled());
    // One read and no more: a failed search, unlike one that finds nothing, is not followed by a
    // search by phone.
    QCOMPARE(server->count("GET", "/v1/store/customers"), before + 1);
    testutil::click(form->findChild<QAbstractButton*>("sheetClose"));
    // As above, the old sheet has to go before the next one is opened and looked up.
    QVERIFY(waitUntil([&] { return window->widget->findChild<CustomerForm*>() == nullptr; }));

    setAnswer(*server, "GET", "/v1/store/customers", {{"data", Json::array()}});
    testutil::click(screen->findChild<QAbstractButton*>("editAction"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::notFoundNotice()); }));
    form = window->widget->findChild<CustomerForm*>();
    QVERIFY(form && !form->loaded() && !form->saveButton()->isEnabled());
    // Skips the reads counted in `before` and the one that failed, leaving just those of this last
    // attempt.
    const QList<RecordedRequest> last = server->requestsTo("GET", "/v1/store/customers").mid(before + 1);
    QCOMPARE(int(last.size()), 3);
    QCOMPARE(last[0].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("سارة الكبيسي"));
    // The new phone is searched for, because the answer to the save has replaced the record the
    // page holds.
    QCOMPARE(last[1].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("07809998877"));
    QCOMPARE(last[2].query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("c@example.com"));
  }
};

// Each of the two classes needs its own entry, while the one moc include at the end serves both.
KESTROVA_TEST(CustomersScreenTest)
KESTROVA_TEST(CustomerDetailsTest)
#include "customers_screen_test.moc"
