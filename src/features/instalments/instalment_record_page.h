#pragma once
// The frame of an instalment page that shows one answer it loads (the dashboard's figures, an
// invoice): the app bar with "تحديث" over the load stack of a scrolling column. The answer's
// `data` shows only once a load brought it as an object; a failed load shows its notice and the
// failure panel, never the record as data.

#include "core/api_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class LoadStack;
class QVBoxLayout;

class InstalmentRecordPage : public QWidget {
  Q_OBJECT
 public:
  QCoro::Task<> _load();
  bool loading() const { return m_loading; }
  // The record as the last load that brought one read it.
  const Json& record() const { return m_record; }

 protected:
  InstalmentRecordPage(const QString& objectName, const QString& title, QWidget* parent);
  virtual QString loadPath() const = 0;
  // The failure text of an answer, "" when it brought the record: a refusal shows its message
  // (else "فشل التحميل"), an answer without the record "فشل التحميل", a failed request
  // "خطأ في الاتصال بالسيرفر".
  virtual QString loadFailure(const ApiResult& r) const;
  // Lays m_record out in m_column.
  virtual void redraw() = 0;
  // After a load that brought the record and drew it.
  virtual void loaded() {}

  Json m_record = Json::object();
  QVBoxLayout* m_column = nullptr;

 private:
  bool m_loading = true;
  quint64 m_load = 0;       // the latest load asked
  LoadStack* m_body = nullptr;
};
