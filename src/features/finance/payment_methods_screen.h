#pragma once
// The payment methods the online shop offers its customers: list with a search by name, an on/off
// switch, delete, and the bottom-sheet form with a picture, type, gateway, fees and the gateway's
// settings as JSON text (sent as bracketed form fields).

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class LabeledField;
class NumberField;
class NetworkImage;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class SwitchRow;
namespace kit { class ListPage; }

class PaymentMethodForm final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit PaymentMethodForm(std::optional<Json> method = std::nullopt, QWidget* parent = nullptr);

  LabeledField* nameField() const { return m_name; }
  QComboBox* typeBox() const { return m_type; }
  QComboBox* gatewayBox() const { return m_gateway; }
  QLineEdit* percentInput() const;
  QLineEdit* fixedInput() const;
  QPlainTextEdit* configInput() const { return m_config; }
  SwitchRow* activeSwitch() const { return m_active; }
  QWidget* pictureBox() const { return m_box; }
  const QString& pickedFile() const { return m_file; }

  QCoro::Task<> pickImage();

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  void showPicture();

  std::optional<Json> m_method;
  LabeledField* m_name = nullptr;
  QComboBox* m_type = nullptr;
  QComboBox* m_gateway = nullptr;
  NumberField* m_percent = nullptr;
  NumberField* m_fixed = nullptr;
  QPlainTextEdit* m_config = nullptr;
  SwitchRow* m_active = nullptr;
  QWidget* m_box = nullptr;
  NetworkImage* m_stored = nullptr;
  QLabel* m_picked = nullptr;
  QString m_url;
  QString m_file;
  Json m_parsedConfig;  // the configuration as loaded, then as validate() reads it; sent by saveRequest()
};

class PaymentMethodsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PaymentMethodsScreen(QWidget* parent = nullptr);

  void _fetchPayments();
  void _startSearch();
  void _stopSearch();
  QCoro::Task<> _openForm(std::optional<Json> method = std::nullopt);
  QCoro::Task<> _delete(Json id);
  QCoro::Task<> _toggle(Json id);

  bool loading() const;
  const Json& rows() const;
  bool searching() const { return m_searching; }
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchInput() const { return m_search; }
  QToolButton* searchAction() const { return m_searchAction; }

 private:
  QWidget* _methodCard(const Json& row);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QToolButton* m_searchAction = nullptr;
  QString m_term;
  bool m_searching = false;
};
