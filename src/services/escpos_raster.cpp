#include "services/escpos_raster.h"

#include "core/worker.h"
#include "services/print_failure.h"

#include <QBuffer>
#include <QImageReader>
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

QByteArray EscPosRaster::fromPng(const QByteArray& png, int widthDots) {
  QImage image;
  // Format from the bytes. Our own renderer always hands PNG, whose signature is checked here so
  // the decoder skips probing every installed format; anything else is still auto-detected.
  static const QByteArray kPngSignature = QByteArray::fromHex("89504e470d0a1a0a");
  const bool isPng = png.startsWith(kPngSignature);
  const bool ok = isPng ? image.loadFromData(png, "PNG") : image.loadFromData(png);
  if (!ok || image.isNull()) throw PrintFailure(printmsg::kDecodeFailed);
  return fromImage(image, widthDots);
}

QByteArray EscPosRaster::fromImage(const QImage& source, int widthDots) {
  const int srcW = source.width();
  const int srcH = source.height();
  const int width = widthDots;
  const int height = scaledHeight(srcW, srcH, width);
  const int rowBytes = bytesPerRow(width);
  // Past this the height bytes would wrap and the printer would read the rest as commands.
  if (height > kMaxRows) throw PrintFailure(printmsg::kTooTall);
  // Pixels are read in straight (not premultiplied) colour, so a transparent pixel keeps its colour
  // channels. The formats the renderer and the picture loader give are read in place; any other is
  // converted once.
  const QImage::Format f = source.format();
  const bool inPlace =
      f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
  const QImage src = inPlace ? source : source.convertToFormat(QImage::Format_ARGB32);
  const bool premultiplied = f == QImage::Format_ARGB32_Premultiplied;

  QByteArray job;
  job.reserve(8 + rowBytes * height + 1);
  job.append(char(0x1D)).append(char(0x76)).append(char(0x30)).append(char(0x00));
  job.append(char(rowBytes % 256)).append(char(rowBytes / 256));
  job.append(char(height % 256)).append(char(height / 256));

  // Nearest neighbour: each target pixel samples the source pixel under its centre.
  std::vector<int> srcX(width);
  for (int x = 0; x < width; ++x) {
    srcX[x] = std::min(srcW - 1, static_cast<int>((x + 0.5) * srcW / width));
  }
  const int base = job.size();
  job.resize(base + rowBytes * height);
  auto* out = reinterpret_cast<uchar*>(job.data()) + base;
  for (int y = 0; y < height; ++y) {
    const int sy = std::min(srcH - 1, static_cast<int>((y + 0.5) * srcH / height));
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    uchar* row = out + y * rowBytes;
    for (int b = 0; b < rowBytes; ++b) {
      uchar byte = 0;
      for (int k = 0; k < 8; ++k) {
        const int x = b * 8 + k;
        if (x >= width) break;
        QRgb p = line[srcX[x]];
        if (premultiplied && qAlpha(p) != 255) p = qUnpremultiply(p);
        const double lum = 0.3 * qRed(p) + 0.59 * qGreen(p) + 0.11 * qBlue(p);
        // Rounded to the nearest whole value and compared with 140: the same as below 139.5.
        if (lum < 139.5) byte |= uchar(1u << (7 - k));
      }
      row[b] = byte;
    }
  }
  job.append(char(0x0A));
  return job;
}

QCoro::Task<QByteArray> EscPosRaster::convertOffThread(RenderedReceipt receipt, int widthDots) {
  struct Outcome {
    QByteArray job;
    std::optional<QString> failure;
  };
  // The job is a named local: GCC 12 destroys a lambda temporary of a co_await twice.
  auto job = [receipt = std::move(receipt), widthDots] {
    Outcome o;
    try {
      o.job = receipt.image.isNull() ? fromPng(receipt.png, widthDots) : fromImage(receipt.image, widthDots);
    } catch (const PrintFailure& e) {
      o.failure = e.message();
    }
    return o;
  };
  Outcome out = co_await onWorker(std::move(job));
  if (out.failure) throw PrintFailure(*out.failure);
  co_return std::move(out.job);
}
