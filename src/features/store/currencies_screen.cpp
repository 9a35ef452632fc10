#include "features/store/currencies_screen.h"

#include "core/collections.h"
#include "ui/bidi_text.h"
#include "ui/flow_layout.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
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
KESTROVA_REGISTER_SCREEN("currencies", [] { return new CurrenciesScreen; });

kit::ListConfig currenciesListConfig(std::function<bool(const Json&)> inspect) {
  kit::ListConfig config;
  config.path = collections::currencies();
  config.rows = kit::rowsAt({QStringLiteral("data"), QStringLiteral("currencies")});
  config.inspect = std::move(inspect);
  // A refused load changes nothing and says nothing; a failed or malformed one says so.
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Nothing;
  config.texts = {QStringLiteral("العملة"), QStringLiteral("لا توجد عملات"), QStringLiteral("فشل تحميل العملات"), {}};
  return config;
}
}  // namespace

CurrenciesScreen::CurrenciesScreen(QWidget* parent)
    : ChoicePage(currenciesListConfig([this](const Json& answer) { return takeCurrent(answer); }), parent) {
  page()->setCard([this](const Json& row, int) { return _currencyCard(row); }, 10);
  _load();
}

const Json& CurrenciesScreen::currencies() const { return page()->list()->rows(); }

void CurrenciesScreen::_load() { page()->reload(); }

namespace {
// The currency the store uses, as a currencies answer's `data` gives it: `current` by its
// `currency_id` or `id`, else by its `code` among the list.
std::optional<qint64> currentCurrencyId(const Json& data) {
  const Json& list = json::at(data, "currencies");
  const Json& current = json::at(data, "current");
  // Read as the cards' ids are: a `currency_id` of 12.5 names no currency, never currency 12.
  std::optional<qint64> id = kit::idOf(json::at(current, "currency_id"));
  if (!id) id = kit::idOf(json::at(current, "id"));
  if (!id && json::has(current, "code") && list.is_array()) {
    const QString code = json::text(json::at(current, "code"));
    for (const Json& c : list)
      if (json::text(json::at(c, "code")) == code) return kit::idOf(json::at(c, "id"));
  }
  return id;
}
}  // namespace

bool CurrenciesScreen::takeCurrent(const Json& answer) {
  const Json& data = json::at(answer, "data");
  const Json& list = json::at(data, "currencies");
  const Json& current = json::at(data, "current");
  if (!(list.is_null() || list.is_array()) || !(current.is_null() || current.is_object())) return false;
  m_current = current;
  const std::optional<qint64> serverId = currentCurrencyId(data);
  // Only an active currency's card takes a tap.
  QVariantList offered;
  if (list.is_array())
    for (const Json& c : list)
      if (const std::optional<qint64> id = kit::idOf(json::at(c, "id")); id && lenient::flag(json::at(c, "status"))) offered.append(*id);
  showCurrent(serverId ? QVariant(*serverId) : QVariant(), offered);
  // The page's own read: a choice it shows decided is shown by it already.
  const kit::OwnRead own(page());
  kit::sawRecord(collections::currencies(), &data);
  return true;
}

QWidget* CurrenciesScreen::_meta(const QString& icon, const QString& text) {
  // An English line: it runs left to right whatever its value ("Symbol: ر.س" keeps its order).
  auto* label = plainLabel(isolateText(text));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  return iconTextRow(icon, 14, Palette::muted, 4, label, 0);
}

QWidget* CurrenciesScreen::_currencyCard(const Json& currency) {
  const std::optional<qint64> id = kit::idOf(json::at(currency, "id"));
  const bool active = lenient::flag(json::at(currency, "status"));
  const bool selected = id && marked() == QVariant(*id);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  auto* name = plainLabel(json::text(json::at(currency, "name")));
  name->setFont(TextStyle::font(14.5, 800));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(name, 1);
  if (lenient::flag(json::at(currency, "is_default")))
    titleRow->addWidget(admin::chip(QStringLiteral("افتراضية"), QStringLiteral("star"), Palette::primary));
  if (!active) titleRow->addWidget(admin::chip(QStringLiteral("غير فعالة"), QStringLiteral("block"), Palette::danger));
  column->addLayout(titleRow);
  // The information lines wrap in a narrow window instead of running off the card.
  auto* metaRow = new FlowLayout(nullptr, 10);
  metaRow->addWidget(_meta(QStringLiteral("qr_code"), QStringLiteral("Code: ") + json::text(json::at(currency, "code"))));
  metaRow->addWidget(_meta(QStringLiteral("swap_horiz"), QStringLiteral("Rate: ") + json::text(json::at(currency, "rate"))));
  metaRow->addWidget(_meta(QStringLiteral("straighten"), QStringLiteral("Pos: ") + json::text(json::at(currency, "position"))));
  metaRow->addWidget(_meta(QStringLiteral("sell"), QStringLiteral("Symbol: ") + json::text(json::at(currency, "symbol"))));
  column->addLayout(metaRow);

  const QVariant key = id ? QVariant(*id) : QVariant();
  admin::ChoiceCard* card = choiceCard(active, key, selected, column);
  card->setObjectName(QStringLiteral("currencyCard"));
  connect(card, &admin::ChoiceCard::clicked, this, [this, id, key] {
    if (id) choose(key);
  });
  return card;
}

QCoro::Task<> CurrenciesScreen::_save() {
  // Only a currency the user picked goes; the mark a load put on the server's is no choice.
  if (choiceMissing()) co_return;
  const qint64 chosenId = chosen().toLongLong();
  Json body = Json::object();
  body["currency_id"] = chosenId;
  ApiRequest request = kit::request("POST", collections::currencies() + QStringLiteral("/switch"), body);
  kit::ActTexts texts;
  texts.done = QStringLiteral("تم تغيير العملة");
  texts.doneFromMessage = true;
  texts.refused = QStringLiteral("فشل تغيير العملة");
  texts.refusal = kit::Refusal::Fixed;
  texts.failed = QStringLiteral("خطأ أثناء تغيير العملة");
  // A refusal says only "فشل تغيير العملة", whatever the answer's `message`; a 4xx answer still
  // gives its reason, as every write's does.
  texts.reason = false;
  texts.failedText = [failed = texts.failed](const ApiError& error) {
    return kit::carriesReason(error) ? kit::serverReason(error.body).value_or(failed) : failed;
  };
  auto task = sendChoice(std::move(request), std::move(texts),
                         [chosenId](const Json* data) { return data && currentCurrencyId(*data) == chosenId; });
  co_await task;
}
