// Mixed-direction text, measured where its ink lands: each piece of a line is painted in a colour
// of its own and the pieces must stand left to right in the order the reader expects.

#include "ui/bidi_text.h"
#include "ui/elided_label.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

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
