#pragma once
// What the expenses and incomes lists (and their form) share: the lookups of the form, the search
// and date filters with the clear button, a card's amount row with its menu, and deleting a row.

#include "core/json.h"
#include "features/finance/finance_records.h"
#include "ui/kit/record_actions.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QColor;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
namespace kit { class ListPage; }

namespace finance {


// GET `path` (the expense or income lookups): a failed request shows "فشل تحميل القوائم" on
// `owner`, a refusal nothing; either gives nullopt, as does an owner closed meanwhile.
QCoro::Task<std::optional<FinanceDropdowns>> loadDropdowns(QWidget* owner, QString path);

// The head of a money list's filter card: the search input over the from/to dates side by side.
struct SearchAndDates {
  QVBoxLayout* column = nullptr;
  QLineEdit* search = nullptr;
  QLineEdit* from = nullptr;
  QLineEdit* to = nullptr;
};
SearchAndDates searchAndDates(const QString& searchHint, std::function<void()> submit, std::function<void()> pickFrom,
                              std::function<void()> pickTo);
// The outlined "مسح الفلاتر" button at the foot of the filter card.
QPushButton* clearFiltersButton(QWidget* owner, std::function<void()> clear);

// A card's first row: the amount (bold, in `color`) and the "خيارات" menu with "تعديل" and "حذف".
QHBoxLayout* amountRow(QWidget* owner, const QString& amount, const QColor& color, std::function<void()> edit,
                       std::function<void()> remove);

// A first page shows few of the records: each load of `page` that leaves a write of its list with
// an unknown outcome also has the memory read where that write would show (the record's own date),
// so its note goes without the user scrolling to it.
void lookWhereHeld(kit::ListPage* page);

// Asks `question`, deletes <base>/<id> with `texts`' notices and, once the server took it, takes
// the row out of `page` in place (a further page still out stays valid and is appended as usual).
QCoro::Task<> deleteRow(QWidget* owner, kit::ListPage* page, QString base, Json id, QString question,
                        kit::ActTexts texts);

}  // namespace finance
