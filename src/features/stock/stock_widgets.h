#pragma once
// Small pieces the stock screens share: coloured pills, figure cards, section cards, the
// active/inactive chip of racks and shelves, label-and-value rows and the product picture tile.

#include <QColor>
#include <QList>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>

class LoadStack;
class QLabel;
class QLayout;
class QScrollArea;

namespace stockui {

// Lays `screen` (already named) out as a details page on the page colour: the app bar titled
// `title` whose refresh calls `load`, then the LoadStack (its retry calls `load` too) over
// `*scroll`, a pageScroll().
LoadStack* detailsPage(QWidget* screen, const QString& title, QScrollArea** scroll, const std::function<void()>& load);
// Redraws such a page: the spinner while `loading`, else the failure panel for `failure`, else the
// cards `cards` builds in one column (a new widget named `contentName`) replacing the old content.
void redrawDetails(LoadStack* body, QScrollArea* scroll, bool loading, const QString& failure, const QString& contentName,
                   const std::function<QList<QWidget*>()>& cards);

// A frame that reports a click anywhere on it (a card that opens its record).
class TapArea final : public QFrame {
  Q_OBJECT
 public:
  explicit TapArea(QWidget* parent = nullptr);

 Q_SIGNALS:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// One-line text cut with an ellipsis, drawn from the start side of its box however wide the
// layout makes it (the painter would otherwise mirror the start alignment a second time).
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, const QString& objectName = {});

// A rounded pill: an icon and a text in `color` on the same colour at low opacity.
QWidget* pill(const QString& text, const QString& icon, const QColor& color, const QString& objectName = {});
// A card with an icon tile, a caption and a value (one line, cut with an ellipsis).
QWidget* figureCard(const QString& caption, const QString& value, const QString& icon, const QColor& color,
                    const QString& objectName = {});
// A white card with an icon, a bold title and `content` under them.
QWidget* sectionCard(const QString& title, const QString& icon, QWidget* content);
// The "مفعل" / "غير مفعل" chip.
QWidget* statusChip(bool active);
// Label at the start, value at the end.
QWidget* infoRow(const QString& label, const QString& value);
// A thin divider line.
QWidget* divider();
// A square product picture: the network picture cropped to fill, the inventory icon otherwise.
QWidget* pictureTile(const QString& url, int size);
// An icon followed by a muted one-line text (cut with an ellipsis).
QWidget* iconLine(const QString& icon, const QString& text, const QColor& color, const QString& objectName = {});
// Bold one-line title cut with an ellipsis.
QLabel* titleLabel(const QString& text, double size = 15, const QString& objectName = {});
// A muted text centred in a card with a thin border ("لا يوجد بيانات" and the like).
QWidget* emptyHint(const QString& text);

}  // namespace stockui
