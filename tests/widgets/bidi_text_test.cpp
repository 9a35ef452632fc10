// Mixed-direction text as a reader sees it: where the ink of each piece lands, and the order of
// the characters as a painter is told to draw them, through a label and through a receipt.

#include "services/receipt_renderer.h"
#include "ui/entry/product_grid.h"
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
#include <functional>
#include <vector>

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
  QString seen(const std::function<bool(const Piece&)>& keep = {}) const {
    QList<Piece> pieces;
    for (const Piece& piece : m_pieces)
      if (!keep || keep(piece)) pieces << piece;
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

bool isArabicLetter(QChar c) { return c.script() == QChar::Script_Arabic && c.isLetter(); }
bool isMark(QChar c) { return c.category() == QChar::Mark_NonSpacing; }

// A line as TextRecorder::seen() has it, the way a reader takes it in: each stretch of Arabic
// letters as one "*" (with the marks written on them), spaces left out, a new line as "\n",
// everything else as itself. A mark that stands apart from any letter shows as "◌".
QString readerView(const QString& seen) {
  QString out;
  for (qsizetype i = 0; i < seen.size(); ++i) {
    const QChar c = seen.at(i);
    if (c == QLatin1Char('\n')) out += c;
    if (c.isSpace()) continue;
    // Seen left to right, a mark stands just left of the letter it sits on.
    bool word = isArabicLetter(c);
    if (isMark(c)) {
      qsizetype k = i;
      while (k < seen.size() && isMark(seen.at(k))) ++k;
      word = k < seen.size() && isArabicLetter(seen.at(k));
      if (!word) {
        out += QChar(0x25CC);
        continue;
      }
    }
    if (!word) out += c;
    else if (!out.endsWith(QLatin1Char('*'))) out += QLatin1Char('*');
  }
  return out;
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

// What a product card of the entry grids shows of `name`, in the card look or the row look, read
// as readerView() reads a line.
QString cardReads(const QString& name, ProductCardSettings::Look look) {
  std::vector<SaleProductRow> products(1);
  products[0].name = name;
  products[0].stock = 12;
  const std::vector<int> shown{0};
  ProductCardSettings settings;
  settings.look = look;
  settings.price = [](const SaleProductRow&, int) { return QStringLiteral("1,500 د.ع"); };
  settings.subtitle = settings.price;
  QWidget page;
  page.setLayoutDirection(Qt::RightToLeft);
  page.resize(1400, 640);
  auto* grid = new ProductGrid(settings, &page);
  grid->setColumns(1, 1);
  grid->setGeometry(0, 0, 1400, 640);
  grid->setSource(&products, &shown);
  page.show();
  QCoreApplication::processEvents();
  const QRect nameRect = grid->cardGeometry(0).name;
  TextRecorder drawn;
  {
    QPainter p(&drawn);
    grid->viewport()->render(&p);
  }
  return readerView(drawn.seen([&](const TextRecorder::Piece& piece) {
    return piece.at.y() >= nameRect.top() && piece.at.y() <= nameRect.bottom() + 1;
  }));
}

}  // namespace

class BidiTextTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Product names, notes, questions and codes read as they were typed, on a label, on a receipt
  // and on the product cards of the entry grids. `reads` is the line as it stands on the page,
  // left to right: Latin letters, digits and signs as themselves, each stretch of Arabic words as
  // one "*", spaces left out, a bracket as its glyph shows. Read from the right, with each Latin or
  // Western-digit run read from its left, it gives the text as typed. `printed` is the receipt's
  // and the card's line where it differs: a drawn line without Arabic runs from the left, a label
  // always from the right; a long one wraps on the receipt ("\n" between its lines).
  void readsAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<QString>("printed");
    const auto row = [](const char* name, const char* text, const char* reads, const char* printed = nullptr) {
      QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(reads) << QString::fromUtf8(printed ? printed : reads);
    };
    // Product names: pack sizes, brackets, ×, Latin names, both kinds of digits.
    row("pack size in brackets", "عصير برتقال 250 مل (6 حبات)", "(*6)*250*");
    row("pack of Arabic-Indic and Western digits", "مشروب غازي ٢٥٠ مل (عبوة 2×6) ٣ قطع", "*٣(6×2*)*٢٥٠*");
    row("times between plain numbers", "عبوة 6×250 مل", "*250×6*");
    row("bracketed size after a Latin code", "كابل USB-C (2 م)", "(*2)USB-C*");
    row("Latin name with a pack", "عصير Pack 2×6 (زجاج)", "(*)Pack2×6*");
    row("Latin model in brackets", "هاتف Galaxy A15 (128GB) أسود", "*GalaxyA15(128GB)*");
    row("brand inside Arabic", "شاي Ahmad Tea 500 غ", "*AhmadTea500*");
    row("vowel-marked word before digits", "بِ5000 دينار فقط", "*5000*");
    row("vowelled name before a pack", "عَسَلٌ 500غ (جَرّة)", "(*)*500*");
    row("decimal after Arabic", "السعر 12.5 ألف", "*12.5*");
    row("Arabic decimal separator", "وزن 12٫5 كغ", "*12٫5*");
    row("percent", "خصم 50% على الطلب", "*50%*");
    row("amount and currency", "4,500.00 د.ع", "*.*4,500.00");
    row("amount glued to its sign", "4496.50ر.س", "*.*4496.50");
    row("two values apart", "3 × 4,500.00", "4,500.00×3", "3×4,500.00");
    // Names that start with a Latin word and go on in Arabic read from the right like the others,
    // each token typed without a space whole ("200g" keeps its unit).
    row("Latin name, Arabic name, size", "Nova نوفا 200g (3 علب)", "(*3)200g*Nova");
    row("Latin name and size, then Arabic", "Pepsi 330ml بيبسي", "*Pepsi330ml");
    row("Latin model in brackets, then Arabic", "Samsung Galaxy A15 (128GB) سامسونج", "*SamsungGalaxyA15(128GB)");
    row("code first, size last", "ABC-123 عصير تفاح 1L", "1L*ABC-123");
    row("Latin only, left to right", "Coca-Cola 330ml (6 pack)", "Coca-Cola330ml(6pack)");
    // A Latin text keeps the marks that end it at its own end, on a label too (a card's title).
    row("Latin only, with a mark", "Nova 200g!", "Nova200g!");
    row("Latin question", "FAQ triple 1?", "FAQtriple1?");
    // Notes: the statement's, the driver's, dates, paths.
    row("note with a code in brackets", "دفعة رقم 1 (ج2) ٣٤٥", "٣٤٥(2*)1*");
    row("digits then a Latin word", "توصيل قبل 5 PM (اتصل أولاً)", "(*)PM5*");
    row("phone in brackets", "السائق: أحمد (0770 123 4567)", "(07701234567)*:*");
    row("phone ending a sentence", "تم الإرسال إلى +964 770 123 4567.", ".+9647701234567*");
    row("date", "التاريخ: 2026-12-15", "2026-12-15:*");
    row("date and time", "2026-12-15 10:30 بتوقيت بغداد", "*2026-12-1510:30");
    row("date and time alone", "2026-12-15 10:30", "2026-12-1510:30");
    row("number and date", "الفاتورة #1024 بتاريخ 2026-12-15", "2026-12-15*#1024*");
    // Ageing buckets: a spaced range reads from its first number on the right, a plus after its number.
    row("sixty plus days", "60+ يوم", "*+60");
    row("range of days", "0 - 7 أيام", "*7-0");
    row("range of two-digit days", "31 - 60 يوم", "*60-31");
    row("signed amount", "الرصيد: -1500", "-1500:*");
    row("saved path", "تم حفظ الملصق في /tmp/kestrova/poster_12.png", "/tmp/kestrova/poster_12.png*");
    row("JSON hint", "مثال: {\"token\":\"...\"}", "{\"token\":\"...\"}:*");
    row("collection line", "• تحصيل: 500 | متبقي: 200", "200:*|500:*•");
    // Questions.
    row("stored order question",
        "وصل الحفظ السابق إلى الخادم (الطلب ORD-2002). الحفظ مرة أخرى يسجّل سجلاً جديداً بالقيم نفسها. هل تريد المتابعة؟",
        "؟*.*.(ORD-2002*)*", "*.(ORD-2002*)*\n*.*\n؟*");
    row("stored message question",
        "وصلت العملية السابقة إلى الخادم (الرسالة «dup text»). الإرسال مرة أخرى يسجّل عملية جديدة مثلها. هل تريد المتابعة؟",
        "؟*.*.(«duptext»*)*", ".(«duptext»*)*\n*.*\n؟*");
    // Codes, phones and Latin names.
    row("invoice number", "رقم الفاتورة: INV-00012", "INV-00012:*");
    row("invoice number with its sign", "فاتورة #INV-00012", "#INV-00012*");
    row("code in brackets", "الطلب (INV-12)", "(INV-12)*");
    row("code starting with digits", "رمز 12-A للرف", "*12-A*");
    // A code keeps its Arabic-Indic digits with its letters, on either side.
    row("code with Arabic-Indic digits", "LIC-٤٤", "LIC-٤٤");
    row("licence line", "🔖 رخصة: LIC-٤٤", "LIC-٤٤:*🔖");
    row("code starting with Arabic-Indic digits", "رمز ١٢-A للرف", "*١٢-A*");
    row("phone after a label", "الهاتف: +964 770 123 4567", "+9647701234567:*");
    row("phone alone", "+964 770 123 4567", "+9647701234567");
    row("poster phone", "0770 123 4567", "07701234567");
    row("Arabic-Indic phone", "الهاتف: ٠٧٧٠ ١٢٣ ٤٥٦٧", "٤٥٦٧١٢٣٠٧٧٠:*");
    row("Latin customer name", "الزبون: Ahmed Ali", "AhmedAli:*");
    row("Latin name first", "Stripe • بطاقة", "*•Stripe");
    row("Latin word before a colon", "Stripe: بطاقة", "*:Stripe");
    row("Latin words and a bullet", "Stripe • PayPal • بطاقة", "*•Stripe•PayPal");
  }
  void readsAsTyped() {
    QFETCH(QString, text);
    QFETCH(QString, reads);
    QFETCH(QString, printed);
    const QString why = QStringLiteral("drawn from %1").arg(shownMarks(bidiLine(text)));

    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    QLabel* label = plainLabel(text, &page);
    label->setFont(TextStyle::font(15, 500));
    label->setGeometry(0, 0, 1400, 40);
    page.resize(1400, 40);
    TextRecorder onLabel;
    {
      QPainter p(&onLabel);
      label->render(&p);
    }
    const QString onLabelReads = readerView(onLabel.seen());
    QVERIFY2(onLabelReads == reads, qPrintable(QStringLiteral("label reads %1, not %2; %3").arg(onLabelReads, reads, why)));

    ReceiptDocument doc(ReceiptStyle::silentSale());
    doc.add(text, false, 22);
    TextRecorder onReceipt;
    {
      QPainter p(&onReceipt);
      ReceiptRenderer::paint(&p, doc);
    }
    const QString onReceiptReads = readerView(onReceipt.seen());
    QVERIFY2(onReceiptReads == printed, qPrintable(QStringLiteral("receipt reads %1, not %2; %3").arg(onReceiptReads, printed, why)));

    // A card shows a name on one line (a wrapped question is no product name).
    if (printed.contains(QLatin1Char('\n'))) return;
    for (const auto look : {ProductCardSettings::Look::Card, ProductCardSettings::Look::Row}) {
      const QString onCard = cardReads(text, look);
      QVERIFY2(onCard == printed, qPrintable(QStringLiteral("card reads %1, not %2; %3").arg(onCard, printed, why)));
    }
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
