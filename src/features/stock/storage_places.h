#pragma once
// What the warehouse, rack and shelf screens share: loading a whole collection (their edit forms
// find their record in it), the card frame with its options menu, and the forms' pieces.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/form_host.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;
class DropDownField;
class LabeledField;
class SwitchRow;
namespace kit { class ListPage; }

namespace places {

// The answer to GET <path> without a query: `failed` for a request that did not arrive (network,
// time-out, non-2xx), `accepted` when `status` is true, `rows` the `data` list (nullopt when it
// is something else than a list; a missing `data` gives an empty list).
struct Collection {
  bool failed = false;
  bool accepted = false;
  std::optional<Json> rows;
};
QCoro::Task<Collection> loadCollection(QString path);

// The list of racks or shelves: every row of `data` (anything but a list reads as no rows),
// narrowed to one warehouse while `warehouse` gives one, searched after a 350 ms pause; a refusal
// or a failure empties the list and shows the fixed text.
kit::ListConfig placesListConfig(const QString& path, std::function<std::optional<qint64>()> warehouse,
                                 kit::ListTexts texts);

// Lays `screen` out right to left as the list page of `config`, searched by name with `searchHint`.
kit::ListPage* placesPage(QWidget* screen, kit::ListConfig config, const QString& searchHint);

// A rack or shelf card's texts: the name, the warehouse line when there is one, then the count
// line and the status chip.
QVBoxLayout* placeColumn(const Json& row, const QString& warehouse, const QString& countIcon, const QString& count);

// The first object in `rows` whose `id` equals `id` (as an integer or its text).
std::optional<Json> findById(const Json& rows, qint64 id);

// Drop-down entries of records with `id` (an integer, or its text) and `name` (as text).
QList<LookupItem> lookupItems(const Json& rows);

// A card: the icon tile, `column` (the texts) and, when given, the "خيارات" menu with "تعديل"
// and "حذف".
QWidget* placeCard(const QString& icon, QVBoxLayout* column, QWidget* owner, std::function<void()> edit,
                   std::function<void()> remove);
// The card of a row that is no object.
QWidget* invalidCard(const QString& text);

// The forms' heading row: an icon in the primary colour and a bold title.
QWidget* heading(const QString& icon, const QString& title);
// A required one-line field: blank or all-space shows "هذا الحقل مطلوب".
LabeledField* requiredField(const QString& label);

// The notices of a save and of a delete (the server's refusal text is not shown).
kit::FormTexts formTexts(const QString& title, const QString& save, const QString& loadFailed);
kit::ActTexts deleteTexts();
kit::Question deleteQuestion(const QString& message);
// Asks `question`, then deletes <base>/<id> (a row of `page`) with the delete notices: true once
// the server took it and the list has not been read since.
QCoro::Task<bool> removePlace(kit::ListPage* page, QString base, qint64 id, QString question);

// The rack and shelf forms: the same texts, and the same first card (warehouse, name, status).
kit::FormTexts rackFormTexts(bool editing);
struct RackFields {
  QVBoxLayout* column = nullptr;
  DropDownField* warehouse = nullptr;
  LabeledField* name = nullptr;
  SwitchRow* active = nullptr;
};
RackFields rackFields(const QString& icon, std::optional<qint64> warehouseId);
// Offers every warehouse of the store; the field shows only when there is one.
QCoro::Task<> offerWarehouses(DropDownField* field);
// Shows a loaded record in the fields.
void showRackRecord(const RackFields& fields, const Json& record);

}  // namespace places
