/*
 * Draws a form field that shows a caption and the chosen entry, and lets the user change the
 * choice in a bottom sheet with a search box over a list. A click or a key press on the field
 * starts the open coroutine, which builds the sheet, waits for it to close and takes the result as
 * an index into the entries. Filtering only hides rows, so a row's number stays its entry's index
 * throughout. The picked signal comes only from a choice made in the sheet; setting entries or the
 * index from code changes the shown text silently.
 */
#include "ui/searchable_picker.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Up and Down in the search box move the list's current row, as if the list had the keyboard.
class ArrowsToList final : public QObject {
 public:
  ArrowsToList(QListWidget* list, QObject* parent) : QObject(parent), m_list(list) {}

 protected:
  // Steps from the current row past hidden ones: with row 1 current and rows 2 and 3 hidden, Down
  // lands on row 4. If no shown row is left that way, the current row stays. Up and Down are
  // consumed either way, so the search box never handles them.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) return false;
    const int step = key->key() == Qt::Key_Down ? 1 : -1;
    for (int i = m_list->currentRow() + step; i >= 0 && i < m_list->count(); i += step) {
      if (m_list->item(i)->isHidden()) continue;
      m_list->setCurrentRow(i);
      m_list->scrollToItem(m_list->item(i));
      break;
    }
    return true;
  }

 private:
  QListWidget* m_list;
};
}  // namespace

SearchablePicker::SearchablePicker(const QString& label, const QString& icon, const QString& searchLabel,
                                   QWidget* parent)
    : QWidget(parent), m_label(label), m_searchLabel(searchLabel) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  setObjectName(label);
  setMinimumHeight(52);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(8);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(appIconPixmap(icon, 20, Palette::muted));
  row->addWidget(iconLabel);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  m_caption = plainLabel(label, this);
  m_caption->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(Palette::css(Palette::muted)));
  m_value = plainLabel(QString(), this);
  m_value->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(Palette::css(Palette::text)));
  texts->addWidget(m_caption);
  texts->addWidget(m_value);
  row->addLayout(texts, 1);
  auto* arrow = new QLabel(this);
  arrow->setPixmap(appIconPixmap(QStringLiteral("keyboard_arrow_down"), 22, Palette::muted));
  row->addWidget(arrow);
}

// Keeps the index, not the text: a choice of 4 falls back to 0 when only three entries arrive, and
// to -1 when none do. No choice (-1) stays that way.
void SearchablePicker::setEntries(const QStringList& entries) {
  m_entries = entries;
  if (m_current >= m_entries.size()) m_current = m_entries.isEmpty() ? -1 : 0;
  m_value->setText(currentText());
}

// An index out of range means no choice: it is stored as -1 and the value goes blank.
void SearchablePicker::setCurrentIndex(int index) {
  m_current = (index >= 0 && index < m_entries.size()) ? index : -1;
  m_value->setText(currentText());
}

QString SearchablePicker::currentText() const {
  return m_current >= 0 && m_current < m_entries.size() ? m_entries[m_current] : QString();
}

// Returns indices in ascending order, which the filter in open relies on. An empty query keeps
// every entry.
QList<int> SearchablePicker::matching(const QStringList& entries, const QString& query) {
  QList<int> out;
  for (int i = 0; i < entries.size(); ++i)
    if (query.isEmpty() || entries[i].contains(query, Qt::CaseInsensitive)) out.append(i);
  return out;
}

QCoro::Task<> SearchablePicker::open() {
  // The picker can be destroyed while the sheet is awaited, so this is tested before any member is
  // touched again.
  QPointer<SearchablePicker> self(this);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("searchable_picker_sheet"));
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(10);
  auto* search = new QLineEdit(content);
  search->setPlaceholderText(m_searchLabel);
  search->setObjectName(m_searchLabel);
  search->addAction(appIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
  search->setClearButtonEnabled(true);
  search->setMinimumHeight(40);
  col->addWidget(search);
  auto* list = new QListWidget(content);
  list->setObjectName(QStringLiteral("searchable_picker_list"));
  list->setFrameShape(QFrame::NoFrame);
  list->setUniformItemSizes(true);
  list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 10px 6px; border-bottom: 1px solid %1; }")
                          .arg(Palette::css(Palette::border)));
  for (int i = 0; i < m_entries.size(); ++i) {
    auto* item = new QListWidgetItem(m_entries[i], list);
    item->setData(Qt::UserRole, i);
  }
  col->addWidget(list, 1);
  // A window 600 high gives a minimum of 360 and a maximum of 500; from 700 up, the minimum stays
  // at 420.
  const int screenH = window() ? window()->height() : 800;
  content->setMaximumHeight(std::min(500, int(screenH * 0.85)));
  content->setMinimumHeight(std::min(420, int(screenH * 0.6)));

  auto* sheet = new BottomSheet(this, content);
  // The entries are captured by copy, so they match the rows even if setEntries runs meanwhile.
  // One pass is enough because both sides ascend: with keep {1, 3}, k moves on at rows 1 and 3 and
  // the other rows are hidden.
  QObject::connect(search, &QLineEdit::textChanged, list, [list, entries = m_entries](const QString& q) {
    const QList<int> keep = matching(entries, q);
    int k = 0;
    for (int i = 0; i < list->count(); ++i) {
      const bool show = k < keep.size() && keep[k] == i;
      if (show) ++k;
      list->item(i)->setHidden(!show);
    }
  });
  QObject::connect(list, &QListWidget::itemClicked, sheet,
                   [sheet](QListWidgetItem* item) { sheet->close(item->data(Qt::UserRole)); });
  // The keyboard: typing filters, the arrows move the current row over what is shown, Enter
  // picks it (in the search box as in the list).
  const auto firstShown = [list] {
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) return i;
    return -1;
  };
  list->setCurrentRow(firstShown());
  // Connected after the filter above, and slots run in connection order, so the hidden flags are
  // already up to date here. With no match firstShown gives -1, which clears the current row and
  // leaves Enter nothing to pick.
  QObject::connect(search, &QLineEdit::textChanged, list, [list, firstShown] {
    if (!list->currentItem() || list->currentItem()->isHidden()) list->setCurrentRow(firstShown());
  });
  QObject::connect(list, &QListWidget::itemActivated, sheet,
                   [sheet](QListWidgetItem* item) { sheet->close(item->data(Qt::UserRole)); });
  QObject::connect(search, &QLineEdit::returnPressed, sheet, [sheet, list] {
    if (QListWidgetItem* item = list->currentItem(); item && !item->isHidden()) sheet->close(item->data(Qt::UserRole));
  });
  search->installEventFilter(new ArrowsToList(list, search));
  const QVariant result = co_await sheet->exec();
  if (!self || !result.isValid()) co_return;
  const int index = result.toInt();
  // Checked against the present entries, as setEntries may have shortened them while the sheet was
  // open.
  if (index < 0 || index >= m_entries.size()) co_return;
  setCurrentIndex(index);
  Q_EMIT picked(index);
}

void SearchablePicker::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the field does not open the sheet, so a press can be cancelled by dragging
  // away. The returned task is dropped: the coroutine runs on by itself after its first wait.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) open();
  QWidget::mouseReleaseEvent(e);
}

void SearchablePicker::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    open();
    return;
  }
  QWidget::keyPressEvent(e);
}

void SearchablePicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset centres the 1 px outline on whole pixels, so it stays crisp and is not
  // cut at the widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, Qt::white);
  p.setPen(QPen(hasFocus() ? Palette::primary : Palette::border, 1));
  p.drawPath(path);
}
