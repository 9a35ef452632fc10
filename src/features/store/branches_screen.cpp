#include "features/store/branches_screen.h"

#include "core/collections.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_events.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"
#include "features/store/branch_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBranches, "kestrova.branches")

namespace {
KESTROVA_REGISTER_SCREEN("branches", [] { return new BranchesScreen; });

// A card that takes the press it is given, so the release comes back to it as a tap.
class TapCard final : public QFrame {
 public:
  explicit TapCard(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    if (m_onTap) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (m_onTap && e->button() == Qt::LeftButton) e->accept();
    else QFrame::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QFrame::mouseReleaseEvent(e);
    if (m_onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onTap();
  }

 private:
  std::function<void()> m_onTap;
};
}  // namespace

BranchesScreen::BranchesScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = collections::branches();
  config.success = kit::Success::StatusTrue;
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.texts = {QStringLiteral("الفروع"), QStringLiteral("لا توجد فروع حالياً"), QStringLiteral("فشل تحميل الفروع"),
                  QStringLiteral("فشل تحميل الفروع")};
  m_page = kit::fillWithListPage(this, std::move(config));
  m_page->setCard([this](const Json& row, int) { return _branchCard(row); });
  m_page->setAdd(QStringLiteral("فرع جديد"), [this] { _goCreate(); });
  m_page->emptyLabel()->setFont(TextStyle::font(15, 800));
  auto* note = new kit::UnknownNote;
  // The working branch is unknown while a switch (this screen's or the shell's) has no answer.
  note->follow({branchSwitchKey()});
  m_unknownNote = note;
  m_page->addBar(m_unknownNote);
  loadBranches();
}

bool BranchesScreen::loading() const { return m_page->list()->loading(); }
const Json& BranchesScreen::rows() const { return m_page->list()->rows(); }
void BranchesScreen::loadBranches() { m_page->reload(); }

std::optional<qint64> BranchesScreen::_safeId(const Json& value) { return lenient::idFromText(value); }

QWidget* BranchesScreen::_branchCard(const Json& branch) {
  const std::optional<qint64> id = _safeId(json::at(branch, "id"));
  auto* layout = new QHBoxLayout;
  QVBoxLayout* column = admin::cardStart(layout, QStringLiteral("store"), branch);
  const Json& phone = json::at(branch, "phone");
  column->addWidget(
      admin::infoLine(QStringLiteral("phone"), phone.is_null() ? QStringLiteral("-") : json::text(phone), "branchPhone"));
  const Json& balance = json::at(branch, "branchRemainingBalance");
  column->addWidget(admin::infoLine(QStringLiteral("account_balance_wallet"),
                                    QStringLiteral("الرصيد: ") + (balance.is_null() ? QStringLiteral("0") : json::text(balance)),
                                    "branchBalance"));

  QList<kit::MenuEntry> entries;
  entries.append({QStringLiteral("تبديل للفرع"), QStringLiteral("check_circle"), Palette::success,
                  [this, id] { if (id) switchBranch(*id); }});
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information,
                  [this, id] { if (id) _goEdit(*id); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger,
                  [this, id] { if (id) deleteBranch(*id); }});
  layout->addWidget(kit::optionsButton(this, entries), 0, Qt::AlignTop);

  // The whole card switches to its branch (a card without a readable id does nothing).
  std::function<void()> onTap;
  if (id) onTap = [self = QPointer<BranchesScreen>(this), id] {
    if (self) self->switchBranch(*id);
  };
  auto* tap = new TapCard(std::move(onTap));
  tap->setObjectName(QStringLiteral("branchCard"));
  auto* tapLayout = new QVBoxLayout(tap);
  tapLayout->setContentsMargins(0, 0, 0, 0);
  tapLayout->addWidget(glassCard(layout));
  // Its menu takes no press while a write to the branch is out.
  kit::holdWhileWriting(tap, m_page, branch);
  return tap;
}

QCoro::Task<> BranchesScreen::switchBranch(qint64 id) {
  QPointer<BranchesScreen> self(this);
  Json body = Json::object();
  body["branch_id"] = id;
  // Read again: the profile says which branch the server holds; the shell shows that one. The
  // working branch is one setting of the profile, the same the shell's switch changes, read as
  // the shell reads it.
  kit::Reread reread = branchSwitchTarget(id);
  reread.shownBy([]() -> QCoro::Task<kit::Seen> {
    auto reading = readProfile();
    const std::optional<Json> data = co_await reading;
    // The shell shows the branch the server holds: the profile as read, else its own read.
    if (!data) {
      Q_EMIT ShellEvents::instance().workingBranchChanged();
      co_return kit::Seen::Unread;
    }
    Q_EMIT ShellEvents::instance().profileRead(*data);
    co_return kit::Seen::NotYet;
  });
  const kit::Sent sent = co_await kit::send(this, kit::request("POST", collections::branches() + QStringLiteral("/switch"), body),
                                            std::move(reread));
  if (!self) co_return;
  if (sent.skipped) {
    // The read just before it went showed the server in that branch already (the shell shows it).
    if (sent.why == kit::NotSent::Held) showToast(this, QStringLiteral("يعمل الخادم على هذا الفرع بالفعل، فلم يُرسل شيء"), true);
    co_return;
  }
  if (sent.unknown) {
    if (sent.landed) showToast(this, QStringLiteral("تم تبديل الفرع"), true);
    else showToast(this, kit::unknown::changeNote(), false);
    co_return;
  }
  const ApiResult& result = sent.result;
  if (!result.ok()) {
    qCInfo(lcBranches) << "branch switch failed:" << result.error().detail;
    showToast(this, kit::failedWriteText(result, QStringLiteral("خطأ أثناء التبديل")), false);
    co_return;
  }
  // An explicit refusal is not a switch: the working branch stayed where it was.
  const Json& status = json::at(result.response().body, "status");
  if (status.is_boolean() && !status.get_ref<const bool&>()) {
    showToast(this, kit::failedWriteText(result, QStringLiteral("خطأ أثناء التبديل")), false);
    co_return;
  }
  showToast(this, QStringLiteral("تم تبديل الفرع"), true);
  Q_EMIT ShellEvents::instance().workingBranchChanged();
}

QCoro::Task<> BranchesScreen::deleteBranch(qint64 id) {
  QPointer<BranchesScreen> self(this);
  kit::Question question{QStringLiteral("هل تريد حذف هذا الفرع؟")};
  kit::ActTexts texts{QStringLiteral("تم الحذف"), QStringLiteral("فشل الحذف"), QStringLiteral("خطأ أثناء الحذف")};
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(m_page, m_page, collections::branches(), Json(id), std::move(question), std::move(texts));
  const kit::ActResult done = co_await deleting;
  // The deleted branch may have been the working one: the server drops it, and the shell reads
  // its profile again so its header and the stored branch follow.
  if (done || done.landed) Q_EMIT ShellEvents::instance().workingBranchChanged();
  if (kit::stillListed(done) && self) loadBranches();
}

QCoro::Task<> BranchesScreen::_goCreate() {
  QCoro::Task<bool> opened = m_page->openForm(this, new BranchFormScreen);
  co_await opened;
}

QCoro::Task<> BranchesScreen::_goEdit(qint64 id) {
  QCoro::Task<bool> opened = m_page->openForm(this, new BranchFormScreen(id));
  co_await opened;
}
