#pragma once
// The cart of an invoice entry: lines kept as JSON objects with the keys the entry posts, one
// line per product and stock (the key fields are a setting: the purchase cart keys by product
// alone), and the quantity rule as a setting: a line lowered to 0 leaves the cart (counter,
// order, purchase), or stops at a least quantity (instalments stop at 0.01).

#include "core/json.h"

#include <vector>

struct CartRules {
  std::vector<const char*> key{"product_id", "stock_id"};
  // Lowering stops at this quantity; 0 means a line that reaches 0 leaves the cart.
  double leastQty = 0;
};

// The quantity after a step of `delta`, or none when the line leaves the cart.
std::optional<double> nextCartQty(double qty, double delta, const CartRules& rules);

class EntryCart {
 public:
  explicit EntryCart(CartRules rules = {}) : m_rules(std::move(rules)) {}

  const std::vector<Json>& lines() const { return m_lines; }
  bool isEmpty() const { return m_lines.empty(); }
  int lineCount() const { return int(m_lines.size()); }
  void clear() { m_lines.clear(); }

  // The index of the line with the same key as `line`, or -1.
  int find(const Json& line) const;
  // The last line whose `field` is `value`, or -1.
  int lastWhere(const char* field, const Json& value) const;
  // Raises the line with the same key by `qty`, or appends `line` (its "qty" set to `qty`).
  void addOrRaise(Json line, double qty = 1);
  // Steps a line's quantity by the rule; may remove it.
  void changeQty(int index, double delta);
  void remove(int index);
  Json* line(int index) { return index >= 0 && index < lineCount() ? &m_lines[size_t(index)] : nullptr; }

  static double qty(const Json& line) { return lenient::number(json::at(line, "qty")); }
  static double price(const Json& line) { return lenient::number(json::at(line, "price")); }
  double subtotal() const;
  // The summed quantity of the lines whose `field` is `value`.
  double qtyWhere(const char* field, const Json& value) const;

 private:
  CartRules m_rules;
  std::vector<Json> m_lines;
};
