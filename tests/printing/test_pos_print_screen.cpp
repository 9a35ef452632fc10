// The sale print screen: its receipt lines and their alignments, the print notices, a store
// profile without a name, and the fresh start-up after its print settings close.

#include "core/preferences.h"
#include "features/pos/pos_print_screen.h"
#include "features/shared/pos_print_settings_screen.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_settings.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QPushButton>
#include <memory>

namespace {
// The id has to match the 118 that open() gives the screen. Requests are also counted by this
// path, to see how often the sale was loaded.
const QString kSalePath = QStringLiteral("/v1/store/pos/sales/118");
const QString kSep = ReceiptDocument::kSeparator30;

// Amounts come both as JSON numbers and as strings, and the receipt must print either as sent:
// 71.0, 0.0 and "1.50" keep their zeros. The customer name is present but null, which has to read
// as a dash.
Json sale() {
  return json::parse(R"({
    "invoiceNumber": "INV-118", "saleDate": "2024-05-14", "payment_type": "نقدي",
    "customer_name": null, "customer_phone": "0770", "note": "بدون سكر",
    "driver": {"name": "سعيد", "phone": "0780"},
    "items": [{"name": "قهوة", "qty": 2, "price": 35.5, "total": 71.0},
              {"name": "ماء", "quantities": 3, "price": "1.50", "total": "4.50"}],
    "subtotal": 75.5, "vat_amount": 0, "discountAmount": 0.0, "totalAmount": "75.50",
    "paidAmount": 80, "dueAmount": 0, "change_amount": 4.5})");
}

const Json kBusiness = Json{{"name", "متجر الاختبار"}, {"phone", "07800"}, {"address", "بغداد"}};

QStringList texts(const ReceiptDocument& doc) {
  QStringList out;
  for (const ReceiptLine& l : doc.lines()) out << l.text;
  return out;
}

// A print screen in a window, with a test server and a fake printer behind it. Members are
// destroyed last to first, so the window goes before the printer and the server; keep that order.
// The QPointer turns null if the page is deleted.
struct SaleScreen {
  TestServer server;
  FakePrinterLink printer;
  std::unique_ptr<Navigator> window;
  QPointer<PosPrintScreen> screen;

  // Puts in place what the screen reads at start-up: the saved printer, the store profile and the
  // sale. An absent mac or name leaves its preference unwritten. The screen is created only in
  // open(), so a test can still script the printer in between.
  explicit SaleScreen(std::optional<QString> mac = QStringLiteral("AA:BB"), std::optional<QString> name = std::nullopt,
                      Json business = kBusiness) {
    testutil::resetApp(&server);
    testutil::clearToasts();
    if (mac) Preferences::instance().setText(printkeys::kPrinterMac, *mac);
    if (name) Preferences::instance().setText(printkeys::kPrinterName, *name);
    server.onJson("GET", "/store/config", Json{{"business", business}});
    server.onJson("GET", kSalePath, Json{{"data", sale()}});
    window = std::make_unique<Navigator>();
    window->resize(900, 800);
    window->replaceAll(new QWidget);
    window->QWidget::show();
  }
  // True once loading has ended, even if it ended in a failure; preview() tells whether there is a
  // receipt.
  bool open() {
    screen = new PosPrintScreen(118);
    window->pushPage(screen);
    return testutil::waitUntil([this] { return screen && !screen->loading(); });
  }
  bool toastSeen(const QString& t) {
    return testutil::waitUntil([&] { return testutil::toastTexts().contains(t); });
  }
};
}  // namespace

class PosPrintScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Builds the document directly, with no screen or server. The whole list is compared, so a
  // missing, extra or moved line fails as well as a changed text.
  void receiptLines() {
    const ReceiptDocument doc = PosPrintScreen::document(sale(), kBusiness, "Cairo", ReceiptAlign::Left);
    const QStringList expected = {
        "متجر الاختبار", "📞 07800", "📍 بغداد", kSep, "فاتورة POS", kSep,
        "رقم الفاتورة: INV-118", "التاريخ: 2024-05-14", "طريقة الدفع: نقدي", "الزبون: -", "الهاتف: 0770",
        "ملاحظة: بدون سكر", "السائق: سعيد (0780)", kSep, "الأصناف",
        "قهوة", "2 × 35.5 = 71.0",
        // A line that only carries `quantities` prints 0: the receipts read `qty` alone.
        "ماء", "0 × 1.50 = 4.50", kSep,
        "الإجمالي الفرعي: 75.5", "الضريبة: 0", "الخصم: 0.0", "الإجمالي النهائي: 75.50", "المدفوع: 80",
        "الباقي: 0", "الترجيع: 4.5", kSep, "شكراً لزيارتكم ❤️"};
    QCOMPARE(texts(doc), expected);
    QCOMPARE(doc.style().fontFamily, QStringLiteral("Cairo"));
    QCOMPARE(doc.style().pageHeight, 5000);

    struct Shape {
      const char* text;
      double size;
      bool bold;
    };
    for (const Shape& s : {Shape{"متجر الاختبار", 32, true}, Shape{"📞 07800", 24, false}, Shape{"فاتورة POS", 30, true},
                           Shape{"الأصناف", 28, true}, Shape{"قهوة", 28, true}, Shape{"2 × 35.5 = 71.0", 22, false},
                           Shape{"الإجمالي النهائي: 75.50", 28, true}, Shape{"الباقي: 0", 28, false},
                           Shape{"شكراً لزيارتكم ❤️", 26, true}}) {
      // An index from expected is valid for the document only because the two lists were found
      // equal above. indexOf gives the first match, so the separators, which repeat, are checked
      // by position: index 3, after name, phone and address.
      const ReceiptLine& l = doc.lines().at(expected.indexOf(QString::fromUtf8(s.text)));
      QCOMPARE(l.size, s.size);
      QCOMPARE(l.bold, s.bold);
    }
    QCOMPARE(doc.lines().at(3).size, 22.0);  // separators
  }

  void alignments_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rest");  // a ReceiptAlign
    QTest::newRow("left") << "left" << int(ReceiptAlign::Left);
    QTest::newRow("center") << "center" << int(ReceiptAlign::Center);
    QTest::newRow("none saved") << "" << int(ReceiptAlign::Right);
    QTest::newRow("unknown") << "justify" << int(ReceiptAlign::Right);
  }
  void alignments() {
    QFETCH(QString, key);
    QFETCH(int, rest);
    const ReceiptDocument doc = PosPrintScreen::document(sale(), kBusiness, "Tajawal", receiptAlignFromKey(key));
    // These stay centred whatever the key. The separators are not among them, so they follow the
    // saved alignment like the item and total lines; an empty or unknown key puts those on the
    // right.
    const QSet<QString> centred = {"متجر الاختبار", "📞 07800", "📍 بغداد", "فاتورة POS", "الأصناف", "شكراً لزيارتكم ❤️"};
    for (const ReceiptLine& l : doc.lines())
      QCOMPARE(int(l.align), centred.contains(l.text) ? int(ReceiptAlign::Center) : rest);
  }

  void bareSaleAndProfile() {
    // Absent optional keys leave their lines out; missing values read "-" or "0".
    const ReceiptDocument doc =
        PosPrintScreen::document(json::parse(R"({"items": [{}]})"), json::parse(R"({"companyName": "شركة"})"), "Tajawal",
                                 ReceiptAlign::Right);
    const QStringList t = texts(doc);
    QCOMPARE(t.first(), QStringLiteral("شركة"));
    QVERIFY(!t.join('\n').contains(QStringLiteral("📞")));
    QVERIFY(t.contains(QStringLiteral("رقم الفاتورة: -")));
    // A missing customer name still gets a line with a dash, while a missing phone or driver
    // leaves no line at all.
    QVERIFY(t.contains(QStringLiteral("الزبون: -")));
    QVERIFY(!t.join('\n').contains(QStringLiteral("السائق")));
    QVERIFY(!t.join('\n').contains(QStringLiteral("الهاتف")));
    // An empty item still prints its amounts line, with 0 for quantity, price and total.
    QVERIFY(t.contains(QStringLiteral("0 × 0 = 0")));
    QVERIFY(t.contains(QStringLiteral("الإجمالي النهائي: 0")));
  }

  void profileWithoutNameFails() {
    // document() itself throws; the rest shows what the screen makes of that: a notice, no
    // preview, and a print button that answers but sends nothing.
    QVERIFY_THROWS_EXCEPTION(PrintFailure, PosPrintScreen::document(sale(), Json{{"phone", "1"}}, "Tajawal",
                                                                    ReceiptAlign::Right));
    SaleScreen s(QStringLiteral("AA:BB"), std::nullopt, Json{{"phone", "07800"}});
    QVERIFY(s.open());
    QVERIFY(s.toastSeen(QStringLiteral("⚠️ خطأ: Exception: store profile without a name")));
    QVERIFY(s.screen->preview().isEmpty());
    // The failure skips the connect too.
    QVERIFY(s.printer.connectCalls.isEmpty());
    QVERIFY(!testutil::hasText(s.screen, QStringLiteral("⏳ جارٍ تجهيز الفاتورة...")));
    QVERIFY(testutil::hasText(s.screen, QStringLiteral("تعذر تحميل الفاتورة")));
    testutil::click(s.screen->printButton());
    QVERIFY(s.toastSeen(QStringLiteral("⛔ لا توجد فاتورة للطباعة")));
    QVERIFY(s.printer.jobs.isEmpty());
  }

  void printNotices_data() {
    QTest::addColumn<bool>("saved");
    // One result for each expected connect, so the length is also the expected number of calls.
    // With {true} the link made at start-up serves the print without a second connect.
    QTest::addColumn<QList<bool>>("connects");  // start-up, then print
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("jobs");
    QTest::newRow("no printer") << false << QList<bool>{} << true << printmsg::kScreenNoPrinter << 0;
    QTest::newRow("connection refused") << true << QList<bool>{false, false} << true << printmsg::kScreenConnectFailed << 0;
    QTest::newRow("printed after a reconnect") << true << QList<bool>{false, true} << true << printmsg::kScreenPrinted << 1;
    // One job is expected although the write fails: the fake printer records what it was handed
    // either way.
    QTest::newRow("write fails") << true << QList<bool>{true} << false << printmsg::kScreenPrintFailed << 1;
  }
  void printNotices() {
    QFETCH(bool, saved);
    QFETCH(QList<bool>, connects);
    QFETCH(bool, writes);
    QFETCH(QString, toast);
    QFETCH(int, jobs);
    SaleScreen s(saved ? std::optional<QString>(QStringLiteral("AA:BB")) : std::nullopt);
    s.printer.connectResults = connects;
    s.printer.writeResult = writes;
    QVERIFY(s.open());
    QVERIFY(!s.screen->preview().isEmpty());
    // Drops anything start-up had to say, as the list compared below must hold the print's notice
    // alone.
    testutil::clearToasts();
    testutil::click(s.screen->printButton());
    // Waits for printing() to end as well as for the notice, because the button must be enabled
    // again by the last check.
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !s.screen->printing(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    QCOMPARE(s.printer.jobs.size(), jobs);
    QCOMPARE(s.printer.connectCalls.size(), connects.size());
    // No paper size is saved, so the width is 384 dots, and the job must be the conversion of the
    // picture in the preview.
    if (jobs) QCOMPARE(s.printer.jobs.first(), EscPosRaster::fromPng(s.screen->preview(), 384));
    QVERIFY(s.screen->printButton()->isEnabled());
  }

  void chipNamesThePrinter_data() {
    QTest::addColumn<QString>("mac");  // null: none saved
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chip");
    QTest::newRow("none") << QString() << QString() << "لا توجد طابعة محفوظة";
    QTest::newRow("address only") << "AA:BB" << QString() << "AA:BB";
    QTest::newRow("name") << "AA:BB" << "XP-58" << "XP-58";
  }
  void chipNamesThePrinter() {
    QFETCH(QString, mac);
    QFETCH(QString, name);
    QFETCH(QString, chip);
    SaleScreen s(mac.isNull() ? std::nullopt : std::optional<QString>(mac),
                 name.isNull() ? std::nullopt : std::optional<QString>(name));
    QVERIFY(s.open());
    auto* c = s.screen->findChild<PrintChip*>(QStringLiteral("pos_print_chip"));
    QVERIFY(c);
    QCOMPARE(c->text(), chip);
    // connectResults is left empty here and the fake then accepts the connect, so a saved address
    // is enough to be connected.
    QCOMPARE(s.screen->connected(), !mac.isNull());
  }

  // Every close of the settings starts the screen over: new settings, the profile and the sale
  // again, a new drawing; an answer without `data` keeps the earlier preview.
  void settingsCloseStartsOver() {
    SaleScreen s;
    QVERIFY(s.open());
    const QByteArray first = s.screen->preview();
    QCOMPARE(s.screen->widthPx(), 384);

    auto openAndClose = [&] {
      QAbstractButton* settings = testutil::findButton(s.screen, QStringLiteral("إعدادات الطباعة"));
      QVERIFY(settings);
      testutil::click(settings);
      // Waits until the settings are on top: popping sooner would act on another page.
      QVERIFY(testutil::waitUntil([&] { return qobject_cast<PosPrintSettingsScreen*>(s.window->top()) != nullptr; }));
      s.window->pop();
    };
    // The preferences are written here, and the settings screen is just opened and closed. The
    // print screen must therefore read them again on the close itself, even when nothing was
    // changed in the settings screen.
    Preferences::instance().setText(printkeys::kFont, QStringLiteral("Cairo"));
    Preferences::instance().setText(printkeys::kAlign, QStringLiteral("left"));
    Preferences::instance().setText(printkeys::kPaperSize, QStringLiteral("80mm"));
    openAndClose();
    // Both conditions are needed: loading() is also false before the reload begins, and the count
    // of 2 (one from open(), one from the close) shows that it did begin.
    QVERIFY(testutil::waitUntil([&] { return s.server.count("GET", kSalePath) == 2 && !s.screen->loading(); }));
    QCOMPARE(s.server.count("GET", "/store/config"), 2);
    QCOMPARE(s.screen->fontFamily(), QStringLiteral("Cairo"));
    QCOMPARE(s.screen->widthPx(), 576);
    QVERIFY(s.screen->preview() != first);
    // Font and alignment change the picture; the paper size shows in widthPx() alone, as renderPng
    // is given no width here.
    QCOMPARE(s.screen->preview(),
             ReceiptRenderer::renderPng(PosPrintScreen::document(sale(), kBusiness, "Cairo", ReceiptAlign::Left)));
    // Starting over connects again, even though the first connect had succeeded.
    QCOMPARE(s.printer.connectCalls, (QStringList{"AA:BB", "AA:BB"}));

    const QByteArray second = s.screen->preview();
    // A reload the server refuses, or answers without the sale: the failure with a retry in place of
    // the preview, and the earlier preview is neither shown nor printed.
    struct Refusal {
      // An empty toast means that no notice may appear. A refusal with status false shows the
      // server's message; status true without data fails with no notice.
      Json answer;
      QString toast;
    };
    const QList<Refusal> refusals{{Json{{"status", false}, {"message", "الفاتورة محذوفة"}},
                                   QStringLiteral("⚠️ خطأ: Exception: الفاتورة محذوفة")},
                                  {Json{{"status", true}}, QString()}};
    int loads = 2;
    for (const Refusal& refusal : refusals) {
      testutil::clearToasts();
      // clearScripts() drops the answers, so the profile is scripted again too, but the request
      // counts go on: the waits below expect the third and then the fourth load of the sale.
      s.server.clearScripts();
      s.server.onJson("GET", "/store/config", Json{{"business", kBusiness}});
      s.server.onJson("GET", kSalePath, refusal.answer);
      openAndClose();
      ++loads;
      QVERIFY(testutil::waitUntil([&] { return s.server.count("GET", kSalePath) == loads && !s.screen->loading(); }));
      QVERIFY(s.screen->preview().isEmpty());
      // The title falls back to a dash: the number of the earlier sale must not stay above a
      // failed load.
      QVERIFY(testutil::hasText(s.screen, QStringLiteral("فاتورة رقم -")));
      QVERIFY(testutil::hasText(s.screen, QStringLiteral("تعذر تحميل الفاتورة")));
      QVERIFY(testutil::findButton(s.screen, QStringLiteral("إعادة المحاولة"))->isVisible());
      QCOMPARE(testutil::toastTexts(), refusal.toast.isEmpty() ? QStringList{} : QStringList{refusal.toast});
      const int jobs = s.printer.jobs.size();
      testutil::click(s.screen->printButton());
      QVERIFY(s.toastSeen(QStringLiteral("⛔ لا توجد فاتورة للطباعة")));
      QCOMPARE(s.printer.jobs.size(), jobs);
    }

    // The retry loads again.
    s.server.clearScripts();
    s.server.onJson("GET", "/store/config", Json{{"business", kBusiness}});
    s.server.onJson("GET", kSalePath, Json{{"data", sale()}});
    testutil::click(testutil::findButton(s.screen, QStringLiteral("إعادة المحاولة")));
    QVERIFY(testutil::waitUntil([&] { return s.server.count("GET", kSalePath) == loads + 1 && !s.screen->loading(); }));
    // Sale, profile and settings are those of the second load, so the picture must match it byte
    // for byte.
    QCOMPARE(s.screen->preview(), second);
    QVERIFY(testutil::hasText(s.screen, QStringLiteral("فاتورة رقم INV-118")));
  }
};

KESTROVA_TEST(PosPrintScreenTest)
#include "test_pos_print_screen.moc"
