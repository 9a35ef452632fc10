#pragma once
// The store's language: a searchable list of the offered languages, the current one marked.

#include "core/json.h"
#include "features/store/admin_widgets.h"

#include <optional>

class LanguagesScreen final : public admin::ChoicePage {
  Q_OBJECT
 public:
  explicit LanguagesScreen(QWidget* parent = nullptr);

  void _load();
  QCoro::Task<> _save() override;

  const std::optional<QString>& currentCode() const { return m_currentCode; }
  // The languages the search lets through.
  const Json& shown() const;

  static QString codeOf(const Json& language);
  static QString nameOf(const Json& language);

 private:
  QWidget* _langCard(const Json& language);
  QWidget* _chip();
  // Takes the current code of an accepted answer; false for an answer of another shape.
  bool takeCurrent(const Json& answer);

  std::optional<QString> m_currentCode;
};
