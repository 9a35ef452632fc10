/*
 * Reduces texts to one comparable form and tells which texts a server may store differently.
 */
#include "core/loose_text.h"

#include <QRegularExpression>

namespace loose {

QString text(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
    out.append(c);
  }
  out = out.simplified().toCaseFolded();
  // A phone: its digits (and a leading plus) whatever the spaces, dashes, dots and brackets.
  static const QRegularExpression phone(QStringLiteral("^\\+?[0-9][0-9 ().\\-]{5,}$"));
  // Needs a digit and six characters or more after any plus: "+962 79-123" gives "+96279123". A
  // date such as "2024-01-15" matches too and becomes "20240115".
  if (phone.match(out).hasMatch()) {
    QString digits;
    for (const QChar c : out)
      if (c.isDigit() || (c == QLatin1Char('+') && digits.isEmpty())) digits.append(c);
    return digits;
  }
  return out;
}

bool keptOtherwise(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)) return true;
  }
  // Blanks at the ends do not count, but a tab or double space inside does.
  return text.simplified() != text.trimmed();
}

}  // namespace loose
