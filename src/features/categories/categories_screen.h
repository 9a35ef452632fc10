#pragma once
// The store's product categories: picture cards, status switch, delete, add/edit sheet with the
// five variation options.

#include "features/shared/classification_screen.h"

class CategoriesScreen final : public ClassificationScreen {
  Q_OBJECT
 public:
  explicit CategoriesScreen(QWidget* parent = nullptr);
  static ClassificationKind categoryKind();

  void _fetchCategories() { _fetch(); }
  QCoro::Task<> _deleteCategory(Json id) { return _delete(std::move(id)); }
  QCoro::Task<> _openCategoryDialog(std::optional<Json> category = std::nullopt) {
    return _openDialog(std::move(category));
  }
};
