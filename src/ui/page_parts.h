#pragma once
// Small pieces of pages and dialogs that several screens share: the page colour, a details page's
// scroll area, a form page's body, a dialog's frame, styled labels, the one-pixel divider, a
// captioned form box, a dialog's action row and its yes/no answer.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QColor;
class QDialog;
class QPushButton;
class QFont;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Paints `page`'s background in the page colour.
void fillWithPageColour(QWidget* page);

// The usual content of a details page's LoadStack: a frameless scroll area that scrolls only up
// and down, over the page's own background.
QScrollArea* pageScroll();

// A form page's body: `form` centred in a frameless up-and-down scroll area with 16 px around it,
// at most 760 wide (forms read badly across a wide window).
QScrollArea* formPageScroll(QWidget* form);

// A dialog's column: its margins and the bold title at the top (given back in `heading` when asked);
// what follows goes `spacing` apart.
QVBoxLayout* dialogFrame(QWidget* dialog, const QString& title, int spacing, QLabel** heading = nullptr);

// A plain-text line in a colour, a size in pixels and a weight, at the reading start (lines that
// start with a Latin word too), on no background.
QLabel* styledLabel(const QString& text, const QColor& color, int px, int weight, bool wrap = true);
// A plain-text label in a font of the theme and a colour, on no background.
QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color);

// The one-pixel line between parts of a card or page, in the border colour unless given another.
QFrame* dividerLine();
QFrame* dividerLine(const QColor& color);

// A form's box: the bold caption over `field`.
QWidget* captionedBox(const QString& caption, QWidget* field, int spacing = 6);

// A dialog's action row: "إلغاء" (outlined) closes it with 2, `confirmText` with 1 (QDialog's
// Accepted); `confirmButton`, when given, takes the confirm button to style or enable.
QHBoxLayout* dialogButtons(QDialog* dialog, const QString& confirmText, QPushButton** confirmButton = nullptr);

// Opens `dialog` and waits for its answer: true on 1, false on 2, nullopt when it was dismissed or
// destroyed unanswered. The dialog is deleted once its queued result has arrived.
QCoro::Task<std::optional<bool>> yesNoAnswer(QDialog* dialog);
