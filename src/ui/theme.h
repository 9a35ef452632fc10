#pragma once
// The one look of the app: palette, fonts, one application style sheet.

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

namespace Palette {
inline const QColor primary{0x71, 0x4B, 0x67};
inline const QColor secondary{0x00, 0xA0, 0x9D};
inline const QColor information{0x25, 0x63, 0xEB};
inline const QColor success{0x16, 0xA3, 0x4A};
inline const QColor warning{0xF5, 0x9E, 0x0B};
inline const QColor danger{0xDC, 0x26, 0x26};
inline const QColor text{0x1F, 0x29, 0x37};
inline const QColor muted{0x6B, 0x72, 0x80};
inline const QColor border{0xE6, 0xE8, 0xEC};
inline const QColor page{0xF6, 0xF7, 0xF9};
inline const QColor surface{0xFF, 0xFF, 0xFF};
// A role colour at partial opacity, for soft backgrounds.
QColor tint(const QColor& c, double opacity);
QString css(const QColor& c);  // "#rrggbb" or "rgba(...)" for style sheets
}  // namespace Palette

struct AppTheme {
  QString styleSheet;
  QFont font;
};

// Registers the bundled fonts (once) and builds the theme.
AppTheme buildAppTheme();
// Applies the theme, palette and right-to-left direction to the application.
void applyAppTheme(QApplication& app);
void registerAppFonts();

// Text styles of the theme as fonts ("Tajawal" unless a family is given).
namespace TextStyle {
QFont font(double pointSize, int weight, const QString& family = QStringLiteral("Tajawal"));
QFont bodyMedium();    // 14.5 / 500, muted
QFont displayLarge();  // 26 / 800
QFont titleMedium();   // 16 / 700
}  // namespace TextStyle
