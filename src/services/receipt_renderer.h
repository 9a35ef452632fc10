#pragma once
// Every printed document is a list of text lines drawn one under the other on a white page
// 580 px wide, then encoded as PNG. A document is plain data (so two documents compare as
// values); ReceiptRenderer paints it.

#include "ui/print_picture.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class QPainter;

enum class ReceiptAlign { Right, Center, Left };

// "center" centres, "left" aligns left, every other key (and none) aligns right.
ReceiptAlign receiptAlignFromKey(const QString& key);

struct ReceiptLine {
  QString text;
  double size = 28;
  bool bold = false;
  ReceiptAlign align = ReceiptAlign::Right;
  double gap = 6;  // space after the line
  bool operator==(const ReceiptLine&) const = default;
};

// The parameters a path renders with.
struct ReceiptStyle {
  int pageHeight = 5000;
  double defaultSize = 28;
  QString fontFamily = QStringLiteral("Tajawal");
  ReceiptAlign defaultAlign = ReceiptAlign::Right;
  bool operator==(const ReceiptStyle&) const = default;

  // Silent counter-sale receipt: always Tajawal, right.
  static ReceiptStyle silentSale();
  // Counter-sale print screen.
  static ReceiptStyle saleScreen(const QString& font, ReceiptAlign align);
  // Silent store-order receipt.
  static ReceiptStyle silentOrder(const QString& font, ReceiptAlign align);
  // Store-order print screen.
  static ReceiptStyle orderScreen(const QString& font, ReceiptAlign align);
  // Party statement print screen.
  static ReceiptStyle statementScreen(const QString& font, ReceiptAlign align);
};

class ReceiptDocument {
 public:
  static constexpr int kPageWidth = 580;
  static constexpr int kLeftMargin = 20;
  static constexpr int kLineWidth = 540;
  static constexpr double kTop = 30;
  static constexpr double kDefaultGap = 6;
  static inline const QString kSeparator30 = QString(30, QLatin1Char('-'));
  static inline const QString kSeparator31 = QString(31, QLatin1Char('-'));

  explicit ReceiptDocument(ReceiptStyle style = {});

  // A line with the style's defaults for whatever is not given.
  ReceiptLine txt(const QString& text, bool bold = false, std::optional<double> size = std::nullopt,
                  std::optional<ReceiptAlign> align = std::nullopt) const;
  // Appends the line with the gap after it.
  void draw(ReceiptLine line, double gap = kDefaultGap);
  // txt + draw in one call.
  void add(const QString& text, bool bold = false, std::optional<double> size = std::nullopt,
           std::optional<ReceiptAlign> align = std::nullopt, double gap = kDefaultGap);

  // The order print screen's logo: 180 px wide at (200, 10); the first line then starts at 230.
  void setLogo(const QImage& logo);
  const QImage& logo() const { return m_logo; }

  const ReceiptStyle& style() const { return m_style; }
  const QList<ReceiptLine>& lines() const { return m_lines; }
  // Documents compare by style, lines and whether a logo is drawn.
  bool operator==(const ReceiptDocument& o) const;

 private:
  ReceiptStyle m_style;
  QList<ReceiptLine> m_lines;
  QImage m_logo;
};

// A rendered document: its picture, and beside it the PNG bytes where a path shows or keeps
// them. Printing converts from the picture; bytes alone (a PNG from elsewhere) are decoded first.
struct RenderedReceipt {
  QImage image;
  QByteArray png;
  RenderedReceipt() = default;
  RenderedReceipt(QImage picture, QByteArray encoded = {}) : image(std::move(picture)), png(std::move(encoded)) {}
  RenderedReceipt(QByteArray encoded) : png(std::move(encoded)) {}
};

// A document drawn for a print screen: its picture in bands, and the PNG of a document of one band.
struct DrawnDocument {
  PrintPicture picture;
  QByteArray png;
};

// How the page is drawn so that the printer's resize (nearest neighbour to 384 or 576 dots, then a
// threshold) keeps every glyph whole: the text is drawn solid on the grid of the 384-dot print,
// each dot filled over the page pixels that stand for it, so the 384-dot resize samples exactly
// the dots drawn and the 576-dot one at least one pixel of each. Antialiased text on the page
// itself would lose its grey edges and every third column at 384 dots.
class ReceiptRenderer final {
 public:
  // Page rows a long document's band holds (a receipt is one band).
  static constexpr int kBandRows = 4096;

  // Paints the document; the image is 580 px wide and (cursor + 40) px high, fraction dropped,
  // white all over. Registers the bundled fonts on first use.
  static QImage render(const ReceiptDocument& doc);
  // The same page in bands of about `bandRows` rows, stacked top to bottom: one band of 32-bit
  // colour when the page fits in one, else one-bit bands, each the rows of the page render() gives.
  // `progress`, when given, goes from 0 to 100 as the lines are measured and drawn.
  static PrintPicture renderBands(const ReceiptDocument& doc, int bandRows = kBandRows,
                                  std::atomic<int>* progress = nullptr);
  // The logo and the lines as laid out for render(), drawn as text on a page the caller gives.
  static void paint(QPainter* painter, const ReceiptDocument& doc);
  static QByteArray renderPng(const ReceiptDocument& doc);
  // 8-bit RGBA PNG at a fast compression level; throws PrintFailure when encoding fails.
  static QByteArray encodePng(const QImage& image);
  // render() (and encodePng() when asked) on a worker; resumes on the calling thread and throws
  // there what render() would throw.
  static QCoro::Task<RenderedReceipt> renderOffThread(ReceiptDocument doc, bool withPng);
  // renderBands() on a worker, with the PNG of a document of one band; `progress` as there.
  static QCoro::Task<DrawnDocument> drawOffThread(ReceiptDocument doc, std::shared_ptr<std::atomic<int>> progress);
  // Height of one line laid out 540 px wide in `family` (wrapping included).
  static double lineHeight(const ReceiptLine& line, const QString& family);
  // The glyphs of one line as render() lays them out, positions relative to the line's top-left.
  static QList<QGlyphRun> glyphRuns(const ReceiptLine& line, const QString& family);
  // Top of every line and the final cursor, as render() places them.
  static QList<double> lineTops(const ReceiptDocument& doc, double* endCursor = nullptr);
  // The weight a line is drawn in: bold, or under 26 px medium (a regular stroke of the small
  // lines is thinner than a dot of the 384-dot print), else regular.
  static int drawnWeight(const ReceiptLine& line);
};
