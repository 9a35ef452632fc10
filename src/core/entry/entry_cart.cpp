/*
 * Keeps cart lines in the order they were added. Adding raises the line with equal key fields or
 * appends a new one; stepping asks nextCartQty, whose empty result removes the line. Sums are
 * worked out from the lines at each call.
 */
#include "core/entry/entry_cart.h"

std::optional<double> nextCartQty(double qty, double delta, const CartRules& rules) {
  const double next = qty + delta;
  // With a least of 0.01, 1 lowered by 1 gives 0.01, not 0.
  if (rules.leastQty > 0) return std::max(next, rules.leastQty);
  if (next > 0) return next;
  return std::nullopt;
}

int EntryCart::find(const Json& probe) const {
  for (int i = 0; i < lineCount(); ++i) {
    bool same = true;
    for (const char* k : m_rules.key) same = same && json::at(m_lines[size_t(i)], k) == json::at(probe, k);
    if (same) return i;
  }
  return -1;
}

int EntryCart::lastWhere(const char* field, const Json& value) const {
  for (int i = lineCount() - 1; i >= 0; --i)
    if (json::at(m_lines[size_t(i)], field) == value) return i;
  return -1;
}

void EntryCart::addOrRaise(Json line, double by) {
  // The line already there keeps its price and other fields; `by` is added without the
  // least-quantity rule.
  if (const int i = find(line); i >= 0) {
    m_lines[size_t(i)]["qty"] = qty(m_lines[size_t(i)]) + by;
    return;
  }
  line["qty"] = by;
  m_lines.push_back(std::move(line));
}

void EntryCart::changeQty(int index, double delta) {
  Json* l = line(index);
  if (!l) return;
  if (const std::optional<double> next = nextCartQty(qty(*l), delta, m_rules))
    (*l)["qty"] = *next;
  else
    remove(index);
}

void EntryCart::remove(int index) {
  // Later lines shift down by one, so indexes held from before go stale.
  if (index >= 0 && index < lineCount()) m_lines.erase(m_lines.begin() + index);
}

double EntryCart::subtotal() const {
  double sum = 0;
  for (const Json& l : m_lines) sum += price(l) * qty(l);
  return sum;
}

double EntryCart::qtyWhere(const char* field, const Json& value) const {
  double sum = 0;
  for (const Json& l : m_lines)
    if (json::at(l, field) == value) sum += qty(l);
  return sum;
}
