#pragma once
// A text after a small icon, in a row without margins: the information lines of cards.

class QColor;
class QString;
class QWidget;

// `text` beside the icon (`pixels` square, in `color`), `spacing` apart; the text takes `stretch`.
QWidget* iconTextRow(const QString& icon, int pixels, const QColor& color, int spacing, QWidget* text, int stretch = 1);
