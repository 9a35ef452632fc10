#pragma once
// A rendered document as one ESC/POS raster bit image (GS v 0) followed by one line feed:
// the whole job the printer gets, written in a single write.

#include "services/receipt_renderer.h"
#include "ui/print_picture.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QRgb>
#include <QString>
#include <algorithm>

class EscPosRaster final {
 public:
  static constexpr int kDots58 = 384;
  static constexpr int kDots80 = 576;
  // The command carries the height in two bytes.
  static constexpr int kMaxRows = 65535;
  // Far past the longest roll (some 80 m of paper at 8 dots a millimetre).
  static constexpr qint64 kMaxJobBytes = 64LL * 1024 * 1024;

  // 576 when the paper size is "80mm", else 384 (absent included).
  static int widthDotsFor(const QString& paperSize);
  static int bytesPerRow(int widthDots) { return (widthDots + 7) / 8; }
  // Height after the proportional resize, to the nearest integer.
  static int scaledHeight(int srcWidth, int srcHeight, int widthDots);

  // Decoding a PNG is allowed this much memory (Qt's default of 128 MB stops a statement of about
  // 160 invoices); a real statement of a few thousand lines fits.
  static constexpr int kDecodeLimitMb = 1024;
  // Decodes the PNG (format from the bytes) under kDecodeLimitMb and converts it; throws
  // PrintFailure(printmsg::kDecodeFailed) when the bytes hold no image.
  static QByteArray fromPng(const QByteArray& png, int widthDots);
  // A null image for bytes that hold none, or whose header declares more than kDecodeLimitMb.
  // Qt's own allocation limit, the process's, is the same after the read as before it.
  static QImage decode(const QByteArray& bytes);
  // Resizes (nearest neighbour) to exactly widthDots and thresholds each pixel:
  // 0.3 R + 0.59 G + 0.11 B, rounded half away from zero, below 140 prints a dot; alpha unread.
  // Throws PrintFailure(printmsg::kTooTall) when the job would be taller than kMaxRows.
  static QByteArray fromImage(const QImage& image, int widthDots);
  // The same job for a document of any length: one taller than kMaxRows goes as consecutive
  // raster images of at most kMaxRows rows each (the same rows, printed one after the other),
  // then the one line feed.
  static QByteArray fromImageInParts(const QImage& image, int widthDots);
  // The job of a picture held in bands: byte for byte fromImageInParts() of the bands stacked into
  // one picture (the resize is over the whole height), without ever making that picture.
  static QByteArray fromPicture(const PrintPicture& picture, int widthDots);
  // The job of a rendered document, from its picture when it has one, else from its bytes,
  // converted on a worker; throws on the calling thread what fromPng/fromImage would throw.
  static QCoro::Task<QByteArray> convertOffThread(RenderedReceipt receipt, int widthDots, bool inParts = false);
  // fromPicture() on a worker.
  static QCoro::Task<QByteArray> convertOffThread(PrintPicture picture, int widthDots);

  // Whether an opaque pixel (straight colour) prints a dot: 0.3 R + 0.59 G + 0.11 B, rounded to the
  // nearest whole value, below 140 (the same as below 139.5).
  static bool printsDot(QRgb pixel) { return 0.3 * qRed(pixel) + 0.59 * qGreen(pixel) + 0.11 * qBlue(pixel) < 139.5; }

  // The source pixel that the nearest-neighbour resize from `sourceLength` to `targetLength`
  // samples for target pixel `i`: the one under its centre. Rows and columns alike.
  static int sourceIndex(int i, int sourceLength, int targetLength) {
    return std::min(sourceLength - 1, static_cast<int>((i + 0.5) * sourceLength / targetLength));
  }
};

// The texts of the write paths.
namespace printmsg {
// Silent paths: the messages of their thrown PrintFailure.
inline const QString kNoPrinterSaved = QStringLiteral("لا توجد طابعة محفوظة");
inline const QString kConnectFailed = QStringLiteral("فشل الاتصال بالطابعة");
inline const QString kWriteFailed = QStringLiteral("فشلت الكتابة إلى الطابعة");
inline const QString kMayStillPrint = QStringLiteral("قد تكون الطابعة ما زالت تطبع");
inline const QString kOrderFetchFailed = QStringLiteral("فشل جلب الطلب");
inline const QString kDecodeFailed = QStringLiteral("Decode image failed");
inline const QString kTooTall = QStringLiteral("الإيصال أطول مما تطبعه الطابعة في مهمة واحدة");
// Print screens: their notices.
inline const QString kScreenNoPrinter = QStringLiteral("⚠️ لا توجد طابعة محفوظة — اذهب للإعدادات");
inline const QString kOrderScreenNoPrinter =
    QStringLiteral("🚫 لا توجد طابعة محددة، افتح إعدادات الطباعة وحدد الطابعة أولاً");
inline const QString kScreenConnectFailed = QStringLiteral("❌ فشل الاتصال بالطابعة");
inline const QString kScreenPrintErrorPrefix = QStringLiteral("⚠️ خطأ أثناء الطباعة: ");
inline const QString kScreenPrinted = QStringLiteral("🟢 تمت الطباعة");
inline const QString kScreenPrintFailed = QStringLiteral("🔴 فشلت الطباعة");
}  // namespace printmsg
