#include "ui/entry/entry_page.h"

#include "ui/entry/entry_panels.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Tab and Backtab inside the entry follow the screen's reading order as it stands at the press:
// the arrangement and the cart's rows change while the screen is open.
class EntryBody final : public QStackedWidget {
 public:
  using QStackedWidget::QStackedWidget;

 protected:
  bool focusNextPrevChild(bool next) override {
    entryui::tabInReadingOrder(this);
    return QStackedWidget::focusNextPrevChild(next);
  }
};
}  // namespace

EntryPage::EntryPage(QWidget* screen, const QString& title, QWidget* content, const std::function<void()>& refresh,
                     const QString& refreshTip, QWidget* action) {
  root = new QVBoxLayout(screen);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar = new AppBar(screen, title);
  if (action) bar->addAction(action);
  if (refreshTip.isEmpty()) {
    bar->addRefreshAction();
    QObject::connect(bar, &AppBar::refreshRequested, screen, refresh);
  } else {
    QObject::connect(bar->addAction(QStringLiteral("refresh"), refreshTip), &QToolButton::clicked, screen, refresh);
  }
  root->addWidget(bar);
  body = new EntryBody(screen);
  auto* spinnerPage = new QWidget;
  (new QVBoxLayout(spinnerPage))->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  body->addWidget(spinnerPage);
  body->addWidget(content);
  root->addWidget(body, 1);
}

void EntryPage::showLoading(bool loading) const { body->setCurrentIndex(loading ? 0 : 1); }
