#pragma once
// The small parts every invoice entry builds its form from: a caption over an editor, typed and
// amount fields, drop-downs of lookups chosen by id, icon buttons.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class NumberField;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace entryui {

// A muted caption over `editor`, and `hint` under it when given.
QWidget* captioned(const QString& caption, QWidget* editor, QLabel* hint = nullptr, QLabel** captionLabel = nullptr,
                   int spacing = 3);
// Adds each editor to `column` under a caption that reads its accessible name.
void addCaptioned(QVBoxLayout* column, const QList<QWidget*>& editors, int spacing = 3);
// A field named by `name` (object and accessible name), with a leading icon when given.
// `placeholder`: the name shows while the field is empty.
QLineEdit* field(const QString& name, const QString& icon = {}, const QString& text = {},
                 const QColor& iconColor = QColor(), bool placeholder = false);
// A field for an amount: "0" at first, the number keyboard on touch screens, read by the app's one
// number reader, with the line under it where markAmount() shows why the value cannot be used.
// Its own caption is hidden (the entries caption it with captioned()); the number runs left to
// right, so "-5" is not drawn "5-".
NumberField* amountField(const QString& name, const QString& icon = {}, const QColor& iconColor = QColor(),
                         bool placeholder = false);
// Shows `reason` under the field ("" clears the mark).
void markAmount(NumberField* field, const QString& reason);
QComboBox* choiceBox(const QString& name, int minimumChars = 6);
// The width `box` needs to show its widest entry whole (a drop-down cuts what does not fit).
int widthForEntries(QComboBox* box);
// The discount's kind: the entry's texts for an amount ("flat") and a percent ("percent").
QComboBox* discountTypeBox(const QString& flatText, const QString& percentText);
// A note of a few lines named by `name`; `lines` sizes it to that many lines, else 64 px high.
QPlainTextEdit* noteField(const QString& name, int lines = 0);
QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, int size = 20);

// The entries' large buttons: filled in `color`, or white with a `color` border.
QPushButton* actionButton(const QString& text, const QString& icon, const QColor& color, bool filled = true);

// The entries' column of actions: pay the whole amount, save (a spinner while saving), cancel.
struct EntryActions {
  QWidget* widget = nullptr;
  QPushButton* payAll = nullptr;
  QStackedWidget* saveSlot = nullptr;  // page 0 the save button, page 1 a spinner
  QPushButton* save = nullptr;
  QPushButton* cancel = nullptr;
};
EntryActions actionColumn(QPushButton* payAll, QPushButton* save, QPushButton* cancel, int slotHeight);

// The bar under an entry: `info` (when given) at the start, the save button after it, a border on top.
QFrame* saveBar(const QString& name, QPushButton* save, QLayout* info, const QMargins& margins,
                 const QString& background = QStringLiteral("white"));

// The invoice's date (a tap picks another) and number side by side: bordered boxes with an icon, a
// caption and the value (`boxed`), else captioned fields.
struct InvoiceHead {
  QHBoxLayout* row = nullptr;
  QWidget* date = nullptr;
  QLabel* dateValue = nullptr;
  QLabel* number = nullptr;
  void show(const QString& day, const QString& invoice) const;
};
// A tap on the date opens the date picker; a picked day goes to `day`, then `picked` runs.
InvoiceHead invoiceHead(bool boxed, QWidget* screen, QString* day, const std::function<void()>& picked);

// The invoice date picker (two years either side of today) over a "YYYY-MM-DD" text; none when
// the user closed it or the screen went.
QCoro::Task<std::optional<QString>> pickInvoiceDay(QWidget* context, QString current);

QVariant idData(const std::optional<qint64>& id);
std::optional<qint64> idOf(const QVariant& data);
// Shows the entry with this id, else the first entry (`emptyEntry`) or none.
void selectId(QComboBox* box, const std::optional<qint64>& id, bool emptyEntry = true);
// Refills a drop-down of lookups (found again by id after a reload), with `firstEntry` as an
// entry without id when given.
void fillLookup(QComboBox* box, const QList<LookupItem>& items, const QString& firstEntry,
                const std::optional<qint64>& current, const std::function<QString(const LookupItem&)>& label);
// The lookup's name, or "-" when it has none.
QString nameOrDash(const LookupItem& item);

}  // namespace entryui
