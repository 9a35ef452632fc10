#pragma once
// The account and password forms' checks. Each returns the message shown under the field, or
// the empty text when the value passes.

#include <QString>

namespace profile {
QString validateName(const QString& value);
QString validateEmail(const QString& value);
QString validateCurrentPassword(const QString& value);
QString validateNewPassword(const QString& value);
constexpr int kMinPasswordLength = 6;
}  // namespace profile
