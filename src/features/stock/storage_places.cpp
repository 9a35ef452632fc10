/*
 * Supplies the shared parts of the list pages and forms for storage places, together with the
 * reads behind them. loadCollection does one GET and sorts the answer into failed, accepted and
 * rows; readPlace picks a single record out of that, and Lookup feeds a form's choices from it. A
 * Lookup holds back the save through validate() until its latest load has succeeded. The user may
 * leave while an answer is pending, so readPlace and Lookup::load check a QPointer after the wait
 * before they touch a widget.
 */
#include "features/stock/storage_places.h"

#include "core/collections.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace places {

// `warehouse` is asked each time the query is built, not when the config is made, so it follows
// the filter's current choice. An answer of 12 adds warehouse_id=12, and no value leaves the
// parameter out. The function itself must not be empty, since calling an empty std::function
// throws.
kit::ListConfig placesListConfig(const QString& path, std::function<std::optional<qint64>()> warehouse,
                                 kit::ListTexts texts) {
  kit::ListConfig config;
  config.path = path;
  config.query = [warehouse = std::move(warehouse)] {
    QueryItems q;
    if (const std::optional<qint64> id = warehouse()) q.append({QStringLiteral("warehouse_id"), QString::number(*id)});
    return q;
  };
  config.rows = kit::rowsInData();
  config.search = kit::Search::AfterPause;
  config.pauseMs = 350;
  config.refusal = kit::Refusal::Fixed;
  config.clearRowsOnRefusal = true;
  config.clearRowsOnFailure = true;
  config.onRefusal = kit::Show::Notice;
  config.onFailure = kit::Show::Notice;
  config.texts = std::move(texts);
  return config;
}

// Installs the screen's only layout, so `screen` must not have one yet. The returned page is a
// child of the screen and lives as long as it does.
kit::ListPage* placesPage(QWidget* screen, kit::ListConfig config, const QString& searchHint) {
  screen->setLayoutDirection(Qt::RightToLeft);
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* page = new kit::ListPage(std::move(config), screen);
  outer->addWidget(page);
  page->addSearch(searchHint);
  return page;
}

// An empty name is shown as a dash so the card keeps its title line, while an empty warehouse
// drops its line altogether. `count` arrives as finished text. The column has no parent until the
// caller puts it in a card, as placeCard does.
QVBoxLayout* placeColumn(const Json& row, const QString& warehouse, const QString& countIcon, const QString& count) {
  auto* col = new QVBoxLayout;
  col->setSpacing(5);
  const QString name = stock::textOr(row, "name", QString());
  col->addWidget(stockui::titleLabel(name.isEmpty() ? QStringLiteral("—") : name, 15, QStringLiteral("cardName")));
  if (!warehouse.isEmpty())
    col->addWidget(stockui::iconLine(QStringLiteral("warehouse"), QStringLiteral("المخزن: ") + warehouse, Palette::text,
                                     QStringLiteral("warehouseLine")));
  auto* meta = new QHBoxLayout;
  meta->setSpacing(8);
  meta->addWidget(stockui::iconLine(countIcon, count, Palette::muted, QStringLiteral("countLine")), 1);
  meta->addWidget(stockui::statusChip(stock::statusActive(row)));
  col->addLayout(meta);
  return col;
}

// The path is taken by value because the coroutine's frame must own it during the wait. A failed
// request returns at once with no rows; otherwise `accepted` and `rows` are set independently, and
// callers have to check both.
QCoro::Task<Collection> loadCollection(QString path) {
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  Collection c;
  if (!r.ok()) {
    c.failed = true;
    co_return c;
  }
  c.accepted = envelope::statusTrue(r.body());
  const Json& data = json::at(r.body(), "data");
  // Null data means an empty list, while any other value that is not an array leaves `rows` unset,
  // which callers treat as unreadable. A refusal with null data therefore still has rows, and
  // reporting it below without the accepted check would present a refusal as proof that nothing is
  // listed.
  if (data.is_null()) c.rows = Json::array();
  else if (data.is_array()) c.rows = data;
  // The whole collection, with no search or filter: what it lists settles earlier writes to it.
  if (c.accepted && c.rows) kit::sawRows(path, *c.rows, true);
  co_return c;
}

// Reads the whole collection and searches it for `id`. Every empty result comes with a notice,
// except when the owner has gone, so callers need not report the failure again.
QCoro::Task<std::optional<Json>> readPlace(QWidget* owner, QString path, qint64 id, QString failedText) {
  QPointer<QWidget> self(owner);
  auto loading = loadCollection(std::move(path));
  const Collection list = co_await loading;
  // `owner` is a raw pointer and may dangle after the wait; this check must stay ahead of every
  // toast.
  if (!self) co_return std::nullopt;
  if (list.failed || !list.accepted || !list.rows) {
    showToast(owner, failedText, false);
    co_return std::nullopt;
  }
  // A good list without the id means the record has been removed meanwhile, hence a different
  // notice from the one for a failed read.
  std::optional<Json> record = kit::rowWithId(*list.rows, id);
  if (!record) {
    showToast(owner, QStringLiteral("لم يعد هذا السجل في القائمة"), false);
    co_return std::nullopt;
  }
  // A bare id where the record should be is no record to fill a form from.
  if (!record->is_object()) {
    showToast(owner, failedText, false);
    co_return std::nullopt;
  }
  co_return record;
}

// Anything but an array gives no items, and an entry that is not an object or has no readable id
// is skipped: [{"id":3,"name":"A"}, 7] yields one item with id 3. An empty name is let through.
// The full row is kept in `raw` beside the id and name.
QList<LookupItem> lookupItems(const Json& rows) {
  QList<LookupItem> items;
  if (!rows.is_array()) return items;
  for (const Json& row : rows) {
    const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
    if (!row.is_object() || !id) continue;
    LookupItem item;
    item.id = id;
    item.name = stock::textOr(row, "name", QString());
    item.raw = row;
    items.append(item);
  }
  return items;
}

QWidget* placeCard(const QString& icon, QVBoxLayout* column, QWidget* owner, std::function<void()> edit,
                   std::function<void()> remove) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(kit::iconSquare(icon), 0, Qt::AlignTop);
  row->addLayout(column, 1);
  // With neither callback the card gets no menu; a single one is enough for the menu, which then
  // lists both entries.
  if (edit || remove) {
    QList<kit::MenuEntry> entries;
    entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information, std::move(edit)});
    entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, std::move(remove)});
    row->addWidget(kit::optionsButton(owner, entries), 0, Qt::AlignTop);
  }
  return glassCard(row);
}

QWidget* invalidCard(const QString& text) {
  auto* label = plainLabel(text);
  label->setObjectName(QStringLiteral("invalidRow"));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  return glassCard(label);
}

QWidget* heading(const QString& icon, const QString& title) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* glyph = new QLabel;
  glyph->setPixmap(appIconPixmap(icon, 22, Palette::primary));
  row->addWidget(glyph);
  auto* text = plainLabel(title);
  text->setFont(TextStyle::font(15.5, 800));
  row->addWidget(text, 1);
  return holder;
}

// The validator returns the error text, and an empty string means valid. Input of spaces alone is
// refused, but the trimming serves the check only and leaves the field's text as typed.
LabeledField* requiredField(const QString& label) {
  auto* field = new LabeledField(label);
  field->setValidator(
      [](const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("هذا الحقل مطلوب") : QString(); });
  return field;
}

// The frame is itself the failure bar and starts hidden. Constructing it reads nothing: the form
// has to call load(), and `fill` runs only when a load succeeds.
Lookup::Lookup(QString path, QString what, Fill fill, QWidget* parent)
    : QFrame(parent), m_path(std::move(path)), m_what(std::move(what)), m_fill(std::move(fill)) {
  setObjectName(QStringLiteral("lookupFailure"));
  setStyleSheet(QStringLiteral("QFrame#lookupFailure { background: %1; border: 1px solid %2; border-radius: 10px; }")
                    .arg(Palette::css(Palette::tint(Palette::danger, 0.06)), Palette::css(Palette::tint(Palette::danger, 0.35))));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 8, 8, 8);
  outer->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(appIconPixmap(QStringLiteral("error"), 20, Palette::danger));
  icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  line->addWidget(icon, 0, Qt::AlignVCenter);
  m_message = plainLabel(QString());
  m_message->setObjectName(QStringLiteral("lookupMessage"));
  m_message->setWordWrap(true);
  m_message->setFont(TextStyle::font(13, 700));
  m_message->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  line->addWidget(m_message, 1);
  m_retry = new QPushButton(appIcon(QStringLiteral("refresh"), Palette::primary), QStringLiteral("إعادة المحاولة"));
  m_retry->setObjectName(QStringLiteral("lookupRetry"));
  m_retry->setProperty("kind", "outlined");
  m_retry->setCursor(Qt::PointingHandCursor);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // Task object, and load() shows its own outcome.
  connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
  line->addWidget(m_retry, 0, Qt::AlignVCenter);
  outer->addLayout(line);
  // The form's validation line (the form keeps its save in place when it shows).
  m_held = plainLabel(QStringLiteral("لا يمكن الحفظ قبل تحميل ") + m_what);
  m_held->setObjectName(QStringLiteral("fieldError"));
  m_held->setWordWrap(true);
  m_held->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(Palette::css(Palette::danger)));
  m_held->hide();
  outer->addWidget(m_held);
  hide();
}

// Calls may overlap, and only the latest one counts. If a retry raises the generation from 1 to 2,
// the answer to load 1 finds 1 != 2 and leaves the message, button and choices to load 2. False
// therefore means that this call filled nothing, not necessarily that the read failed.
QCoro::Task<bool> Lookup::load() {
  QPointer<Lookup> self(this);
  const int generation = ++m_generation;
  // Cleared before the wait, so validate() blocks a save during a reload even when an earlier load
  // had succeeded.
  m_ready = false;
  m_retry->setEnabled(false);
  m_message->setText(QStringLiteral("جارٍ تحميل ") + m_what + QStringLiteral("..."));
  auto loading = loadCollection(m_path);
  const Collection got = co_await loading;
  // A newer load (a retry, or the form loaded again) has the last word.
  if (!self || generation != m_generation) co_return false;
  m_retry->setEnabled(true);
  // A refusal or an unreadable list is no empty store: nothing may be chosen from it.
  if (!got.accepted || !got.rows) {
    m_message->setText(QStringLiteral("تعذر تحميل ") + m_what);
    show();
    co_return false;
  }
  // Set before the callback runs, so a validate() made from within it already passes. An empty
  // list counts as ready too.
  m_ready = true;
  m_held->hide();
  hide();
  m_fill(*got.rows);
  co_return true;
}

// Called when the form is about to save. The bar is shown even if a load is still pending, in
// which case its message says that loading is under way and the line below explains why the save
// is held.
bool Lookup::validate() {
  m_held->setVisible(!m_ready);
  if (m_ready) return true;
  show();
  // Goes up through all ancestors, so with nested scroll areas each one is moved until the bar is
  // visible.
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(this, 16, 24);
  return false;
}

// The answer can arrive after the form has closed, hence the guarded pointer to the field. When no
// usable row comes back the field is hidden, as there is nothing to choose, but the lookup is
// ready and the save is not held. The caller must place the returned widget in a layout.
Lookup* dropDownLookup(DropDownField* field, const QString& path, const QString& what) {
  QPointer<DropDownField> shown(field);
  return new Lookup(path, what, [shown](const Json& rows) {
    if (!shown) return;
    const QList<LookupItem> items = lookupItems(rows);
    shown->setItems(items);
    shown->setVisible(!items.isEmpty());
  });
}

// Only the title, the save label and the load failure text differ between forms; the notices after
// a save are the same for all of them.
kit::FormTexts formTexts(const QString& title, const QString& save, const QString& loadFailed) {
  kit::FormTexts t;
  t.loadFailed = loadFailed;
  t.title = title;
  t.save = save;
  t.notices.done = QStringLiteral("تم الحفظ");
  t.notices.doneFromMessage = true;
  t.notices.refused = QStringLiteral("فشل الحفظ");
  t.notices.refusal = kit::Refusal::Fixed;
  t.notices.failed = QStringLiteral("خطأ أثناء الحفظ");
  return t;
}

kit::ActTexts deleteTexts() {
  kit::ActTexts t;
  t.done = QStringLiteral("تم الحذف");
  t.refused = QStringLiteral("فشل الحذف");
  t.refusal = kit::Refusal::Fixed;
  t.failed = QStringLiteral("خطأ أثناء الحذف");
  return t;
}

kit::Question deleteQuestion(const QString& message) {
  kit::Question q;
  q.message = message;
  return q;
}

// The strings are taken by value to last through the question and the request. `page` is not used
// after the wait, so it needs no guard here. The result is the answer of kit::stillListed about
// the outcome, not a plain success flag.
QCoro::Task<bool> removePlace(kit::ListPage* page, QString base, qint64 id, QString question) {
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(page, page, std::move(base), Json(id), deleteQuestion(question), deleteTexts());
  const kit::ActResult done = co_await deleting;
  co_return kit::stillListed(done);
}

kit::FormTexts rackFormTexts(bool editing) {
  return formTexts(editing ? QStringLiteral("تعديل الرف") : QStringLiteral("إضافة رف"),
                   editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ الرف"),
                   QStringLiteral("فشل تحميل بيانات الرف"));
}

// Returns the widgets in a column without a parent, which the form has to lay out. The form must
// also start warehouses->load(): until that brings at least one usable row, the warehouse field
// stays hidden.
RackFields rackFields(const QString& icon, std::optional<qint64> warehouseId) {
  RackFields f;
  f.column = new QVBoxLayout;
  f.column->setSpacing(10);
  f.column->addWidget(heading(icon, QStringLiteral("معلومات الرف")));
  f.warehouse = new DropDownField(QStringLiteral("المخزن (اختياري)"), QStringLiteral("بدون مخزن"));
  // The id is set while the field has no items yet; the items follow when the lookup fills it.
  f.warehouse->setCurrentId(warehouseId);
  f.warehouse->hide();
  f.column->addWidget(f.warehouse);
  f.warehouses = dropDownLookup(f.warehouse, collections::warehouses(), QStringLiteral("المخازن"));
  // Placed directly under the hidden field, so a failed load shows its bar where the choice would
  // have been.
  f.column->addWidget(f.warehouses);
  f.name = requiredField(QStringLiteral("اسم الرف"));
  f.column->addWidget(f.name);
  f.active = new SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل الرف"));
  f.active->setObjectName(QStringLiteral("activeRow"));
  // A new rack starts as active; a form that edits one has to set the stored state afterwards.
  f.active->setOn(true);
  f.column->addWidget(f.active);
  return f;
}

}  // namespace places
