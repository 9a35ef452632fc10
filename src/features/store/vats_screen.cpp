/*
 * Lists the store's taxes and wires each card to its actions. The filter boxes write m_type and
 * m_status and then call loadVats, and the list's query callback reads those two members when it
 * is asked for a query. The card's menu and the add button both lead to openForm, with or without
 * a record. The shared admin helpers and the list page carry out the requests.
 */
#include "features/store/vats_screen.h"

#include "core/collections.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"
#include "features/store/vat_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("vats", [] { return new VatsScreen; });
// Asked from the card's menu and from deleteVat, so both ways of deleting use the same words.
const QString kDeleteQuestion = QStringLiteral("هل تريد حذف هذه الضريبة؟");

// Falls back to "all" when the box has no data for its current entry, so the result is never
// empty.
QString vatsChosen(QComboBox* box) {
  const QString value = box->currentData().toString();
  return value.isEmpty() ? QStringLiteral("all") : value;
}

QLabel* vatsMutedLine(const QString& text) {
  auto* line = plainLabel(text);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  return line;
}
}  // namespace

VatsScreen::VatsScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = collections::vats();
  // "all" is left out of the query and not sent as a value: type "single" with status "all" gives
  // only type=single.
  config.query = [this] {
    QueryItems query;
    if (m_type != QStringLiteral("all")) query.append({QStringLiteral("type"), m_type});
    if (m_status != QStringLiteral("all")) query.append({QStringLiteral("status"), m_status});
    return query;
  };
  config.texts = {QStringLiteral("الضرائب"), QStringLiteral("لا توجد ضرائب"), QStringLiteral("فشل تحميل الضرائب"), {}};
  m_page = admin::statusListPage(
      this, std::move(config), [this] { return _filtersBar(); }, [this](const Json& row) { return _vatCard(row); },
      QStringLiteral("ضريبة جديدة"), [this] { openForm(std::nullopt); });
  // Comes last because it goes through m_page, which is set just above.
  loadVats();
}

bool VatsScreen::loading() const { return m_page->list()->loading(); }
const Json& VatsScreen::rows() const { return m_page->list()->rows(); }
void VatsScreen::loadVats() { m_page->reload(); }
// Goes by the `sub_vat` key and not by a type field. VatFormScreen::loadRecord uses the same test,
// so a card and its form agree on the kind.
bool VatsScreen::isGroup(const Json& row) { return json::has(row, "sub_vat"); }

QWidget* VatsScreen::_filtersBar() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(kit::filterBox(QStringLiteral("النوع"),
                                {{QStringLiteral("الكل"), QStringLiteral("all")},
                                 {QStringLiteral("مفرد"), QStringLiteral("single")},
                                 {QStringLiteral("مجموعة"), QStringLiteral("group")}},
                                &m_typeBox),
                 1);
  row->addWidget(admin::statusFilter(&m_statusBox), 1);
  // Only a choice by the user fires activated. The member is updated before the reload, so the new
  // request already carries the new filter.
  connect(m_typeBox, &QComboBox::activated, this, [this] {
    m_type = vatsChosen(m_typeBox);
    loadVats();
  });
  connect(m_statusBox, &QComboBox::activated, this, [this] {
    m_status = vatsChosen(m_statusBox);
    loadVats();
  });
  return glassCard(row, std::nullopt, QMargins(12, 12, 12, 12));
}

QWidget* VatsScreen::_vatCard(const Json& row) {
  const bool group = isGroup(row);
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  layout->addWidget(kit::iconSquare(group ? QStringLiteral("layers") : QStringLiteral("percent")));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* name = plainLabel(json::text(json::at(row, "name")));
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(14.5, 800));
  // Ignoring the label's width hint keeps a long name from forcing the card wider.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name);
  // A null rate, as a group may have, is shown as 0%.
  const Json& rate = json::at(row, "rate");
  texts->addWidget(vatsMutedLine(QStringLiteral("النسبة: ") + (rate.is_null() ? QStringLiteral("0") : json::text(rate)) +
                             QStringLiteral("%")));
  texts->addWidget(vatsMutedLine(group ? QStringLiteral("نوع: مجموعة") : QStringLiteral("نوع: مفرد")));
  layout->addLayout(texts, 1);
  // The menu action runs long after this call has returned, so it keeps its own copy and not the
  // reference.
  const Json record = row;
  layout->addWidget(admin::statusMenu(m_page, collections::vats(), row, kDeleteQuestion, [this, record] { openForm(record); }));
  return glassCard(layout);
}

QCoro::Task<> VatsScreen::toggleStatus(Json row, bool active) {
  // A refusal is told, as on the payment types: a silent menu tap would look like it worked.
  return admin::switchStatus(m_page, collections::vats(), std::move(row), active);
}

// Like toggleStatus, this is no coroutine itself: it hands back the helper's task, and the row is
// moved into it.
QCoro::Task<> VatsScreen::deleteVat(Json row) { return admin::deleteRecord(m_page, collections::vats(), std::move(row), kDeleteQuestion); }

QCoro::Task<> VatsScreen::openForm(std::optional<Json> record) {
  // The callback makes a form for editing when it gets a record and an empty one for adding when
  // it does not.
  QCoro::Task<bool> opened = m_page->openForm(this, std::move(record), [](std::optional<Json> r) -> kit::FormHost* {
    return r ? new VatFormScreen(*r) : new VatFormScreen;
  });
  // Waits until the form's task ends; the bool it yields is not used here.
  co_await opened;
}
