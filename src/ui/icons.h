#pragma once
// Icons by their common Material names ("dashboard", "point_of_sale", "print"...), drawn from the
// bundled SVGs (assets/icons) and tinted; an unknown name gives a blank icon, never a crash.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

QIcon appIcon(const QString& name, const QColor& color = QColor(0x6B, 0x72, 0x80));
QPixmap appIconPixmap(const QString& name, int size, const QColor& color = QColor(0x6B, 0x72, 0x80));
bool hasAppIcon(const QString& name);
