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
class LabeledField;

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
// DELETE <base>/<id>.
std::optional<ApiRequest> deleteRequest(const QString& base, qint64 id);

}  // namespace places
