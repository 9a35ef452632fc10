/*
 * Supplies the categories page as a set of values for ClassificationScreen. categoryKind fills one
 * ClassificationKind, and the constructor passes it to the base class, which loads, draws and
 * saves by it. The registration ties the key "categories" to a factory that creates the page.
 */
#include "features/categories/categories_screen.h"

#include "features/shell/shell_registry.h"

KESTROVA_REGISTER_SCREEN("categories", [] { return new CategoriesScreen; });

ClassificationKind CategoriesScreen::categoryKind() {
  ClassificationKind k;
  // Record requests append a slash and the id, so the path must not end in a slash.
  k.path = QStringLiteral("/v1/store/categories");
  k.title = QStringLiteral("التصنيفات");
  k.searchHint = QStringLiteral("بحث في التصنيفات...");
  k.emptyText = QStringLiteral("لا توجد تصنيفات حالياً");
  k.addLabel = QStringLiteral("تصنيف جديد");
  k.placeholderIcon = QStringLiteral("category");
  k.loadFailed = QStringLiteral("⚠️ فشل تحميل التصنيفات");
  k.toggleFailed = QStringLiteral("⚠️ فشل تغيير الحالة");
  k.deleteQuestion = QStringLiteral("هل أنت متأكد من حذف هذا التصنيف؟");
  k.deleteDone = QStringLiteral("تم الحذف بنجاح");
  k.deleteFailed = QStringLiteral("⚠️ فشل الحذف");
  k.sheetNew = QStringLiteral("إضافة تصنيف");
  k.sheetEdit = QStringLiteral("تعديل التصنيف");
  k.nameLabel = QStringLiteral("اسم التصنيف");
  k.nameRequired = QStringLiteral("اسم التصنيف مطلوب");
  k.switchLabel = QStringLiteral("فعّال");
  k.savedNew = QStringLiteral("تمت الإضافة بنجاح");
  k.savedEdit = QStringLiteral("تم التعديل بنجاح");
  k.saveFailed = QStringLiteral("⚠️ حدث خطأ أثناء الحفظ");
  k.nameField = QStringLiteral("categoryName");
  // Adds the five variation chips to the sheet and their five fields to the saved form.
  k.hasVariations = true;
  return k;
}

CategoriesScreen::CategoriesScreen(QWidget* parent) : ClassificationScreen(categoryKind(), parent) {}
