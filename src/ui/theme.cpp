/*
 * Builds the palette-coloured style sheet and the default font, and installs them on the
 * application beside a proxy style for what a sheet cannot express. applyAppTheme() is the way in:
 * it has buildAppTheme() register the fonts and fill in the sheet, then sets style, direction,
 * font, palette and sheet in that order. From then on Qt calls the proxy style: polish() settles
 * the starting side of text fields, drawItemText() the direction of painted texts, and
 * drawPrimitive() the focus ring.
 */
#include "ui/theme.h"

#include "ui/bidi_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTextEdit>

QColor Palette::tint(const QColor& c, double opacity) {
  QColor t = c;
  t.setAlphaF(float(opacity));
  return t;
}

QString Palette::css(const QColor& c) {
  // An opaque colour takes the short form; any other carries its alpha as 0 to 255, not as a
  // fraction. tint(primary, 0.5) has alpha 128 and gives "rgba(113,75,103,128)".
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Q_INIT_RESOURCE has to expand outside any namespace, so the call sits in a function at global
// scope.
static void initResources() { Q_INIT_RESOURCE(resources); }

void registerAppFonts() {
  // buildAppTheme() comes here on every call; the flag keeps each font from being loaded again. It
  // is set before the loading, so a font that failed is not tried a second time.
  static bool done = false;
  if (done) return;
  done = true;
  // Without this call the linker may leave the resource registration out, and the listing below
  // would find no fonts.
  initResources();  // the resources live in a static library
  QDir dir(QStringLiteral(":/fonts"));
  const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
  for (const QString& f : files) QFontDatabase::addApplicationFont(dir.filePath(f));
}

QFont TextStyle::font(double size, int weight, const QString& family) {
  QFont f(family);
  // A point is 1/72 inch, so pixels at 96 dpi become points by 72 / 96 = 0.75: size 16 gives 12
  // points, 14.5 gives 10.875.
  f.setPointSizeF(size * 0.75);  // sizes are logical pixels (96 dpi)
  // Weights outside 100 to 900 are pulled to the nearer end, so 950 is drawn as 900.
  f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}
QFont TextStyle::bodyMedium() { return font(14.5, 500); }
QFont TextStyle::displayLarge() { return font(26, 800); }
QFont TextStyle::titleMedium() { return font(16, 700); }

AppTheme buildAppTheme() {
  // Comes first because the sheet and the theme font ask for "Tajawal" by name; an unregistered
  // family would be replaced by some other font.
  registerAppFonts();
  using namespace Palette;
  const QString primaryCss = css(primary), textCss = css(text), mutedCss = css(muted), borderCss = css(border),
                pageCss = css(page), dangerCss = css(danger);
  // The %NAME% marks are replaced by plain text search below. Selectors in brackets, such as
  // [kind="outlined"], read dynamic properties: set them before the widget is first shown, since a
  // later change needs the widget polished again. Among equally specific rules the last one wins,
  // which is why :pressed follows :hover, as a pressed button is normally hovered too.
  QString qss = QStringLiteral(R"(
* { font-family: "Tajawal"; }
QWidget { color: %TEXT%; }
QMainWindow, QDialog#page, QWidget[page="true"] { background: %PAGE%; }
QLabel { color: %TEXT%; background: transparent; }
QLabel[muted="true"] { color: %MUTED%; }
QFrame#glassCard { background: white; border: 1px solid %BORDER%; }
QPushButton {
  background: %PRIMARY%; color: white; border: none; border-radius: 12px;
  padding: 13px 14px; font-weight: 800; font-size: 14px; text-align: center;
}
QPushButton:hover { background: #7f5675; }
QPushButton:pressed { background: #5f3f57; }
QPushButton:disabled { background: #c9b8c5; color: #f3eef2; }
QPushButton[kind="outlined"] {
  background: white; color: %TEXT%; border: 1px solid %BORDER%; padding: 12px 14px; font-weight: 700;
}
QPushButton[kind="outlined"]:hover { background: #f3f4f6; }
QPushButton[kind="outlined"]:disabled { color: #9ca3af; }
QPushButton[kind="danger"] { background: %DANGER%; color: white; }
QPushButton[kind="danger"]:hover { background: #b91c1c; }
QPushButton[kind="text"] { background: transparent; color: %PRIMARY%; padding: 6px 8px; font-weight: 700; }
QPushButton[kind="text"]:hover { background: rgba(113,75,103,0.08); }
QToolButton { background: transparent; border: none; border-radius: 10px; padding: 6px; color: %TEXT%; }
QToolButton:hover { background: rgba(31,41,55,0.06); }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QComboBox {
  background: white; border: 1px solid %BORDER%; border-radius: 12px; padding: 8px 12px;
  color: %TEXT%; selection-background-color: %PRIMARY%; font-size: 14px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus, QComboBox:focus {
  border: 1.4px solid %PRIMARY%;
}
QLineEdit[error="true"] { border: 1.2px solid %DANGER%; }
QLineEdit[error="true"]:focus { border: 1.4px solid %DANGER%; }
QLineEdit:disabled, QComboBox:disabled { background: #f3f4f6; color: #9ca3af; }
QComboBox::drop-down { border: none; width: 26px; }
QComboBox::down-arrow { image: url(:/icons/expand_more.svg); width: 18px; height: 18px; }
QComboBox QAbstractItemView { background: white; border: 1px solid %BORDER%; selection-background-color: rgba(113,75,103,0.12); selection-color: %TEXT%; }
QCheckBox, QRadioButton { color: %TEXT%; spacing: 8px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #d1d5db; border-radius: 4px; min-height: 30px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: #d1d5db; border-radius: 4px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QListView, QTreeView, QTableView { background: white; border: 1px solid %BORDER%; border-radius: 12px; }
QHeaderView::section { background: %PAGE%; color: %MUTED%; border: none; border-bottom: 1px solid %BORDER%; padding: 8px; font-weight: 700; }
QToolTip { background: %TEXT%; color: white; border: none; padding: 6px 8px; border-radius: 6px; }
QMenu { background: white; border: 1px solid %BORDER%; padding: 6px; }
QMenu::item { padding: 8px 16px; border-radius: 8px; }
QMenu::item:selected { background: rgba(113,75,103,0.10); color: %TEXT%; }
QDialog { background: white; }
QFrame[divider="true"] { background: %BORDER%; max-height: 1px; min-height: 1px; border: none; }
QCalendarWidget QWidget { alternate-background-color: %PAGE%; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; border-bottom: 1px solid %BORDER%; }
QCalendarWidget QToolButton { color: %TEXT%; font-weight: 800; font-size: 15px; padding: 6px 10px; }
QCalendarWidget QToolButton::menu-indicator { image: none; }
QCalendarWidget QAbstractItemView { selection-background-color: %PRIMARY%; selection-color: white; }
)");
  // Each replace() changes qss in place and covers every occurrence. A new mark in the sheet needs
  // its own line here, or it stays in the text and is no valid colour.
  qss.replace(QStringLiteral("%PRIMARY%"), primaryCss)
      .replace(QStringLiteral("%TEXT%"), textCss)
      .replace(QStringLiteral("%MUTED%"), mutedCss)
      .replace(QStringLiteral("%BORDER%"), borderCss)
      .replace(QStringLiteral("%PAGE%"), pageCss)
      .replace(QStringLiteral("%DANGER%"), dangerCss);
  AppTheme theme;
  theme.styleSheet = qss;
  theme.font = TextStyle::bodyMedium();
  return theme;
}

namespace {

// What the style sheet cannot say: the direction rule for every text a label, button or check
// box draws, right-to-left text fields, and a focus ring that shows only after the keyboard moved
// the focus.
class AppStyle final : public QProxyStyle {
 public:
  // Left-to-right and empty texts go straight to the base style. Right-to-left text goes there too
  // when it is a single line, after its flags and text are adjusted; wrapped text is drawn by
  // drawRightToLeftText() instead.
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                    const QString& text, QPalette::ColorRole role) const override {
    // A painter left on the automatic direction reads it from the text; the widget's decides here.
    const auto* widget = dynamic_cast<const QWidget*>(painter->device());
    // The painter may be drawing on something other than a widget, a pixmap for instance; the cast
    // then gives null and the application's direction decides.
    Qt::LayoutDirection direction = painter->layoutDirection();
    if (direction == Qt::LayoutDirectionAuto) direction = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    if (direction != Qt::RightToLeft || text.isEmpty()) {
      QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, role);
      return;
    }
    if (flags & Qt::TextForceLeftToRight) {
      // A label took its direction from its first letter (a Latin name, a phone number) and with
      // it the side it starts on; in this interface every line starts on the right. The side is
      // worked out again from the label's own alignment (an absolute one stays as it is).
      flags = (flags & ~Qt::TextForceLeftToRight) | Qt::TextForceRightToLeft;
      if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const Qt::Alignment own = label->alignment();
        // A label's AlignLeft means the leading side and becomes AlignRight here, while a centred
        // label stays centred. The horizontal mask includes AlignAbsolute, so that bit travels
        // with the new side and keeps it from being mirrored once more.
        const Qt::Alignment side = QStyle::visualAlignment(Qt::RightToLeft, own) & Qt::AlignHorizontal_Mask;
        flags = (flags & ~int(Qt::AlignHorizontal_Mask)) | int(side);
      }
    }
    // Dithered or etched disabled text needs extra drawing that the base style does, so such text
    // goes there even when it wraps.
    const bool etched = !enabled && (proxy()->styleHint(SH_DitherDisabledText) || proxy()->styleHint(SH_EtchDisabledText));
    if (!(flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) || etched) {
      QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, bidiLine(text), role);
      return;
    }
    // Wrapped lines as drawRightToLeftText() places them, in the colour the base style would use.
    const QPen pen = painter->pen();
    // NoRole means the caller has already chosen the pen colour. In either case the old pen is put
    // back afterwards, because the painter belongs to the caller.
    if (role != QPalette::NoRole) painter->setPen(QPen(pal.brush(role), pen.widthF()));
    drawRightToLeftText(painter, rect, flags, bidiLine(text));
    painter->setPen(pen);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // Only the focus frame is replaced; every other primitive keeps the look of the base style.
    if (element != PE_FrameFocusRect) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    if (!(option->state & State_KeyboardFocusChange)) return;  // the mouse moved it: no ring
    // The default ring reaches 3 pixels beyond the focus rectangle at the sides and 2 above and
    // below, so it does not touch the text.
    QRectF ring = QRectF(option->rect).adjusted(-3, -2, 3, 2);
    // A push or tool button gets its ring just inside its own edge, since painting outside the
    // widget is clipped. Check boxes and radio buttons keep the ring around the option's
    // rectangle.
    if (widget && qobject_cast<const QAbstractButton*>(widget) && !widget->inherits("QCheckBox") &&
        !widget->inherits("QRadioButton"))
      ring = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Palette::information, 2));
    painter->setBrush(Qt::NoBrush);
    // Half the height caps the rounding: a ring 20 high gets radius 10 and round ends, one 46 high
    // gets 12.
    const double radius = std::min(12.0, ring.height() / 2);
    painter->drawRoundedRect(ring, radius, radius);
    painter->restore();
  }

  // Qt calls this as a widget takes on the style, normally before its first show. The direction is
  // read at that moment, so a widget whose direction changes later keeps its old side until it is
  // polished again.
  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->layoutDirection() == Qt::RightToLeft) {
      // A one-line field lays an e-mail or a phone out from the left; it still starts on the right.
      const Qt::Alignment a = line->alignment();
      // Only a field still on the default leading alignment is changed; a centred or absolute one
      // was set on purpose. The new alignment is absolute itself, so a second polish leaves it
      // alone.
      if ((a & Qt::AlignHorizontal_Mask) == Qt::AlignLeft && !(a & Qt::AlignAbsolute))
        line->setAlignment((a & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight | Qt::AlignAbsolute);
    }
    // A text box reads each paragraph's direction from its first letter, and an empty one starts
    // on the left: here every paragraph starts on the right.
    QTextDocument* document = nullptr;
    // The two editor classes are unrelated, so at most one of these casts matches, and other
    // widgets leave document null.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) document = edit->document();
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) document = edit->document();
    if (document) {
      // The option starts as a copy of the document's own, which keeps its wrap mode and tab
      // settings.
      QTextOption option = document->defaultTextOption();
      option.setTextDirection(widget->layoutDirection());
      // A plain text box aligns by its own reading of each paragraph, not by this direction.
      const Qt::Alignment side = widget->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
      // AlignAbsolute fixes the side as worked out; without it the side could be mirrored again
      // for a right-to-left paragraph.
      option.setAlignment((option.alignment() & ~Qt::AlignHorizontal_Mask) | side | Qt::AlignAbsolute);
      document->setDefaultTextOption(option);
    }
  }
  using QProxyStyle::polish;
};

}  // namespace

void applyAppTheme(QApplication& app) {
  const AppTheme theme = buildAppTheme();
  // The property on the application marks the style as installed, so a later call refreshes
  // colours and sheet without replacing the style. QApplication takes ownership of the object.
  if (!app.property("kestrovaStyle").toBool()) {
    app.setProperty("kestrovaStyle", true);
    app.setStyle(new AppStyle);
  }
  // This is the default that widgets inherit unless they set their own, and the one drawItemText()
  // falls back to when it paints outside a widget.
  app.setLayoutDirection(Qt::RightToLeft);
  QFont font = theme.font;
  app.setFont(font);
  // Starting from the current palette keeps the roles not named below. setColor() without a group
  // sets the active, inactive and disabled colours alike, so greyed looks come from the sheet's
  // :disabled rules.
  QPalette pal = app.palette();
  pal.setColor(QPalette::Window, Palette::page);
  pal.setColor(QPalette::Base, Palette::surface);
  pal.setColor(QPalette::AlternateBase, Palette::page);
  pal.setColor(QPalette::Text, Palette::text);
  pal.setColor(QPalette::WindowText, Palette::text);
  pal.setColor(QPalette::ButtonText, Palette::text);
  pal.setColor(QPalette::Button, Palette::surface);
  pal.setColor(QPalette::Highlight, Palette::primary);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  pal.setColor(QPalette::PlaceholderText, Palette::muted);
  pal.setColor(QPalette::ToolTipBase, Palette::text);
  pal.setColor(QPalette::ToolTipText, Qt::white);
  app.setPalette(pal);
  // The sheet goes on last, over the style, font and palette it builds upon; where it names a
  // colour, that one wins over the palette.
  app.setStyleSheet(theme.styleSheet);
}
