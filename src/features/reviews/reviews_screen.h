#pragma once
// Moderation of the online shop's product reviews: a server-side search, approve or set back to
// pending, and delete after a confirmation.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

class ReviewsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewsScreen(QWidget* parent = nullptr);
  ~ReviewsScreen() override;

  QCoro::Task<> _fetchReviews(QString q = {});
  QCoro::Task<> _toggle(qint64 id);
  QCoro::Task<> _delete(qint64 id);

  bool loading() const { return m_loading; }
  const Json& rows() const { return m_rows; }

  // A review's id: its text form read as a whole number, else 0.
  static qint64 reviewId(const Json& review);
  // Approved only for true or the number 1.
  static bool isApproved(const Json& review);

 private:
  QString trimmedSearch() const;
  void redraw();
  QWidget* card(const Json& review);

  bool m_loading = true;
  Json m_rows = Json::array();
  QLineEdit* m_search = nullptr;
  QStackedWidget* m_body = nullptr;
  QVBoxLayout* m_list = nullptr;
};
