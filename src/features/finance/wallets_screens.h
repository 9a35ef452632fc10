#pragma once
// Users' wallets: the balances with a search by user name, a credit ("شحن") or debit ("خصم")
// through an amount dialog, and one wallet's movements. The balances and movements are the
// server's; a credit or debit is one request and the new balance shows after the list reloads.

#include "core/json.h"
#include "ui/kit/held_write.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QWidget>

class NumberField;
class QLineEdit;
class QPushButton;
class UserEdits;
class QLabel;
class LeaveGuard;
namespace kit { class ListPage; }

// The amount dialog of a credit or a debit. One press sends one request; every way out (its
// "إلغاء", Escape, the window's close) waits while it is out and, when no answer came, for the read
// after it, then asks before what was typed or sent goes. A credit or debit is proven by the user's
// movements: one absent from a read made just before it went, of the same kind, amount and reason.
// One whose answer never came stays as sent: "تحقق" reads the movements again (and closes once they
// show it), "إرسال مرة أخرى" reads them first and asks before it sends it again.
class WalletAmountDialog final : public QDialog {
  Q_OBJECT
 public:
  enum class Direction { Credit, Debit };
  WalletAmountDialog(Direction direction, qint64 userId, const QString& userName, QWidget* parent);

  QLineEdit* amountInput() const;
  NumberField* amountField() const { return m_amount; }
  QLineEdit* reasonInput() const { return m_reason; }
  QPushButton* actionButton() const { return m_action; }
  // "إلغاء", or "تحقق" while the outcome of a request is unknown.
  QPushButton* cancelButton() const { return m_cancel; }
  bool sending() const { return m_sending; }
  // A credit or debit went unanswered: the dialog holds it as sent.
  bool outcomeUnknown() const { return m_unknown; }
  QCoro::Task<> submit();
  // "تحقق": reads the movements; closes once they show the credit or debit.
  QCoro::Task<> check();
  // What a read decided of the held request (its check's, or the app's own at its bound).
  void heldDecided(const kit::HeldWrite::Told& told);

  // Escape: the leave check (waits for a request out, asks before typed or held work goes).
  void reject() override;
  // Closes at once (after the leave check, or "إلغاء" of an untouched dialog).
  void discard();
  void done(int result) override;

 Q_SIGNALS:
  void moved();  // money may have moved: the balances load again

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* _infoRow(const QString& name);
  void setSending(bool on);
  void redrawUnknown();
  // A note that shows or grows gets its lines: the dialog grows instead of laying them over the fields.
  void growToFit();
  // The user's movements, the target of a credit or debit of `amount` with `reason`.
  kit::Reread movement(double amount, const QString& reason) const;
  QString movementsPath() const;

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
  bool m_finished = false; // closed, or closing: nothing is held any more
  UserEdits* m_edits = nullptr;
  LeaveGuard* m_guard = nullptr;
  bool m_unknown = false;
  std::optional<ApiRequest> m_sent;  // the request whose outcome is unknown
  QString m_key;                     // its target on the write road
  kit::HeldWrite* m_held = nullptr;  // the movement held as it went, and what reads told of it
  bool m_checking = false;           // "تحقق" reads it now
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
  // The users shown whose wallet has a credit or debit of unknown outcome.
  QSet<qint64> markedWallets() const;

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QSet<qint64> m_marked;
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
