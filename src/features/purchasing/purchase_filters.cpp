/*
 * Lets the user edit the list's filters in a bottom sheet and turns filters into query parameters.
 * The sheet works on a shared copy: the combo boxes, date buttons and reset write to it, and
 * redraw() brings the widgets back in line with it. The caller's filters are not touched, and the
 * edited copy is handed back when the sheet closes with true. The date picker runs as its own
 * coroutine beside the waiting sheet, which is why the copy is reference counted and the content
 * widget is guarded.
 */
#include "features/purchasing/purchase_filters.h"

#include "features/purchasing/purchase_entry.h"
#include "features/purchasing/purchase_widgets.h"
#include "platform/date_picker.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

QueryItems PurchaseListFilters::query() const {
  QueryItems q;
  if (supplierId) q.append({QStringLiteral("supplier_id"), QString::number(*supplierId)});
  if (paymentTypeId) q.append({QStringLiteral("payment_type"), QString::number(*paymentTypeId)});
  if (dateFrom) q.append({QStringLiteral("date_from"), *dateFrom});
  if (dateTo) q.append({QStringLiteral("date_to"), *dateTo});
  return q;
}

namespace {

QComboBox* allOr(const QString& name, const QList<LookupItem>& items) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setAccessibleName(name);
  box->setMinimumHeight(40);
  // This entry carries no item data, and that is how chosen() tells "no filter" from a real id. It
  // must stay at index 0, where show() falls back to.
  box->addItem(QStringLiteral("الكل"));
  for (const LookupItem& it : items) {
    if (!it.id) continue;  // an entry without an id could never be sent
    // The id is stored as qlonglong, the same type show() searches with, so that findData can
    // match it.
    box->addItem(it.name.trimmed().isEmpty() ? QStringLiteral("-") : it.name, QVariant(qlonglong(*it.id)));
  }
  return box;
}

// An id that is not in the list gives -1 from findData, which is raised to 0 and shows the first
// entry. This changes the display alone, not the filters being edited.
void show(QComboBox* box, const std::optional<qint64>& id) {
  const int i = id ? box->findData(QVariant(qlonglong(*id))) : 0;
  box->setCurrentIndex(std::max(i, 0));
}

std::optional<qint64> chosen(const QComboBox* box, int index) {
  const QVariant v = box->itemData(index);
  // itemData returns an invalid QVariant for the first entry, which becomes no filter.
  if (!v.isValid()) return std::nullopt;
  return qint64(v.toLongLong());
}

QWidget* titled(const QString& title, QWidget* editor) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(3);
  col->addWidget(purchaseui::line(title, Palette::muted, 12, 700));
  col->addWidget(editor);
  return w;
}

}  // namespace

QCoro::Task<std::optional<PurchaseListFilters>> openPurchaseFilters(QWidget* context, PurchaseListFilters current,
                                                                    QList<LookupItem> suppliers,
                                                                    QList<LookupItem> paymentTypes,
                                                                    QPointer<BottomSheet>* sheetOut) {
  // Shared because the signal handlers and the date coroutine all write to one object, and a
  // pending date pick may still hold it after the sheet is gone.
  auto copy = std::make_shared<PurchaseListFilters>(current);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("purchase_filters"));
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(purchaseui::line(QStringLiteral("فلاتر البحث"), Palette::text, 16, 900), 1);
  auto* reset = new QToolButton;
  reset->setIcon(appIcon(QStringLiteral("refresh"), Palette::muted));
  reset->setIconSize(QSize(22, 22));
  reset->setAutoRaise(true);
  reset->setToolTip(QStringLiteral("تصفير"));
  reset->setAccessibleName(QStringLiteral("تصفير"));
  head->addWidget(reset);
  col->addLayout(head);

  QComboBox* supplier = allOr(QStringLiteral("المورد"), suppliers);
  QComboBox* payment = allOr(QStringLiteral("طريقة الدفع"), paymentTypes);
  col->addWidget(titled(QStringLiteral("المورد"), supplier));
  col->addWidget(titled(QStringLiteral("طريقة الدفع"), payment));
  auto* dates = new QHBoxLayout;
  dates->setSpacing(10);
  auto dateButton = [](const QString& name) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setAccessibleName(name);
    b->setMinimumHeight(40);
    b->setIcon(appIcon(QStringLiteral("calendar_today"), Palette::primary));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                    " font-weight: 700; text-align: right; padding: 0 10px; }")
                         .arg(Palette::css(Palette::page), Palette::css(Palette::text), Palette::css(Palette::border)));
    return b;
  };
  QPushButton* from = dateButton(QStringLiteral("من تاريخ"));
  QPushButton* to = dateButton(QStringLiteral("إلى تاريخ"));
  dates->addWidget(titled(QStringLiteral("من تاريخ"), from), 1);
  dates->addWidget(titled(QStringLiteral("إلى تاريخ"), to), 1);
  col->addLayout(dates);

  // Captures the widget pointers and the shared pointer by value, since the date coroutine keeps
  // its own copy of this function and calls it later.
  auto redraw = [=] {
    show(supplier, copy->supplierId);
    show(payment, copy->paymentTypeId);
    from->setText(copy->dateFrom.value_or(QStringLiteral("--")));
    to->setText(copy->dateTo.value_or(QStringLiteral("--")));
  };
  redraw();
  // activated fires on a user's choice and not on setCurrentIndex, so redraw() can set the boxes
  // without writing back into the copy.
  QObject::connect(supplier, &QComboBox::activated, content, [=](int i) { copy->supplierId = chosen(supplier, i); });
  QObject::connect(payment, &QComboBox::activated, content, [=](int i) { copy->paymentTypeId = chosen(payment, i); });
  // Assigns through the pointer, so every holder sees the cleared filters. The caller's filters
  // change only if the sheet is then applied.
  QObject::connect(reset, &QToolButton::clicked, content, [=] {
    *copy = PurchaseListFilters{};
    redraw();
  });
  // The pointer to member selects which date is written, so both buttons share this code.
  auto pick = [content, copy, redraw](std::optional<QString> PurchaseListFilters::*field) {
    QPointer<QWidget> guard(content);
    // The inner lambda captures nothing and takes parameters, because a coroutine keeps its
    // parameters in its own frame, while captures would die with the temporary lambda at the first
    // suspension. The returned task is dropped; a QCoro task starts at once and runs on without
    // being awaited.
    [](QPointer<QWidget> guard, std::shared_ptr<PurchaseListFilters> copy, std::optional<QString> PurchaseListFilters::*field,
       std::function<void()> redraw) -> QCoro::Task<> {
      const QDate today = QDate::currentDate();
      // The bounds are 1 January two years back and two years ahead: in 2025 they are 2023-01-01
      // and 2027-01-01.
      const std::optional<QDate> d = co_await pickDate(guard, today, QDate(today.year() - 2, 1, 1),
                                                       QDate(today.year() + 2, 1, 1));
      // The sheet may have closed while the picker was open, in which case redraw() would touch
      // deleted widgets. Without a picked date the earlier one stays.
      if (!guard || !d) co_return;
      (*copy).*field = isoDay(d->year(), d->month(), d->day());
      redraw();
    }(guard, copy, field, redraw);
  };
  QObject::connect(from, &QPushButton::clicked, content, [=] { pick(&PurchaseListFilters::dateFrom); });
  QObject::connect(to, &QPushButton::clicked, content, [=] { pick(&PurchaseListFilters::dateTo); });

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* close = new QPushButton(QStringLiteral("إغلاق"));
  close->setMinimumHeight(44);
  close->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 12px;"
                                      " font-weight: 800; }")
                           .arg(Palette::css(Palette::warning)));
  auto* apply = new QPushButton(QStringLiteral("تطبيق"));
  apply->setMinimumHeight(44);
  buttons->addWidget(close, 1);
  buttons->addWidget(apply, 1);
  col->addLayout(buttons);

  auto* sheet = new BottomSheet(context, content);
  // Set before the wait below, so the caller can reach the sheet while it is open.
  if (sheetOut) *sheetOut = sheet;
  QObject::connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->close(false); });
  QObject::connect(apply, &QPushButton::clicked, sheet, [sheet] { sheet->close(true); });
  const QVariant result = co_await sheet->exec();
  // An invalid result also converts to false, so a sheet that ends without a value counts as
  // closed, not applied.
  if (!result.toBool()) co_return std::nullopt;
  co_return *copy;
}
