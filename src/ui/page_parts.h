#pragma once
// Small pieces of pages and dialogs that several screens share: the page colour, a details page's
// scroll area, a captioned form box, a dialog's action row and its yes/no answer.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QDialog;
class QHBoxLayout;
class QScrollArea;
class QWidget;

// Paints `page`'s background in the page colour.
void fillWithPageColour(QWidget* page);

// The usual content of a details page's LoadStack: a frameless scroll area that scrolls only up
// and down, over the page's own background.
QScrollArea* pageScroll();

// A form's box: the bold caption over `field`.
QWidget* captionedBox(const QString& caption, QWidget* field, int spacing = 6);

// A dialog's action row: "إلغاء" (outlined) closes it with 2, `confirmText` with 1.
QHBoxLayout* dialogButtons(QDialog* dialog, const QString& confirmText);

// Opens `dialog` and waits for its answer: true on 1, false on 2, nullopt when it was dismissed or
// destroyed unanswered. The dialog is deleted once its queued result has arrived.
QCoro::Task<std::optional<bool>> yesNoAnswer(QDialog* dialog);
