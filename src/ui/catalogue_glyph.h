#pragma once
// Small drawn glyphs the bundled icon set lacks: "block", "toggle_on", "toggle_off".

#include <QColor>
#include <QPixmap>
#include <QString>

QPixmap catalogueGlyph(const QString& name, int size, const QColor& color);
