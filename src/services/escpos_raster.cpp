#include "services/escpos_raster.h"

#include "services/print_failure.h"
#include "services/print_off_thread.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <cmath>
#include <vector>

int EscPosRaster::widthDotsFor(const QString& paperSize) {
  return paperSize == QLatin1String("80mm") ? kDots80 : kDots58;
}

int EscPosRaster::scaledHeight(int srcWidth, int srcHeight, int widthDots) {
  if (srcWidth <= 0) return 0;
  const double rows = std::round(widthDots * (static_cast<double>(srcHeight) / srcWidth));
  return rows >= double(INT_MAX) ? INT_MAX : static_cast<int>(rows);
}

QImage EscPosRaster::decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // Format from the bytes. Our own renderer always hands PNG, whose signature is checked here so
  // the decoder skips probing every installed format; anything else is still auto-detected.
  static const QByteArray kPngSignature = QByteArray::fromHex("89504e470d0a1a0a");
  QImageReader reader(&buffer, bytes.startsWith(kPngSignature) ? QByteArray("PNG") : QByteArray());
  // The size the header declares, read before any pixel: a picture past our own limit is refused
  // undecoded.
  const QSize declared = reader.size();
  const qint64 needMb = declared.isValid() ? qint64(declared.width()) * declared.height() * 4 / (1024 * 1024) + 1 : 0;
  if (needMb > kDecodeLimitMb) return {};
  // Qt's allocation limit is the whole process's: raised for this read alone when the picture
  // needs more, then put back. Decodes take turns so none puts back another's raise.
  static QMutex limitLock;
  QMutexLocker lock(&limitLock);
  const int processLimit = QImageReader::allocationLimit();
  const bool raise = processLimit > 0 && needMb > processLimit;
  if (raise) QImageReader::setAllocationLimit(int(needMb));
  QImage image = reader.read();
  if (raise) QImageReader::setAllocationLimit(processLimit);
  return image;
}

QByteArray EscPosRaster::fromPng(const QByteArray& png, int widthDots) {
  const QImage image = decode(png);
  if (image.isNull()) throw PrintFailure(printmsg::kDecodeFailed);
  return fromImage(image, widthDots);
}

QByteArray EscPosRaster::fromImage(const QImage& source, int widthDots) {
  // Past this the height bytes would wrap and the printer would read the rest as commands.
  if (scaledHeight(source.width(), source.height(), widthDots) > kMaxRows) throw PrintFailure(printmsg::kTooTall);
  return fromImageInParts(source, widthDots);
}

QByteArray EscPosRaster::fromImageInParts(const QImage& source, int widthDots) {
  return fromPicture(PrintPicture(source), widthDots);
}

namespace {
// Rows of a banded picture in straight or premultiplied 32-bit colour, for the job's rows, which
// read them top to bottom. The formats the renderer and the picture loader give are read in place;
// any other (a long document's one-bit bands) is converted a band at a time.
class BandRows {
 public:
  explicit BandRows(const PrintPicture& picture) : m_picture(picture) {}
  const QRgb* row(int y) {
    if (m_index < 0 || y < m_top || y >= m_top + m_band.height()) enter(m_picture.bandAt(y, &m_top));
    return reinterpret_cast<const QRgb*>(m_band.constScanLine(y - m_top));
  }
  bool premultiplied() const { return m_band.format() == QImage::Format_ARGB32_Premultiplied; }

 private:
  void enter(int index) {
    m_index = index;
    const QImage& band = m_picture.bands()[index];
    const QImage::Format f = band.format();
    const bool inPlace =
        f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
    // Straight colour, so a transparent pixel keeps its colour channels.
    m_band = inPlace ? band : band.convertToFormat(QImage::Format_ARGB32);
  }
  const PrintPicture& m_picture;
  QImage m_band;
  int m_index = -1;
  int m_top = 0;
};

// One row of the job: bit 7 - k of each byte for the k-th of its 8 dots, set where the weighted
// value 0.3 R + 0.59 G + 0.11 B of the sampled pixel, in straight colour, is below 140 once rounded.
template <bool Premultiplied>
void thresholdRow(const QRgb* line, const int* srcX, int width, uchar* row) {
  const int rowBytes = EscPosRaster::bytesPerRow(width);
  // A page is mostly runs of one colour: the last pixel's verdict stands for the next one alike.
  QRgb last = ~line[srcX[0]];
  bool lastPrints = false;
  for (int b = 0; b < rowBytes; ++b) {
    uchar byte = 0;
    for (int k = 0; k < 8; ++k) {
      const int x = b * 8 + k;
      if (x >= width) break;
      const QRgb seen = line[srcX[x]];
      if (seen != last) {
        last = seen;
        QRgb p = seen;
        // Opaque pixels (every pixel of a drawn page) are the same in either form.
        if constexpr (Premultiplied) {
          if (qAlpha(p) != 255) p = qUnpremultiply(p);
        }
        lastPrints = EscPosRaster::printsDot(p);
      }
      if (lastPrints) byte |= uchar(1u << (7 - k));
    }
    row[b] = byte;
  }
}
}  // namespace

QByteArray EscPosRaster::fromPicture(const PrintPicture& picture, int widthDots) {
  const int srcW = picture.width();
  const int srcH = picture.height();
  const int width = widthDots;
  const int height = scaledHeight(srcW, srcH, width);
  const int rowBytes = bytesPerRow(width);
  const int parts = std::max(1, (height + kMaxRows - 1) / kMaxRows);
  // A job beyond any paper roll (a picture of absurd proportions) is refused, not allocated.
  if (qint64(rowBytes) * height > kMaxJobBytes) throw PrintFailure(printmsg::kTooTall);

  QByteArray job;
  job.reserve(qsizetype(8) * parts + qsizetype(rowBytes) * height + 1);

  std::vector<int> srcX(width);
  for (int x = 0; x < width; ++x) srcX[x] = sourceIndex(x, srcW, width);
  BandRows rows(picture);
  uchar* out = nullptr;
  int partStart = 0;
  int partEnd = 0;
  // A raster image header for the rows from `y` on; the rows are sampled over the whole height,
  // so the parts printed one after the other are the document printed at once.
  auto startPart = [&](int y) {
    const int count = std::min(kMaxRows, height - y);
    partStart = y;
    partEnd = y + count;
    job.append(char(0x1D)).append(char(0x76)).append(char(0x30)).append(char(0x00));
    job.append(char(rowBytes % 256)).append(char(rowBytes / 256));
    job.append(char(count % 256)).append(char(count / 256));
    const qsizetype base = job.size();
    job.resize(base + qsizetype(rowBytes) * count);
    out = reinterpret_cast<uchar*>(job.data()) + base;
  };
  startPart(0);
  for (int y = 0; y < height; ++y) {
    if (y == partEnd) startPart(y);
    const QRgb* line = rows.row(sourceIndex(y, srcH, height));
    uchar* row = out + qsizetype(y - partStart) * rowBytes;
    if (rows.premultiplied())
      thresholdRow<true>(line, srcX.data(), width, row);
    else
      thresholdRow<false>(line, srcX.data(), width, row);
  }
  job.append(char(0x0A));
  return job;
}

QCoro::Task<QByteArray> EscPosRaster::convertOffThread(RenderedReceipt receipt, int widthDots, bool inParts) {
  auto step = [receipt = std::move(receipt), widthDots, inParts] {
    QImage image = receipt.image;
    if (image.isNull()) image = decode(receipt.png);
    if (image.isNull()) throw PrintFailure(printmsg::kDecodeFailed);
    return inParts ? fromImageInParts(image, widthDots) : fromImage(image, widthDots);
  };
  // A named local: GCC 12 destroys a lambda temporary of a co_await twice.
  co_return co_await printStepOffThread(std::move(step));
}

QCoro::Task<QByteArray> EscPosRaster::convertOffThread(PrintPicture picture, int widthDots) {
  auto step = [picture = std::move(picture), widthDots] {
    if (picture.isNull()) throw PrintFailure(printmsg::kDecodeFailed);
    return fromPicture(picture, widthDots);
  };
  // A named local: GCC 12 destroys a lambda temporary of a co_await twice.
  co_return co_await printStepOffThread(std::move(step));
}
