// The shared widgets seen on their own: the date picker open over a page.

#include "gallery/gallery.h"

#include "platform/date_picker.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QDialog>

namespace {

// The picker is a dialog of its own: the shot is the dialog, opened on a day of the month's
// last week row so the whole grid shows.
QWidget* openDatePicker(GalleryContext& g) {
  auto* page = new QWidget;
  g.navigator->replaceAll(page, false);
  [[maybe_unused]] QCoro::Task<std::optional<QDate>> picking =
      pickDate(page, QDate(2026, 3, 30), QDate(2020, 1, 1), QDate(2030, 12, 31));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("date_picker_dialog") && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

static GalleryRegistrar widgetShots({
    {QStringLiteral("date_picker"), openDatePicker, {1280, 400}, [](QWidget*) { return true; }, nullptr},
});
