// Mixed-direction text as a reader sees it: where the ink of each piece lands, and the order of
// the characters as a painter is told to draw them, through a label and through a receipt.

#include "services/receipt_renderer.h"
#include "ui/bidi_text.h"
#include "ui/elided_label.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QPaintEngine>
#include <QTextLayout>
#include <algorithm>

namespace {

QFont crispFont() {
  QFont f = TextStyle::font(22, 500);
  f.setStyleStrategy(QFont::NoAntialias);  // every inked pixel has exactly its piece's colour
  return f;
}

QColor pieceColour(int k) { return QColor::fromHsv((k * 47) % 360, 255, 190); }

// Where each index of `text` went in `shown` (which only adds direction marks).
QList<int> positionsIn(const QString& text, const QString& shown) {
  QList<int> at;
  int j = 0;
  for (int i = 0; i < text.size(); ++i) {
    while (j < shown.size() && shown.at(j) != text.at(i)) ++j;
    at << j++;
  }
  return at;
}

// The mean x of the ink of each piece of `text`, laid out as `shown` (the text with direction
// marks added) in a line of the direction given.
QList<double> inkCentres(const QString& text, const QString& shown, const QStringList& pieces,
                         Qt::LayoutDirection direction = Qt::RightToLeft) {
  const QList<int> at = positionsIn(text, shown);
  QList<QTextLayout::FormatRange> ranges;
  for (int k = 0; k < pieces.size(); ++k) {
    const int from = int(text.indexOf(pieces[k]));
    if (from < 0) return {};
    QTextLayout::FormatRange range;
    range.start = at[from];
    range.length = at[from + pieces[k].size() - 1] - at[from] + 1;
    range.format.setForeground(pieceColour(k));
    ranges << range;
  }
  QTextLayout layout(shown, crispFont());
  QTextOption option;
  option.setTextDirection(direction);
  layout.setTextOption(option);
  layout.setFormats(ranges);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(900);
  layout.endLayout();
  QImage image(920, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    layout.draw(&p, QPointF(10, 10));
  }
  QList<double> centres;
  for (int k = 0; k < pieces.size(); ++k) {
    const QRgb want = pieceColour(k).rgb();
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == want) {
          sum += x;
          ++count;
        }
    centres << (count ? sum / count : -1);
  }
  return centres;
}

// A page that keeps the text drawn on it: each piece with where it starts and which way it runs.
class TextRecorder final : public QPaintDevice {
 public:
  struct Piece {
    QPointF at;  // start of the baseline
    qreal width = 0;
    QString text;
    bool rightToLeft = false;
  };

  QPaintEngine* paintEngine() const override { return &m_engine; }
  const QList<Piece>& pieces() const { return m_pieces; }

  // The characters left to right as they stand on the page, a line of text per line; the
  // characters of a right-to-left piece mirrored as it draws them ("(" shows as ")"), direction
  // marks left out.
  QString seen() const {
    QList<Piece> pieces = m_pieces;
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
      return std::abs(a.at.y() - b.at.y()) > 1 ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0 && std::abs(pieces[i].at.y() - pieces[i - 1].at.y()) > 1) out += QLatin1Char('\n');
      QList<char32_t> shown;
      for (char32_t c : pieces[i].text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format) continue;
        if (pieces[i].rightToLeft)
          shown.prepend(QChar::mirroredChar(c));
        else
          shown.append(c);
      }
      out += QString::fromUcs4(shown.constData(), shown.size());
    }
    return out;
  }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
      case PdmHeight:
        return 4000;
      case PdmWidthMM:
      case PdmHeightMM:
        return 1058;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;  // as an image
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  class Engine final : public QPaintEngine {
   public:
    explicit Engine(QList<Piece>* pieces) : QPaintEngine(AllFeatures), m_pieces(pieces) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      m_pieces->append({m_transform.map(p), item.width(), item.text(), bool(item.renderFlags() & QTextItem::RightToLeft)});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    Type type() const override { return User; }

   private:
    QList<Piece>* m_pieces;
    QTransform m_transform;
  };

  QList<Piece> m_pieces;
  mutable Engine m_engine{&m_pieces};
};

// `marked` with ⟪ ⟫ made into the isolates they stand for.
QString isolatedAt(const QString& marked) {
  QString out = marked;
  out.replace(QChar(0x27EA), QChar(0x2066));
  out.replace(QChar(0x27EB), QChar(0x2069));
  return out;
}

// What the plain bidirectional algorithm shows of `text` on one line of the direction given.
QString plainlySeen(const QString& text, const QFont& font, Qt::LayoutDirection direction, double width = 3000) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  TextRecorder page;
  QPainter p(&page);
  layout.draw(&p, QPointF());
  p.end();
  return page.seen();
}

QString shownMarks(QString text) {
  text.replace(QChar(0x2066), QChar(0x27EA));
  text.replace(QChar(0x2069), QChar(0x27EB));
  return text;
}

QImage painted(QWidget* w) {
  QImage image(w->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The columns between the first and the last inked pixel (not white).
std::pair<int, int> inkColumns(const QImage& image) {
  int first = image.width(), last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != QColor(Qt::white).rgb()) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

}  // namespace

class BidiTextTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Pieces listed left to right as the line must show them.
  void runsKeepTheirOrder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("leftToRight");
    QTest::newRow("phone alone") << "+964 770 123 4567" << QStringList{"+", "964", "770", "123", "4567"};
    QTest::newRow("phone after a label") << "الهاتف: +964 770 123 4567"
                                          << QStringList{"+", "964", "770", "123", "4567", "الهاتف"};
    QTest::newRow("poster phone") << "0770 123 4567" << QStringList{"0770", "123", "4567"};
    QTest::newRow("Latin name first") << "Stripe • بطاقة" << QStringList{"بطاقة", "•", "Stripe"};
    QTest::newRow("Latin customer name") << "الزبون: Ahmed Ali" << QStringList{"Ahmed", "Ali", "الزبون"};
    QTest::newRow("amount and currency") << "4,500.00 د.ع" << QStringList{"د.ع", "4,", "500", ".00"};
    QTest::newRow("amount glued to its sign") << "4496.50ر.س" << QStringList{"ر.س", "4496", ".50"};
    QTest::newRow("invoice number") << "فاتورة #INV-12" << QStringList{"#", "INV", "-12", "فاتورة"};
    QTest::newRow("number and date") << "الفاتورة #1024 بتاريخ 2026-12-15"
                                     << QStringList{"2026", "-12", "-15", "بتاريخ", "#", "1024", "الفاتورة"};
    QTest::newRow("date and time") << "2026-12-15 10:30" << QStringList{"2026-12-15", "10:30"};
    QTest::newRow("sixty plus days") << "60+ يوم" << QStringList{"يوم", "60", "+"};
    QTest::newRow("percent") << "خصم 15% على الطلب" << QStringList{"الطلب", "15", "%", "خصم"};
    QTest::newRow("code in brackets") << "الطلب (INV-12)" << QStringList{"(", "INV", "-12", ")", "الطلب"};
    QTest::newRow("saved path") << "تم حفظ الملصق في /tmp/kestrova/poster_12.png"
                                << QStringList{"/tmp", "/kestrova", "_12", ".png", "الملصق", "تم"};
    QTest::newRow("JSON hint") << "مثال: {\"token\":\"...\"}" << QStringList{"{", "token", "...", "}", "مثال"};
    QTest::newRow("Latin word before a colon") << "Stripe: بطاقة" << QStringList{"بطاقة", ":", "Stripe"};
    QTest::newRow("two values apart") << "3 × 4,500.00" << QStringList{"4,500", "×", "3"};
  }
  void runsKeepTheirOrder() {
    QFETCH(QString, text);
    QFETCH(QStringList, leftToRight);
    const QList<double> x = inkCentres(text, bidiLine(text), leftToRight);
    QCOMPARE(x.size(), leftToRight.size());
    for (int k = 0; k < x.size(); ++k) QVERIFY2(x[k] >= 0, qPrintable(leftToRight[k] + " left no ink"));
    for (int k = 0; k + 1 < x.size(); ++k)
      QVERIFY2(x[k] < x[k + 1], qPrintable(QStringLiteral("\"%1\" (x %2) is not left of \"%3\" (x %4) in %5")
                                               .arg(leftToRight[k]).arg(x[k]).arg(leftToRight[k + 1]).arg(x[k + 1])
                                               .arg(bidiLine(text))));
  }

  // Product names, notes, questions and codes read as they were typed. `marked` is the text with
  // ⟪ ⟫ around what must read left to right where the plain algorithm would break it; without
  // marks the plain right-to-left reading is the right one and nothing may change it.
  void readsAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marked");
    const auto row = [](const char* name, const char* text, const char* marked = nullptr) {
      QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(marked ? marked : text);
    };
    // Plain reading right.
    row("pack size in brackets", "عصير برتقال 250 مل (6 حبات)");
    row("pack of Arabic-Indic and Western digits", "مشروب غازي ٢٥٠ مل (عبوة 2×6) ٣ قطع");
    row("note with a code in brackets", "دفعة رقم 1 (ج2) ٣٤٥");
    row("times between plain numbers", "عبوة 6×250 مل");
    row("bracketed size ending in Latin", "كابل USB-C (2 م)");
    row("Latin name with a pack", "عصير Pack 2×6 (زجاج)");
    row("Latin model in brackets", "هاتف Galaxy A15 (128GB) أسود");
    row("brand inside Arabic", "شاي Ahmad Tea 500 غ");
    row("decimal after Arabic", "السعر 12.5 ألف");
    row("Arabic decimal separator", "وزن 12٫5 كغ");
    row("amount and currency", "4,500.00 د.ع");
    row("code in brackets", "الطلب (INV-12)");
    row("Arabic-Indic phone", "الهاتف: ٠٧٧٠ ١٢٣ ٤٥٦٧");
    row("stored order question", "وصل الحفظ السابق إلى الخادم (الطلب ORD-2002). الحفظ مرة أخرى يسجّل سجلاً جديداً بالقيم نفسها. هل تريد المتابعة؟");
    row("stored message question", "وصلت العملية السابقة إلى الخادم (الرسالة «dup text»). الإرسال مرة أخرى يسجّل عملية جديدة مثلها. هل تريد المتابعة؟");
    row("digits then a Latin word", "توصيل قبل 5 PM (اتصل أولاً)");
    row("Latin words and a bullet", "Stripe • PayPal • بطاقة");
    row("collection line", "• تحصيل: 500 | متبقي: 200");
    // Plain reading wrong.
    row("phone after a label", "الهاتف: +964 770 123 4567", "الهاتف: ⟪+964 770 123 4567⟫");
    row("phone in brackets", "السائق: أحمد (0770 123 4567)", "السائق: أحمد (⟪0770 123 4567⟫)");
    row("phone ending a sentence", "تم الإرسال إلى +964 770 123 4567.", "تم الإرسال إلى ⟪+964 770 123 4567⟫.");
    row("invoice number with its sign", "فاتورة #INV-00012", "فاتورة ⟪#INV-00012⟫");
    row("percent", "خصم 50% على الطلب", "خصم ⟪50%⟫ على الطلب");
    row("date", "التاريخ: 2026-12-15", "التاريخ: ⟪2026-12-15⟫");
    row("date and time", "2026-12-15 10:30 بتوقيت بغداد", "⟪2026-12-15 10:30⟫ بتوقيت بغداد");
    row("signed amount", "الرصيد: -1500", "الرصيد: ⟪-1500⟫");
    row("saved path", "تم حفظ الملصق في /tmp/kestrova/poster_12.png", "تم حفظ الملصق في ⟪/tmp/kestrova/poster_12.png⟫");
    row("code starting with digits", "رمز 12-A للرف", "رمز ⟪12-A⟫ للرف");
    row("phone alone", "+964 770 123 4567", "⟪+964 770 123 4567⟫");
  }
  void readsAsTyped() {
    QFETCH(QString, text);
    QFETCH(QString, marked);
    const QString want = isolatedAt(marked);
    const QString why = QStringLiteral("drawn from %1").arg(shownMarks(bidiLine(text)));

    // A label: always a right-to-left line.
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    QLabel* label = plainLabel(text, &page);
    label->setFont(TextStyle::font(15, 500));
    label->setGeometry(0, 0, 1400, 40);
    page.resize(1400, 40);
    label->ensurePolished();
    const QString expected = plainlySeen(want, label->font(), Qt::RightToLeft);
    if (marked != text)
      QVERIFY2(plainlySeen(text, label->font(), Qt::RightToLeft) != expected, "the plain reading was right already");
    TextRecorder onLabel;
    {
      QPainter p(&onLabel);
      label->render(&p);
    }
    QVERIFY2(onLabel.seen() == expected, qPrintable(QStringLiteral("label shows\n%1\nnot\n%2\n%3").arg(onLabel.seen(), expected, why)));

    // A receipt line: the direction of its first letter.
    ReceiptDocument doc(ReceiptStyle::silentSale());
    doc.add(text, false, 22);
    TextRecorder onReceipt;
    {
      QPainter p(&onReceipt);
      ReceiptRenderer::paint(&p, doc);
    }
    QFont receiptFont(QStringLiteral("Tajawal"));
    receiptFont.setPixelSize(22);
    const QString printed = plainlySeen(want, receiptFont, text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                        ReceiptDocument::kLineWidth);
    QVERIFY2(onReceipt.seen() == printed, qPrintable(QStringLiteral("receipt shows\n%1\nnot\n%2\n%3").arg(onReceipt.seen(), printed, why)));
  }

  // A question that wraps (a code, a quoted message) keeps every letter inside its label, each
  // line ending at the right edge, the lines reading on from one to the next: at every width.
  void wrappedLinesStayInTheirLabel_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("stored order") << kit::unknown::storedQuestion(true, QStringLiteral("الطلب ORD-2002"));
    QTest::newRow("stored message") << kit::unknown::storedQuestion(false, QStringLiteral("الرسالة «dup text»"));
    QTest::newRow("note with a phone") << QStringLiteral("اتصل بالزبون على +964 770 123 4567 قبل التوصيل (الطابق 2) واترك الطلب عند الباب");
  }
  void wrappedLinesStayInTheirLabel() {
    QFETCH(QString, text);
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    QLabel* label = plainLabel(text, &page);
    label->setFont(TextStyle::font(14.5, 500));
    label->setWordWrap(true);
    label->ensurePolished();
    const QFontMetricsF metrics(label->font());
    for (int width = 180; width <= 520; width += 9) {
      const int height = label->heightForWidth(width);
      label->setGeometry(0, 0, width, height);
      page.resize(width, height);
      TextRecorder drawn;
      {
        QPainter p(&drawn);
        label->render(&p);
      }
      const QString at = QStringLiteral("at %1 px: ").arg(width);
      QMap<int, qreal> lineEnds;  // baseline -> rightmost ink
      for (const TextRecorder::Piece& piece : drawn.pieces()) {
        QVERIFY2(piece.at.x() >= -0.5 && piece.at.x() + piece.width <= width + 0.5,
                 qPrintable(at + QStringLiteral("\"%1\" runs from %2 to %3").arg(piece.text).arg(piece.at.x()).arg(piece.at.x() + piece.width)));
        QVERIFY2(piece.at.y() - metrics.ascent() >= -0.5 && piece.at.y() + metrics.descent() <= height + 0.5,
                 qPrintable(at + QStringLiteral("\"%1\" is cut at the top or the bottom").arg(piece.text)));
        qreal& end = lineEnds[qRound(piece.at.y())];
        end = std::max(end, piece.at.x() + piece.width);
      }
      for (qreal end : lineEnds) QVERIFY2(end >= width - 0.5, qPrintable(at + QStringLiteral("a line ends at %1").arg(end)));
      QCOMPARE(drawn.seen(), plainlySeen(bidiLine(text), label->font(), Qt::RightToLeft, width));
    }
  }

  void textWithoutLeftToRightRunsIsLeftAlone() {
    QCOMPARE(bidiLine(QStringLiteral("مرحباً بك")), QStringLiteral("مرحباً بك"));
    QCOMPARE(bidiLine(QStringLiteral("✅ تم")), QStringLiteral("✅ تم"));
    // An island made earlier is not wrapped again.
    const QString once = bidiLine(QStringLiteral("من: 2025-01-05"));
    QCOMPARE(bidiLine(once), once);
    QCOMPARE(bidiLine(isolateText(QStringLiteral("2025-01-05"))), isolateText(QStringLiteral("2025-01-05")));
  }

  // Labels, eliding labels and buttons draw their text by the same rule, and every line starts on
  // the right, whatever its first letter.
  void labelsDrawByTheRule_data() {
    QTest::addColumn<QString>("text");
    for (const char* t : {"+964 770 123 4567", "Stripe", "Stripe • بطاقة", "60+ يوم", "فاتورة #INV-12", "4496.50ر.س"})
      QTest::newRow(t) << QString::fromUtf8(t);
  }
  void labelsDrawByTheRule() {
    QFETCH(QString, text);
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    page.resize(420, 200);
    QLabel* label = plainLabel(text, &page);
    label->setGeometry(0, 0, 400, 40);
    auto* elided = new ElidedLabel(text, TextStyle::bodyMedium(), Palette::text, &page);
    elided->setGeometry(0, 50, 400, 40);
    page.show();

    const QImage byLabel = painted(label);
    QImage byRule(label->size(), QImage::Format_RGB32);
    byRule.fill(Qt::white);
    {
      QPainter p(&byRule);
      p.setFont(label->font());
      p.setPen(label->palette().color(QPalette::WindowText));
      drawBidiText(&p, label->contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    QCOMPARE(byLabel, byRule);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(elided)}) {
      const auto [first, last] = inkColumns(painted(w));
      QVERIFY2(last >= w->width() - 6, qPrintable(QStringLiteral("%1 ends its ink at %2 of %3")
                                                      .arg(QString::fromLatin1(w->metaObject()->className()))
                                                      .arg(last).arg(w->width())));
      QVERIFY(first > 0);
    }
    // A side given as absolute stays where it was put.
    QLabel* atLeft = plainLabel(text, &page);
    atLeft->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    atLeft->setGeometry(0, 100, 400, 40);
    atLeft->show();
    QVERIFY(inkColumns(painted(atLeft)).first <= 6);
  }

  // An English field's Arabic hint still reads from the right.
  void rightToLeftLineInALeftToRightPlace() {
    const QString text = QStringLiteral("مثال: {\"token\":\"...\"}");
    const QString hint = rightToLeftLine(text);
    QCOMPARE(hint.front(), QChar(0x2067));
    QCOMPARE(hint.back(), QChar(0x2069));
    const QStringList leftToRight{"{", "token", "...", "}", "مثال"};
    const QList<double> x = inkCentres(text, hint, leftToRight, Qt::LeftToRight);
    for (int k = 0; k + 1 < x.size(); ++k) QVERIFY2(x[k] >= 0 && x[k] < x[k + 1], qPrintable(leftToRight[k]));
  }
};

KESTROVA_TEST(BidiTextTest)
#include "bidi_text_test.moc"
