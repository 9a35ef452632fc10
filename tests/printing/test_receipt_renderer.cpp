#include "printing_test_util.h"
#include "services/receipt_renderer.h"
#include "support/test_main.h"

#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace {
// Horizontal extent of the dark pixels in rows [top, bottom).
QPair<int, int> inkSpan(const QImage& image, int top, int bottom) {
  int left = image.width(), right = -1;
  for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

int darkRows(const QImage& image, int top, int bottom) {
  int rows = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// What a rendered line shows, read from left to right off its glyphs: Latin letters, digits and
// signs as themselves, each stretch of other glyphs (Arabic words) as one "*". Spaces and the
// invisible isolate marks are left out.
QString visualOrder(const ReceiptLine& line) {
  static const QString known = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-:()|=.,×•");
  struct Glyph {
    double x;
    QChar c;
  };
  QList<Glyph> glyphs;
  for (const QGlyphRun& run : ReceiptRenderer::glyphRuns(line, QStringLiteral("Tajawal"))) {
    const QRawFont font = run.rawFont();
    QHash<quint32, QChar> byGlyph;
    for (QChar c : known) {
      const QList<quint32> ids = font.glyphIndexesForString(QString(c));
      if (!ids.isEmpty() && ids.first() != 0) byGlyph.insert(ids.first(), c);
    }
    const QList<quint32> ignored = font.glyphIndexesForString(QStringLiteral(" "));
    const QList<quint32> ids = run.glyphIndexes();
    const QList<QPointF> at = run.positions();
    for (int i = 0; i < ids.size(); ++i) {
      if (ids[i] == 0 || ignored.contains(ids[i])) continue;
      glyphs.append({at[i].x(), byGlyph.value(ids[i], QLatin1Char('*'))});
    }
  }
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
  QString out;
  for (const Glyph& g : glyphs)
    if (!(g.c == QLatin1Char('*') && out.endsWith(QLatin1Char('*')))) out += g.c;
  return out;
}

const QString kLong = QStringLiteral(
    "منتج بعنوان طويل جداً يتجاوز عرض السطر المتاح على الورق الحراري ولذلك ينتقل إلى سطر ثانٍ ثم ثالث");
}  // namespace

class ReceiptRendererTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void singleLineHeight() {
    ReceiptDocument doc(ReceiptStyle::silentSale());
    doc.add(QStringLiteral("فاتورة"));
    const double h = ReceiptRenderer::lineHeight(doc.lines().first(), doc.style().fontFamily);
    QVERIFY(h >= 28 && h < 80);
    const QImage image = ReceiptRenderer::render(doc);
    QCOMPARE(image.width(), 580);
    QCOMPARE(image.height(), int(std::floor(30 + h + 6 + 40)));
    // The PNG carries the same picture.
    QImage decoded;
    QVERIFY(decoded.loadFromData(ReceiptRenderer::renderPng(doc)));
    QCOMPARE(decoded.size(), image.size());
  }

  void longLineWrapsAndPushesNextLineDown() {
    ReceiptDocument shortDoc, longDoc;
    shortDoc.add(QStringLiteral("قصير"));
    shortDoc.add(QStringLiteral("التالي"));
    longDoc.add(kLong);
    longDoc.add(QStringLiteral("التالي"));
    const double hShort = ReceiptRenderer::lineHeight(shortDoc.lines()[0], QStringLiteral("Tajawal"));
    const double hLong = ReceiptRenderer::lineHeight(longDoc.lines()[0], QStringLiteral("Tajawal"));
    QVERIFY2(hLong > 1.8 * hShort, qPrintable(QStringLiteral("%1 vs %2").arg(hLong).arg(hShort)));
    const QList<double> tops = ReceiptRenderer::lineTops(longDoc);
    QCOMPARE(tops[1], 30 + hLong + 6);
    const QImage a = ReceiptRenderer::render(shortDoc);
    const QImage b = ReceiptRenderer::render(longDoc);
    QVERIFY(std::abs((b.height() - a.height()) - (hLong - hShort)) <= 1.0);
    // Nothing is cut off: the wrapped text stays inside the 540 px column.
    const auto span = inkSpan(b, 30, int(tops[1]));
    QVERIFY(span.first >= 20 && span.second < 560);
  }

  void alignment_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("side");  // -1 left, 0 centre, 1 right
    QTest::newRow("right") << "right" << 1;
    QTest::newRow("center") << "center" << 0;
    QTest::newRow("left") << "left" << -1;
    QTest::newRow("unknown aligns right") << "justify" << 1;
    QTest::newRow("none aligns right") << "" << 1;
  }

  void alignment() {
    QFETCH(QString, key);
    QFETCH(int, side);
    ReceiptDocument doc(ReceiptStyle::saleScreen(QStringLiteral("Tajawal"), receiptAlignFromKey(key)));
    doc.add(QStringLiteral("2 × 150 = 300"));
    const QImage image = ReceiptRenderer::render(doc);
    const auto span = inkSpan(image, 30, image.height());
    QVERIFY(span.second > span.first);
    const int leftGap = span.first - 20, rightGap = 560 - 1 - span.second;
    if (side < 0) QVERIFY2(leftGap <= 4, qPrintable(QString::number(leftGap)));
    if (side > 0) QVERIFY2(rightGap <= 4, qPrintable(QString::number(rightGap)));
    if (side == 0) QVERIFY2(std::abs(leftGap - rightGap) <= 4, qPrintable(QStringLiteral("%1/%2").arg(leftGap).arg(rightGap)));
  }

  // A line that holds Arabic reads from the right whatever its first letter, values keeping their
  // own order: it starts at the right with its label and ends with the value on the left; a line
  // without Arabic reads from the left. Checked on the glyphs as laid out for painting, read from
  // left to right.
  void linesReadInTheirOwnDirection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("seen");
    QTest::newRow("invoice number") << "رقم الفاتورة: INV-00002" << "INV-00002:*";
    QTest::newRow("title with a code") << "فاتورة POS" << "POS*";
    QTest::newRow("order number") << "رقم الطلب: ORD-1027" << "ORD-1027:*";
    QTest::newRow("status in Latin") << "الحالة: shipped" << "shipped:*";
    QTest::newRow("statement invoice") << "فاتورة: PUR0051" << "PUR0051:*";
    QTest::newRow("spaced phone") << "الهاتف: +964 750 123 4567" << "+9647501234567:*";
    QTest::newRow("date") << "التاريخ: 2026-12-15" << "2026-12-15:*";
    QTest::newRow("bullet at the start") << "• تحصيل: 500 | متبقي: 200" << "200:*|500:*•";
    QTest::newRow("digits only, left to right") << "2 × 150 = 300" << "2×150=300";
    QTest::newRow("Latin first, then Arabic: from the right") << "Store 12 فرع" << "*Store12";
    QTest::newRow("Latin only, left to right") << "Store 12 (Main)" << "Store12(Main)";
  }
  void linesReadInTheirOwnDirection() {
    QFETCH(QString, text);
    QFETCH(QString, seen);
    ReceiptDocument doc(ReceiptStyle::silentSale());
    doc.add(text);
    QCOMPARE(visualOrder(doc.lines().first()), seen);
    // The text kept in the document is the text given.
    QCOMPARE(doc.lines().first().text, text);
  }

  void fontFamilyAppliesToEveryLine() {
    // The same lines in two families differ line by line; the family is the document's.
    const auto doc = [](const QString& family) {
      ReceiptDocument d(ReceiptStyle::saleScreen(family, ReceiptAlign::Left));
      d.add(QStringLiteral("Store 123"), true, 32, ReceiptAlign::Center);
      d.add(QStringLiteral("Total 456"));
      return d;
    };
    const ReceiptDocument tajawal = doc(QStringLiteral("Tajawal"));
    const ReceiptDocument roboto = doc(QStringLiteral("Roboto"));
    QCOMPARE(roboto.style().fontFamily, QStringLiteral("Roboto"));
    const QImage a = ReceiptRenderer::render(tajawal);
    const QImage b = ReceiptRenderer::render(roboto);
    const QList<double> ta = ReceiptRenderer::lineTops(tajawal);
    const QList<double> tb = ReceiptRenderer::lineTops(roboto);
    for (int i = 0; i < 2; ++i) {
      const QImage la = a.copy(0, int(ta[i]), 580, 30);
      const QImage lb = b.copy(0, int(tb[i]), 580, 30);
      QVERIFY2(la != lb, qPrintable(QStringLiteral("line %1 looks the same in both families").arg(i)));
    }
  }

  void longDocumentStaysWhiteBelowThePage() {
    // A page of 200 px with lines running far below it: text, not a black block.
    ReceiptStyle style = ReceiptStyle::silentSale();
    style.pageHeight = 200;
    ReceiptDocument doc(style);
    for (int i = 0; i < 12; ++i) doc.add(QStringLiteral("سطر رقم %1").arg(i));
    const QImage image = ReceiptRenderer::render(doc);
    QVERIFY(image.height() > 400);
    // The margin under the last line is white, and most of the page below 200 px is white too.
    QCOMPARE(darkRows(image, image.height() - 35, image.height()), 0);
    int dark = 0;
    for (int y = 200; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY(dark < (image.height() - 200) * image.width() / 10);
    QVERIFY(!image.hasAlphaChannel() || image.pixelColor(5, image.height() - 1).alpha() == 255);
  }

  // Drawn on a worker, the picture is the one drawn here, and its PNG holds the same pixels.
  void renderOffThreadMatchesRender() {
    ReceiptDocument doc(ReceiptStyle::saleScreen(QStringLiteral("Cairo"), ReceiptAlign::Center));
    doc.add(QStringLiteral("متجر الندى"), true, 32);
    doc.add(kLong);
    doc.add(QStringLiteral("الإجمالي: 325.50"), false, 28, ReceiptAlign::Left);
    const QImage here = ReceiptRenderer::render(doc);
    const RenderedReceipt there = QCoro::waitFor(ReceiptRenderer::renderOffThread(doc, true));
    QVERIFY(there.image == here);
    QImage decoded;
    QVERIFY(decoded.loadFromData(there.png, "PNG"));
    QVERIFY(decoded.convertToFormat(QImage::Format_ARGB32) == here.convertToFormat(QImage::Format_ARGB32));
    QVERIFY(QCoro::waitFor(ReceiptRenderer::renderOffThread(doc, false)).png.isEmpty());
  }

  void documentsCompareAsData() {
    ReceiptDocument a, b;
    a.add(QStringLiteral("x"), true, 22, ReceiptAlign::Center);
    b.draw(b.txt(QStringLiteral("x"), true, 22, ReceiptAlign::Center));
    QVERIFY(a == b);
    b.add(QStringLiteral("y"));
    QVERIFY(!(a == b));
    QCOMPARE(b.lines().last(), (ReceiptLine{QStringLiteral("y"), 28, false, ReceiptAlign::Right, 6}));
  }
};

KESTROVA_TEST(ReceiptRendererTest)
#include "test_receipt_renderer.moc"
