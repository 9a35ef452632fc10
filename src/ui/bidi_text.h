#pragma once
// Text that mixes directions inside right-to-left lines: phones, amounts, codes, dates and Latin
// names keep their own order, and a line keeps the start of the interface (the right).
//
// The rule is applied in four places, so screens rarely call it themselves:
// - every label, button and check box text (the application style runs it when drawing);
// - ElidedLabel and the painted cards through drawBidiText();
// - painted text elsewhere (delegates, charts) through drawBidiText() or bidiLine();
// - lines drawn as documents (receipts, statements, the entry grids' product cards, the poster)
//   through lineDirection() and bidiLine(), or drawTextLine().

#include <QString>
#include <Qt>

class QPainter;
class QRectF;

// The direction a drawn line of `text` runs in: right to left when it holds a right-to-left
// letter anywhere (an Arabic line, or a Latin name followed by Arabic words: "Nova نوفا 200g"
// starts on the right, as in a label), else left to right (Latin text, a line of digits and signs
// such as "2 × 150 = 300"). Together with bidiLine() this is the one rule of every line that is
// painted rather than shown in a label: receipts, statements, slips, product cards, the poster.
Qt::LayoutDirection lineDirection(const QString& text);

// `text` as a left-to-right island: "2026-12-14" keeps its order after Arabic words and bullets.
QString isolateText(const QString& text);

// `text` with every left-to-right run isolated (LRI … PDI): Latin words, Western digits and the
// signs that belong to them ("+964 770 123 4567", "#INV-12", "4,500.00", "50%", "C:\a_b.png"),
// Arabic-Indic digits written against Latin letters ("LIC-٤٤"); a bracket only together with its
// pair ("+964 (770) 123"). Arabic words and other Arabic-Indic digits, brackets around Arabic
// words, bullets, signs between plain numbers ("2×6", the spaced "-" of "0 - 7") and a plus or
// minus after a plain number ("60+") stay outside: the plain right-to-left reading has them right
// ("عصير 250 مل (6 حبات)" reads as typed, "0 - 7 أيام" from 0 on the right). A Latin text that is
// one run but for the marks that end it keeps them at its end ("FAQ triple 1?"); in an Arabic
// sentence they stay the sentence's ("Stripe:"). Runs already isolated are left as they are. Text
// without a left-to-right run comes back as is.
QString bidiLine(const QString& text);

// bidiLine() of `text` as one right-to-left island, for a place that runs left to right (a hint
// in an English field): the Arabic words still start on the right.
QString rightToLeftLine(const QString& text);

// Draws `text` as a right-to-left line (whatever its first letter) with bidiLine() applied.
// `flags`: Qt::AlignLeft / Qt::AlignRight are the start and the end of the line, as for a
// label, unless Qt::AlignAbsolute is given; wrapping and the other text flags as drawText().
void drawBidiText(QPainter* painter, const QRectF& rect, int flags, const QString& text);

// Draws `text` on one line by the rule of painted lines: lineDirection() and bidiLine(). `flags` as
// for drawText(); give the side with Qt::AlignAbsolute (or centre it).
void drawTextLine(QPainter* painter, const QRectF& rect, int flags, const QString& text);

// painter->drawText(rect, flags, shown) on a right-to-left line, `shown` as it is (bidiLine()
// applied already); a wrapped text's lines each end at the side they are aligned to.
void drawRightToLeftText(QPainter* painter, const QRectF& rect, int flags, const QString& shown);
