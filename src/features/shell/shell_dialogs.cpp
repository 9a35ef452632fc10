/*
 * Builds the two modal right-to-left dialogs and wraps each in a coroutine that resolves with the
 * user's answer. Both go through runDialog, which opens the dialog, waits until it finishes or is
 * destroyed, and schedules its deletion. For the branch switch the server's JSON first becomes a
 * list of choices; the dialog then keeps its selection and the line under the combo in step with
 * the chosen row. A cancelled or destroyed dialog comes out as "no answer" or false.
 */
#include "features/shell/shell_dialogs.h"

#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/result_relay.h"

#include <QComboBox>
#include <algorithm>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name has to match the "#shellDialog" selector, which keeps the white background on
// the dialog itself instead of passing it down to its child widgets.
void styleDialog(QDialog* d, const QString& title) {
  d->setWindowTitle(title);
  d->setLayoutDirection(Qt::RightToLeft);
  d->setModal(true);
  d->setObjectName(QStringLiteral("shellDialog"));
  d->setStyleSheet(QStringLiteral("#shellDialog{background:white;}"));
}

QLabel* dialogTitle(const QString& text) {
  auto* l = new QLabel(text);
  l->setFont(TextStyle::font(16, 900));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::text)));
  return l;
}

// Takes over the dialog's lifetime. open() returns at once, so no nested event loop runs while the
// coroutine is suspended.
QCoro::Task<int> runDialog(QDialog* dialog) {
  QPointer<QDialog> d(dialog);
  d->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog, &QDialog::finished);  // also when destroyed unanswered
  co_await finished;
  // The dialog can go down with its parent during the wait; its result is then out of reach and
  // counts as a rejection.
  if (!d) co_return QDialog::Rejected;
  const int result = d->result();
  // Deletion waits for the event loop, so a caller resumed by the co_return can still read the
  // dialog, as runBranchSwitchDialog does with selection().
  d->deleteLater();
  co_return result;
}

}  // namespace

QList<BranchChoice> branchChoices(const Json& branches, std::optional<qint64> active, const QString& activeName) {
  QList<BranchChoice> out{{std::nullopt, QStringLiteral("عام (بدون فرع)")}};
  // A branch without a name is shown by its id: 7 becomes "#7".
  const auto label = [](qint64 id, const QString& name) { return name.isEmpty() ? QStringLiteral("#%1").arg(id) : name; };
  if (branches.is_array()) {
    for (const Json& b : branches) {
      // A branch without an id cannot be chosen: sending it would ask for the general mode.
      const std::optional<qint64> id = lenient::idOrNone(json::at(b, "id"));
      if (!b.is_object() || !id) continue;
      out.append({id, label(*id, json::text(json::at(b, "name")))});
    }
  }
  // Otherwise "تطبيق" would quietly switch the store to the general mode.
  const bool listed = std::any_of(out.cbegin(), out.cend(), [&](const BranchChoice& c) { return c.id == active; });
  // With 5 active and only 2 and 3 in the answer, the list becomes general, 5, 2, 3. With no
  // active branch nothing is added, as the general entry stands for it.
  if (active && !listed) out.insert(1, {active, label(*active, activeName)});
  return out;
}

BranchSwitchDialog::BranchSwitchDialog(QWidget* parent, const Json& branches, bool loading,
                                       std::optional<qint64> current, const QString& currentName)
    : QDialog(parent), m_choices(branchChoices(branches, current, currentName)) {
  styleDialog(this, QStringLiteral("تبديل الفرع"));
  setMinimumWidth(360);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 18, 20, 14);
  col->setSpacing(0);
  col->addWidget(dialogTitle(QStringLiteral("تبديل الفرع")));
  col->addSpacing(14);

  // Start at the active branch (always among the choices), so the line below names what
  // "تطبيق" will send.
  int start = 0;
  // No current branch matches the general entry at index 0. If an id occurs twice, the later row
  // wins.
  for (int i = 0; i < m_choices.size(); ++i)
    if (m_choices[i].id == current) start = i;
  m_selection = m_choices[start].id;

  // While the branches load there is no combo, so combo() stays null, and "تطبيق" is disabled
  // below.
  if (loading) {
    col->addWidget(new Spinner, 0, Qt::AlignHCenter);
  } else {
    auto* caption = new QLabel(QStringLiteral("اختر الفرع"));
    caption->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(Palette::css(Palette::muted)));
    col->addWidget(caption);
    col->addSpacing(4);
    m_combo = new QComboBox;
    m_combo->setObjectName(QStringLiteral("branchCombo"));
    m_combo->setAccessibleName(QStringLiteral("اختر الفرع"));
    for (const BranchChoice& c : m_choices) m_combo->addItem(c.label);
    m_combo->setCurrentIndex(start);
    m_combo->setMinimumHeight(40);
    // Connected only after the rows and the start index are in: both emit currentIndexChanged, and
    // the handler's syncLine() would reach m_line before it is created.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i >= 0 && i < m_choices.size()) m_selection = m_choices[i].id;
      syncLine();
    });
    col->addWidget(m_combo);
  }
  col->addSpacing(10);
  m_line = plainLabel();
  m_line->setObjectName(QStringLiteral("branchSelectionLine"));
  m_line->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(Palette::css(Palette::muted)));
  col->addWidget(m_line);
  syncLine();

  col->addSpacing(16);
  QPushButton* apply = nullptr;
  col->addLayout(dialogButtons(this, QStringLiteral("تطبيق"), &apply));
  apply->setEnabled(!loading);
  apply->setDefault(true);
}

void BranchSwitchDialog::syncLine() {
  m_line->setText(m_selection ? QStringLiteral("سيتم التبديل للفرع رقم: %1").arg(*m_selection)
                              : QStringLiteral("الوضع العام"));
}

// Maps the dialog's result onto two layers of optional: the outer one says whether the user
// applied, the inner one which branch.
QCoro::Task<std::optional<std::optional<qint64>>> runBranchSwitchDialog(QWidget* parent, Json branches, bool loading,
                                                                         std::optional<qint64> current,
                                                                         QString currentName) {
  auto* dialog = new BranchSwitchDialog(parent, branches, loading, current, currentName);
  QPointer<BranchSwitchDialog> d(dialog);
  const int result = co_await runDialog(dialog);
  if (result != QDialog::Accepted || !d) co_return std::nullopt;
  // The outer optional is filled even when the selection is none, so applying the general mode
  // stays distinct from cancelling.
  co_return std::optional<std::optional<qint64>>(d->selection());
}

// Escape, closing the window and the destruction of the dialog all end as something other than
// Accepted, hence false.
QCoro::Task<bool> runLogoutConfirm(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  styleDialog(dialog, QStringLiteral("تأكيد تسجيل الخروج"));
  dialog->setMinimumWidth(340);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(20, 18, 20, 14);
  col->setSpacing(0);
  col->addWidget(dialogTitle(QStringLiteral("تأكيد تسجيل الخروج")));
  col->addSpacing(12);
  auto* text = new QLabel(QStringLiteral("هل تريد تسجيل الخروج من التطبيق؟"));
  text->setWordWrap(true);
  text->setFont(TextStyle::font(14.5, 500));
  text->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::muted)));
  col->addWidget(text);
  col->addSpacing(18);
  QPushButton* confirm = nullptr;
  col->addLayout(dialogButtons(dialog, QStringLiteral("تسجيل الخروج"), &confirm));
  confirm->setObjectName(QStringLiteral("confirmLogout"));
  confirm->setProperty("kind", QStringLiteral("danger"));
  const int result = co_await runDialog(dialog);
  co_return result == QDialog::Accepted;
}
