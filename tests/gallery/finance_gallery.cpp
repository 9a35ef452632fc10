// Finance: expenses and incomes with their forms, both category lists and forms, wallets with the
// credit dialog and one wallet's movements, payment methods with the sheet.

#include "gallery/gallery.h"

#include "features/finance/categories_screens.h"
#include "features/finance/expenses_screen.h"
#include "features/finance/incomes_screen.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/payment_methods_screen.h"
#include "features/finance/wallets_screens.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QLineEdit>

namespace {

template <typename Screen>
bool financeGalleryLoaded(QWidget* window) {
  auto* screen = window->findChild<Screen*>();
  return screen && !screen->loading();
}

template <typename Screen>
GalleryShot listShot(const char* name) {
  return {QString::fromLatin1(name),
          [](GalleryContext& g) {
            g.navigator->replaceAll(new Screen, false);
            return nullptr;
          },
          {1280, 900, 400}, financeGalleryLoaded<Screen>, nullptr};
}

template <typename Form>
GalleryShot formShot(const char* name, std::optional<qint64> id) {
  return {QString::fromLatin1(name),
          [id](GalleryContext& g) {
            g.navigator->replaceAll(new QWidget, false);
            g.navigator->pushPage(new Form(id));
            return nullptr;
          },
          {1280, 900, 400}, financeGalleryLoaded<Form>, nullptr};
}

bool methodsReady(QWidget* window) {
  auto* screen = window->findChild<PaymentMethodsScreen*>();
  return screen && !screen->loading() && !screen->rows().empty();
}

}  // namespace

static GalleryRegistrar financeShots({
    listShot<ExpensesScreen>("finance_expenses"),
    formShot<ExpenseFormScreen>("finance_expense_form_new", std::nullopt),
    formShot<ExpenseFormScreen>("finance_expense_form_edit", 2),
    listShot<IncomesScreen>("finance_incomes"),
    formShot<IncomeFormScreen>("finance_income_form_edit", 2),
    listShot<ExpenseCategoriesScreen>("finance_expense_categories"),
    formShot<ExpenseCategoryFormScreen>("finance_expense_category_form", 1),
    listShot<IncomeCategoriesScreen>("finance_income_categories"),
    formShot<IncomeCategoryFormScreen>("finance_income_category_form", std::nullopt),
    listShot<UsersWalletsScreen>("finance_wallets"),
    {QStringLiteral("finance_wallet_credit"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new UsersWalletsScreen, false);
       return nullptr;
     },
     {1280, 400},
     [](QWidget* w) {
       auto* s = w->findChild<UsersWalletsScreen*>();
       return s && !s->loading() && !s->rows().empty();
     },
     [](GalleryContext& g) {
       auto* s = g.window->findChild<UsersWalletsScreen*>();
       if (!s) return;
       if (WalletAmountDialog* d = s->_openAmountDialog(WalletAmountDialog::Direction::Credit, json::at(s->rows()[0], "user"))) {
         d->amountInput()->setText(QStringLiteral("15000"));
         d->reasonInput()->setText(QStringLiteral("مكافأة نهاية الشهر"));
       }
     }},
    {QStringLiteral("finance_wallet_transactions"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new QWidget, false);
       g.navigator->pushPage(new UserTransactionsScreen(21, QStringLiteral("أحمد الشمري")));
       return nullptr;
     },
     {1280, 900, 400}, financeGalleryLoaded<UserTransactionsScreen>, nullptr},
    {QStringLiteral("finance_payment_methods"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new PaymentMethodsScreen, false);
       return nullptr;
     },
     {1280, 900, 400}, methodsReady, nullptr},
    {QStringLiteral("finance_payment_method_form"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new PaymentMethodsScreen, false);
       return nullptr;
     },
     {1280, 900, 400}, methodsReady,
     [](GalleryContext& g) {
       auto* s = g.window->findChild<PaymentMethodsScreen*>();
       if (!s) return;
       s->_openForm(s->rows()[2]);
       testutil::waitUntil([&] { return g.window->findChild<PaymentMethodForm*>() != nullptr; }, 2000);
     }},
});
