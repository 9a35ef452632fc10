#pragma once
// The store's products, primary tab of the shell: paged, searched on submit, narrowed to offers,
// featured or popular products; each row switches its three badges, and opens the form or the
// poster designer; delete asks first.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;
namespace kit {
class ListPage;
class RemoteList;
}  // namespace kit

class ProductsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ProductsScreen(QWidget* parent = nullptr);

  void _fetchProducts();
  // Flips `field` of the product `row` on the server.
  QCoro::Task<> _toggleStatus(Json row, QString field);
  QCoro::Task<> _deleteProduct(Json row);
  QCoro::Task<> _openForm(std::optional<qint64> id = std::nullopt);
  QCoro::Task<> _openPoster(Json row);

  kit::ListPage* page() const { return m_page; }
  kit::RemoteList* list() const;
  QLineEdit* searchField() const { return m_search; }
  QString scope() const { return m_scope; }
  QList<QPushButton*> chips() const { return m_chips; }

  // Where the parts of a row are drawn (also where a click lands), inside a row of this size.
  struct RowGeometry {
    QRect card, picture, name, line, menu;
    QRect badges[3];  // offer, featured, popular
  };
  static RowGeometry rowGeometry(const QRect& rowRect);
  static constexpr int kRowHeight = 104;
  static const char* const kFlags[3];

 private:
  QWidget* toolbar();
  void submitSearch();
  void setScope(const QString& scope);
  void paintRow(QPainter* p, const QRect& rect, const Json& row, bool hovered);
  // Whether a write to the row's product is out (a flag, an edit, a delete).
  bool recordWriting(const Json& row) const;
  void clickRow(const Json& row, const QPoint& inRow, const QRect& rect);
  void showMenu(const Json& row, const QPoint& globalPos);
  const QImage* picture(const QString& url);
  QCoro::Task<> fetchPicture(QString url);
  // An edit whose answer never came shows in no row of the list (a row has no unit, no batches):
  // each of the rows `first`.. `first + count` so marked has its product read alone.
  void readMarkedProducts(int first, int count);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QList<QPushButton*> m_chips;
  QString m_scope;
  QHash<QString, QImage> m_pictures;  // loaded row pictures by URL
  QSet<QString> m_pending;
};
