#pragma once
// The body of a new counter sale, its keys in the order the server documents them.

#include "core/json.h"

struct PosSaleState;

namespace SaleInvoiceRequest {
Json build(const PosSaleState& state);
}
