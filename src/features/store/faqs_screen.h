#pragma once
// The online shop's frequently asked questions: a list searched on every keystroke, answers
// shown as plain text, the on/off switch, delete, and the dialog whose HTML answer has a live
// preview that loads and opens nothing.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class ContentPreview;
class LabeledField;
class QLineEdit;
class QPlainTextEdit;
class SwitchRow;
namespace kit { class ListPage; }

class FaqsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit FaqsScreen(QWidget* parent = nullptr);

  void _fetchFaqs();
  QCoro::Task<> _openForm(std::optional<Json> faq = std::nullopt);
  QCoro::Task<> _toggle(Json faq);
  QCoro::Task<> _deleteFaq(Json faq);
  // Card text of an answer: tags and "&nbsp;" become spaces, then the ends are trimmed.
  static QString _stripHtml(const QString& html);

  bool loading() const;
  const Json& rows() const;
  QLineEdit* searchField() const { return m_search; }
  kit::ListPage* page() const { return m_page; }

 private:
  QWidget* _faqCard(const Json& faq);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
};

class FaqForm final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit FaqForm(std::optional<Json> faq, QWidget* parent = nullptr);
  ContentPreview* preview() const { return m_preview; }
  QPlainTextEdit* answerField() const { return m_answer; }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;

 private:
  std::optional<Json> m_faq;
  LabeledField* m_question = nullptr;
  QPlainTextEdit* m_answer = nullptr;
  ContentPreview* m_preview = nullptr;
  SwitchRow* m_status = nullptr;
};
