#include "features/store/languages_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("languages", [] { return new LanguagesScreen; });
}  // namespace

QString LanguagesScreen::codeOf(const Json& language) {
  if (json::has(language, "code")) return json::text(json::at(language, "code"));
  return json::text(json::at(language, "lang"));
}

QString LanguagesScreen::nameOf(const Json& language) {
  if (json::has(language, "name")) return json::text(json::at(language, "name"));
  if (json::has(language, "label")) return json::text(json::at(language, "label"));
  return codeOf(language);
}

LanguagesScreen::LanguagesScreen(QWidget* parent) : QWidget(parent) {
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("languageSearch"));
  m_search->setPlaceholderText(QStringLiteral("بحث عن لغة (اسم أو كود)"));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setMinimumHeight(40);
  const admin::ChoiceFrame f =
      admin::choiceFrame(this, QStringLiteral("اللغة"), QStringLiteral("لا توجد نتائج"), m_search);
  m_stack = f.stack;
  m_cards = f.cards;
  m_empty = f.empty;
  m_saveButton = f.save;
  connect(f.bar, &AppBar::refreshRequested, this, [this] { _load(); });
  connect(m_saveButton, &admin::SaveButton::clicked, this, [this] { _save(); });
  connect(m_search, &QLineEdit::textChanged, this, [this] { _applyFilter(); });
  render();
  _load();
}

QWidget* LanguagesScreen::_chip() {
  return admin::chip(QStringLiteral("الحالية"), QStringLiteral("check_circle"), Palette::success);
}

QWidget* LanguagesScreen::_langCard(const Json& language) {
  const QString code = codeOf(language);
  auto* card = new admin::ChoiceCard(true);
  card->setObjectName(QStringLiteral("languageCard"));
  auto* content = new QHBoxLayout;
  content->setSpacing(12);
  content->addWidget(new admin::RadioMark(m_chosenCode && *m_chosenCode == code), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  auto* name = plainLabel(nameOf(language));
  name->setFont(TextStyle::font(14.5, 800));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(name, 1);
  if (m_currentCode && *m_currentCode == code) titleRow->addWidget(_chip());
  column->addLayout(titleRow);
  auto* codeLine = plainLabel(QStringLiteral("Code: ") + code);
  codeLine->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  column->addWidget(codeLine);
  content->addLayout(column, 1);
  auto* holder = new QVBoxLayout(card);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(glassCard(content));
  connect(card, &admin::ChoiceCard::clicked, this, [this, code] {
    m_chosenCode = code;
    render();
  });
  return card;
}

void LanguagesScreen::render() {
  m_stack->setCurrentIndex(m_loading ? 0 : 1);
  m_saveButton->setBusy(m_saving);
  if (m_loading) return;
  admin::clearLayout(m_cards);
  for (const Json& language : m_shown) {
    if (!language.is_object()) continue;
    QWidget* c = _langCard(language);
    m_cards->addWidget(c);
    c->show();
  }
  m_empty->setVisible(m_shown.empty());
}

void LanguagesScreen::_applyFilter() {
  const QString query = m_search->text().trimmed().toLower();
  if (query.isEmpty()) {
    m_shown = m_all;
  } else {
    m_shown = Json::array();
    for (const Json& language : m_all) {
      if (!language.is_object()) continue;
      const QString code = codeOf(language).toLower();
      QString name = json::has(language, "name") ? json::text(json::at(language, "name"))
                                                 : json::text(json::at(language, "label"));
      if (code.contains(query) || name.toLower().contains(query)) m_shown.push_back(language);
    }
  }
  render();
}

QCoro::Task<> LanguagesScreen::_load() {
  QPointer<LanguagesScreen> self(this);
  m_loading = true;
  render();
  const ApiResult result = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/languages"));
  if (!self) co_return;
  const Json& body = result.ok() ? result.response().body : Json();
  const Json& data = json::at(body, "data");
  const Json& list = json::at(data, "languages");
  if (!result.ok() || !envelope::statusS1(body) || !(list.is_null() || list.is_array())) {
    showToast(this, QStringLiteral("فشل تحميل اللغات"), false);
  } else {
    m_all = list.is_array() ? list : Json::array();
    const QString current = json::text(json::at(data, "current")).trimmed();
    m_currentCode = current.isEmpty() ? std::nullopt : std::optional<QString>(current);
    m_chosenCode = m_currentCode;
    // The search text stays in the field, so the fresh list is filtered by it again.
    m_loading = false;
    _applyFilter();
    co_return;
  }
  m_loading = false;
  render();
}

QCoro::Task<> LanguagesScreen::_save() {
  if (!m_chosenCode || m_chosenCode->trimmed().isEmpty() || m_saving) co_return;
  QPointer<LanguagesScreen> self(this);
  m_saving = true;
  m_saveButton->setBusy(true);
  Json body = Json::object();
  body["lang"] = m_chosenCode->toStdString();
  const ApiResult result = co_await ApiClient::getClient()->post(QStringLiteral("/v1/store/languages"), body);
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء تحديث اللغة"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("تم تحديث اللغة")));
    co_await _load();
    if (!self) co_return;
  } else {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("فشل تحديث اللغة")), false);
  }
  m_saving = false;
  m_saveButton->setBusy(false);
}
