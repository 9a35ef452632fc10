#pragma once
// The product poster: its choices, the values it takes from a product row, the caption that goes
// with it, and the drawing itself (QPainter, so the preview and the saved image are the same).

#include "core/json.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

enum class PosterRatio { square1x1, feed4x5, story9x16 };
enum class PosterTemplate { t1Classic, t2Minimal, t3Bold };
// Unlike the sale's price modes there is no fallback: a missing wholesale price shows as 0.
enum class PriceType { retail, wholesale, dealer };

double posterAspect(PosterRatio ratio);  // width / height
QString posterRatioLabel(PosterRatio ratio);
QString priceLabel(PriceType type);

// A number as the poster reads it, remembering whether it was whole ("12" vs "12.0").
struct PosterNumber {
  double value = 0;
  bool integral = true;
  QString text() const;  // 12, 12.0, 7.5
};
PosterNumber posterNumber(const Json& value);

// Grouped whole amount: 1234567.5 -> "1,234,568"; halves away from zero; never decimals.
QString formatMoney(double value);

// What the poster reads from a products-list row; each read anew from the row.
struct PosterProduct {
  Json row;

  QString name() const;
  QString code() const;
  QString photo() const;  // "" when absent or blank
  QString stockText() const;
  double price(PriceType type) const;
  QString priceText(PriceType type) const;  // "1,500 د.ع"
  QString brand() const;
  QString category() const;
  // The poster counts only the boolean true.
  bool isOffer() const;
  bool isPopular() const;
  bool isFeatured() const;
};

// The designer's state that the poster and the caption depend on.
struct PosterOptions {
  PosterRatio ratio = PosterRatio::feed4x5;
  PosterTemplate templ = PosterTemplate::t1Classic;
  PriceType priceType = PriceType::retail;
  bool showPrice = true, showStock = false, showBrand = true, showCategory = true;
  bool showCode = false, showWatermark = true, showBadges = true;
  QString headline = QStringLiteral("عرض خاص 🔥");
  QString cta = QStringLiteral("اطلب الآن واتساب");
  QString phone;
  QString captionExtra = QStringLiteral("التوصيل متوفر 🚚");
};

QString buildCaption(const PosterProduct& product, const PosterOptions& options);

// The drawing's inputs, in the order the poster takes them.
struct PosterInputs {
  PosterTemplate templ = PosterTemplate::t1Classic;
  QString headline, name, code, priceLabel, priceText, stockText, brand, category, cta, phone;
  bool showPrice = true, showStock = false, showBrand = true, showCategory = true;
  bool showCode = false, showWatermark = true, showBadges = true;
  bool offer = false, popular = false, featured = false;
  QString ratioLabel;

  static PosterInputs from(const PosterProduct& product, const PosterOptions& options);
};

enum class PosterBackground { plain, loading, photo };

// Paints the whole poster into `frame` (logical units; scale the painter for a larger image).
// `photo` is used when background is `photo`.
void paintPoster(QPainter& painter, const QRectF& frame, const PosterInputs& in, PosterBackground background,
                 const QImage& photo = {}, int spinnerAngle = 0);

// Renders the poster as an image `pixelWidth` wide, laid out as at `logicalWidth`.
QImage renderPoster(const PosterInputs& in, PosterRatio ratio, double logicalWidth, int pixelWidth,
                    PosterBackground background, const QImage& photo);
