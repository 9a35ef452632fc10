#include "services/receipt_renderer.h"

#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_off_thread.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

ReceiptAlign receiptAlignFromKey(const QString& key) {
  if (key == QLatin1String("center")) return ReceiptAlign::Center;
  if (key == QLatin1String("left")) return ReceiptAlign::Left;
  return ReceiptAlign::Right;
}

ReceiptStyle ReceiptStyle::silentSale() { return {5000, 28, QStringLiteral("Tajawal"), ReceiptAlign::Right}; }
ReceiptStyle ReceiptStyle::saleScreen(const QString& font, ReceiptAlign align) { return {5000, 28, font, align}; }
ReceiptStyle ReceiptStyle::silentOrder(const QString& font, ReceiptAlign align) { return {5000, 26, font, align}; }
ReceiptStyle ReceiptStyle::orderScreen(const QString& font, ReceiptAlign align) { return {4000, 32, font, align}; }
ReceiptStyle ReceiptStyle::statementScreen(const QString& font, ReceiptAlign align) {
  return {9000, 26, font, align};
}

ReceiptDocument::ReceiptDocument(ReceiptStyle style) : m_style(std::move(style)) {}

ReceiptLine ReceiptDocument::txt(const QString& text, bool bold, std::optional<double> size,
                                 std::optional<ReceiptAlign> align) const {
  return ReceiptLine{text, size.value_or(m_style.defaultSize), bold, align.value_or(m_style.defaultAlign),
                     kDefaultGap};
}

void ReceiptDocument::draw(ReceiptLine line, double gap) {
  line.gap = gap;
  m_lines.append(std::move(line));
}

void ReceiptDocument::add(const QString& text, bool bold, std::optional<double> size,
                          std::optional<ReceiptAlign> align, double gap) {
  draw(txt(text, bold, size, align), gap);
}

void ReceiptDocument::setLogo(const QImage& logo) { m_logo = logo; }

bool ReceiptDocument::operator==(const ReceiptDocument& o) const {
  return m_style == o.m_style && m_lines == o.m_lines && m_logo.isNull() == o.m_logo.isNull();
}

namespace {
constexpr int kLogoWidth = 180;
constexpr int kLogoX = 200;
constexpr int kLogoY = 10;
constexpr double kLogoAdvance = 200;
// Lines laid out in the measuring pass are kept for drawing up to this many; a longer document
// lays the rest out again as it draws them, so its layouts never pile up.
constexpr int kKeptLayouts = 512;

// Layouts are measured against an image so the metrics match the final painting.
QPaintDevice* measureDevice() {
  static QImage device(1, 1, QImage::Format_ARGB32);
  return &device;
}

void ensureFonts() {
  static const bool done = [] {
    registerAppFonts();
    return true;
  }();
  (void)done;
}

std::unique_ptr<QTextLayout> layoutLine(const ReceiptLine& line, const QString& family) {
  QFont font(family);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(line.size))));
  font.setWeight(QFont::Weight(ReceiptRenderer::drawnWeight(line)));
  // The mixed-text rule of every drawn line: right to left when the line holds Arabic (whatever
  // its first letter), else left to right (a quantity, price and total line); every value
  // (number, code, phone, date, Latin word) isolated, so it keeps its own order and its place.
  auto layout = std::make_unique<QTextLayout>(bidiLine(line.text), font, measureDevice());
  QTextOption option;
  Qt::Alignment align = Qt::AlignRight;
  if (line.align == ReceiptAlign::Center) align = Qt::AlignHCenter;
  if (line.align == ReceiptAlign::Left) align = Qt::AlignLeft;
  option.setAlignment(align | Qt::AlignAbsolute);
  option.setTextDirection(lineDirection(line.text));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  double y = 0;
  for (;;) {
    QTextLine tl = layout->createLine();
    if (!tl.isValid()) break;
    tl.setLineWidth(ReceiptDocument::kLineWidth);
    tl.setPosition(QPointF(0, y));
    y += tl.height();
  }
  layout->endLayout();
  return layout;
}

double heightOf(const QTextLayout& layout) {
  double h = 0;
  for (int i = 0; i < layout.lineCount(); ++i) h += layout.lineAt(i).height();
  return h;
}
}  // namespace

int ReceiptRenderer::drawnWeight(const ReceiptLine& line) {
  if (line.bold) return QFont::Bold;
  return line.size < 26 ? QFont::Medium : QFont::Normal;
}

QList<QGlyphRun> ReceiptRenderer::glyphRuns(const ReceiptLine& line, const QString& family) {
  ensureFonts();
  return layoutLine(line, family)->glyphRuns();
}

double ReceiptRenderer::lineHeight(const ReceiptLine& line, const QString& family) {
  ensureFonts();
  return heightOf(*layoutLine(line, family));
}

QList<double> ReceiptRenderer::lineTops(const ReceiptDocument& doc, double* endCursor) {
  ensureFonts();
  QList<double> tops;
  double cursor = ReceiptDocument::kTop + (doc.logo().isNull() ? 0 : kLogoAdvance);
  for (const ReceiptLine& line : doc.lines()) {
    tops.append(cursor);
    cursor += lineHeight(line, doc.style().fontFamily) + line.gap;
  }
  if (endCursor) *endCursor = cursor;
  return tops;
}

namespace {
// Every line of a document measured: its top and height, and its layout while few are kept.
struct Measured {
  std::vector<std::unique_ptr<QTextLayout>> kept;
  std::vector<double> tops;
  std::vector<double> heights;
  double end = 0;
};

// Reports `done` of `total` steps as a percentage, when it changed.
void report(std::atomic<int>* progress, qsizetype done, qsizetype total) {
  if (!progress || total <= 0) return;
  const int percent = int(std::min<qsizetype>(100, done * 100 / total));
  if (progress->load(std::memory_order_relaxed) != percent) progress->store(percent, std::memory_order_relaxed);
}

Measured measure(const ReceiptDocument& doc, std::atomic<int>* progress) {
  Measured out;
  const qsizetype n = doc.lines().size();
  out.tops.reserve(size_t(n));
  out.heights.reserve(size_t(n));
  double cursor = ReceiptDocument::kTop + (doc.logo().isNull() ? 0 : kLogoAdvance);
  for (qsizetype i = 0; i < n; ++i) {
    const ReceiptLine& line = doc.lines()[i];
    std::unique_ptr<QTextLayout> layout = layoutLine(line, doc.style().fontFamily);
    const double h = heightOf(*layout);
    out.tops.push_back(cursor);
    out.heights.push_back(h);
    if (i < kKeptLayouts) out.kept.push_back(std::move(layout));
    cursor += h + line.gap;
    report(progress, i + 1, 2 * n);
  }
  out.end = cursor;
  return out;
}

// Which dot of the 384-dot print each page pixel along one side stands for. Every dot owns the
// pixel that the 384-dot resize samples for it and at least one that the 576-dot resize samples
// (a pixel between two sampled ones joins the dot that needs it), so a page filled dot by dot
// prints each dot at 384 dots and at least once at 576.
std::vector<int> dotsOfPixels(int pixels, int dots, int wideDots) {
  std::vector<int> dotOf(size_t(std::max(0, pixels)), 0);
  if (pixels <= 0 || dots <= 0) return dotOf;
  std::vector<int> home(static_cast<size_t>(dots));
  for (int d = 0; d < dots; ++d) home[size_t(d)] = EscPosRaster::sourceIndex(d, pixels, dots);
  std::vector<char> wide(size_t(pixels), 0);
  for (int x = 0; x < wideDots; ++x) wide[size_t(EscPosRaster::sourceIndex(x, pixels, wideDots))] = 1;
  // Homes own themselves; the pixels between two homes go half to each.
  for (int p = 0; p <= home[0]; ++p) dotOf[size_t(p)] = 0;
  for (int d = 0; d + 1 < dots; ++d) {
    const int from = home[size_t(d)], to = home[size_t(d + 1)];
    for (int p = from; p < to; ++p) dotOf[size_t(p)] = p - from <= (to - from - 1) / 2 ? d : d + 1;
  }
  for (int p = home[size_t(dots - 1)]; p < pixels; ++p) dotOf[size_t(p)] = dots - 1;
  // A dot whose home the wider resize skips takes the pixel next to it from its neighbour.
  for (int d = 0; d < dots; ++d) {
    const int h = home[size_t(d)];
    if (wide[size_t(h)]) continue;
    if (h + 1 < pixels && dotOf[size_t(h + 1)] == d + 1 && (d + 1 >= dots || home[size_t(d + 1)] != h + 1))
      dotOf[size_t(h + 1)] = d;
    else if (h > 0 && dotOf[size_t(h - 1)] == d - 1 && home[size_t(d - 1)] != h - 1)
      dotOf[size_t(h - 1)] = d;
  }
  return dotOf;
}

// The page's pixels as dots of the 384-dot print, for a page `height` rows high.
struct DotGrid {
  int rows = 0;  // dot rows
  double scaleX = 0, scaleY = 0;
  std::vector<int> dotOfRow;
  // The page columns of each dot column: the first and how many.
  std::vector<std::pair<int, int>> columnsOfDot;
  explicit DotGrid(int height) {
    const int width = ReceiptDocument::kPageWidth;
    const int narrow = EscPosRaster::kDots58, wide = EscPosRaster::kDots80;
    rows = EscPosRaster::scaledHeight(width, height, narrow);
    scaleX = double(narrow) / width;
    scaleY = height > 0 ? double(rows) / height : 0;
    static const std::vector<std::pair<int, int>> columns = [&] {
      const std::vector<int> dotOf = dotsOfPixels(width, narrow, wide);
      std::vector<std::pair<int, int>> out(size_t(narrow), {0, 0});
      for (int c = width - 1; c >= 0; --c) out[size_t(dotOf[size_t(c)])] = {c, out[size_t(dotOf[size_t(c)])].second + 1};
      return out;
    }();
    columnsOfDot = columns;
    dotOfRow = dotsOfPixels(height, rows, EscPosRaster::scaledHeight(width, height, wide));
  }
};

// One line drawn on the dot grid: its solid dots, a byte per dot, in the rows from `top` on that
// hold any.
struct DotLine {
  int top = 0;
  int rows = 0;
  std::vector<uchar> dots;
};

// Dot rows above and below a line's box kept for ink that goes past it (marks, tall glyphs).
int inkMargin(double size, const DotGrid& grid) { return int(std::ceil(size * grid.scaleY)) + 2; }

DotLine drawLine(const QTextLayout& layout, double lineTop, double lineHeight, double size, const DotGrid& grid) {
  const int margin = inkMargin(size, grid);
  const double y = lineTop * grid.scaleY;
  DotLine out;
  out.top = int(std::floor(y)) - margin;
  out.rows = int(std::ceil(lineHeight * grid.scaleY)) + 2 * margin + 1;
  const int width = EscPosRaster::kDots58;
  QImage strip(width, out.rows, QImage::Format_ARGB32_Premultiplied);
  strip.fill(0xFFFFFFFF);
  {
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Page coordinates onto the strip; only a whole number of dot rows tells one strip from
    // another, so a line comes out the same whichever band draws it.
    painter.setTransform(QTransform(grid.scaleX, 0, 0, grid.scaleY, 0, -double(out.top)));
    painter.setPen(QColor(0xFF000000u));
    layout.draw(&painter, QPointF(ReceiptDocument::kLeftMargin, lineTop));
  }
  // The columns the text can reach: its lines' natural widths where they are aligned, with room
  // for ink past them.
  QRectF reach;
  for (int i = 0; i < layout.lineCount(); ++i) reach |= layout.lineAt(i).naturalTextRect();
  const int from = std::clamp(int(std::floor((ReceiptDocument::kLeftMargin + reach.left() - size) * grid.scaleX)), 0, width);
  const int to = std::clamp(int(std::ceil((ReceiptDocument::kLeftMargin + reach.right() + size) * grid.scaleX)), from, width);
  out.dots.assign(size_t(width) * size_t(out.rows), 0);
  int first = out.rows, last = -1;
  for (int r = 0; r < out.rows; ++r) {
    const auto* px = reinterpret_cast<const QRgb*>(strip.constScanLine(r));
    uchar* dot = out.dots.data() + size_t(r) * size_t(width);
    // The printer's own threshold (EscPosRaster::printsDot) on the opaque strip: what is solid here
    // prints, the rest is paper.
    uchar any = 0;
    for (int x = from; x < to; ++x) {
      dot[x] = EscPosRaster::printsDot(px[x]);
      any |= dot[x];
    }
    if (any) {
      first = std::min(first, r);
      last = r;
    }
  }
  // Only the rows with ink are kept.
  if (last < first) return DotLine{out.top, 0, {}};
  out.dots.erase(out.dots.begin() + qsizetype(last + 1) * width, out.dots.end());
  out.dots.erase(out.dots.begin(), out.dots.begin() + qsizetype(first) * width);
  out.top += first;
  out.rows = last - first + 1;
  return out;
}

// The page rows [from, to) as a band of 32-bit colour or of one bit a pixel.
QImage blankBand(int rows, bool oneBit) {
  QImage band(ReceiptDocument::kPageWidth, rows, oneBit ? QImage::Format_Mono : QImage::Format_ARGB32_Premultiplied);
  if (band.isNull()) throw PrintFailure(QStringLiteral("Receipt image could not be allocated"));
  if (oneBit) {
    band.setColorTable({0xFFFFFFFFu, 0xFF000000u});
    band.fill(0);
  } else {
    band.fill(0xFFFFFFFFu);
  }
  return band;
}

// Fills the band's rows from the dots of the grid rows it stands for; rows of dot rows without ink
// stay paper.
void fillBand(QImage& band, int from, const DotGrid& grid, const std::vector<uchar>& dots,
              const std::vector<uchar>& inked, int dotTop) {
  const int dotWidth = EscPosRaster::kDots58;
  const bool oneBit = band.format() == QImage::Format_Mono;
  int lastDot = -1;
  for (int r = 0; r < band.height(); ++r) {
    const int dotRow = grid.dotOfRow[size_t(from + r)];
    if (!inked[size_t(dotRow - dotTop)]) continue;
    uchar* out = band.scanLine(r);
    if (dotRow == lastDot) {
      std::memcpy(out, band.constScanLine(r - 1), size_t(band.bytesPerLine()));
      continue;
    }
    lastDot = dotRow;
    const uchar* dot = dots.data() + size_t(dotRow - dotTop) * size_t(dotWidth);
    for (int d = 0; d < dotWidth; ++d) {
      if (!dot[d]) continue;
      const auto [column, count] = grid.columnsOfDot[size_t(d)];
      for (int c = column; c < column + count; ++c) {
        if (oneBit)
          out[c >> 3] |= uchar(0x80u >> (c & 7));
        else
          reinterpret_cast<QRgb*>(out)[c] = 0xFF000000u;
      }
    }
  }
}

void drawLogo(QPainter* painter, const QImage& logo) {
  const double h = kLogoWidth * double(logo.height()) / std::max(1, logo.width());
  painter->drawImage(QRectF(kLogoX, kLogoY, kLogoWidth, h), logo);
}
}  // namespace

PrintPicture ReceiptRenderer::renderBands(const ReceiptDocument& doc, int bandRows, std::atomic<int>* progress) {
  ensureFonts();
  report(progress, 0, 1);
  Measured measured = measure(doc, progress);
  const int height = static_cast<int>(std::floor(measured.end + 40));
  const DotGrid grid(height);
  const qsizetype n = doc.lines().size();
  const bool oneBand = height <= bandRows;
  const int dotWidth = EscPosRaster::kDots58;
  int widestMargin = 0;
  for (const ReceiptLine& line : doc.lines()) widestMargin = std::max(widestMargin, inkMargin(line.size, grid));
  const double logoBottom =
      doc.logo().isNull() ? 0 : kLogoY + kLogoWidth * double(doc.logo().height()) / std::max(1, doc.logo().width());

  QList<QImage> bands;
  qsizetype next = 0;      // first line not yet drawn
  std::map<qsizetype, DotLine> pending;  // drawn lines that reach below the band they were drawn for
  for (int from = 0; from < height;) {
    // A band ends where a dot row ends, so every dot row is filled by one band.
    int to = oneBand ? height : std::min(height, from + std::max(1, bandRows));
    while (to < height && grid.dotOfRow[size_t(to)] == grid.dotOfRow[size_t(to - 1)]) ++to;
    const int dotTop = grid.dotOfRow[size_t(from)];
    const int dotEnd = grid.dotOfRow[size_t(to - 1)] + 1;
    std::vector<uchar> dots(size_t(dotEnd - dotTop) * size_t(dotWidth), 0);
    std::vector<uchar> inked(size_t(dotEnd - dotTop), 0);
    // The lines that may reach these dot rows: those drawn earlier and still pending, and the next
    // ones until no later line's ink can start above the band's end.
    while (next < n) {
      const ReceiptLine& line = doc.lines()[next];
      const double top = measured.tops[size_t(next)];
      if (int(std::floor(top * grid.scaleY)) - widestMargin >= dotEnd) break;
      std::unique_ptr<QTextLayout> again;
      const QTextLayout* layout = next < qsizetype(measured.kept.size()) ? measured.kept[size_t(next)].get() : nullptr;
      if (!layout) layout = (again = layoutLine(line, doc.style().fontFamily)).get();
      pending.emplace(next, drawLine(*layout, top, measured.heights[size_t(next)], line.size, grid));
      if (next < qsizetype(measured.kept.size())) measured.kept[size_t(next)].reset();
      ++next;
      report(progress, n + next, 2 * n);
    }
    for (auto it = pending.begin(); it != pending.end();) {
      const DotLine& line = it->second;
      const int first = std::max(line.top, dotTop), last = std::min(line.top + line.rows, dotEnd);
      for (int r = first; r < last; ++r) {
        const uchar* src = line.dots.data() + size_t(r - line.top) * size_t(dotWidth);
        uchar* dst = dots.data() + size_t(r - dotTop) * size_t(dotWidth);
        uchar any = 0;
        for (int x = 0; x < dotWidth; ++x) {
          dst[x] |= src[x];
          any |= src[x];
        }
        inked[size_t(r - dotTop)] |= any;
      }
      it = line.top + line.rows <= dotEnd ? pending.erase(it) : std::next(it);
    }
    // A band that holds the logo keeps its colours.
    const bool logoHere = !doc.logo().isNull() && from < logoBottom;
    QImage band = blankBand(to - from, !oneBand && !logoHere);
    fillBand(band, from, grid, dots, inked, dotTop);
    if (logoHere) {
      QPainter painter(&band);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.translate(0, -from);
      drawLogo(&painter, doc.logo());
    }
    bands.append(std::move(band));
    from = to;
  }
  report(progress, 1, 1);
  return PrintPicture(std::move(bands));
}

QImage ReceiptRenderer::render(const ReceiptDocument& doc) {
  const PrintPicture picture = renderBands(doc, std::numeric_limits<int>::max());
  return picture.bands().value(0);
}

void ReceiptRenderer::paint(QPainter* painter, const ReceiptDocument& doc) {
  ensureFonts();
  if (!doc.logo().isNull()) drawLogo(painter, doc.logo());
  painter->setPen(QColor(0xFF000000u));
  double cursor = ReceiptDocument::kTop + (doc.logo().isNull() ? 0 : kLogoAdvance);
  for (const ReceiptLine& line : doc.lines()) {
    const std::unique_ptr<QTextLayout> layout = layoutLine(line, doc.style().fontFamily);
    layout->draw(painter, QPointF(ReceiptDocument::kLeftMargin, cursor));
    cursor += heightOf(*layout) + line.gap;
  }
}

QByteArray ReceiptRenderer::renderPng(const ReceiptDocument& doc) { return encodePng(render(doc)); }

QByteArray ReceiptRenderer::encodePng(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  // A receipt is mostly white: the fastest deflate level is as small as the default and about
  // twice as quick. Qt's scale runs from 0 to 100, about 11 to a deflate level (0 to 10 store
  // the pixels uncompressed). The pixels, and so every job made from them, are the same.
  writer.setCompression(11);
  if (!writer.write(image)) throw PrintFailure(QStringLiteral("Receipt image could not be encoded"));
  return png;
}

QCoro::Task<RenderedReceipt> ReceiptRenderer::renderOffThread(ReceiptDocument doc, bool withPng) {
  // Fonts are registered with the application on its own thread before any worker lays out text.
  ensureFonts();
  auto step = [doc = std::move(doc), withPng] {
    RenderedReceipt receipt;
    receipt.image = render(doc);
    if (withPng) receipt.png = encodePng(receipt.image);
    return receipt;
  };
  // A named local: GCC 12 destroys a lambda temporary of a co_await twice.
  co_return co_await printStepOffThread(std::move(step));
}

QCoro::Task<DrawnDocument> ReceiptRenderer::drawOffThread(ReceiptDocument doc, std::shared_ptr<std::atomic<int>> progress) {
  ensureFonts();
  auto step = [doc = std::move(doc), progress] {
    DrawnDocument drawn;
    drawn.picture = renderBands(doc, kBandRows, progress.get());
    if (drawn.picture.bands().size() == 1) drawn.png = encodePng(drawn.picture.bands().first());
    return drawn;
  };
  // A named local: GCC 12 destroys a lambda temporary of a co_await twice.
  co_return co_await printStepOffThread(std::move(step));
}
