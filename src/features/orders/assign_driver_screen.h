#pragma once
// The store's drivers, one of whom is assigned to one order after a confirmation. The page
// closes by itself after a successful assignment, with the answer's data as its result.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TileGrid;
namespace kit {
class UnknownNote;
enum class Seen;
}

class AssignDriverScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit AssignDriverScreen(qint64 orderId, QWidget* parent = nullptr);

  QCoro::Task<> loadDrivers();
  QCoro::Task<> assignDriver(Json driver);

  // The confirmation: true on "تأكيد", false on "إلغاء", nullopt when dismissed.
  static QCoro::Task<std::optional<bool>> confirmAssignment(QWidget* context, QString driverName);
  // Columns of the driver grid for the body's width.
  static int gridColumns(int width);
  // The page's result for an assignment answer: its `data` as JSON text, or no value when the
  // answer carries none.
  static QVariant resultFor(const Json& answer);
  // Whether `order` (as the order's own read gives it) has `driver` as its driver: the same id,
  // or, for a driver given without one, the same name and phone.
  static bool hasDriver(const Json& order, const Json& driver);

  // State, for tests and the gallery.
  bool loading() const { return m_loading; }
  bool assigning() const { return m_assigning; }
  const Json& drivers() const { return m_drivers; }
  QList<QPushButton*> assignButtons() const { return m_buttons; }
  // Shown on this page while an assignment from it has an unknown outcome, with the driver the
  // server held at the last read.
  kit::UnknownNote* unknownNote() const { return m_note; }
  // Reads the order again: whether it has `driver`; its driver goes into this page's note.
  QCoro::Task<kit::Seen> readOrder(Json driver);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void redraw();
  void rebuildList();
  QWidget* _driverCard(const Json& driver);
  int margin() const;

  const qint64 m_orderId;
  bool m_loading = true;
  bool m_assigning = false;
  Json m_drivers = Json::array();

  AppBar* m_bar = nullptr;
  QStackedWidget* m_body = nullptr;
  QVBoxLayout* m_column = nullptr;
  QLabel* m_count = nullptr;
  QWidget* m_emptyCard = nullptr;
  QWidget* m_filler = nullptr;
  QScrollArea* m_scroll = nullptr;
  TileGrid* m_grid = nullptr;
  QList<QPushButton*> m_buttons;
  kit::UnknownNote* m_note = nullptr;
};
