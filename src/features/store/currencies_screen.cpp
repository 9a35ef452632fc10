#include "features/store/currencies_screen.h"

#include "core/api_client.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("currencies", [] { return new CurrenciesScreen; });
}  // namespace

CurrenciesScreen::CurrenciesScreen(QWidget* parent) : QWidget(parent) {
  const admin::ChoiceFrame f = admin::choiceFrame(this, QStringLiteral("العملة"), QStringLiteral("لا توجد عملات"));
  m_stack = f.stack;
  m_cards = f.cards;
  m_empty = f.empty;
  m_saveButton = f.save;
  connect(f.bar, &AppBar::refreshRequested, this, [this] { _load(); });
  connect(m_saveButton, &admin::SaveButton::clicked, this, [this] { _save(); });
  render();
  _load();
}

QWidget* CurrenciesScreen::_meta(const QString& icon, const QString& text) {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 14, Palette::muted));
  row->addWidget(mark);
  auto* label = plainLabel(text);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  row->addWidget(label);
  return line;
}

QWidget* CurrenciesScreen::_currencyCard(const Json& currency) {
  const std::optional<qint64> id = admin::idOf(currency);
  const bool active = admin::isTrueOrOne(json::at(currency, "status"));
  const bool selected = id && m_selectedId && *id == *m_selectedId;

  auto* card = new admin::ChoiceCard(active);
  card->setObjectName(QStringLiteral("currencyCard"));
  auto* content = new QHBoxLayout;
  content->setSpacing(12);
  content->addWidget(new admin::RadioMark(selected), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  auto* name = plainLabel(json::text(json::at(currency, "name")));
  name->setFont(TextStyle::font(14.5, 800));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(name, 1);
  if (admin::isTrueOrOne(json::at(currency, "is_default")))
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
  content->addLayout(column, 1);

  auto* holder = new QVBoxLayout(card);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(glassCard(content));
  connect(card, &admin::ChoiceCard::clicked, this, [this, id] {
    if (!id) return;
    m_selectedId = id;
    render();
  });
  return card;
}

void CurrenciesScreen::render() {
  m_stack->setCurrentIndex(m_loading ? 0 : 1);
  m_saveButton->setBusy(m_saving);
  if (m_loading) return;
  admin::clearLayout(m_cards);
  for (const Json& currency : m_currencies) {
    QWidget* c = _currencyCard(currency);
    m_cards->addWidget(c);
    c->show();
  }
  m_empty->setVisible(m_currencies.empty());
}

QCoro::Task<> CurrenciesScreen::_load() {
  QPointer<CurrenciesScreen> self(this);
  m_loading = true;
  render();
  const ApiResult result = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/currencies"));
  if (!self) co_return;
  const Json& body = result.ok() ? result.response().body : Json();
  const Json& data = json::at(body, "data");
  const Json& list = json::at(data, "currencies");
  const Json& current = json::at(data, "current");
  const bool shaped = (list.is_null() || list.is_array()) && (current.is_null() || current.is_object());
  if (!result.ok() || (envelope::statusS1(body) && !shaped)) {
    showToast(this, QStringLiteral("فشل تحميل العملات"), false);
  } else if (envelope::statusS1(body)) {
    m_currencies = list.is_array() ? list : Json::array();
    m_current = current;
    m_selectedId = lenient::n2(json::at(current, "currency_id"));
    if (!m_selectedId) m_selectedId = lenient::n2(json::at(current, "id"));
    if (!m_selectedId && json::has(current, "code")) {
      const QString code = json::text(json::at(current, "code"));
      for (const Json& c : m_currencies) {
        if (json::text(json::at(c, "code")) == code) {
          m_selectedId = admin::idOf(c);
          break;
        }
      }
    }
  }
  m_loading = false;
  render();
}

QCoro::Task<> CurrenciesScreen::_save() {
  if (!m_selectedId || m_saving) co_return;
  QPointer<CurrenciesScreen> self(this);
  m_saving = true;
  m_saveButton->setBusy(true);
  Json body = Json::object();
  body["currency_id"] = *m_selectedId;
  const ApiResult result = co_await ApiClient::getClient()->post(QStringLiteral("/v1/store/currencies/switch"), body);
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء تغيير العملة"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("تم تغيير العملة")));
    co_await _load();
    if (!self) co_return;
  } else {
    showToast(this, QStringLiteral("فشل تغيير العملة"), false);
  }
  m_saving = false;
  m_saveButton->setBusy(false);
}
