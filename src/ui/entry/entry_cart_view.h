#pragma once
// The cart of an invoice entry as rows: each line's texts (the entry's own), its quantity between
// "-" and "+", and a delete button (and an edit button on entries whose lines have more to type).
// How a row looks is a setting of the entry; the rows are built again on every change.

#include "ui/theme.h"

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

struct CartRowLook {
  QString rowName;                  // object name of every row
  QString qtyName;                  // object name of the quantity figure
  QString minusName, plusName, deleteName;  // object names of the buttons, when the entry names them
  QMargins margins{4, 8, 4, 8};
  int spacing = 8;                  // between the texts and the buttons
  int textSpacing = 2;              // between the text lines
  // "-", the quantity and "+" over the delete button; else every button in one row.
  bool stacked = false;
  int controlSpacing = 2;
  // The whole row is a button that edits the line, with an edit button beside delete.
  bool editable = false;
  int iconSize = 20;
  QColor minusColor = Palette::muted;
  QColor plusColor = Palette::primary;
  int qtyMinWidth = 24;
  QString qtyStyle = QStringLiteral("font-weight: 900; font-size: 14px;");
  bool dividers = true;             // a 1 px line between rows
  QString dividerStyle;             // its style sheet; empty: the border colour
  // Every row in a bordered white box (no dividers then); rowSpacing between rows.
  bool boxed = false;
  int rowSpacing = 0;
  QString emptyText;                // shown in place of the rows when the cart is empty
  std::function<QLabel*(const QString&)> emptyLabel;
};

class EntryCartView final : public QWidget {
  Q_OBJECT
 public:
  explicit EntryCartView(CartRowLook look, QWidget* parent = nullptr);
  // Builds `count` rows: `texts` fills the text column of row i, `qty` gives its quantity text.
  void setRows(int count, const std::function<void(QVBoxLayout*, int)>& texts, const std::function<QString(int)>& qty);
  // The height the rows ask for (a cart that scrolls inside its card takes at most a limit).
  int rowsHeight() const { return m_height; }

 Q_SIGNALS:
  void minusTapped(int row);
  void plusTapped(int row);
  void removeTapped(int row);
  void editTapped(int row);

 private:
  QWidget* buildRow(int i, const std::function<void(QVBoxLayout*, int)>& texts, const QString& qty);
  CartRowLook m_look;
  QVBoxLayout* m_rows;
  int m_height = 0;
};
