/*
 * Lists the parties of one kind at a time as paged cards and opens a sheet to add or edit one. The
 * screen itself holds just the current kind and its widgets; rows, search term and loading state
 * live in the page's list, which reads the kind through a query callback. The first load, a tab
 * press and the delete callback share one reload that empties the list first. The sheet turns a
 * record into field texts with party::initialValues and the typed texts back into a request body
 * with party::body, then sends it as a PUT for an existing party or a POST for a new one.
 */
#include "features/parties/store_parties_screen.h"

#include "core/collections.h"
#include "features/parties/party_record.h"
#include "features/shared/decided_figures.h"
#include "features/shell/shell_registry.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The factory makes the screen without a parent, so ownership goes to whoever calls it.
KESTROVA_REGISTER_SCREEN("parties", [] { return new StorePartiesScreen; });

namespace {
// The list, the delete and both kinds of save share this path, so a write goes to the collection
// that is being shown.
const QString kStorePartiesPath = collections::parties();
// Marks a due above zero; storePartiesPill also compares against it to pick a darker text colour.
const QColor kAmber{0xFF, 0xC1, 0x07};

// Texts and bodies are built outside the coroutines: GCC 12 mishandles braced temporaries there.
kit::ActTexts storePartiesDeleteTexts() {
  kit::ActTexts t;
  t.done = QStringLiteral("تم حذف الطرف بنجاح");
  t.refused = QStringLiteral("فشل الحذف");
  t.failed = QStringLiteral("خطأ أثناء الحذف");
  return t;
}

kit::Question storePartiesDeleteQuestion() {
  return {QStringLiteral("هل أنت متأكد من حذف هذا الطرف؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")};
}

// One set of texts serves both uses of the sheet: the title, the save button and the success
// notice depend on editing, the error text does not.
kit::FormTexts storePartiesSheetTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل طرف") : QStringLiteral("إضافة طرف جديد");
  t.save = editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ الطرف");
  t.saveIcon = editing ? QStringLiteral("save") : QStringLiteral("done");
  t.notices.done = editing ? QStringLiteral("تم التحديث بنجاح") : QStringLiteral("تم الإنشاء بنجاح");
  // The refused and the failed notice share one text here, while the delete has a separate one for
  // each.
  t.notices.refused = t.notices.failed = QStringLiteral("حدث خطأ أثناء الحفظ");
  t.sheetHeader = true;
  return t;
}

// Text, fill and border come from one colour: the fill is a 12% tint and the border a 35% tint.
// Amber text would be too pale on its own tint, so darker(160) divides its brightness by 1.6 (255
// becomes about 159); darker(100) leaves other colours as they are.
QLabel* storePartiesPill(const QString& text, const QColor& color) {
  auto* label = plainLabel(text);
  // The style sheet selects by this name, so the two must change together or the pill loses its
  // look.
  label->setObjectName(QStringLiteral("balancePill"));
  label->setStyleSheet(QStringLiteral("QLabel#balancePill { color: %1; background: %2; border: 1px solid %3;"
                                      " border-radius: 11px; padding: 3px 10px; font-size: 12px; font-weight: 700; }")
                           .arg(Palette::css(color.darker(color == kAmber ? 160 : 100)),
                                Palette::css(Palette::tint(color, 0.12)), Palette::css(Palette::tint(color, 0.35))));
  return label;
}

// A drop-down of (label, value) choices that keeps a value it does not offer (shown as the value
// itself), so an edited record goes back as it came unless the user picks another.
QComboBox* storePartiesChoiceBox(const QString& name, const QList<QPair<QString, QString>>& choices, const QString& current) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setAccessibleName(name);
  box->setMinimumHeight(40);
  // The label is what the user sees and the value travels as item data; lookups and saves go by
  // the value.
  for (const auto& [label, value] : choices) box->addItem(label, value);
  int index = box->findData(current);
  if (index < 0) {
    // findData gives -1 for a value that is not offered. A current value "X" outside the choices
    // becomes an extra last row with "X" as both label and data, and that row is then selected.
    box->addItem(current, current);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
  return box;
}

// Puts a bold caption above an input that has none of its own. The layout gives the input to the
// holder, so the caller only has to place the holder.
QWidget* storePartiesCaptioned(const QString& caption, QWidget* input) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = plainLabel(caption);
  label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::text)));
  column->addWidget(label);
  column->addWidget(input);
  return holder;
}
}  // namespace

// ----- list --------------------------------------------------------------------------------------

StorePartiesScreen::StorePartiesScreen(QWidget* parent) : QWidget(parent), m_kind(party::kCustomer) {
  // Child widgets inherit this direction, so the bars and cards below are laid out from the right
  // without setting it again.
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = kStorePartiesPath;
  // The callback reads m_kind when it is called, not now, so a change of tab needs no new
  // configuration, just a new load.
  config.query = [this] { return QueryItems{{QStringLiteral("type"), m_kind}}; };
  config.paging = kit::Paging::LastPage;
  config.search = kit::Search::EveryKey;
  config.searchKey = QStringLiteral("search");
  // A write to a party is proven by a search by its name, not a walk over every page.
  // The server's search matches a name, a phone or an e-mail: a record renamed elsewhere is still
  // found by the others.
  config.searchFor = [](const Json& row) { return kit::searchesBy(QStringLiteral("search"), row, {"name", "phone", "email"}); };
  config.onRefusal = kit::Show::Notice;
  config.onFailure = kit::Show::Notice;
  config.onMoreFailure = kit::Show::Notice;
  config.texts = {QStringLiteral("الأطراف (عملاء + موردين)"), QString(), QStringLiteral("خطأ في الاتصال بالخادم"),
                  QStringLiteral("فشل تحميل الأطراف")};

  // The configuration is moved away here, so each setting has to be in place before this call. The
  // bars, card builder and search below all need m_page.
  m_page = kit::fillWithListPage(this, std::move(config));

  auto* addAction = new QToolButton;
  addAction->setObjectName(QStringLiteral("addAction"));
  addAction->setIcon(appIcon(QStringLiteral("add"), Palette::primary));
  addAction->setIconSize(QSize(24, 24));
  addAction->setAutoRaise(true);
  // The button shows only an icon, so the tooltip and the accessible name have to say what it
  // does.
  addAction->setToolTip(QStringLiteral("إضافة"));
  addAction->setAccessibleName(QStringLiteral("إضافة"));
  addAction->setCursor(Qt::PointingHandCursor);
  // Without an argument the sheet opens for a new party. The returned task is dropped on purpose
  // of the slot's signature: a QCoro task starts at once and runs on without its handle.
  connect(addAction, &QToolButton::clicked, this, [this] { _openPartyForm(); });
  m_page->appBar()->addAction(addAction);

  m_page->addBar(_tabs());
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("بحث بالاسم / الهاتف / البريد..."));
  m_search->setAccessibleName(m_search->placeholderText());
  m_search->setClearButtonEnabled(true);
  m_search->setMinimumHeight(40);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  // With "ali" as the current term, adding a space still trims to "ali", so the handler returns
  // early and the rows stay as they are.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Spaces around the text change nothing that is sent.
    if (text.trimmed() == m_page->list()->searchTerm()) return;
    // The old rows go before the new term is set, so results of the previous search do not stand
    // under the new text.
    m_page->list()->setRows(Json::array());
    m_page->list()->setSearchTerm(text);
  });
  m_page->addBar(m_search);

  // The builder gets a row and its index; the cards do not depend on their position, so the index
  // is ignored.
  m_page->setCard([this](const Json& row, int) { return _partyCard(row); }, 10);
  m_page->emptyLabel()->clear();  // an empty list shows nothing
  QPushButton* fab = m_page->setAdd(QString(), [this] { _openPartyForm(); });
  fab->setToolTip(QStringLiteral("إضافة"));
  fab->setAccessibleName(QStringLiteral("إضافة"));
  // A sale, purchase, instalment or collection whose answer never came, decided by a read not of
  // this screen, changes what a party owes: the balances read again (the page follows its own
  // list by itself).
  kit::followDecisions(
      this, [](const kit::Decision& d) { return figures::changesDues(d) || d.in(collections::dues()); }, [this] { m_page->reload(); });
  // The first load comes last, when the tabs, the search field and the card builder are all in
  // place for the rows it brings.
  _loadParties();
}

bool StorePartiesScreen::loading() const { return m_page->list()->loading(); }
bool StorePartiesScreen::loadingMore() const { return m_page->list()->loadingMore(); }
// A reference into the list's own rows, not a copy: a later load or search changes what it shows,
// so copy whatever must last.
const Json& StorePartiesScreen::rows() const { return m_page->list()->rows(); }

void StorePartiesScreen::_loadParties() {
  m_page->list()->reloadEmptied();
}

void StorePartiesScreen::_setKind(const QString& kind) {
  // The kind is set first because both following calls depend on it: restyleTabs compares against
  // it and the list's query sends it.
  m_kind = kind;
  restyleTabs();
  _loadParties();  // also when the tab was already the current one
}

QWidget* StorePartiesScreen::_tabs() {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // Captures the local row by reference, so it must not be kept beyond this function. The equal
  // stretch of 1 gives both tabs the same width.
  auto make = [&](const QString& text, const QString& name) {
    auto* tab = new QPushButton(text);
    tab->setObjectName(name);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setMinimumHeight(42);
    row->addWidget(tab, 1);
    return tab;
  };
  m_customersTab = make(QStringLiteral("العملاء"), QStringLiteral("customersTab"));
  m_suppliersTab = make(QStringLiteral("الموردين"), QStringLiteral("suppliersTab"));
  connect(m_customersTab, &QPushButton::clicked, this, [this] { _setKind(party::kCustomer); });
  connect(m_suppliersTab, &QPushButton::clicked, this, [this] { _setKind(party::kSupplier); });
  // Both buttons must exist by now, since restyleTabs writes to each of them; m_kind already has
  // its value from the constructor's initialiser list.
  restyleTabs();
  return holder;
}

// The look is worked out from m_kind alone, so it can be called again at any time. A kind other
// than the two constants would leave both tabs plain.
void StorePartiesScreen::restyleTabs() {
  auto style = [](QPushButton* tab, const QString& icon, bool current) {
    const QColor ink = current ? Palette::primary : Palette::muted;
    tab->setIcon(appIcon(icon, ink));
    // Records on the button which tab is current; the style sheet below does not select on it but
    // gets its colours filled in directly.
    tab->setProperty("current", current);
    tab->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px;"
                                      " color: %3; font-weight: 800; padding: 0 12px; }")
                           .arg(current ? Palette::css(Palette::tint(Palette::primary, 0.10)) : QStringLiteral("white"),
                                current ? Palette::css(Palette::tint(Palette::primary, 0.45)) : Palette::css(Palette::border),
                                Palette::css(ink)));
  };
  style(m_customersTab, QStringLiteral("person"), m_kind == party::kCustomer);
  style(m_suppliersTab, QStringLiteral("local_shipping"), m_kind == party::kSupplier);
}

// Builds a card from the top down: avatar, texts and menu in one row, the two balances beneath.
// The layouts are made without a parent and are taken over when glassCard receives the outer
// column.
QWidget* StorePartiesScreen::_partyCard(const Json& row) {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);

  auto* avatar = plainLabel(party::avatarLetter(row));
  avatar->setObjectName(QStringLiteral("partyAvatar"));
  avatar->setFixedSize(44, 44);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFont(TextStyle::font(17, 800));
  avatar->setStyleSheet(QStringLiteral("QLabel#partyAvatar { background: %1; color: %2; border-radius: 12px; }")
                            .arg(Palette::css(Palette::tint(Palette::primary, 0.12)), Palette::css(Palette::primary)));
  top->addWidget(avatar, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // A name counts only as a string or a number. Null, a missing key, a list or an object leaves
  // the label empty, but the label itself stays, unlike the lines below.
  const Json& nameValue = json::at(row, "name");
  auto* name = plainLabel(nameValue.is_string() || nameValue.is_number() ? json::text(nameValue) : QString());
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(14.5, 800));
  name->setWordWrap(true);
  texts->addWidget(name);
  for (const char* key : {"phone", "type"}) {
    const Json& v = json::at(row, key);
    const QString text = v.is_string() || v.is_number() ? json::text(v) : QString();
    // A missing or empty value adds no line at all, so the card gets shorter instead of showing a
    // gap.
    if (text.isEmpty()) continue;
    // One line, cut with an ellipsis: a wrapped label would align a Latin phone to the wrong side.
    auto* line = new ElidedLabel(text, TextStyle::font(9, 500), Palette::muted);
    line->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // the start of these right-to-left screens
    // Gives the names "phoneLine" and "typeLine", so each line can be found by the key it shows.
    line->setObjectName(QString::fromLatin1(key) + QStringLiteral("Line"));
    texts->addWidget(line);
  }
  top->addLayout(texts, 1);

  // The menu entries run long after this call, when the row behind the reference may have been
  // replaced by a reload; each entry therefore keeps its own copy.
  const Json record = row;
  QList<kit::MenuEntry> entries;
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information,
                  [this, record] { _openPartyForm(record); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, record] { _deleteParty(record); }});
  top->addWidget(kit::optionsButton(this, entries), 0, Qt::AlignTop);
  column->addLayout(top);

  auto* pills = new QHBoxLayout;
  pills->setSpacing(8);
  // Only a due above zero is amber: 12.5 shows "12.50" in amber, 0 and -3 show "0.00" and "-3.00"
  // in the success colour. A due sent as the string "12.5" counts as 0 and shows as such.
  const double due = party::balance(json::at(row, "due"));
  pills->addWidget(storePartiesPill(QStringLiteral("المديونية: ") + party::balanceText(due), due > 0 ? kAmber : Palette::success));
  pills->addWidget(storePartiesPill(QStringLiteral("المحفظة: ") + party::balanceText(party::balance(json::at(row, "wallet"))),
                        Palette::information));
  pills->addStretch(1);
  column->addLayout(pills);
  QFrame* card = glassCard(column);
  // Its menu takes no press while a write to the party is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

QCoro::Task<> StorePartiesScreen::_deleteParty(Json party) {
  // The party is a by-value parameter, so the coroutine owns it across suspensions and can move it
  // on. The question and texts are named locals for the compiler reason given above their
  // builders.
  kit::Question question = storePartiesDeleteQuestion();
  kit::ActTexts texts = storePartiesDeleteTexts();
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, kStorePartiesPath, std::move(party), std::move(question), std::move(texts),
                         [this] { _loadParties(); });
  // The list is reloaded by the callback handed to confirmDelete, so nothing is left to do after
  // the wait.
  co_await deleting;
}

QCoro::Task<> StorePartiesScreen::_openPartyForm(std::optional<Json> party) {
  // An empty party means a new one. The factory reads m_kind when it is called, so the sheet gets
  // the kind of the tab that is current at that moment.
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(party), [this](std::optional<Json> record) { return new PartyForm(std::move(record), m_kind); });
  co_await opened;
}

// ----- sheet -------------------------------------------------------------------------------------

PartyForm::PartyForm(std::optional<Json> party, QString kind)
    : FormHost(Shown::Sheet, storePartiesSheetTexts(party.has_value())), m_party(std::move(party)), m_kind(kind) {
  // The base class is initialised before the members, so it reads party.has_value() before m_party
  // takes the value. From here on only m_party may be used; kind was copied and stays readable.
  setObjectName(QStringLiteral("partyForm"));
  // A null pointer asks for the starting values of a new party. The parameter named party does not
  // hide the namespace here, because a name before :: is looked up among namespaces and types
  // only.
  const party::FormValues start = party::initialValues(m_party ? &*m_party : nullptr, kind);

  // Generic over the field class, so it returns the same pointer type it was given and m_limit
  // stays a NumberField. Fields appear in the order of these calls.
  auto place = [this](auto* f, const QString& label, const QString& hint, const QString& text) {
    f->edit()->setPlaceholderText(hint);
    f->edit()->setAccessibleName(label);
    f->setText(text);
    fields()->addWidget(f);
    return f;
  };
  const auto field = [&place](const QString& label, const QString& hint, const QString& text) {
    return place(new LabeledField(label, LabeledField::Fill::Page), label, hint, text);
  };
  m_name = field(QStringLiteral("الاسم"), QStringLiteral("اسم العميل/المورد"), start.name);
  m_phone = field(QStringLiteral("الهاتف"), QStringLiteral("07xxxxxxxx"), start.phone);
  m_phone->setPhone();
  m_email = field(QStringLiteral("البريد الإلكتروني (اختياري)"), QStringLiteral("name@example.com"), start.email);
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_address = field(QStringLiteral("العنوان (اختياري)"), QStringLiteral("العنوان"), start.address);

  // Starts with the record's own value and changes only when the user picks an item, so an
  // untouched type is saved as it came.
  m_typeValue = start.type;
  m_type = storePartiesChoiceBox(QStringLiteral("نوع الطرف"), party::recordTypes(kind), m_typeValue);
  // QComboBox emits activated only for a choice by the user, not for an index set in code.
  connect(m_type, &QComboBox::activated, this, [this](int index) {
    const QString value = m_type->itemData(index).toString();
    if (!value.isEmpty()) m_typeValue = value;
  });
  fields()->addWidget(storePartiesCaptioned(QStringLiteral("نوع الطرف"), m_type));

  auto* balanceRow = new QHBoxLayout;
  balanceRow->setSpacing(10);
  // Built without the place helper, because that would add it to the sheet's column instead of the
  // row it shares with the balance type.
  m_opening = new NumberField(QStringLiteral("الرصيد الافتتاحي"), LabeledField::Fill::Page);
  m_opening->setRule(party::kBalanceRule);
  m_opening->edit()->setPlaceholderText(QStringLiteral("0"));
  m_opening->edit()->setAccessibleName(QStringLiteral("الرصيد الافتتاحي"));
  m_opening->setText(start.openingBalance);
  balanceRow->addWidget(m_opening, 1);
  // Kept apart from the box in the same way as the party type.
  m_balanceTypeValue = start.balanceType;
  m_balanceType = storePartiesChoiceBox(QStringLiteral("نوع الرصيد"), party::balanceTypes(), m_balanceTypeValue);
  connect(m_balanceType, &QComboBox::activated, this, [this](int index) {
    const QString value = m_balanceType->itemData(index).toString();
    if (!value.isEmpty()) m_balanceTypeValue = value;
  });
  balanceRow->addWidget(storePartiesCaptioned(QStringLiteral("نوع الرصيد"), m_balanceType), 1, Qt::AlignTop);
  // The row needs a widget around it to go into the sheet as one item; its margins are zero so
  // that it lines up with the other fields.
  auto* balanceHolder = new QWidget;
  balanceRow->setContentsMargins(0, 0, 0, 0);
  balanceHolder->setLayout(balanceRow);
  fields()->addWidget(balanceHolder);

  m_limit = place(new NumberField(QStringLiteral("حد الائتمان (اختياري)"), LabeledField::Fill::Page),
                  QStringLiteral("حد الائتمان (اختياري)"), QStringLiteral("0"), start.creditLimit);
  m_limit->setRule(party::kBalanceRule);
  serverField(QStringLiteral("name"), m_name);
  // The list is paged and may be long: a saved party, of either kind, is looked for by its name.
  searchedBy(QStringLiteral("search"), QStringLiteral("name"));
  serverField(QStringLiteral("phone"), m_phone);
  serverField(QStringLiteral("email"), m_email);
  serverField(QStringLiteral("address"), m_address);
  serverField(QStringLiteral("opening_balance"), m_opening);
  serverField(QStringLiteral("credit_limit"), m_limit);
  // Only an edit has a record to show; a new party skips this.
  if (m_party) showsRecord(*m_party);
}

// A blank name, spaces included, stops the check at once with a message, so the amounts are looked
// at only when there is a name.
bool PartyForm::validate() {
  if (m_name->text().trimmed().isEmpty()) {
    showToast(this, QStringLiteral("الرجاء إدخال اسم الطرف"), false);
    return false;
  }
  // Both amounts are checked in any case: this result is stored first and m_limit comes first in
  // the && below. Written the other way round, a wrong opening balance would skip the check of the
  // limit.
  const bool openingOk = m_opening->validate();
  return m_limit->validate() && openingOk;
}

ApiRequest PartyForm::writeOf(const Json& record) {
  // Read as the sheet fills its fields (a missing type or balance type is the default one), written
  // as the save writes them.
  return kit::request("PUT", kStorePartiesPath, party::body(party::initialValues(&record, m_kind)));
}

// Gathers the texts as typed and leaves the conversion to party::body, which expects amounts that
// validate has already accepted.
std::optional<ApiRequest> PartyForm::saveRequest() {
  party::FormValues typed;
  typed.name = m_name->text();
  typed.phone = m_phone->text();
  typed.email = m_email->text();
  typed.address = m_address->text();
  typed.openingBalance = m_opening->text();
  typed.creditLimit = m_limit->text();
  // Taken from the stored values, not from the boxes, whose visible text is a label and not what
  // the server is sent.
  typed.balanceType = m_balanceTypeValue;
  typed.type = m_typeValue;
  const Json body = party::body(typed);
  // An edit passes the original record along so that the request is for that party. Both branches
  // give a request, so the result is never empty here.
  if (m_party) return kit::recordRequest("PUT", kStorePartiesPath, *m_party, body);
  return kit::request("POST", kStorePartiesPath, body);
}

