/*
 * Reads product values leniently from a JSON row, writes the caption and paints the poster.
 * PosterInputs::from() flattens row and options into plain values, so the painting code touches no
 * JSON. contentBlocks() turns those values into a list of Blocks, each a pair of closures for
 * measuring and painting, and paintColumn() stacks them. paintPoster() layers background, dark
 * overlay, column and border in that order, and renderPoster() runs the same painting on a scaled
 * image. A block's two closures must measure alike, because the column hands each block exactly
 * the height it reported.
 */
#include "features/products/poster_drawing.h"

#include "ui/bidi_text.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <functional>

// ----- choices -----------------------------------------------------------------------------------

double posterAspect(PosterRatio ratio) {
  switch (ratio) {
    case PosterRatio::square1x1: return 1.0;
    case PosterRatio::feed4x5: return 0.8;
    case PosterRatio::story9x16: return 0.5625;
  }
  // A value outside the enumerators falls back to the 4:5 shape, so renderPoster() has a non-zero
  // divisor in that case too.
  return 0.8;
}

QString posterRatioLabel(PosterRatio ratio) {
  switch (ratio) {
    case PosterRatio::square1x1: return QStringLiteral("1:1");
    case PosterRatio::feed4x5: return QStringLiteral("4:5");
    case PosterRatio::story9x16: return QStringLiteral("9:16");
  }
  return {};
}

QString priceLabel(PriceType type) {
  switch (type) {
    case PriceType::retail: return QStringLiteral("سعر البيع");
    case PriceType::wholesale: return QStringLiteral("سعر الجملة");
    case PriceType::dealer: return QStringLiteral("سعر التاجر");
  }
  return {};
}

// ----- values from the row -----------------------------------------------------------------------

QString PosterNumber::text() const {
  // The flag picks the form, not the value: 12 read from a JSON integer prints as "12", while 12
  // read from a JSON float goes through numtext::decimal().
  return integral ? QString::number(static_cast<qint64>(value)) : numtext::decimal(value);
}

// The tests run from the most certain form to the loosest. Null gives the default, a whole 0, and
// an object is unwrapped through its "raw" key by calling this function again. Text is tried as an
// integer first, so "1,500" loses its comma and becomes a whole 1500; only then is the original
// value, commas included, read as a free-text amount.
PosterNumber posterNumber(const Json& value) {
  if (value.is_null() || value.is_discarded()) return {};
  if (value.is_object()) return posterNumber(json::at(value, "raw"));
  if (value.is_number_integer() || value.is_number_unsigned()) return {lenient::number(value), true};
  if (value.is_number()) return {lenient::number(value), false};
  // Text as typed into a price, thousands commas dropped: whole when it holds an integer.
  const QString t = json::text(value).remove(QLatin1Char(',')).trimmed();
  if (const auto whole = lenient::integerOrNone(Json(t.toStdString()))) return {static_cast<double>(*whole), true};
  if (const std::optional<double> d = lenient::amountFromFreeText(value)) return {*d, false};
  return {};
}

QString formatMoney(double value) {
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  const double rounded = std::round(std::fabs(value));  // halves away from zero
  QString digits = QString::number(rounded, 'f', 0);
  // Works from the right in steps of three: "1234568" gets a comma at 4 and then at 1, giving
  // "1,234,568". Three digits start at i = 0 and stay as they are. The sign is kept apart so that
  // it is not counted as a digit.
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return sign + digits;
}

namespace {
QString str(const Json& v) { return json::text(v); }
const char* priceKey(PriceType type) {
  switch (type) {
    case PriceType::retail: return "productSalePrice";
    case PriceType::wholesale: return "productWholeSalePrice";
    case PriceType::dealer: return "productDealerPrice";
  }
  return "productSalePrice";
}
}  // namespace

QString PosterProduct::name() const { return str(json::at(row, "productName")); }
QString PosterProduct::code() const { return str(json::at(row, "productCode")); }
QString PosterProduct::photo() const {
  const QString url = str(json::at(row, "photo"));
  return url.trimmed().isEmpty() ? QString() : url;
}
QString PosterProduct::stockText() const {
  // total_stock stands in when the row has no productStock. Either one passes through
  // posterNumber(), so a whole count prints without decimals.
  const Json& stock = json::has(row, "productStock") ? json::at(row, "productStock") : json::at(row, "total_stock");
  return posterNumber(stock).text();
}
double PosterProduct::price(PriceType type) const { return posterNumber(json::at(row, priceKey(type))).value; }
QString PosterProduct::priceText(PriceType type) const {
  return formatMoney(price(type)) + QStringLiteral(" د.ع");
}
QString PosterProduct::brand() const { return str(json::at(row, "brand")); }
QString PosterProduct::category() const { return str(json::at(row, "category")); }
bool PosterProduct::isOffer() const { return lenient::flag(json::at(row, "is_offer")); }
bool PosterProduct::isPopular() const { return lenient::flag(json::at(row, "is_popular")); }
bool PosterProduct::isFeatured() const { return lenient::flag(json::at(row, "is_featured")); }

// Each part becomes one line ended by a line break. Headline, name and hashtags are written
// unconditionally, so a blank headline leaves an empty line. Price and stock follow their switches
// alone; code, brand and category also need text, and phone and extra text have no switch and
// depend on their text alone.
QString buildCaption(const PosterProduct& p, const PosterOptions& o) {
  QString out;
  const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
  line(o.headline.trimmed());
  line(p.name());
  if (o.showCode && !p.code().trimmed().isEmpty()) line(QStringLiteral("الكود: ") + p.code().trimmed());
  if (o.showPrice) line(priceLabel(o.priceType) + QStringLiteral(": ") + p.priceText(o.priceType));
  if (o.showStock) line(QStringLiteral("المتوفر: ") + p.stockText());
  if (o.showBrand && !p.brand().trimmed().isEmpty()) line(QStringLiteral("العلامة: ") + p.brand().trimmed());
  if (o.showCategory && !p.category().trimmed().isEmpty())
    line(QStringLiteral("التصنيف: ") + p.category().trimmed());
  if (!o.phone.trimmed().isEmpty()) line(QStringLiteral("للطلب واتساب: ") + o.phone.trimmed());
  if (!o.captionExtra.trimmed().isEmpty()) line(o.captionExtra.trimmed());
  line(QStringLiteral("#عروض #تخفيضات #متجر"));
  return out;
}

// Headline, call to action and phone are trimmed here, which lets ctaBlock() decide on the phone
// pill with isEmpty() alone. Name, code, brand and category are copied as the row has them, and
// blank ones are filtered where the blocks are put together.
PosterInputs PosterInputs::from(const PosterProduct& p, const PosterOptions& o) {
  PosterInputs in;
  in.templ = o.templ;
  in.headline = o.headline.trimmed();
  in.name = p.name();
  in.code = p.code();
  // The leading :: is needed because the member priceLabel hides the free function of the same
  // name in this scope.
  in.priceLabel = ::priceLabel(o.priceType);
  in.priceText = p.priceText(o.priceType);
  in.stockText = p.stockText();
  in.brand = p.brand();
  in.category = p.category();
  in.cta = o.cta.trimmed();
  in.phone = o.phone.trimmed();
  in.showPrice = o.showPrice;
  in.showStock = o.showStock;
  in.showBrand = o.showBrand;
  in.showCategory = o.showCategory;
  in.showCode = o.showCode;
  in.showWatermark = o.showWatermark;
  in.showBadges = o.showBadges;
  in.offer = p.isOffer();
  in.popular = p.isPopular();
  in.featured = p.isFeatured();
  in.ratioLabel = posterRatioLabel(o.ratio);
  return in;
}

// ----- drawing -----------------------------------------------------------------------------------

namespace {

constexpr double kInset = 14;
constexpr double kGap = 8;
// Start (right) alignment that QPainter never mirrors.
constexpr Qt::Alignment kPosterDrawingStart = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;

QColor white(double opacity) { return QColor(255, 255, 255, qRound(255 * opacity)); }
QColor withAlpha(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// The size is in pixels, so text grows with the painter's scale and not with the screen's DPI. It
// is held at 1 or more because QFont rejects a pixel size of zero or less.
QFont posterFont(double px, int weight) {
  QFont f(QStringLiteral("Tajawal"));
  f.setPixelSize(qMax(1, qRound(px)));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// One item of a column: its height at a width, and how it paints into a rectangle.
struct Block {
  // Called once while the column is summed and again while it is painted, so it must return the
  // same height for the same width.
  std::function<double(double width)> height;
  std::function<void(QPainter&, const QRectF&)> paint;
  // A flexible block is left out of the summed height and the gaps; it only moves the next block
  // down by its share of the spare room.
  bool flex = false;
};

void roundedBox(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& border) {
  p.save();
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  // A pen one unit wide is centred on its path, so pulling the rectangle in by half a unit keeps
  // the whole border inside r.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.restore();
}

// ---- pill
const QFont& pillFont() {
  static const QFont f = posterFont(12, 900);
  return f;
}
QSizeF pillSize(const QString& text) {
  const QFontMetricsF fm(pillFont());
  // The 20 is 10 units of padding on each side. drawPill() takes the same amount off again, and if
  // the two differed, text that fits would be cut.
  return {fm.horizontalAdvance(text) + 20, fm.height() + 10};
}
// Draws the pill with its start edge at `start` (right edge) unless `fromLeft`; returns its width.
double drawPill(QPainter& p, const QPointF& at, const QString& text, const QColor& colour, double maxWidth,
                bool fromLeft = false) {
  QSizeF s = pillSize(text);
  s.setWidth(qMin(s.width(), maxWidth));
  const QRectF r = fromLeft ? QRectF(at, s) : QRectF(QPointF(at.x() - s.width(), at.y()), s);
  roundedBox(p, r, s.height() / 2, colour, white(0.18));
  p.save();
  p.setPen(Qt::white);
  p.setFont(pillFont());
  // Where maxWidth has narrowed the pill, the text is shortened to what is left between the
  // paddings.
  const QString shown = QFontMetricsF(pillFont()).elidedText(text, Qt::ElideRight, r.width() - 20);
  drawTextLine(&p, r.adjusted(10, 0, -10, 0), Qt::AlignCenter, shown);
  p.restore();
  return s.width();
}
Block pillBlock(const QString& text, const QColor& colour) {
  return {[text](double) { return pillSize(text).height(); },
          [text, colour](QPainter& p, const QRectF& r) { drawPill(p, r.topRight(), text, colour, r.width()); }};
}

// ---- a row of pills from the start side, with optional end pill
Block pillRow(QList<QPair<QString, QColor>> startPills, std::optional<QPair<QString, QColor>> endPill) {
  // A pill's height comes from the font and not from its text, so any string serves to measure the
  // row.
  return {[](double) { return pillSize(QStringLiteral("x")).height(); },
          [startPills, endPill](QPainter& p, const QRectF& r) {
            double left = r.left();
            // The end pill is drawn first because its width decides where the start pills must
            // stop. In a row from 0 to 300 with an end pill 50 wide, left becomes 58; a start pill
            // 100 wide then moves x to 194 and leaves 136 for the next one.
            if (endPill) left += drawPill(p, r.topLeft(), endPill->first, endPill->second, r.width(), true) + kGap;
            double x = r.right();
            for (const auto& [text, colour] : startPills) {
              const double room = x - left;
              // With less than 24 units there is hardly anything left beyond the 20 of padding, so
              // this pill and those after it are dropped.
              if (room < 24) break;
              x -= drawPill(p, QPointF(x, r.top()), text, colour, room) + 6;
            }
          }};
}

// ---- title: at most two lines, cut with an ellipsis
QStringList titleLines(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  QList<QPair<int, int>> spans;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(qMax(1.0, width));
    spans.append({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  QStringList out;
  for (int i = 0; i < spans.size() && i < 2; ++i) out << text.mid(spans[i].first, spans[i].second).trimmed();
  // With three or more lines the second is rebuilt from everything after the first, so the
  // ellipsis stands for the text that was cut. simplified() turns line breaks inside the name into
  // spaces.
  if (spans.size() > 2)
    out[1] = QFontMetricsF(font).elidedText(text.mid(spans[1].first).simplified(), Qt::ElideRight, width);
  // Callers get at least one line, so the title keeps its place in the column even when the layout
  // yields nothing.
  if (out.isEmpty()) out << QString();
  return out;
}
Block titleBlock(const QString& name, double size) {
  const QFont font = posterFont(size, 900);
  // For size 22 this is 22 * 1.15 * 1.2 = 30.36, rounded up to 31, so a title of two lines takes
  // 62.
  const double lineHeight = std::ceil(size * 1.15 * 1.2);
  return {[=](double w) { return lineHeight * titleLines(name, font, w).size(); },
          [=](QPainter& p, const QRectF& r) {
            p.save();
            p.setFont(font);
            p.setPen(Qt::white);
            double y = r.top();
            for (const QString& line : titleLines(name, font, r.width())) {
              drawTextLine(&p, QRectF(r.left(), y, r.width(), lineHeight), kPosterDrawingStart, line);
              y += lineHeight;
            }
            p.restore();
          }};
}

// ---- info chips, wrapping over lines from the start side
struct Chip {
  QString label, value;
};
const QFont& chipFont() {
  static const QFont f = posterFont(12, 700);
  return f;
}
// Places chips from the right edge leftwards, relative to a box at 0,0; paint shifts them to the
// real position. With a width of 200 and chips 90, 80 and 60 wide, the first starts at 110 and the
// second at 24, which leaves x at 18. The third does not fit there and starts at 140 on the next
// line. Measuring and painting share this function so that they wrap alike.
QList<QRectF> chipPlaces(const QList<Chip>& chips, double width, double* height) {
  const QFontMetricsF fm(chipFont());
  const double h = fm.height() + 12;
  QList<QRectF> out;
  double x = width, y = 0;
  for (const Chip& c : chips) {
    // A chip is never wider than the row; what does not fit is taken from its value when it is
    // painted.
    const double w = qMin(width, fm.horizontalAdvance(c.label + QStringLiteral(": ")) + fm.horizontalAdvance(c.value) + 20);
    if (x - w < 0 && x < width) {
      x = width;
      y += h + 6;
    }
    out.append(QRectF(x - w, y, w, h));
    x -= w + 6;
  }
  *height = chips.isEmpty() ? 0 : y + h;
  return out;
}
Block chipsBlock(const QList<Chip>& chips) {
  return {[chips](double w) {
            double h = 0;
            chipPlaces(chips, w, &h);
            return h;
          },
          [chips](QPainter& p, const QRectF& r) {
            double h = 0;
            const QList<QRectF> places = chipPlaces(chips, r.width(), &h);
            const QFontMetricsF fm(chipFont());
            p.save();
            p.setFont(chipFont());
            for (qsizetype i = 0; i < chips.size(); ++i) {
              const QRectF box = places[i].translated(r.topLeft());
              roundedBox(p, box, 10, white(0.14), white(0.18));
              const QRectF inner = box.adjusted(10, 0, -10, 0);
              const QString label = chips[i].label + QStringLiteral(": ");
              // The label gets its room first, and the value is shortened to whatever remains to
              // the left of it.
              const double labelWidth = qMin(inner.width(), fm.horizontalAdvance(label));
              p.setPen(white(0.78));
              drawTextLine(&p, QRectF(inner.right() - labelWidth, inner.top(), labelWidth, inner.height()), kPosterDrawingStart, label);
              p.setPen(Qt::white);
              const QRectF valueBox(inner.left(), inner.top(), inner.width() - labelWidth, inner.height());
              drawTextLine(&p, valueBox, kPosterDrawingStart, fm.elidedText(chips[i].value, Qt::ElideRight, valueBox.width()));
            }
            p.restore();
          }};
}

// ---- call to action, optionally with the phone pill at the end side
Block ctaBlock(const QString& cta, const QString& phone, bool compact) {
  const QFont font = posterFont(13, 800);
  const double inset = compact ? 10 : 12;
  const double height = QFontMetricsF(font).height() + 2 * inset;
  return {[height](double) { return height; },
          [=](QPainter& p, const QRectF& r) {
            double right = r.right();
            double left = r.left();
            if (!phone.isEmpty()) {
              const QSizeF s = pillSize(phone);
              // The phone may take at most half the row, so the button keeps the other half less
              // the gap. In a row of 300, a phone pill 110 wide makes the button start at 118.
              const double w = qMin(s.width(), r.width() / 2);
              drawPill(p, QPointF(r.left(), r.top() + (height - s.height()) / 2), phone, white(0.18), w, true);
              left += w + kGap;
            }
            const QRectF box(left, r.top(), right - left, height);
            roundedBox(p, box, 14, white(0.14), white(0.18));
            const int icon = 18;
            p.drawPixmap(QPointF(box.right() - 12 - icon, box.top() + (height - icon) / 2),
                         appIconPixmap(QStringLiteral("shopping_cart_checkout"), icon, Qt::white));
            // The right side gives up 38 units: 12 of margin, 18 for the icon and 8 between icon
            // and text.
            const QRectF textBox = box.adjusted(12, 0, -(12 + icon + 8), 0);
            p.save();
            p.setFont(font);
            p.setPen(Qt::white);
            drawTextLine(&p, textBox, kPosterDrawingStart, QFontMetricsF(font).elidedText(cta, Qt::ElideRight, textBox.width()));
            p.restore();
          }};
}

Block watermarkBlock() {
  // No family is set, so this text uses the application's font, unlike the other texts. Being
  // static, the font is reachable from both closures without a capture.
  static const QFont font = [] {
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    return f;
  }();
  return {[](double) { return QFontMetricsF(font).height(); },
          [](QPainter& p, const QRectF& r) {
            p.save();
            p.setFont(font);
            p.setPen(white(0.65));
            drawTextLine(&p, r, kPosterDrawingStart, QStringLiteral("Powered by Your Store"));
            p.restore();
          }};
}

Block flexBlock() { return {[](double) { return 0.0; }, [](QPainter&, const QRectF&) {}, true}; }

// Gaps are counted only between blocks that are not flexible, just as paintColumn() adds them:
// heights of 20, 30 and 40 with a gap of 8 give 90 + 16 = 106. The two functions must change
// together.
double columnHeight(const QList<Block>& blocks, double width, double gap) {
  double h = 0;
  int shown = 0;
  for (const Block& b : blocks) {
    if (b.flex) continue;
    h += b.height(width);
    ++shown;
  }
  return h + gap * qMax(0, shown - 1);
}

// Lays the blocks out top to bottom; flexible gaps share what is left over.
void paintColumn(QPainter& p, const QRectF& r, const QList<Block>& blocks, double gap) {
  int flex = 0;
  for (const Block& b : blocks) flex += b.flex ? 1 : 0;
  // Held at zero, so content taller than the rectangle runs on downwards and does not turn the
  // flexible gaps negative.
  const double spare = qMax(0.0, r.height() - columnHeight(blocks, r.width(), gap));
  double y = r.top();
  bool first = true;
  for (const Block& b : blocks) {
    if (b.flex) {
      y += spare / qMax(1, flex);
      continue;
    }
    // The gap goes in front of each block but the first. A flexible block adds none of its own, so
    // its neighbours stand one gap plus its share of the spare room apart.
    if (!first) y += gap;
    first = false;
    const double h = b.height(r.width());
    b.paint(p, QRectF(r.left(), y, r.width(), h));
    y += h;
  }
}

// A column inside a translucent panel. The inner blocks are measured at the width less both
// paddings, the same width they are painted at; with another width, titles and chips could wrap
// differently from what was measured.
Block glassBox(QList<Block> inner, double fill) {
  constexpr double pad = 12;
  return {[inner](double w) { return columnHeight(inner, w - 2 * pad, kGap) + 2 * pad; },
          [inner, fill](QPainter& p, const QRectF& r) {
            roundedBox(p, r, 16, white(fill), white(0.18));
            paintColumn(p, r.adjusted(pad, pad, -pad, -pad), inner, kGap);
          }};
}

// Price and stock depend on their switches alone, brand and category also on having text. The list
// can be empty, and contentBlocks() then adds no chips block, as even a block of height zero would
// cost a gap.
QList<Chip> infoChips(const PosterInputs& in) {
  QList<Chip> chips;
  if (in.showPrice) chips.append({in.priceLabel, in.priceText});
  if (in.showStock) chips.append({QStringLiteral("المتوفر"), in.stockText});
  if (in.showBrand && !in.brand.trimmed().isEmpty()) chips.append({QStringLiteral("العلامة"), in.brand});
  if (in.showCategory && !in.category.trimmed().isEmpty()) chips.append({QStringLiteral("التصنيف"), in.category});
  return chips;
}

void appendBadges(QList<Block>& blocks, const PosterInputs& in) {
  if (!in.showBadges) return;
  QList<QPair<QString, QColor>> pills;
  if (in.offer) pills.append({QStringLiteral("عرض"), withAlpha(Palette::danger, 0.75)});
  if (in.popular) pills.append({QStringLiteral("شائع"), withAlpha(Palette::information, 0.65)});
  if (in.featured) pills.append({QStringLiteral("مميز"), withAlpha(Palette::warning, 0.7)});
  // A product without flags gets no row here, since an empty one would still take up a pill's
  // height.
  if (!pills.isEmpty()) blocks.append(pillRow(pills, std::nullopt));
}

void appendCode(QList<Block>& blocks, const PosterInputs& in) {
  if (in.showCode && !in.code.trimmed().isEmpty())
    blocks.append(pillBlock(QStringLiteral("SKU: ") + in.code.trimmed(), white(0.14)));
}

// The order of the appends is the order on the poster from top to bottom. In each template the
// flexible block pushes the title and what follows it to the lower edge. The classic template puts
// those parts straight on the background, the other two wrap them in a glass box.
QList<Block> contentBlocks(const PosterInputs& in) {
  QList<Block> blocks;
  const QList<Chip> chips = infoChips(in);
  switch (in.templ) {
    case PosterTemplate::t1Classic:
      blocks.append(pillRow({{in.headline, withAlpha(Palette::primary, 0.9)}},
                            QPair<QString, QColor>{in.ratioLabel, white(0.18)}));
      appendBadges(blocks, in);
      blocks.append(flexBlock());
      blocks.append(titleBlock(in.name, 22));
      appendCode(blocks, in);
      if (!chips.isEmpty()) blocks.append(chipsBlock(chips));
      blocks.append(ctaBlock(in.cta, in.phone, false));
      break;
    case PosterTemplate::t2Minimal: {
      blocks.append(pillBlock(in.ratioLabel, white(0.16)));
      appendBadges(blocks, in);
      blocks.append(flexBlock());
      QList<Block> inner{pillBlock(in.headline, white(0.16)), titleBlock(in.name, 20)};
      appendCode(inner, in);
      if (!chips.isEmpty()) inner.append(chipsBlock(chips));
      inner.append(ctaBlock(in.cta, in.phone, true));
      blocks.append(glassBox(inner, 0.12));
      break;
    }
    case PosterTemplate::t3Bold: {
      blocks.append(pillRow({{QStringLiteral("🔥"), withAlpha(Palette::warning, 0.85)},
                             {in.headline, withAlpha(Palette::danger, 0.75)}},
                            QPair<QString, QColor>{in.ratioLabel, white(0.16)}));
      appendBadges(blocks, in);
      blocks.append(flexBlock());
      QList<Block> inner{titleBlock(in.name, 23)};
      appendCode(inner, in);
      if (!chips.isEmpty()) inner.append(chipsBlock(chips));
      inner.append(ctaBlock(in.cta, in.phone, false));
      blocks.append(glassBox(inner, 0.10));
      break;
    }
  }
  if (in.showWatermark) blocks.append(watermarkBlock());
  return blocks;
}

// Black from `from` to `to`, as opaque as each (position, opacity) stop says.
QLinearGradient posterShade(const QPointF& from, const QPointF& to, std::initializer_list<std::pair<qreal, qreal>> stops) {
  QLinearGradient g(from, to);
  for (const auto& [at, opacity] : stops) g.setColorAt(at, QColor(0, 0, 0, qRound(255 * opacity)));
  return g;
}

// The text is white and the ground may be white too, so this shade is what makes it readable. It
// darkens downwards for the classic template, towards the bottom right for the minimal one, and
// towards the left for the bold one.
void paintOverlay(QPainter& p, const QRectF& r, PosterTemplate templ) {
  QLinearGradient g;
  switch (templ) {
    case PosterTemplate::t1Classic: g = posterShade(r.topLeft(), r.bottomLeft(), {{0, 0.10}, {0.5, 0.55}, {1, 0.82}}); break;
    case PosterTemplate::t2Minimal: g = posterShade(r.topLeft(), r.bottomRight(), {{0, 0.15}, {0.5, 0.45}, {1, 0.70}}); break;
    case PosterTemplate::t3Bold: g = posterShade(r.topLeft(), r.topRight(), {{0, 0.80}, {1, 0.22}}); break;
  }
  p.fillRect(r, g);
}

void paintBackground(QPainter& p, const QRectF& r, PosterBackground background, const QImage& photo, int angle) {
  // White goes down first in each case, so a plain background or a null photo leaves a white
  // ground.
  p.fillRect(r, Qt::white);
  if (background == PosterBackground::photo && !photo.isNull()) {
    // Cover: scale to fill, crop the overflow around the centre.
    const QSizeF scaled = QSizeF(photo.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    // A 1000 x 500 photo in a 400 x 500 frame at 0,0 keeps its size and starts at x = 200 - 500 =
    // -300. The overhang on both sides is cut by the clip that paintPoster() sets.
    const QRectF target(r.center().x() - scaled.width() / 2, r.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, photo);
    p.restore();
  } else if (background == PosterBackground::loading) {
    p.save();
    p.setPen(QPen(Palette::primary, 2.8, Qt::SolidLine, Qt::RoundCap));
    const QRectF spin(r.center().x() - 15, r.center().y() - 15, 30, 30);
    // QPainter counts angles in sixteenths of a degree, counter-clockwise. The minus sign makes a
    // growing angle turn the three-quarter arc clockwise.
    p.drawArc(spin, -angle * 16, 270 * 16);
    p.restore();
  }
}

}  // namespace

void paintPoster(QPainter& p, const QRectF& frame, const PosterInputs& in, PosterBackground background,
                 const QImage& photo, int spinnerAngle) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setLayoutDirection(Qt::RightToLeft);
  QPainterPath clip;
  clip.addRoundedRect(frame, 18, 18);
  p.fillPath(clip, Palette::page);
  p.setClipPath(clip);
  paintBackground(p, frame, background, photo, spinnerAngle);
  paintOverlay(p, frame, in.templ);
  paintColumn(p, frame.adjusted(kInset, kInset, -kInset, -kInset), contentBlocks(in), kGap);
  // The border is centred on the same outline as the clip, so clipping must end first or the outer
  // half of the line would be lost.
  p.setClipping(false);
  p.setPen(QPen(Palette::border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
  p.restore();
}

// The layout is worked out at the logical size and only then enlarged, so line breaks do not
// depend on the pixel width. A logical width of 360 at 4:5 gives a height of 450; with 1080 pixels
// the scale is 3 and the image 1080 x 1350.
QImage renderPoster(const PosterInputs& in, PosterRatio ratio, double logicalWidth, int pixelWidth,
                    PosterBackground background, const QImage& photo) {
  const double logicalHeight = logicalWidth / posterAspect(ratio);
  const double scale = pixelWidth / logicalWidth;
  QImage image(pixelWidth, qRound(logicalHeight * scale), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the corners outside the rounded frame are not
  // painted, so they must be cleared here.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.scale(scale, scale);
  paintPoster(painter, QRectF(0, 0, logicalWidth, logicalHeight), in, background, photo);
  painter.end();
  return image;
}
