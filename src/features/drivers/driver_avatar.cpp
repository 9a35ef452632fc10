/*
 * Builds a driver's round picture as a NetworkImage of fixed size, with a fallback pixmap painted
 * here at the same diameter.
 */
#include "features/drivers/driver_avatar.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QPainter>
#include <QString>

QPixmap driverAvatarFallback(int diameter) {
  const qreal dpr = 2;
  // Twice the pixels at ratio 2 lets the painting use logical units: diameter 68 gives a 136-pixel
  // pixmap and a 37-unit icon at offset 15, requested at 74 pixels.
  QPixmap pm(QSize(diameter, diameter) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::tint(Palette::primary, 0.12));
  p.drawEllipse(QRectF(0, 0, diameter, diameter));
  const int icon = diameter * 11 / 20;
  p.drawPixmap(QRect((diameter - icon) / 2, (diameter - icon) / 2, icon, icon), appIconPixmap(QStringLiteral("person"), icon * 2, Palette::primary));
  return pm;
}

NetworkImage* driverAvatar(const QString& url, int radius, QWidget* parent) {
  auto* img = new NetworkImage(parent);
  img->setObjectName(QStringLiteral("driverAvatar"));
  img->setFixedSize(radius * 2, radius * 2);
  img->setCircle(true);
  img->setFallback(driverAvatarFallback(radius * 2));
  if (!url.isEmpty()) img->setUrl(url);
  return img;
}
