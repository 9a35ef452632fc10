/*
 * Builds the small widgets of the purchase screens: most calls pass straight to the shared ui
 * helpers, and the amount row is laid out here.
 */
#include "features/purchasing/purchase_widgets.h"

#include "ui/entry/entry_parts.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace purchaseui {

QLabel* line(const QString& text, const QColor& color, int px, int weight) { return styledLabel(text, color, px, weight); }

QFrame* divider() { return dividerLine(); }

QWidget* amountRow(const QString& label, const QString& value, bool bold, const QColor& valueColor) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 4, 0, 4);
  QLabel* l = plainLabel(label);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(Palette::css(Palette::muted)));
  QLabel* v = plainLabel(value);
  v->setObjectName(QStringLiteral("amount_value"));
  // A bold row draws its value at 17px and weight 900, other rows at 14px and 700; the label keeps
  // one style in both.
  v->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                       .arg(Palette::css(valueColor))
                       .arg(bold ? 17 : 14)
                       .arg(bold ? 900 : 700));
  row->addWidget(l);
  // The stretch takes the spare width and so holds the two labels at opposite ends.
  row->addStretch(1);
  row->addWidget(v);
  return w;
}

QFrame* card(QLayout* content) { return glassCard(content); }

}  // namespace purchaseui
