#pragma once
// A text after a small icon, in a row without margins: the information lines of cards.

#include <Qt>

class QColor;
class QString;
class QWidget;

// `text` beside the icon (`pixels` square, in `color`), `spacing` apart; the text takes `stretch`.
// `iconAlignment` Qt::AlignTop keeps the icon by the first line of a text that wraps.
QWidget* iconTextRow(const QString& icon, int pixels, const QColor& color, int spacing, QWidget* text, int stretch = 1,
                     Qt::Alignment iconAlignment = {});
