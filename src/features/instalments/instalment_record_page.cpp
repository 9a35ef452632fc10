#include "features/instalments/instalment_record_page.h"

#include "core/collections.h"
#include "features/instalments/instalment_widgets.h"
#include "ui/kit/write_road.h"
#include "ui/load_stack.h"

#include <QPointer>

InstalmentRecordPage::InstalmentRecordPage(const QString& objectName, const QString& title, QWidget* parent)
    : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(objectName);
  m_body = instalui::loadedPage(this, title, &m_column, [this] { _load(); });
  // A payment or an invoice whose answer never came, found landed (or not stored) by a read not of
  // this page: the figures here are older than it, wherever the page stands.
  kit::followDecisions(
      this, [this](const kit::Decision& d) { return d.in(collections::installments()); },
      [this] { _load(); });
}

QString InstalmentRecordPage::loadFailure(const ApiResult& r) const {
  if (r.ok() && envelope::statusTrue(r.body()) && json::at(r.body(), "data").is_object()) return {};
  if (r.ok() && !envelope::statusTrue(r.body())) return envelope::messageOr(r.body(), QStringLiteral("فشل التحميل"));
  if (r.ok()) return QStringLiteral("فشل التحميل");  // no record in the answer: nothing to show for it
  return QStringLiteral("خطأ في الاتصال بالسيرفر");
}

QCoro::Task<> InstalmentRecordPage::_load() {
  QPointer<InstalmentRecordPage> self(this);
  m_loading = true;
  const quint64 load = ++m_load;
  m_body->showLoading();
  auto request = ApiClient::getClient()->get(loadPath());
  const ApiResult r = co_await request;
  // A later load was asked meanwhile: its answer is the newer one.
  if (!self || load != m_load) co_return;
  const QString failure = loadFailure(r);
  if (failure.isEmpty()) m_record = json::at(r.body(), "data");
  m_loading = false;
  if (instalui::showLoadFailure(this, m_body, failure)) co_return;
  redraw();
  m_body->showContent();
  const kit::OwnRead own(this);
  loaded();
}
