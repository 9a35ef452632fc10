/*
 * Builds the shared report page and paints its rows. A screen calls addReportFrame, installs its
 * rows, then calls loadData or filter. Those set m_withFilters and ask the list to reload; the
 * query callback reads that flag and the filter fields, the answered signal parks the JSON in
 * m_answer, and finished judges it and emits loadEnded. Row geometry is written as logical offsets
 * that Mirror turns for right-to-left, and the height functions, the painters and the print icon's
 * hit test repeat the same measurements, so a change to one has to be made in the others.
 */
#include "features/reports/report_frame.h"

#include "core/api_client.h"
#include "ui/bidi_text.h"
#include "ui/painted_parts.h"
#include "features/reports/report_rows.h"
#include "platform/date_picker.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {

QFont reportFrameFontOf(int px, int weight = QFont::Normal) {
  QFont f = QApplication::font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  return f;
}

QLabel* reportFrameIconTile(const QString& icon, const QColor& color, int size = 38) {
  auto* tile = new QLabel;
  tile->setFixedSize(size, size);
  tile->setAlignment(Qt::AlignCenter);
  // The icon takes a little over half the tile: 21 px in the default 38 px one.
  tile->setPixmap(appIconPixmap(icon, size / 2 + 2, color));
  tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                          .arg(Palette::css(Palette::tint(color, 0.12))));
  return tile;
}

// Logical places (x from the start edge) turned into real ones inside `box`.
struct Mirror {
  QRect box;
  bool rtl;
  // QRect::right() is left + width - 1, hence the + 1. In a box 100 wide starting at 0, x = 10 and
  // w = 20 give 10..29 left to right and 70..89 right to left, leaving 10 px free at the start
  // edge both ways.
  QRect at(int x, int y, int w, int h) const {
    return rtl ? QRect(box.right() - x - w + 1, box.top() + y, w, h) : QRect(box.left() + x, box.top() + y, w, h);
  }
  // A place measured from the end edge.
  QRect fromEnd(int x, int y, int w, int h) const { return at(box.width() - x - w, y, w, h); }
  Qt::Alignment start() const { return rtl ? Qt::AlignRight : Qt::AlignLeft; }
  Qt::Alignment end() const { return rtl ? Qt::AlignLeft : Qt::AlignRight; }
};

void drawText(QPainter* p, const QRect& r, Qt::Alignment align, const QString& text, const QFont& font,
              const QColor& color) {
  p->setFont(font);
  p->setPen(color);
  // Shortened to the rect's width first, so long text cannot run into its neighbours.
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width());
  // Places are already mirrored: the painter must not flip the alignment again.
  drawBidiText(p, r, (align | Qt::AlignVCenter | Qt::AlignAbsolute).toInt() | Qt::TextSingleLine, shown);
}

void drawCard(QPainter* p, const QRect& card, int radius, const QColor& border) {
  // Antialiasing stays on after this call, and the pills and tiles painted later on the same card
  // rely on it.
  p->setRenderHint(QPainter::Antialiasing, true);
  p->setPen(QPen(border, 1));
  p->setBrush(Palette::surface);
  // The half-pixel inset centres the 1 px outline on whole pixels, which keeps it sharp and inside
  // the card.
  p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void reportFrameDrawPill(QPainter* p, const QRect& r, const QString& text, const QFont& font, const QColor& color) {
  p->setPen(QPen(Palette::tint(color, 0.25), 1));
  p->setBrush(Palette::tint(color, 0.10));
  p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
  painted::control(p, r, text);
  // The 10 px taken off each side is covered by the 22 px pillWidth adds, so text is shortened
  // only when the pill hit its maximum.
  drawText(p, r.adjusted(10, 0, -10, 0), Qt::AlignHCenter, text, font, color);
}

int pillWidth(const QString& text, const QFont& font, int max) {
  return std::min(QFontMetrics(font).horizontalAdvance(text) + 22, max);
}

constexpr int kSide = 12;     // margin at the sides of the body
constexpr int kReportFrameGap = 8;       // between cards
constexpr int kMetaStep = 24;  // a meta line and its spacing

// The label gets at most half the width and the value takes what is left. With a width of 300 and
// a label measuring 60, the label box is 62 wide from 22, and the value starts at 84 with 216 px.
void drawMeta(QPainter* p, const Mirror& m, int y, int width, const MetaLine& line) {
  const QRect icon = m.at(0, y + 2, 16, 16);
  p->drawPixmap(icon, appIconPixmap(line.icon, 16, Palette::muted));
  const QFont labelFont = reportFrameFontOf(13);
  const QString label = line.label + QStringLiteral(": ");
  const int labelWidth = std::min(QFontMetrics(labelFont).horizontalAdvance(label) + 2, width / 2);
  drawText(p, m.at(22, y, labelWidth, 20), m.start(), label, labelFont, Palette::muted);
  drawText(p, m.at(22 + labelWidth, y, width - 22 - labelWidth, 20), m.start(), line.value, reportFrameFontOf(13, QFont::DemiBold),
           Palette::text);
}

}  // namespace

QLineEdit* compactInput(const QString& hint, const QString& icon) {
  auto* field = new QLineEdit;
  field->setPlaceholderText(hint);
  field->addAction(appIcon(icon, Palette::muted), QLineEdit::LeadingPosition);
  field->setMinimumHeight(44);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px;"
                                      " padding: 0 8px; color: %3; font-weight: bold; }"
                                      " QLineEdit:focus { border: 1px solid %4; }")
                           .arg(Palette::css(Palette::page), Palette::css(Palette::border), Palette::css(Palette::text),
                                Palette::css(Palette::tint(Palette::primary, 0.65))));
  return field;
}

// ----- total cards -------------------------------------------------------------------------------

KpiTotal::KpiTotal(const QString& icon, const QString& label, const QColor& color, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("kpiTotal"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The object name in the selector matters: QLabel is itself a QFrame, so a plain QFrame rule
  // would draw the border around the labels inside too.
  setStyleSheet(QStringLiteral("QFrame#kpiTotal { background: white; border: 1px solid %1; border-radius: 12px; }")
                    .arg(Palette::css(Palette::border)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  row->addWidget(reportFrameIconTile(icon, color));
  QLabel* caption = plainLabel(label);
  styleLabel(caption, reportFrameFontOf(14, QFont::DemiBold), Palette::muted);
  // Ignored lets the caption shrink below its text width, so a long label does not force the card
  // wider or squeeze the value.
  caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(caption, 1);
  m_value = plainLabel();
  m_value->setObjectName(QStringLiteral("kpiValue"));
  styleLabel(m_value, reportFrameFontOf(17, QFont::Black), color);
  row->addWidget(m_value);
}

void KpiTotal::setValue(const QString& value) { m_value->setText(value); }
QString KpiTotal::value() const { return m_value->text(); }

KpiCard::KpiCard(const QString& icon, const QString& label, const QColor& color, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("kpiCard"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QFrame#kpiCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                    .arg(Palette::css(Palette::border)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(reportFrameIconTile(icon, color));
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(new ElidedLabel(label, reportFrameFontOf(12, QFont::DemiBold), Palette::muted));
  auto* value = new ElidedLabel(QString(), reportFrameFontOf(16, QFont::Black), color);
  value->setObjectName(QStringLiteral("kpiValue"));
  m_value = value;
  col->addWidget(value);
  row->addLayout(col, 1);
}

void KpiCard::setValue(const QString& value) { m_value->setText(value); }
QString KpiCard::value() const { return m_value->text(); }

// ----- painted rows ------------------------------------------------------------------------------

int invoiceRowHeight(int metaLines) {
  // padding, pill line, gap, meta lines, divider with its gaps, tiles, padding, card gap
  return 14 + 26 + 8 + metaLines * kMetaStep + 4 + 1 + 8 + 52 + 14 + kReportFrameGap;
}

// Uses the same side and top insets as paintInvoiceRow. In a left-to-right row 400 wide the icon
// covers 352..373 and this target 344..379. The row's content is not looked at, so it answers the
// same rectangle for a row that shows a result pill instead of the icon.
QRect invoicePrintRect(const QSize& rowSize, bool rtl) {
  const Mirror m{QRect(QPoint(0, 0), rowSize).adjusted(kSide + 14, 14, -kSide - 14, 0), rtl};
  return m.fromEnd(-6, -4, 36, 34);  // a generous target around the 22 px icon
}

void paintInvoiceRow(QPainter* p, const QRect& rect, bool rtl, const InvoiceRowView& v, bool hovered) {
  // The gap is cut from the bottom of the row itself, which is why the row heights include it.
  const QRect card = rect.adjusted(kSide, 0, -kSide, -kReportFrameGap);
  drawCard(p, card, 14, hovered ? Palette::tint(Palette::primary, 0.45) : Palette::border);
  painted::Box box(p, card);
  const QRect inner = card.adjusted(14, 14, -14, -14);
  const Mirror m{inner, rtl};
  const int w = inner.width();

  const QFont pillFont = reportFrameFontOf(13, QFont::Black);
  // Width taken at the end edge, so the number pill below can be limited to what remains less a 12
  // px gap. The result pill may use up to a third of the line; with neither pill nor icon it stays
  // 0.
  int endWidth = 0;
  if (!v.endPill.isEmpty()) {
    endWidth = pillWidth(v.endPill, pillFont, w / 3);
    reportFrameDrawPill(p, m.fromEnd(0, 0, endWidth, 26), v.endPill, pillFont, v.endPillColor);
  } else if (v.printIcon) {
    endWidth = 24;
    p->drawPixmap(m.fromEnd(0, 2, 22, 22), appIconPixmap(QStringLiteral("print"), 22, Palette::muted));
  }
  const QString number = QStringLiteral("فاتورة #") + v.invoiceNumber;
  reportFrameDrawPill(p, m.at(0, 0, pillWidth(number, pillFont, w - endWidth - 12), 26), number, pillFont, Palette::primary);

  // Runs down from the inner top in step with invoiceRowHeight. With two meta lines the row is 183
  // high and the inner area 147: metas start at 34, the divider is at 86, and the tiles run from
  // 95 to 147, exactly filling it.
  int y = 26 + 8;
  for (const MetaLine& line : v.metas) {
    drawMeta(p, m, y, w, line);
    y += kMetaStep;
  }
  y += 4;
  p->setPen(QPen(Palette::border, 1));
  p->drawLine(inner.left(), inner.top() + y, inner.right(), inner.top() + y);
  y += 1 + 8;

  const int n = int(v.chips.size());
  // Without chips the row ends at the divider; returning here also avoids dividing by zero below.
  if (n == 0) return;
  // Three chips in 300 px give (300 - 16) / 3 = 94 px each; the 2 px lost to integer division stay
  // empty at the end edge.
  const int tileW = (w - 8 * (n - 1)) / n;
  for (int i = 0; i < n; ++i) {
    const AmountChip& chip = v.chips[i];
    const QRect tile = m.at(i * (tileW + 8), y, tileW, 52);
    p->setPen(QPen(Palette::tint(chip.color, 0.25), 1));
    p->setBrush(Palette::tint(chip.color, 0.10));
    p->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painted::control(p, tile, chip.label);
    drawText(p, QRect(tile.left() + 8, tile.top() + 6, tile.width() - 16, 18), Qt::AlignHCenter, chip.label,
             reportFrameFontOf(12, QFont::DemiBold), chip.color);
    drawText(p, QRect(tile.left() + 8, tile.top() + 25, tile.width() - 16, 22), Qt::AlignHCenter, chip.value,
             reportFrameFontOf(15, QFont::Black), chip.color);
  }
}

// Two meta lines give 106. The 4 px paintMoneyRow leaves above the metas is not added here because
// it fits in the spacing after the last line: 30 + 24 + 20 = 74, the inner height.
int moneyRowHeight(int metaLines) { return 12 + 26 + metaLines * kMetaStep + 12 + kReportFrameGap; }

void paintMoneyRow(QPainter* p, const QRect& rect, bool rtl, const MoneyRowView& v) {
  const QRect card = rect.adjusted(kSide, 0, -kSide, -kReportFrameGap);
  drawCard(p, card, 14, Palette::border);
  painted::Box box(p, card);
  const QRect inner = card.adjusted(14, 12, -14, -12);
  const Mirror m{inner, rtl};
  const int w = inner.width();

  const QFont dateFont = reportFrameFontOf(12);
  // The date is measured first and capped at a third, the pill may take half of the remainder, and
  // the title gets the rest with 10 px on either side. With w = 300, a date of 80 and a pill of
  // 90, the title has 110.
  const int dateW = std::min(QFontMetrics(dateFont).horizontalAdvance(v.date) + 4, w / 3);
  drawText(p, m.fromEnd(0, 0, dateW, 26), m.end(), v.date, dateFont, Palette::muted);
  const QFont pillFont = reportFrameFontOf(13, QFont::Black);
  const int pillW = pillWidth(v.amount, pillFont, (w - dateW) / 2);
  reportFrameDrawPill(p, m.at(0, 0, pillW, 26), v.amount, pillFont, v.amountColor);
  if (!v.title.isEmpty())
    drawText(p, m.at(pillW + 10, 0, w - pillW - dateW - 20, 26), m.start(), v.title, reportFrameFontOf(14, QFont::Bold),
             Palette::text);

  int y = 26 + 4;
  for (const MetaLine& line : v.metas) {
    drawMeta(p, m, y, w, line);
    y += kMetaStep;
  }
}

// ----- the frame ---------------------------------------------------------------------------------

ReportFrame::ReportFrame(ReportSetup setup, QWidget* parent) : QWidget(parent), m_setup(std::move(setup)) {
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = m_setup.path;
  // Reads the flag and the fields when it is called, not now, so m_withFilters has to be set
  // before a reload. The flag starts false, which keeps this from touching the fields before they
  // are created below.
  config.query = [this] {
    return m_withFilters ? filterQuery(m_search->text(), m_from->text(), m_to->text()) : QueryItems{};
  };
  config.success = m_setup.success;
  // A failed load shows the failure panel in place of the rows and the totals; a report that keeps
  // its rows keeps them only under the query they answer, marked as not updated.
  config.clearRowsOnRefusal = m_setup.clearOnFailure;
  config.clearRowsOnFailure = m_setup.clearOnFailure;
  config.onRefusal = config.onFailure = config.onMoreFailure = kit::Show::Nothing;
  config.texts.title = m_setup.title;
  config.texts.empty = m_setup.empty;

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // The page is constructed under the screen when there is one, then moved under the frame, which
  // owns it from then on. The config is moved away here and must not be read afterwards; m_setup
  // keeps its own copies of the texts.
  m_page = new kit::ListPage(std::move(config), parent ? parent : this);
  m_page->setParent(this);
  root->addWidget(m_page);
  m_page->setPullToRefresh(false);

  // The filter card.
  auto* card = new QWidget;
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  m_search = compactInput(m_setup.searchHint, QStringLiteral("search"));
  m_search->setObjectName(QStringLiteral("reportSearch"));
  col->addWidget(m_search);
  auto* dates = new QHBoxLayout;
  dates->setSpacing(8);
  m_from = compactInput(QStringLiteral("من تاريخ"), QStringLiteral("calendar_today"));
  m_from->setObjectName(QStringLiteral("reportFrom"));
  m_to = compactInput(QStringLiteral("إلى تاريخ"), QStringLiteral("event"));
  m_to->setObjectName(QStringLiteral("reportTo"));
  for (QLineEdit* date : {m_from, m_to}) {
    // Read-only keeps typed text out, so the fields hold only what pickDate writes; the event
    // filter turns a click into opening the picker.
    date->setReadOnly(true);
    date->setMinimumWidth(60);
    date->installEventFilter(this);
    dates->addWidget(date, 1);
  }
  m_filterButton = new QPushButton(appIcon(QStringLiteral("filter_list"), Qt::white), QStringLiteral("تصفية"));
  m_filterButton->setObjectName(QStringLiteral("reportFilter"));
  m_filterButton->setFixedHeight(48);
  m_filterButton->setCursor(Qt::PointingHandCursor);
  m_filterButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                               " border-radius: 12px; padding: 0 14px; font-weight: bold; }")
                                    .arg(Palette::css(Palette::primary)));
  dates->addWidget(m_filterButton);
  col->addLayout(dates);
  m_page->addBar(glassCard(card, std::nullopt, QMargins(12, 12, 12, 12)));

  connect(m_search, &QLineEdit::returnPressed, this, &ReportFrame::filter);
  connect(m_filterButton, &QPushButton::clicked, this, &ReportFrame::filter);
  // Only prepares the state and starts no load itself. After a filtered load, a refresh goes back
  // to no query unless openingSendsFilters is set, even though the fields keep their text.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] {
    m_withFilters = m_setup.openingSendsFilters;
    m_answer.reset();
  });
  // Calls reload() directly instead of startLoad(), so m_withFilters keeps the value of the last
  // load.
  if (m_setup.follows) kit::followDecisions(this, m_setup.follows, [this] { list()->reload(); });
  connect(list(), &kit::RemoteList::answered, this, [this](const Json& answer) { m_answer = answer; });
  connect(list(), &kit::RemoteList::finished, this, [this] {
    // Moving the value out leaves the optional engaged, so the test on the next line still tells
    // whether an answer came. m_answer is emptied before the signal, so a slot that starts another
    // load at once does not have its state wiped afterwards.
    const Json answer = m_answer ? std::move(*m_answer) : Json();
    const bool success = m_answer && kit::succeeded(answer, m_setup.success);
    m_answer.reset();
    Q_EMIT loadEnded(answer, success);
  });
}

void ReportFrame::addTotals(QWidget* totals) { m_page->addFigures(totals); }

void ReportFrame::setRows(kit::RowDelegate* delegate, bool uniformHeights) {
  m_page->setDelegate(delegate);
  QListView* v = m_page->view();
  // With uniform sizes the view assumes that all rows are as high as the one it measured, so pass
  // true only when the delegate's height does not depend on the row.
  v->setUniformItemSizes(uniformHeights);
  v->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding-top: 10px; }"));
}

// The flag is set before reload() because the query callback reads it. Dropping m_answer keeps an
// earlier load's answer from being reported as the result of this one.
void ReportFrame::startLoad(bool withFilters) {
  m_withFilters = withFilters;
  m_answer.reset();
  list()->reload();
}

void ReportFrame::loadData() {
  if (m_setup.openingSendsFilters) {
    // Runs only when the fields are about to be sent; focusWidget() is null when no child has had
    // the focus.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
  }
  startLoad(m_setup.openingSendsFilters);
}

void ReportFrame::filter() {
  m_search->clearFocus();
  startLoad(true);
}

QCoro::Task<> ReportFrame::pickDate(QLineEdit* field) {
  // The frame or the field can be destroyed while the picker is open, so both are checked after
  // the await before being touched.
  QPointer<ReportFrame> self(this);
  QPointer<QLineEdit> target(field);
  // The leading :: selects the free function; without it the name would resolve to this member.
  auto picking = ::pickDate(this, QDate::currentDate(), QDate(2020, 1, 1), QDate(2035, 1, 1));
  const std::optional<QDate> day = co_await picking;
  // A cancelled picker leaves the field as it was. A chosen day only changes the text, and nothing
  // loads until filter() runs.
  if (!self || !target || !day) co_return;
  target->setText(day->toString(QStringLiteral("yyyy-MM-dd")));
}

bool ReportFrame::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && (o == m_from || o == m_to)) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited. The casts hold because the event type and the object were checked above.
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) pickDate(static_cast<QLineEdit*>(o));
  }
  return QWidget::eventFilter(o, e);
}

ReportFrame* addReportFrame(QWidget* screen, ReportSetup setup) {
  screen->setLayoutDirection(Qt::RightToLeft);
  // Installs the screen's layout, so the screen must not have one already. The screen owns the
  // returned frame.
  auto* root = new QVBoxLayout(screen);
  root->setContentsMargins(0, 0, 0, 0);
  auto* frame = new ReportFrame(std::move(setup), screen);
  root->addWidget(frame);
  return frame;
}

void setInvoiceRows(ReportFrame* frame, int metaLines, std::function<InvoiceRowView(const Json&)> view,
                    kit::RowDelegate::Click tap) {
  auto* delegate = new kit::RowDelegate(
      invoiceRowHeight(metaLines),
      [frame, view = std::move(view)](QPainter* p, const QRect& rect, const Json& row, bool hovered) {
        paintInvoiceRow(p, rect, frame->isRightToLeft(), view(row), hovered);
      },
      std::move(tap));
  // Uniform heights fit here because the delegate's height comes from metaLines alone.
  frame->setRows(delegate, true);
}

kit::RowDelegate::Click printOrOpen(QWidget* screen, std::function<void(qint64)> print,
                                    std::function<void(qint64)> open) {
  // Keeps the raw screen pointer, so the screen must outlive the handler. Its direction must match
  // the frame's, which the painter uses, or the target would lie at the opposite end from the
  // icon; addReportFrame sets the screen, and the constructor the frame, to right-to-left.
  return [screen, print = std::move(print), open = std::move(open)](const Json& row, int, const QPoint& inRow,
                                                                      const QRect& rect) {
    // An id that cannot be read as a whole number becomes 0 and is still passed on to print or
    // open.
    const qint64 id = lenientId(json::at(row, "id"));
    if (invoicePrintRect(rect.size(), screen->isRightToLeft()).contains(inRow)) {
      print(id);
      return;
    }
    open(id);
  };
}

// The path is taken by value so that the coroutine keeps it across the await. The category is only
// a reference and has to live as long as the request, as one made by Q_LOGGING_CATEGORY does.
QCoro::Task<> logPrintPage(QString path, const QLoggingCategory& category) {
  auto request = ApiClient::get(path);
  const ApiResult r = co_await request;
  // A failed request or a refused answer ends quietly, with no log line and no message.
  if (!r.ok() || !envelope::statusTrue(r.body())) co_return;
  qCDebug(category) << "print page" << json::text(json::at(r.body(), "url"));
}

}  // namespace reports
