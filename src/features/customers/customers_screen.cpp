#include "features/customers/customers_screen.h"

#include "core/collections.h"
#include "features/customers/customer_details_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customer_record.h"
#include "features/shell/shell_registry.h"
#include "ui/elided_label.h"
#include "ui/entry/entry_fields.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/person_avatar.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

KESTROVA_REGISTER_SCREEN("customers", [] { return new CustomersScreen; });

namespace {
kit::ActTexts deleteTexts() { return kit::notFalseTexts(QStringLiteral("تم حذف العميل"), QStringLiteral("⚠ فشل الحذف")); }

kit::Question deleteQuestion() {
  kit::Question q;
  q.message = QStringLiteral("هل تريد حذف هذا العميل؟");
  q.title = QStringLiteral("تأكيد الحذف");
  return q;
}

// A tap on the card itself (not on its buttons, which take their own clicks).
class TapFilter final : public QObject {
 public:
  TapFilter(QObject* parent, std::function<void()> onTap) : QObject(parent), m_onTap(std::move(onTap)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) m_onTap();
    }
    return false;
  }

 private:
  std::function<void()> m_onTap;
};

QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, const QString& name) {
  QToolButton* b = entryui::iconButton(icon, color, tip, 22);
  b->setObjectName(name);
  return b;
}
}  // namespace

CustomersScreen::CustomersScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = collections::customers();
  // `q` always goes, as typed; the list itself does no searching.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_q}}; };
  // A write to a customer is proven by a search by its name, not the whole list.
  // The server's search matches a name, a phone or an e-mail: a record renamed elsewhere is still
  // found by the others.
  config.searchFor = [](const Json& row) { return kit::searchesBy(QStringLiteral("q"), row, {"name", "phone", "email"}); };
  kit::keepRowsOnRefusal(config);
  config.onFailure = kit::Show::Notice;
  config.texts = {QStringLiteral("الزبائن"), QStringLiteral("لا يوجد عملاء"), QStringLiteral("⚠ فشل تحميل العملاء"),
                  QStringLiteral("⚠ فشل تحميل العملاء")};

  m_page = kit::fillWithListPage(this, std::move(config));

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("customerSearch"));
  m_search->setPlaceholderText(QStringLiteral("ابحث بالاسم أو رقم الهاتف..."));
  m_search->setAccessibleName(m_search->placeholderText());
  m_search->setMinimumHeight(46);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setStyleSheet(QStringLiteral("QLineEdit#customerSearch { background: white; border: 1px solid %1;"
                                         " border-radius: 16px; padding: 0 10px; }")
                              .arg(Palette::css(Palette::border)));
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { _fetchCustomers(text); });
  m_page->addBar(m_search);

  m_page->setCard([this](const Json& row, int) { return _customerCard(row); }, 10);
  m_page->setBodyMargins(12, 12, 12, 90);  // the last card stays clear of the add button
  m_page->setAdd(QStringLiteral("إضافة عميل"), [this] { _openCustomerForm(); });
  _fetchCustomers();
}

bool CustomersScreen::loading() const { return m_page->list()->loading(); }
const Json& CustomersScreen::rows() const { return m_page->list()->rows(); }

void CustomersScreen::showEvent(QShowEvent* e) {
  // No title bar of its own inside the shell; pushed as a page it keeps the bar for the way back.
  m_page->appBar()->setVisible(Navigator::isPushed(this));
  QWidget::showEvent(e);
}

void CustomersScreen::_fetchCustomers(const QString& q) {
  m_q = q;
  m_page->reload();
}

void CustomersScreen::reloadTrimmed() { _fetchCustomers(m_search->text().trimmed()); }

QWidget* CustomersScreen::_customerCard(const Json& row) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  layout->addWidget(personAvatar(QStringLiteral("customerAvatar"), 44, 24));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = plainLabel(customer::text(row, "name"));
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(14, 900));
  name->setWordWrap(true);
  texts->addWidget(name);
  auto* phone = new ElidedLabel(customer::text(row, "phone"), TextStyle::font(12, 500), Palette::muted);
  phone->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // the start of these right-to-left screens
  phone->setObjectName(QStringLiteral("cardPhone"));
  texts->addWidget(phone);
  layout->addLayout(texts, 1);

  const Json record = row;
  auto* edit = iconButton(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"), QStringLiteral("editButton"));
  auto* remove = iconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"), QStringLiteral("deleteButton"));
  connect(edit, &QToolButton::clicked, this, [this, record] { _openCustomerForm(record); });
  connect(remove, &QToolButton::clicked, this, [this, record] { _deleteCustomer(record); });
  layout->addWidget(edit);
  layout->addWidget(remove);

  QFrame* card = glassCard(layout);
  card->setCursor(Qt::PointingHandCursor);
  card->installEventFilter(new TapFilter(card, [this, record] { _openDetails(record); }));
  // Its tap, edit and delete take no press while a write to the customer is out.
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

void CustomersScreen::_openDetails(const Json& customer) {
  // A customer changed there is read again, so the next edit from here starts from what was saved.
  m_page->open(new CustomerDetailsScreen(customer));
}

QCoro::Task<> CustomersScreen::_openCustomerForm(std::optional<Json> customer) {
  auto make = [](std::optional<Json> record) -> kit::FormHost* {
    const CustomerForm::Use use = record ? CustomerForm::Use::Edit : CustomerForm::Use::Add;
    return new CustomerForm(use, std::move(record));
  };
  QCoro::Task<bool> opened =
      m_page->openForm(this, std::move(customer), std::move(make), [this] { m_q = m_search->text().trimmed(); });
  co_await opened;
}

QCoro::Task<> CustomersScreen::_deleteCustomer(Json customer) {
  kit::Question question = deleteQuestion();
  kit::ActTexts texts = deleteTexts();
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, collections::customers(), std::move(customer), std::move(question), std::move(texts),
                         [this] { reloadTrimmed(); });
  co_await deleting;
}
