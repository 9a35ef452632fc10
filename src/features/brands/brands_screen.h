#pragma once
// The store's brands: picture cards with a description line, status switch, delete, add/edit sheet.

#include "features/shared/classification_screen.h"

class BrandsScreen final : public ClassificationScreen {
  Q_OBJECT
 public:
  explicit BrandsScreen(QWidget* parent = nullptr);
  static ClassificationKind brandKind();

  void _fetchBrands() { _fetch(); }
  QCoro::Task<> _deleteBrand(Json id) { return _delete(std::move(id)); }
  QCoro::Task<> _openBrandDialog(std::optional<Json> brand = std::nullopt) { return _openDialog(std::move(brand)); }
};
