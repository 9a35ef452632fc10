// Long print jobs: the Bluetooth write's time limit grows with the job, a limit passed while
// the bytes still flow says the printer may still be printing (not a failure) and the next press
// asks before sending the job again; the PNG decode leaves Qt's process-wide allocation limit as
// it found it and refuses pictures of absurd size undecoded.

#include "core/preferences.h"
#include "features/pos/pos_print_screen.h"
#include "platform/bluetooth_printer_link.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_settings.h"
#include "services/silent_pos_printer.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QBuffer>
#include <QImageReader>
#include <QPushButton>
#include <QtEndian>
#include <memory>

Q_DECLARE_METATYPE(PrinterLink::WriteEnd)

namespace longprints {
using WriteEnd = PrinterLink::WriteEnd;
const QString kMayStillPrint = QStringLiteral("⏳ قد تكون الطابعة ما زالت تطبع المستند، انتظر حتى تنتهي");

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char ch : data) {
    crc ^= uchar(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A real PNG whose header claims `size` (its CRC made right, so the header reads as sound).
QByteArray pngDeclaring(QSize size) {
  QByteArray png = pngOf(QImage(4, 4, QImage::Format_RGB32));
  // Signature (8), length (4), "IHDR" (4), then width and height.
  qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
  qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
  qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
  return png;
}

struct SaleScreen {
  TestServer server;
  FakePrinterLink printer;
  std::unique_ptr<Navigator> window;
  QPointer<PosPrintScreen> screen;
  SaleScreen() {
    testutil::resetApp(&server);
    testutil::clearToasts();
    Preferences::instance().setText(printkeys::kPrinterMac, QStringLiteral("AA:BB"));
    server.onJson("GET", "/store/config", Json{{"business", {{"name", "متجر الاختبار"}}}});
    server.onJson("GET", "/v1/store/pos/sales/118",
                  Json{{"data", json::parse(R"({"invoiceNumber": "INV-118", "items": [{"name": "قهوة", "qty": 1}]})")}});
    window = std::make_unique<Navigator>();
    window->resize(900, 800);
    window->replaceAll(new QWidget);
    window->QWidget::show();
    screen = new PosPrintScreen(118);
    window->pushPage(screen);
  }
  // Presses print and waits for its notice.
  QString print() {
    testutil::clearToasts();
    testutil::click(screen->printButton());
    testutil::held(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !screen->printing(); }),
                   "the print's notice");
    return testutil::toastTexts().value(0);
  }
};
}  // namespace longprints


class LongPrintsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void writeLimitGrowsWithTheJob_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("limitMs");
    QTest::newRow("empty") << qint64(0) << qint64(60000);
    QTest::newRow("a receipt of 48 kB") << qint64(48009) << qint64(66001);
    QTest::newRow("a statement of 1 MB") << qint64(1000000) << qint64(185000);
    // 300 invoices: about 3 MB, 90 to 165 s at these printers' speeds.
    QTest::newRow("a statement of 3 MB") << qint64(3000000) << qint64(435000);
    QTest::newRow("the largest job") << EscPosRaster::kMaxJobBytes << qint64(60000 + 67108864LL * 1000 / 8000);
  }
  void writeLimitGrowsWithTheJob() {
    QFETCH(qint64, bytes);
    QFETCH(qint64, limitMs);
    QCOMPARE(BluetoothPrinterLink::writeTimeLimitMs(bytes), limitMs);
    // Never shorter than the job takes at the slowest printers seen (18 kB/s).
    QVERIFY(limitMs >= bytes * 1000 / 18000);
  }

  void endAtTheLimit_data() {
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("sinceLastMs");
    QTest::addColumn<PrinterLink::WriteEnd>("end");
    QTest::newRow("all sent") << qint64(0) << qint64(3) << PrinterLink::WriteEnd::Written;
    QTest::newRow("bytes left a moment ago") << qint64(500000) << qint64(200) << PrinterLink::WriteEnd::StillSending;
    QTest::newRow("bytes left 10 s ago") << qint64(500000) << qint64(10000) << PrinterLink::WriteEnd::StillSending;
    QTest::newRow("stalled") << qint64(500000) << qint64(10001) << PrinterLink::WriteEnd::Failed;
    QTest::newRow("nothing ever left") << qint64(500000) << qint64(-1) << PrinterLink::WriteEnd::Failed;
  }
  void endAtTheLimit() {
    QFETCH(qint64, left);
    QFETCH(qint64, sinceLastMs);
    QFETCH(PrinterLink::WriteEnd, end);
    QCOMPARE(BluetoothPrinterLink::endAtLimit(left, sinceLastMs), end);
  }

  // The print screen: "may still be printing" in place of the failure; the next press asks, and
  // only "طباعة مرة أخرى" sends the job again. A print that came out ends the question.
  void mayStillBePrintingAsksBeforeSendingAgain() {
    longprints::SaleScreen s;
    QVERIFY(testutil::waitUntil([&] { return s.screen && !s.screen->loading(); }));
    s.printer.writeEnds = {PrinterLink::WriteEnd::StillSending};
    QCOMPARE(s.print(), longprints::kMayStillPrint);
    QCOMPARE(s.printer.jobs.size(), 1);

    testutil::clearToasts();
    testutil::click(s.screen->printButton());
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(testutil::waitUntil([&] { return testutil::visibleConfirm() == nullptr; }));
    QCOMPARE(s.printer.jobs.size(), 1);  // nothing sent
    QVERIFY(s.screen->printButton()->isEnabled());

    testutil::click(s.screen->printButton());
    QVERIFY(testutil::answerConfirm(QStringLiteral("طباعة مرة أخرى")));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(QStringLiteral("🟢 تمت الطباعة")); }));
    QCOMPARE(s.printer.jobs.size(), 2);

    // Printed: the next press sends at once.
    QCOMPARE(s.print(), QStringLiteral("🟢 تمت الطباعة"));
    QCOMPARE(testutil::visibleConfirm(), nullptr);
    QCOMPARE(s.printer.jobs.size(), 3);
  }

  void silentPrintThatMayStillPrint() {
    TestServer server;
    testutil::resetApp(&server);
    FakePrinterLink link;
    link.writeEnds = {PrinterLink::WriteEnd::StillSending};
    Preferences::instance().setText(printkeys::kPrinterMac, QStringLiteral("AA:BB"));
    QString failure;
    bool done = false;
    [](QString& failure, bool& done) -> QCoro::Task<> {
      try {
        co_await SilentPosPrinter::printInvoice(longprints::pngOf(QImage(58, 40, QImage::Format_RGB32)), nullptr, {});
      } catch (const PrintFailure& e) {
        failure = e.message();
      }
      done = true;
    }(failure, done);
    QVERIFY(testutil::waitUntil([&] { return done; }));
    QCOMPARE(failure, printmsg::kMayStillPrint);
  }

  // A picture larger than Qt's limit is still read, and the limit is the same after the read.
  void decodeLeavesTheProcessLimit() {
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    QImage image(800, 600, QImage::Format_RGB32);  // about 1.8 MB
    image.fill(Qt::black);
    const QImage decoded = EscPosRaster::decode(longprints::pngOf(image));
    const int after = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(before);
    QCOMPARE(decoded.size(), QSize(800, 600));
    QCOMPARE(after, 1);
  }

  void absurdPicturesAreRefusedUndecoded_data() {
    QTest::addColumn<QSize>("declared");
    QTest::newRow("30000 x 30000") << QSize(30000, 30000);
    QTest::newRow("580 x 900 000") << QSize(580, 900000);
  }
  void absurdPicturesAreRefusedUndecoded() {
    QFETCH(QSize, declared);
    const QByteArray png = longprints::pngDeclaring(declared);
    QBuffer buffer;
    buffer.setData(png);
    QCOMPARE(QImageReader(&buffer).size(), declared);  // the header reads as sound
    const int before = QImageReader::allocationLimit();
    try {
      EscPosRaster::fromPng(png, 384);
      QFAIL("no failure");
    } catch (const PrintFailure& e) {
      QCOMPARE(e.message(), printmsg::kDecodeFailed);
    }
    QCOMPARE(QImageReader::allocationLimit(), before);
  }
};

KESTROVA_TEST(LongPrintsTest)
#include "test_long_prints.moc"
