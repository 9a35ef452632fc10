#pragma once
// The store's currency: one card per offered currency, the current one marked; "حفظ" switches.

#include "core/json.h"
#include "features/store/admin_widgets.h"

#include <optional>

class CurrenciesScreen final : public admin::ChoicePage {
  Q_OBJECT
 public:
  explicit CurrenciesScreen(QWidget* parent = nullptr);

  void _load();
  QCoro::Task<> _save() override;

  std::optional<qint64> selectedId() const {
    return marked().isValid() ? std::optional<qint64>(marked().toLongLong()) : std::nullopt;
  }
  const Json& currencies() const;

 private:
  QWidget* _currencyCard(const Json& currency);
  QWidget* _meta(const QString& icon, const QString& text);
  // Takes the current currency of an accepted answer; false for an answer of another shape.
  bool takeCurrent(const Json& answer);

  Json m_current;
};
