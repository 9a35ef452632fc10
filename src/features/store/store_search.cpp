/*
 * Adds a search that runs on submit to a list page: a field in the page's bar and an app-bar
 * button that opens and closes it. Pressing Enter, clearing and closing each end in reload() on
 * the page, while opening only shows the field. The object is a child of the page, so Qt deletes
 * it together with the page.
 */
#include "features/store/store_search.h"

#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

SubmitSearch::SubmitSearch(kit::ListPage* page, const QString& hint) : QObject(page), m_page(page) {
  m_field = new QLineEdit;
  m_field->setObjectName(QStringLiteral("searchField"));
  m_field->setPlaceholderText(hint);
  m_field->setAccessibleName(hint);
  m_field->setMinimumHeight(40);
  m_field->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  // The clear button "مسح": empties the field and reloads everything; search mode stays.
  QAction* clear = m_field->addAction(appIcon(QStringLiteral("close"), Palette::muted), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("clearSearch"));
  clear->setToolTip(QStringLiteral("مسح"));
  connect(clear, &QAction::triggered, this, [this] {
    m_field->clear();
    m_page->reload();
  });
  connect(m_field, &QLineEdit::returnPressed, this, [this] { m_page->reload(); });
  m_field->hide();
  page->addBar(m_field);

  m_button = new QToolButton;
  m_button->setObjectName(QStringLiteral("searchAction"));
  m_button->setIconSize(QSize(22, 22));
  connect(m_button, &QToolButton::clicked, this, [this] {
    if (m_active) _stopSearch();
    else _startSearch();
  });
  page->appBar()->addAction(m_button);
  // Has to come after the field and the button are made, since it touches both; it also gives the
  // button its first icon and tooltip.
  showClosed();
}

QString SubmitSearch::term() const { return m_field->text().trimmed(); }

void SubmitSearch::_startSearch() {
  m_active = true;
  m_field->show();
  m_field->setFocus(Qt::OtherFocusReason);
  m_button->setIcon(appIcon(QStringLiteral("arrow_forward"), Palette::text));
  m_button->setToolTip(QStringLiteral("إغلاق البحث"));
  m_button->setAccessibleName(QStringLiteral("إغلاق البحث"));
}

void SubmitSearch::_stopSearch() {
  m_active = false;
  showClosed();
  // The field is emptied before the reload, so a query built from term() during that reload
  // carries no search text.
  m_field->clear();
  m_page->reload();
}

void SubmitSearch::showClosed() {
  m_field->hide();
  m_button->setIcon(appIcon(QStringLiteral("search"), Palette::text));
  m_button->setToolTip(QStringLiteral("بحث"));
  m_button->setAccessibleName(QStringLiteral("بحث"));
}
