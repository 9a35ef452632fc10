// The picker's re-encoding of a picked file: what reaches the server, pixel by pixel.

#include "platform/image_picker.h"
#include "support/test_main.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

// QtTest runs each private slot as its own test, so the cases share no state and write their
// picture into a fresh temporary directory.
class ImagePickerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A logo on a transparent background: the background becomes white (not black), the opaque
  // mark keeps its colour and a half-transparent one is blended with white.
  void transparentPickIsLaidOnWhite() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A 40 by 20 picture with the red mark in columns 10 to 19 and the blue one in 25 to 34, over
    // the full height. The remaining columns stay fully transparent.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 10; ++x) {
        logo.setPixelColor(x + 10, y, QColor(200, 0, 0));         // opaque red
        logo.setPixelColor(x + 25, y, QColor(0, 0, 255, 128));    // half-transparent blue
      }
    const QString source = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(logo.save(source, "PNG"));

    const std::optional<QString> picked = QtImagePicker::reencode(source, 95);
    QVERIFY(picked.has_value());
    QImageReader reader(*picked);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage sent = reader.read();
    QCOMPARE(sent.size(), logo.size());
    // JPEG is lossy even at quality 95, so a channel may be off by up to 12 without failing.
    const auto near = [](QColor got, QColor want) {
      return std::abs(got.red() - want.red()) <= 12 && std::abs(got.green() - want.green()) <= 12 &&
             std::abs(got.blue() - want.blue()) <= 12;
    };
    // The three points lie left of the red mark and right of the blue one, where nothing was
    // drawn.
    for (const QPoint p : {QPoint(2, 2), QPoint(5, 10), QPoint(37, 17)})
      QVERIFY2(near(sent.pixelColor(p), Qt::white), qPrintable(sent.pixelColor(p).name()));
    QVERIFY2(near(sent.pixelColor(15, 10), QColor(200, 0, 0)), qPrintable(sent.pixelColor(15, 10).name()));
    // Alpha 128 of 255 is about half: red and green come from white alone, 255 * 127 / 255 = 127,
    // while blue is 255 in both layers and stays 255.
    QVERIFY2(near(sent.pixelColor(30, 10), QColor(127, 127, 255)), qPrintable(sent.pixelColor(30, 10).name()));
  }

  void opaquePickKeepsItsPixels() {
    QTemporaryDir dir;
    QImage photo(16, 16, QImage::Format_RGB32);
    photo.fill(QColor(10, 120, 60));
    const QString source = dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(photo.save(source, "PNG"));
    const std::optional<QString> picked = QtImagePicker::reencode(source, 95);
    QVERIFY(picked.has_value());
    const QImage sent(*picked);
    // One flat colour leaves no edges to smear, so a tighter limit of 8 is enough at the centre.
    const QColor c = sent.pixelColor(8, 8);
    QVERIFY2(std::abs(c.red() - 10) <= 8 && std::abs(c.green() - 120) <= 8 && std::abs(c.blue() - 60) <= 8,
             qPrintable(c.name()));
  }
};

KESTROVA_TEST(ImagePickerTest)
#include "image_picker_tests.moc"
