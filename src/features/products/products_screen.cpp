/*
 * Shows the products as a painted, paged list and turns clicks on a row into writes. A
 * kit::ListPage holds the rows and loads them; this code gives it the path, the scope query and a
 * delegate whose painting and hit test both use rowGeometry. A scope change reloads the page, a
 * search goes through the list, and toggle, delete, form and poster run as coroutines started from
 * the clicks. After a load, rows whose last write has no known outcome are read one by one. Row
 * pictures are fetched when first painted and kept by URL, and the view is repainted when one
 * arrives.
 */
#include "features/products/products_screen.h"

#include "ui/bidi_text.h"
#include "ui/painted_parts.h"
#include "core/api_client.h"
#include "core/collections.h"
#include "features/products/product_form_screen.h"
#include "features/products/product_poster_screen.h"
#include "features/products/product_record.h"
#include "features/shell/shell_registry.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("products_tab", [] { return new ProductsScreen; });

namespace {

// The key serves twice: it names the flag read from the row and is the field sent to the server by
// a toggle.
struct Badge {
  const char* key;
  const char* label;
  QColor colour;
};
// The index ties an entry to RowGeometry::badges, for painting and for clicks alike: entry 0,
// is_offer, is drawn rightmost, and a click there flips is_offer. kFlags holds the same keys in
// the same order.
const Badge kBadges[3] = {
    {"is_offer", "عرض", Palette::warning},
    {"is_featured", "مميز", Palette::information},
    {"is_popular", "شائع", Palette::primary},
};

// Start-aligned text that QPainter never mirrors.
constexpr Qt::Alignment kProductsStart = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;

QString productsChipStyle(bool selected) {
  return selected ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                   " padding: 8px 6px; font-weight: 800; }")
                        .arg(Palette::css(Palette::primary))
                  : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                   " padding: 8px 6px; font-weight: 600; }")
                        .arg(Palette::css(Palette::page), Palette::css(Palette::text), Palette::css(Palette::border));
}

// Built outside the coroutines: GCC 12 mishandles braced lists inside them.
kit::ActTexts toggleTexts() {
  // The refused and the failed toggle share one text, while the delete below tells the two apart.
  return {.done = QStringLiteral("تم تغيير الحالة بنجاح"), .refused = QStringLiteral("فشل تغيير الحالة"),
          .failed = QStringLiteral("فشل تغيير الحالة"), .success = kit::Success::StatusTrueOrOne};
}
kit::ActTexts productsDeleteTexts() {
  return {.done = QStringLiteral("تم حذف المنتج"), .refused = QStringLiteral("فشل الحذف"),
          .failed = QStringLiteral("خطأ أثناء الحذف"), .success = kit::Success::StatusTrueOrOne};
}
// The body names the flag and carries no target value, for example {"field": "is_offer"}. The
// server flips what it has, so sending the request twice would undo the change.
std::optional<ApiRequest> toggleRequest(const Json& id, const QString& field) {
  return kit::recordRequest("POST", collections::products(), id, Json{{"field", field.toStdString()}}, QStringLiteral("/toggle"));
}
kit::Question productsDeleteQuestion() { return {.message = QStringLiteral("هل تريد حذف هذا المنتج؟")}; }

}  // namespace

const char* const ProductsScreen::kFlags[3] = {"is_offer", "is_featured", "is_popular"};

// The settings are complete before fillWithListPage, which takes them by move; the later calls
// work on m_page. The first load starts last, when the delegate and the row handlers are in place,
// so the first rows are painted and examined like later ones.
ProductsScreen::ProductsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("productsScreen"));
  kit::ListConfig config;
  config.path = collections::products();
  // The scope is read when the query is asked for, so setScope only has to change m_scope and
  // reload. With an empty scope the parameter is left out altogether.
  config.query = [this] {
    QueryItems query;
    if (!m_scope.isEmpty()) query.append({QStringLiteral("scope"), m_scope});
    return query;
  };
  config.success = kit::Success::NotFalse;
  config.paging = kit::Paging::Paginator;
  // The server reads one product alone (its details): a flag or a delete is judged by that read,
  // whichever page of the list the product stands on.
  config.recordsAlone = true;
  config.search = kit::Search::OnSubmit;
  config.searchKey = QStringLiteral("q");
  config.onFailure = kit::Show::Notice;
  config.onMoreFailure = kit::Show::Nothing;
  config.texts = {.title = QStringLiteral("المنتجات"), .empty = QString(), .loadFailed = QStringLiteral("فشل تحميل المنتجات"),
                .refused = QStringLiteral("فشل تحميل المنتجات")};

  m_page = kit::fillWithListPage(this, std::move(config));
  // toolbar() also fills m_search and m_chips, which submitSearch and setScope depend on.
  m_page->addBar(toolbar());
  m_page->setEndDistance(180);
  m_page->setDelegate(new kit::RowDelegate(
      kRowHeight, [this](QPainter* p, const QRect& r, const Json& row, bool hovered) { paintRow(p, r, row, hovered); },
      [this](const Json& row, int, const QPoint& at, const QRect& r) { clickRow(row, at, r); }));
  // After the page has judged the rows it loaded.
  connect(list(), &kit::RemoteList::rowsReset, this, [this] { readMarkedProducts(0, int(list()->allRows().size())); });
  // Only the appended stretch is examined, so rows of earlier pages are not gone through again
  // with each new page.
  connect(list(), &kit::RemoteList::rowsAppended, this, [this](int first, int count) { readMarkedProducts(first, count); });
  // A flag on its way shows so on its badge.
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::writingChanged, this, [this] {
    // The handler does not know which product changed, so the whole viewport is repainted and
    // paintRow asks recordWriting for each row it draws.
    if (QListView* view = m_page->view()) view->viewport()->update();
  });
  // The button has no caption, so the tooltip and the accessible name have to carry its meaning.
  // Without an id, _openForm opens the form for a new product.
  QPushButton* add = m_page->setAdd(QString(), [this] { _openForm(); });
  add->setToolTip(QStringLiteral("إضافة منتج"));
  add->setAccessibleName(QStringLiteral("إضافة منتج"));
  _fetchProducts();
}

kit::RemoteList* ProductsScreen::list() const { return m_page->list(); }

QWidget* ProductsScreen::toolbar() {
  auto* box = new QVBoxLayout;
  box->setSpacing(10);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(8);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("ابحث عن منتج..."));
  m_search->setAccessibleName(m_search->placeholderText());
  m_search->setMinimumHeight(40);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  connect(m_search, &QLineEdit::returnPressed, this, [this] { submitSearch(); });
  searchRow->addWidget(m_search, 1);
  auto* go = new QPushButton(QStringLiteral("بحث"));
  go->setCursor(Qt::PointingHandCursor);
  go->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                   " padding: 9px 16px; font-weight: 800; }")
                        .arg(Palette::css(Palette::primary)));
  connect(go, &QPushButton::clicked, this, [this] { submitSearch(); });
  searchRow->addWidget(go);
  auto* clear = new QToolButton;
  clear->setIcon(appIcon(QStringLiteral("close"), Palette::muted));
  clear->setToolTip(QStringLiteral("مسح"));
  clear->setAccessibleName(QStringLiteral("مسح"));
  clear->setAutoRaise(true);
  // The search runs on submit only, so emptying the field alone would leave the list on the old
  // term; the empty term is submitted at once.
  connect(clear, &QToolButton::clicked, this, [this] {
    m_search->clear();
    submitSearch();
  });
  searchRow->addWidget(clear);
  box->addLayout(searchRow);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // The first text is shown, the second is the scope sent to the server. The empty scope equals
  // the initial m_scope, so the first chip starts out selected.
  const QList<QPair<QString, QString>> scopes{{QStringLiteral("الكل"), QString()},
                                              {QStringLiteral("العروض"), QStringLiteral("offer")},
                                              {QStringLiteral("المميز"), QStringLiteral("featured")},
                                              {QStringLiteral("الشائع"), QStringLiteral("popular")}};
  for (const auto& [label, scope] : scopes) {
    auto* chip = new QPushButton(label);
    chip->setCursor(Qt::PointingHandCursor);
    // Kept on the chip so that setScope can tell which one to draw as selected without a second
    // table.
    chip->setProperty("scope", scope);
    chip->setStyleSheet(productsChipStyle(scope == m_scope));
    // The handler needs its own copy: `scopes` is gone when toolbar() returns, while the chip
    // lives on.
    const QString value = scope;
    connect(chip, &QPushButton::clicked, this, [this, value] { setScope(value); });
    chips->addWidget(chip, 1);
    m_chips << chip;
  }
  box->addLayout(chips);
  return glassCard(box);
}

void ProductsScreen::submitSearch() {
  // The term is set before the submit that uses it. Outer spaces are dropped, so a field of spaces
  // alone counts as an empty search.
  list()->setSearchTerm(m_search->text().trimmed());
  list()->submitSearch();
}

// m_scope changes first, because both the chip styles and the query of the reload read it.
// Pressing the chip already selected simply reloads.
void ProductsScreen::setScope(const QString& scope) {
  m_scope = scope;
  for (QPushButton* chip : m_chips) chip->setStyleSheet(productsChipStyle(chip->property("scope").toString() == m_scope));
  _fetchProducts();
}

void ProductsScreen::_fetchProducts() { m_page->reload(); }

// Walks the rows from `first` on, clipped to those that exist: first 20 and count 10 on a list of
// 25 look at rows 20 to 24. A row without a readable id has no key and is skipped.
void ProductsScreen::readMarkedProducts(int first, int count) {
  const Json& rows = list()->allRows();
  for (int i = std::max(first, 0); i < first + count && i < int(rows.size()); ++i) {
    const std::optional<qint64> id = kit::idOf(rows[std::size_t(i)]);
    const QString key = id ? kit::recordKey(collections::products(), *id) : QString();
    // Only products marked as unknown are read, so an ordinary load causes no additional requests.
    if (id && kit::unknownAt(key)) kit::readTarget(key);
  }
}

// ----- rows --------------------------------------------------------------------------------------

ProductsScreen::RowGeometry ProductsScreen::rowGeometry(const QRect& rowRect) {
  // The row runs from right to left: picture, texts, menu. For a row of 400 by 104 at (0, 0) the
  // card covers x 12 to 387, the picture starts at 317 and the menu ends at 53, which leaves x 59
  // to 304 for the name and the line. Painting and clicks both depend on these rectangles, so a
  // part moved here moves in both.
  RowGeometry g;
  g.card = rowRect.adjusted(12, 5, -12, -5);
  const int pic = 56;
  g.picture = QRect(g.card.right() - 14 - pic, g.card.top() + (g.card.height() - pic) / 2, pic, pic);
  g.menu = QRect(g.card.left() + 6, g.card.top() + (g.card.height() - 36) / 2, 36, 36);
  const int left = g.menu.right() + 6;
  const int right = g.picture.left() - 12;
  g.name = QRect(left, g.card.top() + 10, right - left, 24);
  g.line = QRect(left, g.name.bottom() + 2, right - left, 22);
  int x = right;
  // The badges go leftwards from the right end of the texts, 56 px wide with 6 px between. On the
  // 400 px row they start at 249, 187 and 125.
  for (QRect& badge : g.badges) {
    badge = QRect(x - 56, g.line.bottom() + 5, 56, 26);
    x -= 56 + 6;
  }
  return g;
}

void ProductsScreen::paintRow(QPainter* p, const QRect& rect, const Json& row, bool hovered) {
  const RowGeometry g = rowGeometry(rect);
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(hovered ? Palette::tint(Palette::primary, 0.35) : Palette::border, 1));
  p->setBrush(Qt::white);
  // The half pixel inwards puts the 1 px pen on whole pixels, which keeps the border sharp and
  // inside the card.
  p->drawRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painted::Box box(p, g.card);
  painted::control(p, g.picture, QStringLiteral("picture"));
  painted::control(p, g.menu, QStringLiteral("options"));

  // Picture, or a box on a light disc.
  const QString url = ProductRow::photo(row);
  // Asking for a picture also starts its download the first time. Null comes back while it loads
  // and after a failed load, and both cases draw the box on the disc.
  const QImage* image = url.isEmpty() ? nullptr : picture(url);
  QPainterPath circle;
  circle.addEllipse(QRectF(g.picture));
  if (image) {
    // The clip has to end with the picture; without the restore the texts and badges below would
    // be cut to the disc as well.
    p->save();
    p->setClipPath(circle);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    // The image covers the whole square and keeps its proportions: 168 by 112 becomes 84 by 56,
    // and the clip cuts 14 px off each side.
    const QSize scaled = image->size().scaled(g.picture.size(), Qt::KeepAspectRatioByExpanding);
    p->drawImage(QRect(g.picture.center().x() - scaled.width() / 2, g.picture.center().y() - scaled.height() / 2,
                       scaled.width(), scaled.height()),
                 *image);
    p->restore();
  } else {
    p->fillPath(circle, Palette::tint(Palette::primary, 0.08));
    p->drawPixmap(g.picture.center() - QPoint(14, 14),
                  appIconPixmap(QStringLiteral("inventory_2"), 28, Palette::primary));
  }

  QFont nameFont = TextStyle::font(11.5, QFont::Bold);
  p->setFont(nameFont);
  p->setPen(Palette::text);
  drawBidiText(p, g.name, kProductsStart, QFontMetrics(nameFont).elidedText(ProductRow::name(row), Qt::ElideRight, g.name.width()));

  QFont lineFont = TextStyle::font(10, QFont::Medium);
  p->setFont(lineFont);
  p->setPen(Palette::muted);
  const QString line = QStringLiteral("الكمية: ") + ProductRow::stockText(row) + QStringLiteral(" • السعر: ") +
                       ProductRow::priceText(row);
  drawBidiText(p, g.line, kProductsStart, QFontMetrics(lineFont).elidedText(line, Qt::ElideRight, g.line.width()));

  QFont badgeFont = TextStyle::font(9.5, QFont::Bold);
  p->setFont(badgeFont);
  for (int i = 0; i < 3; ++i) {
    if (g.badges[i].left() < g.name.left()) break;  // no room on a very narrow row
    // A write to the product on its way (a flag, an edit, a delete) fades its controls, which take
    // no press meanwhile.
    p->setOpacity(recordWriting(row) ? 0.4 : 1.0);
    const bool on = ProductRow::flag(row, kBadges[i].key);
    const QColor colour = on ? kBadges[i].colour : Palette::muted;
    p->setPen(QPen(on ? Palette::tint(colour, 0.45) : Palette::border, 1));
    p->setBrush(on ? Palette::tint(colour, 0.14) : Palette::page);
    p->drawRoundedRect(QRectF(g.badges[i]).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
    painted::control(p, g.badges[i], QString::fromUtf8(kBadges[i].label));
    p->setPen(colour);
    drawBidiText(p, g.badges[i], Qt::AlignCenter, QString::fromUtf8(kBadges[i].label));
  }
  p->setOpacity(recordWriting(row) ? 0.4 : 1.0);
  p->drawPixmap(g.menu.center() - QPoint(11, 11), appIconPixmap(QStringLiteral("more_vert"), 22, Palette::muted));
  // Back to full strength, so the outline and the note below do not fade with the controls.
  p->setOpacity(1.0);

  // A row whose last change went unanswered says so beside its badges until a read settles it.
  if (const std::optional<qint64> id = kit::idOf(row); id && kit::rowUnknown(m_page, *id)) {
    p->setPen(QPen(Palette::warning, 1.5));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(g.card).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    // The note gets the space between the left end of the name and the last badge, 58 px on a row
    // 400 px wide. At 24 px or less it is left out and the outline alone marks the row.
    const int end = g.badges[2].left() - 8;
    const QRect note(g.name.left(), g.badges[0].top(), end - g.name.left(), g.badges[0].height());
    if (note.width() > 24) {
      p->setFont(badgeFont);
      p->setPen(Palette::warning);
      painted::control(p, note, QStringLiteral("unknownNote"));
      drawBidiText(p, note, kProductsStart,
                   QFontMetrics(badgeFont).elidedText(kit::unknown::changeNote(), Qt::ElideRight, note.width()));
    }
  }
}

// A row whose id cannot be read has no key to look up and counts as not being written.
bool ProductsScreen::recordWriting(const Json& row) const {
  const std::optional<qint64> id = kit::idOf(row);
  return id && kit::writing(kit::recordKey(collections::products(), *id));
}

void ProductsScreen::clickRow(const Json& row, const QPoint& inRow, const QRect& rect) {
  // The click point is measured from the row's own corner, so the geometry is built at (0, 0) with
  // the row's size and gives the places where paintRow drew the parts.
  const RowGeometry g = rowGeometry(QRect(QPoint(0, 0), rect.size()));
  // Covers the menu as well as the badges: a second flip sent during the first would turn the flag
  // back.
  if (recordWriting(row)) return;
  for (int i = 0; i < 3; ++i) {
    if (g.badges[i].contains(inRow)) {
      _toggleStatus(row, QString::fromLatin1(kBadges[i].key));
      return;
    }
  }
  if (g.menu.contains(inRow)) {
    QWidget* viewport = m_page->view()->viewport();
    // g.menu is relative to the row and rect to the viewport, so the sum of both corners is the
    // lower left corner of the button, where the menu opens.
    showMenu(row, viewport->mapToGlobal(rect.topLeft() + g.menu.bottomLeft()));
  }
}

void ProductsScreen::showMenu(const Json& row, const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("productMenu"));
  // popup() returns at once and each press makes a new menu, so the menu has to delete itself on
  // closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setLayoutDirection(Qt::RightToLeft);
  // Each action holds a copy of the row, since a reload may replace the list's rows while the menu
  // is open.
  menu->addAction(appIcon(QStringLiteral("share"), Palette::information), QStringLiteral("تصميم/مشاركة"), this,
                  [this, row] { _openPoster(row); });
  menu->addAction(appIcon(QStringLiteral("edit"), Palette::primary), QStringLiteral("تعديل"), this, [this, row] {
    // With an unreadable id this action does nothing, while the delete reports its failure in a
    // toast.
    if (const auto id = ProductRow::pathId(row)) _openForm(*id);
  });
  menu->addAction(appIcon(QStringLiteral("delete"), Palette::danger), QStringLiteral("حذف"), this,
                  [this, row] { _deleteProduct(row); });
  menu->popup(globalPos);
}

// A URL is loaded, failed (a null image in the map), pending or new, and only a new one starts a
// download. The pointer leads into m_pictures and holds only until that map changes, so it must be
// used at once and not kept.
const QImage* ProductsScreen::picture(const QString& url) {
  const auto it = m_pictures.constFind(url);
  if (it != m_pictures.constEnd()) return it->isNull() ? nullptr : &*it;
  if (!m_pending.contains(url)) {
    m_pending.insert(url);
    fetchPicture(url);
  }
  return nullptr;
}

// The URL is taken by value because the coroutine outlives the call that started it. The screen
// may be deleted during the download, so `self` is tested before a member is touched.
QCoro::Task<> ProductsScreen::fetchPicture(QString url) {
  QPointer<ProductsScreen> self(this);
  const QImage image = co_await ImageLoader::load(QUrl(url));
  if (!self) co_return;
  // Kept small: a row shows it at 56 px.
  m_pictures.insert(url, image.isNull() ? QImage() : image.scaled(112, 112, Qt::KeepAspectRatioByExpanding,
                                                                   Qt::SmoothTransformation));
  // A failed load has been stored as a null image, so the repaint finds an entry and does not ask
  // for the same URL again while this screen lives.
  m_pending.remove(url);
  if (QListView* view = m_page->view()) view->viewport()->update();
}

// ----- actions -----------------------------------------------------------------------------------

QCoro::Task<> ProductsScreen::_toggleStatus(Json row, QString field) {
  // The toggle needs a JSON integer id; any other id does nothing.
  const Json& id = json::at(row, "id");
  if (!id.is_number_integer() && !id.is_number_unsigned()) co_return;
  // The server flips the flag: the press means the other way than the row shows. Each flag of a
  // product is a part of its own.
  const bool wanted = !ProductRow::flag(row, field.toLatin1().constData());
  QCoro::Task<kit::ActResult> flipping =
      kit::switchRow(this, m_page, toggleRequest(id, field), row, field, wanted, toggleTexts(), [this] { _fetchProducts(); });
  co_await flipping;
}

QCoro::Task<> ProductsScreen::_deleteProduct(Json row) {
  const std::optional<qint64> id = ProductRow::pathId(row);
  // A row without a readable id never becomes a request path.
  if (!id) {
    showToast(this, QStringLiteral("فشل الحذف"), false);
    co_return;
  }
  const qint64 gone = *id;
  // Rows are compared by the id pathId reads. An optional without a value equals no number, so
  // rows with an unreadable id stay in the list.
  auto takeOut = [this, gone] { list()->removeRows([gone](const Json& r) { return ProductRow::pathId(r) == gone; }); };
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, collections::products(), Json(gone), productsDeleteQuestion(), productsDeleteTexts(),
                         std::move(takeOut));
  co_await deleting;
}

QCoro::Task<> ProductsScreen::_openForm(std::optional<qint64> id) {
  QCoro::Task<bool> opened = m_page->openForm(this, new ProductFormScreen(id));  // named: GCC 12 mishandles await temporaries
  co_await opened;
}

QCoro::Task<> ProductsScreen::_openPoster(Json row) {
  Navigator* navigator = Navigator::of(this);
  // Tested before the poster screen is created, so without a navigator nothing is made that would
  // need an owner.
  if (!navigator) co_return;
  co_await navigator->push(new ProductPosterScreen(std::move(row)));
}
