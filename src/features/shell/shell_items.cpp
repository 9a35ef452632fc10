/*
 * Holds the navigation as literal tables and turns them into ShellItem and ShellSection values on
 * request. The primary tabs come from one constant array, which also answers title and key by
 * index, so the three cannot drift apart. Sidebar entries are made by entry(), which asks
 * ShellRegistry whether a screen exists for the key and attaches a builder only then. Nothing is
 * cached: each call builds fresh values that the caller owns, and no screen is created until a
 * builder runs.
 */
#include "features/shell/shell_items.h"

#include "features/shell/shell_registry.h"

namespace {

// The registry is asked twice: has() when the item is made, build() when the entry is opened. A
// screen registered after an item was made does not reach that item, only those made by later
// calls. The lambda holds its own copy of the key, so it may outlive the item.
std::function<QWidget*()> builderFor(const QString& key) {
  if (!ShellRegistry::has(key)) return {};
  return [key] { return ShellRegistry::build(key); };
}

// Makes a sidebar entry: isPrimary stays false and tabIndex empty. The titles are UTF-8 literals,
// so they go through fromUtf8.
ShellItem entry(const char* key, const char* title, const char* icon) {
  ShellItem item;
  item.key = QString::fromUtf8(key);
  item.title = QString::fromUtf8(title);
  item.icon = QString::fromUtf8(icon);
  item.builder = builderFor(item.key);
  return item;
}

// Plain pointers to literals, which lets the table be constexpr; the QStrings are made only when
// asked for.
struct TabDef {
  const char* key;
  const char* title;
  const char* icon;
};

// The row number is the tab index, so reordering rows renumbers the tabs: index 2 is "pos_tab"
// here. Keep kTabCount equal to the number of rows. A surplus row does not compile, but a missing
// one leaves null pointers, which come out as a tab with empty key and title.
constexpr TabDef kTabs[ShellTable::kTabCount] = {
    {"home", "الرئيسية", "dashboard"},
    {"products_tab", "المنتجات", "inventory_2"},
    {"pos_tab", "المبيعات", "point_of_sale"},
    {"create_order", "إنشاء طلب", "add_shopping_cart"},
    {"create_installment", "إنشاء قسط", "payments"},
};

}  // namespace

namespace ShellTable {

// Gives the tabs in index order, 0 to 4. The builder stays empty even when a screen is registered:
// a tab is opened by its index, and its screen is looked up under tabKey().
QList<ShellItem> primaryItems() {
  QList<ShellItem> items;
  for (int i = 0; i < kTabCount; ++i) {
    ShellItem item;
    item.key = QString::fromUtf8(kTabs[i].key);
    item.title = QString::fromUtf8(kTabs[i].title);
    item.icon = QString::fromUtf8(kTabs[i].icon);
    item.isPrimary = true;
    item.tabIndex = i;
    items.append(item);
  }
  return items;
}

// An index outside 0 to 4, such as -1 or 5, gives a null string instead of reading past the table.
QString tabTitle(int index) {
  if (index < 0 || index >= kTabCount) return {};
  return QString::fromUtf8(kTabs[index].title);
}

QString tabKey(int index) {
  if (index < 0 || index >= kTabCount) return {};
  return QString::fromUtf8(kTabs[index].key);
}

// Stands apart from sections(): the sidebar puts it in its account group, below the sections.
ShellItem editProfileItem() { return entry("edit_profile", "تعديل الحساب", "manage_accounts"); }

// Entry keys must be unique across all sections, because the sidebar marks every entry whose key
// equals the open one. That is why the reports section has "sale_report2" beside "sale_report" in
// the sales section: with one key, both would light up. Section keys are separate from entry keys,
// so "expenses" and "income" can serve as both. A title may repeat freely.
QList<ShellSection> sections() {
  auto section = [](const char* key, const char* title, const char* icon, QList<ShellItem> items,
                    bool open = false) {
    // Aggregate initialisation: the values must stay in the order in which ShellSection declares
    // its fields.
    return ShellSection{QString::fromUtf8(key), QString::fromUtf8(title), QString::fromUtf8(icon),
                        std::move(items), open};
  };
  // The order here is the order in the sidebar. Only the store section asks to start open.
  return {
      section("store", "إدارة المتجر", "storefront",
              {
                  entry("orders", "الطلبات", "list"),
                  entry("customers", "الزبائن", "people"),
                  entry("drivers", "السائقون", "local_shipping"),
                  entry("shipping", "شركات الشحن", "local_shipping_outlined"),
                  entry("payment_methods", "طرق الدفع", "payments"),
                  entry("ads", "الإعلانات", "campaign"),
                  entry("faqs", "الأسئلة الشائعة", "quiz"),
                  entry("pages", "الصفحات", "web"),
                  entry("reviews", "المراجعات", "star"),
                  entry("wallet", "المحفظة", "account_balance_wallet"),
              },
              true),
      section("sales", "المبيعات / POS", "point_of_sale",
              {
                  entry("pos_sales_index", "فواتير المبيعات (POS)", "receipt_long"),
                  entry("sale_report", "تقارير المبيعات", "bar_chart"),
              }),
      section("purchases", "المشتريات", "shopping_bag",
              {
                  entry("purchases_list", "قائمة المشتريات", "shopping_cart_outlined"),
                  entry("purchase_report", "تقرير المشتريات", "show_chart_outlined"),
              }),
      section("accounts", "الحسابات", "account_balance_wallet",
              {
                  entry("parties", "الأطراف", "group"),
                  entry("branches", "الفروع", "hub"),
                  entry("dues", "الديون", "payments_outlined"),
                  entry("due_report", "تقارير الديون", "show_chart"),
              }),
      section("expenses", "المصاريف", "trending_down",
              {
                  entry("expenses", "المصاريف", "money_off"),
                  entry("expense_categories", "فئات المصاريف", "category"),
                  entry("expense_report", "تقارير المصاريف", "query_stats"),
              }),
      section("income", "الدخل", "trending_up",
              {
                  entry("income", "الدخل", "attach_money"),
                  entry("income_categories", "فئات الدخل", "category_outlined"),
                  entry("income_report", "تقارير الدخل", "analytics"),
              }),
      section("inventory", "المنتجات والمخزون", "inventory_2",
              {
                  entry("categories", "الفئات", "category"),
                  entry("brands", "الماركات", "local_offer"),
                  entry("units", "الوحدات", "straighten"),
                  entry("stock", "المخزون", "inventory"),
                  entry("stock_analytics", "تحليلات المخزون", "insights"),
                  entry("warehouses", "المخازن", "warehouse"),
                  entry("racks", "الرفوف (Racks)", "view_week"),
                  entry("shelves", "الأرفف (Shelves)", "view_agenda"),
              }),
      section("reports", "التقارير", "bar_chart",
              {
                  entry("sale_report2", "تقارير المبيعات", "show_chart"),
                  entry("purchase_report2", "تقارير المشتريات", "stacked_line_chart"),
                  entry("due_report2", "تقارير الديون", "multiline_chart"),
                  entry("expense_report2", "تقارير المصاريف", "query_stats"),
                  entry("income_report2", "تقارير الدخل", "query_stats"),
                  entry("loss_profit", "الخسارة والربح", "assessment"),
              }),
      section("installments", "الأقساط", "payments",
              {
                  entry("installments_list", "قوائم الأقساط", "list"),
                  entry("installments_dashboard", "لوحة الأقساط", "space_dashboard"),
                  entry("installments_stats", "إحصائيات الأقساط", "query_stats"),
              }),
      section("settings", "الإعدادات", "settings",
              {
                  entry("business_settings", "إعدادات المتجر", "store"),
                  entry("print_settings", "إعدادات الطباعة", "print"),
                  entry("staff_users", "المستخدمين (Staff)", "admin_panel_settings"),
                  entry("languages", "اللغات", "language"),
                  entry("currencies", "العملات", "currency_exchange"),
                  entry("vats", "الضرائب", "receipt"),
                  entry("plans", "الخطط", "workspace_premium"),
                  entry("subscribes", "الاشتراكات", "subscriptions"),
                  entry("payment_types", "طرق الدفع", "credit_card"),
              }),
  };
}

}  // namespace ShellTable
