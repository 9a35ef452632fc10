/*
 * Shows one driver and the orders assigned to that driver, starting from the JSON it is given. The
 * constructor builds a fixed frame; showDriver then fills the cards and renderOrders picks a page
 * of the orders stack, and later reads replace m_driver or m_orders and call these two again. Both
 * reads are coroutines that check a QPointer to the screen after waiting. What they find is also
 * passed to the kit's memory of unanswered writes, whose changes can start a new read, so
 * m_readingDriver and m_ordersGeneration keep overlapping reads apart.
 */
#include "features/drivers/driver_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icons.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/drivers/driver_avatar.h"
#include "features/drivers/driver_record.h"
#include "platform/url_launcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QString css(const QColor& c) { return Palette::css(c); }

// Numbers and Latin text keep to the right edge of a right-to-left column.
QLabel* rightLabel(const QString& t) {
  auto* l = plainLabel(t);
  // AlignAbsolute is what keeps the text right: in a right-to-left layout Qt mirrors a plain
  // AlignRight to the left edge.
  l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  return l;
}

QLabel* driverDetailsHeading(const QString& t) {
  auto* l = plainLabel(t);
  l->setFont(TextStyle::font(15, 800));
  return l;
}
}  // namespace

// Builds the parts that stay for the screen's life, then fills them and starts the reads. The
// driver itself is read here only if one of its writes is still marked unknown; the orders are
// always loaded.
DriverDetailsScreen::DriverDetailsScreen(Json driver, QWidget* parent) : QWidget(parent), m_driver(std::move(driver)) {
  setObjectName(QStringLiteral("DriverDetailsScreen"));
  setLayoutDirection(Qt::RightToLeft);
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#DriverDetailsScreen { background: %1; }").arg(css(Palette::page)));
  const QString name = json::text(json::at(m_driver, "name"));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, name.isEmpty() ? QStringLiteral("تفاصيل السائق") : name);
  root->addWidget(m_bar);

  QScrollArea* scroll = pageScroll();
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("driverDetailsBody"));
  body->setStyleSheet(QStringLiteral("QWidget#driverDetailsBody { background: %1; }").arg(css(Palette::page)));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(12);

  // The header and information cards, built again whenever the driver is read.
  m_driverCards = new QWidget(body);
  auto* cards = new QVBoxLayout(m_driverCards);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(12);
  col->addWidget(m_driverCards);
  // The driver shows as the list had it: an edit or a verification of it whose answer never came
  // (from the drivers screen) is marked here until a read shows it. The screen then reads the
  // driver itself, at once and whenever the memory settles such a write, so it shows what the
  // server holds.
  if (const std::optional<qint64> driverId = kit::idOf(json::at(m_driver, "id"))) {
    auto* unsure = new kit::UnknownNote(
        body, QStringLiteral("لم يصل رد الخادم على آخر تغيير لهذا السائق، وربما وصل إليه؛ قد يختلف ما يحمله الخادم عما تعرضه الصفحة"));
    unsure->setObjectName(QStringLiteral("driverUnknownNote"));
    unsure->follow({kit::recordKey(collections::drivers(), *driverId),
                    kit::recordKey(collections::drivers(), *driverId, QStringLiteral("is_verified"))});
    col->addWidget(unsure);
    // Remembers the last look so that the handler below can tell a change from marked to unmarked,
    // which calls for a read, from signals about other records, which leave this driver's mark as
    // it was.
    m_driverMarked = kit::unknownRow(collections::drivers(), *driverId);
    connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this, id = *driverId] {
      const bool marked = kit::unknownRow(collections::drivers(), id);
      const bool settled = m_driverMarked && !marked;
      m_driverMarked = marked;
      // Settled by this screen's own read: what it read is shown already.
      if (settled && !m_readingDriver) _readDriver();
    });
  }

  // A status or a driver of an order whose answer never came, decided by a read not of this
  // screen: which orders are this driver's, and their statuses, are read again.
  kit::followDecisions(
      this, [](const kit::Decision& d) { return d.in(collections::orders()); }, [this] { _fetchDriverOrders(!m_ordersFailed); });

  col->addWidget(driverDetailsHeading(QStringLiteral("طلبات السائق")));
  // renderOrders selects these pages by number, so the order of the addWidget calls matters: 0
  // spinner, 1 empty, 2 list, 3 failed.
  m_ordersState = new QStackedWidget(body);
  auto* spinnerPage = new QWidget;
  auto* sl = new QVBoxLayout(spinnerPage);
  sl->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  auto* emptyPage = new QWidget;
  auto* el = new QVBoxLayout(emptyPage);
  auto* empty = plainLabel(QStringLiteral("لا توجد طلبات مسندة"));
  empty->setStyleSheet(QStringLiteral("color: %1;").arg(css(Palette::muted)));
  el->addWidget(empty, 0, Qt::AlignCenter);
  auto* listPage = new QWidget;
  m_orderList = new QVBoxLayout(listPage);
  m_orderList->setContentsMargins(0, 0, 0, 0);
  m_orderList->setSpacing(10);
  m_ordersState->addWidget(spinnerPage);
  m_ordersState->addWidget(emptyPage);
  m_ordersState->addWidget(listPage);
  // A failed load of the orders is not "no orders".
  auto* failed = new ErrorPanel(QStringLiteral("⚠️ فشل تحميل طلبات السائق"));
  connect(failed, &ErrorPanel::retry, this, [this] { _fetchDriverOrders(); });
  m_ordersState->addWidget(failed);
  col->addWidget(m_ordersState);
  col->addStretch(1);
  scroll->setWidget(body);
  root->addWidget(scroll, 1);

  // The contact bar, there only while the driver has a phone; its buttons dial the phone shown.
  m_contactBar = new QFrame(this);
  m_contactBar->setObjectName(QStringLiteral("contactBar"));
  m_contactBar->setStyleSheet(QStringLiteral("QFrame#contactBar { background: white; border-top: 1px solid %1; }").arg(css(Palette::border)));
  auto* bl = new QHBoxLayout(m_contactBar);
  bl->setContentsMargins(12, 10, 12, 10);
  bl->setSpacing(10);
  // The three callbacks ask for phone() when tapped instead of capturing it now, so after
  // _readDriver replaces m_driver they use the new number.
  bl->addWidget(_actionBtn(QColor(0x16A34A), QStringLiteral("phone"), QStringLiteral("اتصال"), [this] { callPhone(phone()); }), 1);
  bl->addWidget(_actionBtn(QColor(0x4CAF50), QStringLiteral("chat"), QStringLiteral("واتساب"), [this] { callWhatsApp(phone()); }), 1);
  bl->addWidget(_actionBtn(Palette::primary, QStringLiteral("email"), QStringLiteral("مراسلة"), [this] { chatWhatsApp(phone()); }), 1);
  root->addWidget(m_contactBar);
  // Must come after the app bar, the card holder and the contact bar exist, since showDriver
  // writes to all three.
  showDriver();
  if (m_driverMarked) _readDriver();
  renderOrders();
  _fetchDriverOrders();
}

QString DriverDetailsScreen::phone() const { return json::text(json::at(m_driver, "phone")); }

// Tests isHidden rather than isVisible: a bar that was not hidden explicitly still counts before
// the screen itself is shown.
QWidget* DriverDetailsScreen::contactBar() const { return m_contactBar && !m_contactBar->isHidden() ? m_contactBar : nullptr; }

// Empties the card holder and builds both cards anew from m_driver, so it can be called after each
// read. An empty phone leaves out the phone line and hides the contact bar; an empty vehicle or
// licence number gets a placeholder text.
void DriverDetailsScreen::showDriver() {
  const QString name = json::text(json::at(m_driver, "name"));
  const QString phone = this->phone();
  const QString photo = json::text(json::at(m_driver, "photo"));
  const QString vehicle = json::text(json::at(m_driver, "vehicle_number"));
  const QString license = json::text(json::at(m_driver, "license_number"));
  m_bar->setTitle(name.isEmpty() ? QStringLiteral("تفاصيل السائق") : name);
  QLayout* cards = m_driverCards->layout();
  // takeAt hands over the layout item but not its widget, so each is disposed of separately;
  // deleteLater postpones the widget's deletion to the event loop.
  while (QLayoutItem* item = cards->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }

  // Header card.
  auto* hl = new QHBoxLayout;
  hl->setSpacing(14);
  hl->addWidget(driverAvatar(photo, 34), 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  auto* nameLabel = plainLabel(name);
  nameLabel->setObjectName(QStringLiteral("detailsName"));
  nameLabel->setFont(TextStyle::font(18, 800));
  names->addWidget(nameLabel);
  if (!phone.isEmpty()) {
    auto* p = rightLabel(phone);
    p->setObjectName(QStringLiteral("detailsPhone"));
    p->setStyleSheet(QStringLiteral("color: %1;").arg(css(Palette::muted)));
    names->addWidget(p);
  }
  hl->addLayout(names, 1);
  cards->addWidget(glassCard(hl));

  // Information card.
  auto* il = new QVBoxLayout;
  il->setSpacing(10);
  il->addWidget(driverDetailsHeading(QStringLiteral("معلومات السائق")));
  il->addWidget(_infoRow(QStringLiteral("local_shipping"), QStringLiteral("رقم المركبة"), vehicle.isEmpty() ? QStringLiteral("غير محدد") : vehicle));
  il->addWidget(_infoRow(QStringLiteral("credit_card"), QStringLiteral("رقم الرخصة"), license.isEmpty() ? QStringLiteral("غير مدخل") : license));
  cards->addWidget(glassCard(il));
  m_contactBar->setVisible(!phone.isEmpty());
}

// Reads the whole drivers list and looks for this driver by id. A failed read, or a list without
// the driver, leaves the cards as they are. Without an id, or while another read is running, it
// returns at once.
QCoro::Task<> DriverDetailsScreen::_readDriver() {
  const std::optional<qint64> id = kit::idOf(json::at(m_driver, "id"));
  if (!id || m_readingDriver) co_return;
  QPointer<DriverDetailsScreen> self(this);
  m_readingDriver = true;
  // The server reads no driver alone: the list holds it.
  auto reading = kit::readEveryPage(collections::drivers());
  const std::optional<Json> rows = co_await reading;
  if (!self) co_return;
  if (rows) {
    // What the read shows settles the driver's writes whose answer never came.
    {
      // The inner block ends this marker right after sawRows, so it covers just the settling and
      // not the redraw that follows.
      const kit::OwnRead own(this);
      kit::sawRows(collections::drivers(), *rows, true);
    }
    for (const Json& row : *rows)
      if (row.is_object() && kit::idOf(row) == id) {
        m_driver = row;
        showDriver();
        break;
      }
  }
  // Cleared only after sawRows, because settling a write can signal the handler set up in the
  // constructor, which would otherwise start a second read for what this one has just fetched. The
  // mark is then looked up afresh: if the write is still unknown it stays true, and a later
  // settlement triggers another read.
  m_readingDriver = false;
  m_driverMarked = kit::unknownRow(collections::drivers(), *id);
}

QString DriverDetailsScreen::_statusLabel(const QString& status) { return drivers::deliveryStatusLabel(status); }
QColor DriverDetailsScreen::_statusColor(const QString& status) { return drivers::deliveryStatusColor(status); }

QWidget* DriverDetailsScreen::_infoRow(const QString& icon, const QString& label, const QString& value) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* box = new QLabel;
  box->setFixedSize(36, 36);
  box->setAlignment(Qt::AlignCenter);
  box->setPixmap(appIconPixmap(icon, 20, Palette::primary));
  box->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(css(Palette::tint(Palette::primary, 0.10))));
  h->addWidget(box);
  auto* v = new QVBoxLayout;
  v->setSpacing(1);
  auto* l = plainLabel(label);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(css(Palette::muted)));
  auto* val = rightLabel(value);
  val->setFont(TextStyle::font(14, 800));
  v->addWidget(l);
  v->addWidget(val);
  h->addLayout(v, 1);
  return w;
}

// Makes a button whose icon and text are child labels in a layout. The button has no text of its
// own, so the label is also set as its accessible name, and the minimum height leaves room for
// both lines.
QWidget* DriverDetailsScreen::_actionBtn(const QColor& colour, const QString& icon, const QString& label, std::function<void()> onTap) {
  auto* b = new QPushButton(this);
  b->setObjectName(QStringLiteral("contactButton"));
  b->setAccessibleName(label);
  b->setMinimumHeight(60);
  b->setStyleSheet(QStringLiteral("QPushButton#contactButton { background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px; }"
                                  "QPushButton#contactButton:hover { background: %3; }")
                       .arg(css(Palette::tint(colour, 0.08)), css(Palette::tint(colour, 0.30)), css(Palette::tint(colour, 0.16))));
  auto* v = new QVBoxLayout(b);
  v->setContentsMargins(4, 6, 4, 6);
  v->setSpacing(3);
  auto* i = new QLabel(b);
  i->setPixmap(appIconPixmap(icon, 22, colour));
  i->setAlignment(Qt::AlignCenter);
  // Both labels let the mouse through, so that a press on the icon or the text reaches the button
  // and its hover style holds.
  i->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* t = plainLabel(label, b);
  t->setAlignment(Qt::AlignCenter);
  t->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; background: transparent;").arg(css(colour)));
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  v->addWidget(i);
  v->addWidget(t);
  connect(b, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  return b;
}

// Shared end of the three phone actions. An absent URL means plainPhone found no digit to dial,
// and the user is told; a URL the launcher cannot open is passed over without a message.
void DriverDetailsScreen::launch(const std::optional<QUrl>& url) {
  if (!url) {
    showToast(this, drivers::kNoPhone, false);
    return;
  }
  if (UrlLauncher& launcher = UrlLauncher::instance(); launcher.canOpen(*url)) launcher.openExternal(*url);
}

void DriverDetailsScreen::callPhone(const QString& phone) { launch(drivers::callPhoneUrl(phone)); }
void DriverDetailsScreen::callWhatsApp(const QString& phone) { launch(drivers::whatsAppUrl(phone)); }
void DriverDetailsScreen::chatWhatsApp(const QString& phone) { launch(drivers::chatWhatsAppUrl(phone)); }

// Loads the orders, replaces m_orders and redraws. Each call takes the next generation number: if
// a retry raises it from 1 to 2 while the first request is waiting, the first answer sees 2 and
// returns without touching the state, leaving m_loading to the second. A quiet load also sets
// m_loading, but skips the redraw that would show the spinner.
QCoro::Task<> DriverDetailsScreen::_fetchDriverOrders(bool quiet) {
  QPointer<DriverDetailsScreen> self(this);
  const int generation = ++m_ordersGeneration;
  m_loading = true;
  if (!quiet) renderOrders();
  const std::optional<qint64> id = kit::idOf(json::at(m_driver, "id"));
  // Starts as an error, so a driver without an id sends no request and ends in the failed state.
  ApiResult answer = ApiError{};
  if (id) answer = co_await ApiClient::getClient()->get(collections::drivers() + QStringLiteral("/%1/orders").arg(*id));
  if (!self || generation != m_ordersGeneration) co_return;
  bool ok = answer.ok();
  if (ok) {
    // A null `data` counts as no orders, whereas any other value that is not an array turns an
    // otherwise good answer into a failure.
    const Json& data = json::at(answer.response().body, "data");
    if (data.is_null())
      m_orders = Json::array();
    else if (data.is_array())
      m_orders = data;
    else
      ok = false;
  }
  if (!ok) {
    // A failure drops the orders held so far, after a quiet load too. m_ordersFailed then keeps
    // the empty array from being shown as "no orders", and makes the next reload after a decision
    // a visible one.
    m_orders = Json::array();
    showToast(this, QStringLiteral("⚠️ فشل تحميل طلبات السائق"), false);
  }
  m_ordersFailed = !ok;
  m_loading = false;
  renderOrders();
  if (ok) tellOrders();
}

// Runs after a successful load, in two steps: it first reports the assignments the list proves,
// then asks for a single read of each order part that is still unknown.
void DriverDetailsScreen::tellOrders() {
  // The orders listed here are assigned to this driver: that settles an assignment whose answer
  // never came. Their status is of another vocabulary and proves nothing; an order marked for its
  // status (or another driver) is read alone by the memory.
  const std::optional<qint64> driverId = kit::idOf(json::at(m_driver, "id"));
  Json assigned = Json::array();
  for (const Json& row : m_orders) {
    const std::optional<qint64> id = kit::idOf(json::at(row, "id"));
    if (!id || !driverId) continue;
    // The reported row is cut down to the id and the driver. Passing on the listed row itself
    // would present its status as evidence as well.
    assigned.push_back(Json{{"id", *id},
                            {"driver", Json{{"id", *driverId}, {"name", json::at(m_driver, "name")}, {"phone", json::at(m_driver, "phone")}}}});
  }
  {
    const kit::OwnRead own(this);
    kit::sawRows(collections::orders(), assigned, false);
  }
  for (const Json& row : assigned)
    for (const QString& part : {QStringLiteral("status"), QStringLiteral("driver")}) {
      // An order can be marked for its status and its driver independently, so each part has its
      // own key and may cause its own read.
      const QString key = kit::recordKey(collections::orders(), kit::idOf(json::at(row, "id")).value_or(0), part);
      if (kit::unknownAt(key)) kit::readTarget(key);
    }
}

// Picks the page from the state, and the order of the tests matters: a failed load also leaves
// m_orders empty, so the failure must be tested before emptiness. While loading it returns before
// clearing, so the old cards stay built behind the spinner.
void DriverDetailsScreen::renderOrders() {
  if (m_loading) {
    m_ordersState->setCurrentIndex(0);
    return;
  }
  while (QLayoutItem* item = m_orderList->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (m_ordersFailed) {
    m_ordersState->setCurrentIndex(3);
    return;
  }
  if (m_orders.empty()) {
    m_ordersState->setCurrentIndex(1);
    return;
  }
  for (const Json& row : m_orders) m_orderList->addWidget(orderCard(row));
  m_ordersState->setCurrentIndex(2);
}

// Builds one tappable card: the id in a circle, number, total and date in the middle, and a status
// chip at the end.
QWidget* DriverDetailsScreen::orderCard(const Json& row) {
  auto* card = new TapFrame;
  card->setObjectName(QStringLiteral("driverOrder"));
  card->setCursor(Qt::PointingHandCursor);
  card->setStyleSheet(QStringLiteral("QFrame#driverOrder { background: white; border: 1px solid %1; border-radius: 12px; }").arg(css(Palette::border)));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 10, 12, 10);
  h->setSpacing(12);
  auto* circle = plainLabel(json::text(json::at(row, "id")));
  circle->setFixedSize(40, 40);
  circle->setAlignment(Qt::AlignCenter);
  // The radius is half of the fixed 40-pixel side, which makes the label a circle.
  circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 800;")
                            .arg(css(Palette::tint(Palette::primary, 0.12)), css(Palette::primary)));
  h->addWidget(circle);
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  auto* number = rightLabel(QStringLiteral("طلب رقم: ") + json::text(json::at(row, "order_number")));
  number->setFont(TextStyle::font(14, 800));
  auto* total = rightLabel(QStringLiteral("الإجمالي: ") + json::text(json::at(row, "total")) + QStringLiteral(" د.ع"));
  auto* created = rightLabel(json::text(json::at(row, "created_at")));
  created->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(css(Palette::muted)));
  v->addWidget(number);
  v->addWidget(total);
  v->addWidget(created);
  h->addLayout(v, 1);
  const std::optional<qint64> rowId = kit::idOf(json::at(row, "id"));
  if (rowId) {
    // A status or a driver of this order whose answer never came, from any screen.
    auto* unsure = rightLabel(QStringLiteral("لم يصل رد الخادم على آخر تغيير لهذا الطلب؛ ربما تم"));
    unsure->setObjectName(QStringLiteral("driverOrderUnknown"));
    unsure->setWordWrap(true);
    unsure->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(css(Palette::warning)));
    v->addWidget(unsure);
    // The condition is evaluated after this method has returned, so it holds the id by value. The
    // lookup covers the order's row, not one part of it.
    kit::showWhile(unsure, [id = *rowId] { return kit::unknownRow(collections::orders(), id); });
  }
  const QString status = json::text(json::at(row, "status"));
  // A status outside the known set still gets a chip, with its raw text and the default blue.
  const QColor c = _statusColor(status);
  auto* chip = plainLabel(_statusLabel(status));
  chip->setObjectName(QStringLiteral("statusChip"));
  chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 3px 10px; font-weight: 800; font-size: 12px; }")
                          .arg(c.name(), css(Palette::tint(c, 0.10)), css(Palette::tint(c, 0.45))));
  h->addWidget(chip, 0, Qt::AlignVCenter);
  const std::optional<qint64> orderId = kit::idOf(json::at(row, "id"));
  // The id is captured instead of the row, since the row is a reference into m_orders, which a
  // later load replaces. A row without an id yields a card that ignores taps.
  card->setOnTap([this, orderId] {
    // Coming back does not reload the list.
    if (!orderId) return;
    if (Navigator* nav = Navigator::of(this)) nav->pushNamed(QStringLiteral("/order-details"), QVariant::fromValue(*orderId));
  });
  return card;
}
