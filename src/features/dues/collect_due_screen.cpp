/*
 * Lets the user take one collection against several of a party's invoices and posts it as a single
 * request. Ticking an invoice creates an entry with its own card; typing in the card writes
 * straight into that entry, and the request is built from the entries, not from the widgets.
 * Entries are matched to invoices by invoice number, and the ticks are redrawn from the entries
 * after a change. The form base drives the save through the overrides here: the checks must pass
 * before the request is built, and after a save the statement replaces the form. If the answer
 * gets lost, the matcher at the end recognises the collection among the stored rows.
 */
#include "features/dues/collect_due_screen.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "features/dues/due_statement_print_screen.h"
#include "features/dues/due_widgets.h"
#include "core/api_client.h"
#include "core/collections.h"
#include <cmath>
#include "platform/date_picker.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The statement that takes a saved collection's place (the argument is the party's id).
static RouteRegistrar statementRoute(QStringLiteral("/due-statement"), [](const QVariant& id) -> QWidget* {
  // An argument that is not a whole number yields no page, so the statement is not opened for a
  // made-up party 0.
  bool ok = false;
  const qint64 partyId = id.toLongLong(&ok);
  return ok ? new DueStatementPrintScreen(partyId) : nullptr;
});

namespace {
// The wording handed to the form base: page title, save button, and the notices for a stored, a
// refused and an unanswered save.
kit::FormTexts collectTexts() {
  kit::FormTexts t;
  t.title = QStringLiteral("تحصيل دين");
  t.save = QStringLiteral("حفظ التحصيل");
  t.saveIcon = QStringLiteral("save");
  t.notices.done = QStringLiteral("✔ تم تسجيل التحصيل بنجاح");
  t.notices.refused = QStringLiteral("فشل الإضافة");
  t.notices.failed = QStringLiteral("⚠ خطأ في الاتصال بالخادم");
  return t;
}

// The name goes into the style selector as well as the object name, so the border applies to this
// frame and not to frames nested inside it. The frame takes over the layout, and with it the
// widgets already placed there.
QFrame* lightCard(QLayout* content, const QString& name) {
  auto* frame = new QFrame;
  frame->setObjectName(name);
  frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                           .arg(name, Palette::css(Palette::border)));
  content->setContentsMargins(14, 14, 14, 14);
  frame->setLayout(content);
  return frame;
}
}  // namespace

// A value of the wrong JSON kind is replaced by an empty object or array, so the code below can
// read fields and loop without checking again. A null invoice list, for instance, gives a form
// with no tiles, and validate() then refuses to save for want of a selection.
CollectDueScreen::CollectDueScreen(Json party, Json invoices, Json paymentTypes, QWidget* parent)
    : FormHost(Shown::Page, collectTexts(), parent),
      m_party(party.is_object() ? std::move(party) : Json::object()),
      m_invoices(invoices.is_array() ? std::move(invoices) : Json::array()),
      m_paymentTypes(paymentTypes.is_array() ? std::move(paymentTypes) : Json::array()) {
  setObjectName(QStringLiteral("collectDue"));
  m_pick = [](QWidget* context, QDate) -> QCoro::Task<std::optional<QDate>> {
    // Opens on today, whatever the field shows.
    const QDate now = QDate::currentDate();
    const DayRange days = dues::collectionDays(now);
    return pickDate(context, now, days.first, days.last);
  };

  fields()->addWidget(partyCard());

  auto* form = new QVBoxLayout;
  form->setSpacing(12);
  form->addWidget(duesui::sectionTitle(QStringLiteral("list"), QStringLiteral("اختر الفواتير")));
  form->addWidget(_invoiceMultiSelect());
  auto* selection = new QWidget;
  m_selectionColumn = new QVBoxLayout(selection);
  m_selectionColumn->setContentsMargins(0, 0, 0, 0);
  m_selectionColumn->setSpacing(10);
  form->addWidget(selection);

  form->addWidget(duesui::sectionTitle(QStringLiteral("account_balance_wallet"), QStringLiteral("طريقة الدفع")));
  m_paymentType = new DropDownField(QString());  // the section title names it
  m_paymentType->setItems(LookupItem::listFrom(Json{{"payment_types", m_paymentTypes}}, "payment_types"));
  // The first payment type is preselected. With an empty list, or a first entry without a readable
  // id, nothing is chosen and validate() stops the save until the user picks one.
  m_paymentType->setCurrentId(m_paymentTypes.empty() ? std::nullopt : lenient::integerOrNone(json::at(json::at(m_paymentTypes, 0), "id")));
  m_paymentType->box()->setAccessibleName(QStringLiteral("طريقة الدفع"));
  form->addWidget(m_paymentType);

  form->addWidget(duesui::sectionTitle(QStringLiteral("event"), QStringLiteral("تاريخ التحصيل")));
  // The handler reads m_pick when the date button is used, not while the form is built, so a
  // picker set later through setDatePicker() still takes effect.
  m_date = new DateField(QString(), [this](QWidget* context, QDate initial) {
    return m_pick(context, initial);
  });
  m_date->setDate(QDate::currentDate());
  m_date->button()->setAccessibleName(QStringLiteral("تاريخ التحصيل"));
  form->addWidget(m_date);
  fields()->addWidget(lightCard(form, QStringLiteral("collectForm")));
}

// The entries are plain heap objects owned by m_entries. Their cards are children of the selection
// column, but deleting a card here also takes it off its parent, so the base destructor does not
// delete it a second time.
CollectDueScreen::~CollectDueScreen() {
  // The cards go first: their fields write into the entries.
  for (Entry* e : m_entries) {
    delete e->card;
    delete e;
  }
}

QWidget* CollectDueScreen::partyCard() {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(duesui::avatar(dues::initial(json::at(m_party, "name"), false, QStringLiteral("؟"))), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(duesui::line(json::text(json::at(m_party, "name")), Palette::text, 13.5, 800));
  auto* phone = new ElidedLabel(json::text(json::at(m_party, "phone")), TextStyle::font(10, 500), Palette::muted);
  phone->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // the start, also for a Latin phone
  texts->addWidget(phone);
  row->addLayout(texts, 1);
  row->addWidget(duesui::amountColumn(QStringLiteral("الرصيد الحالي"), dues::money(json::at(m_party, "due")),
                                      duesui::kDeepOrange, QStringLiteral("partyBalance")),
                 0, Qt::AlignVCenter);
  return lightCard(row, QStringLiteral("collectParty"));
}

// This text is the identity of an invoice on this screen: _toggle() and syncTicks() compare it,
// not the position in the list. Two invoices with the same number therefore share one entry and
// one tick state.
QString CollectDueScreen::numberOf(int invoiceIndex) const {
  return json::text(json::at(json::at(m_invoices, invoiceIndex), "invoiceNumber"));
}

// Builds one tile per invoice, in list order. m_ticks gets its boxes in the same order, and
// syncTicks() depends on m_ticks[i] belonging to m_invoices[i], so no invoice may be skipped here.
QWidget* CollectDueScreen::_invoiceMultiSelect() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  for (int i = 0; i < int(m_invoices.size()); ++i) {
    const Json& invoice = json::at(m_invoices, i);
    auto* tile = new TapFrame;
    tile->setObjectName(QStringLiteral("invoiceTickTile"));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setStyleSheet(QStringLiteral("QFrame#invoiceTickTile { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* tick = new QCheckBox;
    tick->setObjectName(QStringLiteral("invoiceTick"));
    const QString title = numberOf(i) + QStringLiteral(" • متبقي: ") + dues::money(json::at(invoice, "dueAmount"));
    tick->setAccessibleName(title);
    row->addWidget(tick, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A right-to-left mark first: a title that opens with a Latin invoice number still reads from the right.
    auto* titleLine = duesui::line(QChar(0x200F) + title, Palette::text, 11, 700);
    titleLine->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    texts->addWidget(titleLine);
    texts->addWidget(duesui::line(QStringLiteral("الإجمالي: ") + dues::asSent(json::at(invoice, "totalAmount"), QStringLiteral("-")) +
                                      QStringLiteral(" | مدفوع: ") + dues::asSent(json::at(invoice, "paidAmount"), QStringLiteral("-")),
                                  Palette::muted, 9.5));
    row->addLayout(texts, 1);
    // The box has already flipped itself when clicked arrives, so its new state is passed on as it
    // is. A tap elsewhere on the tile has changed nothing yet, which is why the handler below
    // passes the opposite of the current state.
    connect(tick, &QCheckBox::clicked, this, [this, i](bool on) { _toggle(i, on); });
    tile->setOnTap([this, i, tick] {
      if (tick->isEnabled()) _toggle(i, !tick->isChecked());
    });
    m_ticks.append(tick);
    column->addWidget(tile);
  }
  return holder;
}

// Adds or removes the entry for an invoice and then lets syncTicks() bring the boxes in line.
// Suppose invoices 0 and 3 are both INV-12: ticking 0 creates one entry and shows both ticked, and
// unticking 3 removes that entry and clears both.
void CollectDueScreen::_toggle(int invoiceIndex, bool ticked) {
  // The selection is frozen while a save is running, so the entries still match what was sent.
  if (invoiceIndex < 0 || invoiceIndex >= int(m_invoices.size()) || saving()) return;
  const QString number = numberOf(invoiceIndex);
  if (ticked) {
    // A tile already ticked (another invoice of the same number) holds its entry already.
    bool held = false;
    for (const Entry* e : m_entries) held = held || json::text(json::at(e->data.invoice, "invoiceNumber")) == number;
    if (!held) {
      // Entries live on the heap because the card's handlers keep a pointer to theirs; the list
      // can grow or shrink without moving them.
      auto* entry = new Entry;
      entry->data.invoice = json::at(m_invoices, invoiceIndex);
      m_entries.append(entry);
      entry->card = _selectedInvoiceField(*entry);
      m_selectionColumn->addWidget(entry->card);
    }
  } else {
    // Walks backwards so that removing an item does not shift the positions still to be visited.
    // As in the destructor, the card goes before the entry its fields write into.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
      Entry* e = m_entries[i];
      if (json::text(json::at(e->data.invoice, "invoiceNumber")) != number) continue;
      m_entries.removeAt(i);
      delete e->card;
      delete e;
    }
  }
  syncTicks();
}

// Derives the state of the boxes from the entries alone, so a box cannot drift from the selection
// when numbers repeat. It takes m_entries as final and must run after the list has changed.
void CollectDueScreen::syncTicks() {
  for (int i = 0; i < m_ticks.size(); ++i) {
    bool on = false;
    for (const Entry* e : m_entries) on = on || json::text(json::at(e->data.invoice, "invoiceNumber")) == numberOf(i);
    // The boxes are set by code here, so their signals are held back; a change of state should
    // come from the user and go through _toggle().
    const QSignalBlocker block(m_ticks[i]);
    m_ticks[i]->setChecked(on);
  }
}

// Builds the card of one entry and ties its fields to it. The entry must outlive the card, since
// both handlers write through a raw pointer. The field pointers are stored in the entry for
// validate(), amountFields() and noteFields().
QWidget* CollectDueScreen::_selectedInvoiceField(Entry& entry) {
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  const Json& invoice = entry.data.invoice;
  auto* head = new QHBoxLayout;
  head->addWidget(duesui::line(QStringLiteral("فاتورة ") + json::text(json::at(invoice, "invoiceNumber")), Palette::text, 11.5, 800), 1);
  head->addWidget(duesui::line(QStringLiteral("المتبقي: ") + dues::money(json::at(invoice, "dueAmount")), duesui::kDeepOrange, 10.5, 700));
  column->addLayout(head);
  auto* amount = new NumberField(QStringLiteral("مبلغ التحصيل"), LabeledField::Fill::Page);
  amount->edit()->setObjectName(QStringLiteral("collectAmount"));
  amount->edit()->setAccessibleName(QStringLiteral("مبلغ التحصيل"));
  Entry* e = &entry;
  // An empty or unreadable amount is kept as 0, which validate() refuses, so a previously typed
  // figure does not linger after the field is cleared.
  connect(amount->edit(), &QLineEdit::textChanged, this, [e, amount] { e->data.pay = amount->value().value_or(0); });
  column->addWidget(amount);
  auto* noteCaption = duesui::line(QStringLiteral("ملاحظة (اختياري)"), Palette::text, 10, 700);
  column->addWidget(noteCaption);
  auto* note = new QPlainTextEdit;
  note->setObjectName(QStringLiteral("collectNote"));
  note->setAccessibleName(QStringLiteral("ملاحظة (اختياري)"));
  note->setTabChangesFocus(true);
  note->setFixedHeight(62);  // two lines
  note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                          .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  connect(note, &QPlainTextEdit::textChanged, this, [e, note] { e->data.note = note->toPlainText(); });
  column->addWidget(note);
  entry.amount = amount;
  entry.note = note;
  return lightCard(column, QStringLiteral("selectedInvoice"));
}

// Returns copies in the order the invoices were ticked, not in list order; an invoice unticked and
// ticked again moves to the end.
QList<dues::CollectEntry> CollectDueScreen::selection() const {
  QList<dues::CollectEntry> out;
  for (const Entry* e : m_entries) out.append(e->data);
  return out;
}

std::optional<qint64> CollectDueScreen::paymentTypeId() const { return m_paymentType->currentId(); }

// Follows the order of m_entries, so position i here, in noteFields() and in selection() is the
// same invoice.
QList<QLineEdit*> CollectDueScreen::amountFields() const {
  QList<QLineEdit*> out;
  for (const Entry* e : m_entries) out.append(e->amount->edit());
  return out;
}

QList<QPlainTextEdit*> CollectDueScreen::noteFields() const {
  QList<QPlainTextEdit*> out;
  for (const Entry* e : m_entries) out.append(e->note);
  return out;
}

// Stops at the first problem and reports that one: no invoice, then the amounts from the first
// ticked on, then the payment type. saveRequest() relies on the last check.
bool CollectDueScreen::validate() {
  if (m_entries.isEmpty()) {
    showToast(this, QStringLiteral("⚠ اختر فاتورة واحدة على الأقل"), false);
    return false;
  }
  for (const Entry* e : m_entries) {
    if (!e->amount->validate()) return false;  // the field says why
    // The field's own check may accept a number that is no use as a collection; zero or less is
    // refused here, and so is an amount left at its initial 0.
    if (e->data.pay <= 0) {
      showToast(this, QStringLiteral("⚠ أدخل مبلغ التحصيل"), false);
      return false;
    }
  }
  if (!paymentTypeId()) {
    showToast(this, QStringLiteral("⚠ اختر طريقة الدفع"), false);
    return false;
  }
  return true;
}

// Needs a chosen payment type, because the id is dereferenced without a test; validate()
// guarantees it.
std::optional<ApiRequest> CollectDueScreen::saveRequest() {
  const Json body = dues::collectBody(m_party, *paymentTypeId(), m_date->text(), selection());
  return kit::request("POST", collections::dueCollect(), body);
}

// Names where the stored collection can be read back. The key and the path are formed as the due
// details form them for the same party, so a read by that screen can also settle a collection sent
// from here.
kit::FormHost::SavedList CollectDueScreen::savedList(const ApiRequest&) const {
  const qint64 party = kit::idOf(json::at(m_party, "id")).value_or(0);
  return rowsUnder(dues::collectionsKey(party), collections::dues() + QLatin1Char('/') + QString::number(party),
                   QStringLiteral("collections"));
}

kit::Reread::RowMatch CollectDueScreen::savedRecordMatcher(const ApiRequest& sent) const {
  // A collection recorded against one of the invoices sent, of the amount sent for it. Its invoice
  // names it: one against another invoice is not it; one against an invoice sent with another
  // amount could be it as the server rounds it.
  QList<QPair<QString, double>> lines;
  // The sent lines are copied out, so the matcher returned below does not depend on the request
  // staying alive. A request without a body leaves the list empty, and then no row matches.
  if (sent.json)
    for (const Json& line : json::at(*sent.json, "invoices"))
      lines.append({json::text(json::at(line, "invoiceNumber")).trimmed(), lenient::number(json::at(line, "amount"))});
  // For a sent line INV-12 of 7.00, a row INV-12 of 7.00 is Landed, INV-12 of 9.00 is Unread, and
  // a row of INV-13 stays NotYet. An amount that differs does not end the loop, since a later line
  // with the same number may still fit.
  return [lines](const Json& row) {
    const QString number = loose::text(json::text(json::at(row, "invoiceNumber")));
    const double amount = lenient::number(json::at(row, "payDueAmount"));
    kit::Seen seen = kit::Seen::NotYet;
    for (const auto& [sentNumber, sentAmount] : lines) {
      if (loose::text(sentNumber) != number) continue;
      // The tolerance lets half a cent of rounding through, with a little slack for binary
      // fractions: 7.005 sent and 7.01 stored differ by about 0.005 and count as the same.
      if (std::abs(sentAmount - amount) < 0.0051) return kit::Seen::Landed;
      seen = kit::Seen::Unread;
    }
    return seen;
  };
}

void CollectDueScreen::saved(const Json&) {
  // The statement takes this screen's place, so going back lands on the due details.
  const std::optional<qint64> id = kit::idOf(json::at(m_party, "id"));
  // The opener learns of the collection when the statement closes.
  Navigator::setResult(this, true);
  // The swap is skipped without a navigator, without a readable party id, or when another page
  // lies on top; the result set above stands in each case.
  if (Navigator* nav = Navigator::of(this); nav && id && nav->top() == this)
    nav->replaceNamed(QStringLiteral("/due-statement"), QVariant::fromValue(*id));
}

namespace {
// A collection as the user knows it: its amount, the invoice it was taken on and its date
// ("تحصيل 7.00 للفاتورة INV-12، بتاريخ 2025-03-01").
QString collectionInWords(double amount, const QStringList& invoices, const QString& date) {
  QString text = QStringLiteral("تحصيل ") + numtext::money2(amount);
  if (invoices.size() == 1) text += QStringLiteral(" للفاتورة ") + invoices.first();
  else if (!invoices.isEmpty()) text += QStringLiteral(" للفواتير ") + invoices.join(QStringLiteral("، "));
  if (!date.trimmed().isEmpty()) text += QStringLiteral("، بتاريخ ") + date.trimmed();
  return text;
}
}  // namespace

// Adds the wording of a collection to the base's target. Only a creating request gets it; for
// others the base's answer is returned unchanged.
kit::Reread CollectDueScreen::saveTarget(const ApiRequest& request, bool creates) {
  kit::Reread target = FormHost::saveTarget(request, creates);
  if (!creates) return target;
  // The collection found stored as its row shows it; what was sent when no row is at hand.
  target.describedBy([](const Json& row) {
    const QString invoice = json::text(json::at(row, "invoiceNumber")).trimmed();
    return collectionInWords(lenient::number(json::at(row, "payDueAmount")), invoice.isEmpty() ? QStringList() : QStringList{invoice},
                             json::text(json::at(row, "paymentDate")));
  });
  // One request can cover several invoices, so the description sums them: 5.00 on one and 2.50 on
  // another read as a single collection of 7.50, with both numbers listed.
  double total = 0;
  QStringList invoices;
  const Json body = request.json ? *request.json : Json();
  for (const Json& line : json::at(body, "invoices")) {
    total += lenient::number(json::at(line, "amount"));
    invoices.append(json::text(json::at(line, "invoiceNumber")).trimmed());
  }
  target.describing(collectionInWords(total, invoices, json::text(json::at(body, "paymentDate"))));
  return target;
}
