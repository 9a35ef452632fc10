#pragma once
// A drawn document as the print screens hold, show and print it: its picture in bands of whole
// rows, top to bottom, all of one width, which stacked are the one picture. A receipt is one band;
// a long statement is many, so that no picture of all of it is ever held at once.

#include <QImage>
#include <QList>

class PrintPicture {
 public:
  PrintPicture() = default;
  // One band (none for a null image).
  explicit PrintPicture(QImage whole);
  explicit PrintPicture(QList<QImage> bands);

  bool isNull() const { return m_height == 0; }
  int width() const { return m_bands.isEmpty() ? 0 : m_bands.first().width(); }
  int height() const { return m_height; }
  QSize size() const { return {width(), height()}; }
  const QList<QImage>& bands() const { return m_bands; }
  // The band that holds row `y`, and the first row of that band.
  int bandAt(int y, int* bandTop = nullptr) const;

 private:
  QList<QImage> m_bands;
  QList<int> m_tops;
  int m_height = 0;
};
