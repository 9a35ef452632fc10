#pragma once
// Pieces the dues screens share: the round initial, the labelled amount at a card's far side, the
// bold section title, and the colours of balances.

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QWidget;

namespace duesui {

inline const QColor kDeepOrange{0xE6, 0x4A, 0x19};
inline const QColor kOrange{0xF5, 0x7C, 0x00};

// A circle with the letter in the primary colour.
QLabel* avatar(const QString& letter, int size = 46);
// A caption over a bold amount, aligned to the far side of its row.
QWidget* amountColumn(const QString& caption, const QString& amount, const QColor& color, const QString& objectName);
// An icon and a bold title at the head of a card.
QWidget* sectionTitle(const QString& icon, const QString& title);
// A wrapped line of plain text in the given colour and size.
QLabel* line(const QString& text, const QColor& color, double pointSize = 10, int weight = 500);

}  // namespace duesui
