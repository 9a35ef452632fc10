#pragma once
// The store's parties: customers and suppliers in two tabs, paged as the list scrolls, searched on
// every keystroke, each a card with its due and wallet balances; added, edited and deleted in a
// bottom sheet on the same screen.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class LabeledField;
class NumberField;
namespace kit { class ListPage; }

class StorePartiesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StorePartiesScreen(QWidget* parent = nullptr);

  // A new load from page 1 of the current kind and search; the rows shown so far go at once, so an
  // answer for another kind or search never lands under this one.
  void _loadParties();
  void _setKind(const QString& kind);
  QCoro::Task<> _openPartyForm(std::optional<Json> party = std::nullopt);
  QCoro::Task<> _deleteParty(Json party);

  const QString& kind() const { return m_kind; }
  bool loading() const;
  bool loadingMore() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchField() const { return m_search; }

 private:
  QWidget* _tabs();
  QWidget* _partyCard(const Json& row);
  void restyleTabs();

  QString m_kind;
  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QPushButton* m_customersTab = nullptr;
  QPushButton* m_suppliersTab = nullptr;
};

// The party sheet: a new party, or a copy of a row being edited.
class PartyForm final : public kit::FormHost {
  Q_OBJECT
 public:
  PartyForm(std::optional<Json> party, QString kind);

  LabeledField* nameField() const { return m_name; }
  QComboBox* typeBox() const { return m_type; }
  QComboBox* balanceTypeBox() const { return m_balanceType; }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  std::optional<Json> m_party;
  QString m_kind;
  LabeledField* m_name = nullptr;
  LabeledField* m_phone = nullptr;
  LabeledField* m_email = nullptr;
  LabeledField* m_address = nullptr;
  NumberField* m_opening = nullptr;
  NumberField* m_limit = nullptr;
  QComboBox* m_type = nullptr;
  QComboBox* m_balanceType = nullptr;
  QString m_typeValue;
  QString m_balanceTypeValue;
};
