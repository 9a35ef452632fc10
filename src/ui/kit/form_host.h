#pragma once
// FormHost: one form body shown as a pushed page, a bottom sheet or a dialog. It owns the saving
// flag (the save shows a spinner and a second press is ignored, as is any press once the form has
// finished; every way out of the form, its "إلغاء", ✕, Escape and a sheet's backdrop included,
// waits for the save and asks when its outcome stays unknown, so the opener always learns how it
// ended), keeps save disabled until an edited record has loaded (with retry), keeps everything
// typed on a refusal or a network failure, and closes with true only after a successful save. A
// save that got no answer leaves the form held as sent with a check and a "send again" that reads
// first and asks.
//
// An edit sends the user's changes over what the server holds just before it goes (edit_merge.h):
// the form keeps the write it would have sent when its record loaded; at the save, after any wait
// for an earlier write of the record and any question the user answered, it reads the record and
// sends what the user changed over what the server holds now, every value judged as the form
// reads it (writeOf): the server changed a value only when the form would show it otherwise than
// when it loaded. A field both the user and the server changed since is shown beside the server's
// value and nothing goes until the user picks; a save the server holds already sends nothing and
// says it is saved.
//
// What proves a save landed is that very write read back (see write_road.h): an edit, every value
// it sent read back equal from the record, through readsBack() where the server gives a value back
// under another key or inside another object; a create, a row absent from a read of the list made
// just before the save went that matches what was sent. Values are compared by what they are
// (sendsAs()): a text as trimmed text (a phone number is text), an amount as a number to the cent,
// an optional value sent empty as the server's empty, a list in any order. A password or a picture
// proves nothing by itself: an edit that sends one is landed once a value the user changed reads
// back, or the record shows a picture address other than the one the form opened with.
//
//   class UnitForm final : public kit::FormHost {
//    public:
//     UnitForm(std::optional<Json> unit) : FormHost(Shown::Dialog, texts(unit)) {
//       fields()->addWidget(m_name = new LabeledField("اسم الوحدة"));
//       ...
//     }
//    protected:
//     bool validate() override { return m_name->validate(); }
//     std::optional<ApiRequest> saveRequest() override { return kit::request("POST", path, body()); }
//   };
//   if (co_await kit::openForm(this, new UnitForm(row))) m_page->reload();

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/edit_merge.h"
#include "ui/kit/held_write.h"
#include "ui/kit/record_actions.h"
#include "ui/leave_guard.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class AppBar;
class ErrorPanel;
class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kit {

struct FormTexts {
  QString title;
  QString save = QStringLiteral("حفظ");
  QString saveIcon = QStringLiteral("save");
  // Notices of the save: `done` (or the answer's message), `refused`, `failed`; rules as in act().
  ActTexts notices;
  // Refusal text rule for forms that show `error` or the first of `errors` (the server's order).
  QString loadFailed = QStringLiteral("فشل التحميل");
  // Sheets: the title with a close button at the top of the form (the close saves nothing).
  bool sheetHeader = false;
  // Sheets with a header: an icon in a tinted box before the title, the header on a strip in the
  // page colour.
  QString sheetIcon;
  // Pages and sheets: an outlined "إلغاء" that closes the form (disabled while saving), beside the
  // save at the same width or under it; none by default. Dialogs always have theirs.
  enum class Cancel { None, Beside, Below };
  Cancel cancel = Cancel::None;
  // Set: while saving the save button stays in place, disabled, with this text (no spinner).
  QString savingText;
};

// A value as the input of `field` would show it: a number as the number field writes one, a tick
// as on or off, a choice by its entry.
QString shownAs(QWidget* field, const Json& value);

class FormHost : public QWidget {
  Q_OBJECT
 public:
  enum class Shown { Page, Sheet, Dialog };
  FormHost(Shown shown, FormTexts texts, QWidget* parent = nullptr);
  ~FormHost() override;

  Shown shown() const { return m_shown; }
  bool loaded() const { return m_loaded; }
  bool saving() const { return m_saving; }
  // A save that may have created a record went unanswered: the form is held as it was sent.
  bool outcomeUnknown() const { return m_unknown; }
  QAbstractButton* saveButton() const;
  QAbstractButton* cancelButton() const;  // dialogs, and pages and sheets given a cancel text
  QAbstractButton* checkButton() const;   // shown while the outcome of a save is unknown
  void setTitle(const QString& title);
  // The page's app bar (pages only; nullptr for sheets and dialogs), for actions of its own.
  AppBar* appBar() const { return m_bar; }
  // Loads the record again (the spinner stands in for the body meanwhile); typed fields stay.
  void reloadRecord() { startLoad(); }

  // Validates, sends, shows the notices; closes with true on success.
  QCoro::Task<> save();
  // Closes the form (a page pops, a sheet or dialog closes) with the result; with true while the
  // outcome of its save is unknown, so the opener shows what the server holds.
  void finish(bool saved);
  // What leaving would lose: a save that is out, what the user typed or picked (or a save whose
  // answer never came), else nothing. Values the form fills in itself are no work.
  virtual Held leaveState() const;
  // Whether the user has changed any input of the form.
  bool touched() const { return m_edits->touched(); }

  // What a value the save sends is, which decides how a read of the record shows it back.
  using ValueKind = kit::ValueKind;
  // The conflicts of the last save, each beside the server's value (hidden while none).
  ConflictNote* conflictNote() const { return m_conflictNote; }

 Q_SIGNALS:
  void closed(bool saved);

 protected:
  // Where the form's fields go.
  QVBoxLayout* fields() const { return m_fields; }
  // Fetches what the form edits before it can be saved; false shows the retry panel.
  virtual QCoro::Task<bool> loadRecord();
  // Checks before sending; shows the fields' own lines. false stops the save.
  virtual bool validate() { return true; }
  // The save request; nullopt stops the save with the failure notice (a record without an id).
  virtual std::optional<ApiRequest> saveRequest() = 0;
  // After a successful save, before the form closes.
  virtual void saved(const Json& answer) { Q_UNUSED(answer); }
  // The field the server means by `key` (a key of the save's body): when a save is refused with
  // `errors` for that key, its first message goes under the field and the form shows the field.
  void serverField(const QString& key, QWidget* field);
  // Whether sending the save twice may store two records (it is then proven as a create). By
  // default a POST that does not stand for an edit of a record it names (see kit::mayCreate); an
  // edit by id is proven by its values read back and asked about like any other write.
  virtual bool saveMayCreate(const ApiRequest& request) const;
  // "تحقق" after a save whose answer never came: shows what would show the record. By default a
  // form that closes (pushed, sheet, dialog) closes with true, so its opener loads its list again;
  // a page embedded in the shell loads its record again and is free to edit.
  virtual void checkSaved();
  // Whether the server holds what the save sent: the record alone is read where the server reads
  // it (SavedList::recordsAt), else the list it belongs to (savedList), and the app's memory of
  // unknown outcomes judges it (a create by savedRecordMatcher, and only with a row that was absent
  // from a read just before it went; an edit by editLanded).
  QCoro::Task<Seen> findSaved();
  // The list a save's record belongs to: the key the app knows it by (a list screen's path) and
  // how its rows are read: every row that could be the record, by one small read (a search by the
  // save's own values, see searchedBy(); a list the server gives whole is read whole). By default
  // the path of a create, or the path before the id of an edit, read by GET with rows under `data`
  // or `data.data`. The read must not need the form: the app may run it after the form is gone.
  struct SavedList {
    QString collection;
    // A read of its own of every row that could be the record (the rows under a record's part);
    // unset: the list at `collection`, by `search`.
    Reread::ListRead read;
    // Where the server reads one record alone (<recordsAt>/<id>, under `data`; 404 once gone); empty
    // when it has no such read.
    QString recordsAt;
    // The search that lists the record by the save's own values (none: the list itself). A create
    // is looked for among its newest rows, an edit's record by its id among its first page.
    QueryItems search;
    // An edit's record the search misses (renamed elsewhere) is looked for by these searches in
    // turn, then sought in the list without filters (where `wholeList`).
    QList<QueryItems> moreSearches;
    bool wholeList = true;
    // `read` finds whatever the save may have stored; false where it searches by a text the server
    // may keep otherwise (kit::keptOtherwise): its rows then never show a create absent.
    bool showsAbsence = true;
  };
  virtual SavedList savedList(const ApiRequest& sent) const;
  // The list's server search that finds a saved record by a value the save sends (the query key
  // `queryKey` holding what was sent under `sentKey`): the default savedList reads that search
  // instead of the whole list.
  void searchedBy(QString queryKey, QString sentKey);
  // A SavedList read by such a search.
  static SavedList searched(QString collection, QueryItems query, QString recordsAt = {});
  // How the record `id` of `list` is found (see findRecord).
  static RecordFind recordFind(const SavedList& list, qint64 id);
  // A list the app knows as `collection` whose rows a read of `path` gives under `data.<key>` (a
  // record's part: a party's collections, a product's batches).
  static SavedList rowsUnder(QString collection, QString path, QString key);
  // Whether a listed row is the record a create sent: Landed when every value sent that the row
  // gives back (readsBack) is the one sent as a server may store it (a value sent empty proves
  // nothing), one of them a text that is no number; NotYet only when its naming value (the one its
  // list is searched by, else the first text sent that is no number) is another; else Unread: it
  // could be it. The test must not need the form: the app may run it after the form is gone.
  virtual Reread::RowMatch savedRecordMatcher(const ApiRequest& sent) const;
  // Whether a record as read shows an edit, beside `earlier` (the record as the form writes it,
  // read just before the edit went): Landed when every value it changed reads as sent, NotYet only
  // when every one reads as it was, Unread otherwise (a value the record does not give back, one
  // that reads as neither, a picture or a password nothing else proves).
  virtual Reread::Judge editLanded(const ApiRequest& sent, std::optional<ApiRequest> earlier = std::nullopt) const;
  // How a record gives back the value the save sends under `sentKey`: nullopt when it does not
  // show it. By default the same key, a bracketed key read as a path ("stocks[0][price]"), a key
  // ending in "[]" as the list of its parts.
  using FieldRead = ValueReads::FieldRead;
  void readsBack(const QString& sentKey, FieldRead read);
  // The same from a path in the record: keys joined by dots, "[]" for every element of a list
  // ("shipping_address.city", "racks[].id").
  void readsBack(const QString& sentKey, const QString& recordPath);
  static FieldRead readAt(const QString& recordPath);
  // Declares what the value sent under `sentKey` is. A field given to serverField() says it itself
  // (a NumberField is an amount, a password field a secret, any other text field a text), and a
  // JSON number in the body is an amount; a value declared nowhere is read as the record holds it
  // (a number as a number, a flag as a flag, anything else as text).
  void sendsAs(const QString& sentKey, ValueKind kind);
  // A picture the save sends as the file `sentKey`: the record shows its address at `recordPath`
  // (as readsBack() reads a path), and `loaded` is the address the form opened with. A read showing
  // another address shows the new picture stored; one still showing `loaded`, that it is not yet.
  void readsPicture(const QString& sentKey, const QString& recordPath, const QString& loaded);
  // The record the form shows, as its load filled the inputs from it: call it where they are filled.
  // An edit judges what the server changed since by what the form makes of this record and of the
  // one read just before the save (writeOf); a form that names none judges by what its inputs sent
  // when they loaded.
  void showsRecord(const Json& record);
  // The write the form would send had it shown `record` with nothing changed: what it makes of a
  // record, by the same reading its load fills the inputs with. By default the write its inputs
  // made when the record loaded, each value the record gives back (readsBack) written as the form
  // writes it; a form whose inputs read a record otherwise (a default for a missing value, one of
  // two choices for anything else) builds it as its load does. A value left out is one the record
  // does not show.
  virtual ApiRequest writeOf(const Json& record);
  // The save carries the rows of `list` by position, each with its id ("stocks[0][id]"): over rows
  // that are no longer the ones the form showed (another till added, removed or reordered one), a
  // save that changed none of them carries the rows the server holds now, and one that changed one
  // sends nothing and says `stopped`.
  void rowsByPosition(const QString& list, const QString& stopped);
  // The path of a create, the path before the id of an edit.
  QString saveCollection(const ApiRequest& sent) const;
  // The record an edit names (its path's last segment, else the body's `id`).
  std::optional<qint64> savedRecordId(const ApiRequest& sent) const;

  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QCoro::Task<> startLoad();
  void redraw();
  // Marks the fields that a refused save's `errors` name; returns the first one marked.
  QWidget* markServerErrors(const Json& answer);
  void clearServerErrors();
  // The form's own close and Escape: closes without saving once the leave check lets it go.
  void leave();
  // What the value sent under `key` is: declared (sendsAs), else said by its field; none when neither.
  std::optional<ValueKind> kindOf(const QString& key) const;
  // How the record gives back what `sent` sends: the form's readers and the kinds of its values.
  ValueReads valueReads(const ApiRequest& sent) const;
  // The step just before an edit goes: reads the record and builds the write over it (see the top
  // of this file).
  QCoro::Task<Prepared> prepareEdit(QPointer<QWidget> sender, ApiRequest request, std::shared_ptr<Reread::Judge> judge);
  // Shows the conflicts of a save beside the server's values; the user picks for each.
  void showConflicts(const QList<Conflict>& found);
  void conflictPicked(const QString& key, bool server);
  // Whether the input given to serverField() for `key` differs from what the record loaded into
  // it; none when the form gave no input for it.
  std::optional<bool> changedSinceLoad(const QString& key) const;
  void rememberLoadedInputs();
  // "تحقق" of a form that closes: closes when the record is found; not stored, the form is free
  // again; still open, it says when a read can tell.
  QCoro::Task<> findAndClose();
  // What a read decided of the held save: closes on a landing, frees the form when it was not
  // stored or cannot be confirmed, counts down until a read can tell while it may still arrive.
  void heldWriteDecided(const HeldWrite::Told& told);
  // What of a save no read shows, in the user's words ("كلمة المرور", "الصورة"); empty: none.
  QString unshownOf(const ApiRequest& sent) const;
 protected:
  // What the save writes on the server, as the write road remembers it (see savedList).
  virtual Reread saveTarget(const ApiRequest& request, bool creates);

 private:

  Shown m_shown;
  FormTexts m_texts;
  bool m_loaded = false;
  bool m_saving = false;
  bool m_finished = false;
  bool m_unknown = false;
  bool m_keepingSave = false;
  std::optional<ApiRequest> m_sent;  // the save whose outcome is unknown, as it went
  QString m_heldNote;                // what a read found of a held save that was not stored
  QString m_key;                     // its target on the write road
  HeldWrite* m_held = nullptr;       // the save held as it went, and what reads told of it
  bool m_checkingHeld = false;       // "تحقق" reads it now
  quint64 m_loadLanded = 0;          // the memory's landing count when the record loaded
  // The write the form would have sent when its record loaded (an edit): what it showed; and what
  // it makes of the record it loaded (see showsRecord).
  std::optional<ApiRequest> m_shownWrite;
  std::optional<ApiRequest> m_loadedWrite;
  std::optional<Json> m_shownRecord;
  QHash<QString, QString> m_rowLists;  // see rowsByPosition()
  // Keys whose value the user chose to take from the server in a conflict, and the conflicts open.
  QSet<QString> m_adopted;
  QHash<QString, Json> m_conflicts;
  ConflictNote* m_conflictNote = nullptr;
  QHash<QString, FieldRead> m_readers;
  QString m_searchKey;   // see searchedBy()
  QString m_searchSent;
  QHash<QString, ValueKind> m_kinds;
  struct Picture {
    FieldRead address;
    QString loaded;
  };
  QHash<QString, Picture> m_pictures;
  // The inputs given to serverField() as the record loaded them: a value sent from one the user
  // left as it was proves nothing about an edit of a password or a picture.
  QHash<QString, QString> m_loadedInputs;
  UserEdits* m_edits = nullptr;
  LeaveGuard* m_guard = nullptr;
  AppBar* m_bar = nullptr;
  QLabel* m_title = nullptr;
  QStackedWidget* m_stack = nullptr;
  ErrorPanel* m_error = nullptr;
  QVBoxLayout* m_fields = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_check = nullptr;
  QLabel* m_unknownNote = nullptr;
  QAbstractButton* m_close = nullptr;
  QWidget* m_saveSpinner = nullptr;
  QWidget* m_inButtonSpinner = nullptr;
  QList<QPair<QString, QPointer<QWidget>>> m_serverFields;
  QList<QPointer<QWidget>> m_marked;
};

// Shows the form as it was built to be shown (over `opener`'s window, or pushed onto its
// navigator) and resolves with true only after a successful save. Takes ownership of `form`.
QCoro::Task<bool> openForm(QWidget* opener, FormHost* form);

}  // namespace kit
