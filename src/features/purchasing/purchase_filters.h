#pragma once
// The filters of the purchases list and the sheet that edits a copy of them.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/ui_components.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <optional>


struct PurchaseListFilters {
  std::optional<qint64> supplierId;
  std::optional<qint64> paymentTypeId;
  std::optional<QString> dateFrom;  // "YYYY-MM-DD"
  std::optional<QString> dateTo;

  // supplier_id, payment_type (the payment type's id), date_from, date_to: each only when set.
  QueryItems query() const;
  bool operator==(const PurchaseListFilters&) const = default;
};

// Opens the filter sheet on a copy of `current`. Resolves with the copy on "تطبيق", none on
// "إغلاق" or any other way out. `sheet` (optional) receives the sheet while it is open.
QCoro::Task<std::optional<PurchaseListFilters>> openPurchaseFilters(QWidget* context, PurchaseListFilters current,
                                                                    QList<LookupItem> suppliers,
                                                                    QList<LookupItem> paymentTypes,
                                                                    QPointer<BottomSheet>* sheet = nullptr);
