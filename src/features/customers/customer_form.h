#pragma once
// The customer sheet: adding or editing from the customers list, and the update sheet of the
// customer's details. One look (section titles, page-filled fields), texts and password rule by use.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QPointer>
#include <optional>

class LabeledField;

// The customer `shown` as the server holds it now, read by a search by the name shown, else (renamed
// on another till) by its phone, else its e-mail: the list comes whole and may hold thousands, so
// it is never read whole for one customer. What it reads is told to the memory of unknown
// outcomes, as the read of `reader` (a screen that follows decisions, see kit::OwnRead). nullopt
// when a read failed; a null Json when no search finds it.
QCoro::Task<std::optional<Json>> readCustomerNow(Json shown, QPointer<QObject> reader = nullptr);

class CustomerForm final : public kit::FormHost {
  Q_OBJECT
 public:
  enum class Use { Add, Edit, Update };
  CustomerForm(Use use, std::optional<Json> customer);

  Use use() const { return m_use; }
  LabeledField* field(const QString& label) const;
  // The answer of the successful save (the details take its `data`).
  const Json& answer() const { return m_answer; }
  // The record came from a screen that did not just read it: read it again before editing, so the
  // save never sends an old copy over a newer record. Call before the form is shown.
  void loadFirst() { m_loadFirst = true; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;
  SavedList savedList(const ApiRequest& sent) const override;
  void saved(const Json& answer) override { m_answer = answer; }

 private:
  Use m_use;
  std::optional<Json> m_customer;
  Json m_answer;
  bool m_loadFirst = false;
  LabeledField* m_name = nullptr;
  LabeledField* m_phone = nullptr;
  LabeledField* m_email = nullptr;
  LabeledField* m_address = nullptr;
  LabeledField* m_city = nullptr;
  LabeledField* m_state = nullptr;
  LabeledField* m_zip = nullptr;
  LabeledField* m_country = nullptr;
  LabeledField* m_password = nullptr;
};
