#include "features/orders/order_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icons.h"
#include "ui/load_stack.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/assign_driver_screen.h"
#include "features/orders/order_print_screen.h"
#include "features/orders/order_record.h"
#include "ui/tile_grid.h"
#include "ui/result_relay.h"

#include <algorithm>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <limits>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace {
// Only a whole number names an order: text, a fraction or nothing builds no page (it would
// otherwise open order 0).
std::optional<qint64> orderIdArgument(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::LongLong:
      return v.toLongLong();
    case QMetaType::ULong: case QMetaType::ULongLong:
      if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) return qint64(v.toULongLong());
      return std::nullopt;
    default:
      return std::nullopt;
  }
}
}  // namespace

static RouteRegistrar orderDetailsRoute("/order-details", [](const QVariant& arg) -> QWidget* {
  const std::optional<qint64> id = orderIdArgument(arg);
  return id ? new OrderDetailsScreen(*id) : nullptr;
});

namespace {
const OrderReader kDetails = OrderReader::Details;
// The list orders belong to; one order is read alone under it.
const QString kOrdersCollection = collections::orders();
QString orderPath(qint64 id) { return kOrdersCollection + QLatin1Char('/') + QString::number(id); }

QString field(const Json& order, const char* key) { return OrderRecord::field(kDetails, order, key).value_or(QString()); }

// A square tile with an icon in the primary colour on 10 % primary.
QLabel* iconTile(const QString& icon, int size) {
  auto* tile = new QLabel;
  tile->setFixedSize(size, size);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(icon, size * 11 / 20, Palette::primary));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                          .arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  return tile;
}

QWidget* sectionCard(QWidget* child, const QString& icon, const QString& title) {
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(iconTile(icon, 34));
  head->addWidget(styledLabel(title, TextStyle::font(15.5, 900), Palette::text), 1);
  col->addLayout(head);
  col->addSpacing(12);
  col->addWidget(child);
  return glassCard(col);
}

QWidget* infoRow(const QString& label, const QString& value, const QColor& valueColor = Palette::text) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 6, 0, 6);
  h->setSpacing(8);
  auto* l = styledLabel(label, TextStyle::font(13.5, 700), Palette::muted);
  l->setWordWrap(true);
  auto* v = styledLabel(value, TextStyle::font(14, 800), valueColor);
  v->setWordWrap(true);
  v->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  h->addWidget(l, 4);
  h->addWidget(v, 7);
  return row;
}

QWidget* totalRow(const QString& label, const QString& value, bool bold, const QColor& color) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 4, 0, 4);
  h->addWidget(styledLabel(label, TextStyle::font(13.5, 700), Palette::muted), 1);
  h->addWidget(styledLabel(value, TextStyle::font(bold ? 16 : 14.5, bold ? 900 : 700), color));
  return row;
}


QWidget* itemTile(const Json& item) {
  auto* tile = new QFrame;
  tile->setObjectName(QStringLiteral("orderItemTile"));
  tile->setStyleSheet(QStringLiteral("QFrame#orderItemTile { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"));
  auto* col = new QVBoxLayout(tile);
  col->setContentsMargins(1, 1, 1, 8);
  col->setSpacing(3);
  auto* picture = new NetworkImage;
  picture->setRounded(11);
  picture->setMinimumHeight(40);
  picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* placeholder = new QLabel;
  placeholder->setAlignment(Qt::AlignCenter);
  placeholder->setPixmap(appIconPixmap(QStringLiteral("image"), 34, Palette::muted));
  placeholder->setStyleSheet(QStringLiteral("background: #F6F7F9; border-top-left-radius: 11px; border-top-right-radius: 11px;"));
  picture->setFallbackWidget(placeholder);
  const QString photo = OrderRecord::itemField(kDetails, item, "photo").value_or(QString());
  if (!photo.trimmed().isEmpty()) picture->setUrl(photo);
  col->addWidget(picture, 1);
  auto* text = new QVBoxLayout;
  text->setContentsMargins(8, 4, 8, 0);
  text->setSpacing(2);
  auto* name = styledLabel(OrderRecord::itemField(kDetails, item, "product").value_or(QString()), TextStyle::font(12.5, 900), Palette::text);
  name->setWordWrap(true);
  // Two lines at most, and always room for two, so the pictures of a row line up.
  name->setFixedHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
  name->setAlignment(Qt::AlignTop | Qt::AlignRight | Qt::AlignAbsolute);
  text->addWidget(name);
  const auto mini = [&](const QString& label, const char* key, const QColor& color, int weight) {
    auto* l = styledLabel(label + QStringLiteral(": ") + OrderRecord::itemField(kDetails, item, key).value_or(QString()),
                          TextStyle::font(12, weight), color);
    l->setObjectName(QStringLiteral("itemLine"));
    text->addWidget(l);
  };
  mini(QStringLiteral("السعر"), "price", Palette::muted, 500);
  mini(QStringLiteral("الكمية"), "qty", Palette::muted, 500);
  mini(QStringLiteral("المجموع"), "total", Palette::success, 800);
  col->addLayout(text);
  return tile;
}
}  // namespace

int OrderDetailsScreen::gridColumns(int width) {
  if (width >= 900) return 4;
  if (width >= 650) return 3;
  return 2;
}

OrderDetailsScreen::OrderDetailsScreen(qint64 orderId, QWidget* parent) : QWidget(parent), m_orderId(orderId) {
  setObjectName(QStringLiteral("OrderDetailsScreen"));
  setLayoutDirection(Qt::RightToLeft);
  fillWithPageColour(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("تفاصيل الطلب"));
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, [this] { _loadOrder(); });
  auto* print = new QToolButton;
  print->setObjectName(QStringLiteral("printAction"));
  print->setIcon(appIcon(QStringLiteral("print"), Palette::text));
  print->setIconSize(QSize(22, 22));
  print->setToolTip(QStringLiteral("طباعة"));
  print->setAccessibleName(QStringLiteral("طباعة"));
  connect(print, &QToolButton::clicked, this, [this] { _openPrint(); });
  m_bar->addAction(print);
  m_printAction = print;
  root->addWidget(m_bar);

  // Outside the scrolled content, which every load builds anew.
  auto* notes = new QVBoxLayout;
  notes->setContentsMargins(14, 8, 14, 0);
  notes->setSpacing(6);
  m_statusNote = new kit::UnknownNote(
      this, QStringLiteral("لم يصل رد الخادم على تغيير الحالة، وربما وصل إليه. تعرض الصفحة الحالة التي يحملها الخادم عند كل تحديث"));
  m_statusNote->setObjectName(QStringLiteral("statusUnknownNote"));
  m_driverNote = new kit::UnknownNote(
      this, QStringLiteral("لم يصل رد الخادم على تعيين السائق، وربما وصل إليه. تعرض الصفحة السائق الذي يحمله الخادم عند كل تحديث"));
  m_driverNote->setObjectName(QStringLiteral("driverUnknownNote"));
  // Marked while a status or a driver sent from any screen has no answer and no read has shown it.
  m_statusNote->follow({kit::recordKey(kOrdersCollection, m_orderId, QStringLiteral("status"))});
  m_driverNote->follow({kit::recordKey(kOrdersCollection, m_orderId, QStringLiteral("driver"))});
  notes->addWidget(m_statusNote);
  notes->addWidget(m_driverNote);
  root->addLayout(notes);
  // A status or a driver of this order whose answer never came, decided by a read not of this
  // screen (the list's, the app's own at its bound): the order reads again and shows the server's.
  kit::followDecisions(
      this, [this](const kit::Decision& d) { return d.in(kOrdersCollection) && d.id == m_orderId; },
      [this] { _loadOrder(); });

  m_scroll = pageScroll();
  // A note showing or going above the page changes the room under it: a page scrolled to its end
  // (where the actions are, which the user has just pressed) stays at its end instead of being
  // pushed down under the window's edge.
  QScrollBar* bar = m_scroll->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (!m_rebuilding) m_atEnd = value >= bar->maximum();
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (!m_rebuilding && m_atEnd) bar->setValue(maximum);
  });
  m_body = new LoadStack(m_scroll);
  connect(m_body, &LoadStack::retry, this, [this] { _loadOrder(); });
  root->addWidget(m_body, 1);

  redraw();
  _loadOrder();
}

void OrderDetailsScreen::redraw() {
  m_printAction->setEnabled(m_order.has_value());
  if (m_loading) {
    m_body->showLoading();
    return;
  }
  if (!m_order) {
    m_body->showFailed(m_failure.isEmpty() ? QStringLiteral("فشل تحميل البيانات") : m_failure);
    return;
  }
  // A reload keeps the place on the page, and the end when it was there.
  QScrollBar* bar = m_scroll->verticalScrollBar();
  const int scroll = bar->value();
  const bool atEnd = m_atEnd;
  m_rebuilding = true;
  QWidget* old = m_scroll->takeWidget();
  if (old) old->deleteLater();
  m_scroll->setWidget(_buildContent());
  m_body->showContent();
  bar->setValue(atEnd ? bar->maximum() : scroll);
  m_rebuilding = false;
  m_atEnd = atEnd || bar->value() >= bar->maximum();
}

QCoro::Task<> OrderDetailsScreen::_loadOrder() {
  QPointer<OrderDetailsScreen> self(this);
  m_loading = true;
  redraw();
  const ApiResult r = co_await ApiClient::getClient()->get(orderPath(m_orderId));
  if (!self) co_return;
  m_failure.clear();
  if (!r.ok()) {
    m_failure = QStringLiteral("خطأ في الاتصال بالخادم");
  } else {
    const Json& data = json::at(r.body(), "data");
    if (envelope::statusTrue(r.body()) && !data.is_null()) {
      try {
        if (!data.is_object()) throw OrderFormError::wrongForm(QStringLiteral("data"), data, OrderFormError::Form::Record);
        Json items = OrderRecord::items(kDetails, data);
        m_order = data;
        m_items = std::move(items);
      } catch (const OrderFormError&) {
        m_failure = QStringLiteral("خطأ في الاتصال بالخادم");  // a malformed record counts as a failed request
      }
    } else {
      m_failure = QStringLiteral("فشل تحميل البيانات");
    }
  }
  if (!m_failure.isEmpty()) {
    // The order as shown before may be out of date (a status just changed): the failure panel
    // stands in its place until a load succeeds.
    m_order.reset();
    showToast(this, m_failure, false);
  }
  m_loading = false;
  redraw();
  // A change whose answer never came is settled by what this read shows, whichever screen sent it.
  if (m_order) {
    const kit::OwnRead own(this);
    kit::sawRecord(orderPath(m_orderId), &*m_order);
  }
}

bool OrderDetailsScreen::holdsStatus(const Json& order, const QString& key) {
  return OrderRecord::valueText(json::at(order, "status")) == key;
}

QCoro::Task<std::optional<QString>> OrderDetailsScreen::askStatus(QWidget* context, std::optional<QString> current) {
  QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("orderStatusDialog"));
  dialog->setWindowTitle(QStringLiteral("تغيير حالة الطلب"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  dialog->setMinimumWidth(340);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(22, 20, 22, 14);
  col->setSpacing(10);
  col->addWidget(styledLabel(QStringLiteral("تغيير حالة الطلب"), TextStyle::font(16, 800), Palette::text));
  col->addWidget(styledLabel(QStringLiteral("اختر الحالة"), TextStyle::font(13, 700), Palette::muted));
  auto* combo = new QComboBox(dialog);
  combo->setObjectName(QStringLiteral("statusBox"));
  combo->setPlaceholderText(QStringLiteral("اختر الحالة"));
  for (const auto& s : OrderStatus::all()) combo->addItem(s.label, s.key);
  // A key outside the five shows no selection.
  combo->setCurrentIndex(current ? combo->findData(*current) : -1);
  col->addWidget(combo);
  col->addLayout(dialogButtons(dialog, QStringLiteral("حفظ")));
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  const int code = answer.toInt();
  std::optional<QString> chosen;
  if (code == 1 && dialog) {
    const int i = combo->currentIndex();
    // Nothing picked: the current key goes back unchanged.
    if (i >= 0)
      chosen = combo->itemData(i).toString();
    else
      chosen = current;
  }
  if (dialog) dialog->deleteLater();
  co_return chosen;
}

QCoro::Task<> OrderDetailsScreen::_changeStatus() {
  if (!m_order || m_loading) co_return;
  QPointer<OrderDetailsScreen> self(this);
  // The dialog opens on the status the server holds now: the page's last read may be older than a
  // status that landed since (an earlier one whose answer never came). A failed read opens nothing.
  co_await _loadOrder();
  if (!self || !m_order) co_return;
  const Json& status = json::at(*m_order, "status");
  std::optional<QString> current;
  if (!status.is_null()) current = OrderRecord::valueText(status);
  const std::optional<QString> chosen = co_await askStatus(this, current);
  if (!self || !chosen) co_return;
  co_await _saveStatus(*chosen);
}

namespace {
// The order read again after a status change whose answer never came.
QCoro::Task<kit::Seen> readStatus(QPointer<OrderDetailsScreen> screen, QString key) {
  if (!screen) co_return kit::Seen::Unread;
  co_await screen->_loadOrder();
  co_return screen && screen->order() ? kit::Seen::NotYet : kit::Seen::Unread;
}
}  // namespace

QCoro::Task<> OrderDetailsScreen::_saveStatus(QString status) {
  QPointer<OrderDetailsScreen> self(this);
  Json body = Json::object();
  body["status"] = status.toStdString();
  // A read that does not give the order's status (or no longer lists the order) cannot show it.
  kit::Reread reread = kit::Reread::recordJudged(kit::Change::Edit, kOrdersCollection, m_orderId, [status](const Json* order) {
    if (!order || !json::has(*order, "status")) return kit::Seen::Unread;
    return holdsStatus(*order, status) ? kit::Seen::Landed : kit::Seen::NotYet;
  });
  reread.part(QStringLiteral("status")).readAlone(orderPath(m_orderId)).shownBy([self, status] { return readStatus(self, status); });
  // Chosen on what the page showed: just before it goes the page reads the order again. The status
  // the server holds already is not sent; one that changed on the server since the page showed it
  // stops it, and the page shows the server's status for the user to choose again.
  // A status this page sent and was told done is known to the user, whatever the page showed
  // when the dialog opened; one found landed only now (its answer never came) is not.
  std::optional<QString> shown;
  if (m_order && json::has(*m_order, "status")) shown = OrderRecord::valueText(json::at(*m_order, "status"));
  reread.readyBy([self, status, shown](QPointer<QWidget>, ApiRequest) -> QCoro::Task<kit::Prepared> {
    if (!self) co_return kit::Prepared{kit::Ready::Stop};
    co_await self->_loadOrder();
    // A failed read said so on the page.
    if (!self || !self->order()) co_return kit::Prepared{kit::Ready::Stop};
    if (holdsStatus(*self->order(), status)) {
      showToast(self, kit::unknown::heldAlready(), true);
      co_return kit::Prepared{kit::Ready::Held};
    }
    bool told = std::any_of(self->m_toldDone.cbegin(), self->m_toldDone.cend(),
                            [&](const QString& done) { return holdsStatus(*self->order(), done); });
    // A status of the user's own whose answer never came and that a read found landed (while this
    // one waited for it) is no change by another till either.
    for (const ApiRequest& own : kit::ownLandings(kit::recordKey(kOrdersCollection, self->m_orderId, QStringLiteral("status"))))
      if (own.json && holdsStatus(*self->order(), json::text(json::at(*own.json, "status")))) told = true;
    if (shown && !holdsStatus(*self->order(), *shown) && !told) {
      showToast(self, kit::unknown::staleNotice(), false);
      co_return kit::Prepared{kit::Ready::Stop};
    }
    co_return kit::Prepared{};
  });
  const kit::Sent sent = co_await kit::send(
      this, kit::request("POST", orderPath(m_orderId) + QStringLiteral("/status"), body),
      std::move(reread));
  if (!self) co_return;
  if (sent.skipped) {
    // The road said why where there is something to say (done already, changed under the page);
    // "إلغاء" and the same status pressed again while it is out say nothing more.
    if (sent.why == kit::NotSent::Done || sent.why == kit::NotSent::Held) Navigator::setResult(this, true);
    co_return;
  }
  if (sent.unknown) {
    // The server may hold the new status: no failure is shown. The road read the order again
    // (the page shows the status the server holds) and the note stays until a read shows it.
    Navigator::setResult(this, true);
    if (sent.landed) showToast(this, QStringLiteral("تم تحديث حالة الطلب ✔️"), true);
    co_return;
  }
  const ApiResult& r = sent.result;
  if (!r.ok()) {
    showToast(this, kit::failedWriteText(r, QStringLiteral("خطأ أثناء التحديث")), false);
    co_return;
  }
  if (!envelope::statusTrue(r.body())) {
    showToast(this, kit::failedWriteText(r, QStringLiteral("فشل التحديث")), false);
    co_return;
  }
  showToast(this, QStringLiteral("تم تحديث حالة الطلب ✔️"), true);
  m_toldDone.append(status);
  Navigator::setResult(this, true);  // the orders list shows the new status when this closes
  co_await _loadOrder();
}

QCoro::Task<> OrderDetailsScreen::_assignDriver() {
  QPointer<OrderDetailsScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  auto* page = new AssignDriverScreen(m_orderId);
  const QVariant result = co_await nav->push(page);
  if (!self) co_return;
  // An assignment that answered with data reloads; leaving the page does not, unless an
  // assignment from it went unanswered: the order then shows the driver the server holds.
  const bool answered = result.isValid() && !result.isNull();
  if (!answered && !m_driverNote->isVisibleTo(this)) co_return;
  Navigator::setResult(this, true);
  co_await _loadOrder();
}

QCoro::Task<> OrderDetailsScreen::_openPrint() {
  if (!m_order) co_return;
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new OrderPrintScreen(m_orderId));
  co_return;
}

QWidget* OrderDetailsScreen::_buildContent() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("orderDetailsContent"));
  content->setStyleSheet(QStringLiteral("QWidget#orderDetailsContent { background: #F6F7F9; }"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(14, 14, 14, 30);
  col->setSpacing(12);
  col->addWidget(_headerCard());
  col->addWidget(_customerCard());
  col->addWidget(_shippingCard());
  col->addWidget(_itemsCard());
  col->addWidget(_totalsCard());
  col->addSpacing(4);
  col->addWidget(_actions());
  col->addStretch(1);
  return content;
}

QWidget* OrderDetailsScreen::_headerCard() {
  const Json& order = *m_order;
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(iconTile(QStringLiteral("receipt_long"), 42));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* number = styledLabel(QStringLiteral("طلب #: ") + field(order, "order_number"), TextStyle::font(16, 900), Palette::text);
  number->setObjectName(QStringLiteral("orderNumber"));
  auto* total = styledLabel(QStringLiteral("الإجمالي: ") + field(order, "total"), TextStyle::font(13.5, 500), Palette::muted);
  total->setObjectName(QStringLiteral("orderTotal"));
  texts->addWidget(number);
  texts->addWidget(total);
  row->addLayout(texts, 1);
  auto* pill = styledLabel(field(order, "status"), TextStyle::font(12.5, 800), Palette::primary);
  pill->setObjectName(QStringLiteral("statusPill"));
  pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 13px; padding: 4px 12px; border: none; }")
                          .arg(Palette::css(Palette::primary), Palette::css(Palette::tint(Palette::primary, 0.10))));
  row->addWidget(pill, 0, Qt::AlignVCenter);
  return glassCard(row);
}

QWidget* OrderDetailsScreen::_customerCard() {
  const Json& order = *m_order;
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(infoRow(QStringLiteral("الاسم"), field(order, "customer_name")));
  col->addWidget(infoRow(QStringLiteral("الهاتف"), field(order, "customer_phone")));
  if (auto a = OrderRecord::field(kDetails, order, "shipping_address")) col->addWidget(infoRow(QStringLiteral("العنوان"), *a));
  return sectionCard(box, QStringLiteral("person"), QStringLiteral("معلومات العميل"));
}

QWidget* OrderDetailsScreen::_shippingCard() {
  const Json& order = *m_order;
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(infoRow(QStringLiteral("شركة الشحن"), field(order, "shipping_company")));
  col->addWidget(infoRow(QStringLiteral("رسوم التوصيل"), field(order, "shipping_cost")));
  col->addWidget(infoRow(QStringLiteral("طريقة الدفع"), field(order, "payment_method")));
  if (auto d = OrderRecord::field(kDetails, order, "driver"))
    col->addWidget(infoRow(QStringLiteral("السائق"), *d, Palette::primary));
  if (auto n = OrderRecord::field(kDetails, order, "notes")) {
    auto* note = styledLabel(QStringLiteral("📝 ملاحظات: ") + *n, TextStyle::font(13.5, 500), Palette::muted);
    note->setObjectName(QStringLiteral("orderNotes"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("QLabel { color: #6B7280; background: #F6F7F9; border: 1px solid #E6E8EC;"
                                       " border-radius: 12px; padding: 10px; }"));
    col->addSpacing(8);
    col->addWidget(note);
  }
  return sectionCard(box, QStringLiteral("local_shipping"), QStringLiteral("الشحن والدفع"));
}

QWidget* OrderDetailsScreen::_itemsCard() {
  QWidget* inner;
  if (m_items.empty()) {
    inner = styledLabel(QStringLiteral("لا توجد أصناف في هذا الطلب"), TextStyle::font(13.5, 700), Palette::muted);
  } else {
    // Tiles are 0.78 as wide as they are high.
    auto* grid = new TileGrid(&OrderDetailsScreen::gridColumns, [](int) { return 0.78; }, 10);
    grid->setObjectName(QStringLiteral("orderItemsGrid"));
    for (const Json& item : m_items) grid->addTile(itemTile(item));
    inner = grid;
  }
  return sectionCard(inner, QStringLiteral("inventory_2"), QStringLiteral("الأصناف"));
}

QWidget* OrderDetailsScreen::_totalsCard() {
  const OrderTotals t = OrderRecord::totals(kDetails, *m_order);
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(totalRow(QStringLiteral("الإجمالي الفرعي"), numtext::money2(t.subtotal), false, Palette::text));
  col->addWidget(totalRow(QStringLiteral("الشحن"), numtext::money2(t.shipping), false, Palette::text));
  col->addSpacing(4);
  col->addWidget(dividerLine());
  col->addSpacing(4);
  col->addWidget(totalRow(QStringLiteral("الإجمالي النهائي"), numtext::money2(t.finalTotal), true, Palette::primary));
  return sectionCard(box, QStringLiteral("attach_money"), QStringLiteral("الإجماليات"));
}

QWidget* OrderDetailsScreen::_actions() {
  // A wide button keeps its icon beside its text, both centred.
  const auto button = [](const QString& icon, const QString& text, bool outlined) {
    auto* b = new QPushButton;
    b->setAccessibleName(text);
    b->setMinimumHeight(46);
    if (outlined) b->setProperty("kind", "outlined");
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(8);
    auto* i = new QLabel;
    i->setPixmap(appIconPixmap(icon, 20, outlined ? Palette::primary : QColor(Qt::white)));
    auto* t = styledLabel(text, TextStyle::font(14, 800), outlined ? Palette::text : QColor(Qt::white));
    for (QWidget* w : {static_cast<QWidget*>(i), static_cast<QWidget*>(t)}) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addStretch(1);
    h->addWidget(i);
    h->addWidget(t);
    h->addStretch(1);
    return b;
  };
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* status = button(QStringLiteral("swap_horiz"), QStringLiteral("تغيير الحالة"), false);
  auto* driver = button(QStringLiteral("local_shipping"), QStringLiteral("تعيين سائق"), true);
  status->setObjectName(QStringLiteral("changeStatusButton"));
  driver->setObjectName(QStringLiteral("assignDriverButton"));
  connect(status, &QPushButton::clicked, this, [this] { _changeStatus(); });
  connect(driver, &QPushButton::clicked, this, [this] { _assignDriver(); });
  // Busy while a status or a driver of this order is on its way, from this page or another.
  kit::holdWhileWriting(status, kit::recordKey(kOrdersCollection, m_orderId), QStringLiteral("status"));
  kit::holdWhileWriting(driver, kit::recordKey(kOrdersCollection, m_orderId), QStringLiteral("driver"));
  h->addWidget(status, 1);
  h->addWidget(driver, 1);
  return row;
}
