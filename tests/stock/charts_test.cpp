// The chart painter checked by its pixels: bars in proportion and from the start side, the line
// through its points with the area under it, ring slices in order and size, legend chips in
// reading order; and what the analytics screen gives each chart.

#include "features/stock/stock_analytics_screen.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/charts/chart_painter.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace {
// The tests leave the bar and line colours unset, so these two must equal the defaults the chart
// types carry; a changed default makes every pixel count against them fail.
const QColor kBar(0x71, 0x4B, 0x67);
const QColor kLine(0xDC, 0x26, 0x26);

// Paints any kind of chart over the whole image at one unit per pixel, so coordinates from
// plotArea, barRects and linePoints can be used directly as pixel positions. The white fill is
// needed because a new QImage holds undefined pixels, and the tests read white as unpainted.
// std::visit picks the paint overload for the chart held in the variant.
QImage render(const charts::Chart& chart, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  std::visit([&](const auto& c) { charts::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), c); }, chart);
  return image;
}

// Compares each channel on its own, limits included, and ignores alpha: with the default 12, a red
// of 113 matches 101 to 125. The slack takes in blended edge pixels.
bool near(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Rows of column x painted in `color`.
int columnHeight(const QImage& image, int x, QColor color) {
  // Counts every matching pixel in the column, whether or not they form one run. x must lie inside
  // the image.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    if (near(image.pixelColor(x, y), color)) ++n;
  return n;
}

// Angles start at three o'clock and run counter-clockwise, with the radius measured from the image
// centre. The sine is subtracted because y grows downwards: in a 260 by 260 image, 90 degrees at
// radius 100 reads pixel (130, 30).
QColor atAngle(const QImage& image, double degrees, double radius) {
  const double rad = degrees * std::numbers::pi / 180.0;
  const QPointF c(image.width() / 2.0, image.height() / 2.0);
  return image.pixelColor(int(c.x() + radius * std::cos(rad)), int(c.y() - radius * std::sin(rad)));
}

// Values rise by tens, so n = 3 gives 10, 20, 30 and the last entry is the largest. A list
// re-sorted by size would therefore show up in the first entry.
Json entries(int n, const char* nameKey, const char* valueKey) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) {
    Json e = Json::object();
    e[nameKey] = ("منتج " + std::to_string(i + 1));
    e[valueKey] = (i + 1) * 10;
    list.push_back(e);
  }
  return list;
}
}  // namespace

// The painting tests render a chart, ask the geometry functions where its parts should lie and
// read pixels there. The legend test measures real widgets in a shown window, and the analytics
// tests feed the screen either directly or through a scripted server. QtTest runs niceMaximum and
// analyticsFailedLoadShowsTheFailure once for each row of the matching _data slot.
class ChartsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void barsStandInProportionFromTheStart() {
    charts::BarChart bars;
    bars.values = {100, 50, 25, 0};
    bars.labels = {"أ", "ب", "ج", "د"};
    bars.grid.show = false;
    const QImage image = render(bars, QSize(400, 240));
    // The rectangles are computed apart from the painting, so these arguments must describe the
    // layout paint used: the full image and the height of the default font. A mismatch would
    // sample the wrong columns.
    const QRectF plot = charts::plotArea(QRectF(0, 0, 400, 240), true, QFontMetricsF(QFont()).height());
    const QList<QRectF> rects = charts::barRects(plot, bars);
    QCOMPARE(rects.size(), 4);
    // Right to left: the first bar stands at the right.
    QVERIFY(rects[0].center().x() > rects[1].center().x());
    QVERIFY(rects[1].center().x() > rects[2].center().x());
    const int h0 = columnHeight(image, int(rects[0].center().x()), kBar);
    const int h1 = columnHeight(image, int(rects[1].center().x()), kBar);
    const int h2 = columnHeight(image, int(rects[2].center().x()), kBar);
    const int h3 = columnHeight(image, int(rects[3].center().x()), kBar);
    // This check comes first because the proportion checks below would also pass if nothing were
    // painted and all heights were 0.
    QVERIFY2(h0 > 100, qPrintable(QString::number(h0)));
    // Three rows of slack cover rounding at the bar edges: if h0 is 200, h1 may be 99 to 101.
    QVERIFY(std::abs(h0 - 2 * h1) <= 3);
    QVERIFY(std::abs(h1 - 2 * h2) <= 3);
    QCOMPARE(h3, 0);
    // Nothing of the bar colour between two bars.
    const int gapX = int((rects[0].left() + rects[1].right()) / 2);
    QCOMPARE(columnHeight(image, gapX, kBar), 0);
  }

  void gridLinesAreHorizontalOnly() {
    charts::BarChart bars;
    bars.values = {10};
    const QImage image = render(bars, QSize(300, 200));
    const QColor grid(0xE6, 0xE8, 0xEC);
    int lines = 0;
    // One column near the left edge is enough to count lines that cross the chart. Each must be a
    // single row high, since a line two rows thick would count twice.
    for (int y = 0; y < image.height(); ++y)
      if (near(image.pixelColor(5, y), grid, 4)) ++lines;
    QCOMPARE(lines, 5);
    // No frame: the left edge column holds no vertical line.
    QVERIFY(columnHeight(image, 1, grid) <= 5);
  }

  void lineRunsThroughItsPointsWithAFilledArea() {
    charts::LineChart line;
    line.values = {40, 10, 20};
    line.grid.show = false;
    const QImage image = render(line, QSize(300, 200));
    const QList<QPointF> points = charts::linePoints(charts::plotArea(QRectF(0, 0, 300, 200), false, 0), line);
    QCOMPARE(points.size(), 3);
    QVERIFY(points[0].x() > points[2].x());  // starts at the right
    // y grows downwards, so the largest value has the smallest y: 40 is on top, then 20, then 10.
    QVERIFY(points[0].y() < points[2].y() && points[2].y() < points[1].y());
    for (const QPointF& pt : points) QVERIFY(near(image.pixelColor(pt.toPoint()), kLine, 40));
    // Under the line: the light fill, not white and not the line colour.
    const QColor under = image.pixelColor(int(points[0].x()) - 3, int((points[0].y() + 190) / 2));
    // The sample is taken just left of the first point, which is the rightmost and highest, about
    // halfway down to the base, so it falls inside the filled area and clear of the line.
    QVERIFY(under != QColor(Qt::white));
    QVERIFY(!near(under, kLine, 40));
    // These limits keep the fill a pale tint. The line's green is 38, so over white a quarter
    // opacity gives about 255 - 0.25 * 217 = 201, and anything much stronger fails.
    QVERIFY(under.red() > 240 && under.green() > 200);
  }

  void ringSlicesFollowTheirShares() {
    charts::RingChart ring;
    const QColor a(0x4A, 0xD0, 0xFF), b(0x6C, 0x63, 0xFF), c(0xE9, 0x1E, 0x63);
    // The shares add up to 4, so a value of 1 takes 90 degrees: a spans 90 to 180, b 180 to 270
    // and c 270 round to 90. The angles sampled below lie well inside these spans.
    ring.slices = {{1, a}, {1, b}, {2, c}, {0, Qt::black}};
    const QImage image = render(ring, QSize(260, 260));
    const double middle = ring.holeRadius + ring.thickness / 2;
    // From twelve o'clock, counter-clockwise (right to left): a quarter, a quarter, a half.
    QVERIFY(near(atAngle(image, 135, middle), a));
    QVERIFY(near(atAngle(image, 225, middle), b));
    QVERIFY(near(atAngle(image, 0, middle), c));
    QVERIFY(near(atAngle(image, 300, middle), c));
    // The hole and the outside stay clear; a gap separates two slices.
    QCOMPARE(atAngle(image, 45, ring.holeRadius - 8), QColor(Qt::white));
    QCOMPARE(atAngle(image, 45, ring.holeRadius + ring.thickness + 6), QColor(Qt::white));
    bool gap = false;
    // The border between a and b is at 180 degrees. Steps of 0.1 degree move less than a pixel at
    // this radius, so even a narrow gap is not stepped over.
    for (double deg = 170; deg <= 190; deg += 0.1) gap = gap || near(atAngle(image, deg, middle), Qt::white, 30);
    QVERIFY(gap);
    const auto angles = charts::ringAngles(ring);
    QCOMPARE(angles.size(), 4);
    // A zero slice keeps its entry with no extent, so the angles stay aligned with the slices by
    // index.
    QCOMPARE(angles[3].second, 0.0);
  }

  void emptyRingIsGrey() {
    charts::RingChart ring;
    ring.slices = {{0, Qt::red}, {0, Qt::blue}};
    // With a total of zero there are no shares to divide, and the ring is painted in emptyColor
    // instead of the slice colours.
    const QImage image = render(ring, QSize(260, 260));
    QVERIFY(near(atAngle(image, 90, ring.holeRadius + ring.thickness / 2), ring.emptyColor, 4));
  }

  void niceMaximum_data() {
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("top");
    // The top is the next of 1, 2, 2.5, 5 or 10 times a power of ten: 130 is 1.3 * 100 and goes to
    // 200, 0.31 is 3.1 * 0.1 and goes to 0.5. A value already on a step stays, and zero gives 1 so
    // that the scale keeps a height.
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("exact") << 100.0 << 100.0;
    QTest::newRow("up to 2") << 130.0 << 200.0;
    QTest::newRow("up to 2.5") << 2100.0 << 2500.0;
    QTest::newRow("up to 5") << 0.31 << 0.5;
    QTest::newRow("up to 10") << 860.0 << 1000.0;
  }
  void niceMaximum() {
    QFETCH(double, largest);
    QFETCH(double, top);
    QCOMPARE(charts::niceMaximum(largest), top);
  }

  void legendChipsRunInReadingOrder() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(700, 200);
    auto* legend = charts::legend({{Qt::red, "الأول", "10 قطعة"}, {Qt::green, "الثاني", "20 قطعة"},
                                   {Qt::blue, "اسم طويل جداً لا يتسع في عرض الشريحة مهما حاولنا", "30 قطعة"}});
    // The legend takes its right-to-left direction from the window and is owned by it from here
    // on. It must be attached before show(), because a child added to a visible window stays
    // hidden.
    legend->setParent(&window);
    legend->setGeometry(0, 0, 700, 200);
    window.show();
    // Chip positions are only read once the window is exposed and its layouts have run.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget*> chips = legend->findChildren<QWidget*>(QStringLiteral("legendChip"));
    QCOMPARE(chips.size(), 3);
    QVERIFY(chips[0]->geometry().right() > chips[1]->geometry().right());
    QVERIFY(chips[0]->geometry().right() >= 690);  // the first at the start (right) edge
    // The long name is cut at 160 px; the figure still shows in full.
    QVERIFY(chips[2]->findChild<QWidget*>(QStringLiteral("legendName"))->width() <= 160);
    // Only the long name is cut (with its ellipsis); every figure shows whole.
    const QStringList clipped = testutil::clippedWidgets(&window);
    // Every figure contains the unit word and no name does, so filtering by it leaves out the long
    // name, which may be cut.
    QVERIFY2(clipped.filter(QStringLiteral("قطعة")).isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
  }

  void analyticsGivesEachChartItsShare() {
    // The screen's own load never answers here: what it shows comes from showAnalytics.
    TestServer server;
    testutil::resetApp(&server);
    server.on("GET", "/v1/store/stocks/analytics", ScriptedAnswer{200, {}, "application/json", true});
    StockAnalyticsScreen screen;
    Json data = Json::object();
    data["top_value"] = entries(15, "productName", "total_value");
    data["low_qty"] = entries(20, "productName", "total_stock");
    Json houses = entries(9, "warehouse", "total_qty");
    // A number sent as text is still charted as 35.5. Text that is no number, as in the next row,
    // counts as 0 in the ring while the legend shows it as it came.
    houses[2]["total_qty"] = "35.5";
    houses[3]["total_qty"] = "كثير";
    data["by_warehouse"] = houses;
    screen.showAnalytics(data);
    // The lists are cut to different lengths: 15 values give 10 bars and 6 legend chips, 20
    // quantities give 12 points and 6 chips, and all 9 warehouses stay in both ring and legend.
    QCOMPARE(screen.valueChart().values.size(), 10);
    // The axis label is the first three letters of the product name.
    QCOMPARE(screen.valueChart().labels.first(), QStringLiteral("منت"));
    QCOMPARE(screen.valueLegend().size(), 6);
    QCOMPARE(screen.quantityChart().values.size(), 12);
    QCOMPARE(screen.quantityLegend().size(), 6);
    // The first entry's 10 is still in front although it is the smallest, so the server's order is
    // kept.
    QCOMPARE(screen.quantityLegend().first().figure, QStringLiteral("10 قطعة"));
    const charts::RingChart ring = screen.warehouseChart();
    QCOMPARE(ring.slices.size(), 9);
    QCOMPARE(ring.slices[6].color, ring.slices[0].color);  // the seventh reuses the first colour
    QCOMPARE(ring.slices[2].value, 35.5);
    QCOMPARE(ring.slices[3].value, 0.0);
    QCOMPARE(screen.warehouseLegend().size(), 9);
    QCOMPARE(screen.warehouseLegend()[3].figure, QStringLiteral("كثير قطعة"));

    // The two missing lists count as empty. The earlier data filled all three, so both hints
    // counted below come from this second call, which must replace what the first one showed.
    Json few = Json::object();
    few["top_value"] = entries(4, "productName", "total_value");
    screen.showAnalytics(few);
    QCOMPARE(screen.valueChart().values.size(), 4);
    QCOMPARE(screen.valueLegend().size(), 4);
    // Only the empty lists show the hint.
    QCOMPARE(int(screen.findChildren<QWidget*>(QStringLiteral("emptyHint")).size()), 2);
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("valueChart")));
  }

  // A failed, refused or figure-less load shows the failure panel with its retry, never three
  // empty charts.
  void analyticsFailedLoadShowsTheFailure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    // Only the server error also raises a toast. A refusal shows the server's own message in the
    // panel, and a success without data shows the general failure text.
    QTest::addColumn<bool>("toast");
    QTest::newRow("server error") << 500 << QByteArray(R"({"message":"down"})") << "فشل تحميل الإحصائيات" << true;
    QTest::newRow("refused") << 200 << QByteArray(R"({"status":false,"message":"ممنوع"})") << "ممنوع" << false;
    QTest::newRow("no figures") << 200 << QByteArray(R"({"status":true})") << "فشل تحميل الإحصائيات" << false;
  }
  void analyticsFailedLoadShowsTheFailure() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QFETCH(bool, toast);
    TestServer server;
    testutil::resetApp(&server);
    // The toasts are compared as a whole list below, so one left by an earlier test would fail
    // this one.
    testutil::clearToasts();
    server.on("GET", "/v1/store/stocks/analytics", ScriptedAnswer::raw(body, status, "application/json"));
    StockAnalyticsScreen screen;
    screen.resize(800, 700);
    screen.show();
    QVERIFY(testutil::waitUntil([&] { return !screen.loading(); }));
    QVERIFY(testutil::hasText(&screen, shown));
    QVERIFY(!testutil::hasText(&screen, "لا يوجد بيانات"));
    QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("valueChart")));
    QCOMPARE(testutil::toastTexts(), toast ? QStringList{shown} : QStringList{});

    Json data = Json::object();
    data["top_value"] = entries(3, "productName", "total_value");
    // The failing script is removed before the good one is added, so the retry cannot be given the
    // old answer.
    server.clearScripts();
    server.on("GET", "/v1/store/stocks/analytics", ScriptedAnswer::json(Json{{"status", true}, {"data", data}}));
    testutil::click(testutil::findButton(&screen, "إعادة المحاولة"));
    // loading() is already false after the failed load, so the wait also asks for the chart;
    // otherwise it could end before the retry has done anything.
    QVERIFY(testutil::waitUntil([&] { return !screen.loading() && screen.findChild<QWidget*>(QStringLiteral("valueChart")); }));
    QCOMPARE(screen.valueChart().values.size(), 3);
    QVERIFY(!testutil::hasText(&screen, "إعادة المحاولة"));
  }
};

// The class is declared in a .cpp file, so its moc output has to be included below, after the
// class, for Q_OBJECT to link.
KESTROVA_TEST(ChartsTest)
#include "charts_test.moc"
