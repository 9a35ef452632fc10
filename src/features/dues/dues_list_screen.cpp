/*
 * Shows the parties with their balances as tappable cards under a bar of kind chips and a search
 * field. The chosen kind and the last submitted search are kept in m_kind and m_searchText, and
 * the list's query reads both when it is called. Chips, Enter and a refresh change them and load
 * again, while text that is merely typed stays in the field. The constructor makes the page, then
 * the bar, then the connections, and loads last, because each step uses what the earlier ones
 * made.
 */
#include "features/dues/dues_list_screen.h"

#include "core/collections.h"
#include "features/shared/decided_figures.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/due_records.h"
#include "features/dues/due_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("dues", [] { return new DuesListScreen; });

DuesListScreen::DuesListScreen(QWidget* parent) : QWidget(parent), m_kind(dues::kAll) {
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = collections::dues();
  // `page` first (the list adds it), then the kind and the search submitted last.
  config.query = [this] { return dues::filterQuery(m_kind, m_searchText); };
  config.paging = kit::Paging::Envelope;
  config.search = kit::Search::None;  // sent through the query above, only when submitted
  config.refusal = kit::Refusal::Fixed;
  config.clearRowsOnFailure = true;  // a load from page 1 starts from no rows
  config.onRefusal = kit::Show::Notice;
  config.onFailure = kit::Show::Notice;
  config.onMoreFailure = kit::Show::Notice;
  config.texts = {QStringLiteral("إدارة الديون"), QStringLiteral("لا توجد ديون حالياً"),
                  QStringLiteral("خطأ في الاتصال بالخادم"), QStringLiteral("فشل تحميل الديون")};

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  // filterCard() also makes m_search and the chips, which the handlers connected below use without
  // a null check, so it has to run before them and before the first load.
  m_page->addBar(filterCard());
  m_page->setCard([this](const Json& row, int) { return _tile(row); }, 10);
  m_page->setEndDistance(180);
  m_page->setBodyMargins(12, 12, 12, 24);
  // A pull (and the bar's refresh) takes what the field holds as the search, like Enter.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] { m_searchText = m_search->text().trimmed(); });
  // Here the field's text is taken only when the load was begun by a pull. Other loads, such as
  // the reload after a decided sale, keep m_searchText, so half-typed text does not change what
  // they ask for.
  connect(m_page->list(), &kit::RemoteList::stateChanged, this, [this](kit::RemoteList::State state) {
    if (state == kit::RemoteList::State::Loading && m_page->pulling()) m_searchText = m_search->text().trimmed();
  });
  // A sale, purchase or instalment whose answer never came, decided by a read not of this screen,
  // changes what a party owes: the list reads again (it follows the collections by itself).
  kit::followDecisions(this, figures::changesDues, [this] { m_page->reload(); });
  _loadDues();
}

bool DuesListScreen::loading() const { return m_page->list()->loading(); }
bool DuesListScreen::loadingMore() const { return m_page->list()->loadingMore(); }
const Json& DuesListScreen::rows() const { return m_page->list()->rows(); }

// The shown rows go before the request starts, so no card of the previous kind or search can be
// tapped under the new filter while the answer is awaited.
void DuesListScreen::_loadDues() {
  m_page->list()->setRows(Json::array());
  m_page->reload();
}

void DuesListScreen::_refresh() {
  m_searchText = m_search->text().trimmed();
  _loadDues();
}

// The kind is stored first because both calls after it depend on m_kind: one colours the chips by
// it, the other loads by it.
void DuesListScreen::_setKind(const QString& kind) {
  m_kind = kind;
  restyleChips();
  _loadDues();  // also when the chip was already chosen
}

QWidget* DuesListScreen::filterCard() {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips, 8);
  flow->addWidget(_chip(dues::kAll, QStringLiteral("الكل")));
  flow->addWidget(_chip(QStringLiteral("Customer"), QStringLiteral("العملاء")));
  flow->addWidget(_chip(QStringLiteral("Supplier"), QStringLiteral("الموردين")));
  column->addWidget(chips);
  // Runs once the chips are in m_chips; earlier it would find none to style. m_kind already has
  // its value from the constructor's initialiser list.
  restyleChips();

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("بحث عن طرف (اسم / هاتف)..."));
  m_search->setAccessibleName(m_search->placeholderText());
  m_search->setClearButtonEnabled(true);
  m_search->setMinimumHeight(40);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  connect(m_search, &QLineEdit::returnPressed, this, [this] { _refresh(); });  // typing alone sends nothing
  column->addWidget(m_search);
  return glassCard(column, std::nullopt, QMargins(12, 12, 12, 12));
}

QWidget* DuesListScreen::_chip(const QString& kind, const QString& label) {
  auto* chip = new QPushButton(label);
  chip->setObjectName(QStringLiteral("chip_") + kind);
  // This property is what chip() and restyleChips() compare with a kind, so it must hold the same
  // text that _setKind() receives.
  chip->setProperty("kind", kind);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setMinimumHeight(34);
  connect(chip, &QPushButton::clicked, this, [this, kind] { _setKind(kind); });
  m_chips.append(chip);
  return chip;
}

// Gives null for a kind that has no chip, so a caller with a free kind must check the result.
QPushButton* DuesListScreen::chip(const QString& kind) const {
  for (QPushButton* c : m_chips)
    if (c->property("kind").toString() == kind) return c;
  return nullptr;
}

void DuesListScreen::restyleChips() {
  for (QPushButton* chip : m_chips) {
    // Exactly the chip whose kind equals m_kind is filled. With "Customer" chosen, that chip turns
    // white on primary and the other two go back to dark text on white.
    const bool current = chip->property("kind").toString() == m_kind;
    chip->setProperty("current", current);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 17px;"
                                       " color: %3; font-weight: 700; padding: 0 16px; }")
                            .arg(current ? Palette::css(Palette::primary) : QStringLiteral("white"),
                                 current ? Palette::css(Palette::primary) : Palette::css(Palette::border),
                                 current ? QStringLiteral("white") : Palette::css(Palette::text)));
  }
}

QWidget* DuesListScreen::_tile(const Json& row) {
  // The tap can come long after this call, when the list may have replaced its rows, so the card
  // keeps its own copy instead of the reference.
  const Json record = row;
  auto* card = new TapFrame([this, record] { openDetails(record); });
  card->setObjectName(QStringLiteral("dueTile"));
  card->setCursor(Qt::PointingHandCursor);
  card->setStyleSheet(QStringLiteral("QFrame#dueTile { background: white; border: 1px solid %1; border-radius: 12px; }")
                          .arg(Palette::css(Palette::border)));
  auto* top = new QHBoxLayout(card);
  top->setContentsMargins(14, 12, 14, 12);
  top->setSpacing(12);
  top->addWidget(duesui::avatar(dues::initial(json::at(row, "name"), true, QStringLiteral("؟")), 44), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new ElidedLabel(json::text(json::at(row, "name")), TextStyle::font(12.5, 800), Palette::text);
  name->setObjectName(QStringLiteral("dueName"));
  // In a right-to-left layout Qt swaps left and right alignment. AlignAbsolute stops that, so the
  // text stays on the right edge.
  name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  texts->addWidget(name);
  // A phone made of spaces trims to nothing and gets no line, so the kind moves up under the name.
  const QString phone = json::text(json::at(row, "phone")).trimmed();
  if (!phone.isEmpty()) {
    // One line: a wrapped label would put a Latin phone on the wrong side.
    auto* line = new ElidedLabel(phone, TextStyle::font(9.5, 500), Palette::muted);
    line->setObjectName(QStringLiteral("duePhone"));
    line->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    texts->addWidget(line);
  }
  auto* kind = new ElidedLabel(dues::kindLabel(row), TextStyle::font(9.5, 600), Palette::muted);
  kind->setObjectName(QStringLiteral("dueKind"));
  kind->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  texts->addWidget(kind);
  top->addLayout(texts, 1);

  // Only a balance above zero is shown in orange: 150 is orange, while 0 and -20 take the success
  // colour.
  const double due = dues::amount(json::at(row, "due"));
  top->addWidget(duesui::amountColumn(QStringLiteral("الرصيد"), numtext::money2(due),
                                      due > 0 ? duesui::kOrange : Palette::success, QStringLiteral("dueBalance")),
                 0, Qt::AlignVCenter);
  return card;
}

void DuesListScreen::openDetails(const Json& row) {
  // A row without a usable id opens nothing, since the details screen is addressed by that id.
  const std::optional<qint64> id = kit::idOf(json::at(row, "id"));
  if (!id) return;
  // A collection made there changes the balances shown here.
  m_page->open(new DueDetailsScreen(*id, json::text(json::at(row, "name"))));
}
