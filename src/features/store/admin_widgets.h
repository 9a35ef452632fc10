#pragma once
// Pieces shared by the store-administration screens: the list page frame (app bar, spinner,
// filter bar, cards, floating add button), the option menu of a card, form fields with their
// validation line, and the small readers these screens apply to records.

#include "core/json.h"

#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QWidget>
#include <QColor>
#include <functional>
#include <optional>

class AppBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace admin {

// Active only when the value is the number 1 (true, "1" and anything else read as inactive).
bool isNumberOne(const Json& value);
// On for true or the number 1.
bool isTrueOrOne(const Json& value);
// The record's integer id, or none.
std::optional<qint64> idOf(const Json& record);

// A drop-down of (label, value) choices under a caption.
QWidget* filterBox(const QString& caption, const QList<QPair<QString, QString>>& choices,
                   QComboBox** box);
// The icon on a light square in front of a card.
QWidget* iconSquare(const QString& icon);
// Bold heading of a form card.
QLabel* heading(const QString& text);

// A list page: app bar with refresh, spinner while loading, a filter bar, then cards or an
// empty text, and a floating add button at the bottom corner.
class ListPage : public QWidget {
  Q_OBJECT
 public:
  ListPage(const QString& title, const QString& addLabel, const QString& emptyText, QWidget* parent = nullptr);
  void setFilterBar(QWidget* bar);
  void setLoading(bool loading);
  // Replaces the cards; an empty list shows the empty text.
  void setCards(const QList<QWidget*>& cards);
  QPushButton* addButton() const { return m_add; }

 Q_SIGNALS:
  void refreshRequested();
  void addRequested();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placeAddButton();
  QStackedWidget* m_stack;
  QVBoxLayout* m_top;
  QVBoxLayout* m_cards;
  QLabel* m_empty;
  QPushButton* m_add;
};

// One entry of a card's option menu.
struct MenuEntry {
  QString text;
  QString icon;
  QColor color;
  std::function<void()> run;
};
// The "خيارات" button with its menu.
QWidget* optionsButton(QWidget* owner, const QList<MenuEntry>& entries);

// A labelled text field with its validation message under it.
class FormField final : public QWidget {
  Q_OBJECT
 public:
  FormField(const QString& label, const QString& icon, QWidget* parent = nullptr);
  QLineEdit* edit() const { return m_edit; }
  QString text() const { return m_edit->text(); }
  void setText(const QString& t) { m_edit->setText(t); }
  // Runs the check; shows its message (empty: valid) and returns whether it passed.
  bool validate(const std::function<QString(const QString&)>& check);
  QString error() const;

 private:
  QLineEdit* m_edit;
  QLabel* m_error;
};

// A switch row: title, subtitle and a check box drawn as a switch.
class SwitchRow final : public QWidget {
  Q_OBJECT
 public:
  SwitchRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  bool isOn() const;
  void setOn(bool on);

 private:
  QCheckBox* m_box;
};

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

// A page frame for pushed forms: app bar, then a scrolling column.
QVBoxLayout* formFrame(QWidget* page, const QString& title, AppBar** bar, QStackedWidget** stack);

// The frame of a choose-one page: app bar with refresh, spinner while loading, an optional
// widget above the list, the cards or the empty text, and a bottom bar with "حفظ".
struct ChoiceFrame {
  AppBar* bar = nullptr;
  QStackedWidget* stack = nullptr;  // 0: spinner, 1: body
  QVBoxLayout* cards = nullptr;
  QLabel* empty = nullptr;
  SaveButton* save = nullptr;
};
ChoiceFrame choiceFrame(QWidget* page, const QString& title, const QString& emptyText, QWidget* top = nullptr);
// Removes and deletes every item of a layout.
void clearLayout(QVBoxLayout* layout);

}  // namespace admin
