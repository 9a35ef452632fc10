// The store parties through their real widgets against TestServer: tabs, search, paging with the
// overtaken answers dropped, the party sheet (exact bodies, refusals keep what was typed) and delete.

#include "admin/admin_fixture.h"
#include "features/parties/party_record.h"
#include "features/parties/store_parties_screen.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "support/screen_test.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QAbstractScrollArea>

using namespace admintest;
using testutil::waitUntil;

namespace {
// The balances are passed as Json so that a test can send a number, a text such as "12.5" or null.
// The null credit limit lets the edit tests see that an empty limit goes back as null.
Json partyRow(int id, const char* name, const char* type, const Json& due = 0, const Json& wallet = 0) {
  Json row = Json::object();
  row["id"] = id;
  row["name"] = name;
  row["phone"] = "07701234567";
  row["email"] = nullptr;
  row["address"] = nullptr;
  row["type"] = type;
  row["opening_balance"] = 0;
  row["opening_balance_type"] = "due";
  row["credit_limit"] = nullptr;
  row["due"] = due;
  row["wallet"] = wallet;
  return row;
}
// lastPage is Json for the same reason, to send 3, "3", 3.0 or null. current_page is 1 whatever
// page was asked for, so tests built on this helper page by last_page alone.
Json pageOf(const Json& rows, const Json& lastPage) {
  Json answer = {{"status", true}, {"data", rows}};
  answer["pagination"] = {{"current_page", 1}, {"last_page", lastPage}};
  return answer;
}
QString partiesScreenBody(const RecordedRequest& r) { return QString::fromUtf8(r.body); }
// The value comes back decoded, so Arabic text and spaces compare as typed. An absent key gives an
// empty string too, which is why tests that need to know a key was not sent ask hasQueryItem.
QString item(const RecordedRequest& r, const char* key) { return r.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }
}  // namespace

// The real screen runs against a scripted server. Every list request is answered through the
// function held in lists, which a test may swap at any moment, and the recorded requests are then
// used as proof of what the screen did. QObject has to stay the first base class for moc.
class StorePartiesTest : public QObject, testutil::ScreenTest<StorePartiesScreen, Window> {
  Q_OBJECT
  // The answer for a list request (by kind, page and search).
  std::function<ScriptedAnswer(const RecordedRequest&)> lists;

  // This returns every read of the list in order of arrival, including the reads made before an
  // edit sheet opens and before a save. The counts in the tests below include those.
  QList<RecordedRequest> loads() const { return server->requestsTo("GET", "/v1/store/parties"); }
  // The names come from the screen's row data and not from its labels, so a blank name shows up
  // here as the spaces the server sent.
  QStringList names() const {
    QStringList out;
    for (const Json& row : screen->rows()) out << json::text(json::at(row, "name"));
    return out;
  }
  // The result is null once the sheet is gone, which the tests use to see that it closed.
  PartyForm* sheet() { return window->widget->findChild<PartyForm*>(); }
  // Without a card name this opens the sheet for a new party, otherwise the edit action of that
  // card. An edit reads the list again first, so the sheet appears later and is looked up afresh
  // on each try. The result is null if it never gets ready.
  PartyForm* openSheet(const QString& card = {}) {
    if (card.isEmpty()) testutil::click(screen->findChild<QAbstractButton*>("addAction"));
    else trigger(screen, card, "تعديل");
    PartyForm* form = nullptr;
    return waitUntil([&] { return (form = sheet()) && form->isVisible() && form->loaded(); }) ? form : nullptr;
  }
  // A failed QVERIFY2 marks the test as failed but returns only from this helper, so the calling
  // test carries on with its next line.
  void typeInto(PartyForm* form, const QString& label, const QString& text) {
    QLineEdit* edit = testutil::findField(form, label);
    QVERIFY2(edit, qPrintable(label));
    edit->setText(text);
  }

 private Q_SLOTS:
  // Qt Test calls this before each test and before each data row, so a lists function swapped in
  // by one test does not reach the next.
  void init() {
    startServer();
    // The three customers cover the balance rules: a plain amount, an amount sent as text next to
    // a null wallet, and a due too small to show next to a negative wallet.
    lists = [](const RecordedRequest& r) {
      const bool suppliers = item(r, "type") == "Supplier";
      Json rows = suppliers ? Json::array({partyRow(301, "شركة الرافدين", "Supplier", 180000, 0)})
                            : Json::array({partyRow(7, "زينب العبيدي", "Retailer", 12.5, 3),
                                           partyRow(8, "   ", "Dealer", "12.5", nullptr),
                                           partyRow(9, "علي", "Wholesaler", 0.004, -3)});
      return ScriptedAnswer::json(pageOf(rows, 1));
    };
    // The handler looks up lists when a request arrives. A test can therefore replace it after the
    // screen is open, without registering a new handler.
    server->onHandler("GET", "/v1/store/parties", [this](const RecordedRequest& r) { return lists(r); });
  }
  // Qt Test runs this after a failed test too, so the next one starts without the old window and
  // server.
  void cleanup() { closeAll(); }

  void opensOnCustomersWithCards() {
    open();
    const RecordedRequest first = loads().first();
    QCOMPARE(item(first, "type"), QStringLiteral("Customer"));
    QCOMPARE(item(first, "page"), QStringLiteral("1"));
    // With nothing typed the search key is left out, not sent empty.
    QVERIFY(!first.query.hasQueryItem("search"));
    QCOMPARE(names(), (QStringList{"زينب العبيدي", "   ", "علي"}));
    QVERIFY(testutil::hasText(screen, "الأطراف (عملاء + موردين)"));
    // Balances count only as JSON numbers; two decimals; amber only above 0.
    for (const char* text : {"المديونية: 12.50", "المحفظة: 3.00", "المديونية: 0.00", "المحفظة: 0.00", "المديونية: 0.00",
                             "المحفظة: -3.00", "Retailer", "Dealer"})
      QVERIFY2(testutil::hasText(screen, text), text);
    QList<QLabel*> pills = screen->findChildren<QLabel*>("balancePill");
    // Each of the three cards has two pills, the due first and the wallet second, so the dues are
    // at 0, 2 and 4.
    QCOMPARE(int(pills.size()), 6);
    // The text stops before the alpha value, so a change of transparency does not break the check.
    const QString amber = QStringLiteral("rgba(255,193,7");
    QVERIFY(pills[0]->styleSheet().contains(amber));   // 12.5
    QVERIFY(!pills[2]->styleSheet().contains(amber));  // the text "12.5" counts as 0
    QVERIFY(pills[4]->styleSheet().contains(amber));   // 0.004 shows 0.00 but is owed
    QStringList avatars;
    for (QLabel* a : screen->findChildren<QLabel*>("partyAvatar")) avatars << a->text();
    QCOMPARE(avatars, (QStringList{"ز", "?", "ع"}));
    QVERIFY(testutil::doublyMirroredRows(screen).isEmpty());
  }

  // Each step has to cause exactly one more load. The counts run on through the whole test, so a
  // stray load in one step makes a later count wrong.
  void tabsAndSearchReloadFromPageOne() {
    open();
    testutil::click(screen->findChild<QAbstractButton*>("suppliersTab"));
    // Both conditions are needed: the request is counted when it reaches the server, while the
    // rows change only after the answer has been taken in.
    QVERIFY(waitUntil([&] { return loads().size() == 2 && !screen->loading(); }));
    QCOMPARE(item(loads().last(), "type"), QStringLiteral("Supplier"));
    QCOMPARE(names(), QStringList{"شركة الرافدين"});
    // The current tab tapped again loads again.
    testutil::click(screen->findChild<QAbstractButton*>("suppliersTab"));
    QVERIFY(waitUntil([&] { return loads().size() == 3 && !screen->loading(); }));
    QCOMPARE(item(loads().last(), "page"), QStringLiteral("1"));

    // Every keystroke, trimmed; spaces alone send no search.
    screen->searchField()->setText(QStringLiteral(" ش"));
    QVERIFY(waitUntil([&] { return loads().size() == 4 && !screen->loading(); }));
    QCOMPARE(item(loads().last(), "search"), QStringLiteral("ش"));
    screen->searchField()->setText(QStringLiteral(" شر "));
    QVERIFY(waitUntil([&] { return loads().size() == 5 && !screen->loading(); }));
    QCOMPARE(item(loads().last(), "search"), QStringLiteral("شر"));
    QCOMPARE(item(loads().last(), "type"), QStringLiteral("Supplier"));
    // The search was not empty before this, so clearing it to blanks is a change and has to load
    // the full list again.
    screen->searchField()->setText(QStringLiteral("   "));
    QVERIFY(waitUntil([&] { return loads().size() == 6 && !screen->loading(); }));
    QVERIFY(!loads().last().query.hasQueryItem("search"));

    // The search stays when the tab changes.
    screen->searchField()->setText(QStringLiteral("ز"));
    QVERIFY(waitUntil([&] { return loads().size() == 7 && !screen->loading(); }));
    testutil::click(screen->findChild<QAbstractButton*>("customersTab"));
    QVERIFY(waitUntil([&] { return loads().size() == 8 && !screen->loading(); }));
    QCOMPARE(item(loads().last(), "type"), QStringLiteral("Customer"));
    QCOMPARE(item(loads().last(), "search"), QStringLiteral("ز"));
  }

  // The same readings of last_page as in the rules test, this time seen through the number of
  // pages the screen really asks for.
  void pagingFollowsLastPage_data() {
    QTest::addColumn<QString>("lastPage");
    QTest::addColumn<int>("pages");
    QTest::newRow("integer") << "3" << 3;
    QTest::newRow("integer text") << "\"3\"" << 3;
    QTest::newRow("fraction") << "3.0" << 1;
    QTest::newRow("null") << "null" << 1;
  }
  void pagingFollowsLastPage() {
    QFETCH(QString, lastPage);
    QFETCH(int, pages);
    // The column is a bare JSON value, so the quoted 3 arrives as text and 3.0 as a floating point
    // number.
    const Json last = json::parse(lastPage.toUtf8());
    // last is captured by value because the function is stored in a member and outlives this
    // test's locals.
    lists = [last](const RecordedRequest& r) {
      const int page = item(r, "page").toInt();
      Json rows = Json::array();
      // The ids differ between pages, 100 to 107 and then 200 to 207, so no row repeats one from
      // another page.
      for (int i = 0; i < 8; ++i) rows.push_back(partyRow(page * 100 + i, "طرف", "Retailer"));
      return ScriptedAnswer::json(pageOf(rows, last));
    };
    open();
    // The list asks for the next page as its end comes into view, and stops at the last one.
    QAbstractScrollArea* area = screen->page()->scrollArea();
    for (int page = 2; page <= pages; ++page)
      QVERIFY(testutil::scrollToEndUntil(area, [&] { return int(loads().size()) == page && !screen->loadingMore(); }));
    QVERIFY(waitUntil([&] { return !screen->loadingMore(); }));
    // Scrolling to the end once more gives the list a reason to ask for a page past the last one.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QVERIFY(!screen->loadingMore());  // a further page is asked at once, or not at all
    QStringList asked;
    for (const RecordedRequest& r : loads()) asked << item(r, "page");
    QStringList expected;
    for (int page = 1; page <= pages; ++page) expected << QString::number(page);
    // Comparing the whole list shows that pages were asked in order, none twice and none past the
    // end: 1, 2, 3 for three pages and just 1 when the value is refused.
    QCOMPARE(asked, expected);
    QCOMPARE(int(screen->rows().size()), 8 * pages);
  }

  void overtakenAnswersAreDropped() {
    // Page 2 of the customers is still out when the user switches to the suppliers.
    lists = [](const RecordedRequest& r) {
      if (item(r, "type") == "Supplier") return ScriptedAnswer::json(pageOf(Json::array({partyRow(301, "مورد", "Supplier")}), 1));
      if (item(r, "page") == "2") {
        ScriptedAnswer held;
        // A hanging answer is held by the server until the test releases it, which lets the test
        // choose the order in which answers arrive.
        held.hang = true;
        return held;
      }
      Json rows = Json::array();
      for (int i = 0; i < 8; ++i) rows.push_back(partyRow(10 + i, "عميل", "Retailer"));
      return ScriptedAnswer::json(pageOf(rows, 2));
    };
    open();
    QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
    // There is nothing to scroll until the rows have been laid out, and setting the bar before
    // that would not ask for page 2.
    QVERIFY(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    // Wait until page 2 is really held by the server; switching tabs earlier might not leave an
    // answer to overtake.
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    QVERIFY(screen->loadingMore());
    testutil::click(screen->findChild<QAbstractButton*>("suppliersTab"));
    QVERIFY(waitUntil([&] { return !screen->loading() && names() == QStringList{"مورد"}; }));
    // The customers' page 2 arrives now that the suppliers are on show. If it were accepted, its
    // row would be mixed into the other tab's list.
    server->release(ScriptedAnswer::json(pageOf(Json::array({partyRow(8, "عميل متأخر", "Retailer")}), 2)));
    // Seeing the rows unchanged proves something only after the late answer has been through the
    // client.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(names(), QStringList{"مورد"});
    QVERIFY(!testutil::hasText(screen, "عميل متأخر"));

    // A first page overtaken by a keystroke is dropped too.
    lists = [](const RecordedRequest& r) {
      // Only the one-letter search is held. The longer one typed next does not equal it and is
      // answered at once, so the newer answer comes first.
      if (item(r, "search") == "ا") {
        ScriptedAnswer held;
        held.hang = true;
        return held;
      }
      return ScriptedAnswer::json(pageOf(Json::array({partyRow(302, "مورد ب", "Supplier")}), 1));
    };
    screen->searchField()->setText(QStringLiteral("ا"));
    // The count is back at one because the earlier held answer has been released.
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    screen->searchField()->setText(QStringLiteral("اب"));
    QVERIFY(waitUntil([&] { return !screen->loading() && names() == QStringList{"مورد ب"}; }));
    server->release(ScriptedAnswer::json(pageOf(Json::array({partyRow(303, "نتيجة قديمة", "Supplier")}), 1)));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(names(), QStringList{"مورد ب"});
  }

  // Only a JSON true counts as success, so a status of 1 is a refusal even with a list beside it.
  // The server's message is shown for a refusal but not for a 500, where a fixed text is used.
  void loadFailuresTell_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::newRow("refused with a message") << R"({"status":false,"message":"غير مصرح"})" << 200 << "غير مصرح";
    QTest::newRow("refused without") << R"({"status":1,"data":[]})" << 200 << "فشل تحميل الأطراف";
    QTest::newRow("server error") << R"({"message":"x"})" << 500 << "خطأ في الاتصال بالخادم";
    QTest::newRow("data not a list") << R"({"status":true,"data":{"id":1}})" << 200 << "خطأ في الاتصال بالخادم";
  }
  void loadFailuresTell() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, notice);
    const Json a = json::parse(answer.toUtf8());
    // The same failure answers every list request. Both values are captured by copy, since the
    // function outlives this scope.
    lists = [a, status](const RecordedRequest&) { return ScriptedAnswer::json(a, status); };
    open();
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    // The whole list of toasts is compared, so a failure reported twice would fail here.
    QCOMPARE(testutil::toastTexts(), QStringList{notice});
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    QVERIFY(screen->rows().empty());
  }

  void newPartySheet() {
    open();
    PartyForm* form = openSheet();
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, "إضافة طرف جديد"));
    QStringList types;
    for (int i = 0; i < form->typeBox()->count(); ++i) types << form->typeBox()->itemText(i);
    // Opened from the customers tab, the sheet for a new party offers all four types, the supplier
    // included.
    QCOMPARE(types, (QStringList{"عميل تجزئة (Retailer)", "عميل موزع (Dealer)", "عميل جملة (Wholesaler)", "مورد (Supplier)"}));
    QCOMPARE(testutil::findField(form, "الرصيد الافتتاحي")->text(), QStringLiteral("0"));
    QCOMPARE(testutil::findField(form, "حد الائتمان (اختياري)")->text(), QString());

    // A blank name is refused before anything is sent.
    typeInto(form, "الاسم", "   ");
    testutil::click(testutil::findButton(form, "حفظ الطرف"));
    QCOMPARE(testutil::toastTexts(), QStringList{"الرجاء إدخال اسم الطرف"});
    QCOMPARE(server->count("POST", "/v1/store/parties"), 0);

    // A refusal keeps the sheet and what was typed.
    setAnswer(*server, "POST", "/v1/store/parties", {{"status", false}, {"message", "الاسم مستخدم"}});
    typeInto(form, "الاسم", " مرتضى ");
    typeInto(form, "الهاتف", "07811122233 ");
    typeInto(form, "البريد الإلكتروني (اختياري)", "  ");
    typeInto(form, "الرصيد الافتتاحي", "2500.75");
    typeInto(form, "حد الائتمان (اختياري)", "");
    // Index 2 is the wholesaler. Index 1 of the balance type below is the advance, as the body
    // checked further down shows.
    testutil::choose(form->typeBox(), 2);
    testutil::choose(form->balanceTypeBox(), 1);
    testutil::click(testutil::findButton(form, "حفظ الطرف"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("الاسم مستخدم"); }));
    QCOMPARE(partiesScreenBody(server->requestsTo("POST", "/v1/store/parties").first()),
             QStringLiteral(R"({"name":"مرتضى","phone":"07811122233","email":null,"address":null,"type":"Wholesaler","opening_balance":2500.75,"opening_balance_type":"advance","credit_limit":null})"));
    QCOMPARE(sheet(), form);
    QVERIFY(form->isVisible());
    // Trimming applies to the body only. The field still holds the spaces, so the user finds the
    // text as typed.
    QCOMPARE(testutil::findField(form, "الاسم")->text(), QStringLiteral(" مرتضى "));
    // Just before the create went, the parties of its name were read, of either kind.
    QCOMPARE(int(loads().size()), 2);
    QCOMPARE(item(loads()[1], "search"), QStringLiteral("مرتضى"));
    QVERIFY(!loads()[1].query.hasQueryItem("type"));

    // The same open sheet is saved a second time, now accepted, to show that a refusal leaves it
    // usable.
    setAnswer(*server, "POST", "/v1/store/parties", {{"status", true}, {"data", partyRow(20, "مرتضى", "Wholesaler")}});
    testutil::click(testutil::findButton(form, "حفظ الطرف"));
    // Four reads by now: the first load, one before each of the two creates, and the reload after
    // the success.
    QVERIFY(waitUntil([&] { return loads().size() == 4 && !screen->loading(); }));
    QCOMPARE(item(loads()[2], "search"), QStringLiteral("مرتضى"));
    QVERIFY(waitUntil([&] { return sheet() == nullptr; }));
    QVERIFY(testutil::toastTexts().contains("تم الإنشاء بنجاح"));
    // The new wholesaler does not move the screen to another tab; the reload asks for the
    // customers again.
    QCOMPARE(item(loads().last(), "type"), QStringLiteral("Customer"));
  }

  void editSheetSendsPutAndKeepsUnknownType() {
    setAnswer(*server, "PUT", "/v1/store/parties/7", {{"status", true}});
    open();
    PartyForm* form = openSheet("زينب العبيدي");
    QVERIFY(form);
    QVERIFY(testutil::hasText(form, "تعديل طرف"));
    QCOMPARE(testutil::findField(form, "الاسم")->text(), QStringLiteral("زينب العبيدي"));
    // credit_limit null opens empty and goes back as null when left alone.
    QCOMPARE(testutil::findField(form, "حد الائتمان (اختياري)")->text(), QString());
    // Amounts that do not read as one are marked under their field; nothing is sent.
    typeInto(form, "الرصيد الافتتاحي", "abc");
    typeInto(form, "حد الائتمان (اختياري)", "-500");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    // Both fields are marked in one go, so the user need not save again to learn of the second
    // mistake.
    QVERIFY(testutil::hasText(form, "رقم غير صحيح"));
    QVERIFY(testutil::hasText(form, "لا يقبل قيمة سالبة"));
    // Give a request that was wrongly sent the time to arrive before counting none.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("PUT", "/v1/store/parties/7"), 0);
    // Arabic-Indic digits with the Arabic thousands separator have to read as 1500.0 in the body
    // below.
    typeInto(form, "الرصيد الافتتاحي", QStringLiteral("١٬٥٠٠"));
    typeInto(form, "حد الائتمان (اختياري)", "");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/parties/7"));
    QCOMPARE(partiesScreenBody(server->requestsTo("PUT", "/v1/store/parties/7").first()),
             QStringLiteral(R"({"name":"زينب العبيدي","phone":"07701234567","email":null,"address":null,"type":"Retailer","opening_balance":1500.0,"opening_balance_type":"due","credit_limit":null})"));
    // The first load, the list read again before the sheet opened on the row, the read just before
    // the save, the load after it.
    QVERIFY(waitUntil([&] { return loads().size() == 4 && !screen->loading(); }));
    QVERIFY(testutil::toastTexts().contains("تم التحديث بنجاح"));

    // From the suppliers tab the sheet offers the supplier type alone, and keeps a customer type.
    lists = [](const RecordedRequest&) {
      // This answers every list request with the same row, including the reads made before the
      // sheet opens and before the save.
      return ScriptedAnswer::json(pageOf(Json::array({partyRow(40, "طرف مختلط", "Dealer")}), 1));
    };
    testutil::click(screen->findChild<QAbstractButton*>("suppliersTab"));
    QVERIFY(waitUntil([&] { return loads().size() == 5 && !screen->loading(); }));
    setAnswer(*server, "PUT", "/v1/store/parties/40", {{"status", true}});
    form = openSheet("طرف مختلط");
    QVERIFY(form);
    // Two entries: the supplier type the tab allows, and the type the row already has. Without the
    // second, opening and saving would turn the dealer into a supplier.
    QCOMPARE(form->typeBox()->count(), 2);
    QCOMPARE(form->typeBox()->itemText(0), QStringLiteral("مورد (Supplier)"));
    // The kept type shows its bare value and not the longer label that the customers tab gives it.
    QCOMPARE(form->typeBox()->currentText(), QStringLiteral("Dealer"));
    typeInto(form, "الاسم", QStringLiteral("طرف مختلط ٢"));  // an untouched save sends nothing
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(server->waitFor("PUT", "/v1/store/parties/40"));
    QVERIFY(partiesScreenBody(server->requestsTo("PUT", "/v1/store/parties/40").first()).contains(QStringLiteral(R"("type":"Dealer")")));
  }

  // The read just before a party's save is a search by the name the sheet showed, its first page.
  // A search that fails walks no pages of the list and sends nothing. One that does not show the
  // party (more parties share the name than a page holds, or it was renamed on another till) has
  // the party sought by its id in the list of every party, which shows its newest first: two reads
  // find it among 60 pages, and the save goes over what they find.
  void saveReadsThePartyBySearch_data() {
    // The first column picks how the search is answered. The two counts are the reads one save may
    // cause, split into searches and pages of the full list.
    QTest::addColumn<QString>("search");  // "fails", "many", "misses"
    QTest::addColumn<int>("searchReads");
    QTest::addColumn<int>("listReads");
    QTest::addColumn<bool>("sent");
    QTest::newRow("search fails") << "fails" << 1 << 0 << false;
    QTest::newRow("many parties share the name") << "many" << 1 << 2 << true;
    QTest::newRow("search misses a renamed party") << "misses" << 1 << 2 << true;
  }
  void saveReadsThePartyBySearch() {
    QFETCH(QString, search);
    QFETCH(int, searchReads);
    QFETCH(int, listReads);
    QFETCH(bool, sent);
    setAnswer(*server, "PUT", "/v1/store/parties/7", {{"status", true}});
    open();
    PartyForm* form = openSheet("زينب العبيدي");
    QVERIFY(form);
    // Reads up to here belong to opening the screen and the sheet; only those after this mark are
    // counted for the save.
    const int before = int(loads().size());
    // Every party: 600 of them, ten a page, the newest first; party 7 (renamed on another till) on
    // the last page.
    const auto page = [](int number, const Json& rows, int last) {
      // The shared pageOf would report page 1 for every page. Here the answers carry the page that
      // was asked for.
      Json answer = {{"status", true}, {"data", rows}};
      answer["pagination"] = {{"current_page", number}, {"last_page", last}};
      return answer;
    };
    lists = [search, page](const RecordedRequest& r) {
      // A request without a page gives 0 from toInt and is treated as page 1.
      const int number = std::max(1, item(r, "page").toInt());
      // Requests with a type are the screen's own loads and keep showing the old name. Only the
      // reads made for the save, which name no type, see the rename.
      if (!item(r, "type").isEmpty()) return ScriptedAnswer::json(pageOf(Json::array({partyRow(7, "زينب العبيدي", "Retailer")}), 1));
      if (r.query.hasQueryItem(QStringLiteral("search"))) {
        if (search == "fails") return ScriptedAnswer::json({{"message", "x"}}, 500);
        // Each page of this search holds one stranger, starting with id 1899, and claims 60 pages.
        // A save that walked through them would exceed the one search allowed.
        if (search == "many") return ScriptedAnswer::json(page(number, Json::array({partyRow(1900 - number, "زينب", "Retailer")}), 60));
        return ScriptedAnswer::json(page(1, Json::array(), 1));
      }
      Json rows = Json::array();
      // Page 1 holds ids 600 to 591 and page 60 holds 10 to 1, so party 7 is on the last page.
      // Reading page 1 and then page 60 makes the two reads expected. The test against 0 leaves
      // any page after that empty.
      for (int id = 600 - (number - 1) * 10; id > 600 - number * 10 && id > 0; --id)
        rows.push_back(partyRow(id, id == 7 ? "زينب الجديدة" : "طرف", "Retailer"));
      return ScriptedAnswer::json(page(number, rows, 60));
    };
    // Only the phone is changed, so the name in the body shows whether an untouched field follows
    // the server.
    typeInto(form, "الهاتف", "07800000000");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    if (sent) {
      QVERIFY(server->waitFor("PUT", "/v1/store/parties/7"));
      // The name nobody changed here goes as the server holds it now.
      QVERIFY(partiesScreenBody(server->requestsTo("PUT", "/v1/store/parties/7").first())
                  .startsWith(QStringLiteral(R"({"name":"زينب الجديدة","phone":"07800000000")")));
    } else {
      QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::readBeforeFailed()); }));
      QVERIFY(testutil::answersHandled());
      // When the party cannot be read the save stops before the PUT, and the sheet stays open with
      // its contents.
      QCOMPARE(server->count("PUT", "/v1/store/parties/7"), 0);
      QCOMPARE(sheet(), form);
    }
    int searched = 0, walked = 0;
    for (const RecordedRequest& r : loads().mid(before)) {
      if (!item(r, "type").isEmpty()) continue;  // the screen's own loads
      // The conditional yields one of the two counters itself, and the increment applies to that
      // one.
      ++(r.query.hasQueryItem(QStringLiteral("search")) ? searched : walked);
    }
    QCOMPARE(searched, searchReads);
    QCOMPARE(walked, listReads);
  }

  void saveFailureKeepsSheet() {
    setAnswer(*server, "PUT", "/v1/store/parties/7", {{"message", "boom"}}, 500);
    open();
    PartyForm* form = openSheet("زينب العبيدي");
    QVERIFY(form);
    typeInto(form, "الاسم", "زينب ع.");
    testutil::click(testutil::findButton(form, "حفظ التعديلات"));
    // The server's own text for a 500 is not shown; a fixed message takes its place.
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("حدث خطأ أثناء الحفظ"); }));
    QCOMPARE(sheet(), form);
    // The button has to be usable again after a failure, or the user could not retry.
    QVERIFY(form->saveButton()->isEnabled());
    QCOMPARE(testutil::findField(form, "الاسم")->text(), QStringLiteral("زينب ع."));
    // Closing without saving sends nothing more and does not reload.
    testutil::click(form->findChild<QAbstractButton*>("sheetClose"));
    QVERIFY(waitUntil([&] { return sheet() == nullptr; }));
    // Still one PUT: the failed save is neither repeated by itself nor sent again when the sheet
    // closes.
    QCOMPARE(server->count("PUT", "/v1/store/parties/7"), 1);
    QCOMPARE(int(loads().size()), 3);  // the first load, the read before the sheet opened, the read just before the save
  }

  // The last column counts list reads in all. A deleted party gives 2, the first load and a
  // reload; after a refusal or failure it stays at 1, as the rows have not changed.
  void deleteAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("loadsAfter");
    QTest::newRow("deleted") << R"({"status":true})" << 200 << "تم حذف الطرف بنجاح" << 2;
    QTest::newRow("refused with a message") << R"({"status":false,"message":"للطرف فواتير"})" << 200 << "للطرف فواتير" << 1;
    // A status of text "ok" is not a JSON true, so it counts as a refusal without a message.
    QTest::newRow("refused without") << R"({"status":"ok"})" << 200 << "فشل الحذف" << 1;
    QTest::newRow("failed") << R"({})" << 500 << "خطأ أثناء الحذف" << 1;
  }
  void deleteAsksFirst() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, notice);
    QFETCH(int, loadsAfter);
    setAnswer(*server, "DELETE", "/v1/store/parties/9", json::parse(answer.toUtf8()), status);
    open();
    QVERIFY(trigger(screen, "علي", "حذف"));
    QDialog* dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    QVERIFY(testutil::hasText(dialog, "هل أنت متأكد من حذف هذا الطرف؟"));
    // Cancelling comes first, to show that opening the question has not already sent the delete.
    testutil::click(testutil::findButton(dialog, "إلغاء"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", "/v1/store/parties/9"), 0);

    QVERIFY(trigger(screen, "علي", "حذف"));
    dialog = testutil::waitConfirm();
    QVERIFY(dialog);
    // The card's action and the confirming button have the same caption, so the button is looked
    // up inside the dialog.
    testutil::click(testutil::findButton(dialog, "حذف"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/parties/9"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(notice); }));
    // For the rows that expect no reload the count below is already right, so a stray reload needs
    // the time to show up first.
    QVERIFY(testutil::answersHandled());
    QVERIFY(waitUntil([&] { return int(loads().size()) == loadsAfter && !screen->loading(); }));
  }

  void narrowWindowShowsEverything() {
    lists = [](const RecordedRequest&) {
      // A long name and large amounts make the card as wide as it is likely to get in a window 400
      // pixels across.
      return ScriptedAnswer::json(pageOf(Json::array({partyRow(7, "مؤسسة الرافدين للمواد الغذائية والتجهيزات", "Wholesaler", 1234567.5, 98765.25)}), 1));
    };
    open();
    window->widget->resize(400, 860);
    // Sizes are measured next, so the layouts have to take in the new width first.
    testutil::settleLayouts();
    QCOMPARE(testutil::clippedWidgets(screen), QStringList());
    QCOMPARE(testutil::doublyMirroredRows(screen), QStringList());
    PartyForm* form = openSheet("مؤسسة الرافدين للمواد الغذائية والتجهيزات");
    QVERIFY(form);
    testutil::settleLayouts();
    // The check starts from the bottom sheet around the form, so the parts outside the form are
    // measured too.
    QCOMPARE(testutil::clippedWidgets(BottomSheet::of(form)), QStringList());
    QCOMPARE(testutil::doublyMirroredRows(form), QStringList());
  }

  // The first load is held for good, so the window goes away while an answer is still due.
  void closingWhileLoadingIsSafe() {
    lists = [](const RecordedRequest&) {
      ScriptedAnswer held;
      held.hang = true;
      return held;
    };
    window = std::make_unique<Window>();
    screen = new StorePartiesScreen;
    // QPointer turns null when the screen is destroyed, so it can be asked after the window is
    // gone, which a plain pointer could not.
    QPointer<StorePartiesScreen> gone(screen);
    window->nav->replaceAll(screen);
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    const qsizetype closedAt = server->requests().size();
    // The screen was handed to the window's navigation and has to go with it; the wait allows for
    // a deletion that happens later in the event loop.
    window.reset();
    QVERIFY(waitUntil([&] { return !gone; }));
    // The answer is released only after the screen is gone, so whatever handles it must no longer
    // touch the screen.
    server->release(ScriptedAnswer::json(pageOf(Json::array({partyRow(7, "x", "Retailer")}), 1)));
    QVERIFY(testutil::answersHandled(*server));
    // Nothing that writes may reach the server after closing; the mark taken just before leaves
    // out earlier requests.
    QCOMPARE(server->writesFrom(closedAt), QStringList());
  }
};

KESTROVA_TEST(StorePartiesTest)
#include "parties_screen_test.moc"
