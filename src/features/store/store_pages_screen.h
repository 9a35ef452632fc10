#pragma once
// The online shop's content pages: list with search, the on/off switch, delete, and the
// bottom-sheet form whose HTML content shows in a live preview that loads and opens nothing.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class ContentPreview;
class LabeledField;
class QPlainTextEdit;
class SubmitSearch;
class SwitchRow;
namespace kit { class ListPage; }

class StorePagesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StorePagesScreen(QWidget* parent = nullptr);

  void _fetchPages();
  QCoro::Task<> _openForm(std::optional<Json> page = std::nullopt);
  QCoro::Task<> _toggleActive(Json page);
  QCoro::Task<> _deletePage(Json page);
  static bool _isActiveValue(const Json& value);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  SubmitSearch* search() const { return m_search; }

 private:
  QWidget* _pageCard(const Json& page);

  kit::ListPage* m_page = nullptr;
  SubmitSearch* m_search = nullptr;
};

class StorePageForm final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit StorePageForm(std::optional<Json> page, QWidget* parent = nullptr);
  // The slug a title gives: trimmed, each space a dash, lower case.
  static QString slugFrom(const QString& title);
  ContentPreview* preview() const { return m_preview; }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  std::optional<Json> m_page;
  LabeledField* m_title = nullptr;
  LabeledField* m_slug = nullptr;
  QPlainTextEdit* m_content = nullptr;
  ContentPreview* m_preview = nullptr;
  SwitchRow* m_active = nullptr;
  SwitchRow* m_inProduct = nullptr;
  bool m_slugFollows = true;  // the slug was filled from the title, not typed
};
