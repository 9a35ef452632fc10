/*
 * Builds the editors, buttons and header of the entry forms and keeps the convention by which
 * drop-downs carry ids. An editor's name serves as both object name and accessible name, and
 * captions can later be taken from the latter. Widgets are created without a parent and get their
 * owner when the caller puts them in a layout. In a drop-down an invalid QVariant stands for "no
 * id", and filling, selecting and reading back depend on that. The invoice date is picked in a
 * coroutine that checks that its screen still exists before writing the day.
 */
#include "ui/entry/entry_fields.h"

#include "core/entry/entry_totals.h"
#include "ui/day_picker.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"


#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace entryui {

// The new widget becomes the parent of the editor and the hint through its layout, so deleting it
// deletes them too. Pass captionLabel to get hold of the caption and change it later.
QWidget* captioned(const QString& caption, QWidget* editor, QLabel* hint, QLabel** captionLabel, int spacing) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(spacing);
  QLabel* c = plainLabel(caption);
  c->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700;").arg(Palette::css(Palette::muted)));
  col->addWidget(c);
  col->addWidget(editor);
  if (hint) col->addWidget(hint);
  if (captionLabel) *captionLabel = c;
  return w;
}

// The caption is the editor's accessible name, so that must be set beforehand, as field(),
// amountField(), choiceBox() and noteField() do; an editor without one gets an empty caption.
void addCaptioned(QVBoxLayout* column, const QList<QWidget*>& editors, int spacing) {
  for (QWidget* e : editors) column->addWidget(captioned(e->accessibleName(), e, nullptr, nullptr, spacing));
}

QLineEdit* field(const QString& name, const QString& icon, const QString& text, const QColor& iconColor, bool placeholder) {
  auto* e = new QLineEdit(text);
  if (placeholder) e->setPlaceholderText(name);
  e->setObjectName(name);
  e->setAccessibleName(name);
  e->setMinimumHeight(40);
  // An invalid colour means the icon's default colour. The leading side follows the layout
  // direction, so on a right-to-left page the icon is on the right.
  if (!icon.isEmpty()) e->addAction(iconColor.isValid() ? appIcon(icon, iconColor) : appIcon(icon), QLineEdit::LeadingPosition);
  return e;
}

NumberField* amountField(const QString& name, const QString& icon, const QColor& iconColor, bool placeholder) {
  auto* f = new NumberField(name, NumberField::Fill::White);
  f->setRule(entryamount::money());
  f->setAccessibleName(name);
  // The built-in label is hidden; the name remains as accessible name and, when asked for, as
  // placeholder.
  f->label()->hide();
  QLineEdit* e = f->edit();
  e->setObjectName(name);
  e->setMinimumHeight(40);
  // The field starts at 0, so the placeholder appears only after the user empties it.
  e->setText(QStringLiteral("0"));
  if (placeholder) e->setPlaceholderText(name);
  // A number reads left to right whatever the page; it keeps to the start (right) of the field,
  // and the icon to the right as on every other field.
  e->setLayoutDirection(Qt::LeftToRight);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // With the direction forced to left-to-right, the trailing side is the right one, matching the
  // leading icon of field() on a right-to-left page.
  if (!icon.isEmpty()) e->addAction(iconColor.isValid() ? appIcon(icon, iconColor) : appIcon(icon), QLineEdit::TrailingPosition);
  return f;
}

// The check itself is the caller's: the validator installed here ignores the text and returns the
// given reason each time it runs. A reason already showing is not set again.
void markAmount(NumberField* field, const QString& reason) {
  if (field->error() == reason) return;
  field->setValidator([reason](const QString&) { return reason; });
  field->validate();
}

QComboBox* choiceBox(const QString& name, int minimumChars) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  c->setAccessibleName(name);
  c->setMinimumHeight(40);
  // The width follows minimumChars and not the longest entry, so a long name in the list cannot
  // widen the form.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(minimumChars);
  return c;
}

int widthForEntries(QComboBox* box) {
  box->ensurePolished();  // the style sheet's padding and arrow count
  int widest = 0;
  // A box without entries keeps widest at 0, and the result is then the room for frame, padding
  // and arrow plus the 2 pixels.
  for (int i = 0; i < box->count(); ++i) widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = box->isEditable();
  opt.frame = box->hasFrame();
  opt.iconSize = box->iconSize();
  // As the box itself asks for its entries, with a pixel either side of the text.
  return box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest + 2, box->fontMetrics().height()), box).width();
}

// The item data, not the visible text, is what EntryBinder::key() writes to its field, so the
// texts may change freely but the keys may not.
QComboBox* discountTypeBox(const QString& flatText, const QString& percentText) {
  QComboBox* c = choiceBox(QStringLiteral("نوع الخصم"));
  c->addItem(flatText, QStringLiteral("flat"));
  c->addItem(percentText, QStringLiteral("percent"));
  return c;
}

QPlainTextEdit* noteField(const QString& name, int lines) {
  auto* e = new QPlainTextEdit;
  e->setObjectName(name);
  e->setAccessibleName(name);
  // Tab moves on to the next editor instead of typing a tab character.
  e->setTabChangesFocus(true);
  // Three lines at a line spacing of 20 give 20 * 3 + 18 = 78; zero or fewer lines give the fixed
  // 64.
  e->setFixedHeight(lines > 0 ? e->fontMetrics().lineSpacing() * lines + 18 : 64);
  return e;
}

QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, int size) {
  auto* b = new QToolButton;
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(size, size));
  b->setAutoRaise(true);
  b->setToolTip(tip);
  // The button has no text, so the tip also names it for screen readers.
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QPushButton* actionButton(const QString& text, const QString& icon, const QColor& color, bool filled) {
  auto* b = new QPushButton(icon.isEmpty() ? QIcon() : appIcon(icon, filled ? QColor(Qt::white) : color), text);
  b->setMinimumHeight(46);
  b->setCursor(Qt::PointingHandCursor);
  // darker(115) divides the colour's brightness by 1.15, so a value of 230 becomes 200 while
  // pressed.
  b->setStyleSheet(filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                           " font-weight: 800; font-size: 14px; padding: 0 14px; }"
                                           "QPushButton:pressed { background: %2; }")
                                .arg(Palette::css(color), Palette::css(color.darker(115)))
                          : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                           " border-radius: 12px; font-weight: 800; font-size: 14px; padding: 0 14px; }")
                                .arg(Palette::css(color)));
  return b;
}

EntryActions actionColumn(QPushButton* payAll, QPushButton* save, QPushButton* cancel, int slotHeight) {
  EntryActions a{new QWidget, payAll, new QStackedWidget, save, cancel};
  auto* col = new QVBoxLayout(a.widget);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(payAll);
  // The save button is page 0 and the spinner page 1; switching the slot's current index swaps one
  // for the other.
  a.saveSlot->addWidget(save);
  auto* spinning = new QWidget;
  (new QHBoxLayout(spinning))->addWidget(new Spinner(spinning), 0, Qt::AlignCenter);
  a.saveSlot->addWidget(spinning);
  // A fixed height keeps the column from moving when the pages are swapped.
  a.saveSlot->setFixedHeight(slotHeight);
  col->addWidget(a.saveSlot);
  col->addWidget(cancel);
  return a;
}

QFrame* saveBar(const QString& name, QPushButton* save, QLayout* info, const QMargins& margins, const QString& background) {
  auto* bar = new QFrame;
  bar->setObjectName(name);
  // The selector names the object because QLabel is a QFrame as well: a plain QFrame rule would
  // draw the border on labels inside the bar too.
  bar->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-top: 1px solid %3; }")
                         .arg(name, background, Palette::css(Palette::border)));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(margins);
  row->setSpacing(10);
  // The info takes the spare width, leaving the button at its own size.
  if (info) row->addLayout(info, 1);
  row->addWidget(save);
  return bar;
}

InvoiceHead invoiceHead(bool boxed, QWidget* screen, QString* day, const std::function<void()>& picked) {
  const auto pickDate = [screen, day, picked] {
    // The coroutine gets its data as parameters, which are copied into its frame. Captures would
    // live in the lambda object, which is gone after this statement while the picker is still
    // open.
    [](QPointer<QWidget> screen, QString* day, std::function<void()> picked) -> QCoro::Task<> {
      auto picking = pickInvoiceDay(screen, *day);
      const std::optional<QString> chosen = co_await picking;
      // The day pointer is used only after the screen is known to exist; a cancelled choice leaves
      // the day as it was and skips the callback.
      if (!screen || !chosen) co_return;
      *day = *chosen;
      // Runs after the day was written, so the callback can read the new value. Nothing here
      // updates the shown date; that takes a call to show().
      picked();
    }(screen, day, picked);
  };
  InvoiceHead h;
  h.row = new QHBoxLayout;
  h.row->setSpacing(10);
  const auto box = [](const QString& caption, const QString& icon, QLabel** value, TapFrame* frame) {
    frame->setObjectName(QStringLiteral("entry_readonly_box"));
    frame->setAccessibleName(caption);
    frame->setStyleSheet(QStringLiteral("QFrame#entry_readonly_box { background: white; border: 1px solid %1; border-radius: 12px; }")
                             .arg(Palette::css(Palette::border)));
    frame->setMinimumHeight(52);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 6, 12, 6);
    auto* mark = new QLabel;
    mark->setPixmap(appIconPixmap(icon, 20, Palette::muted));
    row->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* c = plainLabel(caption);
    c->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 11px;").arg(Palette::css(Palette::muted)));
    texts->addWidget(c);
    *value = plainLabel(QStringLiteral("-"));
    (*value)->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    texts->addWidget(*value);
    row->addLayout(texts, 1);
    return frame;
  };
  if (boxed) {
    auto* date = new TapFrame(pickDate);
    date->setCursor(Qt::PointingHandCursor);
    h.date = box(QStringLiteral("تاريخ الفاتورة"), QStringLiteral("calendar_today"), &h.dateValue, date);
    h.row->addWidget(h.date, 1);
    // The number's frame is given no tap handler, unlike the date's.
    h.row->addWidget(box(QStringLiteral("رقم الفاتورة"), QStringLiteral("receipt_long"), &h.number, new TapFrame), 1);
    return h;
  }
  // In this look dateValue is not set and the date is a QPushButton; show() relies on both.
  auto* date = new QPushButton;
  date->setObjectName(QStringLiteral("invoice_date"));
  date->setIcon(appIcon(QStringLiteral("calendar_today"), Palette::primary));
  date->setMinimumHeight(40);
  date->setCursor(Qt::PointingHandCursor);
  date->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                     " font-weight: 700; text-align: right; padding: 0 10px; }")
                          .arg(Palette::css(Palette::page), Palette::css(Palette::text), Palette::css(Palette::border)));
  QObject::connect(date, &QPushButton::clicked, date, pickDate);
  h.date = date;
  h.number = plainLabel(QStringLiteral("-"));
  h.number->setObjectName(QStringLiteral("invoice_no"));
  h.number->setMinimumHeight(40);
  h.number->setStyleSheet(QStringLiteral("color: %1; font-weight: 900; font-size: 15px;").arg(Palette::css(Palette::primary)));
  h.row->addWidget(captioned(QStringLiteral("تاريخ الفاتورة"), date), 1);
  h.row->addWidget(captioned(QStringLiteral("رقم الفاتورة"), h.number), 1);
  return h;
}

void InvoiceHead::show(const QString& day, const QString& invoice) const {
  const QString d = day.isEmpty() ? QStringLiteral("-") : day, n = invoice.isEmpty() ? QStringLiteral("-") : invoice;
  // Only the boxed look has a dateValue label. Otherwise the date widget is the button made by
  // invoiceHead(), which is what makes the cast valid.
  if (dateValue)
    dateValue->setText(d);
  else
    static_cast<QPushButton*>(date)->setText(day);
  number->setText(n);
}

QCoro::Task<std::optional<QString>> pickInvoiceDay(QWidget* context, QString current) {
  QPointer<QWidget> alive(context);
  const QDate today = QDate::currentDate();
  QDate initial = QDate::fromString(current, Qt::ISODate);
  // An empty or unreadable current day opens the picker on today.
  if (!initial.isValid()) initial = today;
  // The range runs from 1 January two years back to 1 January two years ahead: during 2030 that is
  // 2028-01-01 to 2032-01-01.
  const std::optional<QDate> picked =
      co_await pickDay(context, initial, QDate(today.year() - 2, 1, 1), QDate(today.year() + 2, 1, 1));
  if (!alive || !picked) co_return std::nullopt;
  // The same ISO form that fromString() reads above, so a result can be passed in again as
  // current.
  co_return picked->toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant idData(const std::optional<qint64>& id) { return id ? QVariant(qlonglong(*id)) : QVariant(); }

// The reverse of idData(). Validity is tested first because toLongLong() turns an invalid value
// into 0, which would pass for an id.
std::optional<qint64> idOf(const QVariant& data) {
  if (!data.isValid()) return std::nullopt;
  return qint64(data.toLongLong());
}

void selectId(QComboBox* box, const std::optional<qint64>& id, bool emptyEntry) {
  const int i = id ? box->findData(idData(id)) : -1;
  // With a first entry and ids 7 and 9, id 9 selects index 2, while id 4 or no id selects index 0.
  // Without a first entry, an id not found leaves nothing selected.
  box->setCurrentIndex(i >= 0 ? i : (emptyEntry ? 0 : -1));
}

void fillLookup(QComboBox* box, const QList<LookupItem>& items, const QString& firstEntry,
                const std::optional<qint64>& current, const std::function<QString(const LookupItem&)>& label) {
  box->clear();
  // Added without data, so idOf() reads this entry as no id.
  if (!firstEntry.isEmpty()) box->addItem(firstEntry);
  for (const LookupItem& it : items) box->addItem(label(it), idData(it.id));
  // Adding to an empty box can select its first entry by itself, so the selection is set even when
  // there is no current id.
  selectId(box, current, !firstEntry.isEmpty());
}

// A name of blanks only counts as empty; other names are returned untrimmed.
QString nameOrDash(const LookupItem& item) { return item.name.trimmed().isEmpty() ? QStringLiteral("-") : item.name; }

}  // namespace entryui
