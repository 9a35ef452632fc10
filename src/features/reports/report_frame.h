#pragma once
// The frame the report screens share: the filter card (search, from and to dates, "تصفية"), the
// compact input style, date picking, the total cards, and a virtualised body of painted row
// cards over the kit's list. A report declares its path, texts, success rule and rows; the
// frame loads and keeps only the latest answer.

#include "core/json.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QLoggingCategory;
class QPushButton;
namespace kit { struct Decision; }

namespace reports {

// The compact input of the report filters: hint, leading grey icon, filled, rounded outline.
QLineEdit* compactInput(const QString& hint, const QString& icon);

// A total card: an icon on a tinted tile, the grey label filling the line, the value in colour.
class KpiTotal final : public QFrame {
  Q_OBJECT
 public:
  KpiTotal(const QString& icon, const QString& label, const QColor& color, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const;
  QLabel* valueLabel() const { return m_value; }

 private:
  QLabel* m_value;
};

// One of the two side-by-side cards: the icon tile, then the small label above the value.
class KpiCard final : public QFrame {
  Q_OBJECT
 public:
  KpiCard(const QString& icon, const QString& label, const QColor& color, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const;

 private:
  QLabel* m_value;
};

// ----- painted rows ------------------------------------------------------------------------------

struct MetaLine {
  QString icon;
  QString label;
  QString value;
};
struct AmountChip {
  QString label;
  QString value;
  QColor color;
};

// An invoice row: the "فاتورة #" pill, the row's own element at the other end (the print icon,
// or a result pill), the meta lines, a divider and the amount tiles.
struct InvoiceRowView {
  QString invoiceNumber;
  QList<MetaLine> metas;
  QList<AmountChip> chips;
  bool printIcon = true;
  QString endPill;  // shown instead of the print icon when not empty
  QColor endPillColor;
};
int invoiceRowHeight(int metaLines);
void paintInvoiceRow(QPainter* p, const QRect& rect, bool rtl, const InvoiceRowView& view, bool hovered);
// The print icon's place inside a row of `rowSize`, in row coordinates.
QRect invoicePrintRect(const QSize& rowSize, bool rtl);

// An expense or income row: the amount pill, an optional bold title, the date at the far end,
// then the meta lines that apply.
struct MoneyRowView {
  QString amount;
  QColor amountColor;
  QString title;
  QString date;
  QList<MetaLine> metas;
};
int moneyRowHeight(int metaLines);
void paintMoneyRow(QPainter* p, const QRect& rect, bool rtl, const MoneyRowView& view);

// ----- the frame ---------------------------------------------------------------------------------

struct ReportSetup {
  QString title;
  QString path;
  QString searchHint;
  QString empty;
  kit::Success success = kit::Success::StatusTrue;
  // The opening load and the refresh action send the filters too (else no query).
  bool openingSendsFilters = false;
  // A refused or failed answer drops the rows even under the same query (else they stay, marked
  // as not updated, until the filters change).
  bool clearOnFailure = false;
  // The decided writes (see kit::followDecisions) whose records the report is made of: the report
  // reads again under the query it shows.
  std::function<bool(const kit::Decision&)> follows;
};

class ReportFrame final : public QWidget {
  Q_OBJECT
 public:
  ReportFrame(ReportSetup setup, QWidget* parent = nullptr);

  kit::ListPage* page() const { return m_page; }
  kit::RemoteList* list() const { return m_page->list(); }
  const ReportSetup& setup() const { return m_setup; }
  QLineEdit* searchField() const { return m_search; }
  QLineEdit* fromField() const { return m_from; }
  QLineEdit* toField() const { return m_to; }
  QPushButton* filterButton() const { return m_filterButton; }
  QListView* view() const { return m_page->view(); }

  // A card (or a line of cards) between the filter card and the body: figures of the answer
  // shown, hidden while a load replaces the body or after a failed one.
  void addTotals(QWidget* totals);
  // The body: painted rows, of one height or of a height per row.
  void setRows(kit::RowDelegate* delegate, bool uniformHeights);

  // The opening and refresh load: no query, or the filters when the report says so.
  void loadData();
  // The filter load: the search field gives up the focus, the filters go as the query.
  void filter();
  QCoro::Task<> pickDate(QLineEdit* field);

 Q_SIGNALS:
  // The latest load ended: `answer` is the delivered answer (null after a failed request or a
  // malformed one), `success` whether it was delivered and passed the report's rule.
  void loadEnded(const Json& answer, bool success);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void startLoad(bool withFilters);

  ReportSetup m_setup;
  kit::ListPage* m_page;
  QLineEdit* m_search;
  QLineEdit* m_from;
  QLineEdit* m_to;
  QPushButton* m_filterButton;
  bool m_withFilters = false;
  std::optional<Json> m_answer;
};

// Lays `screen` out right to left around the frame of `setup`.
ReportFrame* addReportFrame(QWidget* screen, ReportSetup setup);

// The body of invoice rows with `metaLines` meta lines, painted from `view`, a tap handled by
// `tap` (in the frame's direction).
void setInvoiceRows(ReportFrame* frame, int metaLines, std::function<InvoiceRowView(const Json&)> view,
                    kit::RowDelegate::Click tap);
// The tap of a row with a print icon: on the icon `print`, elsewhere `open`, with the row's id.
kit::RowDelegate::Click printOrOpen(QWidget* screen, std::function<void(qint64)> print,
                                    std::function<void(qint64)> open);

// Asks for an invoice's print page. Its address is only logged: the reports present nothing of it.
QCoro::Task<> logPrintPage(QString path, const QLoggingCategory& category);

}  // namespace reports
