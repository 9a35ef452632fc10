// Due details, collecting and editing a collection through their real widgets against TestServer:
// a failed, refused or party-less load showing the failure panel (no zero balance), the collect road ending on the statement print
// screen with the fake printer, a save that cannot go twice and keeps what was typed, and the
// exact bodies sent.

#include "dues/dues_fixture.h"
#include "features/dues/collect_due_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/dues/dues_list_screen.h"
#include "features/dues/edit_collect_screen.h"
#include "core/api_client.h"
#include "core/preferences.h"
#include "support/earlier_write_panel.h"
#include "support/fake_printer_link.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "ui/bidi_text.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace duestest;
using testutil::click;
using testutil::waitUntil;

namespace {
const QString kDetails = QStringLiteral("/v1/store/dues/42");
const QString kCollect = QStringLiteral("/v1/store/dues/collect");
const QString kDuesList = QStringLiteral("/v1/store/dues");

ScriptedAnswer ok(const Json& body) { return ScriptedAnswer::json(body); }
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

class DueScreensTest : public QObject, testutil::WindowTest<Window> {
  Q_OBJECT
  DueDetailsScreen* openDetails() {
    auto* screen = new DueDetailsScreen(42, QStringLiteral("أحمد الساعدي"));
    window->nav->pushPage(screen);
    testutil::held(waitUntil([&] { return !screen->loading(); }));
    return screen;
  }
  bool toastSeen(const QString& text) {
    return waitUntil([&] { return testutil::toastTexts().contains(text); });
  }

 private Q_SLOTS:
  void init() {
    startServer();
    window = std::make_unique<Window>();
  }
  void cleanup() { closeAll(); }

  void detailsGroupCollectionsUnderTheirInvoices() {
    setAnswer(*server, "GET", kDetails, details());
    DueDetailsScreen* screen = openDetails();
    QVERIFY(testutil::hasText(screen, "تفاصيل أحمد الساعدي"));
    QCOMPARE(texts(screen, "partyBalance"), QStringList{"85000.00"});
    QCOMPARE(texts(screen, "invoiceNumber"), (QStringList{"#INV-1", "#p-2"}));
    // Values as sent in the totals line; the far side with two decimals.
    QCOMPARE(texts(screen, "invoiceTotals"),
             (QStringList{"الإجمالي: 100 | مدفوع: 40 | متبقي: 60", "الإجمالي: 30.5 | مدفوع: 0 | متبقي: 30.5"}));
    QCOMPARE(texts(screen, "invoiceDue"), (QStringList{"60.00", "30.50"}));
    QVERIFY(testutil::hasText(screen, "مشتريات • " + isolateText("-")));
    QVERIFY(testutil::hasText(screen, "مبيعات • " + isolateText("2026-12-01")));
    // 7 under INV-1 despite case and spaces, 9 among the loose ones, 8 (an invoice not listed) nowhere.
    QCOMPARE(texts(screen, "collectionPaid"), (QStringList{"مدفوع: 40.00", "مدفوع: 10.00"}));
    QVERIFY(testutil::hasText(screen, "لا توجد تحصيلات لهذه الفاتورة"));
    QVERIFY(testutil::hasText(screen, "المستخدم: سعد"));
    QVERIFY(!testutil::hasText(screen, "ملاحظة:   "));  // a blank note is left out
    QVERIFY(testutil::hasText(screen, "ملاحظة: عربون"));
    QVERIFY(testutil::hasText(screen, "- • " + isolateText("-")));  // no payment type, no date

    // A refused reload and a failed one put the failure panel in place of what may be out of date.
    setAnswer(*server, "GET", kDetails, Json{{"status", false}, {"message", "x"}});
    screen->_loadDetails();
    QVERIFY(toastSeen("⚠ فشل تحميل البيانات"));
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    QVERIFY(screen->failed());
    QVERIFY(texts(screen, "partyBalance").isEmpty());
    QVERIFY(testutil::hasText(screen, "⚠ فشل تحميل البيانات"));
    setAnswer(*server, "GET", kDetails, Json{{"message", "boom"}}, 500);
    screen->_loadDetails();
    QVERIFY(toastSeen("⚠ خطأ في تحميل البيانات"));
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    QVERIFY(texts(screen, "invoiceNumber").isEmpty());
    setAnswer(*server, "GET", kDetails, details());
    click(testutil::findButton(screen, "إعادة المحاولة"));
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->failed(); }));
    QCOMPARE(texts(screen, "invoiceNumber"), (QStringList{"#INV-1", "#p-2"}));
  }

  // A party of hundreds of invoices: only the rows near the view stand as widgets, each invoice
  // with its own collections, and scrolling reaches the last invoice, the loose collections and the
  // collect button under them.
  void manyInvoicesBuildOnlyTheRowsNearTheView() {
    Json answer = details();
    Json invoices = Json::array();
    Json collections = Json::array();
    for (int i = 1; i <= 400; ++i) {
      const std::string n = std::to_string(i);
      invoices.push_back({{"invoiceNumber", "N-" + n}, {"type", "sale"}, {"date", "2026-01-01"}, {"totalAmount", 100},
                          {"paidAmount", 10}, {"dueAmount", 90}});
      collections.push_back({{"id", 1000 + i}, {"invoiceNumber", " n-" + n + " "}, {"payDueAmount", i}, {"dueAmountAfterPay", 90}});
    }
    collections.push_back({{"id", 5000}, {"payDueAmount", 7}, {"dueAmountAfterPay", 0}});  // loose
    answer["data"]["invoices"] = invoices;
    answer["data"]["collections"] = collections;
    setAnswer(*server, "GET", kDetails, answer);
    DueDetailsScreen* screen = openDetails();
    QVERIFY(waitUntil([&] { return !texts(screen, "invoiceNumber").isEmpty(); }));
    QCOMPARE(texts(screen, "invoiceNumber").first(), QStringLiteral("#N-1"));
    QCOMPARE(texts(screen, "collectionPaid").first(), QStringLiteral("مدفوع: 1.00"));
    QVERIFY(texts(screen, "invoiceNumber").size() < 60);
    QScrollBar* bar = screen->findChild<QScrollArea*>("detailsScroll")->verticalScrollBar();
    QVERIFY(waitUntil([&] {
      bar->setValue(bar->maximum());
      return texts(screen, "invoiceNumber").contains("#N-400") && texts(screen, "collectionPaid").contains("مدفوع: 7.00");
    }));
    QVERIFY(texts(screen, "invoiceNumber").size() < 60);
    QVERIFY(texts(screen, "collectionPaid").contains("مدفوع: 400.00"));
    QVERIFY(testutil::hasText(screen, "تحصيلات بدون فاتورة"));
    QVERIFY(screen->collectButton() && screen->collectButton()->isVisibleTo(screen));
  }

  void balanceColoursAndNumericText_data() {
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("owing");
    QTest::newRow("owing") << "12.5" << "12.50" << true;
    QTest::newRow("numeric text") << "\"150.00\"" << "150.00" << true;
    QTest::newRow("zero") << "0" << "0.00" << false;
    QTest::newRow("below zero") << "-20" << "-20.00" << false;
    QTest::newRow("missing") << "null" << "0.00" << false;
  }
  void balanceColoursAndNumericText() {
    QFETCH(QString, due);
    QFETCH(QString, shown);
    QFETCH(bool, owing);
    Json answer = details();
    answer["data"]["party"]["due"] = json::parse(due.toUtf8());
    setAnswer(*server, "GET", kDetails, answer);
    DueDetailsScreen* screen = openDetails();
    auto* label = screen->findChild<QLabel*>("partyBalance");
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->styleSheet().contains(Palette::css(Palette::success)), !owing);
  }

  void firstLoadFailedHoldsNoParty_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    QTest::newRow("server error") << 503 << QByteArray(R"({"message":"down"})") << "⚠ خطأ في تحميل البيانات";
    QTest::newRow("refused") << 200 << QByteArray(R"({"status":false})") << "⚠ فشل تحميل البيانات";
    // An answer without its party describes nobody: no balance of 0 and nothing to collect for.
    QTest::newRow("no party") << 200 << QByteArray(R"({"status":true})") << "⚠ فشل تحميل البيانات";
  }
  void firstLoadFailedHoldsNoParty() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    setAnswer(*server, "GET", kDetails, json::parse(body), status);
    DueDetailsScreen* screen = openDetails();
    QVERIFY(toastSeen(notice));
    QVERIFY(!screen->party());
    QVERIFY(screen->failed());
    // The failure panel, never a balance of 0.00, "no invoices" or a dead collect button.
    QVERIFY(testutil::hasText(screen, notice));
    QVERIFY(texts(screen, "partyBalance").isEmpty());
    QVERIFY(!testutil::hasText(screen, "الرصيد"));
    QVERIFY(!testutil::hasText(screen, "لا توجد فواتير."));
    QVERIFY(!screen->collectButton());
    screen->_openCollect();
    QVERIFY(testutil::answersHandled());
    QCOMPARE(window->nav->top(), screen);  // nothing to collect for yet

    setAnswer(*server, "GET", kDetails, details());
    click(testutil::findButton(screen, "إعادة المحاولة"));
    QVERIFY(waitUntil([&] { return !screen->loading() && screen->party(); }));
    QCOMPARE(texts(screen, "partyBalance"), QStringList{"85000.00"});
    QVERIFY(screen->collectButton());
  }

  void collectRoadEndsOnTheStatement() {
    FakePrinterLink printer;
    Preferences::instance().setText(QStringLiteral("preferred_printer_mac"), QStringLiteral("AA:BB"));
    setAnswer(*server, "GET", "/store/config", Json{{"status", true}, {"business", {{"name", "متجر"}}}});
    setAnswer(*server, "GET", "/v1/store/dues/print-statement/42",
                   Json{{"status", true}, {"data", {{"party", {{"name", "أحمد الساعدي"}}}, {"invoices", Json::array()}}}});
    setAnswer(*server, "GET", kDetails, details());
    // The details opened from the dues list, which is to learn of the collection.
    setAnswer(*server, "GET", kDuesList, Json{{"status", true}, {"data", Json::array({{{"id", 42}, {"name", "أحمد الساعدي"}}})}});
    auto* list = new DuesListScreen;
    window->nav->replaceAll(list);
    QVERIFY(waitUntil([&] { return !list->loading() && list->rows().size() == 1; }));
    list->openDetails(list->rows().at(0));
    auto* details = window->top<DueDetailsScreen>();
    QVERIFY(details);
    QVERIFY(waitUntil([&] { return !details->loading(); }));
    click(details->collectButton());
    auto* collect = window->top<CollectDueScreen>();
    QVERIFY(collect);
    QVERIFY(waitUntil([&] { return collect->loaded(); }));
    QCOMPARE(collect->ticks().size(), 2);
    QCOMPARE(collect->dateText(), today());
    QVERIFY(collect->paymentTypeId() == std::optional<qint64>(1));
    QVERIFY(testutil::hasText(collect, "INV-1 • متبقي: 60.00"));
    QVERIFY(testutil::hasText(collect, "الإجمالي: 30.5 | مدفوع: 0"));
    // The payment type and the date sit right under the titles that name them: no empty caption.
    for (const QString& title : {QStringLiteral("طريقة الدفع"), QStringLiteral("تاريخ التحصيل")}) {
      QLabel* heading = nullptr;
      for (QLabel* l : collect->findChildren<QLabel*>(QStringLiteral("sectionTitle")))
        if (l->text() == title) heading = l;
      QWidget* control = nullptr;
      for (QWidget* w : collect->findChildren<QWidget*>())
        if (w->accessibleName() == title && (qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))) control = w;
      QVERIFY2(heading && control, qPrintable(title));
      const int gap = control->mapTo(collect, QPoint()).y() - heading->mapTo(collect, QPoint(0, heading->height())).y();
      QVERIFY2(gap >= 0 && gap <= 20, qPrintable(QStringLiteral("%1: %2 px").arg(title).arg(gap)));
    }

    // The checks, in order.
    auto* save = collect->saveButton();
    click(save);
    QVERIFY(toastSeen("⚠ اختر فاتورة واحدة على الأقل"));
    click(collect->ticks()[1]);
    click(collect->ticks()[0]);
    click(save);
    QVERIFY(toastSeen("⚠ أدخل مبلغ التحصيل"));
    QCOMPARE(collect->amountFields().size(), 2);
    // A negative amount is marked under its field; nothing is sent.
    collect->amountFields()[0]->setText("-5");
    click(save);
    QVERIFY(testutil::hasText(collect, "لا يقبل قيمة سالبة"));
    collect->amountFields()[0]->clear();
    QTest::keyClicks(collect->amountFields()[0], "30.5");
    // Cleared and ticked again: a fresh entry with no amount and no note, now last.
    collect->amountFields()[1]->insert(QStringLiteral("٢٥"));  // Arabic-Indic digits read as 25
    collect->noteFields()[1]->insertPlainText(QStringLiteral("دفعة"));
    click(collect->ticks()[0]);
    QCOMPARE(collect->amountFields().size(), 1);
    click(collect->ticks()[0]);
    QCOMPARE(collect->selection().size(), 2);
    QCOMPARE(collect->selection()[1].pay, 0.0);
    QVERIFY(collect->noteFields()[1]->toPlainText().isEmpty());
    QTest::keyClicks(collect->amountFields()[1], "2500");
    collect->noteFields()[1]->insertPlainText(QStringLiteral("دفعة"));
    QCOMPARE(server->count("POST", kCollect), 0);

    // A refusal, then a failure: the screen stays with everything typed.
    setAnswer(*server, "POST", kCollect, Json{{"status", false}, {"message", "المبلغ أكبر من المتبقي"}});
    click(save);
    QVERIFY(toastSeen("المبلغ أكبر من المتبقي"));
    QVERIFY(waitUntil([&] { return !collect->saving(); }));
    setAnswer(*server, "POST", kCollect, Json{{"status", false}});
    click(save);
    QVERIFY(toastSeen("فشل الإضافة"));
    QVERIFY(waitUntil([&] { return !collect->saving(); }));
    setAnswer(*server, "POST", kCollect, Json{{"message", "x"}}, 500);
    click(save);
    QVERIFY(toastSeen("⚠ خطأ في الاتصال بالخادم"));
    QVERIFY(waitUntil([&] { return !collect->saving(); }));
    QCOMPARE(window->nav->top(), collect);
    QCOMPARE(collect->amountFields()[0]->text(), QStringLiteral("30.5"));
    QCOMPARE(collect->noteFields()[1]->toPlainText(), QStringLiteral("دفعة"));

    // The save under way cannot go twice.
    server->defer("POST", kCollect);
    const int detailLoads = server->count("GET", kDetails);
    click(save);
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    QVERIFY(collect->saving());
    click(save);
    collect->save();
    QVERIFY(testutil::onlyHeldOut(*server));
    QCOMPARE(server->count("POST", kCollect), 4);
    const QString expected = QStringLiteral(
        R"({"party_id":42,"payment_type_id":1,"paymentDate":"%1","invoices":[)"
        R"({"invoiceNumber":"p-2","amount":30.5,"note":""},{"invoiceNumber":"INV-1","amount":2500.0,"note":"دفعة"}]})")
                                 .arg(today());
    QCOMPARE(QString::fromUtf8(server->requestsTo("POST", kCollect).last().body), expected);
    server->release(ok(Json{{"status", true}, {"message", "تم"}}));

    // The statement takes the collect screen's place; the details load again at once.
    QVERIFY(toastSeen("✔ تم تسجيل التحصيل بنجاح"));
    QVERIFY(waitUntil([&] { return window->top<DueStatementPrintScreen>() != nullptr; }));
    auto* statement = window->top<DueStatementPrintScreen>();
    QCOMPARE(window->nav->depth(), 3);
    QVERIFY(waitUntil([&] { return server->count("GET", kDetails) > detailLoads; }));
    QVERIFY(waitUntil([&] { return !statement->loading(); }));
    click(statement->printButton());
    QVERIFY(waitUntil([&] { return printer.jobs.size() == 1; }));

    // Back from the statement: the reloaded details.
    window->nav->pop();
    QVERIFY(waitUntil([&] { return window->nav->top() == details && !details->loading(); }));
    // The collection reaches the details once the statement's close is delivered.
    QVERIFY(waitUntil([&] { return Navigator::resultOf(details).toBool(); }));
    // Back in the dues list: the balances changed, so it loads again.
    const int listLoads = server->count("GET", kDuesList);
    window->nav->pop();
    QVERIFY(waitUntil([&] { return window->nav->top() == list && server->count("GET", kDuesList) == listLoads + 1; }));
  }

  // A collection that went out unanswered may be stored: the next press waits while it may still
  // arrive (stopping sends nothing and keeps the amounts); past its bound a read that does not show
  // it decides it was not stored, the user is told, and it goes again, unasked.
  void unansweredCollectionGoesAgainOnlyOnceItCanNoLongerArrive() {
    setAnswer(*server, "GET", kDetails, details());
    DueDetailsScreen* details = openDetails();
    click(details->collectButton());
    auto* collect = window->top<CollectDueScreen>();
    QVERIFY(collect && waitUntil([&] { return collect->loaded(); }));
    click(collect->ticks()[0]);
    QTest::keyClicks(collect->amountFields()[0], "10");
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    server->onHandler("POST", kCollect, [](const RecordedRequest&) {
      ScriptedAnswer hanging;
      hanging.hang = true;
      return hanging;
    });
    click(collect->saveButton());
    QVERIFY(waitUntil([&] { return server->count("POST", kCollect) == 1 && !collect->saving(); }));
    QVERIFY(collect->outcomeUnknown());
    QVERIFY(!collect->amountFields()[0]->isEnabled());

    click(collect->saveButton());
    QVERIFY(testutil::stopWaiting());
    QVERIFY(waitUntil([&] { return !collect->saving(); }));
    QCOMPARE(server->count("POST", kCollect), 1);
    QCOMPARE(collect->amountFields()[0]->text(), QStringLiteral("10"));
    QVERIFY(collect->outcomeUnknown());

    setAnswer(*server, "POST", kCollect, Json{{"status", false}, {"message", "مكرر"}});
    click(collect->saveButton());
    QVERIFY(waitUntil([&] { return server->count("POST", kCollect) == 2 && !collect->saving(); }, kit::landingBoundMs() + 10000));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(toastSeen(kit::unknown::earlierNotStored()));
    QVERIFY(toastSeen("مكرر"));
    // The refusal leaves nothing that may still arrive: the next press goes at once, unasked.
    click(collect->saveButton());
    QVERIFY(server->waitFor("POST", kCollect, 3));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(!testutil::shownEarlierWritePanel());
  }

  void collectWithoutPaymentTypes() {
    Json answer = details();
    answer["data"]["payment_types"] = Json::array();
    setAnswer(*server, "GET", kDetails, answer);
    DueDetailsScreen* details = openDetails();
    click(details->collectButton());
    auto* collect = window->top<CollectDueScreen>();
    QVERIFY(waitUntil([&] { return collect && collect->loaded(); }));
    QVERIFY(!collect->paymentTypeId());
    click(collect->ticks()[0]);
    QTest::keyClicks(collect->amountFields()[0], "5");
    click(collect->saveButton());
    QVERIFY(toastSeen("⚠ اختر طريقة الدفع"));
    QCOMPARE(server->count("POST", kCollect), 0);

    // Going back sends nothing and the details load again.
    const int loads = server->count("GET", kDetails);
    window->nav->pop();
    QVERIFY(waitUntil([&] { return server->count("GET", kDetails) == loads + 1; }));
  }

  void editCollection() {
    setAnswer(*server, "GET", kDetails, details());
    DueDetailsScreen* details = openDetails();
    // The loose collection: its payment type is not listed and it has no date.
    QList<QPushButton*> chips = details->findChildren<QPushButton*>("editCollection");
    QCOMPARE(chips.size(), 2);
    click(chips[1]);
    auto* edit = window->top<EditCollectScreen>();
    QVERIFY(edit);
    QVERIFY(waitUntil([&] { return edit->loaded(); }));
    QCOMPARE(edit->amountField()->text(), QStringLiteral("10"));
    QCOMPARE(edit->paymentTypeBox()->currentIndex(), -1);
    QVERIFY(edit->dateField()->text().isEmpty());
    QCOMPARE(edit->notesField()->toPlainText(), QStringLiteral("عربون"));

    edit->amountField()->setText("  ");
    click(edit->saveButton());
    QVERIFY(toastSeen("أدخل مبلغ التحصيل"));
    // Not a number, or a negative one: the field says why and nothing is sent.
    for (const char* typed : {" 12,5x ", "-500", "1e3"}) {
      edit->amountField()->setText(QString::fromUtf8(typed));
      click(edit->saveButton());
      QVERIFY(!edit->amountField()->error().isEmpty());
    }
    QCOMPARE(edit->amountField()->error(), QStringLiteral("رقم غير صحيح"));
    QCOMPARE(server->count("PUT", "/v1/store/dues/collect/9"), 0);
    edit->amountField()->setText(QStringLiteral(" ١٢٫٥ "));
    edit->notesField()->setPlainText("   ");
    setAnswer(*server, "PUT", "/v1/store/dues/collect/9", Json{{"status", false}});
    click(edit->saveButton());
    QVERIFY(toastSeen("فشل تعديل التحصيل"));
    QVERIFY(waitUntil([&] { return !edit->saving(); }));
    QVERIFY(edit->amountField()->error().isEmpty());
    QCOMPARE(edit->amountField()->text(), QStringLiteral(" ١٢٫٥ "));
    // The number in Western digits, no date, the collection's own payment type, notes cleared.
    QCOMPARE(QString::fromUtf8(server->requestsTo("PUT", "/v1/store/dues/collect/9").last().body),
             QStringLiteral(R"({"payDueAmount":"12.5","payment_type_id":"99","paymentDate":null,"notes":""})"));

    // A picked date and payment type; success closes and the details load again.
    edit->setDatePicker([](QWidget*, QDate) -> QCoro::Task<std::optional<QDate>> { co_return QDate(2026, 3, 9); });
    edit->_pickDate();
    QVERIFY(waitUntil([&] { return edit->dateField()->text() == "2026-03-09"; }));
    testutil::choose(edit->paymentTypeBox(), 1);
    const int loads = server->count("GET", kDetails);
    setAnswer(*server, "PUT", "/v1/store/dues/collect/9", Json{{"status", true}});
    click(edit->saveButton());
    QVERIFY(toastSeen("تم تعديل التحصيل بنجاح"));
    QVERIFY(waitUntil([&] { return window->nav->top() == details; }));
    QCOMPARE(QString::fromUtf8(server->requestsTo("PUT", "/v1/store/dues/collect/9").last().body),
             QStringLiteral(R"({"payDueAmount":"12.5","payment_type_id":"2","paymentDate":"2026-03-09","notes":""})"));
    QVERIFY(waitUntil([&] { return server->count("GET", kDetails) == loads + 1; }));
  }

  // The edit opens on the collection as the party's dues give it now. An edit whose answer never
  // came is read back among the party's dues (the collect path takes writes only); the details
  // mark the collection until a load of theirs shows the change.
  void heldEditOfACollectionIsReadAmongThePartysDues() {
    Json listed = details();
    server->onHandler("GET", kDetails, [&listed](const RecordedRequest&) { return ok(listed); });
    DueDetailsScreen* details = openDetails();
    listed["data"]["collections"][2]["payDueAmount"] = 15;  // changed elsewhere since the details loaded
    const int loads = server->count("GET", kDetails);
    click(details->findChildren<QPushButton*>("editCollection")[1]);
    auto* edit = window->top<EditCollectScreen>();
    QVERIFY(edit && waitUntil([&] { return edit->loaded(); }));
    QCOMPARE(server->count("GET", kDetails), loads + 1);
    QCOMPARE(edit->amountField()->text(), QStringLiteral("15"));

    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    server->onHandler("PUT", "/v1/store/dues/collect/9", [](const RecordedRequest&) {
      ScriptedAnswer hanging;
      hanging.hang = true;
      return hanging;
    });
    edit->amountField()->setText(QStringLiteral("20"));
    click(edit->saveButton());
    QVERIFY(waitUntil([&] { return edit->outcomeUnknown() && !edit->saving(); }, 10000));
    QVERIFY(!testutil::toastTexts().contains("تم تعديل التحصيل بنجاح"));
    QCOMPARE(server->count("GET", kCollect), 0);
    QCOMPARE(server->count("GET", kDetails), loads + 3);  // the read just before it went, the read after no answer came

    // Back in the details: the collection is marked while the server shows the old amount.
    click(edit->findChild<QAbstractButton*>("appBarBack"));
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window->nav->top() == details && !details->loading(); }));
    const auto marked = [&] {
      for (QWidget* note : details->findChildren<QWidget*>("collectionUnknownNote"))
        if (note->isVisible()) return true;
      return false;
    };
    QVERIFY(waitUntil(marked));
    // Stored after the client gave up: the next load shows every value sent, and the mark goes.
    listed["data"]["collections"][2]["payDueAmount"] = 20;
    listed["data"]["collections"][2]["paymentDate"] = nullptr;  // a value the server gives back, as sent
    click(details->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(waitUntil([&] { return !details->loading() && !marked(); }));
  }

  void closedWhileLoading() {
    server->defer("GET", kDetails);
    auto* screen = new DueDetailsScreen(42, QStringLiteral("x"));
    window->nav->pushPage(screen);
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    window->nav->pop();
    QVERIFY(testutil::onlyHeldOut(*server));
    server->release(ok(details()));
    QVERIFY(testutil::answersHandled());
    QVERIFY(testutil::toastTexts().isEmpty());
  }
};
KESTROVA_TEST(DueScreensTest)
#include "due_screens_test.moc"
