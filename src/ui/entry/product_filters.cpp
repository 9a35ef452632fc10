/*
 * Lays out the search field and two filters above a product list and ties them to the entry's
 * state through the binder, which gets the same refilter reaction for all three. The layout then
 * follows the width: on a resize the search may move between the title row and its own line, and
 * the filters may stack. The wish to have the search beside the title is stored apart from where
 * it currently stands, so a panel that widens later can still honour it.
 */
#include "ui/entry/product_filters.h"

#include "ui/entry/entry_fields.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

ProductFilters::ProductFilters(ProductFiltersLook look, EntryBinder* bind, ProductFilterFields fields,
                               EntryBinder::Reaction refilter, QWidget* parent)
    : QWidget(parent), m_look(std::move(look)) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(m_look.spacing);
  if (m_look.title) {
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(10);
    m_titleRow->addWidget(m_look.title, 1);
    if (m_look.scan) m_titleRow->addWidget(m_look.scan);
    m_column->addLayout(m_titleRow);
  }
  bind->text(m_look.search, fields.search, refilter);
  m_column->addWidget(m_look.search);
  const auto caption = [this](const QString& text, QComboBox* box) {
    return entryui::captioned(text, box, nullptr, nullptr, m_look.captionSpacing);
  };
  m_category = bind->lookup(entryui::choiceBox(QStringLiteral("التصنيف"), m_look.filterChars), fields.category,
                            {fields.categories, QStringLiteral("كل التصنيفات"), m_look.label}, refilter);
  m_brand = bind->lookup(entryui::choiceBox(QStringLiteral("الماركة"), m_look.filterChars), fields.brand,
                         {fields.brands, QStringLiteral("كل الماركات"), m_look.label}, refilter);
  m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
  m_filterRow->setSpacing(10);
  m_filterRow->addWidget(caption(QStringLiteral("التصنيف"), m_category), 1);
  m_filterRow->addWidget(caption(QStringLiteral("الماركة"), m_brand), 1);
  m_column->addLayout(m_filterRow);
  if (m_look.extra) m_column->addWidget(m_look.extra);
}

namespace {
// The width a search field needs to show its hint whole: the hint, its icons and the style's frame.
int widthForHint(QLineEdit* e) {
  // The style sheet's font and padding may not be applied before the first show; measuring without
  // this could use the wrong font.
  e->ensurePolished();
  const int icon = e->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, e);
  const int icons = int(e->actions().size()) + (e->isClearButtonEnabled() ? 1 : 0);
  const QMargins margins = e->textMargins();
  // Each icon counts as a quarter of its size, the size itself and 6 px: 26 px for a 16 px icon,
  // so two take 52.
  const int text = e->fontMetrics().horizontalAdvance(e->placeholderText()) + 4 + icons * (icon / 4 + icon + 6) +
                   margins.left() + margins.right();
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, e->fontMetrics().height()), e).width();
}
}  // namespace

void ProductFilters::setSearchBesideTitle(bool beside) {
  m_wantBeside = beside;
  placeSearch();
}

// Needs the title row, which placeSearch checks first. A title of 80, a hint of 200, a button of
// 40 and spacing of 10 need 80 + 10 + 200 + 10 + 40 = 340 px.
int ProductFilters::besideWidth() const {
  const int spacing = m_titleRow->spacing();
  int w = m_look.title->minimumSizeHint().width() + spacing + widthForHint(m_look.search);
  if (m_look.scan) w += spacing + m_look.scan->sizeHint().width();
  return w;
}

void ProductFilters::placeSearch() {
  if (!m_titleRow) return;
  const bool beside = m_wantBeside && width() >= besideWidth();
  // Resizes come often; the widget is moved just when the answer changes.
  if (beside == m_beside) return;
  m_beside = beside;
  if (beside) {
    m_column->removeWidget(m_look.search);
    // Index 1 lies between the title and the barcode button.
    m_titleRow->insertWidget(1, m_look.search, 2);
    // Its share of the row never falls below what the hint needs; the title takes the rest.
    m_look.search->setMinimumWidth(widthForHint(m_look.search));
  } else {
    m_titleRow->removeWidget(m_look.search);
    m_column->insertWidget(1, m_look.search);
    // Drops the minimum set beside the title, so the panel can again become narrower than the
    // hint.
    m_look.search->setMinimumWidth(0);
  }
}

void ProductFilters::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeSearch();
  // With stackBelow at 360, a width of 359 stacks the filters and 360 sets them side by side; 0
  // turns stacking off.
  if (m_look.stackBelow > 0)
    m_filterRow->setDirection(e->size().width() < m_look.stackBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}
