#pragma once
// Records and pure rules of the money kept outside invoices: the lookups of the expense and income
// forms, how their amounts read and show, and how a payment method's settings travel as form fields.

#include "core/api_client.h"
#include "core/json.h"

#include <QList>
#include <QString>

namespace finance {

// The lookup payload of the expense and income paths; a missing list reads as empty.
struct FinanceDropdowns {
  QList<LookupItem> categories;
  QList<LookupItem> paymentTypes;
  QList<LookupItem> branches;
  static FinanceDropdowns from(const Json& data);
};

// The amount for an edit input: an object gives its `raw`, any other value itself, missing "".
QString amountRawFromApi(const Json& amount);
// The expenses list's amount: a non-blank `formatted`, else `raw`, else "-"; no currency.
QString expenseAmountText(const Json& amount);
// The incomes list's amount: `formatted` as it is, else the value with the answer's currency
// (its symbol before it, else its code after it, one space between).
QString incomeMoney(const Json& amount, const Json& currency);
// A card value: its text, or "-" when missing.
QString valueOrDash(const Json& value);

// Payment methods.
QString methodTypeLabel(const QString& type);
// The gateway settings as fields named under `name`: members add "[key]", list elements that are
// objects or lists add "[index]", plain list elements keep the name; null is "", true/false their
// words; an empty object or list adds nothing.
void addConfigFields(MultipartForm& form, const QString& name, const Json& value);

}  // namespace finance
