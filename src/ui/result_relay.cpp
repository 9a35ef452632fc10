/*
 * Emits done at most once per relay; the flag is set first, so even a re-entrant deliver returns
 * early.
 */
#include "ui/result_relay.h"

void ResultRelay::deliver(const QVariant& result) {
  if (m_delivered) return;
  m_delivered = true;
  Q_EMIT done(result);
}
