#include "ui/icon_text_row.h"

#include "ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>

QWidget* iconTextRow(const QString& icon, int pixels, const QColor& color, int spacing, QWidget* text, int stretch,
                     Qt::Alignment iconAlignment) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, pixels, color));
  // A box of the icon's own size: the layout centres it by the text the same way at every size.
  mark->setFixedSize(pixels, pixels);
  row->addWidget(mark, 0, iconAlignment);
  row->addWidget(text, stretch);
  return holder;
}
