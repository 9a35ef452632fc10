/*
 * Shows the warehouses as a searchable list of cards, and adds, edits or deletes one of them. The
 * list builds its query anew for a load and hands each row to the card builder; a card's menu
 * leads to deleteWarehouse, or to openForm with the row's id, while the add button calls openForm
 * without one. The form loads the branches before the record, then turns its fields into a POST,
 * or a PUT when it has an id. Coroutines that use their widget after an await test a QPointer
 * first, since the widget may be gone by then.
 */
#include "features/stock/warehouses_screen.h"

#include "core/collections.h"
#include "features/shell/shell_registry.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "features/stock/storage_places.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace stockui;

namespace {
KESTROVA_REGISTER_SCREEN("warehouses", [] { return new WarehousesScreen; });
}  // namespace

WarehousesScreen::WarehousesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WarehousesScreen"));
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = collections::warehouses();
  // `q` always goes, also empty.
  config.query = [this] {
    // Read when the query is built, not when the lambda is made: the config goes into the page
    // before the search field exists, hence the null test.
    const QString text = m_search ? m_search->text() : QString();
    // With "ab " in the box, the keystroke's own load sends "ab " and a later reload, such as the
    // one after a delete, sends "ab".
    const QString q = m_asTyped ? text : text.trimmed();
    // The flag counts for one query only; left set, it would keep later reloads from trimming.
    m_asTyped = false;
    return QueryItems{{QStringLiteral("q"), q}};
  };
  // Unlike the rack and shelf lists, a refusal leaves the rows in place, and the user learns of it
  // from a notice.
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.onFailure = kit::Show::Notice;
  config.texts = {QStringLiteral("المخازن"), QStringLiteral("لا توجد مخازن حالياً"), QStringLiteral("فشل تحميل المخازن"),
                  QStringLiteral("فشل تحميل المخازن")};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("ابحث باسم المخزن أو الهاتف أو البريد..."));
  m_search->setAccessibleName(m_search->placeholderText());
  m_search->setMinimumHeight(40);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  // Every keystroke searches at once, with the text as typed.
  connect(m_search, &QLineEdit::textChanged, this, [this] {
    // Must be set before the reload, whose query reads and clears it.
    m_asTyped = true;
    m_page->reload();
  });
  m_page->addBar(m_search);
  m_page->setCard([this](const Json& row, int) { return _warehouseCard(row); });
  m_page->setAdd(QStringLiteral("مخزن جديد"), [this] { openForm(std::nullopt); });
  // Comes last, once the search field and the card builder are in place; the box is still empty,
  // so this load sends an empty `q`.
  loadWarehouses();
}

bool WarehousesScreen::loading() const { return m_page->list()->loading(); }
const Json& WarehousesScreen::rows() const { return m_page->list()->rows(); }
void WarehousesScreen::loadWarehouses() { m_page->reload(); }

QWidget* WarehousesScreen::_warehouseCard(const Json& row) {
  if (!row.is_object()) return places::invalidCard(QStringLiteral("-"));
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  col->addWidget(titleLabel(stock::textOr(row, "name", QString()), 15, QStringLiteral("cardName")));
  const QString branch = stock::branchName(row);
  // The branch is optional, so its line is left out when there is none; the phone, email and
  // address lines are added for every warehouse.
  if (!branch.isEmpty())
    col->addWidget(iconLine(QStringLiteral("apartment"), QStringLiteral("الفرع: ") + branch, Palette::text,
                            QStringLiteral("branchLine")));
  col->addWidget(iconLine(QStringLiteral("phone"), stock::cardText(row, "phone"), Palette::muted, QStringLiteral("phoneLine")));
  col->addWidget(iconLine(QStringLiteral("email"), stock::cardText(row, "email"), Palette::muted, QStringLiteral("emailLine")));
  col->addWidget(iconLine(QStringLiteral("store"), stock::cardText(row, "address"), Palette::muted,
                          QStringLiteral("addressLine")));
  // A row without a usable id still gets its card and menu, but both callbacks then do nothing:
  // without the test, edit would pass nullopt and open the form for a new warehouse.
  const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
  QWidget* card = places::placeCard(
      QStringLiteral("warehouse"), col, this,
      [this, id] {
        if (id) openForm(id);
      },
      [this, id] {
        if (id) deleteWarehouse(*id);
      });
  // Its controls take no press while a write to the record is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

QCoro::Task<> WarehousesScreen::deleteWarehouse(qint64 id) {
  QPointer<WarehousesScreen> self(this);
  auto removed = places::removePlace(m_page, collections::warehouses(), id, QStringLiteral("هل تريد حذف هذا المخزن؟"));
  const bool done = co_await removed;
  // `done` is true only if the server took the delete and the list has not been read since, so a
  // list already fresh is not read twice. `self` is null if the screen was closed while the
  // question or the request was open.
  if (done && self) loadWarehouses();
}

QCoro::Task<> WarehousesScreen::openForm(std::optional<qint64> id) {
  QCoro::Task<bool> opened = m_page->openForm(this, new WarehouseFormScreen(id));
  // No member is touched after this await, so no QPointer is needed here.
  co_await opened;
}

// ----- form --------------------------------------------------------------------------------------

WarehouseFormScreen::WarehouseFormScreen(std::optional<qint64> id, QWidget* parent)
    : FormHost(Shown::Page,
               places::formTexts(id ? QStringLiteral("تعديل المخزن") : QStringLiteral("إضافة مخزن"),
                                 id ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ المخزن"),
                                 QStringLiteral("فشل تحميل بيانات المخزن")),
               parent),
      m_id(id) {
  setObjectName(QStringLiteral("WarehouseFormScreen"));
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(places::heading(QStringLiteral("warehouse"), QStringLiteral("معلومات المخزن")));
  m_branch = new DropDownField(QStringLiteral("الفرع (اختياري)"), QStringLiteral("بدون فرع"));
  // Stays hidden until the lookup below has loaded a list with at least one entry.
  m_branch->hide();
  col->addWidget(m_branch);
  m_branches = places::dropDownLookup(m_branch, collections::branches(), QStringLiteral("الفروع"));
  col->addWidget(m_branches);
  m_name = places::requiredField(QStringLiteral("اسم المخزن"));
  col->addWidget(m_name);
  m_phone = new LabeledField(QStringLiteral("الهاتف"));
  m_phone->setPhone();
  col->addWidget(m_phone);
  m_email = new LabeledField(QStringLiteral("البريد الإلكتروني"));
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  col->addWidget(m_email);
  m_address = new LabeledField(QStringLiteral("العنوان"));
  col->addWidget(m_address);
  fields()->addWidget(glassCard(col));
  serverField(QStringLiteral("branch_id"), m_branch);
  serverField(QStringLiteral("name"), m_name);
  // The list searches it by its name: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));
  serverField(QStringLiteral("phone"), m_phone);
  serverField(QStringLiteral("email"), m_email);
  serverField(QStringLiteral("address"), m_address);
}

QCoro::Task<bool> WarehouseFormScreen::loadRecord() {
  QPointer<WarehouseFormScreen> self(this);
  // Branches first; a failure shows in the form with its retry and holds the save.
  auto branchesTask = m_branches->load();
  // The result is dropped on purpose: a failed branch list does not stop the record from loading,
  // because validate() asks the lookup again before a save.
  co_await branchesTask;
  if (!self) co_return false;
  // A new warehouse has no record to read, so the form is ready with empty fields.
  if (!m_id) co_return true;

  auto reading = places::readPlace(this, collections::warehouses(), *m_id, QStringLiteral("فشل تحميل بيانات المخزن"));
  const std::optional<Json> record = co_await reading;
  // A record that could not be read is never saved over blindly: the form waits for a retry.
  if (!self || !record) co_return false;
  showsRecord(*record);
  m_name->setText(stock::textOr(*record, "name", QString()));
  m_phone->setText(stock::textOr(*record, "phone", QString()));
  m_email->setText(stock::textOr(*record, "email", QString()));
  m_address->setText(stock::textOr(*record, "address", QString()));
  // Needs the entries filled in by the branches' load, hence the order above. A `branch_id` that
  // gives no integer is passed on as nullopt.
  m_branch->setCurrentId(stock::toInt(json::at(*record, "branch_id")));
  co_return true;
}

bool WarehouseFormScreen::validate() {
  // Kept in a variable so that both checks run: with a blank name and branches not yet loaded, the
  // user sees both messages at once instead of one per attempt.
  const bool named = m_name->validate();
  return m_branches->validate() && named;
}

std::optional<ApiRequest> WarehouseFormScreen::saveRequest() {
  Json body = stock::warehouseBody(m_branch->currentId(), m_name->text(), m_phone->text(), m_email->text(),
                                   m_address->text());
  // Both requests carry the same body; the id chosen at construction decides between changing that
  // record and creating one.
  if (m_id) return kit::recordRequest("PUT", collections::warehouses(), Json(*m_id), body);
  return kit::request("POST", collections::warehouses(), body);
}
