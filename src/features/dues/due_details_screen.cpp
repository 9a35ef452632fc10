/*
 * Shows what one party owes: its balance, its invoices with the collections taken on them, and the
 * collections that belong to no invoice. A load stores the answer's arrays, groups the collections
 * by position, and then rebuilds the page from a flat plan of rows; the column asks for a row by
 * index and the widget is made from that plan. The grouping and the plan hold positions in the
 * loaded arrays, so they must be renewed, in that order, whenever the arrays change. Collecting
 * and editing open other screens, and the dues are loaded again once those are destroyed.
 */
#include "features/dues/due_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/shared/decided_figures.h"
#include "features/dues/collect_due_screen.h"
#include "features/dues/due_records.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/dues/due_widgets.h"
#include "features/dues/edit_collect_screen.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/load_stack.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/bidi_text.h"
#include "ui/kit/card_column.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QHash>
#include <QVBoxLayout>

namespace {

QFrame* whiteCard(QLayout* content, const QString& name) {
  QFrame* card = glassCard(content);
  card->setProperty("section", name);  // the frame's own object name carries its look
  return card;
}

// The two long cards stand as rows of the column: a card's top (its title), its middle rows and
// its last row each draw their part of one white card. The looks are the column's, set once, so a
// row built while scrolling sets no style sheet of its own.
QString rowsStyle() {
  // The border colour is %1 and is used by several rules; the other places are the page colour, a
  // light primary tint, the primary colour and a stronger tint. The frames made by cardPart() and
  // the tile builders are matched by object name, so renaming one there means changing its rule
  // here.
  const QString border = Palette::css(Palette::border);
  return QStringLiteral(
             "QFrame#cardPart { background: white; border: 1px solid %1; }"
             "QFrame#cardPart[part=\"top\"] { border-bottom: none; border-top-left-radius: 12px; border-top-right-radius: 12px; }"
             "QFrame#cardPart[part=\"middle\"] { border-top: none; border-bottom: none; }"
             "QFrame#cardPart[part=\"bottom\"] { border-top: none; border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }"
             "QFrame#invoiceTile { background: %2; border: 1px solid %1; border-radius: 10px; }"
             "QFrame#collectionTile { background: white; border: 1px solid %1; border-radius: 10px; }"
             "QPushButton#editCollection { background: %3; color: %4; border: 1px solid %5; border-radius: 10px;"
             " padding: 3px 10px; font-weight: 700; }")
      .arg(border, Palette::css(Palette::page), Palette::css(Palette::tint(Palette::primary, 0.08)),
           Palette::css(Palette::primary), Palette::css(Palette::tint(Palette::primary, 0.3)));
}

// A row's place in its white card. No value is needed for a card of a single row: an empty section
// still gets a placeholder row under its title, so a card has at least a top and a bottom.
enum class Part { Top, Middle, Bottom };

// `content` as its part of a card; a card's last part but the column's last keeps the room between
// two cards below it.
QWidget* cardPart(QWidget* content, Part part, bool lastOfAll = false) {
  // The holder carries the gap between cards as its own margin, outside the white frame. Were the
  // gap on the frame, the white area would simply grow by 14 px and the two cards would touch.
  auto* holder = new QWidget;
  auto* outer = new QVBoxLayout(holder);
  outer->setContentsMargins(0, 0, 0, part == Part::Bottom && !lastOfAll ? 14 : 0);
  outer->setSpacing(0);
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("cardPart"));
  // The style rules select on this property. Qt evaluates such selectors when the widget is first
  // styled, so it is set while the frame is being built; changing it later would need a restyle.
  frame->setProperty("part", part == Part::Top ? "top" : part == Part::Middle ? "middle" : "bottom");
  auto* inner = new QVBoxLayout(frame);
  // The card's 14 px around its rows, and 10 between them.
  inner->setContentsMargins(14, part == Part::Top ? 14 : 0, 14, part == Part::Bottom ? 14 : 10);
  inner->setSpacing(0);
  inner->addWidget(content);
  outer->addWidget(frame);
  return holder;
}

}  // namespace

// Builds the fixed parts once: the bar, the scrolling column with a top part and the rows, the
// panel switcher, and the floating print button. rebuild() and _loadDetails() use all of these, so
// both are called after everything has been created.
DueDetailsScreen::DueDetailsScreen(qint64 partyId, QString partyName, QWidget* parent)
    : QWidget(parent), m_partyId(partyId), m_partyName(std::move(partyName)) {
  setObjectName(QStringLiteral("dueDetails"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#dueDetails { background: %1; }").arg(Palette::css(Palette::page)));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("تفاصيل ") + m_partyName, this);
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, [this] { _loadDetails(); });
  outer->addWidget(m_bar);

  QScrollArea* scroll = pageScroll();
  scroll->setObjectName(QStringLiteral("detailsScroll"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("detailsContent"));
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(14, 14, 14, 90);  // room under the last card for the print button
  auto* column = new QWidget;
  column->setMaximumWidth(900);  // the cards read badly across a wide window
  auto* body = new QVBoxLayout(column);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(14);
  auto* top = new QWidget;
  m_top = new QVBoxLayout(top);
  m_top->setContentsMargins(0, 0, 0, 0);
  m_top->setSpacing(14);
  body->addWidget(top);
  // The column gets a function instead of finished widgets, so a long list of invoices need not be
  // built all at once. What an index means is decided by m_rowPlan at the time of the call.
  m_rows = new kit::CardColumn([this](int row) { return rowCard(row); }, {});
  m_rows->setObjectName(QStringLiteral("dueRows"));
  m_rows->setStyleSheet(rowsStyle());
  m_rows->setColumn(0);  // the rows of one card touch; each card's last row keeps the room below it
  body->addWidget(m_rows);
  body->addStretch(1);
  centre->addWidget(column);
  scroll->setWidget(content);
  m_rows->setScrollArea(scroll);
  m_stack = new LoadStack(scroll);
  connect(m_stack, &LoadStack::retry, this, [this] { _loadDetails(); });
  outer->addWidget(m_stack, 1);

  // Present while loading too.
  m_printButton = new QPushButton(appIcon(QStringLiteral("print"), Qt::white), QStringLiteral("طباعة"), this);
  // The button is a child of the screen but in no layout, so that it floats over the scrolling
  // content; placePrintButton() has to position it by hand.
  m_printButton->setObjectName(QStringLiteral("printButton"));
  m_printButton->setCursor(Qt::PointingHandCursor);
  m_printButton->setIconSize(QSize(20, 20));
  m_printButton->setStyleSheet(QStringLiteral("QPushButton#printButton { background: %1; color: white; border: none;"
                                              " border-radius: 16px; padding: 12px 20px; font-weight: 800; }")
                                   .arg(Palette::css(Palette::primary)));
  connect(m_printButton, &QPushButton::clicked, this, [this] { _openPrintPanel(); });

  rebuild();
  // A collection for this party whose answer never came, decided by a read not of this screen, or
  // a sale, purchase or instalment (of any party: the decision does not name it): the balance, the
  // invoices and the collections read again.
  kit::followDecisions(
      this,
      [this](const kit::Decision& d) {
        // This is the same path _loadDetails() reads, ending in the party's own id, so a decision
        // about another party's collections does not match this half of the test.
        return d.in(collections::dues() + QStringLiteral("/") + QString::number(m_partyId)) || figures::changesDues(d);
      },
      [this] { _loadDetails(); });
  _loadDetails();
}

// Fetches the dues and replaces everything on the page, or shows why it could not. Several loads
// may overlap, from the refresh action, a retry, a decision or a closed screen; the newest one
// wins whatever the order of the answers.
QCoro::Task<> DueDetailsScreen::_loadDetails() {
  // The screen can be closed while the answer is on its way. The coroutine then resumes with a
  // dangling this, and the guarded pointer is what reveals it.
  QPointer<DueDetailsScreen> self(this);
  // Each load takes the next number. If load 4 is waiting when a refresh starts load 5, the answer
  // to 4 finds the counter at 5 and is dropped, even when it arrives last.
  const quint64 generation = ++m_generation;
  m_loading = true;
  // Only the panel is switched; the old rows are left in the column. rebuild() can then still ask
  // where the view stood and return to it after the reload.
  m_stack->showLoading();
  const QString path = collections::dues() + QStringLiteral("/") + QString::number(m_partyId);
  auto task = ApiClient::getClient()->get(path);
  const ApiResult result = co_await task;
  // The pointer is tested first because m_generation belongs to the object that may be gone. A
  // dropped load leaves m_loading set, which is right: the newer load is still running and clears
  // it.
  if (!self || generation != m_generation) co_return;  // closed, or a later load is out
  const Json& data = json::at(result.body(), "data");
  const dues::DueDetails details = dues::DueDetails::from(data);
  // A load counts when the request succeeded, the answer's status is true and it holds a party
  // object. The first branch reports a loading error, the second an answer that came but cannot be
  // used. In both, the arrays of the previous load stay untouched but are not displayed.
  if (!result.ok()) {
    m_failure = QStringLiteral("⚠ خطأ في تحميل البيانات");
  } else if (!envelope::statusTrue(result.body()) || !json::at(data, "party").is_object()) {
    // Without its party the answer describes nobody: no balance, no invoices and nothing to collect for.
    m_failure = QStringLiteral("⚠ فشل تحميل البيانات");
  } else {
    m_failure.clear();
    m_party = details.party;
    m_invoices = details.invoices;
    m_collections = details.collections;
    m_paymentTypes = details.paymentTypes;
    // Must follow the assignments above, since it records positions in the new arrays; with the
    // old grouping, tiles would show other invoices' collections.
    groupCollections();
    // What the collections now show settles a collection whose answer never came.
    const kit::OwnRead own(this);
    // Reported under the key that a collection saved from CollectDueScreen is filed under, so the
    // rows just read can settle it. The guard above is still in scope here and marks the read as
    // this screen's own; the follower set up in the constructor is meant for reads made elsewhere.
    kit::sawRows(dues::collectionsKey(m_partyId), m_collections.is_array() ? m_collections : Json::array(), true);
  }
  if (!m_failure.isEmpty()) {
    // Without a party _openCollect() does nothing, so no collection can be started from the data
    // of an earlier load.
    m_party.reset();
    showToast(this, m_failure, false);
  }
  // Cleared before rebuild(), which would otherwise take the loading branch and leave the page on
  // the loading panel.
  m_loading = false;
  rebuild();
}

// Null while the page is loading for the first time and after a failed load, because rebuild()
// deletes the button and makes a new one only with the content.
QPushButton* DueDetailsScreen::collectButton() const { return m_collectButton.data(); }

// Wraps the bare number in a minimal invoice so that the shared lookup can be used. The tiles do
// not go through here; they use the positions found by groupCollections().
Json DueDetailsScreen::_getCollectionsForInvoice(const Json& invoiceNumber) const {
  Json invoice = Json::object();
  invoice["invoiceNumber"] = invoiceNumber;
  return dues::collectionsFor(m_collections, invoice);
}

// Copies the records out in loaded order; the page itself works with the positions in m_loose.
Json DueDetailsScreen::_looseCollections() const {
  Json out = Json::array();
  for (int c : m_loose) out.push_back(json::at(m_collections, c));
  return out;
}

// Sorts the collections to their invoices in one pass over each array, so a tile need not search
// the whole list. With invoices keyed A, B, A and collections keyed A, B and empty, m_byInvoice
// becomes [0], [1], [0] and m_loose becomes [2]. A collection whose key matches no listed invoice
// enters neither group.
void DueDetailsScreen::groupCollections() {
  // One empty list per invoice, which also discards the previous grouping. The lists line up with
  // m_invoices, so the same index serves both.
  m_byInvoice.assign(m_invoices.size(), {});
  m_loose.clear();
  // Each invoice's places by its key (two invoices of one key both take its collections).
  QHash<QString, QList<int>> invoicesOf;
  for (int i = 0; i < int(m_invoices.size()); ++i) invoicesOf[dues::invoiceKey(json::at(json::at(m_invoices, i), "invoiceNumber"))].append(i);
  for (int c = 0; c < int(m_collections.size()); ++c) {
    const QString key = dues::invoiceKey(json::at(json::at(m_collections, c), "invoiceNumber"));
    if (key.isEmpty()) {
      m_loose.push_back(c);
      continue;
    }
    for (int i : invoicesOf.value(key)) m_byInvoice[std::size_t(i)].push_back(c);
  }
}

// Brings the page in line with the current state: loading, failed, or content. It makes no request
// and can be called at any time after the constructor has created the parts.
void DueDetailsScreen::rebuild() {
  // Taking an item out of a layout hands over the item but does not delete its widget, so both are
  // deleted here.
  while (QLayoutItem* item = m_top->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The collect button stands in the column below the rows, outside m_top, so the loop above does
  // not reach it. On the first call there is none yet, and deleting null does nothing.
  delete m_collectButton.data();
  if (m_loading || !m_failure.isEmpty()) {
    // A failed load shows the failure panel: no balance, no "no invoices", no collect button.
    m_rowPlan.clear();
    // The plan is emptied first, so a row asked for at this moment finds nothing to build.
    m_rows->reset(0);
    // Loading comes before failure: a retry still carries the old message, which must not show
    // while the new request is out.
    if (m_loading) m_stack->showLoading();
    else m_stack->showFailed(m_failure);
    placePrintButton();
    return;
  }
  m_top->addWidget(_partyHeader());
  // A collection for this party whose answer never came, until a load shows it.
  auto* unsure = new kit::UnknownNote(nullptr, QStringLiteral("لم يصل رد الخادم على تحصيل سابق لهذا الطرف؛ ربما تم تسجيله. يتم التحقق عند كل تحديث"));
  unsure->setObjectName(QStringLiteral("collectUnknownNote"));
  kit::showWhile(unsure, [key = dues::collectionsKey(m_partyId)] { return kit::unknownCreateIn(key); });
  m_top->addWidget(unsure);

  // The rows of the two cards; the view stays where it stood over a reload of the same party.
  const std::optional<kit::CardColumn::Place> place = m_rows->place();
  // The view's place was read just above, while the column still had its old rows; after the reset
  // below it would be lost.
  m_rowPlan.clear();
  _buildInvoicesSection();
  _buildLooseCollectionsSection();
  m_stack->showContent();
  // The plan has to be complete here, because the column takes its row count from it and may ask
  // rowCard() for any of those rows. Without an earlier place, -1 and 0 say there is none to
  // return to.
  m_rows->reset(int(m_rowPlan.size()), place ? place->row : -1, place ? place->into : 0);

  auto* collect = new QPushButton(appIcon(QStringLiteral("add"), Qt::white), QStringLiteral("تحصيل جديد"));
  collect->setObjectName(QStringLiteral("collectButton"));
  collect->setCursor(Qt::PointingHandCursor);
  collect->setMinimumHeight(46);
  collect->setStyleSheet(QStringLiteral("QPushButton#collectButton { background: %1; color: white; border: none;"
                                        " border-radius: 12px; font-weight: 800; padding: 0 18px; text-align: center; }")
                             .arg(Palette::css(Palette::primary)));
  connect(collect, &QPushButton::clicked, this, [this] { _openCollect(); });
  // Under the rows, before the stretch.
  if (auto* body = qobject_cast<QVBoxLayout*>(m_rows->parentWidget()->layout())) body->insertWidget(body->indexOf(m_rows) + 1, collect);
  // Remembered so that the next rebuild can delete it; inserting it into the column has already
  // given it a parent.
  m_collectButton = collect;
  placePrintButton();
}

// Falls back to an empty object when there is no party, so the fields come out blank instead of
// the optional being read while empty.
QWidget* DueDetailsScreen::_partyHeader() {
  const Json party = m_party.value_or(Json::object());
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(duesui::avatar(dues::initial(json::at(party, "name"), false, QStringLiteral(" "))), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* name = duesui::line(json::text(json::at(party, "name")), Palette::text, 13.5, 800);
  name->setObjectName(QStringLiteral("partyName"));
  texts->addWidget(name);
  // One line aligned to the start: a wrapped label would put a Latin phone on the far side.
  auto* phone = new ElidedLabel(json::text(json::at(party, "phone")), TextStyle::font(10, 500), Palette::muted);
  phone->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  phone->setObjectName(QStringLiteral("partyPhone"));
  texts->addWidget(phone);
  auto* kind = duesui::line(dues::kindLabel(party), Palette::muted, 10);
  kind->setObjectName(QStringLiteral("partyKind"));
  texts->addWidget(kind);
  row->addLayout(texts, 1);
  const double due = dues::amount(json::at(party, "due"));
  // Only a positive balance is shown as owed: 250 is orange, while 0 and a balance of -30 in the
  // party's favour both take the success colour.
  row->addWidget(duesui::amountColumn(QStringLiteral("الرصيد"), numtext::money2(due),
                                      due > 0 ? duesui::kDeepOrange : Palette::success, QStringLiteral("partyBalance")),
                 0, Qt::AlignVCenter);
  return whiteCard(row, QStringLiteral("partyCard"));
}

// Plans the first card. Two invoices and no loose collections give, together with the next method,
// five rows: title, invoice 0, invoice 1, loose title, placeholder.
void DueDetailsScreen::_buildInvoicesSection() {
  m_rowPlan.push_back({Row::Kind::InvoicesTitle});
  if (m_invoices.empty()) m_rowPlan.push_back({Row::Kind::NoInvoices});
  for (int i = 0; i < int(m_invoices.size()); ++i) m_rowPlan.push_back({Row::Kind::Invoice, i});
}

// Must run after _buildInvoicesSection(). Its title is added even when there are no loose
// collections, and rowCard() relies on that title to find where the invoice card ends.
void DueDetailsScreen::_buildLooseCollectionsSection() {
  m_rowPlan.push_back({Row::Kind::LooseTitle});
  if (m_loose.empty()) m_rowPlan.push_back({Row::Kind::NoLoose});
  for (int i = 0; i < int(m_loose.size()); ++i) m_rowPlan.push_back({Row::Kind::Loose, i});
}

QWidget* DueDetailsScreen::_sectionTitle(const QString& icon, const QString& title) { return duesui::sectionTitle(icon, title); }

// Makes the widget for one row of the plan. An index outside the plan, or one that no longer fits
// the loaded arrays, gives null instead of reading past the end.
QWidget* DueDetailsScreen::rowCard(int index) {
  if (index < 0 || index >= int(m_rowPlan.size())) return nullptr;
  const Row row = m_rowPlan[std::size_t(index)];
  // A card ends at its last row: the next row is the next card's title, or there is none.
  const bool lastOfAll = index + 1 == int(m_rowPlan.size());
  // In the five-row plan of two invoices and no loose collections, row 2 is followed by the loose
  // title and so closes the first card, and row 4 closes the second because nothing follows it.
  // Row 1 has another invoice after it and stays a middle part.
  const bool last = lastOfAll || m_rowPlan[std::size_t(index) + 1].kind == Row::Kind::LooseTitle;
  const Part part = last ? Part::Bottom : Part::Middle;
  switch (row.kind) {
    case Row::Kind::InvoicesTitle:
      return cardPart(_sectionTitle(QStringLiteral("receipt_long"), QStringLiteral("الفواتير ذات الرصيد + تحصيلاتها")), Part::Top);
    // The rows of the invoice card do not pass lastOfAll: the loose title always comes after them,
    // so their bottom part always keeps the gap.
    case Row::Kind::NoInvoices:
      return cardPart(duesui::line(QStringLiteral("لا توجد فواتير."), Palette::muted, 10.5), part);
    case Row::Kind::Invoice:
      // The invoice and its group of collections are read with the same index, so both arrays are
      // checked.
      if (row.index >= int(m_invoices.size()) || row.index >= int(m_byInvoice.size())) return nullptr;
      return cardPart(invoiceTile(json::at(m_invoices, row.index), m_byInvoice[std::size_t(row.index)]), part);
    case Row::Kind::LooseTitle:
      return cardPart(_sectionTitle(QStringLiteral("payments"), QStringLiteral("تحصيلات بدون فاتورة")), Part::Top);
    case Row::Kind::NoLoose:
      return cardPart(duesui::line(QStringLiteral("لا توجد تحصيلات بدون فاتورة."), Palette::muted, 10.5), part, lastOfAll);
    case Row::Kind::Loose:
      if (row.index >= int(m_loose.size())) return nullptr;
      // Two steps: the row gives a place in m_loose, and that gives the place in m_collections.
      // With m_loose holding 2 and 5, loose row 1 shows collection 5.
      return cardPart(_collectionTile(json::at(m_collections, m_loose[std::size_t(row.index)])), part, lastOfAll);
  }
  return nullptr;
}

// Draws an invoice with its collections nested inside. The second argument holds positions in
// m_collections, not records, so it is valid only for the arrays it was grouped from.
QWidget* DueDetailsScreen::invoiceTile(const Json& invoice, const std::vector<int>& own) {
  auto* block = new QVBoxLayout;
  block->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* number = duesui::line(QStringLiteral("#") + json::text(json::at(invoice, "invoiceNumber")), Palette::text, 12, 800);
  number->setObjectName(QStringLiteral("invoiceNumber"));
  // Alignment is absolute because a plain right alignment is mirrored by Qt in a right-to-left
  // page and would put the text on the left.
  number->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // the start, for a Latin number too
  texts->addWidget(number);
  texts->addWidget(duesui::line(dues::invoiceKindLabel(invoice) + QStringLiteral(" • ") +
                                    isolateText(dues::asSent(json::at(invoice, "date"), QStringLiteral("-"))),
                                Palette::muted, 10));
  auto* totals = duesui::line(QStringLiteral("الإجمالي: ") + dues::asSent(json::at(invoice, "totalAmount"), QStringLiteral("0")) +
                                  QStringLiteral(" | مدفوع: ") + dues::asSent(json::at(invoice, "paidAmount"), QStringLiteral("0")) +
                                  QStringLiteral(" | متبقي: ") + dues::asSent(json::at(invoice, "dueAmount"), QStringLiteral("0")),
                              Palette::text, 10);
  totals->setObjectName(QStringLiteral("invoiceTotals"));
  texts->addWidget(totals);
  head->addLayout(texts, 1);
  head->addWidget(duesui::amountColumn(QStringLiteral("متبقي"), dues::money(json::at(invoice, "dueAmount")),
                                       duesui::kDeepOrange, QStringLiteral("invoiceDue")),
                  0, Qt::AlignVCenter);
  block->addLayout(head);

  if (own.empty()) {
    block->addWidget(duesui::line(QStringLiteral("لا توجد تحصيلات لهذه الفاتورة"), Palette::muted, 9.5));
  } else {
    block->addWidget(dividerLine());
    block->addWidget(duesui::line(QStringLiteral("تحصيلات هذه الفاتورة:"), Palette::text, 10, 700));
    // The positions were gathered in ascending order, so the collections appear as the server
    // listed them.
    for (int c : own)
      if (c < int(m_collections.size())) block->addWidget(_collectionTile(json::at(m_collections, c)));
  }
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("invoiceTile"));
  block->setContentsMargins(12, 10, 12, 10);
  frame->setLayout(block);
  return frame;
}

// Serves both cards: a collection looks and is edited the same way under its invoice and in the
// list without one.
QWidget* DueDetailsScreen::_collectionTile(const Json& collection) {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("collectionTile"));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(duesui::line(dues::asSent(json::at(collection, "payment_type"), QStringLiteral("-")) + QStringLiteral(" • ") +
                                    isolateText(dues::asSent(json::at(collection, "paymentDate"), QStringLiteral("-"))),
                                Palette::text, 10, 700));
  const QString user = json::text(json::at(collection, "user"));
  if (!user.isEmpty()) texts->addWidget(duesui::line(QStringLiteral("المستخدم: ") + user, Palette::muted, 9.5));
  // A note of nothing but spaces gets no line; any other is shown as it was stored, without
  // trimming.
  const QString notes = json::text(json::at(collection, "notes"));
  if (!notes.trimmed().isEmpty()) texts->addWidget(duesui::line(QStringLiteral("ملاحظة: ") + notes, Palette::muted, 9.5));
  row->addLayout(texts, 1);

  auto* side = new QVBoxLayout;
  side->setSpacing(3);
  auto* paid = duesui::line(QStringLiteral("مدفوع: ") + dues::money(json::at(collection, "payDueAmount")), Palette::success, 10, 800);
  paid->setObjectName(QStringLiteral("collectionPaid"));
  // Kept on one line, so a narrow window squeezes the texts beside it and does not break the
  // amount.
  paid->setWordWrap(false);
  side->addWidget(paid);
  auto* left = duesui::line(QStringLiteral("متبقي: ") + dues::money(json::at(collection, "dueAmountAfterPay")),
                            duesui::kDeepOrange, 10, 700);
  left->setWordWrap(false);
  side->addWidget(left);
  auto* edit = new QPushButton(appIcon(QStringLiteral("edit"), Palette::primary), QStringLiteral("تعديل"));
  edit->setObjectName(QStringLiteral("editCollection"));
  edit->setCursor(Qt::PointingHandCursor);
  edit->setIconSize(QSize(14, 14));
  // The click handler needs a record of its own: the argument refers into m_collections, which the
  // next load replaces while this button may still exist.
  const Json record = collection;
  connect(edit, &QPushButton::clicked, this, [this, record] { _openEditCollection(record); });
  side->addWidget(edit, 0, Qt::AlignLeft);
  row->addLayout(side);
  const std::optional<qint64> id = kit::idOf(collection);
  // Without an id, an unanswered change cannot be tied to this row, so the plain tile is returned
  // and gets no note.
  if (!id) return frame;
  // A change of this collection whose answer never came, until a load shows it.
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(frame);
  auto* unsure = new kit::UnknownNote;
  unsure->setObjectName(QStringLiteral("collectionUnknownNote"));
  kit::showWhile(unsure, [key = dues::collectionsKey(m_partyId), id = *id] { return kit::unknownRow(key, id); });
  column->addWidget(unsure);
  return holder;
}

// The form takes its arguments by value, so a load that finishes here while it is open does not
// change the invoices under the user's hands.
void DueDetailsScreen::_openCollect() {
  if (!m_party) return;  // nothing to collect for before a load has succeeded
  openAndReload(new CollectDueScreen(*m_party, m_invoices, m_paymentTypes));
}

void DueDetailsScreen::_openEditCollection(const Json& collection) {
  openAndReload(new EditCollectScreen(m_partyId, collection, m_paymentTypes));
}

// Shows a screen over this one, reloads when it is gone, and passes a success on to whoever opened
// the details. The caller gives the screen away and must not use it afterwards.
QCoro::Task<> DueDetailsScreen::openAndReload(QWidget* screen) {
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    // With no navigator nobody would take ownership of the screen, so it is deleted here.
    delete screen;
    co_return;
  }
  QPointer<DueDetailsScreen> self(this);
  // Going back, or the statement taking the collection's place: either way the dues are read again.
  connect(screen, &QObject::destroyed, this, [this] { _loadDetails(); });
  // The reload hangs on the screen's destruction and not on this result: when the statement
  // replaces a saved collection, the result arrives only once that closes, while the dues are
  // already out of date. This screen may be gone by then too, hence the guarded pointer below.
  const QVariant result = co_await nav->push(screen);
  // A saved collection changed the party's dues: the dues list reloads when this screen closes.
  if (self && result.toBool()) Navigator::setResult(this, true);
}

// Offers the print choices in a sheet and opens the statement after the sheet has closed, so the
// page is not pushed while the sheet is still up.
QCoro::Task<> DueDetailsScreen::_openPrintPanel() {
  QPointer<DueDetailsScreen> self(this);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("printPanel"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  auto* entry = new QPushButton;
  entry->setObjectName(QStringLiteral("printStatementEntry"));
  entry->setCursor(Qt::PointingHandCursor);
  entry->setMinimumHeight(52);
  entry->setStyleSheet(QStringLiteral("QPushButton#printStatementEntry { background: white; border: 1px solid %1;"
                                      " border-radius: 12px; text-align: right; padding: 0 14px; }")
                           .arg(Palette::css(Palette::border)));
  // The entry is a button with a layout inside, to place an icon, a label and an arrow. Its own
  // text stays empty so that it is not painted underneath them, and the accessible name supplies
  // what a screen reader would otherwise miss.
  auto* entryRow = new QHBoxLayout(entry);
  entryRow->setContentsMargins(14, 0, 14, 0);
  entryRow->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(appIconPixmap(QStringLiteral("receipt_long"), 22, Palette::primary));
  entryRow->addWidget(icon);
  entryRow->addWidget(duesui::line(QStringLiteral("طباعة كشف حساب"), Palette::text, 11.5, 700), 1);
  auto* arrow = new QLabel;
  arrow->setPixmap(appIconPixmap(QStringLiteral("chevron_left"), 20, Palette::muted));
  entryRow->addWidget(arrow);
  entry->setAccessibleName(QStringLiteral("طباعة كشف حساب"));
  entry->setText(QString());
  // The sheet is created further down, so the handler looks it up from the content at the time of
  // the click.
  connect(entry, &QPushButton::clicked, content, [content] {
    if (BottomSheet* sheet = BottomSheet::of(content)) sheet->close(true);
  });
  column->addWidget(entry);
  auto* sheet = new BottomSheet(this, content, QStringLiteral("خيارات الطباعة"));
  auto opened = sheet->exec();
  const QVariant chosen = co_await opened;
  // Closing the sheet without choosing the entry does not give true, and nothing opens. The
  // pointer is checked because the screen may have been closed while the sheet was waiting.
  if (!self || !chosen.toBool()) co_return;
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new DueStatementPrintScreen(m_partyId));
}

// The print button is in no layout, so a new window size does not move it by itself.
void DueDetailsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placePrintButton();
}

// Puts the print button in its corner. In a page 400 wide and 800 high, a button of 120 by 48
// lands at y 734, with x 18 from right to left and x 262 from left to right.
void DueDetailsScreen::placePrintButton() {
  // The position is computed from the button's size, so it has to be brought to its natural size
  // first.
  m_printButton->adjustSize();
  const int margin = 18;
  // The end corner: bottom left in a right-to-left page.
  const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_printButton->width() - margin;
  m_printButton->move(x, height() - m_printButton->height() - margin);
  // The panels are siblings of the button; raising it keeps it visible and clickable above them.
  m_printButton->raise();
}
