#pragma once
// The store's currency: one card per offered currency, the current one marked; "حفظ" switches.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
namespace admin { class SaveButton; }

class CurrenciesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CurrenciesScreen(QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _save();

  bool loading() const { return m_loading; }
  bool saving() const { return m_saving; }
  std::optional<qint64> selectedId() const { return m_selectedId; }
  const Json& currencies() const { return m_currencies; }

 private:
  QWidget* _currencyCard(const Json& currency);
  QWidget* _meta(const QString& icon, const QString& text);
  void render();

  bool m_loading = true;
  bool m_saving = false;
  Json m_currencies = Json::array();
  Json m_current;
  std::optional<qint64> m_selectedId;

  QStackedWidget* m_stack = nullptr;
  QVBoxLayout* m_cards = nullptr;
  QLabel* m_empty = nullptr;
  admin::SaveButton* m_saveButton = nullptr;
};
