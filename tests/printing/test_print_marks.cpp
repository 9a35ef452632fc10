// What is printed is what was drawn: every line of every kind of document keeps its separate
// marks (each glyph's strokes, dots and signs) and the holes inside them when the page goes to the
// printer at 384 dots as at 576, and a long document drawn in bands prints byte for byte as the
// one page would.

#include "services/escpos_raster.h"
#include "services/receipt_renderer.h"
#include "support/test_main.h"

#include <QImage>
#include <vector>

namespace {
// Black and white pixels of a page or a print, one byte each.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<uchar> black;
  bool at(int x, int y) const { return black[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// The page as the printer's threshold sees it.
Ink inkOfPage(const QImage& page) {
  const QImage argb = page.convertToFormat(QImage::Format_ARGB32);
  Ink ink{argb.width(), argb.height(), {}};
  ink.black.resize(size_t(ink.width) * size_t(ink.height));
  for (int y = 0; y < ink.height; ++y) {
    const auto* px = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < ink.width; ++x)
      ink.black[size_t(y) * size_t(ink.width) + size_t(x)] = 0.3 * qRed(px[x]) + 0.59 * qGreen(px[x]) + 0.11 * qBlue(px[x]) < 139.5;
  }
  return ink;
}

// The dots of a job of one raster image.
Ink inkOfJob(const QByteArray& job) {
  const int rowBytes = uchar(job[4]) + 256 * uchar(job[5]);
  const int rows = uchar(job[6]) + 256 * uchar(job[7]);
  Ink ink{rowBytes * 8, rows, {}};
  ink.black.resize(size_t(ink.width) * size_t(rows));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < ink.width; ++x)
      ink.black[size_t(y) * size_t(ink.width) + size_t(x)] = (uchar(job[8 + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
  return ink;
}

// Separate marks (black pixels touching, diagonals included, as printed dots do) and the holes
// inside them (white enclosed, side by side only).
struct Marks {
  int marks = 0;
  int holes = 0;
  bool operator==(const Marks&) const = default;
};

Marks marksOf(const Ink& ink) {
  Marks out;
  std::vector<char> seen(ink.black.size(), 0);
  std::vector<int> stack;
  for (int start = 0; start < int(ink.black.size()); ++start) {
    if (seen[size_t(start)]) continue;
    const bool black = ink.black[size_t(start)] != 0;
    bool edge = false;
    seen[size_t(start)] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % ink.width, y = at / ink.width;
      if (x == 0 || y == 0 || x == ink.width - 1 || y == ink.height - 1) edge = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!black && dx != 0 && dy != 0)) continue;
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= ink.width || ny >= ink.height) continue;
          const int next = ny * ink.width + nx;
          if (seen[size_t(next)] || (ink.black[size_t(next)] != 0) != black) continue;
          seen[size_t(next)] = 1;
          stack.push_back(next);
        }
    }
    if (black) ++out.marks;
    else if (!edge) ++out.holes;
  }
  return out;
}

QString shown(const Marks& m) { return QStringLiteral("%1 marks, %2 holes").arg(m.marks).arg(m.holes); }
}  // namespace

class PrintMarksTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The lines of the receipts, slips and statements, at their sizes and weights.
  void everyLineKeepsItsMarks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    const auto row = [](const char* name, const char* text, double size, bool bold = false) {
      QTest::newRow(name) << QString::fromUtf8(text) << size << bold;
    };
    row("quantity line", "4 × 125 = 500", 22);
    row("decimal quantity line", "2.5 × 1500.5 = 3751.25", 22);
    row("Arabic-Indic digits", "٤ × ١٢٥ = ٥٠٠ ٠١٢٣٤٥٦٧٨٩", 22);
    row("percent", "خصم 50% = 250.5", 24);
    row("separator", "------------------------------", 22);
    row("order slip separator", "-------------------------------", 24);
    row("store name", "متجر الندى للمواد الغذائية", 32, true);
    row("title", "فاتورة POS", 30, true);
    row("item name", "Nova نوفا 200g (3 علب)", 28, true);
    row("invoice number", "رقم: INV-00118", 28);
    row("total", "الإجمالي: 1500.5", 28, true);
    row("order line", "الشحن: 500.0", 26);
    row("statement totals", "الإجمالي: 100 | مدفوع: 40 | متبقي: 60", 24);
    row("today's collection", "⚡ تحصيل: 40 | متبقي: 60", 25, true);
    row("collection", "• تحصيل: 5 | متبقي: 55", 23);
    row("type and date", "النوع: نقد | التاريخ: 2024-05-09", 22);
    row("note", "ملاحظة: دفعة عربون ١٢٣", 22);
    row("thanks", "شكراً لثقتكم", 26, true);
  }
  void everyLineKeepsItsMarks() {
    QFETCH(QString, text);
    QFETCH(double, size);
    QFETCH(bool, bold);
    // Each family, each side, and gaps that move the line against the printer's rows.
    const std::pair<ReceiptAlign, double> placings[] = {{ReceiptAlign::Right, 6}, {ReceiptAlign::Center, 13}, {ReceiptAlign::Left, 27}};
    for (const char* family : {"Tajawal", "Cairo", "Roboto"}) {
      for (const auto& [align, gap] : placings) {
        ReceiptDocument doc(ReceiptStyle::saleScreen(QString::fromLatin1(family), align));
        doc.add(text, bold, size, std::nullopt, gap);
        const QImage page = ReceiptRenderer::render(doc);
        const Marks drawn = marksOf(inkOfPage(page));
        QVERIFY2(drawn.marks > 0, family);
        for (const int dots : {EscPosRaster::kDots58, EscPosRaster::kDots80}) {
          const Marks printed = marksOf(inkOfJob(EscPosRaster::fromImage(page, dots)));
          QVERIFY2(printed == drawn, qPrintable(QStringLiteral("%1, gap %2, at %3 dots: drawn %4, printed %5")
                                                    .arg(QLatin1String(family)).arg(gap).arg(dots)
                                                    .arg(shown(drawn), shown(printed))));
        }
      }
    }
  }

  // A long document drawn in bands is the page render() draws, row for row, and prints the same
  // bytes at both widths; its bands are one bit a pixel but where the logo's colours are.
  void bandsAreTheWholePage() {
    ReceiptDocument doc(ReceiptStyle::statementScreen(QStringLiteral("Tajawal"), ReceiptAlign::Right));
    QImage logo(60, 30, QImage::Format_ARGB32);
    logo.fill(QColor(0x71, 0x4B, 0x67));
    doc.setLogo(logo);
    for (int i = 1; i <= 120; ++i) {
      doc.add(QStringLiteral("فاتورة: INV%1").arg(i), true, 26, std::nullopt, 4);
      doc.add(QStringLiteral("الإجمالي: %1.5 | مدفوع: 40 | متبقي: 60").arg(i * 10), false, 24);
      doc.add(QStringLiteral("• تحصيل: 40 | متبقي: 60"), false, 23, std::nullopt, 10);
      doc.add(ReceiptDocument::kSeparator30, false, 22);
    }
    const QImage whole = ReceiptRenderer::render(doc);
    const PrintPicture bands = ReceiptRenderer::renderBands(doc, 1000);
    QVERIFY2(bands.bands().size() > 10, qPrintable(QString::number(bands.bands().size())));
    QCOMPARE(bands.size(), whole.size());
    int top = 0;
    for (const QImage& band : bands.bands()) {
      QCOMPARE(band.format(), top == 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Mono);
      QVERIFY2(band.convertToFormat(QImage::Format_ARGB32) ==
                   whole.copy(0, top, whole.width(), band.height()).convertToFormat(QImage::Format_ARGB32),
               qPrintable(QStringLiteral("the band at row %1").arg(top)));
      top += band.height();
    }
    for (const int dots : {EscPosRaster::kDots58, EscPosRaster::kDots80})
      QVERIFY(EscPosRaster::fromPicture(bands, dots) == EscPosRaster::fromImageInParts(whole, dots));
  }
};

KESTROVA_TEST(PrintMarksTest)
#include "test_print_marks.moc"
