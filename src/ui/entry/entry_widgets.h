#pragma once
// Widget helpers shared by the invoice entries.

#include "core/entry/entry_work.h"

#include <QWidget>
#include <initializer_list>

// Holds the parts of an entry (cart, lookups, typed fields, cancel) while its invoice is out.
inline void holdWhileSaving(std::initializer_list<QWidget*> parts, bool saving) {
  for (QWidget* w : parts)
    if (w) w->setEnabled(!saving);
}
