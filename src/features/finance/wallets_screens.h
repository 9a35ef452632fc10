#pragma once
// Users' wallets: the balances with a search by user name, a credit ("شحن") or debit ("خصم")
// through an amount dialog, and one wallet's movements. The balances and movements are the
// server's; a credit or debit is one request and the new balance shows after the list reloads.

#include "core/json.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class NumberField;
class QLineEdit;
class QPushButton;
class UserEdits;
class QLabel;
namespace kit { class ListPage; }

// The amount dialog of a credit or a debit. While its request is out it cannot be closed (its
// buttons are disabled and Escape or the close button are ignored), so its outcome is always
// shown and a second press cannot move money twice. One whose answer never came stays as sent,
// and the balances are read again (`page`): the user's balance moved by the amount is the money
// moved. "تحقق" closes it so the balances load again; "إرسال مرة أخرى" reads them first and asks
// when the money has not moved. Escape and the close button ask before a typed amount or reason is
// dropped; "إلغاء" drops it.
class WalletAmountDialog final : public QDialog {
  Q_OBJECT
 public:
  enum class Direction { Credit, Debit };
  WalletAmountDialog(Direction direction, qint64 userId, const QString& userName, QWidget* parent,
                     kit::ListPage* page = nullptr);

  QLineEdit* amountInput() const;
  NumberField* amountField() const { return m_amount; }
  QLineEdit* reasonInput() const { return m_reason; }
  QPushButton* actionButton() const { return m_action; }
  QPushButton* cancelButton() const { return m_cancel; }
  bool sending() const { return m_sending; }
  // A credit or debit went unanswered: the dialog holds it as sent.
  bool outcomeUnknown() const { return m_unknown; }
  QCoro::Task<> submit();

  // Escape: asks first when the user typed something (see discard()).
  void reject() override;
  // Closes without asking: "إلغاء", or "تحقق" while the outcome is unknown.
  void discard();
  void done(int result) override;

 Q_SIGNALS:
  void moved();  // the request was done: the list reloads

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* _infoRow(const QString& name);
  void setSending(bool on);
  void redrawUnknown();
  // How the road reads whether the money moved: the balances again, the user's against the one
  // shown when it was sent.
  kit::Reread moneyMoved(double amount) const;

  Direction m_direction;
  qint64 m_userId;
  NumberField* m_amount = nullptr;
  QLineEdit* m_reason = nullptr;
  QPushButton* m_action = nullptr;
  QPushButton* m_cancel = nullptr;
  QWidget* m_spinner = nullptr;
  QLabel* m_unknownNote = nullptr;
  bool m_sending = false;
  bool m_closing = false;  // done() under way: its close event is no way out to check
  UserEdits* m_edits = nullptr;
  QPointer<kit::ListPage> m_page;
  bool m_unknown = false;
  std::optional<ApiRequest> m_sent;  // the request whose outcome is unknown
};

class UsersWalletsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit UsersWalletsScreen(QWidget* parent = nullptr);

  void _fetchWallets();
  WalletAmountDialog* _openAmountDialog(WalletAmountDialog::Direction direction, const Json& user);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchInput() const { return m_search; }

 private:
  QWidget* _walletCard(const Json& row);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
};

class UserTransactionsScreen final : public QWidget {
  Q_OBJECT
 public:
  UserTransactionsScreen(qint64 id, const QString& name, QWidget* parent = nullptr);

  void _fetchTransactions();
  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }

 private:
  QWidget* _header();
  QWidget* _transactionCard(const Json& row);
  void updateHeader();

  qint64 m_id;
  kit::ListPage* m_page = nullptr;
  QLabel* m_count = nullptr;
  QLabel* m_logPill = nullptr;
};
