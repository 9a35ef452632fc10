#include "ui/print_picture.h"

#include <QPainter>
#include <algorithm>

PrintPicture::PrintPicture(QImage whole) : PrintPicture(QList<QImage>{std::move(whole)}) {}

PrintPicture::PrintPicture(QList<QImage> bands) {
  for (QImage& band : bands) {
    if (band.isNull()) continue;
    m_tops.append(m_height);
    m_height += band.height();
    m_bands.append(std::move(band));
  }
}

int PrintPicture::bandAt(int y, int* bandTop) const {
  const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
  const int index = std::max(0, int(after - m_tops.cbegin()) - 1);
  if (bandTop) *bandTop = m_tops.value(index);
  return index;
}

QImage PrintPicture::rows(int top, int count) const {
  QImage out(width(), std::max(0, count), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  out.fill(Qt::white);
  QPainter p(&out);
  for (int i = 0; i < m_bands.size(); ++i) {
    const int y = m_tops[i] - top;
    if (y >= count || y + m_bands[i].height() <= 0) continue;
    p.drawImage(QPoint(0, y), m_bands[i]);
  }
  return out;
}
