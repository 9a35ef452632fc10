#include "ui/page_parts.h"

#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QDialog>
#include <QHBoxLayout>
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

QHBoxLayout* dialogButtons(QDialog* dialog, const QString& confirmText) {
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
  cancel->setProperty("kind", "outlined");
  auto* confirm = new QPushButton(confirmText, dialog);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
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

QCoro::Task<std::optional<bool>> yesNoAnswer(QDialog* dialog) {
  QPointer<QDialog> alive(dialog);
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog, &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  const int code = answer.toInt();
  if (alive) alive->deleteLater();
  if (code == 1) co_return true;
  if (code == 2) co_return false;
  co_return std::nullopt;
}
