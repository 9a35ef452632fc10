/*
 * Builds the list page and the card controls, and runs a row's toggle and delete requests. The
 * page's query reads its term through the caller's search pointer, which is filled in only once
 * the page exists. Button presses leave through the callbacks given to addRecordButtons, and both
 * requests set the NotFalse success rule before handing over to the kit.
 */
#include "features/store/content_list.h"

#include "features/store/store_search.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/not_false.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace content {
namespace {
QToolButton* contentIconButton(const QString& icon, const QColor& color, const QString& tip, const QString& name) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(20, 20));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoRaise(true);
  return b;
}
}  // namespace

kit::ListPage* contentPage(QWidget* screen, const QString& path, kit::ListTexts texts, SubmitSearch** search,
                           const QString& hint) {
  kit::ListConfig config;
  config.path = path;
  // The lambda holds the address of the caller's pointer, not the search itself, because the
  // search takes the page and so is made after it. That pointer must be null or valid before this
  // call and must live as long as the query can run; while it is null the term is empty.
  config.query = [search] { return QueryItems{{QStringLiteral("q"), *search ? (*search)->term() : QString()}}; };
  kit::keepRowsOnRefusal(config);
  config.texts = std::move(texts);
  auto* page = kit::fillWithListPage(screen, std::move(config));
  *search = new SubmitSearch(page, hint);
  return page;
}

void addRecordButtons(QHBoxLayout* row, QWidget* owner, bool on, std::function<void()> toggle,
                      std::function<void()> edit, std::function<void()> remove) {
  auto* status = new ToggleSwitch;
  status->setObjectName(QStringLiteral("activeSwitch"));
  status->setChecked(on);
  QObject::connect(status, &ToggleSwitch::clicked, owner, [status, toggle = std::move(toggle)](bool checked) {
    // The click has already flipped the switch, so it is put back before toggle runs: pressing a
    // switch that is on arrives with checked false and sets true again. The blocker keeps this
    // setChecked from emitting signals of its own.
    const QSignalBlocker block(status);
    status->setChecked(!checked);
    toggle();
  });
  row->addWidget(status);
  QToolButton* editButton =
      contentIconButton(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"), QStringLiteral("editButton"));
  QObject::connect(editButton, &QToolButton::clicked, owner, std::move(edit));
  row->addWidget(editButton);
  QToolButton* deleteButton =
      contentIconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"), QStringLiteral("deleteButton"));
  QObject::connect(deleteButton, &QToolButton::clicked, owner, std::move(remove));
  row->addWidget(deleteButton);
}

QCoro::Task<> toggleRecord(kit::ListPage* page, QString path, Json record, QString key, QString failed,
                           std::function<void()> reload, kit::Reread::FlagRead read) {
  std::optional<ApiRequest> request = kit::recordRequest("PATCH", path, record, std::nullopt, QStringLiteral("/toggle"));
  kit::ActTexts texts{QString(), failed, failed};
  texts.success = kit::Success::NotFalse;
  // The server flips what it holds: the press meant the opposite of what the card showed.
  const Json& shown = json::at(record, key.toStdString().c_str());
  // Without a reader, lenient::flag decides what the card showed; a flag shown as on gives wanted
  // false. This has to come before read is moved into switchRow.
  const bool wanted = !(read ? read(shown) : lenient::flag(shown));
  QCoro::Task<kit::ActResult> switching =
      kit::switchRow(page, page, std::move(request), record, key, wanted, std::move(texts), std::move(reload), std::move(read));
  co_await switching;
}

QCoro::Task<bool> deleteRecord(kit::ListPage* page, QString path, Json record, kit::Question question, kit::ActTexts texts) {
  // Replaces whatever success rule the caller put in texts.
  texts.success = kit::Success::NotFalse;
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(page, page, std::move(path), std::move(record), std::move(question), std::move(texts));
  const kit::ActResult done = co_await deleting;
  co_return kit::stillListed(done);
}

}  // namespace content
