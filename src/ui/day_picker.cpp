#include "ui/day_picker.h"

namespace {
DayPicker& installedDayPicker() {
  static DayPicker picker;
  return picker;
}
}  // namespace

void setDayPicker(DayPicker picker) { installedDayPicker() = std::move(picker); }

QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, QDate initial, QDate first, QDate last) {
  const DayPicker& picker = installedDayPicker();
  if (!picker) return []() -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; }();
  return picker(context, initial, first, last);
}
