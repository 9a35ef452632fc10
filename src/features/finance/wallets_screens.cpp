#include "features/finance/wallets_screens.h"

#include "features/finance/finance_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/leave_guard.h"
#include "ui/page_parts.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
KESTROVA_REGISTER_SCREEN("wallet", [] { return new UsersWalletsScreen; });
const QString kWalletsPath = QStringLiteral("/v1/store/wallets");

QLabel* iconBadge(const QString& icon, const QColor& color) {
  auto* square = new QLabel;
  square->setFixedSize(42, 42);
  square->setAlignment(Qt::AlignCenter);
  square->setPixmap(appIconPixmap(icon, 22, color));
  square->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(Palette::css(Palette::tint(color, 0.12))));
  return square;
}

QPushButton* coloredButton(const QString& text, const QString& icon, const QColor& color) {
  auto* b = new QPushButton(appIcon(icon, Qt::white), text);
  b->setObjectName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(38);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                  " font-weight: 800; padding: 0 14px; }"
                                  "QPushButton:disabled { background: %2; }")
                       .arg(Palette::css(color), Palette::css(Palette::tint(color, 0.45))));
  return b;
}

QLineEdit* dialogInput(const QString& hint) {
  auto* edit = new QLineEdit;
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(40);
  edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 4px 10px; }")
                          .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  return edit;
}
}  // namespace

// ----- amount dialog ------------------------------------------------------------------------------

WalletAmountDialog::WalletAmountDialog(Direction direction, qint64 userId, const QString& userName, QWidget* parent,
                                       kit::ListPage* page)
    : QDialog(parent), m_direction(direction), m_userId(userId), m_page(page) {
  const bool credit = direction == Direction::Credit;
  setObjectName(QStringLiteral("walletAmountDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setLayoutDirection(Qt::RightToLeft);
  setWindowTitle(credit ? QStringLiteral("شحن رصيد") : QStringLiteral("خصم رصيد"));
  setMinimumWidth(360);
  QVBoxLayout* column = dialogFrame(this, windowTitle(), 10);
  column->addWidget(_infoRow(userName));

  m_amount = new NumberField(QStringLiteral("المبلغ"), LabeledField::Fill::Page);
  m_amount->edit()->setObjectName(QStringLiteral("المبلغ"));
  m_amount->edit()->setPlaceholderText(QStringLiteral("مثال: 15000"));
  column->addWidget(m_amount);
  m_reason = dialogInput(QStringLiteral("اكتب سبب العملية"));
  m_reason->setObjectName(QStringLiteral("السبب"));
  column->addWidget(captionedBox(QStringLiteral("السبب"), m_reason, 10));
  m_unknownNote = plainLabel(kit::unknown::note());
  m_unknownNote->setObjectName(QStringLiteral("unknownOutcomeNote"));
  m_unknownNote->setWordWrap(true);
  m_unknownNote->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(Palette::css(Palette::warning)));
  m_unknownNote->hide();
  column->addWidget(m_unknownNote);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("إلغاء"));
  m_cancel->setObjectName(QStringLiteral("cancelButton"));
  m_cancel->setProperty("kind", "outlined");
  m_cancel->setMinimumHeight(38);
  // Cancel, or "تحقق" while the outcome is unknown: either way reject() closes and, for the latter,
  // the balances load again.
  connect(m_cancel, &QPushButton::clicked, this, &WalletAmountDialog::discard);
  actions->addWidget(m_cancel);
  m_action = credit ? coloredButton(QStringLiteral("شحن"), QStringLiteral("add"), Palette::success)
                    : coloredButton(QStringLiteral("خصم"), QStringLiteral("remove"), Palette::danger);
  m_action->setObjectName(QStringLiteral("actionButton"));
  m_spinner = new Spinner(m_action, 16, 2, Qt::white);
  m_spinner->hide();
  connect(m_action, &QPushButton::clicked, this, [this] { submit(); });
  actions->addWidget(m_action);
  column->addLayout(actions);

  m_edits = new UserEdits(this);
  m_edits->scan();
  // Typed work is what the user typed and has not sent; a held request is settled by "تحقق".
  new LeaveGuard(this, kDiscardChangesText, [this] {
    if (m_sending) return Held::Saving;
    return m_edits->touched() && !m_unknown ? Held::Work : Held::Nothing;
  });
}

QLineEdit* WalletAmountDialog::amountInput() const { return m_amount->edit(); }

QWidget* WalletAmountDialog::_infoRow(const QString& name) {
  // The caption and the name go together as the row's text.
  auto* text = new QWidget;
  auto* pair = new QHBoxLayout(text);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(6);
  auto* caption = plainLabel(QStringLiteral("المستخدم:"));
  caption->setFont(TextStyle::font(13, 700));
  pair->addWidget(caption);
  auto* who = plainLabel(name);
  who->setObjectName(QStringLiteral("userName"));
  who->setWordWrap(true);
  pair->addWidget(who, 1);
  return iconTextRow(QStringLiteral("person"), 18, Palette::muted, 6, text);
}

void WalletAmountDialog::setSending(bool on) {
  m_sending = on;
  m_action->setEnabled(!on);
  m_cancel->setEnabled(!on);
  m_amount->edit()->setReadOnly(on || m_unknown);
  m_reason->setReadOnly(on || m_unknown);
  const bool credit = m_direction == Direction::Credit;
  m_action->setIcon(on ? QIcon() : appIcon(credit ? QStringLiteral("add") : QStringLiteral("remove"), Qt::white));
  m_spinner->setVisible(on);
  if (on) m_spinner->move(12, (m_action->height() - m_spinner->height()) / 2);
}

void WalletAmountDialog::redrawUnknown() {
  const bool unknown = m_unknown;
  m_unknownNote->setVisible(unknown);
  m_cancel->setText(unknown ? kit::unknown::check() : QStringLiteral("إلغاء"));
  m_action->setText(unknown ? kit::unknown::sendAgain() : m_direction == Direction::Credit ? QStringLiteral("شحن") : QStringLiteral("خصم"));
  m_amount->edit()->setReadOnly(m_sending || unknown);
  m_reason->setReadOnly(m_sending || unknown);
}

void WalletAmountDialog::reject() {
  if (m_sending) return;  // the outcome of a request under way must reach the user
  leaveThen(this, [this] { discard(); });
}

void WalletAmountDialog::discard() {
  if (m_sending) return;
  // Money may have moved: the balances are read again whichever way the dialog closes.
  if (m_unknown) Q_EMIT moved();
  QDialog::reject();
}

void WalletAmountDialog::done(int result) {
  m_closing = true;
  QDialog::done(result);
  m_closing = false;
}

void WalletAmountDialog::closeEvent(QCloseEvent* e) {
  // The close button goes the way of Escape: it waits for nothing and asks before typed work.
  if (!m_closing && (m_sending || leaveAsking(this) || heldUnder(this) == Held::Work)) {
    e->ignore();
    if (!m_sending) reject();
    return;
  }
  QDialog::closeEvent(e);
}

namespace {
// The balance wallet rows give for `userId` (a number, numeric text or an amount object); none
// when the user is not listed.
std::optional<double> listedBalance(const Json& rows, qint64 userId) {
  for (const Json& row : rows) {
    if (kit::idOf(json::at(json::at(row, "user"), "id")) != userId) continue;
    return lenient::amountNumber(json::at(row, "balance"));
  }
  return std::nullopt;
}

// A user's balance as the write road remembers a credit or debit whose answer never came.
QString walletKey(qint64 userId) { return kit::recordKey(kWalletsPath, userId, QStringLiteral("balance")); }
}  // namespace

kit::Reread WalletAmountDialog::moneyMoved(double amount) const {
  // A user's credits and debits move one balance: they are one target, whichever dialog sent them.
  QPointer<kit::ListPage> page = m_page;
  const std::optional<double> before = page ? listedBalance(page->list()->allRows(), m_userId) : std::nullopt;
  const double expected = before.value_or(0.0) + (m_direction == Direction::Credit ? amount : -amount);
  const qint64 user = m_userId;
  kit::Reread reread = kit::Reread::inRows(kit::Change::Action, kWalletsPath, walletKey(user), [user, before, expected](const Json& rows) {
    const std::optional<double> now = listedBalance(rows, user);
    if (!before || !now) return kit::Seen::Unread;
    return std::abs(*now - expected) < 0.005 ? kit::Seen::Landed : kit::Seen::NotYet;
  });
  reread.shownByReloading(page);
  return reread;
}

QCoro::Task<> WalletAmountDialog::submit() {
  if (m_sending) co_return;
  // Notices go to the opener's window, which outlives this dialog.
  QWidget* context = parentWidget() ? parentWidget() : this;
  QPointer<WalletAmountDialog> self(this);
  const bool credit = m_direction == Direction::Credit;
  std::optional<ApiRequest> request;
  if (m_unknown && m_sent) {
    // The held request goes again as it went; the road reads the balances and asks first.
    request = m_sent;
  } else {
    if (m_amount->isEmpty() || m_reason->text().trimmed().isEmpty()) {
      showToast(context, QStringLiteral("⚠️ أدخل المبلغ والسبب"), false);
      co_return;
    }
    if (!m_amount->validate()) co_return;  // the field says why; no money moves on a misread amount
    Json body = Json::object();
    body["amount"] = m_amount->normalized().toStdString();
    body["reason"] = m_reason->text().toStdString();
    const QString path = kWalletsPath + QLatin1Char('/') + QString::number(m_userId) +
                         (credit ? QStringLiteral("/credit") : QStringLiteral("/debit"));
    request = kit::request("POST", path, body);
  }
  kit::ActTexts texts{credit ? QStringLiteral("✔ تم شحن رصيد المستخدم") : QStringLiteral("✔ تم خصم رصيد المستخدم"),
                      QStringLiteral("⚠️ فشل العملية"), QStringLiteral("⚠️ فشل العملية")};
  // An explicit `"status": false` is a refusal: no money moved, and the user must know it.
  texts.success = kit::Success::NotFalse;
  m_sent = request;
  setSending(true);
  kit::Reread reread = moneyMoved(m_amount->value().value_or(0.0));
  QCoro::Task<kit::ActResult> acting = kit::act(context, std::move(request), texts, std::move(reread));
  const kit::ActResult result = co_await acting;
  if (!self) co_return;
  setSending(false);
  // Sent nothing: the user kept it ("إلغاء"), or the balances already show it moved.
  if (result.skipped && !result.landed) co_return;
  m_unknown = result.unanswered && !result.landed;
  redrawUnknown();
  // Found by the road's read (after no answer, or before sending again): the balances on screen
  // show it already.
  if (result.landed) {
    accept();
    co_return;
  }
  if (!result) co_return;  // the dialog stays open with what was typed (held as sent when unknown)
  Q_EMIT moved();
  accept();
}

// ----- wallets ------------------------------------------------------------------------------------

UsersWalletsScreen::UsersWalletsScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = kWalletsPath;
  // The search text goes as typed, also when empty.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_search->text()}}; };
  config.success = kit::Success::NotFalse;
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.texts = {QStringLiteral("إدارة محافظ المستخدمين"), QStringLiteral("لا توجد محافظ حالياً"),
                  QStringLiteral("⚠️ فشل تحميل المحافظ"), QStringLiteral("⚠️ فشل تحميل المحافظ")};
  config.refusal = kit::Refusal::Message;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_search = new QLineEdit;
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);

  m_search->setObjectName(QStringLiteral("searchInput"));
  m_search->setPlaceholderText(QStringLiteral("بحث باسم المستخدم..."));
  m_search->setMinimumHeight(42);
  m_search->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 12px; padding: 4px 10px; }")
                              .arg(Palette::css(Palette::border)));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  QAction* clear = m_search->addAction(appIcon(QStringLiteral("close"), Palette::muted), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("clearSearch"));
  clear->setToolTip(QStringLiteral("مسح"));
  clear->setText(QStringLiteral("مسح"));
  clear->setVisible(false);
  connect(clear, &QAction::triggered, this, [this] { m_search->clear(); });
  connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    _fetchWallets();
  });
  m_page->addBar(m_search);
  m_page->setCard([this](const Json& row, int) { return _walletCard(row); });
  _fetchWallets();
}

bool UsersWalletsScreen::loading() const { return m_page->list()->loading(); }
const Json& UsersWalletsScreen::rows() const { return m_page->list()->rows(); }
void UsersWalletsScreen::_fetchWallets() { m_page->reload(); }

QWidget* UsersWalletsScreen::_walletCard(const Json& row) {
  const Json& user = json::at(row, "user");
  const std::optional<qint64> userId = kit::idOf(json::at(user, "id"));
  const QString name = json::textOr(json::at(user, "name"), QStringLiteral("---"));

  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(iconBadge(QStringLiteral("account_balance_wallet"), Palette::primary));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* nameLabel = plainLabel(name);
  nameLabel->setObjectName(QStringLiteral("cardName"));
  nameLabel->setFont(TextStyle::font(14.5, 800));
  nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(nameLabel);
  auto* hint = plainLabel(QStringLiteral("اضغط لعرض الحركات"));
  hint->setFont(TextStyle::font(12, 500));
  hint->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(hint);
  top->addLayout(texts, 1);
  const Json& balance = json::at(row, "balance");
  QLabel* balancePill = finance::pill((balance.is_null() ? QStringLiteral("0") : json::text(balance)) + QStringLiteral(" د.ع"),
                                      Palette::success);
  balancePill->setObjectName(QStringLiteral("balancePill"));
  top->addWidget(balancePill);
  column->addLayout(top);
  column->addWidget(dividerLine());

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  QPushButton* credit = coloredButton(QStringLiteral("شحن"), QStringLiteral("add"), Palette::success);
  QPushButton* debit = coloredButton(QStringLiteral("خصم"), QStringLiteral("remove"), Palette::danger);
  buttons->addWidget(credit, 1);
  buttons->addWidget(debit, 1);
  column->addLayout(buttons);
  if (userId) {
    // A credit or debit of this user whose answer never came, until a load shows it.
    auto* note = new kit::UnknownNote;
    note->follow({walletKey(*userId)});
    column->addWidget(note);
  }
  QFrame* card = glassCard(column, std::nullopt, QMargins(14, 12, 14, 12), 14);
  if (userId) {
    const Json owner = user;
    connect(credit, &QPushButton::clicked, this, [this, owner] { _openAmountDialog(WalletAmountDialog::Direction::Credit, owner); });
    connect(debit, &QPushButton::clicked, this, [this, owner] { _openAmountDialog(WalletAmountDialog::Direction::Debit, owner); });
    const qint64 id = *userId;
    finance::onClick(card, [this, id, name] {
      if (Navigator* nav = Navigator::of(this)) nav->pushPage(new UserTransactionsScreen(id, name));
    });
  }
  return card;
}

WalletAmountDialog* UsersWalletsScreen::_openAmountDialog(WalletAmountDialog::Direction direction, const Json& user) {
  const std::optional<qint64> id = kit::idOf(json::at(user, "id"));
  if (!id) return nullptr;
  auto* dialog = new WalletAmountDialog(direction, *id, json::textOr(json::at(user, "name"), QStringLiteral("---")), this, m_page);
  connect(dialog, &WalletAmountDialog::moved, this, &UsersWalletsScreen::_fetchWallets);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  return dialog;
}

// ----- transactions -------------------------------------------------------------------------------

UserTransactionsScreen::UserTransactionsScreen(qint64 id, const QString& name, QWidget* parent)
    : QWidget(parent), m_id(id) {
  kit::ListConfig config;
  config.path = kWalletsPath + QLatin1Char('/') + QString::number(id) + QStringLiteral("/transactions");
  config.success = kit::Success::NotFalse;
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.texts = {QStringLiteral("حركات ") + name, QStringLiteral("لا توجد معاملات"), QStringLiteral("⚠️ فشل تحميل الحركات"),
                  QStringLiteral("⚠️ فشل تحميل الحركات")};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  // A figure of the answer: hidden while a load replaces the rows and when it failed, so no count
  // stands over the failure panel.
  m_page->addFigures(_header());
  m_page->setBarsHiddenWhileLoading(true);
  m_page->setCard([this](const Json& row, int) { return _transactionCard(row); }, 10);
  connect(m_page->list(), &kit::RemoteList::rowsReset, this, &UserTransactionsScreen::updateHeader);
  connect(m_page->list(), &kit::RemoteList::stateChanged, this, &UserTransactionsScreen::updateHeader);
  _fetchTransactions();
}

bool UserTransactionsScreen::loading() const { return m_page->list()->loading(); }
const Json& UserTransactionsScreen::rows() const { return m_page->list()->rows(); }
void UserTransactionsScreen::_fetchTransactions() { m_page->reload(); }

QWidget* UserTransactionsScreen::_header() {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(iconBadge(QStringLiteral("receipt_long"), Palette::primary));
  m_count = plainLabel();
  m_count->setObjectName(QStringLiteral("transactionCount"));
  m_count->setFont(TextStyle::font(14, 800));
  row->addWidget(m_count, 1);
  m_logPill = finance::pill(QStringLiteral("سجل"), Palette::information);
  m_logPill->setObjectName(QStringLiteral("logPill"));
  row->addWidget(m_logPill);
  updateHeader();
  return glassCard(row, std::nullopt, QMargins(12, 10, 12, 10), 14);
}

void UserTransactionsScreen::updateHeader() {
  if (!m_count) return;
  const int n = m_page->list()->count();
  m_count->setText(QStringLiteral("عدد الحركات: ") + QString::number(n));
  m_logPill->setVisible(n > 0);
}

QWidget* UserTransactionsScreen::_transactionCard(const Json& row) {
  const bool credit = json::at(row, "type") == Json("credit");
  const QColor color = credit ? Palette::success : Palette::danger;
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  line->addWidget(iconBadge(credit ? QStringLiteral("trending_down") : QStringLiteral("trending_up"), color));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString reason = json::text(json::at(row, "reason"));
  auto* reasonLabel = plainLabel(reason.isEmpty() ? QStringLiteral("—") : reason);
  reasonLabel->setObjectName(QStringLiteral("cardName"));
  reasonLabel->setFont(TextStyle::font(14, 800));
  reasonLabel->setWordWrap(true);
  texts->addWidget(reasonLabel);
  auto* when = plainLabel(json::text(json::at(row, "created_at")));
  // Laid out left to right so a date-time keeps its order, and held at the start under the reason.
  when->setLayoutDirection(Qt::LeftToRight);
  when->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  when->setFont(TextStyle::font(12, 500));
  when->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(when);
  line->addLayout(texts, 1);
  line->addWidget(finance::pill(credit ? QStringLiteral("شحن") : QStringLiteral("خصم"), color));
  auto* amount = plainLabel((credit ? QStringLiteral("+") : QStringLiteral("-")) + json::text(json::at(row, "amount")));
  amount->setLayoutDirection(Qt::LeftToRight);  // the sign stays before the number
  amount->setObjectName(QStringLiteral("movementAmount"));
  amount->setFont(TextStyle::font(15, 800));
  amount->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(color)));
  line->addWidget(amount);
  return glassCard(line, std::nullopt, QMargins(12, 10, 12, 10), 14);
}
