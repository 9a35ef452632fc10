/*
 * Lists the store's languages as cards, narrows them by a local search and saves the one the user
 * picks. A load passes its answer to takeCurrent(), which checks its shape, stores the current
 * code and tells the base page which codes are on offer. _langCard() then draws each row from that
 * state, a tap goes to choose(), and _save() posts the choice. The code from codeOf() is the key
 * throughout, so cards, offered codes and the saved value must all use it.
 */
#include "features/store/languages_screen.h"

#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("languages", [] { return new LanguagesScreen; });

// The search looks in the code and the name (`name`, else `label`), in any case.
bool matches(const Json& language, const QString& term) {
  if (!language.is_object()) return false;
  const QString query = term.toLower();
  const QString name = json::has(language, "name") ? json::text(json::at(language, "name"))
                                                   : json::text(json::at(language, "label"));
  return LanguagesScreen::codeOf(language).toLower().contains(query) || name.toLower().contains(query);
}

const QString kLanguagesPath = QStringLiteral("/v1/store/languages");

kit::ListConfig languagesListConfig(std::function<bool(const Json&)> inspect) {
  kit::ListConfig config;
  config.path = kLanguagesPath;
  config.rows = kit::rowsAt({QStringLiteral("data"), QStringLiteral("languages")});
  config.inspect = std::move(inspect);
  // The search filters the rows already loaded through `matches`, so typing sends no request.
  config.search = kit::Search::Local;
  config.matches = matches;
  // A refused load is told like a failed one; the list stays.
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.refusal = kit::Refusal::Fixed;
  config.texts = {QStringLiteral("اللغة"), QStringLiteral("لا توجد نتائج"), QStringLiteral("فشل تحميل اللغات"),
                  QStringLiteral("فشل تحميل اللغات")};
  return config;
}
}  // namespace

QString LanguagesScreen::codeOf(const Json& language) {
  if (json::has(language, "code")) return json::text(json::at(language, "code"));
  return json::text(json::at(language, "lang"));
}

// A language with neither `name` nor `label` is titled by its code, so the card still has
// something to show.
QString LanguagesScreen::nameOf(const Json& language) {
  if (json::has(language, "name")) return json::text(json::at(language, "name"));
  if (json::has(language, "label")) return json::text(json::at(language, "label"));
  return codeOf(language);
}

// takeCurrent() writes m_currentCode, a member constructed after the base. The callback may
// therefore be stored here but must not run yet; _load() starts the load from the body, when the
// members exist.
LanguagesScreen::LanguagesScreen(QWidget* parent)
    : ChoicePage(languagesListConfig([this](const Json& answer) { return takeCurrent(answer); }), parent) {
  QLineEdit* search = page()->addSearch(QStringLiteral("بحث عن لغة (اسم أو كود)"));
  search->setObjectName(QStringLiteral("languageSearch"));
  search->setClearButtonEnabled(false);
  page()->setCard([this](const Json& row, int) { return _langCard(row); }, 10);
  _load();
}

const Json& LanguagesScreen::shown() const { return page()->list()->rows(); }

void LanguagesScreen::_load() { page()->reload(); }

namespace {
// The language the store uses, as a languages answer's `data` gives it.
QString currentLanguage(const Json& data) { return json::text(json::at(data, "current")).trimmed(); }
}  // namespace

bool LanguagesScreen::takeCurrent(const Json& answer) {
  const Json& data = json::at(answer, "data");
  const Json& list = json::at(data, "languages");
  // A missing or null list is accepted as an empty one; any other type is turned away before
  // m_currentCode is touched, so the earlier state stays.
  if (!(list.is_null() || list.is_array())) return false;
  const QString current = currentLanguage(data);
  // currentLanguage() trims, so a blank value counts as no current language and no card gets the
  // chip.
  m_currentCode = current.isEmpty() ? std::nullopt : std::optional<QString>(current);
  QVariantList offered;
  // Entries that are not objects are skipped here as in _langCard(), so no code is offered without
  // a card.
  if (list.is_array())
    for (const Json& language : list)
      if (language.is_object()) offered.append(codeOf(language));
  showCurrent(m_currentCode ? QVariant(*m_currentCode) : QVariant(), offered);
  // The page's own read: a choice it shows decided is shown by it already.
  const kit::OwnRead own(page());
  kit::sawRecord(kLanguagesPath, &data);
  return true;
}

QWidget* LanguagesScreen::_chip() {
  return admin::chip(QStringLiteral("الحالية"), QStringLiteral("check_circle"), Palette::success);
}

// Gives no card for a row that is not an object.
QWidget* LanguagesScreen::_langCard(const Json& language) {
  if (!language.is_object()) return nullptr;
  const QString code = codeOf(language);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  auto* name = plainLabel(nameOf(language));
  name->setFont(TextStyle::font(14.5, 800));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(name, 1);
  // The chip follows the server's language, while the card's selected state below follows
  // marked(). With "ar" in use and "en" picked, the two can sit on different cards.
  if (m_currentCode && *m_currentCode == code) titleRow->addWidget(_chip());
  column->addLayout(titleRow);
  auto* codeLine = plainLabel(QStringLiteral("Code: ") + code);
  codeLine->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  column->addWidget(codeLine);

  admin::ChoiceCard* card = choiceCard(true, code, marked() == QVariant(code), column);
  card->setObjectName(QStringLiteral("languageCard"));
  connect(card, &admin::ChoiceCard::clicked, this, [this, code] { choose(code); });
  return card;
}

QCoro::Task<> LanguagesScreen::_save() {
  // Only a language the user picked goes; the mark a load put on the server's is no choice.
  const QString code = chosen().toString();
  if (choiceMissing()) co_return;
  Json body = Json::object();
  // The request names the language `lang`, while the answer reports it as `current`.
  body["lang"] = code.toStdString();
  ApiRequest request = kit::request("POST", kLanguagesPath, body);
  kit::ActTexts texts;
  texts.done = QStringLiteral("تم تحديث اللغة");
  texts.doneFromMessage = true;
  texts.refused = QStringLiteral("فشل تحديث اللغة");
  texts.failed = QStringLiteral("خطأ أثناء تحديث اللغة");
  // The check tells whether given data already shows the wanted language: after picking "en", data
  // whose `current` is "en" passes, while "ar" or no data at all does not.
  auto task = sendChoice(std::move(request), std::move(texts), [code](const Json* data) { return data && currentLanguage(*data) == code; });
  co_await task;
}
