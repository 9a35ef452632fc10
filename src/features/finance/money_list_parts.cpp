/*
 * Supplies the pieces money screens are put together from: the lookup request, the filter card's
 * head and clear button, a card's amount row, and the delete flow. The builders hand back widgets
 * and layouts for the caller to place, and its actions come in as callbacks. lookWhereHeld() works
 * in the background instead: it listens for list resets and starts a read when a write's outcome
 * is still unknown.
 */
#include "features/finance/money_list_parts.h"

#include "features/finance/finance_widgets.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace finance {

// The path is taken by value because the coroutine goes on after the caller's argument may be
// gone. The owner is tested before the result, since the notice needs a living widget.
QCoro::Task<std::optional<FinanceDropdowns>> loadDropdowns(QWidget* owner, QString path) {
  QPointer<QWidget> self(owner);
  QCoro::Task<ApiResult> request = ApiClient::getClient()->get(path);
  const ApiResult result = co_await request;
  if (!self) co_return std::nullopt;
  if (!result.ok()) {
    showToast(owner, QStringLiteral("فشل تحميل القوائم"), false);
    co_return std::nullopt;
  }
  if (!envelope::statusTrue(result.response().body)) co_return std::nullopt;
  co_return FinanceDropdowns::from(envelope::payloadObject(result.response().body));
}

namespace {
// Holds its own share of the flag, so clearing it after the read works even if the page has closed
// meanwhile.
QCoro::Task<> readHeld(QString path, std::shared_ptr<bool> looking) {
  auto reading = kit::readUnknownIn(path);
  co_await reading;
  *looking = false;
}
}  // namespace

void lookWhereHeld(kit::ListPage* page) {
  QPointer<kit::ListPage> alive(page);
  auto looking = std::make_shared<bool>(false);
  QObject::connect(page->list(), &kit::RemoteList::rowsReset, page, [alive, looking] {
    if (!alive || *looking) return;
    // After the page has told the memory what it lists: only what that left unknown is read.
    QTimer::singleShot(0, alive, [alive, looking] {
      const QString path = alive->list()->config().path;
      // Tested again because several resets can queue this call before the first one runs; the
      // flag then lets one read through at a time.
      if (*looking || !kit::unknownIn(path)) return;
      *looking = true;
      readHeld(path, looking);
    });
  });
}

SearchAndDates searchAndDates(const QString& searchHint, std::function<void()> submit, std::function<void()> pickFrom,
                              std::function<void()> pickTo) {
  SearchAndDates parts;
  parts.column = new QVBoxLayout;
  parts.column->setSpacing(10);
  parts.search = searchInput(searchHint, QStringLiteral("بحث"), std::move(submit));
  parts.column->addWidget(parts.search);
  auto* dates = new QHBoxLayout;
  dates->setSpacing(10);
  parts.from = dateInput(QStringLiteral("من تاريخ"), std::move(pickFrom));
  parts.to = dateInput(QStringLiteral("إلى تاريخ"), std::move(pickTo));
  dates->addWidget(parts.from, 1);
  dates->addWidget(parts.to, 1);
  parts.column->addLayout(dates);
  return parts;
}

QPushButton* clearFiltersButton(QWidget* owner, std::function<void()> clear) {
  auto* button = new QPushButton(appIcon(QStringLiteral("close"), Palette::primary), QStringLiteral("مسح الفلاتر"));
  button->setObjectName(QStringLiteral("clearFilters"));
  button->setProperty("kind", "outlined");
  button->setMinimumHeight(38);
  // The owner is the connection's context, so `clear` is not called once the owner is destroyed.
  QObject::connect(button, &QPushButton::clicked, owner, [clear = std::move(clear)] { clear(); });
  return button;
}

QHBoxLayout* amountRow(QWidget* owner, const QString& amount, const QColor& color, std::function<void()> edit,
                       std::function<void()> remove) {
  auto* top = new QHBoxLayout;
  auto* shown = plainLabel(amount);
  shown->setObjectName(QStringLiteral("cardName"));
  shown->setFont(TextStyle::font(16, 800));
  shown->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(color)));
  shown->setWordWrap(true);
  top->addWidget(shown, 1);
  top->addWidget(kit::optionsButton(
      owner, {{QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information, std::move(edit)},
              {QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, std::move(remove)}}));
  return top;
}

// The row is found by comparing JSON ids, where 7 and "7" differ, so `id` must be the value the
// row itself carries. It is copied into the callback and into the request, as both need it.
QCoro::Task<> deleteRow(QWidget* owner, kit::ListPage* page, QString base, Json id, QString question,
                        kit::ActTexts texts) {
  kit::Question asked{std::move(question)};
  // Taken out in place, without reading the list again.
  auto takeOut = [page, id] { page->list()->removeRows([&id](const Json& row) { return json::at(row, "id") == id; }); };
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(owner, page, std::move(base), id, std::move(asked), std::move(texts), std::move(takeOut));
  co_await deleting;
}

}  // namespace finance
