#pragma once
// The notice after a saved invoice, drawn over the window so it stays with the page (and after
// the entry is gone): a dimmed backdrop with a card in the middle. A tap on the backdrop or
// Escape closes it like its close button.

#include <QWidget>
#include <functional>

class QBoxLayout;
class QFrame;
class QPushButton;

class EntryResultOverlay final : public QWidget {
 public:
  // `card` is filled by the caller; it is at most `maxWidth` wide.
  EntryResultOverlay(QWidget* context, const QString& name, QFrame* card, int maxWidth);
  // A card of `lines` over a row of `actions` (action i closes it with i), opened at once.
  // `actionsAtEnd`: the actions gather at the row's end, else they share it.
  // Lays out `card` (a card or a dialog): `lines` over a row of `actions`; a press of action i
  // runs `pressed(i)`.
  static void fill(QWidget* card, const QMargins& padding, int spacing, const QList<QWidget*>& lines,
                   const QList<QPushButton*>& actions, bool actionsAtEnd, const std::function<void(int)>& pressed,
                   QBoxLayout** row = nullptr);
  static EntryResultOverlay* open(QWidget* context, const QString& name, QFrame* card, int maxWidth, const QMargins& padding,
                                  int spacing, const QList<QWidget*>& lines, const QList<QPushButton*>& actions,
                                  bool actionsAtEnd);
  QFrame* card() const { return m_card; }
  // The row of actions: side by side while their texts fit the card, else one above the other.
  void setActions(QBoxLayout* row) { m_actions = row; }
  // Runs once with the action that closed it (0: closed without one).
  std::function<void(int)> onFinished;
  void open();
  void done(int action);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void place();
  QFrame* m_card;
  int m_maxWidth;
  QBoxLayout* m_actions = nullptr;
  bool m_done = false;
};
