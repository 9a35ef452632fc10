#pragma once
// A rendered document as one ESC/POS raster bit image (GS v 0) followed by one line feed:
// the whole job the printer gets, written in a single write.

#include <QByteArray>
#include <QImage>
#include <QString>

class EscPosRaster final {
 public:
  static constexpr int kDots58 = 384;
  static constexpr int kDots80 = 576;

  // 576 when the paper size is "80mm", else 384 (absent included).
  static int widthDotsFor(const QString& paperSize);
  static int bytesPerRow(int widthDots) { return (widthDots + 7) / 8; }
  // Height after the proportional resize, to the nearest integer (INT_MAX when it does not fit).
  static int scaledHeight(int srcWidth, int srcHeight, int widthDots);
  // The header carries the row count in two bytes.
  static constexpr int kMaxRows = 65535;

  // Decodes the PNG (format from the bytes) and converts it; throws
  // PrintFailure(printmsg::kDecodeFailed) when the bytes hold no image.
  static QByteArray fromPng(const QByteArray& png, int widthDots);
  // Resizes (nearest neighbour) to exactly widthDots and thresholds each pixel:
  // 0.3 R + 0.59 G + 0.11 B, rounded half away from zero, below 140 prints a dot; alpha unread.
  // Throws PrintFailure(printmsg::kImageTooTall) when the resized image has more rows than the
  // header can carry.
  static QByteArray fromImage(const QImage& image, int widthDots);
};

// The texts of the write paths.
namespace printmsg {
// Silent paths: the messages of their thrown PrintFailure.
inline const QString kNoPrinterSaved = QStringLiteral("لا توجد طابعة محفوظة");
inline const QString kConnectFailed = QStringLiteral("فشل الاتصال بالطابعة");
inline const QString kWriteFailed = QStringLiteral("فشلت الكتابة إلى الطابعة");
inline const QString kOrderFetchFailed = QStringLiteral("فشل جلب الطلب");
inline const QString kDecodeFailed = QStringLiteral("Decode image failed");
inline const QString kImageTooTall = QStringLiteral("Image too tall to print");
// Print screens: their notices.
inline const QString kScreenNoPrinter = QStringLiteral("⚠️ لا توجد طابعة محفوظة — اذهب للإعدادات");
inline const QString kOrderScreenNoPrinter =
    QStringLiteral("🚫 لا توجد طابعة محددة، افتح إعدادات الطباعة وحدد الطابعة أولاً");
inline const QString kScreenConnectFailed = QStringLiteral("❌ فشل الاتصال بالطابعة");
inline const QString kScreenPrintErrorPrefix = QStringLiteral("⚠️ خطأ أثناء الطباعة: ");
inline const QString kScreenPrinted = QStringLiteral("🟢 تمت الطباعة");
inline const QString kScreenPrintFailed = QStringLiteral("🔴 فشلت الطباعة");
}  // namespace printmsg
