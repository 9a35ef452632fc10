#pragma once
// A drop-down whose list opens in a bottom sheet with a search box; for lists too long to
// scroll through (customers, suppliers). Entries are plain texts; the caller keeps the values.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QLabel;

class SearchablePicker final : public QWidget {
  Q_OBJECT
 public:
  SearchablePicker(const QString& label, const QString& icon, const QString& searchLabel,
                   QWidget* parent = nullptr);

  void setEntries(const QStringList& entries);
  const QStringList& entries() const { return m_entries; }
  void setCurrentIndex(int index);  // shown choice; no signal
  int currentIndex() const { return m_current; }
  QString currentText() const;

  // Opens the sheet; a pick emits picked() and updates the shown choice.
  QCoro::Task<> open();
  // The entries whose text contains `query`, ignoring case (indices into entries()).
  static QList<int> matching(const QStringList& entries, const QString& query);

 Q_SIGNALS:
  void picked(int index);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QString m_label;
  QString m_searchLabel;
  QStringList m_entries;
  int m_current = -1;
  QLabel* m_caption;
  QLabel* m_value;
};
