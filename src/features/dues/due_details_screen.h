#pragma once
// One party's dues: the party with its balance, its invoices that still carry a balance with the
// collections recorded against each, the collections without an invoice, and from here a new
// collection, a changed collection and the printed account statement.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class AppBar;
class QPushButton;
class LoadStack;
class QVBoxLayout;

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
  QPushButton* collectButton() const { return m_collectButton; }
  QPushButton* printButton() const { return m_printButton; }

  // The collections of one invoice, by its number trimmed and in upper case.
  Json _getCollectionsForInvoice(const Json& invoiceNumber) const;
  Json _looseCollections() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rebuild();
  QWidget* _partyHeader();
  QWidget* _buildInvoicesSection();
  QWidget* _buildLooseCollectionsSection();
  QWidget* _collectionTile(const Json& collection);
  void placePrintButton();
  QCoro::Task<> openAndReload(QWidget* screen);

  qint64 m_partyId;
  QString m_partyName;
  std::optional<Json> m_party;
  Json m_invoices = Json::array();
  Json m_collections = Json::array();
  Json m_paymentTypes = Json::array();
  bool m_loading = true;
  QString m_failure;  // the latest load failed or was refused: what the failure panel says
  quint64 m_generation = 0;

  AppBar* m_bar = nullptr;
  LoadStack* m_stack = nullptr;
  QVBoxLayout* m_body = nullptr;
  QPushButton* m_collectButton = nullptr;
  QPushButton* m_printButton = nullptr;
};
