// Finance: expenses and incomes with their forms, both category lists and forms, wallets with the
// credit dialog (also holding a credit whose answer never came) and one wallet's movements (also
// marking it), payment methods with the sheet.

#include "gallery/gallery.h"

#include "features/finance/categories_screens.h"
#include "features/finance/expenses_screen.h"
#include "features/finance/incomes_screen.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/payment_methods_screen.h"
#include "features/finance/wallets_screens.h"
#include "core/api_client.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QPointer>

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

// A credit of user 21 that the server holds past the client's time-out: the dialog holds it as
// sent. The fault is left in force for the caller's next step.
QPointer<WalletAmountDialog> holdCredit(QWidget* parent) {
  kit::forgetOutcomes();  // each window's shot starts as a fresh app, remembering no earlier write
  QPointer<WalletAmountDialog> d = new WalletAmountDialog(WalletAmountDialog::Direction::Credit, 21, QStringLiteral("أحمد الشمري"), parent);
  d->setWindowModality(Qt::WindowModal);
  d->open();
  d->amountInput()->setText(QStringLiteral("15000"));
  d->reasonInput()->setText(QStringLiteral("مكافأة نهاية الشهر"));
  galleryBackend()->setFaults({QStringLiteral("POST /v1/store/wallets/21/credit hold")});
  ApiClient::setTimeouts(1500);
  testutil::click(d->actionButton());
  galleryStep(testutil::waitUntil([&] { return !d || (d->outcomeUnknown() && !d->sending()); }), "the credit is held");
  return d;
}

// The held credit, stored only once the dialog has read the movements.
QPointer<WalletAmountDialog> heldCredit(QWidget* parent) {
  QPointer<WalletAmountDialog> d = holdCredit(parent);
  galleryBackend()->endFaults();
  return d;
}

// The same held credit once "تحقق" has read the movements and not found it yet: the dialog says
// so under its fields. The credit is stored afterwards, as the held one of heldCredit.
QWidget* creditNotFoundYet(GalleryContext& g) {
  auto* s = new UsersWalletsScreen;
  g.navigator->replaceAll(s, false);
  galleryStep(testutil::waitUntil([s] { return !s->loading() && !s->rows().empty(); }, 8000), "the wallets listed");
  QPointer<WalletAmountDialog> d = holdCredit(s);
  if (d) testutil::click(d->cancelButton());  // "تحقق"
  galleryStep(testutil::waitUntil([&] { return !d || (!d->sending() && testutil::findLabel(d, kit::unknown::checkMayArrive(0).section(QLatin1Char('0'), 0, 0))); }, 10000),
              "the check found nothing yet");
  galleryBackend()->endFaults();
  return d;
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
    // The dialog itself, holding the credit as sent.
    {QStringLiteral("finance_wallet_credit_held"),
     [](GalleryContext& g) -> QWidget* {
       auto* s = new UsersWalletsScreen;
       g.navigator->replaceAll(s, false);
       galleryStep(testutil::waitUntil([s] { return !s->loading() && !s->rows().empty(); }), "the wallets load");
       return heldCredit(s);
     },
     {1280}, nullptr, nullptr, true, kLaptopSizes},
    {QStringLiteral("finance_wallet_credit_not_found"), creditNotFoundYet, {1280}, nullptr, nullptr, true, kLaptopSizes},
    {QStringLiteral("finance_wallet_transactions_held"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new QWidget, false);
       g.navigator->pushPage(new UserTransactionsScreen(21, QStringLiteral("أحمد الشمري")));
       return nullptr;
     },
     {1280, 400}, financeGalleryLoaded<UserTransactionsScreen>,
     [](GalleryContext& g) {
       auto* s = g.window->findChild<UserTransactionsScreen*>();
       if (!s) return;
       if (QPointer<WalletAmountDialog> d = heldCredit(s)) d->discard();
       galleryStep(testutil::waitUntil([&] { return s->page()->createNote()->isVisible(); }), "the movements say a credit may arrive");
     },
     true, kLaptopSizes},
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
       galleryStep(testutil::waitUntil([&] { return g.window->findChild<PaymentMethodForm*>() != nullptr; }), "the method's form opens");
     }},
});
