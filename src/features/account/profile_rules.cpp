/*
 * Form checks for the name, the e-mail and both passwords, each made on a trimmed copy, so a text
 * of blanks counts as empty while the caller's text stays as it was typed.
 */
#include "features/account/profile_rules.h"

namespace profile {

QString validateName(const QString& value) {
  return value.trimmed().isEmpty() ? QStringLiteral("الاسم مطلوب") : QString();
}

QString validateEmail(const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty()) return QStringLiteral("البريد مطلوب");
  // A loose check on purpose: the server has the final word on the address.
  if (!v.contains(QLatin1Char('@')) || !v.contains(QLatin1Char('.'))) return QStringLiteral("بريد غير صحيح");
  return {};
}

QString validateCurrentPassword(const QString& value) {
  return value.trimmed().isEmpty() ? QStringLiteral("كلمة المرور الحالية مطلوبة") : QString();
}

QString validateNewPassword(const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty()) return QStringLiteral("كلمة المرور الجديدة مطلوبة");
  // Counted after trimming: five letters and a space are six typed characters but count as five
  // and fail.
  if (v.size() < kMinPasswordLength) return QStringLiteral("على الأقل 6 أحرف");
  return {};
}

}  // namespace profile
