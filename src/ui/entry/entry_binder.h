#pragma once
// Ties the editors of an invoice entry to the fields of its state: an edit writes its field and
// runs the entry's reaction; sync() shows the fields again (after a load, a reset or a rule that
// changed them) without counting as an edit; fill() refills the drop-downs of lookups from their
// lists and finds each choice again by id. The entries declare their editors once here instead of
// wiring each one by hand.

#include "core/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

struct LookupBinding {
  const QList<LookupItem>* items = nullptr;
  QString firstEntry;  // an entry without id before the list ("كل التصنيفات"); empty: none
  std::function<QString(const LookupItem&)> label;  // unset: the name
  bool dropGone = false;  // a choice the new list no longer holds goes back to none
  QString firstIcon;      // icons of the first entry and of the list's entries, when given
  QString icon;
};

class EntryBinder final : public QObject {
 public:
  using Reaction = std::function<void()>;
  explicit EntryBinder(QObject* parent) : QObject(parent) {}

  QLineEdit* text(QLineEdit* edit, QString* field, Reaction after = {});
  QPlainTextEdit* note(QPlainTextEdit* edit, QString* field);
  // A drop-down whose entries carry text keys ("flat", "percent"): the chosen key.
  QComboBox* key(QComboBox* box, QString* field, Reaction after = {});
  // A drop-down of lookups: the chosen id.
  QComboBox* lookup(QComboBox* box, std::optional<qint64>* field, LookupBinding list, Reaction after = {});

  // A drop-down of lookups: the chosen record itself.
  QComboBox* item(QComboBox* box, std::optional<LookupItem>* field, LookupBinding list, Reaction after = {});

  // Refills every lookup drop-down from its list; true when a choice was dropped.
  bool fill();
  void sync();

 private:
  void react(const Reaction& after);
  bool m_syncing = false;
  std::vector<std::function<void()>> m_syncs;
  std::vector<std::function<bool()>> m_fills;
};
