/*
 * Builds the small widgets the finance lists are made of and gives plain widgets a click action.
 * Clicks are caught by an event filter that belongs to the widget it watches, so callers have
 * nothing to free. The date input relies on this: it is read-only, and a click on it runs the
 * caller's callback, which is expected to set the text. Callbacks are copied into the widgets, so
 * whatever they capture must live as long as the widget can be used.
 */
#include "features/finance/finance_widgets.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QAction>
#include <algorithm>
#include <QHBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>

namespace finance {

namespace {
// A child of its target, so it is deleted along with it. One filter serves one widget, which is
// why a single pressed flag is enough.
class ClickFilter final : public QObject {
 public:
  ClickFilter(QWidget* target, std::function<void()> run) : QObject(target), m_run(std::move(run)) {}

 protected:
  // A click is a left press followed by a left release inside the widget. Dragging out before
  // releasing cancels it, and so does releasing another button in between. The press is passed on,
  // so the widget still reacts to it.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      m_pressed = true;
    } else if (e->type() == QEvent::MouseButtonRelease && m_pressed) {
      m_pressed = false;
      auto* w = static_cast<QWidget*>(o);
      if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
          w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()) && m_run) {
        const auto run = m_run;  // the callback may delete the target
        run();
        // Has to be true: the callback may have deleted the target, and Qt must not go on to
        // deliver the event to it. For the same reason no member is touched after run().
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> m_run;
  bool m_pressed = false;
};

QString inputCss() {
  return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 10px; }"
                        "QLineEdit:focus { border: 1.2px solid %3; }")
      .arg(Palette::css(Palette::page), Palette::css(Palette::border), Palette::css(Palette::tint(Palette::primary, 0.7)));
}
}  // namespace

// Each call adds another filter. Qt asks the newest one first and it swallows the release, so
// after a second call on the same widget the earlier callback no longer runs.
void onClick(QWidget* target, std::function<void()> run) {
  target->installEventFilter(new ClickFilter(target, std::move(run)));
  target->setCursor(Qt::PointingHandCursor);
}

QFrame* filterCard(QLayout* layout) {
  return glassCard(layout, std::nullopt, QMargins(12, 12, 12, 12), 14);
}

QLineEdit* searchInput(const QString& hint, const QString& submitTip, std::function<void()> submit,
                       const QString& submitIcon) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("searchInput"));
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(hint);
  edit->setMinimumHeight(42);
  edit->setStyleSheet(inputCss());
  edit->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  QAction* go = edit->addAction(appIcon(submitIcon, Palette::primary), QLineEdit::TrailingPosition);
  go->setObjectName(QStringLiteral("searchSubmit"));
  go->setToolTip(submitTip);
  go->setText(submitTip);
  // The icon and the Enter key each hold their own copy of the callback. It must not be empty,
  // since calling an empty std::function throws; unlike ClickFilter, nothing here tests for that.
  QObject::connect(go, &QAction::triggered, edit, [submit] { submit(); });
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [submit] { submit(); });
  return edit;
}

QLineEdit* dateInput(const QString& label, std::function<void()> pick) {
  auto* edit = new QLineEdit;
  edit->setObjectName(label);
  edit->setAccessibleName(label);
  edit->setPlaceholderText(label);
  // Blocks typing but not setText(), so callers can still fill in or clear the date from code.
  edit->setReadOnly(true);
  edit->setMinimumHeight(42);
  edit->setStyleSheet(inputCss());
  edit->addAction(appIcon(QStringLiteral("calendar_today"), Palette::muted), QLineEdit::LeadingPosition);
  onClick(edit, std::move(pick));
  return edit;
}

QLabel* pill(const QString& text, const QColor& color) {
  auto* label = plainLabel(text);
  label->setFont(TextStyle::font(12, 800));
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 11px;"
                                      " padding: 2px 10px; }")
                           .arg(Palette::css(color), Palette::css(Palette::tint(color, 0.10)),
                                Palette::css(Palette::tint(color, 0.22))));
  // Maximum keeps a layout from stretching the pill wider than its text needs.
  label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return label;
}

QWidget* infoLine(const QString& label, const QString& value, bool strong) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* name = plainLabel(label + QStringLiteral(": "));
  name->setFont(TextStyle::font(13, 700));
  // Qt mirrors AlignLeft in a right-to-left layout, so this means the leading edge there, not the
  // left one.
  name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* shown = plainLabel(value);
  shown->setObjectName(QStringLiteral("lineValue"));
  shown->setFont(TextStyle::font(13, strong ? 800 : 500));
  shown->setWordWrap(true);
  shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(name);
  row->addWidget(shown);
  row->addStretch(1);  // a value in Latin script (a date, a reference) stays beside its label
  return holder;
}

// For a day in June 2025 with no `shown`, the range is 1 January 2019 to 1 January 2029.
DayRange moneyDays(QDate today, QDate shown) { return daysAround(today, 6, 4, shown); }

}  // namespace finance
