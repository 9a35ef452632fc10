/*
 * Follows a silent receipt from sale JSON to the bytes sent to the printer, and checks the fetch
 * of the store's profile. InvoiceImageBuilder makes a document of text lines and renders it as a
 * picture; SilentPosPrinter turns the picture into a raster job and writes it over the link.
 * FakePrinterLink records the connections and jobs and can refuse either, so no device is needed.
 * The address and paper size come from Preferences and must be set before printing. The failure
 * tests fix the order of the steps: saved address, connection, conversion, write.
 */
#include "core/api_client.h"
#include "core/preferences.h"
#include "printing_test_util.h"
#include "services/escpos_raster.h"
#include "services/invoice_image_builder.h"
#include "services/print_settings.h"
#include "services/silent_pos_printer.h"
#include "services/store_profile.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

using printtest::runForFailure;
using testutil::pngBytes;

namespace {
// As wide as a built receipt, 580 pixels, and blank, because the tests using it look at the
// connection and the job, not at what is printed.
QByteArray whitePng() {
  QImage image(580, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return pngBytes(image);
}

// Takes the texts alone, so a failed comparison points at the differing line instead of only
// saying that two documents differ.
QStringList testSilentPrintingTexts(const ReceiptDocument& doc) {
  QStringList out;
  for (const ReceiptLine& l : doc.lines()) out << l.text;
  return out;
}

const QString kTestSilentPrintingSep = ReceiptDocument::kSeparator30;
}  // namespace

class SilentPrintingTest final : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> m_server;

 private Q_SLOTS:
  // Qt Test calls this before every test function and again for every data row, so request counts
  // start from a new server each time.
  void init() { m_server = testutil::freshServer(); }
  void cleanup() { m_server.reset(); }

  // The whole receipt as data: texts, sizes, weights and alignments line by line.
  void receiptLines() {
    const Json sale = json::parse(R"({
      "invoiceNumber": "INV-7", "saleDate": "2024-05-01", "totalAmount": 325.5,
      "items": [{"name": "قهوة", "qty": 2, "price": 150, "total": 300},
                {"name": "ماء", "qty": 1, "price": 25.5, "total": 25.5}]})");
    const Json business = json::parse(R"({"name": "متجر الندى", "phone": "0599"})");
    // Built by hand line by line, so the order of the add calls is part of what is checked.
    ReceiptDocument expected(ReceiptStyle::silentSale());
    const auto C = ReceiptAlign::Center, R = ReceiptAlign::Right;
    expected.add("متجر الندى", true, 32, C);
    expected.add(kTestSilentPrintingSep, false, 22, C);
    expected.add("فاتورة POS", true, 30, C);
    expected.add(kTestSilentPrintingSep, false, 22, C);
    expected.add("رقم: INV-7", false, 28, R);
    expected.add("التاريخ: 2024-05-01", false, 28, R);
    expected.add(kTestSilentPrintingSep, false, 22, C);
    expected.add("قهوة", true, 28, R);
    // Whole numbers in the JSON stay whole, 150 and 300, while 25.5 keeps its decimal; no money
    // format is applied.
    expected.add("2 × 150 = 300", false, 22, R);
    expected.add("ماء", true, 28, R);
    expected.add("1 × 25.5 = 25.5", false, 22, R);
    expected.add(kTestSilentPrintingSep, false, 22, C);
    expected.add("الإجمالي: 325.5", true, 28, R);
    const ReceiptDocument doc = InvoiceImageBuilder::document(sale, business);
    // Compared before the whole documents, since a text mismatch is easier to read here; the next
    // check then covers sizes, weights and alignments.
    QCOMPARE(testSilentPrintingTexts(doc), testSilentPrintingTexts(expected));
    QVERIFY(doc == expected);
  }

  void receiptVariants_data() {
    QTest::addColumn<QByteArray>("sale");
    QTest::addColumn<QByteArray>("business");
    QTest::addColumn<QStringList>("lines");
    // A name that is present but empty does not fall through to companyName; only the next row,
    // with no name at all, does. Without items the two separators around them stand next to each
    // other.
    QTest::newRow("empty name prints Store, not companyName")
        << QByteArray(R"({})") << QByteArray(R"({"name": "", "companyName": "شركة"})")
        << QStringList{"Store", kTestSilentPrintingSep, "فاتورة POS", kTestSilentPrintingSep, "رقم: -", "التاريخ: -", kTestSilentPrintingSep, kTestSilentPrintingSep, "الإجمالي: 0"};
    QTest::newRow("no name falls back to companyName")
        << QByteArray(R"({"items": "none"})") << QByteArray(R"({"companyName": "شركة"})")
        << QStringList{"شركة", kTestSilentPrintingSep, "فاتورة POS", kTestSilentPrintingSep, "رقم: -", "التاريخ: -", kTestSilentPrintingSep, kTestSilentPrintingSep, "الإجمالي: 0"};
    // The entry 5 is not an object but still prints its two lines, with "-" for the name and zeros
    // for the amounts. The real price stays 150.0.
    QTest::newRow("number invoice, real price, odd item")
        << QByteArray(R"({"invoiceNumber": 1042, "items": [{"name": "قلم", "qty": 2, "price": 150.0, "total": 300}, 5], "totalAmount": "300"})")
        << QByteArray(R"({"name": null})")
        << QStringList{"Store", kTestSilentPrintingSep, "فاتورة POS", kTestSilentPrintingSep, "رقم: 1042", "التاريخ: -", kTestSilentPrintingSep,
                       "قلم", "2 × 150.0 = 300", "-", "0 × 0 = 0", kTestSilentPrintingSep, "الإجمالي: 300"};
  }

  void receiptVariants() {
    QFETCH(QByteArray, sale);
    QFETCH(QByteArray, business);
    QFETCH(QStringList, lines);
    QCOMPARE(testSilentPrintingTexts(InvoiceImageBuilder::document(json::parse(sale), json::parse(business))), lines);
  }

  void receiptIgnoresFontAndAlignmentSettings() {
    // Both settings are stored before the document is built, so a builder that read them would
    // fail the style checks below.
    Preferences::instance().setText(printkeys::kFont, "Roboto");
    Preferences::instance().setText(printkeys::kAlign, "left");
    const ReceiptDocument doc = InvoiceImageBuilder::document(Json::object(), Json::object());
    QCOMPARE(doc.style(), ReceiptStyle::silentSale());
    // Names the font outright, because the comparison above would still pass if silentSale()
    // itself changed its font.
    QCOMPARE(doc.style().fontFamily, QStringLiteral("Tajawal"));
    // And the print screen's style does follow the setting.
    const PrintSettings s = PrintSettings::load();
    QCOMPARE(ReceiptStyle::saleScreen(s.fontFamily, s.align()).fontFamily, QStringLiteral("Roboto"));
  }

  // The silent receipt goes to the printer as a picture: no PNG is encoded for it, and the job is
  // the one its PNG would have given.
  void buildGivesA580WidePictureAndTheSameJob() {
    const Json sale = json::parse(R"({"invoiceNumber": "INV-9", "items": [{"name": "قهوة", "qty": 2, "total": 30}]})");
    // Runs the event loop until the coroutine has finished, so the receipt is complete on the next
    // line.
    const RenderedReceipt receipt = QCoro::waitFor(InvoiceImageBuilder::build(sale, Json{{"name", "متجر"}}));
    QCOMPARE(receipt.image.width(), 580);
    QVERIFY(receipt.png.isEmpty());

    FakePrinterLink link;
    Preferences::instance().setText(printkeys::kPrinterMac, "AA:BB");
    // An empty string means that printing did not fail.
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(receipt, nullptr, {})), QString());
    QCOMPARE(link.jobs.size(), 1);
    // Takes the other road, through a PNG and back, and expects identical bytes. The width is 384
    // because no paper size is stored.
    QCOMPARE(link.jobs[0], EscPosRaster::fromPng(ReceiptRenderer::renderPng(InvoiceImageBuilder::document(
                                                     sale, Json{{"name", "متجر"}})), 384));
  }

  void noPrinterSavedFailsBeforeConnecting() {
    FakePrinterLink link;
    // Needs preferences without a printer address, so one stored by an earlier test must not
    // survive until here.
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(whitePng(), nullptr, {})), printmsg::kNoPrinterSaved);
    QVERIFY(link.calls.isEmpty());
  }

  void refusedConnectionFailsBeforeConverting() {
    FakePrinterLink link;
    link.connectResult = false;
    Preferences::instance().setText(printkeys::kPrinterMac, "AA:BB:CC:00:11:22");
    // Undecodable bytes would fail differently had they been converted first.
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(QByteArray("not a picture"), nullptr, {})), printmsg::kConnectFailed);
    // The full call list holds the connection alone, so nothing was written after the refusal.
    QCOMPARE(link.calls, QStringList{"connect:AA:BB:CC:00:11:22"});
  }

  void emptyAddressIsTriedNotTreatedAsAbsent() {
    FakePrinterLink link;
    link.connectResult = false;
    // Stores an empty address, which differs from storing none: the connection is attempted with
    // "" and the failure is the refused connection, not the missing printer.
    Preferences::instance().setText(printkeys::kPrinterMac, "");
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(whitePng(), nullptr, {})), printmsg::kConnectFailed);
    QCOMPARE(link.connectCalls, QStringList{""});
  }

  void falseWriteFails() {
    FakePrinterLink link;
    link.writeResult = false;
    Preferences::instance().setText(printkeys::kPrinterMac, "AA:BB");
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(whitePng(), nullptr, {})), printmsg::kWriteFailed);
    // The job reached the link once and was not sent again after the write reported failure.
    QCOMPARE(link.jobs.size(), 1);
  }

  void undecodableImageFailsWithoutWriting() {
    FakePrinterLink link;
    Preferences::instance().setText(printkeys::kPrinterMac, "AA:BB");
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(QByteArray("not a picture"), nullptr, {})), printmsg::kDecodeFailed);
    QVERIFY(link.jobs.isEmpty());
  }

  void tooTallReceiptFailsWithoutWriting() {
    FakePrinterLink link;
    Preferences::instance().setText(printkeys::kPrinterMac, "AA:BB");
    QImage tall(3, 600, QImage::Format_ARGB32);  // 76,800 rows at 384 dots
    tall.fill(Qt::white);
    // Widening 3 dots to 384 multiplies the height by 128. The picture is passed as an image, so
    // no decoding step can fail first.
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(RenderedReceipt(tall), nullptr, {})), printmsg::kTooTall);
    QVERIFY(link.jobs.isEmpty());
  }

  void printsOneJobAtTheSavedWidth_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("xL");
    // A null size means that no setting is stored, and it expects the same width as 58mm. The
    // values count bytes per row: 0x30 is 48 bytes or 384 dots, 0x48 is 72 bytes or 576 dots.
    QTest::newRow("absent") << QString() << 0x30;
    QTest::newRow("58mm") << "58mm" << 0x30;
    QTest::newRow("80mm") << "80mm" << 0x48;
  }

  void printsOneJobAtTheSavedWidth() {
    QFETCH(QString, size);
    QFETCH(int, xL);
    FakePrinterLink link;
    Preferences::instance().setText(printkeys::kPrinterMac, "AA:BB");
    // Tests for null, not for empty, so the absent row leaves the preference untouched.
    if (!size.isNull()) Preferences::instance().setText(printkeys::kPaperSize, size);
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(whitePng(), nullptr, {})), QString());
    // Connect before every print, then one write of the whole job.
    QCOMPARE(runForFailure(SilentPosPrinter::printInvoice(whitePng(), nullptr, {})), QString());
    QCOMPARE(link.connectCalls, (QStringList{"AA:BB", "AA:BB"}));
    QCOMPARE(link.jobs.size(), 2);
    // The fifth byte of the job holds the low byte of the row width; the casts give both sides one
    // type for QCOMPARE.
    QCOMPARE(uchar(link.jobs[0][4]), uchar(xL));
    // Eight dots fit in a byte, so the expected width in dots is xL times 8.
    QCOMPARE(link.jobs[0], EscPosRaster::fromPng(whitePng(), xL * 8));
  }

  void storeProfileFetch_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");  // "<fail>" when the fetch throws, "<null>" when no business
    // The false status in the body does not matter here; the business is still used because the
    // HTTP status is 200.
    QTest::newRow("business") << 200 << QByteArray(R"({"status": false, "business": {"name": "متجر"}})") << "متجر";
    QTest::newRow("companyName") << 200 << QByteArray(R"({"business": {"name": null, "companyName": "شركة"}})") << "شركة";
    // A successful answer without a business object gives null, which is kept apart from a failed
    // fetch.
    QTest::newRow("no business") << 200 << QByteArray(R"({"data": {}})") << "<null>";
    QTest::newRow("business not an object") << 200 << QByteArray(R"({"business": "x"})") << "<null>";
    QTest::newRow("server error") << 500 << QByteArray(R"({"message": "boom"})") << "<fail>";
  }

  void storeProfileFetch() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    m_server->on("GET", "/store/config", ScriptedAnswer::raw(body, status, "application/json"));
    // Turns all three outcomes into text inside the coroutine, so one column can hold a name, a
    // missing business or a failure. Exceptions other than PrintFailure are not caught here.
    const auto run = []() -> QCoro::Task<QString> {
      try {
        const Json business = co_await StoreProfile::fetch();
        co_return business.is_null() ? QStringLiteral("<null>") : StoreProfile::displayName(business);
      } catch (const PrintFailure&) {
        co_return QStringLiteral("<fail>");
      }
    };
    QCOMPARE(QCoro::waitFor(run()), name);
    // One request is expected in every row, so a server error must not lead to a retry.
    QCOMPARE(m_server->count("GET", "/store/config"), 1);
  }
};

KESTROVA_TEST(SilentPrintingTest)
#include "test_silent_printing.moc"
