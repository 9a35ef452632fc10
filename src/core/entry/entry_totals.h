#pragma once
// The amounts of an invoice being entered (counter sale, order, purchase, instalment), worked
// out from the cart's subtotal and the typed payment fields. One set of rules for every entry;
// what differs between them is a setting. Every amount is bounded so that no typed value can
// give an absurd invoice: nothing negative, a discount never above what it is taken of, a
// percent never above 100, a down payment never above the total. The screen shows these values
// and the request sends the same ones.

#include <QString>

struct EntryTotalsRules {
  bool vat = true;       // the entry charges VAT
  bool discount = true;  // the entry takes a discount
  // The paid amount is a down payment: never above the total (instalments). Otherwise what is
  // paid may exceed the total and the rest is change.
  bool paidAtMostTotal = false;
};

struct EntryAmountInputs {
  double subtotal = 0;
  double vatRate = 0;         // percent; 0 when none is chosen
  double discount = 0;        // as typed: an amount, or a percent when `percent`
  bool percent = false;
  double shipping = 0;
  double paid = 0;
};

struct EntryTotals {
  double subtotal = 0;
  double vat = 0;
  double discount = 0;       // the amount taken off
  double discountTyped = 0;  // the typed value as counted (a bounded amount or percent): what is sent
  double shipping = 0;
  double paid = 0;
  double total = 0;
  double due = 0;
  double change = 0;

  static EntryTotals compute(const EntryTotalsRules& rules, const EntryAmountInputs& in);
};

// A number the user typed: white space around it is allowed, Arabic-Indic digits are read,
// anything that does not read as a number (an empty field included) counts as 0.
double typedNumber(const QString& text);
// The same, never below 0: the typed amounts of an entry (fees, payments, prices) cannot be negative.
double typedAmount(const QString& text);
