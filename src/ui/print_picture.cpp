/*
 * Stacks the non-null bands and notes the row where each one starts.
 */
#include "ui/print_picture.h"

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

// With tops 0 and 100, row 99 gives band 0 and row 100 band 1. Rows past the end give the last
// band; an empty picture gives 0.
int PrintPicture::bandAt(int y, int* bandTop) const {
  const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
  const int index = std::max(0, int(after - m_tops.cbegin()) - 1);
  if (bandTop) *bandTop = m_tops.value(index);
  return index;
}
