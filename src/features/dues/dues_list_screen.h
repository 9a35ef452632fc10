#pragma once
// The store's parties with their balances, page by page as the list scrolls, narrowed by kind
// (all, customers, suppliers) and by a search sent on Enter; a party opens its due details.

#include "core/json.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
namespace kit { class ListPage; }

class DuesListScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DuesListScreen(QWidget* parent = nullptr);

  // With reset: page 1 of the current kind and search, the rows shown so far gone at once.
  void _loadDues();
  // The field's text, trimmed, becomes the search; then a load from page 1.
  void _refresh();
  void _setKind(const QString& kind);

  const QString& kind() const { return m_kind; }
  const QString& searchText() const { return m_searchText; }
  bool loading() const;
  bool loadingMore() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchField() const { return m_search; }
  QPushButton* chip(const QString& kind) const;
  // A tile's tap: the party's due details, after which the list loads again if a collection was made.
  void openDetails(const Json& row);

 private:
  QWidget* filterCard();
  QWidget* _chip(const QString& kind, const QString& label);
  QWidget* _tile(const Json& row);
  void restyleChips();

  QString m_kind;
  QString m_searchText;
  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QList<QPushButton*> m_chips;
};
