// The party statement: its lines from a statement answer, and the screen's load and print paths
// against a loopback server and the fake printer link.

#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/ui_components.h"
#include "features/dues/due_statement_print_screen.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "support/fake_printer_link.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

namespace {
// Checks how a statement answer becomes receipt lines, and how DueStatementPrintScreen loads,
// previews and prints them. The first two tests call DueStatement::document() directly; the others
// build a Screen, which scripts the shop's details and the statement on a loopback server and puts
// the fake printer link in place of a device. The screen loads and, with a saved printer, connects
// by itself, so scripted results have to be set before the event loop runs. Printing needs a
// finished load: before that, or after a failed one, it only shows a notice.
const QString kTestStatementPrintPath = QStringLiteral("/v1/store/dues/print-statement/42");

// The three collections cover the three ways of matching. "INV12A" belongs to "inv-12 a" once both
// are normalized, "ZZ-9" names no listed invoice, and the last has no invoice number. Only the
// first falls on the day of `now`.
Json statement() {
  return Json::parse(R"({
    "now": "2024-05-10 14:30:00", "printed_by": "مدير",
    "party": {"name": "أحمد", "phone": "0770", "type": "Retailer", "due": 35.5},
    "invoices": [
      {"invoiceNumber": "inv-12 a", "date": "2024-05-01", "total": 100, "paid": "40", "due": 60},
      {"invoiceNumber": "B-2", "date": "2024-05-02"}
    ],
    "collections": [
      {"invoiceNumber": "INV12A", "amount": 40, "remaining": 60, "payment_type": "نقد", "date": "2024-05-10 09:00", "user": "سعد", "notes": "  "},
      {"invoiceNumber": "ZZ-9", "amount": 7, "remaining": 0, "payment_type": "نقد", "date": "2024-05-03"},
      {"amount": 5, "remaining": 55, "payment_type": "بطاقة", "date": "2024-05-09 10:00", "notes": " عربون "}
    ]})");
}

// One entry per line in the document's order, so an index found here can also be used on
// doc.lines().
QStringList texts(const ReceiptDocument& doc) {
  QStringList out;
  for (const ReceiptLine& l : doc.lines()) out << l.text;
  return out;
}

// Gives the first line with exactly this text, or null, which callers check before reading it. The
// pointer leads into the document's own lines, so `doc` has to outlive it.
const ReceiptLine* lineWith(const ReceiptDocument& doc, const QString& text) {
  for (const ReceiptLine& l : doc.lines())
    if (l.text == text) return &l;
  return nullptr;
}

const Json kBusiness = Json{{"name", "متجر الاختبار"}, {"phone", "07800"}};

// The server and the printer link are declared before the window, so they are destroyed after it
// and outlast the screen that uses them.
struct Screen {
  TestServer server;
  FakePrinterLink printer;
  std::unique_ptr<Navigator> window;
  QPointer<DueStatementPrintScreen> screen;

  // By default the load succeeds, a printer is saved and the roll is 58 mm. With `holdStatement`
  // the statement request stays open for the test to release, and `answer` is not used.
  explicit Screen(bool savedPrinter = true,
                  ScriptedAnswer answer = ScriptedAnswer::json(Json{{"status", true}, {"data", statement()}}),
                  bool holdStatement = false, const QString& paper = QStringLiteral("58mm")) {
    testutil::resetApp(&server);
    // Toasts left by an earlier test would satisfy toastSeen() before the screen had done
    // anything.
    testutil::clearToasts();
    // Paper size and printer have to be stored before the screen is built, as it may connect
    // without waiting for a print.
    Preferences::instance().setText(QStringLiteral("pos_print_size"), paper);
    if (savedPrinter) Preferences::instance().setText(QStringLiteral("preferred_printer_mac"), QStringLiteral("AA:BB"));
    server.onJson("GET", "/store/config", Json{{"status", true}, {"business", kBusiness}});
    if (holdStatement)
      server.defer("GET", kTestStatementPrintPath);
    else
      server.on("GET", kTestStatementPrintPath, answer);
    window = std::make_unique<Navigator>();
    // 42 is the id at the end of the statement path; with another one the scripted answer would
    // not be asked for.
    screen = testutil::showPage(*window, {900, 800}, new DueStatementPrintScreen(42));
  }
  // True after a failed load too, so tests also look at the preview to tell the two apart.
  bool loaded() { return testutil::waitUntil([this] { return screen && !screen->loading(); }); }
  void print() { testutil::click(screen->printButton()); }
  bool toastSeen(const QString& t) {
    return testutil::waitUntil([&] { return testutil::toastTexts().contains(t); });
  }
};
}  // namespace

// Each test that needs the screen builds its own, with its own server and printer, so jobs and
// connect calls are counted from zero.
class StatementPrintTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void groupsCollectionsUnderNormalizedInvoices() {
    const ReceiptDocument doc = DueStatement::document(statement(), kBusiness, "Tajawal", ReceiptAlign::Right);
    const QStringList t = texts(doc);
    const int first = t.indexOf(QStringLiteral("فاتورة: INV12A"));
    const int second = t.indexOf(QStringLiteral("فاتورة: B2"));
    // The headings carry the normalized numbers: "inv-12 a" becomes "INV12A" and "B-2" becomes
    // "B2". Case, blanks and dashes therefore do not keep a collection from its invoice.
    QVERIFY(first > 0 && second > first);
    // The first invoice's collection sits between the two invoices; the second has none.
    const int own = t.indexOf(QStringLiteral("⚡ تحصيل: 40 | متبقي: 60"));
    QVERIFY(own > first && own < second);
    // The totals stand two lines below the heading. `paid` came as the text "40" and prints like
    // the numbers beside it.
    QCOMPARE(t.at(first + 2), QStringLiteral("الإجمالي: 100 | مدفوع: 40 | متبقي: 60"));
    // The second invoice has no amounts at all, and each missing one prints as 0.
    QCOMPARE(t.at(second + 2), QStringLiteral("الإجمالي: 0 | مدفوع: 0 | متبقي: 0"));
    QCOMPARE(t.at(second + 3), QStringLiteral("لا توجد تحصيلات لهذه الفاتورة"));
    QVERIFY(t.contains(QStringLiteral("المستخدم: سعد")));
    // A note of blanks only is left out; one with text is printed as received.
    QVERIFY(!t.contains(QStringLiteral("ملاحظة:   ")));
    QVERIFY(t.contains(QStringLiteral("ملاحظة:  عربون ")));
    // A collection of an invoice that is not listed is printed nowhere.
    QVERIFY(!t.join('\n').contains(QStringLiteral("تحصيل: 7")));
    QVERIFY(t.contains(QStringLiteral("💰 تحصيلات بدون فاتورة")));
    QVERIFY(t.contains(QStringLiteral("• تحصيل: 5 | متبقي: 55")));
    // Only the day is printed; the 10:00 of the collection's date is cut off.
    QVERIFY(t.contains(QStringLiteral("النوع: بطاقة | التاريخ: 2024-05-09")));
    QVERIFY(t.contains(QStringLiteral("النوع: عميل")));
    QVERIFY(t.contains(QStringLiteral("الرصيد الحالي: 35.5")));
    QVERIFY(t.contains(QStringLiteral("تاريخ الطباعة: 2024-05-10")));
    QCOMPARE(t.first(), QStringLiteral("متجر الاختبار"));
    QCOMPARE(t.last(), QStringLiteral("شكراً لثقتكم ❤️"));

    // This collection is dated 2024-05-10 09:00 and `now` is 2024-05-10 14:30, so the days match
    // though the times do not. That earns it the bold, larger line with its own mark, while the
    // one of 2024-05-09 stays plain.
    const ReceiptLine* today = lineWith(doc, QStringLiteral("⚡ تحصيل: 40 | متبقي: 60"));
    QVERIFY(today && today->bold && today->size == 25);
    const ReceiptLine* other = lineWith(doc, QStringLiteral("• تحصيل: 5 | متبقي: 55"));
    QVERIFY(other && !other->bold && other->size == 23);
    QCOMPARE(doc.style().pageHeight, 9000);
    QCOMPARE(doc.style().defaultSize, 26.0);
  }

  void emptyAndOddStatements() {
    // No lists at all, no `now`: "لا توجد فواتير", no loose block, print date "-".
    Json s = Json{{"party", {{"name", "مورد"}, {"type", "Supplier"}}}};
    ReceiptDocument doc = DueStatement::document(s, kBusiness, "Tajawal", ReceiptAlign::Left);
    QStringList t = texts(doc);
    QVERIFY(t.contains(QStringLiteral("لا توجد فواتير")));
    QVERIFY(!t.contains(QStringLiteral("💰 تحصيلات بدون فاتورة")));
    QVERIFY(t.contains(QStringLiteral("تاريخ الطباعة: -")));
    QVERIFY(t.contains(QStringLiteral("تم بواسطة: -")));
    QVERIFY(t.contains(QStringLiteral("النوع: مورد")));
    QVERIFY(t.contains(QStringLiteral("الرصيد الحالي: 0")));
    QVERIFY(t.contains(QStringLiteral("الهاتف: -")));
    // The alignment handed to document() has to reach the party lines; the other calls here pass
    // Right.
    QCOMPARE(doc.lines().at(t.indexOf(QStringLiteral("النوع: مورد"))).align, ReceiptAlign::Left);

    // Without `now`, a collection without a date is today's.
    s["collections"] = Json::parse(R"([{"amount": 3}])");
    t = texts(DueStatement::document(s, kBusiness, "Tajawal", ReceiptAlign::Right));
    QVERIFY(t.contains(QStringLiteral("⚡ تحصيل: 3 | متبقي: 0")));
    // Being counted as today's does not invent a date: the line still shows "-" for it.
    QVERIFY(t.contains(QStringLiteral("النوع: - | التاريخ: -")));

    // Wrong forms fail the drawing.
    for (const char* bad : {R"({"invoices": [{"invoiceNumber": 12}]})", R"({"collections": {"a": 1}})",
                            R"({"collections": [{"invoiceNumber": true}]})"}) {
      // Each text breaks one thing: an invoice number sent as a number, collections sent as an
      // object, and a collection's invoice number sent as a boolean. None may be skipped quietly,
      // as the printed statement would then lack entries without a sign of it.
      QVERIFY_THROWS_EXCEPTION(PrintFailure, DueStatement::document(Json::parse(bad), kBusiness, "Tajawal", ReceiptAlign::Right));
    }
  }

  void printsOneRasterJob() {
    Screen s;
    QVERIFY(s.loaded());
    QVERIFY(!s.screen->preview().isEmpty());
    // Connected while loading, before anything was printed.
    QCOMPARE(s.printer.connectCalls, QStringList{"AA:BB"});
    QVERIFY(s.screen->connected());
    const QImage img = QImage::fromData(s.screen->preview(), "PNG");
    // The preview is 580 pixels wide on the 80 mm roll too; the width in dots is set only when the
    // job is made.
    QCOMPARE(img.width(), 580);
    s.print();
    QVERIFY(s.toastSeen(QStringLiteral("🟢 تمت الطباعة")));
    QCOMPARE(s.printer.jobs.size(), 1);
    const QByteArray job = s.printer.jobs.first();
    // The length 6 is passed because the header holds zero bytes, at which a plain C string would
    // end. The width is stored low byte first: 0x30 0x00 is 48 bytes, and 48 * 8 gives 384 dots.
    QCOMPARE(job.left(6), QByteArray("\x1D\x76\x30\x00\x30\x00", 6));  // 384 dots: 48 bytes a row
    QCOMPARE(s.printer.connectCalls.size(), 1);  // still connected: no second connect
    QVERIFY(!s.screen->printing());
    QCOMPARE(s.screen->printButton()->text(), QStringLiteral("طباعة"));
    QVERIFY(testutil::hasText(s.window.get(), QStringLiteral("أحمد")));
  }

  void wideRollAndConnectAtPrint() {
    {
      // The block ends the first screen before the second one resets the app and its preferences.
      Screen s(false);
      QVERIFY(s.loaded());
      // No printer at start-up: no connect, and printing says where to go.
      QVERIFY(s.printer.connectCalls.isEmpty());
      s.print();
      QVERIFY(s.toastSeen(QStringLiteral("⚠️ لا توجد طابعة محفوظة — اذهب للإعدادات")));
      QVERIFY(s.printer.jobs.isEmpty());
    }
    Screen t(true, ScriptedAnswer::json(Json{{"status", true}, {"data", statement()}}), false, QStringLiteral("80mm"));
    // One result is used per attempt: the connect at start-up fails, the one at the first print
    // fails, and the one at the second print succeeds.
    t.printer.connectResults = {false, false, true};
    QVERIFY(t.loaded());
    QVERIFY(!t.screen->connected());
    t.print();
    QVERIFY(t.toastSeen(QStringLiteral("❌ فشل الاتصال بالطابعة")));
    QVERIFY(t.printer.jobs.isEmpty());
    // The link is up this time but the write fails. The fake still records the job, so one job is
    // counted below although nothing was reported as printed.
    t.printer.writeResults = {false};
    t.print();
    QVERIFY(t.toastSeen(QStringLiteral("🔴 فشلت الطباعة")));
    // One attempt at start-up and one for each of the two prints: a print without a connection
    // tries again.
    QCOMPARE(t.printer.connectCalls.size(), 3);
    QCOMPARE(t.printer.jobs.size(), 1);
    QCOMPARE(t.printer.jobs.first().mid(4, 2), QByteArray("\x48\x00", 2));  // 576 dots: 72 bytes a row
  }

  // An empty `toast` means that none may appear; otherwise it is the beginning of the text
  // expected.
  void failedLoads_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << QByteArray(R"({"status": false, "message": "x"})") << 200
                             << QStringLiteral("⚠️ خطأ: Exception: Statement Load Failed");
    // The answer itself is a success; the load fails only when its lines are drawn, and the reason
    // is passed on in the toast.
    QTest::newRow("bad invoice number") << QByteArray(R"({"status": true, "data": {"invoices": [{"invoiceNumber": 5}]}})")
                                        << 200 << QStringLiteral("⚠️ خطأ: Exception: invoiceNumber is not a text");
    QTest::newRow("server error") << QByteArray("{}") << 500 << QStringLiteral("⚠️ خطأ: Exception: ");
    // A success without data raises no toast, but the screen must still show the failure and its
    // retry.
    QTest::newRow("without data") << QByteArray(R"({"status": true})") << 200 << QString();
  }
  void failedLoads() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, toast);
    Screen s(true, ScriptedAnswer::raw(body, status, "application/json"));
    QVERIFY(s.loaded());
    if (!toast.isEmpty())
      QVERIFY(testutil::waitUntil([&] {
        // Compared by its beginning, since the server error row gives only the fixed part of the
        // message.
        for (const QString& t : testutil::toastTexts())
          if (t.startsWith(toast)) return true;
        return false;
      }));
    else
      QVERIFY(testutil::toastTexts().isEmpty());
    QVERIFY(s.screen->preview().isEmpty());
    // The failure with a retry, never the waiting text for good.
    QVERIFY(!testutil::hasText(s.window.get(), QStringLiteral("جارٍ تجهيز كشف الحساب...")));
    QVERIFY(testutil::hasText(s.window.get(), QStringLiteral("تعذر تحميل كشف الحساب")));
    s.print();
    QVERIFY(s.toastSeen(QStringLiteral("⛔ لا توجد بيانات للطباعة")));
    QVERIFY(s.printer.jobs.isEmpty());
    // Drops the shop's details along with the failing statement, so both are scripted again before
    // the retry.
    s.server.clearScripts();
    s.server.onJson("GET", "/store/config", Json{{"status", true}, {"business", kBusiness}});
    s.server.onJson("GET", kTestStatementPrintPath, Json{{"status", true}, {"data", statement()}});
    testutil::click(testutil::findButton(s.screen, QStringLiteral("إعادة المحاولة")));
    // Loading is already over from the failed attempt, so the preview has to be waited for as
    // well, otherwise this could pass before the retry had begun.
    QVERIFY(testutil::waitUntil([&] { return !s.screen->loading() && !s.screen->preview().isEmpty(); }));
    QVERIFY(!testutil::hasText(s.window.get(), QStringLiteral("تعذر تحميل كشف الحساب")));
  }

  // A statement of 300 invoices is drawn and kept in bands, never as one picture: the screen
  // shows how far the drawing has come, the preview shows all of it, and the print is byte for
  // byte the job of the whole picture, in raster images of at most kMaxRows rows.
  void longStatementInBands() {
    Json invoices = Json::array();
    Json collections = Json::array();
    for (int i = 1; i <= 300; ++i) {
      const std::string number = "INV-" + std::to_string(i);
      invoices.push_back({{"invoiceNumber", number}, {"date", "2024-05-01"}, {"total", 100}, {"paid", 40}, {"due", 60}});
      collections.push_back({{"invoiceNumber", number}, {"amount", 40}, {"remaining", 60}, {"payment_type", "نقد"},
                             {"date", "2024-05-02 10:00"}, {"user", "سعد"}});
    }
    // Keeps the party, `now` and the user of the small statement and swaps only the two lists,
    // here 300 invoices with one collection each.
    Json tall = statement();
    tall["invoices"] = invoices;
    tall["collections"] = collections;
    Screen s(true, ScriptedAnswer::json(Json{{"status", true}, {"data", tall}}), false, QStringLiteral("80mm"));
    // While it draws: the share done, under the spinner.
    auto* progress = s.screen->findChild<QProgressBar*>(QStringLiteral("printProgress"));
    auto* progressText = s.screen->findChild<QLabel*>(QStringLiteral("printProgressText"));
    QVERIFY(progress && progressText);
    // Has to be caught while the drawing is under way, so this comes before any wait for the end
    // of the load. It passes only if the drawing lets the event loop run in between.
    QVERIFY(testutil::waitUntil([&] { return progress->isVisible() && progress->value() > 0; }, 60000));
    QVERIFY(progressText->text().startsWith(QStringLiteral("جارٍ تجهيز كشف الحساب... ")));
    QVERIFY(progressText->text().endsWith(QLatin1Char('%')));
    QVERIFY(testutil::waitUntil([&] { return s.screen && !s.screen->loading(); }, 120000));
    QVERIFY(!progress->isVisible());

    QVERIFY(s.screen->hasPreview());
    const PrintPicture& picture = s.screen->picture();
    QVERIFY2(picture.bands().size() > 10, qPrintable(QString::number(picture.bands().size())));
    // One bit per pixel keeps a long document small: a row of 580 pixels takes 76 bytes in a
    // QImage, against 2320 with 32 bits per pixel.
    for (const QImage& band : picture.bands()) QCOMPARE(band.format(), QImage::Format_Mono);
    auto* preview = s.screen->findChild<PrintPreview*>(QStringLiteral("statement_preview"));
    QVERIFY(preview && preview->hasImage());
    const QSize size = preview->imageSize();
    // The preview reports the size of the whole document, not of the band it is painting.
    QCOMPARE(size, picture.size());
    QCOMPARE(size.width(), 580);
    QVERIFY2(size.height() > 57800, qPrintable(QString::number(size.height())));
    QVERIFY(!testutil::hasText(s.window.get(), QStringLiteral("جارٍ تجهيز كشف الحساب...")));
    // The far end paints, from its band.
    const QImage end = preview->grab(QRect(0, preview->height() - 400, preview->width(), 400)).toImage();
    QVERIFY(end.pixelColor(end.width() / 2, end.height() / 2).isValid());

    s.print();
    // Waits by itself instead of through toastSeen(), which has no way to pass the longer limit
    // such a job needs.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(QStringLiteral("🟢 تمت الطباعة")); }, 60000));
    QCOMPARE(s.printer.jobs.size(), 1);
    const QByteArray job = s.printer.jobs.first();
    QCOMPARE(job, EscPosRaster::fromPicture(picture, 576));
    // Counted after scaling to 576 dots, since those are the rows the printer gets, not the
    // picture's own.
    const int rows = EscPosRaster::scaledHeight(size.width(), size.height(), 576);
    // Makes sure that the job needs more than one raster image; otherwise the loop below would say
    // nothing about the splitting.
    QVERIFY2(rows > EscPosRaster::kMaxRows, qPrintable(QString::number(rows)));
    // Raster images of 72 bytes a row one after the other, at most kMaxRows rows each, then a
    // line feed: every row of the document once.
    qsizetype at = 0;
    int printed = 0;
    int parts = 0;
    // Walks from header to header and stops at the first bytes that are not one, which must be the
    // closing line feed.
    while (at + 8 <= job.size() && job.mid(at, 4) == QByteArray("\x1D\x76\x30\x00", 4)) {
      QCOMPARE(job.mid(at + 4, 2), QByteArray("\x48\x00", 2));
      // The height is stored low byte first: bytes 0x10 0x01 give 16 + 256 = 272 rows. Without
      // uchar a byte above 127 could count as negative where char is signed.
      const int h = uchar(job[at + 6]) + 256 * uchar(job[at + 7]);
      QVERIFY(h > 0 && h <= EscPosRaster::kMaxRows);
      printed += h;
      ++parts;
      // Skips the header of 8 bytes and the dots of this image: with h = 10 that is 8 + 720 = 728
      // bytes.
      at += 8 + qsizetype(h) * 72;
    }
    // Division rounded up, so only the last image may be shorter. If the limit were 100, 250 rows
    // would give 349 / 100 = 3 images.
    QCOMPARE(parts, (rows + EscPosRaster::kMaxRows - 1) / EscPosRaster::kMaxRows);
    QCOMPARE(printed, rows);
    // Exactly one byte may follow the last image, so nothing is left over between or after them.
    QCOMPARE(job.size(), at + 1);
    QCOMPARE(job.back(), char(0x0A));
  }

  // The answer passed in is ignored here, as the statement is held back until it is released
  // below.
  void printWhileLoading() {
    Screen s(true, ScriptedAnswer::json(Json::object()), true);
    // The request has to be at the server first, so that the print falls into the load and
    // release() has something to answer.
    QVERIFY(s.server.waitFor("GET", kTestStatementPrintPath));
    s.print();
    QVERIFY(s.toastSeen(QStringLiteral("⛔ لا توجد بيانات للطباعة")));
    s.server.release(ScriptedAnswer::json(Json{{"status", true}, {"data", statement()}}));
    // The refused print must not disturb the load, which still ends with a preview.
    QVERIFY(s.loaded());
    QVERIFY(!s.screen->preview().isEmpty());
  }
};

KESTROVA_TEST(StatementPrintTest)
#include "test_statement_print.moc"
