// The raster conversion: from arbitrary image bytes, and from images of odd sizes and formats.
// First byte: bit 0 picks bytes (0) or a built image (1); bit 1 picks 384 or 576 dots.

#include "fuzz_support.h"

#include "services/escpos_raster.h"
#include "services/print_failure.h"

#include <QImage>
#include <cstring>

// Turns the input into a raster print job by one of two routes and compares the job with the sizes
// EscPosRaster computes. Encoded bytes go through fromPng, where a PrintFailure is an accepted
// end. A built QImage goes through fromImage, where a PrintFailure is accepted only for an image
// that scales to more than kMaxRows rows. Jobs from both routes end in checkJob.
KESTROVA_FUZZ_INIT

namespace {

// A job is 8 header bytes, the packed rows and one closing byte: 48 bytes per row and 100 rows
// make 8 + 4800 + 1 = 4809. The size is compared before any byte is read by index.
void checkJob(const QByteArray& job, int srcW, int srcH, int widthDots) {
  const int height = EscPosRaster::scaledHeight(srcW, srcH, widthDots);
  const int rowBytes = EscPosRaster::bytesPerRow(widthDots);
  fuzz::check(job.size() == 8 + qsizetype(rowBytes) * height + 1, "job size",
              QStringLiteral("%1x%2 -> %3").arg(srcW).arg(srcH).arg(job.size()));
  const auto* b = reinterpret_cast<const uchar*>(job.constData());
  fuzz::check(b[0] == 0x1D && b[1] == 0x76 && b[2] == 0x30 && b[3] == 0, "job command");
  // Both header fields are stored low byte first, so 300 rows appear as 44 and 1: 44 + 256 * 1.
  fuzz::check(b[4] + 256 * b[5] == rowBytes && b[6] + 256 * b[7] == height, "job header",
              QStringLiteral("%1x%2 -> rows %3").arg(srcW).arg(srcH).arg(height));
  fuzz::check(b[job.size() - 1] == 0x0A, "job does not end with a line feed");
}

constexpr QImage::Format kFormats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                       QImage::Format_RGBA8888, QImage::Format_Grayscale8, QImage::Format_Mono,
                                       QImage::Format_Indexed8, QImage::Format_RGB16, QImage::Format_RGB888};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int widthDots = (data[0] & 2) ? EscPosRaster::kDots80 : EscPosRaster::kDots58;
  if (!(data[0] & 1)) {
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    QByteArray job;
    try {
      job = EscPosRaster::fromPng(bytes, widthDots);
    } catch (const PrintFailure&) {
      return 0;  // undecodable, or refused as documented
    }
    // Nine bytes are the header and line feed alone; the height bytes read below need at least
    // that.
    fuzz::check(job.size() >= 9, "job too short");
    const auto* b = reinterpret_cast<const uchar*>(job.constData());
    // The decoded picture's size is not known here, so the height comes from the job's own header.
    // Passing widthDots as the source width relies on scaledHeight keeping the height at equal
    // widths.
    checkJob(job, widthDots, b[6] + 256 * b[7], widthDots);
    return 0;
  }

  // Built image: bytes 1-2 width, 3-4 height (1..65535 each, area capped), 5 format, then pixels.
  if (size < 6) return 0;
  // The modulo keeps the side in 1..65535: raw 0 gives 1, 65534 gives 65535, and 65535 wraps to 1.
  const int w = 1 + (data[1] | (data[2] << 8)) % 65535;
  const int h = 1 + (data[3] | (data[4] << 8)) % 65535;
  // Bounded work per input: the refusal of the too tall is cheap, a long job is not.
  const int rows = EscPosRaster::scaledHeight(w, h, widthDots);
  // The product needs 64 bits, as 65535 * 65535 overflows int. Heights above kMaxRows pass on
  // purpose, so that the refusal below is reached.
  if (qint64(w) * h > (1 << 18) || (rows > 2048 && rows <= EscPosRaster::kMaxRows)) return 0;
  QImage image(w, h, kFormats[data[5] % std::size(kFormats)]);
  if (image.isNull()) return 0;
  if (image.format() == QImage::Format_Indexed8) {
    QList<QRgb> table;
    // With 256 entries any pixel byte is a valid index, and alpha follows the index from
    // transparent to opaque.
    for (int i = 0; i < 256; ++i) table.append(qRgba(i, 255 - i, i * 7, i));
    image.setColorTable(table);
  } else if (image.format() == QImage::Format_Mono) {
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  }
  const uint8_t* pixels = data + 6;
  const size_t count = size - 6;
  if (count > 0) {
    for (int y = 0; y < h; ++y) {
      uchar* line = image.scanLine(y);
      const qsizetype n = image.bytesPerLine();
      // The input repeats across the whole image, row padding included: with 3 bytes and 4 per
      // line, row 1 starts at byte 4 % 3 = 1.
      for (qsizetype i = 0; i < n; ++i) line[i] = pixels[(size_t(y) * n + i) % count];
    }
  } else {
    // A new QImage has uninitialized pixels, so filling it keeps runs repeatable.
    image.fill(Qt::white);
  }
  const bool tooTall = rows > EscPosRaster::kMaxRows;
  try {
    const QByteArray job = EscPosRaster::fromImage(image, widthDots);
    fuzz::check(!tooTall, "a job with more rows than its header can say");
    checkJob(job, w, h, widthDots);
  } catch (const PrintFailure& e) {
    // The failure must also carry kTooTall; another message fails even for an image that is too
    // tall.
    fuzz::check(tooTall && e.message() == printmsg::kTooTall, "an image that fits was refused", e.message());
  }
  return 0;
}
