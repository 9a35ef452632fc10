/*
 * Builds two read-only displays of money amounts: a column of captioned lines and a row of tiles.
 * Both create their labels once, in the constructor, and keep them in the order given. setValues
 * then matches amounts to labels by position alone, so callers must pass values in the order of
 * the lines or tiles. Amounts become text through numtext::money2, and a tile's figure is also
 * refitted to its width whenever its text or size changes.
 */
#include "ui/entry/entry_totals_view.h"

#include "core/json.h"
#include "ui/entry/entry_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString lineStyle(const QColor& color, int px, int weight) {
  return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
      .arg(Palette::css(color))
      .arg(px)
      .arg(weight);
}

// A figure that shrinks its font to stay whole in a narrow tile.
class FitLabel final : public QLabel {
 public:
  FitLabel(const QColor& color, double points) : m_points(points) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(10);
    // With the horizontal policy ignored, the text's own width has no say in the layout, so a long
    // figure cannot widen its tile and fit() has a real limit to work against.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(color)));
    setFont(TextStyle::font(points, 900));
  }
  void setFigure(const QString& text) {
    setText(text);
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    fit();
  }

 private:
  // Starts from the full size each time, so a figure grows back when its tile widens. From 12
  // points it tries 12, 11.5, 11 and so on; at 9 it stops, even if the text is still too wide.
  void fit() {
    double points = m_points;
    QFont f = TextStyle::font(points, 900);
    while (points > 9 && QFontMetrics(f).horizontalAdvance(text()) > contentsRect().width()) {
      points -= 0.5;
      f = TextStyle::font(points, 900);
    }
    // A new font can cause another layout pass and resize, which comes back here; setting it just
    // on a change lets that settle.
    if (f != font()) setFont(f);
  }
  double m_points;
};

}  // namespace

EntrySummary::EntrySummary(QList<SummaryLine> lines, bool split, int spacing, int lineMargin, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_split(split) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(spacing);
  // Reads m_lines because `lines` was moved into it above.
  for (const SummaryLine& l : m_lines) {
    if (l.dividerBefore) col->addWidget(entryui::divider());
    if (l.spaceBefore) col->addSpacing(l.spaceBefore);
    // An unsplit line shows its bare caption until setValues adds the amount after it.
    QLabel* figure = entryui::line(split ? QStringLiteral("0.00") : l.caption, l.color, l.px, l.weight, false);
    if (!l.name.isEmpty()) figure->setObjectName(l.name);
    if (split) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, lineMargin, 0, lineMargin);
      row->addWidget(entryui::line(l.caption, Palette::muted, 14, 700, false), 1);
      row->addWidget(figure);
      col->addLayout(row);
    } else {
      figure->setContentsMargins(0, lineMargin, 0, lineMargin);
      col->addWidget(figure);
    }
    m_figures.append(figure);
  }
}

void EntrySummary::setValues(const QList<double>& values) {
  // Stops at the shorter list: extra values are ignored, and lines without a value keep their
  // text.
  for (int i = 0; i < m_figures.size() && i < values.size(); ++i)
    m_figures[i]->setText((m_split ? QString() : m_lines[i].caption) + numtext::money2(values[i]));
}

// Replaces the label's whole style sheet, so colour, size and weight are given together. `i` must
// be the index of an existing line.
void EntrySummary::setLook(int i, const QColor& color, int px, int weight) { m_figures[i]->setStyleSheet(lineStyle(color, px, weight)); }

EntryTiles::EntryTiles(const QList<Tile>& tiles, double points, int captionWeight, int spacing, int padding, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  for (const Tile& t : tiles) {
    auto* col = new QVBoxLayout;
    col->setSpacing(captionWeight >= 700 ? 2 : 4);
    col->addWidget(entryui::line(t.caption, Palette::muted, 12, captionWeight, false));
    auto* figure = new FitLabel(t.color, points);
    figure->setFigure(QStringLiteral("0.00"));
    col->addWidget(figure);
    m_figures.append(figure);
    // A caption weight of 700 or more adds 2 px at the sides: padding 10 gives 12 left and right,
    // 10 above and below.
    row->addWidget(glassCard(col, QMargins(), QMargins(padding + 2 * (captionWeight >= 700), padding, padding + 2 * (captionWeight >= 700), padding), 12), 1);
  }
}

void EntryTiles::setValues(const QList<double>& values) {
  // The cast holds because the constructor puts nothing but FitLabel objects in this list.
  for (int i = 0; i < m_figures.size() && i < values.size(); ++i)
    static_cast<FitLabel*>(m_figures[i])->setFigure(numtext::money2(values[i]));
}
