#include "features/finance/wallets_screens.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "features/finance/finance_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/kit/held_write.h"
#include "ui/kit/fields.h"
#include "ui/kit/proof_reads.h"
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
#include <algorithm>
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

namespace {
// A user's credits and debits move one balance: they are one target on the write road, whichever
// dialog sent them.
QString walletKey(qint64 userId) { return kit::recordKey(kWalletsPath, userId, QStringLiteral("balance")); }
bool isCredit(const Json& movement) { return json::at(movement, "type") == Json("credit"); }
}  // namespace

WalletAmountDialog::WalletAmountDialog(Direction direction, qint64 userId, const QString& userName, QWidget* parent)
    : QDialog(parent), m_direction(direction), m_userId(userId) {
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
  m_held = new kit::HeldWrite(this);
  connect(m_held, &kit::HeldWrite::told, this, [this](const kit::HeldWrite::Told& told) { heldDecided(told); });

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("إلغاء"));
  m_cancel->setObjectName(QStringLiteral("cancelButton"));
  m_cancel->setProperty("kind", "outlined");
  m_cancel->setMinimumHeight(38);
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    if (m_unknown) check();
    else discard();
  });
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
  // What leaving would drop: a request out (waited for), what the user typed, or what was sent
  // with no answer (asked about as any unanswered save is).
  m_guard = new LeaveGuard(this, kDiscardChangesText, [this] {
    if (m_finished) return Held::Nothing;
    if (m_sending) return Held::Saving;
    return m_edits->touched() || m_unknown ? Held::Work : Held::Nothing;
  });
  m_guard->setQuestion([this] { return m_unknown ? kLeaveUnknownText : kDiscardChangesText; });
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
  // Once the movement is done the dialog takes no more presses, while it closes too.
  m_action->setEnabled(!on && !m_finished);
  m_cancel->setEnabled(!on && !m_finished);
  m_amount->edit()->setReadOnly(on || m_unknown);
  m_reason->setReadOnly(on || m_unknown);
  const bool credit = m_direction == Direction::Credit;
  m_action->setIcon(on ? QIcon() : appIcon(credit ? QStringLiteral("add") : QStringLiteral("remove"), Qt::white));
  m_spinner->setVisible(on);
  if (on) m_spinner->move(12, (m_action->height() - m_spinner->height()) / 2);
  // A way out waiting on the request goes on.
  m_guard->notify();
}

void WalletAmountDialog::redrawUnknown() {
  const bool unknown = m_unknown;
  if (unknown) m_unknownNote->setText(kit::unknown::note());
  m_unknownNote->setVisible(unknown);
  m_cancel->setText(unknown ? kit::unknown::check() : QStringLiteral("إلغاء"));
  m_action->setText(unknown ? kit::unknown::sendAgain() : m_direction == Direction::Credit ? QStringLiteral("شحن") : QStringLiteral("خصم"));
  m_amount->edit()->setReadOnly(m_sending || unknown);
  m_reason->setReadOnly(m_sending || unknown);
  growToFit();
  m_guard->notify();
}

void WalletAmountDialog::growToFit() {
  QLayout* column = layout();
  if (!column) return;
  column->activate();
  const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
  if (needed > height()) resize(width(), needed);
}

void WalletAmountDialog::reject() {
  // Escape and the window's close: the leave check of every way out.
  leaveThen(this, [this] { discard(); });
}

void WalletAmountDialog::discard() {
  // Money may have moved (the user chose to leave a request out, or one whose answer never came):
  // the balances are read again whichever way the dialog closes.
  if (m_sending || m_unknown) Q_EMIT moved();
  m_unknown = false;  // the user let it go: nothing is held any more
  m_held->release();
  QDialog::reject();
}

void WalletAmountDialog::done(int result) {
  m_finished = true;
  m_closing = true;
  QDialog::done(result);
  m_closing = false;
}

void WalletAmountDialog::closeEvent(QCloseEvent* e) {
  // The window's close goes the way of Escape.
  if (!m_closing) {
    e->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(e);
}

QString WalletAmountDialog::movementsPath() const {
  return kWalletsPath + QLatin1Char('/') + QString::number(m_userId) + QStringLiteral("/transactions");
}

kit::Reread WalletAmountDialog::movement(double amount, const QString& reason) const {
  const bool credit = m_direction == Direction::Credit;
  const QString wanted = reason.trimmed();
  // A movement of this kind, amount and reason, absent from the movements read just before it went.
  // A movement has no name: its kind and amount name it. One of another kind or amount is not it;
  // one of them with another reason could be it as the server keeps the text.
  auto matches = [credit, amount, wanted = loose::text(wanted)](const Json& row) {
    const std::optional<double> moved = lenient::amountNumber(json::at(row, "amount"));
    if (isCredit(row) != credit || !moved || std::abs(*moved - amount) >= 0.0051) return kit::Seen::NotYet;
    return loose::text(json::text(json::at(row, "reason"))) == wanted ? kit::Seen::Landed : kit::Seen::Unread;
  };
  const QString path = movementsPath();
  const QString values = QStringLiteral("%1 %2 %3").arg(credit ? QStringLiteral("credit") : QStringLiteral("debit"),
                                                        numtext::money2(amount), wanted);
  kit::Reread reread = kit::Reread::createdJudged(path, values, matches);
  reread.as(kit::Change::Action)
      .target(walletKey(m_userId))
      // A history that only grows: its newest rows are all a movement needs (a list the server
      // gives whole is read whole), never every page.
      .searchedIn(kit::ListQuery{path, {}, {}})
      .describing((credit ? QStringLiteral("إيداع ") : QStringLiteral("سحب ")) + numtext::money2(amount));
  return reread;
}

QCoro::Task<> WalletAmountDialog::submit() {
  // One movement per press, and none once the dialog is done: a press queued behind the one that
  // moved the money finds it closing.
  if (m_sending || m_finished) co_return;
  // Notices go to the opener's window, which outlives this dialog.
  QWidget* context = parentWidget() ? parentWidget() : this;
  QPointer<WalletAmountDialog> self(this);
  const bool credit = m_direction == Direction::Credit;
  const bool resending = m_unknown && m_sent;
  std::optional<ApiRequest> request;
  if (resending) {
    // The held request goes again as it went; the road reads the movements and asks first.
    request = m_sent;
  } else {
    if (m_amount->isEmpty() || m_reason->text().trimmed().isEmpty()) {
      showToast(context, QStringLiteral("⚠️ أدخل المبلغ والسبب"), false);
      co_return;
    }
    if (!m_amount->validate()) co_return;  // the field says why; no money moves on a misread amount
    if (m_held->asksBeforeResend()) {
      // The earlier movement could not be confirmed: it may have moved the money already.
      auto asking = kit::askResend(this, m_held->resendQuestion());
      const bool again = co_await asking;
      if (!self || !again) co_return;
      m_held->resendAsked();
    }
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
  kit::Reread reread = movement(m_amount->value().value_or(0.0), m_reason->text());
  if (resending) reread.resend();
  m_key = reread.key(*request);
  m_sent = request;
  setSending(true);
  QCoro::Task<kit::ActResult> acting = kit::act(context, std::move(request), texts, std::move(reread));
  const kit::ActResult result = co_await acting;
  if (!self) co_return;
  // Done, or found among the movements (after no answer, or before sending it again): the balances
  // load again and the dialog closes. Otherwise it stays with what was typed (held as sent when the
  // outcome is unknown), and so it does when nothing was sent (the user said "إلغاء").
  const bool closing = result.landed || result;
  if (!(result.skipped && !result.landed)) m_unknown = result.unanswered && !result.landed;
  // A way out waiting on this request must not ask about a dialog that closes now.
  m_finished = closing;
  if (m_unknown) m_held->hold(m_key, *m_sent, kit::Change::Action);
  else m_held->release();
  setSending(false);
  redrawUnknown();
  if (closing) {
    Q_EMIT moved();
    accept();
  }
}

QCoro::Task<> WalletAmountDialog::check() {
  if (m_sending || m_finished || !m_unknown || !m_held->held()) co_return;
  QPointer<WalletAmountDialog> self(this);
  setSending(true);  // held while it looks
  m_checking = true;
  // This dialog's own movement: another held for the same wallet has a proof of its own.
  auto checking = m_held->check();
  co_await checking;  // what it found comes through `told`
  if (!self) co_return;
  m_checking = false;
  setSending(false);
  growToFit();
}

void WalletAmountDialog::heldDecided(const kit::HeldWrite::Told& told) {
  // A movement waiting on the held one hears from the road what the read found.
  if (m_finished || (m_sending && !m_checking)) return;
  switch (told.verdict) {
    case kit::HeldWrite::Verdict::Saved:
      m_unknown = false;
      m_finished = true;
      redrawUnknown();
      showToast(parentWidget() ? parentWidget() : this, told.notice, true);
      Q_EMIT moved();
      accept();
      break;
    case kit::HeldWrite::Verdict::NotStored:
    case kit::HeldWrite::Verdict::Unconfirmed:
      // The dialog is the user's again with what was typed; a movement that could not be confirmed
      // asks before it goes again.
      m_unknown = false;
      m_sent.reset();
      redrawUnknown();
      m_unknownNote->setText(told.note);
      m_unknownNote->show();
      growToFit();
      break;
    case kit::HeldWrite::Verdict::MayArrive:
      if (!m_unknown) break;
      m_unknownNote->setText(told.note);
      growToFit();
      break;
    case kit::HeldWrite::Verdict::CheckFailed: showToast(this, told.notice, false); break;
  }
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
  // A credit or debit shows on its wallet's card, not as a row of this list: the list follows the
  // wallets it shows marked, and reads again once one of them is settled (found among the
  // movements, by whatever read), so the balance is the server's.
  // The balances cannot show a movement: each load (the refresh the card's note speaks of among
  // them) has the memory read the movements of every wallet it marks.
  connect(m_page->list(), &kit::RemoteList::rowsReset, this, [this] {
    m_marked = markedWallets();
    for (qint64 id : std::as_const(m_marked)) kit::readTarget(walletKey(id));
  });
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this] {
    const QSet<qint64> now = markedWallets();
    const bool settled = std::any_of(m_marked.cbegin(), m_marked.cend(), [&now](qint64 id) { return !now.contains(id); });
    m_marked = now;
    if (settled) m_page->readAgainAfterWrite();
  });
  _fetchWallets();
}

bool UsersWalletsScreen::loading() const { return m_page->list()->loading(); }
const Json& UsersWalletsScreen::rows() const { return m_page->list()->rows(); }
void UsersWalletsScreen::_fetchWallets() { m_page->reload(); }

QSet<qint64> UsersWalletsScreen::markedWallets() const {
  QSet<qint64> marked;
  for (const Json& row : m_page->list()->rows())
    if (const std::optional<qint64> id = kit::idOf(json::at(json::at(row, "user"), "id")); id && kit::unknownAt(walletKey(*id)))
      marked.insert(*id);
  return marked;
}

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
    // A credit or debit of this user whose answer never came, until a read of the movements shows it.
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
    // Its buttons take no press while a credit or debit of this user is out.
    kit::holdWhileWriting(card, walletKey(id));
  }
  return card;
}

WalletAmountDialog* UsersWalletsScreen::_openAmountDialog(WalletAmountDialog::Direction direction, const Json& user) {
  const std::optional<qint64> id = kit::idOf(json::at(user, "id"));
  if (!id) return nullptr;
  auto* dialog = new WalletAmountDialog(direction, *id, json::textOr(json::at(user, "name"), QStringLiteral("---")), this);
  // The dialog that sent the credit and the mark it settles read the balances once between them.
  connect(dialog, &WalletAmountDialog::moved, m_page, &kit::ListPage::readAgainAfterWrite);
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
  // A credit or debit of this wallet whose answer never came, until a load shows it.
  if (auto* note = m_page->createNote()->findChild<kit::UnknownNote*>())
    note->label()->setText(QStringLiteral("لم يصل رد الخادم على عملية سابقة في هذه المحفظة؛ ربما تمت. يتم التحقق عند كل تحديث"));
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
