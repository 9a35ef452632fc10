#pragma once
// The store's language: a searchable list of the offered languages, the current one marked.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
namespace admin { class SaveButton; }

class LanguagesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit LanguagesScreen(QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _save();
  void _applyFilter();

  bool loading() const { return m_loading; }
  bool saving() const { return m_saving; }
  const std::optional<QString>& currentCode() const { return m_currentCode; }
  const std::optional<QString>& chosenCode() const { return m_chosenCode; }
  const Json& shown() const { return m_shown; }

  static QString codeOf(const Json& language);
  static QString nameOf(const Json& language);

 private:
  QWidget* _langCard(const Json& language);
  QWidget* _chip();
  void render();

  bool m_loading = true;
  bool m_saving = false;
  Json m_all = Json::array();
  Json m_shown = Json::array();
  std::optional<QString> m_currentCode;
  std::optional<QString> m_chosenCode;

  QStackedWidget* m_stack = nullptr;
  QLineEdit* m_search = nullptr;
  QVBoxLayout* m_cards = nullptr;
  QLabel* m_empty = nullptr;
  admin::SaveButton* m_saveButton = nullptr;
};
