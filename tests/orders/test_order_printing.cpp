/*
 * Checks the two ways an order becomes a printed receipt: the silent job and the print screen with
 * its preview and button. The receipt tests compare the lines of a ReceiptDocument directly. The
 * end-to-end tests script order and store profile answers on the test server, keep settings in
 * Preferences, construct a FakePrinterLink before the printing code runs, and then read back the
 * recorded requests, link calls, jobs and toasts. The server member is shared by the helpers and
 * tests, so it has to be renewed between runs.
 */
#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/orders/order_invoice_image_builder.h"
#include "features/orders/order_print_screen.h"
#include "features/orders/order_record.h"
#include "features/orders/order_silent_printer.h"
#include "features/shared/pos_print_settings_screen.h"
#include "orders_test_util.h"
#include "services/escpos_raster.h"
#include "services/print_settings.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace ordertest;

namespace {
// The id 1042 must match the one given to printOrder and OrderPrintScreen, or the scripted answer
// is not the one requested. Answers are registered without the /api prefix that recorded API
// requests carry, as in /api/v1/store/orders/1042.
const QString kOrderPath = QStringLiteral("/v1/store/orders/1042");
// kSep31 divides the print screen's receipt and kSep30 the silent one, so an expected list must
// use the constant of its own layout.
const QString kSep31 = ReceiptDocument::kSeparator31;
const QString kSep30 = ReceiptDocument::kSeparator30;

// The values total 1 and shipping.cost 9 must not reach the silent receipt. It counts 2 × 150 + 1
// × 25.5 = 325.5 and adds the top-level shipping_cost of 500, which gives 825.5.
Json silentExample() {
  return json::parse(R"({"order_number": "ORD-7", "status": "pending", "shipping_cost": 500,
      "shipping": {"cost": 9}, "total": 1,
      "items": [{"product": "قهوة", "qty": 2, "price": 150}, {"product": "ماء", "qty": 1, "price": 25.5}]})");
}

// The same picture is served as PNG bytes and passed straight to OrderPrintScreen::document, so
// the screen's preview can be measured against a layout computed in the test.
QImage logoImage() {
  QImage logo(90, 45, QImage::Format_ARGB32);
  logo.fill(Qt::black);
  return logo;
}
}  // namespace

// Qt Test runs the private slots as tests, and a slot with a _data twin runs once per row. Helpers
// therefore stay above the slots section; below it they would be taken for tests if they had no
// arguments.
class OrderPrintingTest final : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> m_server;

  void serveOrder(const Json& order) { m_server->onJson("GET", kOrderPath, envelopeOf(order)); }
  // The profile sits under "business" beside "status", unlike the order, which is wrapped by
  // envelopeOf.
  void serveProfile(const Json& business) {
    Json answer = Json::object();
    answer["status"] = true;
    answer["business"] = business;
    m_server->onJson("GET", "/store/config", answer);
  }
  // An empty mac is still written, which differs from a key that was never saved. The tests
  // without a printer cover both states.
  static void savePrinter(const QString& mac, const QString& name = QStringLiteral("XP-58")) {
    Preferences::instance().setText(printkeys::kPrinterMac, mac);
    Preferences::instance().setText(printkeys::kPrinterName, name);
  }
  // An order print screen in a window of its own, loaded.
  OrderPrintScreen* openScreen(Navigator& nav) {
    nav.resize(900, 800);
    // The qualified call runs QWidget's own show(), whatever Navigator declares under that name.
    nav.QWidget::show();
    auto* screen = new OrderPrintScreen(1042);
    nav.pushPage(screen);
    // Loading finishes through the event loop, so preview, toasts and link calls are settled only
    // after this wait. A timeout gives nullptr, which is why callers verify the pointer before
    // using it.
    if (!testutil::waitUntil([screen] { return !screen->loading(); })) return nullptr;
    return screen;
  }

 private Q_SLOTS:
  // Qt Test calls init and cleanup around every test function and every data row, so scripted
  // answers and request counts start fresh each time.
  void init() { m_server = testutil::freshServer(); }
  void cleanup() { m_server.reset(); }

  // ----- silent order printing ---------------------------------------------------------------

  void silentNoPrinterSendsNothing_data() {
    QTest::addColumn<bool>("saveEmpty");
    QTest::newRow("absent") << false;
    QTest::newRow("empty") << true;
  }

  void silentNoPrinterSendsNothing() {
    QFETCH(bool, saveEmpty);
    FakePrinterLink link;
    if (saveEmpty) savePrinter(QString());
    // runForFailure hands back the failure text, empty on success. The printer check precedes all
    // traffic, so no order answer needs to be scripted here.
    QCOMPARE(runForFailure(OrderSilentPrinter::printOrder(1042, nullptr)), printmsg::kNoPrinterSaved);
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(link.calls.isEmpty());
  }

  // The order of the checks decides the message: printer, then the order, then the connection.
  void silentFailures_data() {
    QTest::addColumn<QByteArray>("orderAnswer");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("failure");  // "*" any text but the fixed ones
    // Shows how far the job got: 0 means it stopped at the order, 1 means the store profile was
    // requested too.
    QTest::addColumn<int>("profileRequests");
    QTest::addColumn<QStringList>("linkCalls");
    const QByteArray good = json::dump(envelopeOf(silentExample()));
    // The refusal comes with HTTP 200, so the status in the body has to decide, not the transport.
    QTest::newRow("order refused") << QByteArray(R"({"status": false, "message": "x"})") << 200 << true << true
                                   << printmsg::kOrderFetchFailed << 0 << QStringList{};
    // Only a boolean true counts as success. The number 1 is refused even though data is present.
    QTest::newRow("order status 1 is refused") << QByteArray(R"({"status": 1, "data": {"items": []}})") << 200 << true
                                               << true << printmsg::kOrderFetchFailed << 0 << QStringList{};
    QTest::newRow("request fails") << QByteArray(R"({"message": "boom"})") << 500 << true << true << "*" << 0
                                   << QStringList{};
    // The qty is the text "2", which the silent receipt rejects. The profile has been fetched by
    // then, but the link list is empty: a receipt that cannot be built must fail before the
    // printer is touched.
    QTest::newRow("bad item fails before connecting")
        << QByteArray(R"({"status": true, "data": {"items": [{"product": "x", "qty": "2", "price": 1}]}})") << 200
        << true << true << "*" << 1 << QStringList{};
    QTest::newRow("printer off") << good << 200 << false << true << printmsg::kConnectFailed << 1
                                 << QStringList{"connect:AA:BB"};
    // The write is attempted once and not repeated, since the exact call list is compared.
    QTest::newRow("write fails") << good << 200 << true << false << printmsg::kWriteFailed << 1
                                 << QStringList{"connect:AA:BB", "write:*"};
  }

  void silentFailures() {
    QFETCH(QByteArray, orderAnswer);
    QFETCH(int, httpStatus);
    QFETCH(bool, connects);
    QFETCH(bool, writes);
    QFETCH(QString, failure);
    QFETCH(int, profileRequests);
    QFETCH(QStringList, linkCalls);
    // The link is not passed to printOrder, so it has to exist, with its results set, before the
    // print starts.
    FakePrinterLink link;
    link.connectResult = connects;
    link.writeResult = writes;
    savePrinter(QStringLiteral("AA:BB"));
    // Raw bytes and a status code are needed here because the rows include refused bodies and an
    // HTTP 500, which serveOrder cannot express.
    m_server->on("GET", kOrderPath, ScriptedAnswer::raw(orderAnswer, httpStatus, "application/json"));
    serveProfile(json::parse(R"({"name": "متجر"})"));
    const QString got = runForFailure(OrderSilentPrinter::printOrder(1042, nullptr));
    if (failure == QLatin1String("*")) {
      QVERIFY(!got.isEmpty());
      // No fixed wording is promised for these rows, only that the text is neither the order
      // message nor the connection message.
      QVERIFY(got != printmsg::kOrderFetchFailed && got != printmsg::kConnectFailed);
    } else {
      QCOMPARE(got, failure);
    }
    QCOMPARE(m_server->count("GET", "/store/config"), profileRequests);
    // Works on a copy and masks what follows "write:", so the comparison checks the order and
    // number of calls without depending on the job's content.
    QStringList calls = link.calls;
    for (QString& c : calls)
      if (c.startsWith(QLatin1String("write:"))) c = QStringLiteral("write:*");
    QCOMPARE(calls, linkCalls);
  }

  void silentPrintsOneJobAtTheSavedWidth() {
    FakePrinterLink link;
    savePrinter(QStringLiteral("AA:BB"));
    Preferences::instance().setText(printkeys::kPaperSize, QStringLiteral("80mm"));
    serveOrder(silentExample());
    serveProfile(json::parse(R"({"name": "متجر الندى", "companyName": "ignored"})"));
    QCOMPARE(runForFailure(OrderSilentPrinter::printOrder(1042, nullptr)), QString());
    // Exactly two requests, the order before the profile; the silent job fetches nothing else for
    // this profile without a logo.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests()[0].path, QStringLiteral("/api/v1/store/orders/1042"));
    QCOMPARE(m_server->requests()[1].path, QStringLiteral("/api/store/config"));
    QCOMPARE(link.jobs.size(), 1);
    const QByteArray& job = link.jobs.first();
    // ESC/POS raster header GS v 0 in mode 0, followed by the width in bytes, low byte first. 0x48
    // is 72 bytes, and 72 × 8 gives the 576 dots used for 80mm paper.
    QCOMPARE(job.left(6), QByteArray::fromHex("1D7630004800"));
    QCOMPARE(job.back(), '\x0A');
    // The row count is little-endian in bytes 6 and 7. The size proves a single image: 8 header
    // bytes, 72 per row and one line feed, so 100 rows would make 8 + 7200 + 1 = 7209 bytes.
    const int rows = uchar(job[6]) + 256 * uchar(job[7]);
    QCOMPARE(job.size(), 8 + 72 * rows + 1);
  }

  void silentReceiptLines_data() {
    QTest::addColumn<QString>("alignKey");
    QTest::addColumn<int>("align");
    // A null QString, unlike an empty one, tells the test to store no alignment at all, so this
    // row checks the default.
    QTest::newRow("none stored: right") << QString() << int(ReceiptAlign::Right);
    QTest::newRow("center: every line") << "center" << int(ReceiptAlign::Center);
  }

  void silentReceiptLines() {
    QFETCH(QString, alignKey);
    QFETCH(int, align);
    if (!alignKey.isNull()) Preferences::instance().setText(printkeys::kAlign, alignKey);
    const PrintSettings s = PrintSettings::load();
    // Font and alignment come from the loaded settings, so the test also covers the step from the
    // stored key "center" to ReceiptAlign::Center.
    const ReceiptDocument doc =
        OrderInvoiceImageBuilder::document(silentExample(), json::parse(R"({"name": "متجر الندى"})"), s.fontFamily, s.align());
    // Line values keep the form of their numbers, as in 300, while the three sums carry a decimal,
    // as in 500.0. The status is printed as its raw key.
    QCOMPARE(texts(doc), (QStringList{"متجر الندى", "طلب متجر", "رقم الطلب: ORD-7", "الحالة: pending", kSep30, "قهوة",
                                      "2 × 150 = 300", "ماء", "1 × 25.5 = 25.5", kSep30, "الإجمالي الفرعي: 325.5",
                                      "الشحن: 500.0", "الإجمالي النهائي: 825.5", "شكراً لطلبكم ❤️"}));
    QCOMPARE(doc.style(), ReceiptStyle::silentOrder(QStringLiteral("Tajawal"), ReceiptAlign(align)));
    for (const ReceiptLine& l : doc.lines()) QCOMPARE(int(l.align), align);
    // Index 0 is the store name and index 12 the final total. Adding or removing a line above the
    // total shifts that index.
    QCOMPARE(doc.lines()[0].size, 30.0);
    QCOMPARE(doc.lines()[12].size, 28.0);
    QVERIFY(doc.lines()[12].bold);
  }

  void silentReceiptNameOnly() {
    // Name only: no companyName fallback; a name that is not text fails.
    const Json order = json::parse(R"({"items": []})");
    // A missing name leaves an empty first line instead of dropping it, so the lines after it keep
    // their positions.
    QCOMPARE(texts(OrderInvoiceImageBuilder::document(order, json::parse(R"({"companyName": "شركة"})"), "Tajawal",
                                                      ReceiptAlign::Right))
                 .first(),
             QString());
    QVERIFY_THROWS_EXCEPTION(OrderFormError, OrderInvoiceImageBuilder::document(order, json::parse(R"({"name": 5})"),
                                                                                 "Tajawal", ReceiptAlign::Right));
  }

  // ----- print screen receipt ----------------------------------------------------------------

  void screenReceiptLines() {
    const Json business = json::parse(R"({"name": "متجر كستروفا", "phone": "0770", "address": "بغداد"})");
    const ReceiptDocument doc = OrderPrintScreen::document(sampleOrder(), business, "Cairo", ReceiptAlign::Left);
    // The items add up to 60 + 30 = 90, and shipping would make 95. The expected 100.0 shows that
    // the final total is not computed from the two lines above it.
    QCOMPARE(texts(doc),
             (QStringList{"متجر كستروفا", "📞 0770", "📍 بغداد", kSep31, "طلب متجر", kSep31, "رقم الطلب: ORD-1042",
                          "الحالة: shipped", "الزبون: زينب علي", "الهاتف: 07705551234", "العنوان: بغداد، الكرادة",
                          "شركة الشحن: شركة البرق", "رسوم الشحن: 5.0", "طريقة الدفع: الدفع عند الاستلام",
                          "السائق: علي حسين (07701234567)", "ملاحظات: اتصل قبل الوصول", kSep31, "الأصناف", "سماعة",
                          "2 × 30 = 60", "شاحن", "1 × 30 = 30", kSep31, "الإجمالي الفرعي: 90.0", "الشحن: 5.0",
                          "الإجمالي النهائي: 100.0", kSep31, "شكراً لطلبكم ❤️"}));
    QCOMPARE(doc.style(), ReceiptStyle::orderScreen(QStringLiteral("Cairo"), ReceiptAlign::Left));
    // Lines of their own alignment stay centred; every other line, separators included, goes left.
    const QList<int> centred{0, 1, 2, 4, 17, 27};
    // Indexes 0 to 2 are the store's name, phone and address, 4 the title, 17 the items heading
    // and 27 the closing line. They depend on all optional lines being present in the sample
    // order.
    for (int i = 0; i < doc.lines().size(); ++i)
      QCOMPARE(doc.lines()[i].align, centred.contains(i) ? ReceiptAlign::Center : ReceiptAlign::Left);
    QCOMPARE(doc.lines()[3].size, 24.0);
  }

  void screenReceiptBareOrder() {
    // No phone, address or logo: the name opens at y = 30 and the separator follows it. No
    // shipping: 0.0 on both shipping lines and no company line.
    const Json order = json::parse(R"({"order_number": 5, "status": "x", "total": "40", "items": [{"total": 40}]})");
    // The total is the text "40", which does not count as a number, so the final 40.0 comes from
    // the item's 40 plus 0 shipping.
    const ReceiptDocument doc = OrderPrintScreen::document(order, json::parse(R"({"name": "م"})"), "Tajawal", ReceiptAlign::Right);
    const QStringList t = texts(doc);
    QCOMPARE(t.mid(0, 2), (QStringList{"م", kSep31}));
    QVERIFY(t.contains("رسوم الشحن: 0.0"));
    QVERIFY(t.contains("الشحن: 0.0"));
    QVERIFY(t.contains("الإجمالي النهائي: 40.0"));
    // Missing qty and price print as 0, yet the amount is the item's own total: the screen does
    // not multiply, unlike the silent receipt.
    QVERIFY(t.contains("0 × 0 = 40"));
    QVERIFY(!t.join('\n').contains("شركة الشحن"));
    QCOMPARE(ReceiptRenderer::lineTops(doc).first(), 30.0);
  }

  // ----- print screen ------------------------------------------------------------------------

  void screenLoadsConnectsAndPrints() {
    FakePrinterLink link;
    savePrinter(QStringLiteral("AA:BB"));
    serveOrder(sampleOrder());
    serveProfile(json::parse(R"({"name": "متجر"})"));
    // Declared after link and therefore destroyed before it, so the fake printer outlives the
    // window that uses it.
    Navigator nav;
    OrderPrintScreen* screen = openScreen(nav);
    QVERIFY(screen);
    QVERIFY(!screen->preview().isEmpty());
    // Opening the screen checks Bluetooth first and then connects to the saved printer, before any
    // print is asked for.
    QCOMPARE(link.calls, (QStringList{"bluetooth", "connect:AA:BB"}));
    QVERIFY(testutil::hasText(screen, "طلب رقم ORD-1042"));
    QVERIFY(testutil::hasText(screen, "XP-58"));
    QVERIFY(testutil::hasText(screen, "متصل"));
    QImage preview;
    QVERIFY(preview.loadFromData(screen->preview(), "PNG"));
    // The preview has its own fixed width of 580, independent of the paper; scaling to the
    // printer's width happens when the job is made.
    QCOMPARE(preview.width(), 580);

    testutil::click(screen->printButton());
    // A recorded job alone does not mean the screen is done, so the wait also covers printing();
    // toast and button are checked only after that.
    QVERIFY(testutil::waitUntil([&] { return !link.jobs.isEmpty() && !screen->printing(); }));
    // 0x30 is 48 bytes per row, and 48 × 8 gives 384 dots, the width expected when no paper size
    // is stored.
    QCOMPARE(link.jobs.first().left(6), QByteArray::fromHex("1D7630003000"));
    QCOMPARE(link.jobs.first(), EscPosRaster::fromPng(screen->preview(), 384));
    // Connected at start-up: the print goes through the same connection.
    QCOMPARE(link.connectCalls.size(), 1);
    QCOMPARE(testutil::toastTexts().last(), printmsg::kScreenPrinted);
    QVERIFY(screen->printButton()->isEnabled());
  }

  void screenPrintFailures_data() {
    QTest::addColumn<QString>("mac");  // null: none saved
    QTest::addColumn<bool>("orderOk");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("toast");
    // The number of jobs the link has recorded, which is not the number printed: a failed write
    // still leaves one.
    QTest::addColumn<int>("jobs");
    QTest::newRow("no printer") << QString() << true << true << true << printmsg::kOrderScreenNoPrinter << 0;
    QTest::newRow("empty printer") << "" << true << true << true << printmsg::kOrderScreenNoPrinter << 0;
    QTest::newRow("connection refused") << "AA:BB" << true << false << true << printmsg::kScreenConnectFailed << 0;
    QTest::newRow("write fails") << "AA:BB" << true << true << false << printmsg::kScreenPrintFailed << 1;
    // Printer and connection are fine in this row, so the missing preview alone has to stop the
    // job.
    QTest::newRow("order refused: no preview")
        << "AA:BB" << false << true << true << QStringLiteral("⛔ لا توجد معاينة للطباعة") << 0;
  }

  void screenPrintFailures() {
    QFETCH(QString, mac);
    QFETCH(bool, orderOk);
    QFETCH(bool, connects);
    QFETCH(bool, writes);
    QFETCH(QString, toast);
    QFETCH(int, jobs);
    FakePrinterLink link;
    link.connectResult = connects;
    link.writeResult = writes;
    if (!mac.isNull()) savePrinter(mac);
    if (orderOk)
      serveOrder(sampleOrder());
    else
      m_server->onJson("GET", kOrderPath, json::parse(R"({"status": false, "message": "لا"})"));
    serveProfile(json::parse(R"({"name": "متجر"})"));
    Navigator nav;
    OrderPrintScreen* screen = openScreen(nav);
    QVERIFY(screen);
    if (!orderOk) {
      QVERIFY(testutil::toastTexts().contains(QStringLiteral("فشل جلب بيانات الطلب")));
      // The failure with a retry in place of the preview, not the waiting text for good.
      QVERIFY(!testutil::hasText(screen, "⏳ جارٍ تجهيز الفاتورة..."));
      QVERIFY(testutil::hasText(screen, "تعذر تحميل الطلب"));
    }
    // The screen has already tried to connect while opening, so only attempts beyond this count
    // belong to the print.
    const int connectsBefore = link.connectCalls.size();
    // Toasts raised while loading, such as the one for a refused order, would otherwise end the
    // wait below at once and spoil the exact comparison.
    testutil::clearToasts();
    testutil::click(screen->printButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !screen->printing(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    QCOMPARE(link.jobs.size(), jobs);
    if (!connects) {
      // Refused at start-up and again when printing: the next print tries again.
      QCOMPARE(link.connectCalls.size(), connectsBefore + 1);
      QVERIFY(!screen->connected());
    }
    // The button must come back after each failure, or the user could not try again.
    QVERIFY(screen->printButton()->isEnabled());
  }

  void screenDrawFailureSkipsTheRest() {
    FakePrinterLink link;
    savePrinter(QStringLiteral("AA:BB"));
    Json order = sampleOrder();
    // The print reader throws on a shipping cost that is text, so the order loads normally and the
    // failure arises only while the receipt is drawn.
    order["shipping"]["cost"] = "5";
    serveOrder(order);
    serveProfile(json::parse(R"({"name": "متجر"})"));
    Navigator nav;
    OrderPrintScreen* screen = openScreen(nav);
    QVERIFY(screen);
    QVERIFY(screen->preview().isEmpty());
    // One toast in total: the later steps are skipped and so add no messages of their own.
    QCOMPARE(testutil::toastTexts().size(), 1);
    QVERIFY(testutil::toastTexts().first().startsWith(QStringLiteral("⚠️ خطأ: ")));
    // No Bluetooth check and no connect after the failure.
    QVERIFY(link.calls.isEmpty());
  }

  void screenBluetoothOffStillConnects() {
    FakePrinterLink link;
    link.bluetoothOn = false;
    savePrinter(QStringLiteral("AA:BB"));
    serveOrder(sampleOrder());
    // An empty profile must not stop the screen from loading either.
    serveProfile(Json::object());
    Navigator nav;
    OrderPrintScreen* screen = openScreen(nav);
    QVERIFY(screen);
    // Bluetooth being off gives a warning only. The connect call still follows the check, and its
    // result decides the connected state.
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ Bluetooth غير مفعّل"});
    QCOMPARE(link.calls, (QStringList{"bluetooth", "connect:AA:BB"}));
    QVERIFY(screen->connected());
    QVERIFY(!testutil::hasText(screen, "غير متصل"));
  }

  // The logo comes through the shared client, with its headers; a failed one is skipped.
  void screenLogo_data() {
    QTest::addColumn<QString>("logo");  // "<abs>" for the test server's absolute URL
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("requestPath");
    QTest::newRow("absolute URL") << "<abs>" << true << "/static/logo.png";
    // A relative logo is resolved below the API base and so gains the /api prefix; an absolute one
    // is requested exactly as given.
    QTest::newRow("relative path") << "store/logo.png" << true << "/api/store/logo.png";
    QTest::newRow("missing picture") << "<abs>" << false << "/static/logo.png";
  }

  void screenLogo() {
    QFETCH(QString, logo);
    QFETCH(bool, served);
    QFETCH(QString, requestPath);
    FakePrinterLink link;
    // Stored before the screen opens, so that the logo request can carry it as "Bearer tok-1".
    Preferences::instance().setText(Preferences::kToken, QStringLiteral("tok-1"));
    const QByteArray png = testutil::pngBytes(logoImage());
    if (served) {
      m_server->serveFile("/static/logo.png", png, "image/png");
      m_server->on("GET", "/store/logo.png", ScriptedAnswer::raw(png, 200, "image/png"));
    }
    const QString url = logo == QLatin1String("<abs>") ? m_server->baseUrl().toString() + "/static/logo.png" : logo;
    Json business = json::parse(R"({"name": "متجر"})");
    business["logo"] = url.toStdString();
    serveOrder(sampleOrder());
    serveProfile(business);
    Navigator nav;
    OrderPrintScreen* screen = openScreen(nav);
    QVERIFY(screen);
    QVERIFY(!screen->preview().isEmpty());
    const RecordedRequest* fetch = nullptr;
    for (const RecordedRequest& r : m_server->requests())
      if (r.path == requestPath) fetch = &r;
    // The request has to be made in the unserved row too; skipping the logo is allowed only after
    // the fetch has failed.
    QVERIFY(fetch);
    QCOMPARE(fetch->header("Authorization"), QByteArray("Bearer tok-1"));

    QImage preview;
    QVERIFY(preview.loadFromData(screen->preview(), "PNG"));
    // Rebuilds the expected layout, with a null image when the logo could not be fetched, so that
    // a failed logo must give the same page as none.
    ReceiptDocument doc = OrderPrintScreen::document(sampleOrder(), business, "Tajawal", ReceiptAlign::Right,
                                                     served ? logoImage() : QImage());
    double end = 0;
    const QList<double> tops = ReceiptRenderer::lineTops(doc, &end);
    // The logo pushes the first line down by 200, from 30 to 230.
    QCOMPARE(tops.first(), served ? 230.0 : 30.0);
    // The page ends 40 below the last line, rounded down: an end of 1000.5 would give a height of
    // 1040.
    QCOMPARE(preview.height(), int(std::floor(end + 40)));
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  // Back from the settings: new width, font and printer apply; the preview stays as drawn.
  void screenSettingsReloadKeepsPreview() {
    FakePrinterLink link;
    serveOrder(sampleOrder());
    serveProfile(json::parse(R"({"name": "متجر"})"));
    Navigator nav;
    OrderPrintScreen* screen = openScreen(nav);
    QVERIFY(screen);
    const QByteArray before = screen->preview();
    QCOMPARE(link.calls, QStringList{"bluetooth"});  // no printer saved: no connect

    QAbstractButton* settings = testutil::findButton(screen, QStringLiteral("إعدادات الطباعة"));
    QVERIFY(settings);
    testutil::click(settings);
    // The settings page has to be on top before nav.pop(), or the pop would not return from it.
    QVERIFY(testutil::waitUntil([&] { return qobject_cast<PosPrintSettingsScreen*>(nav.top()) != nullptr; }));
    // Preferences are written directly in place of using the settings page's controls, so only the
    // reload on return is tested.
    savePrinter(QStringLiteral("CC:DD"), QStringLiteral("طابعة المطبخ"));
    Preferences::instance().setText(printkeys::kPaperSize, QStringLiteral("80mm"));
    Preferences::instance().setText(printkeys::kFont, QStringLiteral("Cairo"));
    nav.pop();
    QVERIFY(testutil::waitUntil([&] { return screen->printWidth() == 576; }));
    QCOMPARE(screen->fontFamily(), QStringLiteral("Cairo"));
    // Compared byte for byte: the new font applies to the screen's setting but must not redraw the
    // image.
    QCOMPARE(screen->preview(), before);
    QVERIFY(testutil::hasText(screen, "طابعة المطبخ"));

    testutil::click(screen->printButton());
    QVERIFY(testutil::waitUntil([&] { return !link.jobs.isEmpty() && !screen->printing(); }));
    // The only connect of the whole test goes to the newly saved printer, as none was stored when
    // the screen opened.
    QCOMPARE(link.connectCalls, QStringList{"CC:DD"});
    QCOMPARE(uchar(link.jobs.first()[4]), uchar(0x48));
    // The old preview is rasterised at the new width: 0x48 is 72 bytes per row, or 576 dots.
    QCOMPARE(link.jobs.first(), EscPosRaster::fromPng(before, 576));
  }
};

// Q_OBJECT in a .cpp file needs its moc output included after the class; without it the class's
// meta-object code is not defined.
KESTROVA_TEST(OrderPrintingTest)
#include "test_order_printing.moc"
