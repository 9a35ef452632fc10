/*
 * Turns loaded order records into list rows and paints each order as a card. The kind of a row
 * follows from its position after the records and from the paging flags, and that kind decides
 * what data() answers, how tall the row is and whether anything is painted. The delegate sizes
 * rows through KindRole but reads the record itself straight from the model. In each line of a
 * card the item at the end side is measured first, and the text beside it is cut to the width that
 * remains.
 */
#include "features/orders/orders_list_model.h"

#include "core/collections.h"
#include "ui/bidi_text.h"
#include "ui/painted_parts.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "features/orders/order_record.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QPainter>
#include <QPainterPath>

// ----- OrdersListModel ---------------------------------------------------------------------------

OrdersListModel::Kind OrdersListModel::kind(int row) const {
  // With 20 orders, rows 0 to 19 are orders, row 20 is the footer while a page loads or has
  // failed, and whatever follows is bottom space. Loading is tested before failure, so it wins if
  // both flags are set.
  if (row < orderCount()) return Kind::Order;
  if (loadingMore() && row == orderCount()) return Kind::LoadingMore;
  if (moreFailed() && row == orderCount()) return Kind::MoreFailed;
  return Kind::BottomSpace;
}

QVariant OrdersListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Kind k = kind(index.row());
  // Answered before the order check below, because sizeHint asks it of footer rows too. Past that
  // check the row is known to have a record behind it.
  if (role == KindRole) return int(k);
  if (k != Kind::Order) return {};
  const Json& row = order(index.row());
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    const OrderReader L = OrderReader::ListCard;
    return QStringLiteral("طلب: ") + OrderRecord::field(L, row, "order_number").value_or(QString()) + QLatin1Char(' ') +
           OrderRecord::field(L, row, "customer_name").value_or(QString());
  }
  if (role == Qt::ToolTipRole && unsure(index.row())) return kit::unknown::changeNote();
  return {};
}

// Takes an order row only, since it reads the record at once. A record without a usable id cannot
// be looked up among the unknown outcomes and counts as sure.
bool OrdersListModel::unsure(int row) const {
  const std::optional<qint64> id = OrderRecord::rowId(order(row));
  return id && kit::unknownRow(collections::orders(), *id);
}

// ----- OrderCardDelegate -------------------------------------------------------------------------

namespace {
constexpr int kPad = 14;
constexpr int kTile = 44;

// A rectangle placed from the start side (the right, in a right-to-left view) of `area`.
QRect fromStart(const QRect& area, int offset, int width, int top, int height, bool rtl) {
  // QRect::right() is left + width - 1, hence the + 1. For an area from 0 with width 100, offset
  // 10 and width 20 give x = 99 + 1 - 10 - 20 = 70 right to left, and x = 10 left to right.
  const int x = rtl ? area.right() + 1 - offset - width : area.left() + offset;
  return QRect(x, top, width, height);
}
}  // namespace

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto kind = OrdersListModel::Kind(index.data(OrdersListModel::KindRole).toInt());
  const int w = option.rect.width();
  if (kind == OrdersListModel::Kind::LoadingMore || kind == OrdersListModel::Kind::MoreFailed) return {w, 56};
  if (kind == OrdersListModel::Kind::BottomSpace) return {w, kBottomSpace};
  // The gap belongs to the row, 116 + 10 = 126, and paint() takes it off the bottom again. Both
  // have to use the same kGap or cards would touch or be clipped.
  return {w, kCardHeight + kGap};
}

void OrderCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const OrdersListModel*>(index.model());
  // Footer rows have no record, so this has to come before order() is called.
  if (!model || model->kind(index.row()) != OrdersListModel::Kind::Order) return;
  const Json& row = model->order(index.row());
  const OrderReader L = OrderReader::ListCard;
  const bool rtl = option.direction == Qt::RightToLeft;

  // Pairs with restore() at the end: a return added in between would leave this card's pen, font
  // and render hint on the view's painter.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(kSide, 0, -kSide, -kGap);
  QPainterPath frame;
  // The half pixel inset centres the 1 px border on whole pixels, which keeps it sharp under
  // antialiasing.
  frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  const bool hovered = option.state & QStyle::State_MouseOver;
  p->fillPath(frame, hovered ? QColor(0xFB, 0xFA, 0xFC) : QColor(Qt::white));
  p->setPen(QPen(Palette::border, 1));
  p->drawPath(frame);
  painted::Box box(p, card);

  const QRect inner = card.adjusted(kPad, 0, -kPad, 0);
  const int top = card.top() + kPad;

  // Icon tile.
  const QRect tile = fromStart(inner, 0, kTile, top, kTile, rtl);
  QPainterPath tilePath;
  tilePath.addRoundedRect(QRectF(tile), 12, 12);
  p->fillPath(tilePath, Palette::tint(Palette::primary, 0.10));
  painted::control(p, tile, QStringLiteral("icon"));
  p->drawPixmap(tile.center() - QPoint(12, 12), appIconPixmap(QStringLiteral("shopping_bag"), 24, Palette::primary));

  // Total at the end of the top row.
  const QString total = OrderRecord::field(L, row, "total").value_or(QStringLiteral("--")) + QStringLiteral(" د.ع");
  const QFont totalFont = TextStyle::font(14, 800);
  const QFontMetrics totalFm(totalFont);
  // A long total may take at most half the card's inner width, so number and customer keep room;
  // beyond that it is elided.
  const int totalW = std::min(totalFm.horizontalAdvance(total) + 4, inner.width() / 2);
  const QRect totalRect = fromStart(inner, inner.width() - totalW, totalW, top, kTile, rtl);
  p->setFont(totalFont);
  p->setPen(Palette::primary);
  // AlignAbsolute stops Qt from mirroring left and right by layout direction, as the side is
  // already chosen from rtl here.
  drawBidiText(p, totalRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight),
                 totalFm.elidedText(total, Qt::ElideRight, totalW));

  // Number and customer.
  const int textStart = kTile + 12;
  // With an inner width of 300 and a total of 80 this leaves 300 - 56 - 80 - 10 = 154. The floor
  // of 10 keeps the width positive on a very narrow list.
  const int textW = std::max(10, inner.width() - textStart - totalW - 10);
  const Qt::Alignment startAlign = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
  const QFont numberFont = TextStyle::font(15, 800);
  const QFont customerFont = TextStyle::font(13.5, 500);
  const QString number = QStringLiteral("طلب: ") + OrderRecord::field(L, row, "order_number").value_or(QStringLiteral("--"));
  const QString customer = OrderRecord::field(L, row, "customer_name").value_or(QStringLiteral("-"));
  p->setFont(numberFont);
  p->setPen(Palette::text);
  drawBidiText(p, fromStart(inner, textStart, textW, top, 22, rtl), startAlign | Qt::AlignVCenter,
                 QFontMetrics(numberFont).elidedText(number, Qt::ElideRight, textW));
  p->setFont(customerFont);
  p->setPen(Palette::muted);
  drawBidiText(p, fromStart(inner, textStart, textW, top + 22, 22, rtl), startAlign | Qt::AlignVCenter,
                 QFontMetrics(customerFont).elidedText(customer, Qt::ElideRight, textW));

  // Divider.
  const int dividerY = top + kTile + 10;
  p->setPen(QPen(Palette::border, 1));
  p->drawLine(inner.left(), dividerY, inner.right(), dividerY);

  // Bottom row: phone, then the status chip at the end.
  const int rowTop = dividerY + 9;
  // Counted from the card's top, padding 14, tile 44 and gap 10 put the divider at 68; this row
  // starts at 77 and ends at 103, within kCardHeight of 116. Making any of these taller calls for
  // a larger kCardHeight.
  const int rowH = 26;
  // The colour is looked up by the record's raw status, while the chip's text comes through the
  // reader. A status that is not a string gives an empty key.
  const QString statusKey = json::at(row, "status").is_string() ? OrderRecord::valueText(json::at(row, "status")) : QString();
  const QString label = OrderRecord::field(L, row, "status").value_or(QStringLiteral("-"));
  const QColor color = OrderStatus::color(statusKey);
  QFont chipFont = TextStyle::font(12.5, 800);
  const QFontMetrics chipFm(chipFont);
  // The label is never elided: the chip grows with it, and the phone number gives up the width.
  const int chipW = chipFm.horizontalAdvance(label) + 22;
  const QRect chip = fromStart(inner, inner.width() - chipW, chipW, rowTop, rowH, rtl);
  // A status or driver sent without an answer: the order may have changed; a warning mark before
  // the chip says so until a load shows it.
  const bool unsure = model->unsure(index.row());
  // The 18 px mark plus 4 px of space before the chip; 0 gives that width back to the phone.
  const int markW = unsure ? 22 : 0;
  if (unsure) {
    const QRect mark = fromStart(inner, inner.width() - chipW - markW, 18, rowTop + (rowH - 18) / 2, 18, rtl);
    p->drawPixmap(mark, appIconPixmap(QStringLiteral("warning"), 18, Palette::warning));
    painted::control(p, mark, QStringLiteral("unsure mark"));
  }
  QPainterPath chipPath;
  chipPath.addRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), rowH / 2.0, rowH / 2.0);
  p->fillPath(chipPath, Palette::tint(color, 0.10));
  p->setPen(QPen(Palette::border, 1));
  p->drawPath(chipPath);
  painted::control(p, chip, QStringLiteral("status"));
  p->setFont(chipFont);
  p->setPen(color);
  drawBidiText(p, chip, Qt::AlignCenter, label);

  const QRect phoneIcon = fromStart(inner, 0, 16, rowTop + (rowH - 16) / 2, 16, rtl);
  p->drawPixmap(phoneIcon, appIconPixmap(QStringLiteral("phone"), 16, Palette::muted));
  painted::control(p, phoneIcon, QStringLiteral("phone icon"));
  const QString phone = OrderRecord::field(L, row, "customer_phone").value_or(QStringLiteral("-"));
  // The 22 is the 16 px icon and a 6 px gap. An inner width of 300 with a chip of 70 and a mark
  // leaves 300 - 22 - 70 - 22 - 10 = 176.
  const int phoneW = std::max(10, inner.width() - 22 - chipW - markW - 10);
  const QFont phoneFont = TextStyle::font(13, 600);
  p->setFont(phoneFont);
  p->setPen(Palette::text);
  drawBidiText(p, fromStart(inner, 22, phoneW, rowTop, rowH, rtl), startAlign | Qt::AlignVCenter,
                 QFontMetrics(phoneFont).elidedText(phone, Qt::ElideRight, phoneW));
  p->restore();
}
