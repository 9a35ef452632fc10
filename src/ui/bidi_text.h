#pragma once
// Left-to-right values (dates, codes) inside right-to-left lines.

#include <QString>

// `text` as a left-to-right island: "2026-12-14" keeps its order after Arabic words and bullets.
QString isolateText(const QString& text);
