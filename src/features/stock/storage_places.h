#pragma once
// What the warehouse, rack and shelf screens share: loading a whole collection, the read of one
// place for its edit form, the card frame with its options menu, and the forms' pieces.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/form_host.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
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

// The place `id` of the collection at `path` as the server holds it now, for its edit form. The
// server has no read of one place alone: the whole collection is read and the place found in it by
// its id. nullopt when the read failed or was refused (a notice over `owner` says `failedText`) or
// the place is no longer listed (the notice says so).
QCoro::Task<std::optional<Json>> readPlace(QWidget* owner, QString path, qint64 id, QString failedText);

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

// A list a form offers its choices from (branches, warehouses, racks). Until it has loaded, it
// stands where the choices go with why and "إعادة المحاولة", and holds the form's save: a link the
// user could not choose is never sent ("none" is a choice too).
class Lookup final : public QFrame {
 public:
  // Hands the loaded rows (`data`) to the form.
  using Fill = std::function<void(const Json& rows)>;
  // `what` names the list in the texts ("الفروع").
  Lookup(QString path, QString what, Fill fill, QWidget* parent = nullptr);
  // GET <path>: true once the rows are in and filled; a failure or a refusal shows it here.
  QCoro::Task<bool> load();
  bool ready() const { return m_ready; }
  // For the form's save: true once loaded; otherwise says that the save waits for the list.
  bool validate();
  QPushButton* retryButton() const { return m_retry; }

 private:
  QString m_path;
  QString m_what;
  Fill m_fill;
  bool m_ready = false;
  int m_generation = 0;
  QLabel* m_message = nullptr;
  QLabel* m_held = nullptr;
  QPushButton* m_retry = nullptr;
};

// A drop-down filled by `lookup` (the field shows only when the list holds an entry), with the
// lookup's failure under it.
Lookup* dropDownLookup(DropDownField* field, const QString& path, const QString& what);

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
  Lookup* warehouses = nullptr;  // every warehouse of the store, for `warehouse`
  LabeledField* name = nullptr;
  SwitchRow* active = nullptr;
};
RackFields rackFields(const QString& icon, std::optional<qint64> warehouseId);

}  // namespace places
