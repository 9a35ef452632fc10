#pragma once
// PartyRecord and PartyType: the store's customers and suppliers with the balances the server
// keeps for them. Pure reading and writing rules, no widgets.

#include "core/json.h"

#include <QList>
#include <QPair>
#include <QString>

namespace party {

// The kinds that split the parties into the two tabs (the list's `type` query).
inline const QString kCustomer = QStringLiteral("Customer");
inline const QString kSupplier = QStringLiteral("Supplier");

// Record types the sheet offers for a kind, as (label, value) in the order shown.
QList<QPair<QString, QString>> recordTypes(const QString& kind);
// Opening-balance types as (label, value).
QList<QPair<QString, QString>> balanceTypes();

// `due` and `wallet` count only as JSON numbers; anything else is 0.
double balance(const Json& value);
// Two decimals, "." and no grouping (12.5 -> "12.50", -3 -> "-3.00").
QString balanceText(double value);
// The avatar letter: the first character of the trimmed name, "?" when it is blank.
QString avatarLetter(const Json& party);

// What the sheet starts with.
struct FormValues {
  QString name, phone, email, address;
  QString openingBalance;  // "0" when missing or null
  QString creditLimit;     // "" (no limit) when missing or null
  QString balanceType;     // "due" when missing
  QString type;            // "Retailer" / "Supplier" by kind when missing
};
FormValues initialValues(const Json* party, const QString& kind);

// Both amounts are typed without a sign: the balance type says which way the balance goes.
inline constexpr numtext::NumberRule kBalanceRule = {};

// The body of a create or an update, keys in the server's order; the sheet has checked the amounts
// against kBalanceRule (an empty opening balance is 0, an empty credit limit null).
Json body(const FormValues& typed);

}  // namespace party
