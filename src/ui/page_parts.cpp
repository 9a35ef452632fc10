/*
 * Builds the widgets that pages and dialogs have in common and hands them back for the caller to
 * place. Most come without a parent, so they belong to the caller until a layout or parent takes
 * them. The dialog helpers work as a set: dialogFrame() lays the column, dialogButtons() ends the
 * dialog with 1 or 2, and yesNoAnswer() turns those codes into an optional bool.
 */
#include "ui/page_parts.h"

#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

void fillWithPageColour(QWidget* page) {
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, Palette::page);
  page->setPalette(pal);
}

QWidget* captionedBox(const QString& caption, QWidget* field, int spacing) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  auto* label = plainLabel(caption);
  label->setFont(TextStyle::font(13, 700));
  column->addWidget(label);
  column->addWidget(field);
  return box;
}

// The row is returned without a parent, to be added to the dialog's column. Cancel ends with 2
// rather than QDialog's own 0 (Rejected), so that pressing it can be told from dismissing the
// dialog with Escape.
QHBoxLayout* dialogButtons(QDialog* dialog, const QString& confirmText, QPushButton** confirmButton) {
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
  cancel->setProperty("kind", "outlined");
  auto* confirm = new QPushButton(confirmText, dialog);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
  if (confirmButton) *confirmButton = confirm;
  return actions;
}

QScrollArea* pageScroll() {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

QScrollArea* formPageScroll(QWidget* form) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(16, 16, 16, 16);
  // With a maximum width and no alignment flag, the layout widens the form up to 760 and centres
  // it in any room beyond that. An alignment flag would hold it at its size hint instead.
  form->setMaximumWidth(760);
  centre->addWidget(form);
  scroll->setWidget(content);
  return scroll;
}

QVBoxLayout* dialogFrame(QWidget* dialog, const QString& title, int spacing, QLabel** heading) {
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(22, 20, 22, 16);
  column->setSpacing(spacing);
  QLabel* label = plainLabel(title);
  label->setObjectName(QStringLiteral("dialogTitle"));
  label->setFont(TextStyle::font(17, 800));
  column->addWidget(label);
  if (heading) *heading = label;
  return column;
}

// AlignAbsolute keeps the text at the right edge whatever the layout direction; without it Qt
// mirrors AlignRight in a right-to-left widget.
QLabel* styledLabel(const QString& text, const QColor& color, int px, int weight, bool wrap) {
  QLabel* l = plainLabel(text);
  l->setWordWrap(wrap);
  // Lines that start with a Latin word ("Batch: ") still sit at the reading start.
  l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                       .arg(Palette::css(color))
                       .arg(px)
                       .arg(weight));
  return l;
}

QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color) {
  QLabel* l = plainLabel(text);
  l->setFont(font);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(Palette::css(color)));
  return l;
}

QFrame* dividerLine() { return dividerLine(Palette::border); }

QFrame* dividerLine(const QColor& color) {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Palette::css(color)));
  return line;
}

QCoro::Task<std::optional<bool>> yesNoAnswer(QDialog* dialog) {
  // The dialog can be destroyed during the wait, so the raw pointer is not used after it.
  QPointer<QDialog> alive(dialog);
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog, &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  // An invalid answer (dialog destroyed) converts to 0, the same as Rejected, so both fall through
  // to nullopt.
  const int code = answer.toInt();
  // Deletion is deferred to the event loop, as the dialog may still be busy with its finished
  // signal.
  if (alive) alive->deleteLater();
  if (code == 1) co_return true;
  if (code == 2) co_return false;
  co_return std::nullopt;
}
