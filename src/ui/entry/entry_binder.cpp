/*
 * Each binding connects one editor to one field both ways: a signal handler writes the field and
 * runs the reaction, and a stored closure copies the field back into the editor. m_syncing is
 * raised while those closures run, so the signals they set off are not taken for edits. The
 * closures hold raw pointers to editors, fields and lists, which must therefore stay valid as long
 * as the binder is used.
 */
#include "ui/entry/entry_binder.h"

#include "core/entry/entry_lookups.h"
#include "ui/entry/entry_fields.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

void EntryBinder::react(const Reaction& after) {
  if (after) after();
}

QLineEdit* EntryBinder::text(QLineEdit* edit, QString* field, Reaction after) {
  connect(edit, &QLineEdit::textChanged, this, [this, field, after](const QString& t) {
    if (m_syncing) return;
    *field = t;
    react(after);
  });
  m_syncs.push_back([edit, field] {
    // Equal text is left alone, since setText would move the cursor to the end while the user is
    // typing.
    if (edit->text() != *field) edit->setText(*field);
  });
  return edit;
}

QPlainTextEdit* EntryBinder::note(QPlainTextEdit* edit, QString* field) {
  connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
    if (!m_syncing) *field = edit->toPlainText();
  });
  m_syncs.push_back([edit, field] {
    if (edit->toPlainText() != *field) edit->setPlainText(*field);
  });
  return edit;
}

QComboBox* EntryBinder::key(QComboBox* box, QString* field, Reaction after) {
  connect(box, &QComboBox::activated, this, [this, box, field, after](int i) {
    if (m_syncing || i < 0) return;
    *field = box->itemData(i).toString();
    react(after);
  });
  // findData gives -1 for a key that is not listed; the box then shows its first entry while the
  // field keeps its value.
  m_syncs.push_back([box, field] { box->setCurrentIndex(std::max(0, box->findData(*field))); });
  return box;
}

QComboBox* EntryBinder::lookup(QComboBox* box, std::optional<qint64>* field, LookupBinding list, Reaction after) {
  connect(box, &QComboBox::activated, this, [this, box, field, after](int i) {
    if (m_syncing || i < 0) return;
    *field = entryui::idOf(box->itemData(i));
    react(after);
  });
  // Must be read before the list is moved into the fill closure below.
  const bool emptyEntry = !list.firstEntry.isEmpty();
  m_syncs.push_back([box, field, emptyEntry] { entryui::selectId(box, *field, emptyEntry); });
  m_fills.push_back([box, field, list = std::move(list)] {
    const bool had = field->has_value();
    if (list.dropGone) keepIfListed(*field, *list.items);
    entryui::fillLookup(box, *list.items, list.firstEntry, *field,
                        list.label ? list.label : [](const LookupItem& it) { return it.name; });
    return had && !field->has_value();
  });
  return box;
}

QComboBox* EntryBinder::item(QComboBox* box, std::optional<LookupItem>* field, LookupBinding list, Reaction after) {
  const int first = list.firstEntry.isEmpty() ? 0 : 1;
  const QList<LookupItem>* items = list.items;
  connect(box, &QComboBox::activated, this, [this, field, items, first, after](int i) {
    if (m_syncing) return;
    // With a first entry, box index 3 is items[2], and index 0 gives -1, which clears the field.
    if (i - first >= 0 && i - first < items->size())
      *field = (*items)[i - first];
    else if (first)
      field->reset();
    else
      return;
    react(after);
  });
  m_syncs.push_back([box, field, items, first] {
    int at = first ? 0 : -1;
    for (int i = 0; field->has_value() && i < items->size(); ++i)
      if ((*items)[i].id == (*field)->id) {
        at = i + first;
        break;
      }
    box->setCurrentIndex(at);
  });
  // Leaves the selection to the sync() that ends fill(), and never drops a choice.
  m_fills.push_back([box, list = std::move(list)] {
    box->clear();
    const auto icon = [](const QString& name) { return name.isEmpty() ? QIcon() : appIcon(name, Palette::muted); };
    if (!list.firstEntry.isEmpty()) box->addItem(icon(list.firstIcon), list.firstEntry);
    for (const LookupItem& it : *list.items) box->addItem(icon(list.icon), list.label ? list.label(it) : it.name);
    return false;
  });
  return box;
}

bool EntryBinder::fill() {
  m_syncing = true;
  bool dropped = false;
  // f() stands before the ||, so the remaining drop-downs are still refilled after one has
  // reported a drop.
  for (const auto& f : m_fills) dropped = f() || dropped;
  m_syncing = false;
  sync();
  return dropped;
}

void EntryBinder::sync() {
  m_syncing = true;
  for (const auto& s : m_syncs) s();
  m_syncing = false;
}
