#pragma once
// One party's dues: the party with its balance, its invoices that still carry a balance with the
// collections recorded against each, the collections without an invoice, and from here a new
// collection, a changed collection and the printed account statement. A party may carry a thousand
// invoices: the two cards' rows are built as widgets only near the view (kit::CardColumn), and
// which collections belong to which invoice is worked out once per load.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AppBar;
class QPushButton;
class LoadStack;
class QVBoxLayout;
namespace kit { class CardColumn; }

class DueDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  DueDetailsScreen(qint64 partyId, QString partyName, QWidget* parent = nullptr);

  // Loading on, then the request; the latest request's answer is the one shown.
  QCoro::Task<> _loadDetails();
  void _openCollect();
  void _openEditCollection(const Json& collection);
  QCoro::Task<> _openPrintPanel();

  bool loading() const { return m_loading; }
  bool failed() const { return !m_failure.isEmpty(); }
  const std::optional<Json>& party() const { return m_party; }
  const Json& invoices() const { return m_invoices; }
  const Json& collections() const { return m_collections; }
  const Json& paymentTypes() const { return m_paymentTypes; }
  QPushButton* collectButton() const;
  QPushButton* printButton() const { return m_printButton; }
  // The rows of the invoices and loose collections cards (a card's title, one invoice or loose
  // collection, an empty card's line); only those near the view stand as widgets.
  kit::CardColumn* rowsColumn() const { return m_rows; }

  // The collections of one invoice, by its number trimmed and in upper case.
  Json _getCollectionsForInvoice(const Json& invoiceNumber) const;
  Json _looseCollections() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  // One row of the two cards.
  struct Row {
    enum class Kind { InvoicesTitle, Invoice, NoInvoices, LooseTitle, Loose, NoLoose } kind;
    int index = 0;  // the invoice's, or the loose collection's among m_loose
  };

  void rebuild();
  // Which collections belong to each invoice and which are loose: once per load, not per row built.
  void groupCollections();
  QWidget* _partyHeader();
  // The rows of each card, appended to m_rowPlan.
  void _buildInvoicesSection();
  void _buildLooseCollectionsSection();
  QWidget* _sectionTitle(const QString& icon, const QString& title);
  QWidget* rowCard(int row);
  QWidget* invoiceTile(const Json& invoice, const std::vector<int>& own);
  QWidget* _collectionTile(const Json& collection);
  void placePrintButton();
  QCoro::Task<> openAndReload(QWidget* screen);

  qint64 m_partyId;
  QString m_partyName;
  std::optional<Json> m_party;
  Json m_invoices = Json::array();
  Json m_collections = Json::array();
  Json m_paymentTypes = Json::array();
  std::vector<std::vector<int>> m_byInvoice;  // per invoice, its collections' places in m_collections
  std::vector<int> m_loose;                   // the loose collections' places, in list order
  std::vector<Row> m_rowPlan;
  bool m_loading = true;
  QString m_failure;  // the latest load failed or was refused: what the failure panel says
  quint64 m_generation = 0;

  AppBar* m_bar = nullptr;
  LoadStack* m_stack = nullptr;
  QVBoxLayout* m_top = nullptr;  // the header and the collection's note above the rows
  kit::CardColumn* m_rows = nullptr;
  QPointer<QPushButton> m_collectButton;
  QPushButton* m_printButton = nullptr;
};
