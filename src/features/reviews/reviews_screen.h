#pragma once
// Moderation of the online shop's product reviews: a server-side search, approve or set back to
// pending, and delete after a confirmation.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
namespace kit { class ListPage; }

class ReviewsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewsScreen(QWidget* parent = nullptr);
  ~ReviewsScreen() override;

  void _fetchReviews(QString q = {});
  // Asks the server to flip the review `id`, shown as `approved`.
  QCoro::Task<> _toggle(std::optional<qint64> id, bool approved);
  QCoro::Task<> _delete(std::optional<qint64> id);

  bool loading() const;
  const Json& rows() const;

  // A review's id, read from its text form: none for one that holds no whole number above 0 (12.0 too).
  static std::optional<qint64> reviewId(const Json& review);
  // Approved only for true or the number 1.
  static bool isApproved(const Json& review);

 private:
  QString trimmedSearch() const;
  QWidget* card(const Json& review);

  QString m_query;  // the `q` of the next load
  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
};
