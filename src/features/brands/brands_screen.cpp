/*
 * Supplies the brands page as a set of values for ClassificationScreen. brandKind fills one
 * ClassificationKind with the endpoint, the wording and the form field name, and the constructor
 * passes it to the base class, which does the work. The registration ties the key "brands" to a
 * factory that creates the page.
 */
#include "features/brands/brands_screen.h"

#include "features/shell/shell_registry.h"

KESTROVA_REGISTER_SCREEN("brands", [] { return new BrandsScreen; });

ClassificationKind BrandsScreen::brandKind() {
  ClassificationKind k;
  k.path = QStringLiteral("/v1/store/brands");
  k.title = QStringLiteral("العلامات التجارية");
  k.searchHint = QStringLiteral("بحث في العلامات...");
  k.emptyText = QStringLiteral("لا توجد علامات تجارية");
  k.addLabel = QStringLiteral("علامة جديدة");
  k.placeholderIcon = QStringLiteral("local_offer");
  k.loadFailed = QStringLiteral("⚠️ فشل تحميل العلامات التجارية");
  k.toggleFailed = QStringLiteral("فشل تغيير الحالة");
  k.deleteQuestion = QStringLiteral("هل أنت متأكد من حذف هذه العلامة؟");
  k.deleteDone = QStringLiteral("تم الحذف");
  k.deleteFailed = QStringLiteral("فشل الحذف");
  k.sheetNew = QStringLiteral("إضافة علامة جديدة");
  k.sheetEdit = QStringLiteral("تعديل العلامة");
  k.nameLabel = QStringLiteral("اسم العلامة التجارية");
  k.nameRequired = QStringLiteral("اسم العلامة مطلوب");
  k.switchLabel = QStringLiteral("فعّالة");
  k.savedNew = QStringLiteral("تمت الإضافة بنجاح");
  k.savedEdit = QStringLiteral("تم التحديث بنجاح");
  k.saveFailed = QStringLiteral("حدث خطأ أثناء الحفظ");
  // Used only when saving; cards, search and the sheet read the name back from `name`.
  k.nameField = QStringLiteral("brandName");
  k.hasDescription = true;
  return k;
}

BrandsScreen::BrandsScreen(QWidget* parent) : ClassificationScreen(brandKind(), parent) {}
