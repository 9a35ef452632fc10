/*
 * Draws three named icons with QPainter, sized as fractions of `size`; another name gives a fully
 * transparent pixmap.
 */
#include "ui/catalogue_glyph.h"

#include <QPainter>

QPixmap catalogueGlyph(const QString& name, int size, const QColor& color) {
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  if (name == QLatin1String("block")) {
    QPen pen(color, s * 0.1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF r(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    p.drawEllipse(r);
    p.drawLine(QPointF(s * 0.27, s * 0.27), QPointF(s * 0.73, s * 0.73));
  } else if (name == QLatin1String("toggle_on") || name == QLatin1String("toggle_off")) {
    const bool on = name == QLatin1String("toggle_on");
    const QRectF track(s * 0.06, s * 0.28, s * 0.88, s * 0.44);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(track, s * 0.22, s * 0.22);
    p.setBrush(Qt::white);
    const double d = s * 0.32;
    // The knob keeps the same margin from either end: at size 20 the track runs from 1.2 to 18.8
    // and the 6.4 wide knob starts at 11.2 when on, 2.4 when off.
    p.drawEllipse(QRectF(on ? track.right() - d - s * 0.06 : track.left() + s * 0.06, s * 0.34, d, d));
  }
  return pm;
}
