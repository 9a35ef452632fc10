#include "services/receipt_renderer.h"

#include "core/worker.h"
#include "services/print_failure.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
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
  font.setWeight(line.bold ? QFont::Bold : QFont::Normal);
  // A line reads in the direction of its first letter; one without letters (a quantity, price
  // and total line) left to right. In a right-to-left line every value (number, code, phone,
  // date, Latin word) is isolated, so it keeps its own order and its place in the sentence.
  const bool rtl = line.text.isRightToLeft();
  auto layout = std::make_unique<QTextLayout>(rtl ? bidiLine(line.text) : line.text, font, measureDevice());
  QTextOption option;
  Qt::Alignment align = Qt::AlignRight;
  if (line.align == ReceiptAlign::Center) align = Qt::AlignHCenter;
  if (line.align == ReceiptAlign::Left) align = Qt::AlignLeft;
  option.setAlignment(align | Qt::AlignAbsolute);
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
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
// Every line of a document laid out once, with the top it is drawn at.
struct LaidOut {
  std::vector<std::unique_ptr<QTextLayout>> lines;
  QList<double> tops;
  double end = 0;
};

LaidOut layOut(const ReceiptDocument& doc) {
  LaidOut out;
  out.lines.reserve(doc.lines().size());
  double cursor = ReceiptDocument::kTop + (doc.logo().isNull() ? 0 : kLogoAdvance);
  for (const ReceiptLine& line : doc.lines()) {
    out.lines.push_back(layoutLine(line, doc.style().fontFamily));
    out.tops.append(cursor);
    cursor += heightOf(*out.lines.back()) + line.gap;
  }
  out.end = cursor;
  return out;
}

void paintLaidOut(QPainter* painter, const ReceiptDocument& doc, const LaidOut& laid) {
  if (!doc.logo().isNull()) {
    const QImage& logo = doc.logo();
    const double h = kLogoWidth * double(logo.height()) / std::max(1, logo.width());
    painter->drawImage(QRectF(kLogoX, kLogoY, kLogoWidth, h), logo);
  }
  painter->setPen(QColor(0xFF000000u));
  for (size_t i = 0; i < laid.lines.size(); ++i)
    laid.lines[i]->draw(painter, QPointF(ReceiptDocument::kLeftMargin, laid.tops[int(i)]));
}
}  // namespace

QImage ReceiptRenderer::render(const ReceiptDocument& doc) {
  ensureFonts();
  const LaidOut laid = layOut(doc);
  const int height = static_cast<int>(std::floor(laid.end + 40));
  // Premultiplied: the raster engine paints it directly, where straight ARGB costs a conversion of
  // every span drawn. The page is opaque, so its pixels are the same either way.
  QImage image(ReceiptDocument::kPageWidth, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw PrintFailure(QStringLiteral("Receipt image could not be allocated"));
  // White all over, below the page height too, so a long document still prints its text.
  image.fill(0xFFFFFFFF);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  paintLaidOut(&painter, doc, laid);
  painter.end();
  return image;
}

void ReceiptRenderer::paint(QPainter* painter, const ReceiptDocument& doc) {
  ensureFonts();
  paintLaidOut(painter, doc, layOut(doc));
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
  struct Outcome {
    RenderedReceipt receipt;
    std::optional<QString> failure;
  };
  // The job is a named local: GCC 12 destroys a lambda temporary of a co_await twice.
  auto job = [doc = std::move(doc), withPng] {
    Outcome o;
    try {
      o.receipt.image = render(doc);
      if (withPng) o.receipt.png = encodePng(o.receipt.image);
    } catch (const PrintFailure& e) {
      o.failure = e.message();
    }
    return o;
  };
  Outcome out = co_await onWorker(std::move(job));
  if (out.failure) throw PrintFailure(*out.failure);
  co_return std::move(out.receipt);
}
