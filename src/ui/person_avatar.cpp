/*
 * Makes a square label look like a disc by rounding its corners by half its size.
 */
#include "ui/person_avatar.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QLabel>

QLabel* personAvatar(const QString& name, int size, int iconSize) {
  auto* avatar = new QLabel;
  avatar->setObjectName(name);
  avatar->setFixedSize(size, size);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setPixmap(appIconPixmap(QStringLiteral("person"), iconSize, Palette::primary));
  // The #name selector ties the rule to this label, so the name must be a valid style sheet
  // identifier.
  avatar->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, Palette::css(Palette::tint(Palette::primary, 0.12)))
                            .arg(size / 2));
  return avatar;
}
