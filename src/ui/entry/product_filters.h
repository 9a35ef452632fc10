#pragma once
// The head of an entry's product list: its title and barcode button, the search field and the
// category and brand filters, bound to the entry's state. The parts' looks are the entry's.

#include "ui/entry/entry_binder.h"

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

struct ProductFiltersLook {
  QLabel* title = nullptr;      // the list's title; none: no title row
  QToolButton* scan = nullptr;  // the barcode button at the title's end
  QLineEdit* search = nullptr;
  int filterChars = 6;          // the filters' shortest width, in characters
  int captionSpacing = 3;
  int spacing = 10;
  int stackBelow = 0;           // the two filters one above the other below this width
  QWidget* extra = nullptr;     // under the filters
  std::function<QString(const LookupItem&)> label;  // unset: the name
};

struct ProductFilterFields {
  QString* search;
  std::optional<qint64>* category;
  std::optional<qint64>* brand;
  const QList<LookupItem>* categories;
  const QList<LookupItem>* brands;
};

class ProductFilters final : public QWidget {
 public:
  // `refilter` runs after every change of the search or a filter.
  ProductFilters(ProductFiltersLook look, EntryBinder* bind, ProductFilterFields fields, EntryBinder::Reaction refilter,
                 QWidget* parent = nullptr);
  QLineEdit* search() const { return m_look.search; }
  QComboBox* category() const { return m_category; }
  QComboBox* brand() const { return m_brand; }
  // The search beside the title (a wide panel gives every line it saves to the products) while the
  // row leaves it room for its whole hint; under the title otherwise.
  void setSearchBesideTitle(bool beside);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  ProductFiltersLook m_look;
  QComboBox* m_category;
  QComboBox* m_brand;
  QHBoxLayout* m_titleRow = nullptr;
  QVBoxLayout* m_column;
  QBoxLayout* m_filterRow;
  void placeSearch();
  // The width the title row needs with the search beside the title, its hint whole.
  int besideWidth() const;
  bool m_beside = false;
  bool m_wantBeside = false;
};
