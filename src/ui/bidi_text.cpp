#include "ui/bidi_text.h"

QString isolateText(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }
