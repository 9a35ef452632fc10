#include "features/store/admin_widgets.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace admin {

bool isNumberOne(const Json& value) {
  if (value.is_number_integer()) return lenient::n3(value) == 1;
  if (value.is_number_float()) return lenient::n1(value) == 1.0;
  return false;
}

bool isTrueOrOne(const Json& value) { return lenient::f1(value); }

std::optional<qint64> idOf(const Json& record) { return lenient::n2(json::at(record, "id")); }

QWidget* filterBox(const QString& caption, const QList<QPair<QString, QString>>& choices, QComboBox** box) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = plainLabel(caption);
  label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::muted)));
  column->addWidget(label);
  auto* combo = new QComboBox;
  combo->setAccessibleName(caption);
  combo->setObjectName(caption);
  for (const auto& [text, value] : choices) combo->addItem(text, value);
  combo->setMinimumHeight(36);
  column->addWidget(combo);
  *box = combo;
  return holder;
}

QWidget* iconSquare(const QString& icon) {
  auto* square = new QLabel;
  square->setFixedSize(44, 44);
  square->setAlignment(Qt::AlignCenter);
  square->setPixmap(appIconPixmap(icon, 24, Palette::primary));
  square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  return square;
}

QLabel* heading(const QString& text) {
  auto* label = plainLabel(text);
  label->setFont(TextStyle::font(15, 900));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
  return label;
}

// --- list page -----------------------------------------------------------------------------------

ListPage::ListPage(const QString& title, const QString& addLabel, const QString& emptyText, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
  setObjectName(QStringLiteral("adminListPage"));
  setStyleSheet(QStringLiteral("QWidget#adminListPage { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new AppBar(this, title);
  bar->addRefreshAction();
  connect(bar, &AppBar::refreshRequested, this, &ListPage::refreshRequested);
  outer->addWidget(bar);

  m_stack = new QStackedWidget;
  outer->addWidget(m_stack, 1);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_stack->addWidget(loading);

  auto* body = new QWidget;
  m_top = new QVBoxLayout(body);
  m_top->setContentsMargins(12, 12, 12, 12);
  m_top->setSpacing(12);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("adminCards"));
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 80);  // room under the last card for the add button
  listColumn->setSpacing(12);
  m_cards = new QVBoxLayout;
  m_cards->setSpacing(12);
  listColumn->addLayout(m_cards);
  m_empty = plainLabel(emptyText);
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setStyleSheet(QStringLiteral("color: %1; padding: 40px;").arg(Palette::css(Palette::muted)));
  listColumn->addWidget(m_empty);
  listColumn->addStretch(1);
  scroll->setWidget(list);
  m_top->addWidget(scroll, 1);
  m_stack->addWidget(body);

  m_add = new QPushButton(appIcon(QStringLiteral("add"), Qt::white), addLabel, this);
  m_add->setObjectName(QStringLiteral("addButton"));
  m_add->setCursor(Qt::PointingHandCursor);
  m_add->setIconSize(QSize(20, 20));
  m_add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                      " padding: 12px 20px; font-weight: 800; }")
                           .arg(Palette::css(Palette::primary)));
  m_add->adjustSize();
  connect(m_add, &QPushButton::clicked, this, &ListPage::addRequested);
  placeAddButton();
}

void ListPage::setFilterBar(QWidget* bar) { m_top->insertWidget(0, bar); }

void ListPage::setLoading(bool loading) { m_stack->setCurrentIndex(loading ? 0 : 1); }

void ListPage::setCards(const QList<QWidget*>& cards) {
  while (QLayoutItem* item = m_cards->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (QWidget* card : cards) {
    m_cards->addWidget(card);
    card->show();
  }
  m_empty->setVisible(cards.isEmpty());
}

void ListPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeAddButton();
}

void ListPage::placeAddButton() {
  // The end corner of a right-to-left page is the bottom left.
  m_add->adjustSize();
  const int margin = 18;
  const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_add->width() - margin;
  m_add->move(x, height() - m_add->height() - margin);
  m_add->raise();
}

QWidget* optionsButton(QWidget* owner, const QList<MenuEntry>& entries) {
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("optionsButton"));
  button->setToolTip(QStringLiteral("خيارات"));
  button->setAccessibleName(QStringLiteral("خيارات"));
  button->setIcon(appIcon(QStringLiteral("more_vert"), Palette::text));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  auto* menu = new QMenu(button);
  for (const MenuEntry& entry : entries) {
    QAction* action = menu->addAction(appIcon(entry.icon, entry.color), entry.text);
    QObject::connect(action, &QAction::triggered, owner, entry.run);
  }
  button->setMenu(menu);
  return button;
}

// --- form pieces ---------------------------------------------------------------------------------

FormField::FormField(const QString& label, const QString& icon, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* caption = plainLabel(label);
  caption->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::muted)));
  column->addWidget(caption);
  m_edit = new QLineEdit;
  m_edit->setObjectName(label);
  m_edit->setPlaceholderText(label);
  m_edit->setAccessibleName(label);
  m_edit->addAction(appIcon(icon, Palette::muted), QLineEdit::LeadingPosition);
  m_edit->setMinimumHeight(40);
  column->addWidget(m_edit);
  m_error = plainLabel();
  m_error->setObjectName(QStringLiteral("fieldError"));
  m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Palette::css(Palette::danger)));
  m_error->hide();
  column->addWidget(m_error);
}

bool FormField::validate(const std::function<QString(const QString&)>& check) {
  const QString message = check(m_edit->text());
  m_error->setText(message);
  m_error->setVisible(!message.isEmpty());
  return message.isEmpty();
}

QString FormField::error() const { return m_error->isVisible() ? m_error->text() : QString(); }

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t = plainLabel(title);
  t->setStyleSheet(QStringLiteral("font-weight: 800; color: %1;").arg(Palette::css(Palette::text)));
  auto* s = plainLabel(subtitle);
  s->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(t);
  texts->addWidget(s);
  row->addLayout(texts, 1);
  m_box = new QCheckBox;
  m_box->setObjectName(QStringLiteral("activeSwitch"));
  m_box->setAccessibleName(title);
  m_box->setStyleSheet(QStringLiteral(
      "QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px; background: %1; }"
      "QCheckBox::indicator:checked { background: %2; }")
                           .arg(Palette::css(Palette::border), Palette::css(Palette::primary)));
  row->addWidget(m_box);
}

bool SwitchRow::isOn() const { return m_box->isChecked(); }
void SwitchRow::setOn(bool on) { m_box->setChecked(on); }

SaveButton::SaveButton(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_button = new QPushButton(appIcon(QStringLiteral("save"), Qt::white), text);
  m_button->setObjectName(QStringLiteral("saveButton"));
  m_button->setCursor(Qt::PointingHandCursor);
  m_button->setMinimumHeight(44);
  m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                         " font-weight: 800; padding: 0 18px; text-align: center; }")
                              .arg(Palette::css(Palette::primary)));
  row->addWidget(m_button, 1);
  m_spinner = new Spinner(nullptr, 30, 2.8, Palette::primary);
  m_spinner->hide();
  row->addWidget(m_spinner, 0, Qt::AlignCenter);
  connect(m_button, &QPushButton::clicked, this, &SaveButton::clicked);
}

void SaveButton::setBusy(bool busy) {
  m_button->setVisible(!busy);
  m_spinner->setVisible(busy);
}

RadioMark::RadioMark(bool selected, QWidget* parent) : QWidget(parent), m_selected(selected) {
  setFixedSize(24, 24);
  setObjectName(selected ? QStringLiteral("radioSelected") : QStringLiteral("radioEmpty"));
}

void RadioMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = m_selected ? Palette::primary : Palette::muted;
  p.setPen(QPen(color, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(3, 3, 18, 18));
  if (m_selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(7, 7, 10, 10));
  }
}

ChoiceCard::ChoiceCard(bool tappable, QWidget* parent) : QFrame(parent), m_tappable(tappable) {
  if (tappable) setCursor(Qt::PointingHandCursor);
}

void ChoiceCard::mouseReleaseEvent(QMouseEvent* e) {
  QFrame::mouseReleaseEvent(e);
  if (m_tappable && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

QWidget* chip(const QString& text, const QString& icon, const QColor& color) {
  auto* pill = new QFrame;
  pill->setObjectName(QStringLiteral("chip"));
  pill->setStyleSheet(QStringLiteral("QFrame#chip { background: %1; border: 1px solid %2; border-radius: 11px; }")
                          .arg(Palette::css(Palette::tint(color, 0.10)), Palette::css(Palette::tint(color, 0.35))));
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 14, color));
  row->addWidget(mark);
  auto* label = plainLabel(text);
  label->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; font-size: 12px; background: transparent; border: none;")
                           .arg(Palette::css(color)));
  row->addWidget(label);
  return pill;
}

QVBoxLayout* formFrame(QWidget* page, const QString& title, AppBar** bar, QStackedWidget** stack) {
  page->setAttribute(Qt::WA_StyledBackground, true);
  page->setObjectName(QStringLiteral("adminForm"));
  page->setStyleSheet(QStringLiteral("QWidget#adminForm { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  *bar = new AppBar(page, title);
  outer->addWidget(*bar);
  *stack = new QStackedWidget;
  outer->addWidget(*stack, 1);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  (*stack)->addWidget(loading);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* holder = new QWidget;
  holder->setMaximumWidth(760);  // forms read badly across a wide window
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  centre->addWidget(holder);
  scroll->setWidget(content);
  (*stack)->addWidget(scroll);
  return column;
}

ChoiceFrame choiceFrame(QWidget* page, const QString& title, const QString& emptyText, QWidget* top) {
  ChoiceFrame f;
  page->setAttribute(Qt::WA_StyledBackground, true);
  page->setObjectName(QStringLiteral("adminChoicePage"));
  page->setStyleSheet(QStringLiteral("QWidget#adminChoicePage { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  f.bar = new AppBar(page, title);
  f.bar->addRefreshAction();
  outer->addWidget(f.bar);
  f.stack = new QStackedWidget;
  outer->addWidget(f.stack, 1);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  f.stack->addWidget(loading);

  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(12, 12, 12, 0);
  bodyLayout->setSpacing(12);
  if (top) bodyLayout->addWidget(top);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 12);
  listColumn->setSpacing(10);
  f.cards = new QVBoxLayout;
  f.cards->setSpacing(10);
  listColumn->addLayout(f.cards);
  f.empty = plainLabel(emptyText);
  f.empty->setAlignment(Qt::AlignCenter);
  f.empty->setStyleSheet(QStringLiteral("color: %1; padding: 40px;").arg(Palette::css(Palette::muted)));
  listColumn->addWidget(f.empty);
  listColumn->addStretch(1);
  scroll->setWidget(list);
  bodyLayout->addWidget(scroll, 1);
  f.stack->addWidget(body);

  auto* bottom = new QFrame;
  bottom->setObjectName(QStringLiteral("bottomBar"));
  bottom->setStyleSheet(QStringLiteral("QFrame#bottomBar { background: white; border-top: 1px solid %1; }")
                            .arg(Palette::css(Palette::border)));
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(12, 10, 12, 10);
  f.save = new SaveButton(QStringLiteral("حفظ"));
  bottomLayout->addWidget(f.save);
  outer->addWidget(bottom);
  return f;
}

void clearLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace admin
