/*
 * Shows a list of drivers as cards and assigns one of them to a single order, after a confirmation
 * and a fresh read of that order. loadDrivers fills m_drivers, rebuildList turns it into cards,
 * and redraw puts m_loading and m_assigning on the page and its buttons. assignDriver runs from
 * the confirmation through the check and the POST to one branch for the outcome; when the outcome
 * is unknown a note stays on the page in place of a failure. hasDriver judges whether the order
 * holds the driver, both before sending and in the rereads afterwards. The coroutines keep a
 * QPointer to the page and stop after a wait if it is gone.
 */
#include "features/orders/assign_driver_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/kit/paged_rows.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/order_record.h"
#include "ui/tile_grid.h"
#include "ui/result_relay.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace {
// One line of a card: icon and text, cut with an ellipsis when too long.
class CardLineLabel final : public QLabel {
 public:
  // The Ignored width policy keeps a long name from widening its card: the layout may shrink the
  // label down to 10 px, and resizeEvent then cuts the text to the width it was given.
  explicit CardLineLabel(const QString& text) : m_full(text) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Digits alone would otherwise align by their own direction, away from their icon.
    setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    QLabel::setText(text);
  }

 protected:
  // Cuts from m_full and not from the text on show, so a card that grows wider gets back the words
  // it had lost.
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
  }

 private:
  // The uncut text; text() may return the shortened one.
  QString m_full;
};

const QString kUnknownAssignment = QStringLiteral("لم يصل رد الخادم على تعيين السائق، وربما وصل إليه.");

// The font is set before the label gets its first size, as resizeEvent measures the cut with the
// label's own font.
QWidget* iconLine(const QString& icon, const QString& text, double size, int weight, const QColor& color) {
  auto* t = new CardLineLabel(text);
  t->setFont(TextStyle::font(size, weight));
  t->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(Palette::css(color)));
  return iconTextRow(icon, 16, color, 6, t);
}

// The filled "إسناد" button; while an assignment runs its icon is a small white spinner.
class AssignButton final : public QPushButton {
 public:
  // The face is made of child widgets in a layout because the spinner is a widget and cannot serve
  // as a QPushButton icon. The button thus has no text of its own, and the accessible name gives
  // screen readers the word.
  AssignButton() {
    setAccessibleName(QStringLiteral("إسناد"));
    setObjectName(QStringLiteral("assignButton"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(96, 40);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; padding: 0 14px; }"
                                 "QPushButton:disabled { background: %2; }"
                                 "QLabel { color: white; background: transparent; }")
                      .arg(Palette::css(Palette::primary), Palette::css(Palette::tint(Palette::primary, 0.55))));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setPixmap(appIconPixmap(QStringLiteral("check_circle"), 18, Qt::white));
    m_spinner = new Spinner(this, 16, 2.2, Qt::white);
    m_spinner->hide();
    auto* text = plainLabel(QStringLiteral("إسناد"), this);
    text->setFont(TextStyle::font(14, 800));
    // The children lie over the button; letting mouse events through them keeps a press or hover
    // on the icon or the word with the button itself.
    for (QWidget* w : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(text)})
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(m_icon);
    h->addWidget(m_spinner);
    h->addWidget(text);
  }
  // Disabling stops a second press and brings in the paler :disabled background. Icon and spinner
  // share one place in the row, as a hidden widget takes no room in a layout.
  void setBusy(bool busy) {
    setEnabled(!busy);
    m_icon->setVisible(!busy);
    m_spinner->setVisible(busy);
  }

 private:
  QLabel* m_icon;
  Spinner* m_spinner;
};
}  // namespace

// The limits belong to the wider layout: 759 px gives one column, 760 gives two, 1100 gives three.
int AssignDriverScreen::gridColumns(int width) {
  if (width >= 1100) return 3;
  if (width >= 760) return 2;
  return 1;
}

// Passes the data on as JSON text, so the opener receives an ordinary QString in the QVariant. An
// invalid QVariant means only that the answer carried no data, not that the assignment failed.
QVariant AssignDriverScreen::resultFor(const Json& answer) {
  const Json& data = json::at(answer, "data");
  if (data.is_null() || data.is_discarded()) return {};
  return QVariant(QString::fromUtf8(json::dump(data)));
}

// When both ids can be read they alone decide: driver 7 still matches after a change of name, and
// two namesakes with ids 7 and 8 do not match. If either id is missing, name and phone must both
// be equal after trimming. An order whose driver is not an object has no driver.
bool AssignDriverScreen::hasDriver(const Json& order, const Json& driver) {
  const Json& held = json::at(order, "driver");
  if (!held.is_object()) return false;
  const std::optional<qint64> heldId = kit::idOf(held), sentId = kit::idOf(driver);
  if (heldId && sentId) return *heldId == *sentId;
  const auto same = [&](const char* key) {
    return OrderRecord::valueText(json::at(held, key)).trimmed() == OrderRecord::valueText(json::at(driver, key)).trimmed();
  };
  return same("name") && same("phone");
}

// Builds the whole page before the load starts, because loadDrivers calls redraw at once and that
// needs m_body. The stack shows its spinner at index 0 and the page added here at index 1; redraw
// relies on that order.
AssignDriverScreen::AssignDriverScreen(qint64 orderId, QWidget* parent) : QWidget(parent), m_orderId(orderId) {
  setObjectName(QStringLiteral("AssignDriverScreen"));
  setLayoutDirection(Qt::RightToLeft);
  fillWithPageColour(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("تعيين السائق"));
  QAbstractButton* refresh = m_bar->addRefreshAction();
  refresh->setToolTip(QStringLiteral("تحديث القائمة"));
  refresh->setAccessibleName(QStringLiteral("تحديث القائمة"));
  // The returned task is not awaited: a QCoro task starts at once and runs on after its handle is
  // dropped.
  connect(m_bar, &AppBar::refreshRequested, this, [this] { loadDrivers(); });
  root->addWidget(m_bar);

  m_body = pagedrows::bodyWithSpinner();

  auto* page = new QWidget;
  m_column = new QVBoxLayout(page);
  m_column->setSpacing(0);
  // Header card.
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  auto* tile = new QLabel;
  tile->setFixedSize(36, 36);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(QStringLiteral("local_shipping"), 20, Palette::primary));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                          .arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(styledLabel(QStringLiteral("قائمة السائقين"), TextStyle::font(16, 900), Palette::text));
  texts->addWidget(styledLabel(QStringLiteral("اختر سائقاً لإسناده لهذا الطلب"), TextStyle::font(13, 500), Palette::muted));
  m_count = styledLabel(QStringLiteral("0"), TextStyle::font(14, 700), Palette::muted);
  m_count->setObjectName(QStringLiteral("driverCount"));
  head->addWidget(tile);
  head->addLayout(texts, 1);
  head->addWidget(m_count);
  m_column->addWidget(glassCard(head));
  m_column->addSpacing(12);
  // Takes no room while hidden.
  auto* noteBox = new QWidget;
  auto* noteRow = new QVBoxLayout(noteBox);
  noteRow->setContentsMargins(0, 0, 0, 12);
  m_note = new kit::UnknownNote(noteBox, kUnknownAssignment);
  m_note->setObjectName(QStringLiteral("assignUnknownNote"));
  noteRow->addWidget(m_note);
  // The key names the same collection, order id and "driver" part as the reread built in
  // assignDriver; change them together.
  m_note->follow({kit::recordKey(collections::orders(), m_orderId, QStringLiteral("driver"))});
  m_column->addWidget(noteBox);
  // No drivers.
  auto* emptyText = styledLabel(QStringLiteral("لا يوجد سائقين متاحين"), TextStyle::font(14, 600), Palette::muted);
  emptyText->setAlignment(Qt::AlignCenter);
  m_emptyCard = glassCard(emptyText, std::nullopt, QMargins(16, 22, 16, 22));
  m_column->addWidget(m_emptyCard);
  // The grid fills the rest of the page and scrolls.
  m_scroll = new QScrollArea;
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_column->addWidget(m_scroll, 1);
  // Takes the stretch while the grid is hidden, so the header and the empty card stay at the top
  // instead of spreading over the page.
  m_filler = new QWidget;
  m_filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  m_column->addWidget(m_filler, 1);
  m_body->addWidget(page);
  root->addWidget(m_body, 1);

  // Brings the count, the empty card and the filler in line with the empty m_drivers; this is also
  // what remains on show if the first load fails.
  rebuildList();
  redraw();
  loadDrivers();
}

// Serves both as the page's outer margin and as the gap between tiles, so the two stay equal: 10
// px on a page narrower than 420 px, otherwise 12.
int AssignDriverScreen::margin() const { return width() < 420 ? 10 : 12; }

// The constructor sets no margins on m_column; they come from here. m_grid is null while the list
// is empty.
void AssignDriverScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int m = margin();
  m_column->setContentsMargins(m, m, m, m);
  if (m_grid) m_grid->setSpacing(m);
}

// The static_cast holds because only _driverCard adds to m_buttons, and it adds AssignButtons.
// During an assignment the buttons of all cards turn busy, not just the one pressed.
void AssignDriverScreen::redraw() {
  m_body->setCurrentIndex(m_loading ? 0 : 1);
  for (QPushButton* b : m_buttons) static_cast<AssignButton*>(b)->setBusy(m_assigning);
}

// Rebuilds the cards from m_drivers. m_buttons is cleared first, since its pointers belong to the
// cards about to go and redraw would otherwise reach deleted buttons.
void AssignDriverScreen::rebuildList() {
  m_buttons.clear();
  m_count->setText(QString::number(m_drivers.size()));
  const bool empty = m_drivers.empty();
  m_emptyCard->setVisible(empty);
  m_scroll->setVisible(!empty);
  m_filler->setVisible(empty);
  // takeWidget gives up ownership, so the old holder has to be deleted here; deleteLater lets an
  // event still running inside it finish. m_grid lives in that holder and is nulled with it, which
  // resizeEvent checks for.
  QWidget* old = m_scroll->takeWidget();
  if (old) old->deleteLater();
  m_grid = nullptr;
  if (empty) return;
  QPointer<AssignDriverScreen> self(this);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("driverGridHolder"));
  holder->setStyleSheet(QStringLiteral("QWidget#driverGridHolder { background: #F6F7F9; }"));
  auto* hl = new QVBoxLayout(holder);
  hl->setContentsMargins(0, 0, 0, 0);
  // The column count follows the body's width; cards are 3.2 (one column) or 2.6 times as wide as high.
  m_grid = new TileGrid([self](int w) { return gridColumns(self ? self->width() : w); },
                        [](int cols) { return cols == 1 ? 3.2 : 2.6; }, margin());
  m_grid->setObjectName(QStringLiteral("driverGrid"));
  for (const Json& d : m_drivers) m_grid->addTile(_driverCard(d));
  hl->addWidget(m_grid);
  hl->addStretch(1);
  m_scroll->setWidget(holder);
}

// The click handler holds its own copy of the driver's JSON, so a refresh that replaces m_drivers
// cannot change whom a press assigns.
QWidget* AssignDriverScreen::_driverCard(const Json& driver) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* avatar = new NetworkImage;
  avatar->setFixedSize(52, 52);
  avatar->setCircle(true);
  auto* fallback = new QLabel;
  fallback->setAlignment(Qt::AlignCenter);
  fallback->setPixmap(appIconPixmap(QStringLiteral("person"), 28, Palette::primary));
  fallback->setStyleSheet(QStringLiteral("background: %1; border-radius: 26px;").arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  avatar->setFallbackWidget(fallback);
  const QString photo = OrderRecord::valueText(json::at(driver, "photo"));
  if (!photo.trimmed().isEmpty()) avatar->setUrl(photo);
  row->addWidget(avatar, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QString name = OrderRecord::valueText(json::at(driver, "name"));
  if (name.isEmpty()) name = QStringLiteral("سائق");
  auto* nameLabel = new CardLineLabel(name);
  nameLabel->setFont(TextStyle::font(15, 900));
  nameLabel->setStyleSheet(QStringLiteral("color: #1F2937; background: transparent; border: none;"));
  texts->addWidget(nameLabel);
  const Json& phone = json::at(driver, "phone");
  texts->addWidget(iconLine(QStringLiteral("phone"), phone.is_null() ? QStringLiteral("غير معروف") : OrderRecord::valueText(phone),
                            13, 500, Palette::muted));
  const Json& vehicle = json::at(driver, "vehicle");
  // `vehicle_number` is read only when `vehicle` is null; if the chosen one gives no text, the
  // line is left out.
  const QString vehicleText = OrderRecord::valueText(vehicle.is_null() ? json::at(driver, "vehicle_number") : vehicle);
  if (!vehicleText.isEmpty())
    texts->addWidget(iconLine(QStringLiteral("local_shipping_outlined"), vehicleText, 12.5, 500, Palette::muted));
  row->addLayout(texts, 1);

  auto* button = new AssignButton;
  // A refresh can finish while an assignment runs; cards built then start out busy like the
  // others.
  button->setBusy(m_assigning);
  connect(button, &QPushButton::clicked, this, [this, driver] { assignDriver(driver); });
  m_buttons.append(button);
  row->addWidget(button, 0, Qt::AlignVCenter);
  return glassCard(row, std::nullopt, QMargins(12, 12, 12, 12));
}

// Rebuilds the cards only from a usable answer. A null `data` counts as an empty list, while a
// failed request or `data` of another kind, such as an object, counts as a failure.
QCoro::Task<> AssignDriverScreen::loadDrivers() {
  QPointer<AssignDriverScreen> self(this);
  m_loading = true;
  redraw();
  const ApiResult r = co_await ApiClient::getClient()->get(collections::drivers());
  // The page may have been closed during the request; no member may be touched after that.
  if (!self) co_return;
  // One arm is a temporary, so the expression yields a new Json, which the const reference keeps
  // alive to the end of the scope.
  const Json& data = r.ok() ? json::at(r.body(), "data") : Json(nullptr);
  if (!r.ok() || !(data.is_null() || data.is_array())) {
    // The drivers of the last good load stay.
    showToast(this, QStringLiteral("تعذر تحميل السائقين"), false);
  } else {
    m_drivers = data.is_array() ? data : Json::array();
    rebuildList();
  }
  m_loading = false;
  redraw();
}

// Not a coroutine itself: it builds the dialog at once and hands back the task of yesNoAnswer.
// Without a context the dialog has no parent.
QCoro::Task<std::optional<bool>> AssignDriverScreen::confirmAssignment(QWidget* context, QString driverName) {
  QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("assignConfirmDialog"));
  dialog->setWindowTitle(QStringLiteral("تأكيد التعيين"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  dialog->setMinimumWidth(340);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(22, 20, 22, 14);
  col->setSpacing(12);
  col->addWidget(styledLabel(QStringLiteral("تأكيد التعيين"), TextStyle::font(16, 800), Palette::text));
  auto* message = styledLabel(QStringLiteral("هل تريد تعيين السائق \"") + driverName + QStringLiteral("\" لهذا الطلب؟"),
                              TextStyle::font(14.5, 500), Palette::muted);
  message->setObjectName(QStringLiteral("assignConfirmText"));
  message->setWordWrap(true);
  col->addWidget(message);
  col->addLayout(dialogButtons(dialog, QStringLiteral("تأكيد")));
  return yesNoAnswer(dialog);
}

// Unread means that nothing can be concluded: the page is gone, the request failed, the status is
// not true or no order object came. Only a usable order gives Landed or NotYet, and only then are
// the note's text and the shared record updated.
QCoro::Task<kit::Seen> AssignDriverScreen::readOrder(Json driver) {
  QPointer<AssignDriverScreen> self(this);
  const QString recordPath = collections::orders() + QLatin1Char('/') + QString::number(m_orderId);
  const ApiResult r = co_await ApiClient::getClient()->get(recordPath);
  if (!self) co_return kit::Seen::Unread;
  const Json& order = r.ok() ? json::at(r.body(), "data") : Json(nullptr);
  if (!r.ok() || !envelope::statusTrue(r.body()) || !order.is_object()) co_return kit::Seen::Unread;
  kit::sawRecord(recordPath, &order);
  const std::optional<QString> held = OrderRecord::field(OrderReader::Details, order, "driver");
  // Starts from kUnknownAssignment each time, so a later read replaces the driver named by an
  // earlier one instead of adding to it.
  m_note->label()->setText(kUnknownAssignment + QStringLiteral(" السائق لدى الخادم الآن: ") +
                           (held && !held->trimmed().isEmpty() ? *held : QStringLiteral("بدون سائق")));
  co_return hasDriver(order, driver) ? kit::Seen::Landed : kit::Seen::NotYet;
}

namespace {
// The reread may be run after the page is gone, and then answers Unread. As a free function it
// keeps page and driver as parameters in the coroutine's own frame, where they outlast the lambda
// that called it.
QCoro::Task<kit::Seen> readAssignment(QPointer<AssignDriverScreen> page, Json driver) {
  if (!page) co_return kit::Seen::Unread;
  co_return co_await page->readOrder(std::move(driver));
}
}  // namespace

// m_assigning is raised only after the confirmation, so a refusal leaves the buttons as they were.
// From then on, a path that keeps the page open must run to the end, where the buttons are freed;
// a path that closes the page returns early.
QCoro::Task<> AssignDriverScreen::assignDriver(Json driver) {
  if (m_assigning) co_return;
  QPointer<AssignDriverScreen> self(this);
  // The confirmation quotes the `name` key itself, even where the card shows "سائق".
  const std::optional<bool> yes = co_await confirmAssignment(this, OrderRecord::valueText(json::at(driver, "name")));
  // `yes != true` covers both the refusal (false) and the dismissal (nullopt).
  if (!self || yes != true) co_return;
  m_assigning = true;
  redraw();
  Json body = Json::object();
  // The id goes out as the JSON value the list gave, number or text, without conversion.
  body["driver_id"] = json::at(driver, "id");
  // The order's driver, wherever the order is read next (its details screen, once this page is gone).
  const QString recordPath = collections::orders() + QLatin1Char('/') + QString::number(m_orderId);
  // A list row gives no driver: only the order read alone shows the assignment.
  kit::Reread reread = kit::Reread::recordJudged(kit::Change::Edit, collections::orders(), m_orderId, [driver](const Json* order) {
    // An order without the key says nothing about its driver and proves nothing either way; a key
    // holding null is a real answer, NotYet.
    if (!order || !order->is_object() || !order->contains("driver")) return kit::Seen::Unread;
    return hasDriver(*order, driver) ? kit::Seen::Landed : kit::Seen::NotYet;
  });
  reread.part(QStringLiteral("driver"))
      .readAlone(recordPath)
      .shownBy([self, driver] { return readAssignment(self, driver); })
      .noted(m_note)
      // Proven only by a change: it goes only when the order read just before holds another driver.
      .readyBy([recordPath, driver](QPointer<QWidget> sender, ApiRequest) -> QCoro::Task<kit::Prepared> {
        // This read decides whether the POST goes. With driver 7 chosen, an order already holding
        // 7 gives Held and sends nothing, while one holding 9 or nobody goes on. A read that fails
        // or makes no sense stops with a toast, as the later proof would have nothing to compare
        // with.
        auto reading = ApiClient::getClient()->get(recordPath);
        const ApiResult r = co_await reading;
        if (!sender) co_return kit::Prepared{kit::Ready::Stop};
        // A 404 is an answer and not a lost connection: the order is gone, so it is reported as a
        // record with no content.
        if (!r.ok() && r.error().hasAnswer() && r.error().status == 404) {
          kit::sawRecord(recordPath, nullptr);
          showToast(sender, kit::unknown::goneNotice(), false);
          co_return kit::Prepared{kit::Ready::Stop};
        }
        const Json& order = r.ok() ? json::at(r.body(), "data") : Json(nullptr);
        if (!r.ok() || !envelope::statusTrue(r.body()) || !order.is_object()) {
          showToast(sender, kit::unknown::readBeforeFailed(), false);
          co_return kit::Prepared{kit::Ready::Stop};
        }
        kit::sawRecord(recordPath, &order);
        if (order.contains("driver") && hasDriver(order, driver)) {
          showToast(sender, QStringLiteral("هذا السائق معيّن لهذا الطلب بالفعل، فلم يُرسل شيء"), true);
          co_return kit::Prepared{kit::Ready::Held};
        }
        co_return kit::Prepared{};
      });
  const kit::Sent sent = co_await kit::send(
      this, kit::request("POST", recordPath + QStringLiteral("/assign-driver"), body),
      std::move(reread));
  if (!self) co_return;
  // Judged as an answer only after `skipped` and `unknown` are ruled out below; the order of the
  // branches matters.
  const ApiResult& r = sent.result;
  if (sent.skipped) {
    // Nothing went. This driver is the order's already (a read made now shows it; the road said
    // so): the order is read again by whoever opened this page. Otherwise "إلغاء" to a question,
    // or the same assignment pressed while it is out.
    if ((sent.why == kit::NotSent::Done || sent.why == kit::NotSent::Held) && Navigator::isPushed(this)) {
      // No POST answer is at hand here or in the landed branch below, so the result is a plain
      // true and not the text from resultFor.
      Navigator::closeScreen(this, QVariant(true));
      co_return;
    }
  } else if (sent.unknown && !sent.landed) {
    // The server may hold the new driver: no failure is shown. The note says so, with the driver
    // the order held at the read, until a read shows the assignment.
    m_note->show();
  } else if (sent.unknown) {
    // The answer was lost, but a later read found the driver on the order, so the user is told of
    // an ordinary success.
    m_note->hide();
    showToast(this, QStringLiteral("✅ تم تعيين السائق بنجاح"), true);
    // The order is read again by whoever opened this page.
    if (Navigator::isPushed(this)) {
      Navigator::closeScreen(this, QVariant(true));
      co_return;
    }
  } else if (!r.ok()) {
    // The outcome of this attempt is known, so a note left by an earlier one goes.
    m_note->hide();
    showToast(this, kit::failedWriteText(r, QStringLiteral("حدث خطأ أثناء التعيين")), false);
  } else if (!envelope::statusTrue(r.body())) {
    // The request got through but its envelope does not report success: the server turned the
    // assignment down.
    m_note->hide();
    showToast(this, kit::failedWriteText(r, QStringLiteral("فشل تعيين السائق")), false);
  } else {
    m_note->hide();
    showToast(this, QStringLiteral("✅ تم تعيين السائق بنجاح"), true);
    // A page that was not pushed stays open and goes on to the end, ready for another assignment.
    if (Navigator::isPushed(this)) {
      Navigator::closeScreen(this, resultFor(r.body()));
      co_return;
    }
  }
  m_assigning = false;
  redraw();
}
