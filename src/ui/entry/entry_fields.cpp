#include "ui/entry/entry_fields.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include "platform/date_picker.h"

#include <QComboBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace entryui {

QWidget* captioned(const QString& caption, QWidget* editor, QLabel* hint, QLabel** captionLabel, int spacing) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(spacing);
  QLabel* c = plainLabel(caption);
  c->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700;").arg(Palette::css(Palette::muted)));
  col->addWidget(c);
  col->addWidget(editor);
  if (hint) col->addWidget(hint);
  if (captionLabel) *captionLabel = c;
  return w;
}

QLineEdit* field(const QString& name, const QString& icon, const QString& text, const QColor& iconColor) {
  auto* e = new QLineEdit(text);
  e->setObjectName(name);
  e->setAccessibleName(name);
  e->setMinimumHeight(40);
  if (!icon.isEmpty()) e->addAction(iconColor.isValid() ? appIcon(icon, iconColor) : appIcon(icon), QLineEdit::LeadingPosition);
  return e;
}

QLineEdit* amountField(const QString& name, const QString& icon, const QColor& iconColor) {
  QLineEdit* e = field(name, icon, QStringLiteral("0"), iconColor);
  e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return e;
}

QComboBox* choiceBox(const QString& name, int minimumChars) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  c->setAccessibleName(name);
  c->setMinimumHeight(40);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(minimumChars);
  return c;
}

QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, int size) {
  auto* b = new QToolButton;
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(size, size));
  b->setAutoRaise(true);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QPushButton* actionButton(const QString& text, const QString& icon, const QColor& color, bool filled) {
  auto* b = new QPushButton(icon.isEmpty() ? QIcon() : appIcon(icon, filled ? QColor(Qt::white) : color), text);
  b->setMinimumHeight(46);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                           " font-weight: 800; font-size: 14px; padding: 0 14px; }"
                                           "QPushButton:pressed { background: %2; }")
                                .arg(Palette::css(color), Palette::css(color.darker(115)))
                          : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                           " border-radius: 12px; font-weight: 800; font-size: 14px; padding: 0 14px; }")
                                .arg(Palette::css(color)));
  return b;
}

EntryActions actionColumn(QPushButton* payAll, QPushButton* save, QPushButton* cancel, int slotHeight) {
  EntryActions a{new QWidget, payAll, new QStackedWidget, save, cancel};
  auto* col = new QVBoxLayout(a.widget);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(payAll);
  a.saveSlot->addWidget(save);
  auto* spinning = new QWidget;
  (new QHBoxLayout(spinning))->addWidget(new Spinner(spinning), 0, Qt::AlignCenter);
  a.saveSlot->addWidget(spinning);
  a.saveSlot->setFixedHeight(slotHeight);
  col->addWidget(a.saveSlot);
  col->addWidget(cancel);
  return a;
}

QCoro::Task<std::optional<QString>> pickInvoiceDay(QWidget* context, QString current) {
  QPointer<QWidget> alive(context);
  const QDate today = QDate::currentDate();
  QDate initial = QDate::fromString(current, Qt::ISODate);
  if (!initial.isValid()) initial = today;
  const std::optional<QDate> picked =
      co_await pickDate(context, initial, QDate(today.year() - 2, 1, 1), QDate(today.year() + 2, 1, 1), QLocale(QLocale::Arabic));
  if (!alive || !picked) co_return std::nullopt;
  co_return picked->toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant idData(const std::optional<qint64>& id) { return id ? QVariant(qlonglong(*id)) : QVariant(); }

std::optional<qint64> idOf(const QVariant& data) {
  if (!data.isValid()) return std::nullopt;
  return qint64(data.toLongLong());
}

void selectId(QComboBox* box, const std::optional<qint64>& id, bool emptyEntry) {
  const int i = id ? box->findData(idData(id)) : -1;
  box->setCurrentIndex(i >= 0 ? i : (emptyEntry ? 0 : -1));
}

void fillLookup(QComboBox* box, const QList<LookupItem>& items, const QString& firstEntry,
                const std::optional<qint64>& current, const std::function<QString(const LookupItem&)>& label) {
  box->clear();
  if (!firstEntry.isEmpty()) box->addItem(firstEntry);
  for (const LookupItem& it : items) box->addItem(label(it), idData(it.id));
  selectId(box, current, !firstEntry.isEmpty());
}

QString nameOrDash(const LookupItem& item) { return item.name.trimmed().isEmpty() ? QStringLiteral("-") : item.name; }

}  // namespace entryui
