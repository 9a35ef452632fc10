// The sale details page through its widgets against a loopback server: the delivery card rule,
// item fallbacks, and what load and refresh failures leave on screen.

#include "features/shared/pos_details_screen.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "core/api_client.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QLabel>

using testutil::hasText;
using testutil::waitUntil;

namespace {

// Lays the overrides over a fully paid one-item sale. They replace whole top-level values, so a
// test that wants other items must give the complete list.
Json sale(Json overrides) {
  Json s = Json::parse(R"({"id": 5, "invoiceNumber": "INV-7", "saleDate": "2024-06-02", "payment_type": "نقد",
    "customer_name": "سارة", "customer_phone": "0790", "subtotal": 25, "vat_amount": 0, "discountAmount": 0,
    "totalAmount": 25, "paidAmount": 25, "dueAmount": 0, "change_amount": 0,
    "items": [{"name": "شاي", "code": "T1", "qty": 2, "price": 12.5, "total": 25, "batch_no": "B-9",
               "warehouse": "الرئيسي", "expire_date": "2025-01-01"}]})");
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    // A null under a plain key is stored as JSON null, so removing a key needs its own spelling:
    // "drop:saleDate" with null erases "saleDate", the prefix being 5 characters long.
    if (it.value().is_null() && it.key().rfind("drop:", 0) == 0)
      s.erase(it.key().substr(5));
    else
      s[it.key()] = it.value();
  }
  return s;
}

// The handler below captures this, so a Page must stay where it was built. The server is declared
// before the window and therefore outlives it on destruction.
struct Page {
  TestServer server;
  Navigator window;
  PosDetailsScreen* screen = nullptr;
  ScriptedAnswer answer;  // what the next load gets
  explicit Page(ScriptedAnswer first) : answer(std::move(first)) {
    testutil::resetApp(&server);
    // The answer is read at request time, so assigning p.answer changes what the next refresh gets
    // without registering the handler again. It has to be in place before the screen opens and
    // loads.
    server.onHandler("GET", "/v1/store/pos/sales/5", [this](const RecordedRequest&) { return answer; });
    window.resize(900, 800);
    window.setLayoutDirection(Qt::RightToLeft);
    screen = new PosDetailsScreen(5);
    window.replaceAll(screen);
    window.QWidget::show();
  }
  // This is true at once when no load is running. After a click on refresh, tests therefore also
  // wait for a request count, a text or a toast that proves the new load took place.
  bool settled() { return waitUntil([this] { return !screen->loading(); }); }
};

ScriptedAnswer ok(const Json& record) { return ScriptedAnswer::json(Json{{"status", true}, {"data", record}}); }

}  // namespace

class PosDetailsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this before each data row as well, so a notice raised by one row cannot satisfy
  // the toast check of the next.
  void init() { testutil::clearToasts(); }

  void deliveryCard_data() {
    QTest::addColumn<QByteArray>("delivery");
    QTest::addColumn<bool>("card");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("none") << QByteArray("{}") << false << QStringList{"الشحن: 0.00"}
                          << QStringList{"التوصيل / السائق", "شركة الشحن:", "السائق:"};
    // A null counts as a missing key: no card, and the totals still show shipping as 0.00.
    QTest::newRow("nulls") << QByteArray(R"({"shipping_company": null, "driver": null, "shipping_charge": null})") << false
                           << QStringList{"الشحن: 0.00"} << QStringList{"التوصيل / السائق"};
    // Presence decides, not size: a charge of 0 is a known charge and brings up the card, where a
    // null one does not.
    QTest::newRow("charge 0 alone") << QByteArray(R"({"shipping_charge": 0})") << true
                                    << QStringList{"التوصيل / السائق", "تكلفة الشحن: 0.00"}
                                    << QStringList{"شركة الشحن:", "السائق:"};
    // Without a name the phone takes its place after the driver label.
    QTest::newRow("driver with a phone only") << QByteArray(R"({"driver": {"phone": "0781"}})") << true
                                              << QStringList{"السائق: 0781"} << QStringList{"تكلفة الشحن:", "شركة الشحن:"};
    // The charge comes as the string "250" and must read 250.00 both in the card and in the
    // totals.
    QTest::newRow("company and charge") << QByteArray(R"({"shipping_company": {"name": "السريع"}, "shipping_charge": "250"})")
                                        << true << QStringList{"شركة الشحن: السريع", "تكلفة الشحن: 250.00", "الشحن: 250.00"}
                                        << QStringList{"السائق:"};
  }
  void deliveryCard() {
    QFETCH(QByteArray, delivery);
    QFETCH(bool, card);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    Page p(ok(sale(Json::parse(delivery.toStdString()))));
    QVERIFY(p.settled());
    QCOMPARE(hasText(p.screen, "التوصيل / السائق"), card);
    for (const QString& t : shown) QVERIFY2(hasText(p.screen, t), qPrintable(t));
    for (const QString& t : absent) QVERIFY2(!hasText(p.screen, t), qPrintable(t));
  }

  void itemFallbacks() {
    Json record = sale(Json{{"drop:payment_type", nullptr}, {"drop:saleDate", nullptr}, {"note", "   "}});
    // The first entry has its amount under "quantities" and its price as a string, the second a
    // quantity that is no number, the third is not an object. None has a total, so a row total of
    // 0.00 can come from the fallback alone.
    record["items"] = Json::parse(R"([{"name": "بن", "quantities": 2, "price": "12.50"}, {"qty": "x"}, 7])");
    Page p(ok(record));
    QVERIFY(p.settled());
    QVERIFY(hasText(p.screen, "طريقة الدفع: ---"));
    QVERIFY(hasText(p.screen, "التاريخ: --"));
    // The unit price drops its trailing zero, "12.50" to 12.5, while totals keep two decimals.
    QVERIFY(hasText(p.screen, "الكمية: 2 × 12.5"));
    QVERIFY(hasText(p.screen, "المجموع: 0.00"));
    QVERIFY(!hasText(p.screen, "Batch: "));
    QVERIFY(!hasText(p.screen, "المستودع: "));
    QVERIFY(!hasText(p.screen, "Exp: "));
    QVERIFY(!hasText(p.screen, "ملاحظة"));
    // Entries that are not objects, or carry odd values, still give a row each without a crash.
    QCOMPARE(testutil::labelsContaining(p.screen, "كود: ").size(), 3);
  }

  void itemWithEveryLine() {
    Page p(ok(sale(Json{{"note", " تسليم مساءً "}})));
    QVERIFY(p.settled());
    for (const char* t : {"فاتورة #: INV-7", "الاسم: سارة", "الهاتف: 0790", "كود: T1", "الكمية: 2 × 12.5", "Batch: B-9",
                          "المستودع: الرئيسي", "Exp: 2025-01-01", "المجموع: 25.00", "الإجمالي النهائي: 25.00",
                          "📝 ملاحظة: "})
      QVERIFY2(hasText(p.screen, QString::fromUtf8(t)), t);
  }

  // A counter sale whose answer never came holds this sale's number: the page marks it, and tells
  // the memory what each of its reads shows, so the mark goes once a read shows the sale sent.
  void heldSaleMarkedUntilAReadShowsIt() {
    // Same number as the held sale but a total of 30 instead of 25, so reads of this page do not
    // yet prove that the held sale was stored.
    Json differs = sale(Json::object());
    differs["totalAmount"] = 30;
    Page p(ok(differs));
    QVERIFY(p.settled());
    auto* note = p.screen->findChild<QWidget*>(QStringLiteral("saleUnknownNote"));
    QVERIFY(note && note->isHidden());

    const QString sales = QStringLiteral("/v1/store/pos/sales");
    ScriptedAnswer held;
    held.hang = true;
    p.server.on("POST", sales, held);
    // The list the write is checked against stays empty. With the POST hanging as well, nothing
    // can settle the outcome and the sale is held as unknown.
    p.server.onJson("GET", sales, Json{{"status", true}, {"data", Json::array()}});
    ApiClient::setTimeouts(1000);
    // A failing QVERIFY returns from the test at once, so the clean-up sits in a destructor.
    // Otherwise the short time-out and the held sale would carry over into later tests.
    struct Restore {
      ~Restore() {
        ApiClient::setTimeouts(0);
        kit::forgetOutcomes();
      }
    } restore;
    // What the counter sent; a stand-in for the entry's own proof: the number and the total.
    const auto sent = [](const Json& row) {
      // Number and total must both match: INV-7 with 25 has landed, INV-7 with 30 has not yet.
      return json::text(json::at(row, "invoiceNumber")) == QStringLiteral("INV-7") && lenient::number(json::at(row, "totalAmount")) == 25
                 ? kit::Seen::Landed
                 : kit::Seen::NotYet;
    };
    bool answered = false;
    QCoro::connect(kit::send(&p.window, kit::request("POST", sales, Json{{"invoiceNumber", "INV-7"}, {"totalAmount", 25}}),
                             kit::Reread::createdJudged(sales, QStringLiteral("INV-7"), sent).anyRow()),
                   &p.window, [&answered](const kit::Sent&) { answered = true; });
    QVERIFY(waitUntil([&] { return answered; }, 10000));
    QVERIFY(kit::unknownCreateIn(sales));
    QVERIFY(waitUntil([&] { return note->isVisible(); }));

    // A read of another total is not that sale: still marked.
    testutil::click(p.screen->findChild<QAbstractButton*>(QStringLiteral("refreshAction")));
    // The count is 2 with the opening load included. It shows that the request reached the server,
    // and loading() that its answer was taken in; either one alone could pass too early.
    QVERIFY(waitUntil([&] { return p.server.count("GET", "/v1/store/pos/sales/5") == 2 && !p.screen->loading(); }));
    QVERIFY(note->isVisible());
    QVERIFY(kit::unknownCreateIn(sales));

    // The unchanged sale totals 25, so the judge above now answers Landed: the mark goes and the
    // memory lets go of the sale.
    p.answer = ok(sale(Json::object()));
    testutil::click(p.screen->findChild<QAbstractButton*>(QStringLiteral("refreshAction")));
    QVERIFY(waitUntil([&] { return p.server.count("GET", "/v1/store/pos/sales/5") == 3 && !p.screen->loading(); }));
    QVERIFY(waitUntil([&] { return note->isHidden(); }));
    QVERIFY(!kit::unknownCreateIn(sales));
  }

  // Two notices are told apart: an answer whose status is not true counts as a refusal, while a
  // server error or data of the wrong shape counts as a connection failure.
  void loadFailures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::newRow("refused") << QByteArray(R"({"status": false})") << 200 << "فشل تحميل بيانات الفاتورة";
    // The data here is a proper object, so the status alone causes the refusal; the number 1 does
    // not pass for true.
    QTest::newRow("status 1 is not true") << QByteArray(R"({"status": 1, "data": {}})") << 200 << "فشل تحميل بيانات الفاتورة";
    QTest::newRow("server error") << QByteArray("oops") << 500 << "خطأ في الاتصال بالسيرفر";
    QTest::newRow("data not an object") << QByteArray(R"({"status": true, "data": [1]})") << 200 << "خطأ في الاتصال بالسيرفر";
    // A wrong type for the whole list fails the load, unlike odd entries inside a list, which
    // itemFallbacks expects to be shown as rows.
    QTest::newRow("items not a list") << QByteArray(R"({"status": true, "data": {"items": "x"}})") << 200
                                      << "خطأ في الاتصال بالسيرفر";
  }
  void loadFailures() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, notice);
    // The first load fails: the failure panel with its retry, not "no data".
    Page p(ScriptedAnswer::raw(body, status, "application/json"));
    QVERIFY(p.settled());
    QVERIFY(testutil::toastTexts().contains(notice));
    QVERIFY(!hasText(p.screen, "لا توجد بيانات"));
    QVERIFY(hasText(p.screen, notice));
    QVERIFY(hasText(p.screen, "إعادة المحاولة"));
    // The screen must hold no record after a failure, besides showing none.
    QVERIFY(!p.screen->data());

    // A good load, then a refresh that fails the same way: the failure panel again, not the earlier
    // sale as if it were current.
    p.answer = ok(sale(Json::object()));
    testutil::click(testutil::findButton(p.screen, "تحديث"));
    QVERIFY(waitUntil([&] { return hasText(p.screen, "فاتورة #: INV-7"); }));
    // The coming failure raises the same text as the first one, so without clearing, the wait for
    // the toast would pass before the refresh had failed.
    testutil::clearToasts();
    p.answer = ScriptedAnswer::raw(body, status, "application/json");
    testutil::click(testutil::findButton(p.screen, "تحديث"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(notice); }));
    QVERIFY(p.settled());
    QVERIFY(!hasText(p.screen, "فاتورة #: INV-7"));
    QVERIFY(hasText(p.screen, "إعادة المحاولة"));
    // The opening load, the good refresh and the failed refresh make 3; a failure must not send a
    // further request by itself.
    QCOMPARE(p.server.count("GET", "/v1/store/pos/sales/5"), 3);
  }
};

KESTROVA_TEST(PosDetailsTest)
#include "test_pos_details.moc"
