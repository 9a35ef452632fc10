#pragma once
// Pieces of the store-administration choice screens (currency, language): the choice frame and
// cards, the radio mark, the save button, and the small readers these screens apply to records.

#include "core/api_client.h"
#include "core/json.h"

#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QWidget>
#include <QColor>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class AppBar;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
namespace kit { struct FormTexts; }

namespace admin {

// Bold heading of a form card.
QLabel* heading(const QString& text);

// The save button and the spinner that stands in its place while saving.
class SaveButton final : public QWidget {
  Q_OBJECT
 public:
  SaveButton(const QString& text, QWidget* parent = nullptr);
  void setBusy(bool busy);
  QPushButton* button() const { return m_button; }
 Q_SIGNALS:
  void clicked();

 private:
  QPushButton* m_button;
  QWidget* m_spinner;
};

// The radio mark of a choice card: filled in the primary colour when selected.
class RadioMark final : public QWidget {
  Q_OBJECT
 public:
  explicit RadioMark(bool selected, QWidget* parent = nullptr);
  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);
  QSize sizeHint() const override { return {24, 24}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool m_selected;
};

// A card that reports a click anywhere on it (when enabled).
class ChoiceCard final : public QFrame {
  Q_OBJECT
 public:
  explicit ChoiceCard(bool tappable, QWidget* parent = nullptr);
  bool tappable() const { return m_tappable; }
 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool m_tappable;
};

// A pill-shaped label: pale fill and border of one colour, an icon and a short bold text.
QWidget* chip(const QString& text, const QString& icon, const QColor& color);

// The start of a branch or staff card on `row`: the icon square, then the column, added with
// stretch, that holds the record's name cut with an ellipsis; the lines under the name go into it.
QVBoxLayout* cardStart(QHBoxLayout* row, const QString& icon, const Json& record);
// A line of such a card: a muted icon, then `text` in one line cut with an ellipsis, named `name`.
QWidget* infoLine(const QString& icon, const QString& text, const char* name);

// The texts of a page form for one store record (branch, payment type, VAT rate): its title, its
// save button ("حفظ التعديلات" on an edited record, else `saveNew`) and the save notices, the
// success notice taken from the answer's message when it has one.
kit::FormTexts pageFormTexts(bool editing, const QString& titleEdit, const QString& titleNew,
                             const QString& saveNew = QStringLiteral("حفظ"));

}  // namespace admin

namespace kit { class ListPage; struct ListConfig; struct ActTexts; }

namespace admin {

// The frame of a choose-one page: the kit's list page (app bar with refresh, spinner, empty text,
// pull-to-refresh) over choice cards, and a bottom bar with "حفظ" that runs `_save`. A save that
// the server accepts reloads the list, and the page stays busy until that reload has ended.
// Only what the user chose is sent: every load marks the server's current entry, under a pick not
// yet sent, which a load keeps while the list still offers it (a decision elsewhere reloads the
// page); "حفظ" with nothing chosen says so, and with the server's entry marked (chosen again or
// left as loaded) reads the server and says what it holds, sending nothing. A
// choice made while the server's current entry differed from the one now read (another till's) is
// not sent: the page shows the server's choice and waits for the user to choose again. The user's
// own earlier choice whose answer never came is no such change: found landed (by a read just
// before a later choice, or by any read, which makes the page read again) it is what the page
// shows, and the later choice goes.
class ChoicePage : public QWidget {
  Q_OBJECT
 public:
  explicit ChoicePage(kit::ListConfig config, QWidget* parent = nullptr);
  virtual QCoro::Task<> _save() = 0;

  bool loading() const;
  bool saving() const { return m_saving; }

 protected:
  kit::ListPage* page() const { return m_page; }
  // A card of the list: the selection mark, which carries `key` (see markChoice), then `body`.
  ChoiceCard* choiceCard(bool tappable, const QVariant& key, bool selected, QLayout* body);
  // Fills the mark of the card whose key is `key` and empties the others.
  void markChoice(const QVariant& key);
  // A load read `current` as the server's entry (invalid: none) among the entries `offered` to
  // pick: the user's pick not yet sent stays unless the list no longer offers it or the server
  // holds it now.
  void showCurrent(const QVariant& current, const QVariantList& offered);
  // The user tapped the card of `key`: it is the choice, and marked.
  void choose(const QVariant& key);
  // What the user chose since the last load; invalid when nothing.
  const QVariant& chosen() const { return m_chosen; }
  // Whether "حفظ" has nothing to send: a save under way, or nothing chosen (which it says; with the
  // server's entry marked it reads the server and says what it holds, see readWhatIsHeld).
  bool choiceMissing();
  // The entry a card marks: the user's choice, else the server's.
  const QVariant& marked() const { return m_chosen.isValid() ? m_chosen : m_current; }
  // Sends the choice on the write road. The choice is one setting of the store, read with the
  // list (its `data`, which the screen hands to kit::sawRecord on every load): `landed` says
  // whether that data shows the server holding what was sent.
  QCoro::Task<> sendChoice(ApiRequest request, kit::ActTexts texts, std::function<bool(const Json* data)> landed);
  // The target of the choice on the write road.
  QString choiceKey() const;

 private:
  void setSaving(bool on);
  // The entry the user's own latest choice whose answer never came sends (empty: none).
  QString heldChoice() const;
  // Notes the user's own choice held now (see m_ownHeld).
  void noteHeld();
  // "حفظ" with the server's entry marked and nothing picked: nothing goes; a read made now says
  // whether the server holds that entry still, holds the user's own earlier choice that landed
  // since, or holds another till's (the page shows what it read).
  QCoro::Task<> readWhatIsHeld();
  void outcomesChanged();

  kit::ListPage* m_page = nullptr;
  SaveButton* m_save = nullptr;
  QWidget* m_unknownNote = nullptr;
  bool m_saving = false;
  bool m_reloadAfterSave = false;
  QVariant m_current;  // the server's entry as the last load read it
  QVariant m_chosen;
  QVariant m_pickedOver;  // m_current when the user picked m_chosen
  bool m_pickSent = false;  // m_chosen went: the next load forgets it
  QString m_held;  // heldChoice() when the memory last changed
  bool m_foundLanded = false;  // a read found a write landed since the memory last changed
  // The user's own choices seen held (their answers never came) that no load has shown yet, and the
  // one of them a load showed since "حفظ" was last pressed: the server holding it is no change by
  // another till.
  QStringList m_ownHeld;
  QVariant m_ownLanded;
};

}  // namespace admin

namespace kit { class FormHost; class ListPage; struct MenuEntry; }

namespace admin {

// The payment-type and VAT lists share their record actions: POST `path`/status with `id` and
// `status` 1 or 0, reloading the page on success, and the kit's delete of the record after
// `question`, reloading the page unless a read of its own already showed the row gone.
QCoro::Task<> switchStatus(kit::ListPage* page, QString path, Json row, bool on);
QCoro::Task<> deleteRecord(kit::ListPage* page, QString path, Json row, QString question);
// The card menu "خيارات": "تعديل", "تعطيل" or "تفعيل" by the number-one status, "حذف".
QWidget* statusMenu(kit::ListPage* page, const QString& path, const Json& row, const QString& question,
                    std::function<void()> edit);
// The status drop-down "الحالة" ("all", "active", "inactive"); `changed` gets the value chosen.
QWidget* statusFilter(QComboBox** box);
// The page of these lists, filling `screen`: the bar `filters` builds (once the page stands)
// above the rows, hidden while a load replaces them; a card a row; the add button.
kit::ListPage* statusListPage(QWidget* screen, kit::ListConfig config, const std::function<QWidget*()>& filters,
                              std::function<QWidget*(const Json& row)> card, const QString& addLabel,
                              std::function<void()> add);

}  // namespace admin
