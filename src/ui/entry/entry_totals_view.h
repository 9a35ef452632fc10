#pragma once
// The amounts of an invoice entry as the entries show them: a column of lines ("الخصم: 5.00", or
// the caption at the start and the figure at the end) and a row of figure tiles (total, paid,
// what remains). Which lines, their captions and their look are the entry's settings.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

struct SummaryLine {
  QString caption;
  QColor color;
  int px = 14;
  int weight = 700;
  bool dividerBefore = false;
  int spaceBefore = 0;
  QString name;  // object name of the figure
};

class EntrySummary final : public QWidget {
 public:
  // `split`: the caption at the start, the figure at the end; else one line "caption: figure".
  EntrySummary(QList<SummaryLine> lines, bool split, int spacing, int lineMargin = 0, QWidget* parent = nullptr);
  void setValues(const QList<double>& values);
  // Line `i` in another colour (a due amount turns red while something remains).
  void setLook(int i, const QColor& color, int px, int weight);
  QLabel* figure(int i) const { return m_figures[i]; }

 private:
  QList<SummaryLine> m_lines;
  QList<QLabel*> m_figures;
  bool m_split;
};

// A row of figure tiles; each figure shrinks its font to stay whole in a narrow tile.
class EntryTiles final : public QWidget {
 public:
  struct Tile {
    QString caption;
    QColor color;
  };
  EntryTiles(const QList<Tile>& tiles, double points, int captionWeight, int spacing, int padding, QWidget* parent = nullptr);
  void setValues(const QList<double>& values);

 private:
  QList<QLabel*> m_figures;
};
