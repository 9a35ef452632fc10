#include "features/stock/storage_places.h"

#include "features/stock/stock_records.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace places {

kit::ListConfig placesListConfig(const QString& path, std::function<std::optional<qint64>()> warehouse,
                                 kit::ListTexts texts) {
  kit::ListConfig config;
  config.path = path;
  config.query = [warehouse = std::move(warehouse)] {
    QueryItems q;
    if (const std::optional<qint64> id = warehouse()) q.append({QStringLiteral("warehouse_id"), QString::number(*id)});
    return q;
  };
  config.rows = kit::rowsInData();
  config.search = kit::Search::AfterPause;
  config.pauseMs = 350;
  config.refusal = kit::Refusal::Fixed;
  config.clearRowsOnRefusal = true;
  config.clearRowsOnFailure = true;
  config.onRefusal = kit::Show::Notice;
  config.onFailure = kit::Show::Notice;
  config.texts = std::move(texts);
  return config;
}

QCoro::Task<Collection> loadCollection(QString path) {
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  Collection c;
  if (!r.ok()) {
    c.failed = true;
    co_return c;
  }
  c.accepted = envelope::statusS1(r.body());
  const Json& data = json::at(r.body(), "data");
  if (data.is_null()) c.rows = Json::array();
  else if (data.is_array()) c.rows = data;
  co_return c;
}

std::optional<Json> findById(const Json& rows, qint64 id) {
  if (!rows.is_array()) return std::nullopt;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    if (stock::toInt(json::at(row, "id")) == id) return row;
  }
  return std::nullopt;
}

QList<LookupItem> lookupItems(const Json& rows) {
  QList<LookupItem> items;
  if (!rows.is_array()) return items;
  for (const Json& row : rows) {
    const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
    if (!row.is_object() || !id) continue;
    LookupItem item;
    item.id = id;
    item.name = stock::textOr(row, "name", QString());
    item.raw = row;
    items.append(item);
  }
  return items;
}

QWidget* placeCard(const QString& icon, QVBoxLayout* column, QWidget* owner, std::function<void()> edit,
                   std::function<void()> remove) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(kit::iconSquare(icon), 0, Qt::AlignTop);
  row->addLayout(column, 1);
  if (edit || remove) {
    QList<kit::MenuEntry> entries;
    entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information, std::move(edit)});
    entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, std::move(remove)});
    row->addWidget(kit::optionsButton(owner, entries), 0, Qt::AlignTop);
  }
  return glassCard(row);
}

QWidget* invalidCard(const QString& text) {
  auto* label = plainLabel(text);
  label->setObjectName(QStringLiteral("invalidRow"));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  return glassCard(label);
}

QWidget* heading(const QString& icon, const QString& title) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* glyph = new QLabel;
  glyph->setPixmap(appIconPixmap(icon, 22, Palette::primary));
  row->addWidget(glyph);
  auto* text = plainLabel(title);
  text->setFont(TextStyle::font(15.5, 800));
  row->addWidget(text, 1);
  return holder;
}

LabeledField* requiredField(const QString& label) {
  auto* field = new LabeledField(label);
  field->setValidator(
      [](const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("هذا الحقل مطلوب") : QString(); });
  return field;
}

kit::FormTexts formTexts(const QString& title, const QString& save, const QString& loadFailed) {
  kit::FormTexts t;
  t.loadFailed = loadFailed;
  t.title = title;
  t.save = save;
  t.notices.done = QStringLiteral("تم الحفظ");
  t.notices.doneFromMessage = true;
  t.notices.refused = QStringLiteral("فشل الحفظ");
  t.notices.refusal = kit::Refusal::Fixed;
  t.notices.failed = QStringLiteral("خطأ أثناء الحفظ");
  return t;
}

kit::ActTexts deleteTexts() {
  kit::ActTexts t;
  t.done = QStringLiteral("تم الحذف");
  t.refused = QStringLiteral("فشل الحذف");
  t.refusal = kit::Refusal::Fixed;
  t.failed = QStringLiteral("خطأ أثناء الحذف");
  return t;
}

kit::Question deleteQuestion(const QString& message) {
  kit::Question q;
  q.message = message;
  return q;
}

std::optional<ApiRequest> deleteRequest(const QString& base, qint64 id) {
  return kit::recordRequest("DELETE", base, Json(id));
}

}  // namespace places
