/*
 * Shows the saved counter sales as a paged list of painted cards, with a delayed search and a
 * sheet for payment and day filters. A load builds its query from the search text and the applied
 * filters, awaits the server, appends the rows to the model and updates m_state; redraw() then
 * carries that state to the widgets. The delegate paints from the model's roles, not from the
 * record. Loads can overlap, so a load remembers the generation it started in and drops its rows
 * once a refresh has replaced it. Code after an await must first check that the screen still
 * exists.
 */
#include "features/pos/pos_sales_index_screen.h"

#include "ui/bidi_text.h"
#include "ui/painted_parts.h"
#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/ui_components.h"
#include "features/shared/pos_details_screen.h"
#include "core/collections.h"
#include "core/pos_sale_record.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {
const QColor kBorder(0xE6, 0xE8, 0xEC);
// Amber marks a sale with money still due, green a paid one; the status pill uses the colour for
// its text, icon, border and tint.
const QColor kPosSalesIndexAmber(0xF5, 0x9E, 0x0B);
const QColor kPosSalesIndexGreen(0x16, 0xA3, 0x4A);
constexpr int kCardGap = 12;
// Distance from the end of the scroll range, in scroll bar units, within which _onScroll() asks
// for the next page.
constexpr int kNearEnd = 220;
constexpr int kSearchPauseMs = 450;

// One zero-padded form, such as 2024-03-05, serves the date buttons, the filter summary and the
// query parameters alike.
QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Reads a field the way the list expects it; a field without a value becomes an empty string, so
// the labels built from it keep their prefix or suffix and nothing else.
QString listField(const Json& row, const char* key) {
  return PosSaleRecord::field(SaleReader::List, row, key).value_or(QString());
}
}  // namespace

// ---- model

QVariant PosSalesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  // A valid row at or past saleCount() has no record behind it, so it must be answered here,
  // before record() is asked for it. SpinnerRole tells the delegate whether this end row draws its
  // arc or stays empty for the retry button.
  if (index.row() >= saleCount()) {
    if (role == EndRole) return true;
    return role == SpinnerRole ? QVariant(loadingMore()) : QVariant();
  }
  const Json& row = record(index.row());
  switch (role) {
    case SpinnerRole:
    case EndRole: return false;
    // The whole record as JSON text, serialised anew on each request, so it costs more than the
    // other roles.
    case RowJsonRole: return QString::fromUtf8(json::dump(row));
    case Qt::DisplayRole:
    case InvoiceRole: return QStringLiteral("فاتورة: ") + listField(row, "invoiceNumber");
    case TotalRole: return listField(row, "totalAmount") + QStringLiteral(" د.ع");
    case CustomerRole: return listField(row, "customer_name");
    case DateRole: return listField(row, "saleDate");
    case PaymentRole: return listField(row, "payment_type");
    case OwingRole: return PosSaleRecord::isOwing(row);
    case StatusRole:
      // Uses the same isOwing() test as OwingRole, so the wording here and the colour and icon the
      // delegate picks from OwingRole agree.
      return PosSaleRecord::isOwing(row) ? QStringLiteral("باقي: ") + listField(row, "dueAmount")
                                         : QStringLiteral("مدفوع");
    default: return {};
  }
}

// ---- delegate

QSize PosSaleCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Cards take the list's whole width.
  int w = option.rect.width();
  // The delegate is created with the list as its parent, so the cast finds the view and the
  // viewport's width replaces that of the option's rectangle.
  if (auto* view = qobject_cast<QAbstractItemView*>(parent())) w = view->viewport()->width();
  if (index.data(PosSalesModel::EndRole).toBool()) return {w, 70};
  // 124 is the card: 14 of padding, lines of 24, 22 and 28 with gaps of 10 and 12 between them,
  // and 14 of padding again. kCardGap is added here and taken off again in paint(), which leaves
  // the space between cards. A change to a line's height there needs the same change here.
  return {w, 124 + kCardGap};
}

// Lays the card out by hand in three lines, each with one part at the start and one at the end.
// The end part is measured first on the upper two lines, and the start part is elided to what is
// left.
void PosSaleCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect cell = option.rect;
  if (index.data(PosSalesModel::EndRole).toBool()) {
    // A still arc: the list repaints rarely enough that a moving one is not worth a timer. A
    // failed page's row carries its retry button instead.
    if (index.data(PosSalesModel::SpinnerRole).toBool()) {
      const QRect c(cell.center().x() - 12, cell.center().y() - 12, 24, 24);
      p->setPen(QPen(Palette::primary, 2.8, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree: the arc starts at twelve o'clock (90 * 16)
      // and runs clockwise for three quarters of a circle (-270 * 16).
      p->drawArc(c, 90 * 16, -270 * 16);
    }
    // This early return needs its own restore() to match the save() at the top.
    p->restore();
    return;
  }
  // The half-pixel inset puts the one-pixel border on pixel centres; on whole coordinates
  // antialiasing would spread it over two pixels.
  const QRectF card = QRectF(cell.adjusted(1, 0, -1, -kCardGap)).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  const bool hover = option.state & QStyle::State_MouseOver;
  p->fillPath(path, hover ? QColor(0xFA, 0xFA, 0xFB) : Qt::white);
  p->setPen(QPen(kBorder, 1));
  p->drawPath(path);
  painted::Box box(p, card.toRect());

  const bool rtl = option.direction == Qt::RightToLeft;
  const QRect inner = card.toRect().adjusted(14, 14, -14, -14);
  // Places a box of width w at the start (right in RTL) or end of a line.
  auto atStart = [&](int y, int w, int h, int offset = 0) {
    // QRect::right() is left + width - 1, hence the + 1. With inner from 0 to 99, a box of width
    // 20 and no offset starts at 80 and ends exactly on 99.
    return rtl ? QRect(inner.right() - offset - w + 1, y, w, h) : QRect(inner.left() + offset, y, w, h);
  };
  auto atEnd = [&](int y, int w, int h, int offset = 0) {
    return rtl ? QRect(inner.left() + offset, y, w, h) : QRect(inner.right() - offset - w + 1, y, w, h);
  };
  // AlignAbsolute keeps Qt from swapping left and right under a right-to-left direction; the swap
  // has already been made by hand in this expression.
  const Qt::Alignment startAlign = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;

  // Line 1: invoice number, total.
  QFont big;
  big.setPixelSize(16);
  big.setWeight(QFont::Black);
  p->setFont(big);
  const QString total = index.data(PosSalesModel::TotalRole).toString();
  // The few extra pixels are slack, so rounding in the measured width does not clip the text.
  const int totalW = QFontMetrics(big).horizontalAdvance(total) + 4;
  const int y1 = inner.top();
  p->setPen(Palette::primary);
  drawBidiText(p, atEnd(y1, totalW, 24), Qt::AlignVCenter | Qt::AlignHCenter, total);
  p->setPen(Palette::text);
  // The total keeps its full width and the invoice number gives way: it gets the rest less a gap
  // of 10 and is elided to fit.
  const QRect inv = atStart(y1, inner.width() - totalW - 10, 24);
  drawBidiText(p, inv, startAlign, QFontMetrics(big).elidedText(index.data(PosSalesModel::InvoiceRole).toString(),
                                                                Qt::ElideRight, inv.width()));

  // Line 2: customer, date.
  QFont mid;
  mid.setPixelSize(14);
  mid.setWeight(QFont::Bold);
  QFont small = mid;
  small.setPixelSize(13);
  const int y2 = y1 + 24 + 10;
  const QString date = index.data(PosSalesModel::DateRole).toString();
  const int dateW = QFontMetrics(small).horizontalAdvance(date) + 4;
  p->setFont(small);
  p->setPen(Palette::muted);
  drawBidiText(p, atEnd(y2, dateW, 22), Qt::AlignCenter, date);
  // The offset sets the icon 4 pixels beyond the date, towards the middle of the card, in either
  // direction of layout.
  p->drawPixmap(atEnd(y2 + 3, 16, 16, dateW + 4), appIcon(QStringLiteral("event"), Palette::muted).pixmap(16, 16));
  p->drawPixmap(atStart(y2 + 3, 16, 16), appIcon(QStringLiteral("person"), Palette::muted).pixmap(16, 16));
  p->setFont(mid);
  // Starts 22 in, past the 16-pixel person icon and a gap of 6. The width leaves out the date and
  // 56 more: 20 for the date's icon and its gap, 22 for the start offset, and 14 of clear space
  // between the two texts.
  const QRect cust = atStart(y2, inner.width() - dateW - 20 - 24 - 12, 22, 22);
  drawBidiText(p, cust, startAlign, QFontMetrics(mid).elidedText(index.data(PosSalesModel::CustomerRole).toString(),
                                                                 Qt::ElideRight, cust.width()));

  // Line 3: payment chip, status pill.
  const int y3 = y2 + 22 + 12;
  const QString pay = index.data(PosSalesModel::PaymentRole).toString();
  // Text, 16 for the icon, 6 between them and 10 of padding on each side. The sums below rely on
  // these same numbers.
  const int payW = QFontMetrics(mid).horizontalAdvance(pay) + 16 + 6 + 20;
  const QRect chip = atStart(y3, payW, 28);
  QPainterPath chipPath;
  chipPath.addRoundedRect(QRectF(chip), 10, 10);
  p->fillPath(chipPath, QColor(0xF3, 0xF4, 0xF6));
  painted::control(p, chip, QStringLiteral("payment"));
  p->setPen(Palette::text);
  const QRect chipInner = chip.adjusted(10, 0, -10, 0);
  // right() - 15 makes a 16-pixel icon end exactly on the inner edge; the 6 from the top centres
  // it in the chip's height of 28.
  const QRect payIcon = rtl ? QRect(chipInner.right() - 15, chip.top() + 6, 16, 16) : QRect(chipInner.left(), chip.top() + 6, 16, 16);
  p->drawPixmap(payIcon, appIcon(QStringLiteral("payments"), Palette::muted).pixmap(16, 16));
  // The 22 taken from the icon's side is its 16 pixels plus the gap of 6.
  drawBidiText(p, chipInner.adjusted(rtl ? 0 : 22, 0, rtl ? -22 : 0, 0), startAlign, pay);

  const bool owing = index.data(PosSalesModel::OwingRole).toBool();
  const QColor c = owing ? kPosSalesIndexAmber : kPosSalesIndexGreen;
  const QString status = index.data(PosSalesModel::StatusRole).toString();
  QFont pillFont;
  pillFont.setPixelSize(13);
  pillFont.setWeight(QFont::Black);
  // Built like the payment chip, but with 11 of padding on each side. It is measured with
  // pillFont, which must also be the font set before the text is drawn.
  const int pillW = QFontMetrics(pillFont).horizontalAdvance(status) + 16 + 6 + 22;
  const QRect pill = atEnd(y3, pillW, 28);
  QPainterPath pillPath;
  pillPath.addRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p->fillPath(pillPath, Palette::tint(c, 0.12));
  p->setPen(QPen(Palette::tint(c, 0.22), 1));
  p->drawPath(pillPath);
  painted::control(p, pill, QStringLiteral("status"));
  const QRect pillInner = pill.adjusted(11, 0, -11, 0);
  const QRect pillIcon = rtl ? QRect(pillInner.right() - 15, pill.top() + 6, 16, 16) : QRect(pillInner.left(), pill.top() + 6, 16, 16);
  p->drawPixmap(pillIcon, appIcon(owing ? QStringLiteral("error") : QStringLiteral("check_circle"), c).pixmap(16, 16));
  p->setFont(pillFont);
  p->setPen(c);
  drawBidiText(p, pillInner.adjusted(rtl ? 0 : 22, 0, rtl ? -22 : 0, 0), startAlign, status);
  p->restore();
}

// ---- screen

PosSalesIndexScreen::PosSalesIndexScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosSalesIndexScreen"));
  auto* root = pagedrows::screenColumn(this);
  m_bar = new AppBar(this, QStringLiteral("فواتير نقطة البيع"));
  QToolButton* filter = m_bar->addAction(QStringLiteral("filter_list"), QStringLiteral("فلترة"));
  // The coroutine's task is dropped on purpose here and in the other handlers: a QCoro task runs
  // on without its handle. That is why it may finish after the screen is gone.
  connect(filter, &QToolButton::clicked, this, [this] { _openFilterSheet(); });
  QToolButton* refresh = m_bar->addAction(QStringLiteral("refresh"), QStringLiteral("تحديث"));
  connect(refresh, &QToolButton::clicked, this, [this] { _loadSales(true); });
  root->addWidget(m_bar);

  m_searchPause = new QTimer(this);
  // Single-shot and restarted on each edit, so a burst of typing gives one load: edits at 0, 200
  // and 400 ms load once, at 850 ms.
  m_searchPause->setSingleShot(true);
  m_searchPause->setInterval(kSearchPauseMs);
  connect(m_searchPause, &QTimer::timeout, this, [this] { _loadSales(true); });

  root->addWidget(_headerBar());
  // A sale whose answer never came, from any counter: marked until a load of this list (or the
  // memory's own read of a row it lists) shows it stored.
  auto* held = new QWidget;
  auto* heldRow = new QVBoxLayout(held);
  heldRow->setContentsMargins(16, 10, 16, 0);
  auto* heldNote = new kit::UnknownNote(held, kit::unknown::createNote());
  heldNote->setObjectName(QStringLiteral("pos_sales_unknown_note"));
  heldRow->addWidget(heldNote);
  heldNote->show();
  kit::showWhile(held, [] { return kit::unknownCreateIn(collections::posSales()); });
  root->addWidget(held);

  m_body = pagedrows::bodyWithSpinner();

  m_model = new PosSalesModel(this);
  m_list = pagedrows::cardList(QStringLiteral("pos_sales_list"), m_model);
  // The list must be the delegate's parent, because sizeHint() takes the card width from it.
  m_list->setItemDelegate(new PosSaleCardDelegate(m_list));
  connect(m_list, &QListView::clicked, this, &PosSalesIndexScreen::openRow);
  connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
  auto* listPage = new QWidget;
  auto* lp = new QVBoxLayout(listPage);
  lp->setContentsMargins(16, 12, 16, 0);
  lp->addWidget(m_list);
  m_body->addWidget(listPage);
  // The order in which pages join the stack fixes their index, and redraw() selects a page by the
  // number bodyPage() gives. Adding or moving a page breaks that match.
  m_body->addWidget(_errorState());
  root->addWidget(m_body, 1);

  // Runs after the widgets and the model exist, since redraw() uses their pointers unchecked and
  // the header gives them no initial value.
  redraw();
  // The first function picks out decisions about counter sales, the second reacts by fetching page
  // 1 again in place.
  kit::followDecisions(
      this, [](const kit::Decision& d) { return d.in(collections::posSales()); }, [this] { readFirstPageAgain(); });
  _loadSales(true);
}

// The timer is a child, so it would otherwise live until the base destructor deletes the children,
// after this class's members are gone.
PosSalesIndexScreen::~PosSalesIndexScreen() { m_searchPause->stop(); }

QWidget* PosSalesIndexScreen::_headerBar() {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(16, 12, 16, 0);
  col->setSpacing(10);
  col->addWidget(_searchBar());
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(_activeFiltersPill(), 1);
  auto* filter = new QPushButton(appIcon(QStringLiteral("tune"), Qt::white), QStringLiteral("فلترة"));
  filter->setObjectName(QStringLiteral("pos_sales_filter_button"));
  filter->setCursor(Qt::PointingHandCursor);
  filter->setMinimumHeight(40);
  filter->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                       " font-weight: 800; padding: 0 16px; }")
                            .arg(Palette::css(Palette::primary)));
  connect(filter, &QPushButton::clicked, this, [this] { _openFilterSheet(); });
  row->addWidget(filter);
  col->addLayout(row);
  return w;
}

QWidget* PosSalesIndexScreen::_searchBar() {
  m_searchBox = new QLineEdit;
  m_searchBox->setObjectName(QStringLiteral("pos_sales_search"));
  m_searchBox->setPlaceholderText(QStringLiteral("بحث برقم الفاتورة / اسم الزبون..."));
  m_searchBox->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_searchBox->setMinimumHeight(44);
  m_searchBox->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #E6E8EC; border-radius: 12px;"
                                            " padding: 0 8px; font-size: 14px; }"));
  // Surrounding spaces are not sent to the server. Restarting the timer is what delays the load
  // until typing pauses.
  connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString& t) {
    m_search = t.trimmed();
    m_searchPause->stop();
    m_searchPause->start();
  });
  return m_searchBox;
}

QWidget* PosSalesIndexScreen::_activeFiltersPill() {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("pos_sales_filters_pill"));
  box->setStyleSheet(QStringLiteral("QFrame#pos_sales_filters_pill { background: white; border: 1px solid #E6E8EC;"
                                    " border-radius: 12px; }"));
  box->setMinimumHeight(40);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(6);
  auto* icon = new QLabel;
  icon->setPixmap(appIcon(QStringLiteral("info"), Palette::muted).pixmap(18, 18));
  row->addWidget(icon);
  m_summary = plainLabel();
  m_summary->setObjectName(QStringLiteral("pos_sales_filters_summary"));
  m_summary->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(Palette::css(Palette::muted)));
  m_summary->setMinimumWidth(40);
  // Ignored keeps the text's length out of the layout: a long summary is elided by redraw()
  // instead of widening the row and pushing out the buttons beside it.
  m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(m_summary, 1);
  m_clearLink = new QPushButton(QStringLiteral("مسح"));
  m_clearLink->setObjectName(QStringLiteral("pos_sales_clear_filters"));
  m_clearLink->setFlat(true);
  m_clearLink->setCursor(Qt::PointingHandCursor);
  m_clearLink->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 800; border: none; background: transparent;"
                                            " padding: 0 4px; }")
                                 .arg(Palette::css(Palette::primary)));
  // Empties the payment and day filters and reloads; the search text stays in force.
  connect(m_clearLink, &QPushButton::clicked, this, [this] { applyFilters({}); });
  row->addWidget(m_clearLink);
  return box;
}

QWidget* PosSalesIndexScreen::_errorState() {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(24, 24, 24, 24);
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(appIcon(QStringLiteral("warning"), Palette::muted).pixmap(28, 28));
  icon->setAlignment(Qt::AlignCenter);
  col->addWidget(icon);
  m_errorText = plainLabel();
  m_errorText->setObjectName(QStringLiteral("pos_sales_error"));
  m_errorText->setAlignment(Qt::AlignCenter);
  m_errorText->setWordWrap(true);
  m_errorText->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::muted)));
  col->addWidget(m_errorText);
  auto* retry = new QPushButton(appIcon(QStringLiteral("refresh"), Qt::white), QStringLiteral("إعادة المحاولة"));
  retry->setCursor(Qt::PointingHandCursor);
  retry->setMinimumHeight(40);
  retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                      " font-weight: 800; padding: 0 18px; }")
                           .arg(Palette::css(Palette::primary)));
  // Starts over from page 1, unlike the retry at the end of the list, which asks for the further
  // page again.
  connect(retry, &QPushButton::clicked, this, [this] { _loadSales(true); });
  col->addWidget(retry, 0, Qt::AlignCenter);
  QFrame* card = glassCard(col, std::nullopt, QMargins(16, 16, 16, 16));
  card->setMaximumWidth(420);
  // Centred by stretches, not by an alignment: an aligned item gets the height its text needs at
  // the whole row's width and so cuts the wrapped message of a card narrower than the row.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  // Stretches of 1, 8 and 1 give the card about four fifths of the row until its maximum stops it:
  // around 400 in a row of 500, but 420 in a row of 1000.
  row->addWidget(card, 8);
  row->addStretch(1);
  outer->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
  return page;
}

// Describes the applied filters, not a sheet's draft, and leaves the search text out. With a
// payment and a start day set it gives two parts joined by a bullet; with none, a fixed sentence
// saying so.
QString PosSalesIndexScreen::filtersSummary() const {
  QStringList parts;
  if (m_payment) parts << QStringLiteral("الدفع: ") + *m_payment;
  if (m_from) parts << QStringLiteral("من: ") + dayText(*m_from);
  if (m_to) parts << QStringLiteral("إلى: ") + dayText(*m_to);
  return parts.isEmpty() ? QStringLiteral("لا توجد فلاتر مفعلة") : parts.join(QStringLiteral(" • "));
}

// Brings the widgets in line with m_state, the model and the applied filters. It sends no request,
// so it can be called after any change to them.
void PosSalesIndexScreen::redraw() {
  // Rows added or removed here move the scroll range; that is not the user scrolling.
  const QScopedValueRollback<bool> quiet(m_redrawing, true);
  // The search does not count as a filter here, so a search alone does not show the clear link.
  const bool active = m_payment || m_from || m_to;
  const QString summary = filtersSummary();
  // Elided to the label's present width, with a floor equal to its minimum width; the tooltip
  // carries the full text.
  m_summary->setText(m_summary->fontMetrics().elidedText(summary, Qt::ElideRight, std::max(40, m_summary->width())));
  m_summary->setToolTip(summary);
  m_clearLink->setVisible(active);
  const bool rows = m_model->saleCount() > 0;
  m_model->setLoadingMore(m_state.loadingMore && rows);
  // Spinner and retry exclude each other: a running load hides the earlier failure. Both also need
  // loaded rows, as without them the body has its own spinner and error pages.
  m_model->setMoreFailed(!m_state.loadingMore && m_state.moreFailed && rows);
  pagedrows::showMoreRetry(m_list, m_model, [this] { _loadSales(); });
  m_body->setCurrentIndex(int(pagedrows::bodyPage(m_state.loading, m_state.message.has_value(), m_model->saleCount())));
  m_errorText->setText(m_state.message.value_or(QStringLiteral("فشل التحميل")));
}

// Loads either page 1 anew (refresh) or the next page. It runs synchronously up to the request, so
// the flags and the redraw are in place when the caller gets control back. Past the await, the
// screen may be gone or the list may belong to a newer refresh, and both are checked before the
// answer is used.
QCoro::Task<> PosSalesIndexScreen::_loadSales(bool refresh) {
  QPointer<PosSalesIndexScreen> self(this);
  if (refresh) {
    m_state.restart(m_model);
    m_lastPage = 1;
    {
      // New rows start at the top: a place kept from the old ones would show page 1 at its end,
      // where no further scroll can ask for page 2.
      const QScopedValueRollback<bool> quiet(m_redrawing, true);
      m_list->scrollToTop();
    }
    redraw();
  } else {
    // Scrolling can call this many times; it does nothing after the last page or while a further
    // page is on its way.
    if (!m_state.hasMore || m_state.loadingMore) co_return;
    // The flag is set before the request either way so that a second scroll cannot ask again.
    m_state.loadingMore = true;
    m_state.moreFailed = false;
    // Shows the spinner row under the loaded rows, and takes away the retry of an earlier failure.
    if (m_model->saleCount() > 0) redraw();
  }
  // Copied before the await, because m_state can change while the request is out. The generation
  // tells whether the answer is still wanted; the page stands in for current_page if the server
  // leaves it out.
  const int generation = m_state.generation;
  const int asked = m_state.page;
  ApiResult r = co_await ApiClient::getClient()->get(collections::posSales(), salesQuery(asked));
  // Must come before any use of a member: the screen can be closed while the request is pending.
  if (!self) co_return;
  if (generation != m_state.generation) {
    // A later refresh owns the list now; this answer only releases its own flag.
    if (!refresh) {
      m_state.loadingMore = false;
      redraw();
    }
    co_return;
  }
  const QString connectionError = QStringLiteral("خطأ في الاتصال بالسيرفر");
  if (!r.ok()) {
    m_state.message = connectionError;
  } else {
    const Json& body = r.body();
    // An answer that arrived but reports failure shows the server's own message if it has one; a
    // failed request or a malformed body shows the connection text.
    if (!envelope::statusTrue(body)) {
      m_state.message = envelope::messageOr(body, QStringLiteral("فشل التحميل"));
    } else {
      const Json& data = json::at(body, "data");
      const Json& pagination = json::at(body, "pagination");
      bool ok = true;
      // Null is accepted for both parts, and any other wrong type spoils the whole answer. The
      // checks finish before the first change to the model, so a malformed page adds no rows.
      if (!data.is_null() && !data.is_array()) ok = false;
      if (!pagination.is_null() && !pagination.is_object()) ok = false;
      const std::optional<qint64> current = lenient::strictInteger(json::at(pagination, "current_page"), &ok);
      const std::optional<qint64> last = lenient::strictInteger(json::at(pagination, "last_page"), &ok);
      if (!ok) {
        m_state.message = connectionError;
      } else {
        const qint64 cur = current.value_or(asked);
        // Without last_page the list is taken to end at page 1, so no further page is asked for.
        const qint64 lst = last.value_or(1);
        if (data.is_array()) m_model->append(data);
        // A sale whose answer never came is settled by what this page lists.
        if (data.is_array()) {
          const kit::OwnRead own(this);
          kit::sawRows(collections::posSales(), data, false);
        }
        m_lastPage = static_cast<int>(lst);
        // The next page follows the one the server reports. Page 1 of 3 gives page 2 and hasMore
        // true (2 <= 3); page 3 of 3 gives page 4 and hasMore false.
        m_state.page = static_cast<int>(cur + 1);
        m_state.hasMore = cur + 1 <= lst;
        // A message left by an earlier failure would otherwise still count as an error in
        // redraw().
        m_state.message.reset();
      }
    }
  }
  // A further page that failed leaves its rows and page; the end of the list offers it again.
  m_state.moreFailed = !refresh && m_state.message.has_value();
  m_state.loading = false;
  m_state.loadingMore = false;
  redraw();
}

// Parameters for unset filters are left out rather than sent empty. The values come from the
// applied filters, so choices in an open sheet have no effect on a load.
QueryItems PosSalesIndexScreen::salesQuery(int page) const {
  QueryItems query{{QStringLiteral("page"), QString::number(page)}};
  if (!m_search.isEmpty()) query.append({QStringLiteral("search"), m_search});
  if (m_payment) query.append({QStringLiteral("payment_type"), *m_payment});
  if (m_from) query.append({QStringLiteral("date_from"), dayText(*m_from)});
  if (m_to) query.append({QStringLiteral("date_to"), dayText(*m_to)});
  return query;
}

// Fetches page 1 under the present filters and merges it into the rows already shown. The paging
// state is left alone: m_state.page still names the next page to load.
QCoro::Task<> PosSalesIndexScreen::readFirstPageAgain() {
  // A first page on its way may have been asked before the landing: it is asked again.
  if (m_state.loading) {
    _loadSales(true);
    co_return;
  }
  QPointer<PosSalesIndexScreen> self(this);
  // No new generation is started here, so a further page already on its way stays valid, while a
  // refresh during the await makes this answer obsolete.
  const int generation = m_state.generation;
  const ApiResult r = co_await ApiClient::getClient()->get(collections::posSales(), salesQuery(1));
  // A refresh since owns the list.
  if (!self || generation != m_state.generation) co_return;
  const Json& data = json::at(r.body(), "data");
  if (!r.ok() || !envelope::statusTrue(r.body()) || !data.is_array()) {
    // The rows stay as they were; the next refresh shows what the server holds.
    showToast(this, QStringLiteral("خطأ في الاتصال بالسيرفر"), false);
    co_return;
  }
  {
    // Held just around sawRows(), so that what these rows settle is marked as this screen's own
    // reading; the constructor's follower is there for decisions made elsewhere.
    const kit::OwnRead own(this);
    kit::sawRows(collections::posSales(), data, false);
  }
  // The pages after it now start earlier by as many rows: the next one repeats those, which are
  // listed once (see PagedRowsModel::append).
  pagedrows::keepingPlace(m_list, m_model, [&] { m_model->putFirst(data); });
  redraw();
}

void PosSalesIndexScreen::_onScroll() {
  QScrollBar* bar = m_list->verticalScrollBar();
  // redraw() and the jump to the top move the bar themselves; without this check they could start
  // a load.
  if (m_redrawing) return;
  // A list that fits its viewport has no range to scroll, so it does not count as being at the
  // end.
  if (bar->maximum() <= 0 && bar->value() == 0) return;
  // With a maximum of 1000, loading starts at 780. With a maximum below 220 the limit is negative,
  // so any movement of the bar passes.
  if (bar->value() < bar->maximum() - kNearEnd) return;
  // A further page that failed is asked again by its end row's retry only.
  if (m_state.asksAtEnd()) _loadSales();
}

void PosSalesIndexScreen::openRow(const QModelIndex& index) {
  // The row after the sales, spinner or retry, can be clicked too but has no record; rows() must
  // not be indexed with it.
  if (!index.isValid() || index.row() >= m_model->saleCount()) return;
  const Json& row = m_model->rows()[static_cast<std::size_t>(index.row())];
  bool ok = true;
  const std::optional<qint64> id = lenient::strictInteger(json::at(row, "id"), &ok);
  // A record without a proper integer id cannot name a sale to open, so the tap does nothing.
  if (!ok || !id) return;
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosDetailsScreen(*id));
}

// Opens on today and offers days from the start of 2020 to the first of January next year.
// Dismissing the picker changes nothing.
QCoro::Task<> PosSalesIndexScreen::_pickDate(bool from) {
  QPointer<PosSalesIndexScreen> self(this);
  const QDate today = QDate::currentDate();
  const std::optional<QDate> picked =
      co_await pickDate(this, today, QDate(2020, 1, 1), QDate(today.year() + 1, 1, 1));
  if (!self || !picked) co_return;
  // Tested after the await, so what counts is whether the sheet is open when the day is chosen,
  // not when the picker was opened.
  if (m_draft) {
    (from ? m_draft->from : m_draft->to) = *picked;
    co_return;
  }
  Filters f = filters();
  (from ? f.from : f.to) = *picked;
  applyFilters(f);
}

// Starts from the applied filters so that the days already set are kept.
void PosSalesIndexScreen::setPaymentFilter(const std::optional<QString>& p) {
  Filters f = filters();
  f.payment = p;
  applyFilters(f);
}

// The one place where applied filters change. They are stored before the reload, because
// salesQuery() reads them from the members.
void PosSalesIndexScreen::applyFilters(const Filters& f) {
  m_payment = f.payment;
  m_from = f.from;
  m_to = f.to;
  redraw();
  _loadSales(true);
}

// Captures of a connected lambda die with the connection, so the coroutine takes copies.
QCoro::Task<> PosSalesIndexScreen::pickFromSheet(bool from, QPointer<QWidget> content, std::function<void()> refreshText) {
  co_await _pickDate(from);
  // refreshText holds a plain pointer to the date button, which lives inside the sheet's content.
  // Once the content is gone the button is too, so the text must not be touched.
  if (content) refreshText();
}

// Makes the button for one end of the day range. Its text shows the chosen day, or a prompt when
// there is none; sheetContent is used to tell whether the sheet still exists after a pick.
QWidget* PosSalesIndexScreen::_dateBox(bool from, QWidget* sheetContent) {
  auto* box = new QPushButton;
  box->setObjectName(from ? QStringLiteral("pos_sales_date_from") : QStringLiteral("pos_sales_date_to"));
  box->setIcon(appIcon(QStringLiteral("calendar_today"), Palette::primary));
  box->setCursor(Qt::PointingHandCursor);
  box->setMinimumHeight(44);
  box->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1F2937; border: 1px solid #E6E8EC; border-radius: 12px;"
                                    " font-weight: 700; padding: 0 10px; }"));
  auto refreshText = [this, box, from] {
    // A copy, so the reference taken from it below stays valid whatever happens to the draft.
    const Filters shown = m_draft.value_or(filters());
    const std::optional<QDate>& d = from ? shown.from : shown.to;
    box->setText(d ? dayText(*d) : (from ? QStringLiteral("من تاريخ") : QStringLiteral("إلى تاريخ")));
  };
  refreshText();
  QPointer<QWidget> content(sheetContent);
  connect(box, &QPushButton::clicked, this, [this, from, refreshText, content] { pickFromSheet(from, content, refreshText); });
  return box;
}

// Builds the sheet, lets its controls edit m_draft, and waits for it to close. The draft also acts
// as the sign that a sheet is open: _pickDate() writes to it while it exists.
QCoro::Task<> PosSalesIndexScreen::_openFilterSheet() {
  QPointer<PosSalesIndexScreen> self(this);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pos_sales_filter_sheet"));
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(14, 14, 14, 14);
  col->setSpacing(14);

  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("الفلترة"));
  title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 900;"));
  head->addWidget(title, 1);
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("pos_sales_filter_close"));
  close->setIcon(appIcon(QStringLiteral("close"), Palette::text));
  close->setAutoRaise(true);
  head->addWidget(close);
  col->addLayout(head);

  auto* payLabel = new QLabel(QStringLiteral("طريقة الدفع"));
  payLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
  col->addWidget(payLabel);
  auto* payment = new QComboBox;
  payment->setObjectName(QStringLiteral("pos_sales_payment_filter"));
  payment->setMinimumHeight(42);
  const QIcon payIcon = appIcon(QStringLiteral("payments"), Palette::muted);
  // This entry carries no item data, and the handler below reads the missing data as no payment
  // filter. The other two carry the value sent to the server.
  payment->addItem(payIcon, QStringLiteral("الكل"));
  payment->addItem(payIcon, QStringLiteral("نقد"), QStringLiteral("نقد"));
  payment->addItem(payIcon, QStringLiteral("بطاقة"), QStringLiteral("بطاقة"));
  // The sheet edits a draft; what it changed is applied and loaded when it closes, however it
  // closes, so the summary and the rows never part.
  m_draft = filters();
  payment->setCurrentIndex(!m_payment ? 0 : (*m_payment == QStringLiteral("نقد") ? 1 : 2));
  // activated comes from the user's choice and not from setCurrentIndex(), so setting the index in
  // code leaves the draft as it is.
  connect(payment, &QComboBox::activated, this, [this, payment](int i) {
    if (!m_draft) return;
    const QVariant v = payment->itemData(i);
    if (v.isValid())
      m_draft->payment = v.toString();
    else
      m_draft->payment.reset();
  });
  col->addWidget(payment);

  auto* dates = new QHBoxLayout;
  dates->setSpacing(10);
  QWidget* fromBox = _dateBox(true, content);
  QWidget* toBox = _dateBox(false, content);
  dates->addWidget(fromBox, 1);
  dates->addWidget(toBox, 1);
  col->addLayout(dates);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* clear = new QPushButton(appIcon(QStringLiteral("cancel"), Palette::primary), QStringLiteral("مسح الفلاتر"));
  clear->setMinimumHeight(44);
  clear->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 12px;"
                                      " font-weight: 800; }")
                           .arg(Palette::css(Palette::primary)));
  auto* apply = new QPushButton(appIcon(QStringLiteral("done"), Qt::white), QStringLiteral("تطبيق"));
  apply->setMinimumHeight(44);
  apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                      " font-weight: 800; }")
                           .arg(Palette::css(Palette::primary)));
  buttons->addWidget(clear, 1);
  buttons->addWidget(apply, 1);
  col->addLayout(buttons);

  // Empties the draft but keeps the sheet open; nothing is reloaded until it closes. The combo box
  // and both date texts are reset by hand, since none of them follows the draft by itself.
  connect(clear, &QPushButton::clicked, this, [this, payment, fromBox, toBox] {
    if (m_draft) *m_draft = Filters{};
    payment->setCurrentIndex(0);
    // _dateBox() returns its QPushButton as a QWidget, which is what makes this cast valid.
    static_cast<QPushButton*>(fromBox)->setText(QStringLiteral("من تاريخ"));
    static_cast<QPushButton*>(toBox)->setText(QStringLiteral("إلى تاريخ"));
  });

  auto* sheet = new BottomSheet(this, content);
  // Closes with an empty result, which differs from "apply" below but does not discard the draft.
  connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->close(QVariant()); });
  connect(apply, &QPushButton::clicked, sheet, [sheet] { sheet->close(QStringLiteral("apply")); });
  const QVariant result = co_await sheet->exec();
  if (!self) co_return;
  // Taken before the draft is reset, which ends the sheet's hold on day picks.
  const Filters chosen = m_draft.value_or(filters());
  m_draft.reset();
  // Apply reloads even when nothing changed. Any other way of closing reloads just when the draft
  // differs: picking a day and pressing the close button still applies it, while opening and
  // closing the sheet costs no request.
  if (result.toString() == QStringLiteral("apply") || chosen != filters()) applyFilters(chosen);
}

// The factory returns a new screen without a parent on each call, and the constructor starts its
// first load at once.
KESTROVA_REGISTER_SCREEN("pos_sales_index", [] { return new PosSalesIndexScreen; });
