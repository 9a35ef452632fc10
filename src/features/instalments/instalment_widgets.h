#pragma once
// Small pieces the instalment screens draw with.

#include <QColor>
#include <QString>
#include <functional>

class LoadStack;
class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace instalui {
// A word-wrapped plain-text line.
QLabel* line(const QString& text, const QColor& color, int px, int weight, bool wrap = true);
QLabel* title(const QString& text);
QFrame* divider();
// A label at the start that fills the row and a value at its end; `value` receives the value
// label so the screen can update it.
QWidget* kvRow(const QString& label, const QString& value, const QColor& valueColor, bool strong,
               QLabel** valueLabel = nullptr);
// A pill with fully curved ends: the colour at 12 % behind, at 22 % as its border.
QWidget* pill(const QString& text, const QColor& color, const QString& icon = {});
// A bordered white box with a small muted label over a value (strong: larger, primary colour).
QWidget* miniTile(const QString& label, const QString& value, bool strong = false);
// A figure: a mark, then a small muted label over the value. Danger paints mark and value red;
// strong shows the value larger in the primary colour.
QWidget* kpiCard(const QString& label, const QString& value, const QString& icon, bool strong = false,
                 bool danger = false);
// A heading between cards.
QLabel* sectionTitle(const QString& text);
// A white box with a 1 px border and radius 12 (the rows inside cards).
QFrame* rowBox(const QString& objectName = QStringLiteral("instal_row"));
QPushButton* filledButton(const QString& text, const QString& icon = {});
QPushButton* outlinedButton(const QString& text, const QString& icon = {});
// A white bordered row that runs `open` when tapped (a row that opens its record).
QFrame* tapRow(const QString& objectName, std::function<void()> open);
// Lays `box` out as a row of a card: `mark` at the top of its start, then the column for the row's
// lines (returned, 3 px apart) taking the room left.
QVBoxLayout* markedRow(QFrame* box, QLabel* mark);
// A mark for markedRow: the icon at `size` px in `color`.
QLabel* rowMark(const QString& icon, int size, const QColor& color);
// The chevron at the end of a row laid out by markedRow that opens something.
void endWithChevron(QFrame* box);
// Lays `screen` out as a page that loads what it shows: the app bar titled `title` with "تحديث"
// over the load stack of a scrolling column (`column` receives its layout). The refresh and the
// failure panel's retry both run `load`.
LoadStack* loadedPage(QWidget* screen, const QString& title, QVBoxLayout** column, std::function<void()> load);
// Shows a load that failed (its notice and the failure panel) and says so; false when `failure`
// is empty.
bool showLoadFailure(QWidget* screen, LoadStack* body, const QString& failure);
// A vertical scrolling column (finger scrolling, no sideways bar); `column` receives its layout.
QScrollArea* scrollColumn(QVBoxLayout** column, int margin = 16);
// The loading page of a screen body: a spinner in the middle.
QWidget* spinnerPage();
// Two widgets side by side on wide screens, one under the other below `breakAt` px.
QWidget* pair(QWidget* first, QWidget* second);
// A thin bar whose filled part (primary colour) starts at the left edge and covers `share`
// (held between 0 and 1).
QWidget* shareBar(double share, int height = 8);
// Takes every item out of `layout`; the widgets are hidden, detached and deleted later (a button
// may be taking out its own row while it is being clicked).
void clearLayout(QLayout* layout);
// A line of an icon and a text.
QWidget* iconLine(const QString& icon, const QString& text, const QColor& color, int px = 13, int weight = 600);
}  // namespace instalui
