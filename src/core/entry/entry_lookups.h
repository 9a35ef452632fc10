#pragma once
// The choices of an invoice entry's drop-downs, kept across a reload only while the new lists
// still hold them: a choice that is gone would still go out with the next invoice while its
// drop-down shows the empty entry.

#include "core/json.h"

#include <QList>
#include <optional>

inline void keepIfListed(std::optional<qint64>& choice, const QList<LookupItem>& list) {
  if (!choice) return;
  for (const LookupItem& item : list)
    if (item.id == choice) return;
  choice.reset();
}
