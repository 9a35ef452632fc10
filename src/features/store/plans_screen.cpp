/*
 * Builds two screens that each wrap one kit::ListPage: the constructor configures the page, sets
 * the function that turns a row into a card, then starts the first load. Both use config() for how
 * a load's outcome is handled and plansCard() for the look, so a change there reaches both lists.
 * The screens hold no rows themselves; rows() and loading() ask the page's list. The card builders
 * are static and read just the row they are given, with fallbacks for several of its values.
 */
#include "features/store/plans_screen.h"

#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Each factory returns a widget without a parent, so its caller has to take ownership.
KESTROVA_REGISTER_SCREEN("plans", [] { return new PlansScreen; });
KESTROVA_REGISTER_SCREEN("subscribes", [] { return new SubscribesScreen; });

// A value's text, else the fallback's, else "".
QString firstText(const Json& a, const Json& b = nullptr) {
  // Only null falls through to the second value: an empty string is not null, so it is used even
  // when the fallback has text.
  if (!a.is_null()) return json::text(a);
  return json::text(b);
}

QLabel* infoLabel(const QString& text, const QColor& color = Palette::muted) {
  auto* label = plainLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(color)));
  return label;
}

// The title is cut short when space runs out while the lines below it wrap. The labels go into
// this card's column, so a label can't be shared between cards.
QWidget* plansCard(const QString& icon, const QString& title, const QList<QLabel*>& lines) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 30, Palette::primary));
  layout->addWidget(mark, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* name = new ElidedLabel(title, TextStyle::font(15, 900), Palette::text);
  name->setObjectName(QStringLiteral("cardName"));
  column->addWidget(name);
  for (QLabel* l : lines) column->addWidget(l);
  layout->addLayout(column, 1);
  return glassCard(layout);
}

kit::ListConfig config(const QString& path, const QString& title, const QString& empty, const QString& failed) {
  kit::ListConfig c;
  c.path = path;
  c.success = kit::Success::StatusTrue;
  // A refresh that fails or is refused keeps the cards shown, under a note that they are not
  // updated (a failure says so in a notice too, a refusal says nothing more); with no cards yet,
  // the failure panel.
  c.clearRowsOnRefusal = false;
  c.onRefusal = kit::Show::Nothing;
  c.onFailure = kit::Show::Notice;
  c.refusal = kit::Refusal::Fixed;
  c.texts = {title, empty, failed, failed};
  return c;
}
}  // namespace

PlansScreen::PlansScreen(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(config(QStringLiteral("/v1/store/plans"), QStringLiteral("الباقات"),
                                    QStringLiteral("لا توجد باقات حالياً"), QStringLiteral("فشل تحميل الباقات")),
                             this);
  outer->addWidget(m_page);
  // Set before the load starts, so that a builder is in place when the first rows arrive.
  m_page->setCard([](const Json& row, int) { return _planCard(row); });
  loadPlans();
}

void PlansScreen::loadPlans() { m_page->reload(); }
bool PlansScreen::loading() const { return m_page->list()->loading(); }
const Json& PlansScreen::rows() const { return m_page->list()->rows(); }

QWidget* PlansScreen::_planCard(const Json& plan) {
  QList<QLabel*> lines;
  // With subscriptionPrice null and price 50 the line shows 50; when both hold a value,
  // subscriptionPrice wins.
  lines << infoLabel(QStringLiteral("السعر: ") + firstText(json::at(plan, "subscriptionPrice"), json::at(plan, "price")));
  const Json& offer = json::at(plan, "offerPrice");
  const QString offerText = json::text(offer);
  // The offer line needs a real value: null, an empty text and the literal text "null" each leave
  // it out.
  if (!offer.is_null() && !offerText.isEmpty() && offerText != QLatin1String("null"))
    lines << infoLabel(QStringLiteral("عرض: ") + offerText, Palette::success);
  lines << infoLabel(QStringLiteral("المدة: ") + json::text(json::at(plan, "duration")) + QStringLiteral(" يوم"));
  lines << infoLabel(lenient::flag(json::at(plan, "allow_multibranch")) ? QStringLiteral("يدعم تعدد الفروع")
                                                                       : QStringLiteral("فرع واحد"));
  return plansCard(QStringLiteral("workspace_premium"),
              firstText(json::at(plan, "subscriptionName"), json::at(plan, "name")), lines);
}

SubscribesScreen::SubscribesScreen(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(config(QStringLiteral("/v1/store/subscribes"), QStringLiteral("اشتراكاتي"),
                                    QStringLiteral("لا توجد اشتراكات"), QStringLiteral("فشل تحميل الاشتراكات")),
                             this);
  outer->addWidget(m_page);
  m_page->setCard([](const Json& row, int) { return _subCard(row); });
  loadSubs();
}

void SubscribesScreen::loadSubs() { m_page->reload(); }
bool SubscribesScreen::loading() const { return m_page->list()->loading(); }
const Json& SubscribesScreen::rows() const { return m_page->list()->rows(); }

QWidget* SubscribesScreen::_subCard(const Json& sub) {
  const Json& planValue = json::at(sub, "plan");
  // A plan that is no object, such as a bare id, becomes an empty object, so the lookups below
  // find nothing and the subscription's own values still show.
  const Json plan = planValue.is_object() ? planValue : Json::object();
  QString title = firstText(json::at(plan, "subscriptionName"), json::at(plan, "name"));
  // The fixed title stands in only when both names are null; a name that is an empty string stays
  // empty.
  if (json::at(plan, "subscriptionName").is_null() && json::at(plan, "name").is_null()) title = QStringLiteral("Plan");
  QList<QLabel*> lines;
  lines << infoLabel(QStringLiteral("السعر: ") + firstText(json::at(sub, "price"), json::at(plan, "subscriptionPrice")));
  lines << infoLabel(QStringLiteral("المدة: ") + firstText(json::at(sub, "duration"), json::at(plan, "duration")) +
                     QStringLiteral(" يوم"));
  const Json& multi = json::at(sub, "allow_multibranch");
  // The null test comes before the flag is read, so an explicit false on the subscription wins
  // over a true on its plan. The plan is asked only when the subscription has no value.
  const bool many = lenient::flag(multi.is_null() ? json::at(plan, "allow_multibranch") : multi);
  lines << infoLabel(many ? QStringLiteral("تعدد فروع: نعم") : QStringLiteral("تعدد فروع: لا"));
  const QString created = json::text(json::at(sub, "created_at"));
  if (!created.isEmpty()) lines << infoLabel(QStringLiteral("تاريخ الاشتراك: ") + created);
  const QString expires = json::text(json::at(sub, "expires_at"));
  // The state and the remaining days hang on the expiry date: without expires_at neither is shown,
  // whatever is_expired and days_left hold.
  if (!expires.isEmpty()) {
    lines << infoLabel(QStringLiteral("تاريخ الانتهاء: ") + expires);
    const Json& expired = json::at(sub, "is_expired");
    if (lenient::flag(expired)) {
      lines << infoLabel(QStringLiteral("الحالة: منتهي"));
    } else {
      // Read only for a subscription that is not expired; a missing count shows as 0 days.
      const Json& left = json::at(sub, "days_left");
      lines << infoLabel(QStringLiteral("متبقي: ") + (left.is_null() ? QStringLiteral("0") : json::text(left)) +
                         QStringLiteral(" يوم"));
    }
  }
  return plansCard(QStringLiteral("receipt_long"), title, lines);
}
