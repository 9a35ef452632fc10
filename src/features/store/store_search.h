#pragma once
// Search mode of the shop-content lists (advertisements, pages): a search button in the app bar
// opens a search field under it; typing does not search, submitting does; the clear button
// reloads everything and keeps the field; closing search clears it and reloads everything.

#include <QObject>
#include <QString>

class QLineEdit;
class QToolButton;
namespace kit { class ListPage; }

class SubmitSearch final : public QObject {
  Q_OBJECT
 public:
  SubmitSearch(kit::ListPage* page, const QString& hint);
  // The search text as the list sends it (trimmed).
  QString term() const;
  bool active() const { return m_active; }
  QLineEdit* field() const { return m_field; }
  QToolButton* button() const { return m_button; }
  void _startSearch();
  void _stopSearch();

 private:
  void showClosed();
  kit::ListPage* m_page;
  QLineEdit* m_field;
  QToolButton* m_button;
  bool m_active = false;
};
