#pragma once
// Small pieces the three purchase screens draw with.

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QWidget;

namespace purchaseui {
// A word-wrapped plain-text line in a colour, size and weight.
QLabel* line(const QString& text, const QColor& color, int px, int weight);
QFrame* divider();
// One amount line: the label in muted grey at the start, the value at the end.
QWidget* amountRow(const QString& label, const QString& value, bool bold = false,
                   const QColor& valueColor = QColor(0x6B, 0x72, 0x80));
// A card of the purchase screens: glassCard with the default radius and padding.
QFrame* card(QLayout* content);
}  // namespace purchaseui
