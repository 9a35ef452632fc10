/*
 * Builds the small labels and columns that the dues screens place in their cards. The widgets are
 * made without naming a parent, so the caller has to put them into a layout, which then gives them
 * one. Captions, amounts and titles all come from line(), which wraps by default; amountColumn()
 * turns the wrapping off again.
 */
#include "features/dues/due_widgets.h"

#include "ui/icons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace duesui {

QLabel* avatar(const QString& letter, int size) {
  auto* label = plainLabel(letter);
  label->setObjectName(QStringLiteral("partyAvatar"));
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  // Letter and rounding both follow the size: 44 gives a 15.84 point letter and a radius of 22,
  // half the side, which turns the square into a circle.
  label->setFont(TextStyle::font(size * 0.36, 800));
  label->setStyleSheet(QStringLiteral("QLabel#partyAvatar { background: %1; color: %2; border-radius: %3px; }")
                           .arg(Palette::css(Palette::tint(Palette::primary, 0.12)), Palette::css(Palette::primary))
                           .arg(size / 2));
  return label;
}

QWidget* amountColumn(const QString& caption, const QString& amount, const QColor& color, const QString& objectName) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* top = line(caption, Palette::muted, 9.5, 600);
  top->setWordWrap(false);
  top->setAlignment(Qt::AlignCenter);
  column->addWidget(top);
  auto* value = line(amount, color, 13, 800);
  value->setObjectName(objectName);
  value->setWordWrap(false);
  value->setAlignment(Qt::AlignCenter);
  column->addWidget(value);
  // Takes just the width its texts need, so whatever stands beside it in the row gets the rest.
  holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return holder;
}

QWidget* sectionTitle(const QString& icon, const QString& title) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 22, Palette::primary));
  row->addWidget(mark, 0, Qt::AlignVCenter);
  auto* text = line(title, Palette::text, 12, 800);
  text->setObjectName(QStringLiteral("sectionTitle"));
  row->addWidget(text, 1);
  return holder;
}

QLabel* line(const QString& text, const QColor& color, double pointSize, int weight) {
  QLabel* label = styledLabel(text, TextStyle::font(pointSize, weight), color);
  label->setWordWrap(true);
  return label;
}

}  // namespace duesui
