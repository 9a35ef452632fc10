/*
 * Builds the shared look of the instalment pages: labels, tiles, buttons, tappable rows,
 * proportion bars and the page frame. Most functions return a new widget without a parent, which
 * belongs to whoever places it in a layout. A page starts with loadedPage(), which sets up the bar
 * and the load stack and hands back the column to fill. The page then clears and refills that
 * column as answers arrive, using the smaller builders, while showLoadFailure() covers a load that
 * brought nothing to draw.
 */
#include "features/instalments/instalment_widgets.h"

#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/entry/entry_parts.h"
#include "ui/load_stack.h"
#include "ui/page_parts.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace instalui {

namespace {

// Paints a rounded track with a filled part over it. It does not check its input: shareBar() is
// the way in and guarantees a finite share from 0 to 1, without which the fill could run past the
// track.
class ShareBar final : public QWidget {
 public:
  ShareBar(double share, int height) : m_share(share) {
    setFixedHeight(height);
    setObjectName(QStringLiteral("share_bar"));
    // Also kept as a dynamic property, so the share can be read from outside through QObject
    // although the class is private to this file.
    setProperty("share", share);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the height makes the ends full half circles: a bar 10 high gets a radius of 5.
    const double r = height() / 2.0;
    p.setBrush(Palette::border);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (m_share > 0) {
      p.setBrush(Palette::primary);
      // From the left edge whatever the reading direction.
      p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), r, r);
    }
  }

 private:
  double m_share;
};

// Side by side while there is room, stacked below it.
class PairBox final : public QWidget {
 public:
  // Placing the two widgets in the grid makes them children of this box, which then owns them. It
  // starts side by side, and the first resize corrects that if the box turns out narrow.
  PairBox(QWidget* a, QWidget* b) : m_a(a), m_b(b) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    place(true);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // At 330 pixels the two still sit side by side; at 329 the second moves below the first.
    place(width() >= 330);
  }

 private:
  void place(bool side) {
    // Resizes come often, so nothing is done unless the arrangement changes. m_side already starts
    // as true, so without m_placed the constructor's place(true) would return here and the widgets
    // would never enter the grid.
    if (m_side == side && m_placed) return;
    m_placed = true;
    m_side = side;
    // Both are taken out first so that neither is left in its old cell; on the first call they are
    // not in the grid yet and this does nothing.
    m_grid->removeWidget(m_a);
    m_grid->removeWidget(m_b);
    m_grid->addWidget(m_a, 0, 0);
    m_grid->addWidget(m_b, side ? 0 : 1, side ? 1 : 0);
    m_grid->setColumnStretch(0, 1);
    // The stretch of the second column must go back to 0 when stacked. Otherwise the empty column
    // would keep half the width.
    m_grid->setColumnStretch(1, side ? 1 : 0);
  }
  QWidget* m_a;
  QWidget* m_b;
  QGridLayout* m_grid;
  bool m_side = true;
  bool m_placed = false;
};

}  // namespace

QLabel* line(const QString& text, const QColor& color, int px, int weight, bool wrap) {
  return styledLabel(text, color, px, weight, wrap);
}

QLabel* title(const QString& text) { return line(text, Palette::text, 16, 800); }

QFrame* divider() { return dividerLine(); }

// The label takes the spare width, which pushes the value to the far end of the row. A caller that
// wants to change the value later passes `valueLabel` and gets the label back; it belongs to the
// row and must not be used after the row is gone.
QWidget* kvRow(const QString& label, const QString& value, const QColor& valueColor, bool strong, QLabel** valueLabel) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 3, 0, 3);
  QLabel* l = line(label, Palette::muted, 14, 700, false);
  QLabel* v = line(value, valueColor, strong ? 16 : 14, strong ? 900 : 700, false);
  v->setObjectName(QStringLiteral("kv_value"));
  row->addWidget(l, 1);
  row->addWidget(v);
  if (valueLabel) *valueLabel = v;
  return w;
}

QWidget* pill(const QString& text, const QColor& color, const QString& icon) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("pill"));
  // The selector names the frame by its object name because QLabel is itself a QFrame: a plain
  // QFrame rule would also draw the border and background around the icon and the text inside.
  f->setStyleSheet(QStringLiteral("QFrame#pill { background: %1; border: 1px solid %2; border-radius: 13px; }")
                       .arg(Palette::css(Palette::tint(color, 0.12)), Palette::css(Palette::tint(color, 0.22))));
  auto* row = new QHBoxLayout(f);
  row->setContentsMargins(10, 3, 10, 3);
  row->setSpacing(4);
  if (!icon.isEmpty()) {
    auto* mark = new QLabel;
    mark->setPixmap(appIconPixmap(icon, 14, color));
    row->addWidget(mark);
  }
  QLabel* l = line(text, color, 12, 800, false);
  l->setObjectName(QStringLiteral("pill_text"));
  row->addWidget(l);
  // Keeps the pill at the size of its content when a layout offers it more room.
  f->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return f;
}

QFrame* rowBox(const QString& objectName) { return entryui::rowBox(objectName); }

QWidget* miniTile(const QString& label, const QString& value, bool strong) {
  QFrame* box = rowBox(QStringLiteral("mini_tile"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(4);
  col->addWidget(line(label, Palette::muted, 12, 700));
  QLabel* v = line(value, strong ? Palette::primary : Palette::text, strong ? 18 : 15, 900);
  v->setObjectName(QStringLiteral("tile_value"));
  col->addWidget(v);
  return box;
}

// The two flags work separately. `danger` decides the colour and wins over `strong`, while
// `strong` still sets the size, so with both set the value is in the danger colour at 19 pixels.
QWidget* kpiCard(const QString& label, const QString& value, const QString& icon, bool strong, bool danger) {
  QFrame* box = rowBox(QStringLiteral("kpi_card"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 24, danger ? Palette::danger : Palette::primary));
  row->addWidget(mark, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  col->addWidget(line(label, Palette::muted, 12, 700));
  const QColor c = danger ? Palette::danger : strong ? Palette::primary : Palette::text;
  QLabel* v = line(value, c, strong ? 19 : 16, 900);
  v->setObjectName(QStringLiteral("kpi_value"));
  col->addWidget(v);
  row->addLayout(col, 1);
  return box;
}

QLabel* sectionTitle(const QString& text) {
  QLabel* l = line(text, Palette::text, 15, 800);
  l->setContentsMargins(2, 8, 2, 0);
  return l;
}

QPushButton* filledButton(const QString& text, const QString& icon) {
  auto* b = new QPushButton(icon.isEmpty() ? QIcon() : appIcon(icon, Qt::white), text);
  b->setMinimumHeight(42);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                  " font-weight: 800; font-size: 14px; padding: 0 14px; text-align: center; }"
                                  " QPushButton:disabled { background: %2; }")
                       .arg(Palette::css(Palette::primary), Palette::css(Palette::tint(Palette::primary, 0.45))));
  return b;
}

QPushButton* outlinedButton(const QString& text, const QString& icon) {
  auto* b = new QPushButton(icon.isEmpty() ? QIcon() : appIcon(icon, Palette::primary), text);
  b->setMinimumHeight(42);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 12px;"
                                  " font-weight: 800; font-size: 14px; padding: 0 12px; text-align: center; }"
                                  " QPushButton:disabled { color: %2; border-color: %2; }")
                       .arg(Palette::css(Palette::primary), Palette::css(Palette::muted)));
  return b;
}

QWidget* spinnerPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(new Spinner, 0, Qt::AlignCenter);
  column->addStretch(1);
  return page;
}

// The object name is also written into the style rule, so renaming the frame afterwards would lose
// its border and background. The frame comes without a layout; markedRow() can give it one.
QFrame* tapRow(const QString& objectName, std::function<void()> open) {
  auto* box = new TapFrame(std::move(open));
  box->setObjectName(objectName);
  box->setCursor(Qt::PointingHandCursor);
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                         .arg(objectName, Palette::css(Palette::border)));
  return box;
}

// Installs the row's layout, so the box must not have one yet. Returns the inner column, which the
// caller fills with the lines of text beside the mark.
QVBoxLayout* markedRow(QFrame* box, QLabel* mark) {
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(mark, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(3);
  row->addLayout(lines, 1);
  return lines;
}

QLabel* rowMark(const QString& icon, int size, const QColor& color) {
  auto* label = new QLabel;
  label->setPixmap(appIconPixmap(icon, size, color));
  return label;
}

// Appends to the layout the box already has, so it must come after markedRow(), and after anything
// else that belongs before the chevron. A box without a layout would mean a null pointer here.
void endWithChevron(QFrame* box) {
  box->layout()->addWidget(rowMark(QStringLiteral("chevron_left"), 20, Palette::muted));
}

// Connects both the refresh action and the retry of the failure panel to `load`, but does not call
// it: the screen starts its first load itself. `column` must not be null, since the layout to fill
// is written through it. The screen is the context of both connections, so they end with it.
LoadStack* loadedPage(QWidget* screen, const QString& title, QVBoxLayout** column, std::function<void()> load) {
  auto* root = new QVBoxLayout(screen);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new AppBar(screen, title);
  QObject::connect(bar->addRefreshAction(), &QAbstractButton::clicked, screen, [load] { load(); });
  root->addWidget(bar);
  auto* body = new LoadStack(scrollColumn(column, 16));
  QObject::connect(body, &LoadStack::retry, screen, [load] { load(); });
  root->addWidget(body, 1);
  return body;
}

// An empty text means the load succeeded: nothing is shown and false is returned. On true the
// caller should stop, as InstalmentRecordPage::_load() does, because drawing on would cover the
// failure panel.
bool showLoadFailure(QWidget* screen, LoadStack* body, const QString& failure) {
  if (failure.isEmpty()) return false;
  showToast(screen, failure, false);
  body->showFailed(failure);
  return true;
}

QScrollArea* scrollColumn(QVBoxLayout** column, int margin) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // On wide windows the cards keep a readable width in the middle.
  auto* outer = new QWidget;
  outer->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(outer);
  row->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  inner->setMaximumWidth(980);
  *column = new QVBoxLayout(inner);
  (*column)->setContentsMargins(margin, margin, margin, margin);
  (*column)->setSpacing(12);
  row->addStretch(1);
  // The large stretch gives the column nearly all the width until it reaches its maximum of 980.
  // Beyond that the side stretches share the rest equally: at 1400 pixels, 420 are left over, 210
  // on each side.
  row->addWidget(inner, 1000);
  row->addStretch(1);
  scroll->setWidget(outer);
  // Lets the page be scrolled by dragging with the left mouse button, as with a finger.
  QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
  return scroll;
}

QWidget* pair(QWidget* first, QWidget* second) { return new PairBox(first, second); }

QWidget* shareBar(double share, int height) {
  // Has to come before the clamp, since NaN compares false with both bounds and would pass through
  // unchanged. Infinity also becomes an empty bar here, not a full one. Finite values are then
  // limited: 1.25 becomes 1 and -0.2 becomes 0.
  if (!std::isfinite(share)) share = 0;
  return new ShareBar(std::clamp(share, 0.0, 1.0), height);
}

void clearLayout(QLayout* layout) { entryui::discardLayout(layout); }

QWidget* iconLine(const QString& icon, const QString& text, const QColor& color, int px, int weight) {
  return iconTextRow(icon, 16, color, 6, line(text, color, px, weight), 1, Qt::AlignTop);
}

}  // namespace instalui
