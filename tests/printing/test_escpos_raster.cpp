/*
 * Pins the raster print job byte by byte: an 8-byte header, rows packed eight dots to a byte, and
 * one closing 0x0A. Synthetic images are painted, converted through fromPng or fromImage and
 * compared with values worked out by hand, with scaledHeight and bytesPerRow giving the expected
 * sizes. A picture with too many rows for the header is refused by fromImage and split by
 * fromImageInParts. A committed receipt picture and its stored jobs then check the whole
 * conversion at both paper widths.
 */
#include "printing_test_util.h"
#include "services/escpos_raster.h"
#include "services/invoice_image_builder.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <climits>
#include <QFile>

using testutil::pngBytes;

class EscPosRasterTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Brightness is 0.3 R + 0.59 G + 0.11 B, rounded, and 140 or more stays white. Pure green gives
  // 150.45 and is white; pure red gives 76.5 and pure blue 28.05, both dots. Alpha plays no part,
  // so transparent black still prints.
  void pixelThreshold_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("expected");
    QTest::newRow("white") << QColor(255, 255, 255) << 0x00;
    QTest::newRow("black") << QColor(0, 0, 0) << 0xFF;
    QTest::newRow("grey 140 is white") << QColor(140, 140, 140) << 0x00;
    QTest::newRow("grey 139 is a dot") << QColor(139, 139, 139) << 0xFF;
    QTest::newRow("pure green is white") << QColor(0, 255, 0) << 0x00;
    QTest::newRow("pure red is a dot") << QColor(255, 0, 0) << 0xFF;
    QTest::newRow("pure blue is a dot") << QColor(0, 0, 255) << 0xFF;
    QTest::newRow("transparent black is a dot") << QColor(0, 0, 0, 0) << 0xFF;
    QTest::newRow("transparent white is white") << QColor(255, 255, 255, 0) << 0x00;
    // 0.3*140 + 0.59*139 + 0.11*140 = 139.41: rounds to 139, a dot.
    QTest::newRow("weighted 139.41 is a dot") << QColor(140, 139, 140) << 0xFF;
    // 0.3*140 + 0.59*140 + 0.11*135 = 139.45 rounds to 139; 0.3*141+0.59*139+0.11*140 = 139.71 to 140.
    QTest::newRow("weighted 139.45 is a dot") << QColor(140, 140, 135) << 0xFF;
    QTest::newRow("weighted 139.71 is white") << QColor(141, 139, 140) << 0x00;
  }

  void pixelThreshold() {
    QFETCH(QColor, colour);
    QFETCH(int, expected);
    // ARGB32 keeps the colour of a fully transparent pixel; a premultiplied format would turn
    // transparent white into zeros, and that row would come out black.
    QImage image(580, 20, QImage::Format_ARGB32);
    image.fill(colour);
    const QByteArray job = EscPosRaster::fromPng(pngBytes(image), 384);
    // Cuts off the 8 header bytes and the closing feed. 580 x 20 at 384 dots scales to 13 rows
    // (13.24), so all 48 * 13 = 624 bytes must equal the expected one.
    const QByteArray data = job.mid(8, job.size() - 9);
    QCOMPARE(data.size(), 48 * EscPosRaster::scaledHeight(580, 20, 384));
    QCOMPARE(data.count(char(expected)), data.size());
  }

  void headerAndTrailer_data() {
    QTest::addColumn<QString>("paperSize");
    QTest::addColumn<int>("xL");
    QTest::addColumn<int>("rows");
    QTest::newRow("58mm") << "58mm" << 0x30 << 662;  // 384 * 1000 / 580 = 662.07
    QTest::newRow("80mm") << "80mm" << 0x48 << 993;  // 576 * 1000 / 580 = 993.10
    // An empty size or a bare "80" falls back to 384 dots, the 58mm width. xL is the bytes per
    // row: 384 / 8 = 0x30, 576 / 8 = 0x48.
    QTest::newRow("none") << "" << 0x30 << 662;
    QTest::newRow("other text") << "80" << 0x30 << 662;
  }

  void headerAndTrailer() {
    QFETCH(QString, paperSize);
    QFETCH(int, xL);
    QFETCH(int, rows);
    QImage image(580, 1000, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const int dots = EscPosRaster::widthDotsFor(paperSize);
    const QByteArray job = EscPosRaster::fromPng(pngBytes(image), dots);
    // Both counts go low byte first; a row is under 256 bytes, so its high byte is zero. 662 rows
    // are 2 * 256 + 150, hence 0x96 then 0x02.
    const QByteArray header = QByteArray::fromHex("1d763000") + char(xL) + char(0) + char(rows % 256) + char(rows / 256);
    QCOMPARE(job.left(8).toHex(), header.toHex());
    QCOMPARE(job.size(), 8 + xL * rows + 1);
    QCOMPARE(job.back(), char(0x0A));
    if (paperSize == "58mm") {
      QCOMPARE(uchar(job[6]), uchar(0x96));
      QCOMPARE(uchar(job[7]), uchar(0x02));
    }
  }

  void nearestNeighbourAndBitOrder() {
    // Left half black, right half white: each row is 24 bytes of dots then 24 of none.
    QImage halves(2, 4, QImage::Format_ARGB32);
    halves.fill(Qt::white);
    for (int y = 0; y < 4; ++y) halves.setPixel(0, y, qRgb(0, 0, 0));
    const QByteArray job = EscPosRaster::fromImage(halves, 384);
    // One source pixel covers 192 dots, or 24 bytes, and the four rows grow to 4 * 384 / 2 = 768.
    QCOMPARE(EscPosRaster::scaledHeight(2, 4, 384), 768);
    const QByteArray row = job.mid(8, 48);
    QCOMPARE(row, QByteArray(24, char(0xFF)) + QByteArray(24, char(0x00)));

    // A single dark column at the far left of a 580-wide image sets only bit 7 of the first byte.
    QImage column(580, 10, QImage::Format_ARGB32);
    column.fill(Qt::white);
    for (int y = 0; y < 10; ++y) {
      column.setPixel(0, y, qRgb(0, 0, 0));
      column.setPixel(1, y, qRgb(0, 0, 0));
    }
    // Columns 0 and 1 are both dark. Sampled at dot centres, dot 0 reads column 0 (0.5 * 580 / 384
    // = 0.76) and dot 1 reads column 2 (2.27), which leaves 0x80; sampling at left edges would
    // read column 1 for dot 1 and give 0xC0.
    const QByteArray job2 = EscPosRaster::fromImage(column, 384);
    QCOMPARE(uchar(job2[8]), uchar(0x80));
    QCOMPARE(uchar(job2[9]), uchar(0x00));
  }

  void undecodableBytesFail() {
    try {
      EscPosRaster::fromPng(QByteArray("not a picture"), 384);
      QFAIL("no failure");
    } catch (const PrintFailure& e) {
      QCOMPARE(e.message(), printmsg::kDecodeFailed);
      QCOMPARE(e.text(), QStringLiteral("Exception: Decode image failed"));
    }
  }

  // The header counts rows in two bytes: a picture that needs more is refused, never wrapped.
  void rowLimit_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("rows");  // 0: refused
    // The ceiling is 65535 rows: 113 * 576 = 65088 fits, 114 * 576 = 65664 does not, and 512 * 384
    // / 3 = 65536 misses by one. 24577 * 576 modulo 65536 is 576, so a wrapped count would look
    // like a plausible short job.
    QTest::newRow("1 x 113 at 576 fits") << QSize(1, 113) << 576 << 65088;
    QTest::newRow("1 x 114 at 576 is too tall") << QSize(1, 114) << 576 << 0;
    QTest::newRow("3 x 512 at 384 is one row too many") << QSize(3, 512) << 384 << 0;
    QTest::newRow("1 x 24577 at 576") << QSize(1, 24577) << 576 << 0;
    // 384 / 20000 rounds to no rows, which is allowed. Since 0 already means refused, -1 marks
    // this case and the expected count becomes max(-1, 0) = 0: a header and a feed, 9 bytes.
    QTest::newRow("very wide rounds to no rows") << QSize(20000, 1) << 384 << -1;
  }

  void rowLimit() {
    QFETCH(QSize, size);
    QFETCH(int, dots);
    QFETCH(int, rows);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (rows == 0) {
      try {
        EscPosRaster::fromImage(image, dots);
        QFAIL("no failure");
      } catch (const PrintFailure& e) {
        QCOMPARE(e.message(), printmsg::kTooTall);
      }
      // The checks below convert again outside the try, where the refusal would escape the test.
      return;
    }
    const QByteArray job = EscPosRaster::fromImage(image, dots);
    const int expectedRows = std::max(rows, 0);
    QCOMPARE(uchar(job[6]) + 256 * uchar(job[7]), expectedRows);
    QCOMPARE(job.size(), 8 + EscPosRaster::bytesPerRow(dots) * expectedRows + 1);
    QCOMPARE(job.back(), char(0x0A));
  }

  // A document too tall for one raster image goes as consecutive images of at most kMaxRows rows:
  // the same bytes as one image would carry, with a header before each part.
  void tallDocumentInParts_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dots");
    QTest::addColumn<QList<int>>("parts");
    QTest::newRow("fits: one part, as fromImage") << QSize(1, 113) << 576 << QList<int>{65088};
    QTest::newRow("one row too many") << QSize(3, 512) << 384 << QList<int>{65535, 1};
    QTest::newRow("three parts") << QSize(2, 1000) << 384 << QList<int>{65535, 65535, 60930};
    // An empty list means refused: 100000 * 576 is 57.6 million rows, over 4 GB at 72 bytes each.
    QTest::newRow("absurd proportions are refused") << QSize(1, 100000) << 576 << QList<int>{};
  }
  void tallDocumentInParts() {
    QFETCH(QSize, size);
    QFETCH(int, dots);
    QFETCH(QList<int>, parts);
    // Stripes, so a part that started on the wrong row would show.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, (y / 7) % 2 ? 0xFF000000u : 0xFFFFFFFFu);
    if (parts.isEmpty()) {
      QVERIFY_THROWS_EXCEPTION(PrintFailure, EscPosRaster::fromImageInParts(image, dots));
      return;
    }
    const QByteArray job = EscPosRaster::fromImageInParts(image, dots);
    const int rowBytes = EscPosRaster::bytesPerRow(dots);
    QByteArray rows;  // the raster rows without the headers
    qsizetype at = 0;
    for (int h : parts) {
      // The length is passed because the fourth byte is NUL, where a plain C string would end.
      QCOMPARE(job.mid(at, 4), QByteArray("\x1D\x76\x30\x00", 4));
      QCOMPARE(uchar(job[at + 4]) + 256 * uchar(job[at + 5]), rowBytes);
      QCOMPARE(uchar(job[at + 6]) + 256 * uchar(job[at + 7]), h);
      rows += job.mid(at + 8, qsizetype(h) * rowBytes);
      at += 8 + qsizetype(h) * rowBytes;
    }
    QCOMPARE(job.size(), at + 1);
    QCOMPARE(job.back(), char(0x0A));
    // Row by row what one image of the whole height would hold.
    const int height = EscPosRaster::scaledHeight(size.width(), size.height(), dots);
    QCOMPARE(rows.size(), qsizetype(height) * rowBytes);
    for (int y = 0; y < height; y += 997) {
      // Each printed row takes the source row under its centre. In the three-part case row 1994
      // maps to 1994.5 * 1000 / 192000 = 10.39, so source row 10, whose stripe (10 / 7 = 1) is
      // black.
      const int sy = std::min(size.height() - 1, int((y + 0.5) * size.height() / height));
      const char expected = (sy / 7) % 2 ? char(0xFF) : char(0x00);
      QCOMPARE(rows.at(qsizetype(y) * rowBytes), expected);
    }
    if (parts.size() == 1) QCOMPARE(job, EscPosRaster::fromImage(image, dots));
  }

  void scaledHeightSaturates() {
    // 10,000,000 * 576 is 5.76 billion, more than an int holds, so the result stops at INT_MAX
    // instead of wrapping.
    QCOMPARE(EscPosRaster::scaledHeight(1, 10'000'000, 576), INT_MAX);
    QCOMPARE(EscPosRaster::scaledHeight(580, 1000, 384), 662);
  }

  // The print paths convert from the rendered picture on a worker; the job is the one its PNG
  // (at the faster compression) gives, and the one the golden file holds.
  void jobFromPictureMatchesJobFromPng() {
    QFile png(printtest::fixturePath("receipt_small.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    QImage picture;
    QVERIFY(picture.loadFromData(bytes, "PNG"));
    QFile golden(printtest::fixturePath("receipt_small_576.bin"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    // A RenderedReceipt can be made from the picture or from its PNG bytes, and both must end in
    // the same job. waitFor runs the coroutine to its end before the comparison.
    QVERIFY(QCoro::waitFor(EscPosRaster::convertOffThread(RenderedReceipt(picture), 576)) == expected);
    QVERIFY(QCoro::waitFor(EscPosRaster::convertOffThread(RenderedReceipt(bytes), 576)) == expected);
    QVERIFY(EscPosRaster::fromPng(ReceiptRenderer::encodePng(picture), 576) == expected);
  }

  // The job of a fixed receipt picture, byte for byte (the picture is committed, so fonts do not
  // enter into it).
  void goldenJob_data() {
    QTest::addColumn<int>("dots");
    QTest::addColumn<QString>("golden");
    QTest::newRow("384") << 384 << "receipt_small_384.bin";
    QTest::newRow("576") << 576 << "receipt_small_576.bin";
  }

  void goldenJob() {
    QFETCH(int, dots);
    QFETCH(QString, golden);
    QFile png(printtest::fixturePath("receipt_small.png"));
    QVERIFY2(png.open(QIODevice::ReadOnly), qPrintable(png.fileName()));
    QFile expected(printtest::fixturePath(golden));
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.fileName()));
    const QByteArray job = EscPosRaster::fromPng(png.readAll(), dots);
    // Sizes come first, so a differing row count fails with two numbers; the byte comparison only
    // says yes or no.
    QCOMPARE(job.size(), expected.size());
    QVERIFY(job == expected.readAll());
  }
};

KESTROVA_TEST(EscPosRasterTest)
#include "test_escpos_raster.moc"
