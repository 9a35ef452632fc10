/*
 * Shows the shop's reviews as cards that can be searched, switched between approved and pending,
 * and deleted. A search text goes into m_query and a reload follows; the list's query lambda reads
 * m_query from there, so the field must be set before the reload. Each card's switch and delete
 * button start a coroutine that hands a request, its texts and a reload callback to the kit. That
 * callback searches again with the trimmed text now in the search box. A review without a readable
 * id still gets a card, but its writes send nothing.
 */
#include "features/reviews/reviews_screen.h"

#include "core/api_client.h"
#include "ui/elided_label.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "ui/icons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/toggle_switch.h"
#include "features/shell/shell_registry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("reviews", [] { return new ReviewsScreen; });

namespace {

// The rating and the status badge share this pill. The font shrinks slightly for texts of more
// than three characters: a rating of "4.5" has three and gets 12.4, while both status words are
// longer and get 12.2. The icon comes first in the row and is left out when its name is empty.
QWidget* reviewsPill(const QString& text, const QColor& color, const QColor& fill, const QColor& border, const QString& icon = {}) {
  auto* chip = new PillFrame(fill, border);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(4);
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel;
    glyph->setPixmap(appIconPixmap(icon, 14, color));
    row->addWidget(glyph);
  }
  auto* label = plainLabel(text);
  styleLabel(label, TextStyle::font(text.size() > 3 ? 12.2 : 12.4, 900), color);
  row->addWidget(label);
  // Fixed both ways keeps the pill at the size of its content; otherwise the header's layout could
  // stretch it.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

QWidget* statusBadge(bool approved) {
  if (approved)
    return reviewsPill(QStringLiteral("مقبول"), Palette::success, Palette::tint(Palette::success, 0.10),
                Palette::tint(Palette::success, 0.30));
  return reviewsPill(QStringLiteral("معلق"), Palette::muted, Palette::page, Palette::tint(Palette::muted, 0.30));
}

const QString kReviewsPath = QStringLiteral("/v1/store/reviews");

// The writes' answers: an explicit false status is a refusal, told like a failure.
kit::ActTexts reviewsWriteTexts(const QString& done, const QString& failed) {
  return kit::notFalseTexts(done, failed, kit::Refusal::Fixed);
}

}  // namespace

ReviewsScreen::ReviewsScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  // The same path serves the list, the toggle, the delete and the key that marks a card as busy,
  // so these must stay in step.
  config.path = kReviewsPath;
  // `q` always goes, empty for no search.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_query}}; };
  // The status is not needed, but an explicit false is a refusal like a failed request.
  kit::keepRowsOnRefusal(config, kit::Refusal::Fixed);
  config.texts = {QStringLiteral("التقييمات"), QStringLiteral("لا توجد تقييمات حالياً"),
                  QStringLiteral("⚠️ فشل تحميل التقييمات"), QStringLiteral("⚠️ فشل تحميل التقييمات")};
  // The config is moved away here; later code reads the path back through the page's list.
  m_page = kit::fillWithListPage(this, std::move(config));

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("reviewsSearch"));
  m_search->setPlaceholderText(QStringLiteral("بحث في التقييمات..."));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setMinimumHeight(42);
  m_search->setStyleSheet(QStringLiteral("QLineEdit#reviewsSearch { background: white; border: 1px solid %1; border-radius: 12px; padding: 0 8px; }")
                              .arg(Palette::css(Palette::border)));
  m_page->addBar(m_search);
  m_page->setCard([this](const Json& row, int) { return card(row); }, 8);
  m_page->setBodyMargins(12, 8, 12, 12);
  m_page->setPullToRefresh(false);
  // The refresh reloads with the text trimmed; every keystroke asks with the text as typed.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] { m_query = trimmedSearch(); });
  // textChanged also fires when code sets the text, so clearing the box by program reloads the
  // list as well. There is no delay here between a change and its request.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { _fetchReviews(text); });
  // The first load, with an empty `q`. It needs m_page, and runs after the card builder is set so
  // that arriving rows can be drawn.
  _fetchReviews();
}

ReviewsScreen::~ReviewsScreen() = default;

bool ReviewsScreen::loading() const { return m_page->list()->loading(); }
const Json& ReviewsScreen::rows() const { return m_page->list()->rows(); }

std::optional<qint64> ReviewsScreen::reviewId(const Json& review) { return lenient::idFromText(json::at(review, "id")); }

bool ReviewsScreen::isApproved(const Json& review) {
  return lenient::flag(json::at(review, "approved"));
}

// Reads the box itself rather than m_query, which may still hold the text as typed with its outer
// spaces.
QString ReviewsScreen::trimmedSearch() const { return m_search->text().trimmed(); }

// Stores the text before asking for the reload, because the query lambda takes `q` from m_query
// and not from an argument. Called without a text, it goes back to the unfiltered list.
void ReviewsScreen::_fetchReviews(QString q) {
  m_query = std::move(q);
  m_page->reload();
}

// `approved` is the state the card shows, so its opposite is passed on as the state the press asks
// for. For review 7 shown as approved, the request is PATCH /v1/store/reviews/7/toggle and the
// wanted value is false. The request itself carries no state, which is why a repeated send would
// flip the review back.
QCoro::Task<> ReviewsScreen::_toggle(std::optional<qint64> id, bool approved) {
  // The server flips the state: the switch's new position is not sent, and the press means the
  // other way than the card shows. A review without a readable id sends nothing and is told as a
  // failure.
  std::optional<ApiRequest> request;
  if (id) request = kit::request("PATCH", kReviewsPath + QStringLiteral("/%1/toggle").arg(*id));
  // The success text is empty; words are given for the failure alone.
  kit::ActTexts texts = reviewsWriteTexts({}, QStringLiteral("⚠️ فشل تحديث الحالة"));
  const Json row = id ? Json{{"id", *id}} : Json::object();
  // The row carries nothing but the id and, without one, is an empty object to go with the empty
  // request.
  auto task = kit::switchRow(this, m_page, std::move(request), row, QStringLiteral("approved"), !approved, std::move(texts),
                             [this] { _fetchReviews(trimmedSearch()); });
  co_await task;
}

// Collects the question, the notices and the id, then leaves the asking, the sending and the
// reload to confirmDelete. The id travels as a bare JSON number, or as null when the review has
// none.
QCoro::Task<> ReviewsScreen::_delete(std::optional<qint64> id) {
  kit::Question question;
  question.message = QStringLiteral("هل أنت متأكد من حذف التقييم؟");
  question.title = QStringLiteral("تأكيد الحذف");
  question.confirm = QStringLiteral("حذف");
  kit::ActTexts texts = reviewsWriteTexts(QStringLiteral("✅ تم الحذف بنجاح"), QStringLiteral("⚠️ فشل الحذف"));
  // A review without a readable id sends nothing (the failure notice shows).
  Json record = id ? Json(*id) : Json();
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, kReviewsPath, std::move(record), std::move(question), std::move(texts),
                         [this] { _fetchReviews(trimmedSearch()); });
  co_await deleting;
}

// Builds one card from the row as it is now. The handlers below capture the id and the approved
// state by value, so they do not depend on the row's JSON staying alive.
QWidget* ReviewsScreen::card(const Json& review) {
  const std::optional<qint64> id = reviewId(review);
  const bool approved = isApproved(review);

  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("reviewCard"));
  // The selector names the object because QLabel is a QFrame too: a bare QFrame rule would draw
  // this border around the labels inside.
  frame->setStyleSheet(QStringLiteral("QFrame#reviewCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                           .arg(Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("reviewIcon"));
  icon->setFixedSize(38, 38);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(appIconPixmap(QStringLiteral("person"), 20, Palette::primary));
  icon->setStyleSheet(QStringLiteral("QLabel#reviewIcon { background: %1; border-radius: 10px; }")
                          .arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  header->addWidget(icon, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  const Json& user = json::at(review, "user");
  const QString author = json::has(user, "name") ? json::text(json::at(user, "name")) : QStringLiteral("مستخدم");
  auto* authorLabel = new ElidedLabel(author, TextStyle::font(13.8, 900), Palette::text);
  // In a right-to-left layout Qt mirrors AlignRight to the left edge; AlignAbsolute keeps the text
  // on the right.
  authorLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  names->addWidget(authorLabel);
  const QString product = json::text(json::at(json::at(review, "product"), "name"));
  // Trimming is for the test alone: a blank product leaves the line out, any other name is shown
  // as sent.
  if (!product.trimmed().isEmpty()) {
    auto* productLabel = new ElidedLabel(QStringLiteral("المنتج: ") + product, TextStyle::font(12.2, 500), Palette::muted);
    productLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    names->addWidget(productLabel);
  }
  // The names take all spare width, so the rating and the status stay at the edge and a long name
  // is elided.
  header->addLayout(names, 1);
  const Json& rating = json::at(review, "rating");
  // A review without a rating shows 0; a rating that is present is shown as the server's text,
  // with no range check.
  auto* chip = reviewsPill(json::has(review, "rating") ? json::text(rating) : QStringLiteral("0"), Palette::warning,
                    Palette::tint(Palette::warning, 0.10), Palette::tint(Palette::warning, 0.30), QStringLiteral("star"));
  chip->setObjectName(QStringLiteral("reviewRating"));
  header->addWidget(chip, 0, Qt::AlignTop);
  header->addSpacing(8);
  QWidget* badge = statusBadge(approved);
  badge->setObjectName(QStringLiteral("reviewStatus"));
  header->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(header);

  const QString comment = json::text(json::at(review, "comment"));
  // The spacing belongs to the comment, so a blank one leaves no gap above the divider.
  if (!comment.trimmed().isEmpty()) {
    column->addSpacing(10);
    auto* text = plainLabel(comment);
    text->setObjectName(QStringLiteral("reviewComment"));
    text->setWordWrap(true);
    styleLabel(text, TextStyle::font(12.8, 500), Palette::text);
    column->addWidget(text);
  }

  column->addSpacing(12);
  column->addWidget(dividerLine());
  column->addSpacing(10);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("reviewSwitchPanel"));
  panel->setStyleSheet(QStringLiteral("QFrame#reviewSwitchPanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  auto* panelRow = new QHBoxLayout(panel);
  panelRow->setContentsMargins(10, 6, 10, 6);
  auto* toggle = new ToggleSwitch(QStringLiteral("مقبول"));
  toggle->setObjectName(QStringLiteral("reviewApprove"));
  toggle->setChecked(approved);
  toggle->setStyleSheet(QStringLiteral("QCheckBox { background: transparent; color: %1; }").arg(Palette::css(Palette::text)));
  panelRow->addWidget(toggle);
  panelRow->addStretch(1);
  // The server flips the state; until the reload the switch shows what it showed before.
  connect(toggle, &QCheckBox::clicked, this, [this, toggle, id, approved] {
    // Qt has already flipped the box when `clicked` arrives. Setting it back does not start a
    // second request, as setChecked emits `toggled` but not `clicked`; connecting to `toggled`
    // instead would loop back into this handler.
    toggle->setChecked(approved);
    _toggle(id, approved);
  });
  bottom->addWidget(panel, 1);
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("reviewDelete"));
  remove->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  remove->setIconSize(QSize(22, 22));
  remove->setAutoRaise(true);
  remove->setToolTip(QStringLiteral("حذف"));
  remove->setAccessibleName(QStringLiteral("حذف"));
  connect(remove, &QToolButton::clicked, this, [this, id] { _delete(id); });
  bottom->addWidget(remove);
  column->addLayout(bottom);
  // Busy while a write to the review is out (its switch, a delete).
  if (const std::optional<qint64> reviewed = reviewId(review))
    kit::holdWhileWriting(frame, kit::recordKey(m_page->list()->config().path, *reviewed));
  return frame;
}
