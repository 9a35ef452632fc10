#include "support/widget_helpers.h"
#include "ui/kit/write_road.h"

#include "core/api_client.h"
#include "core/preferences.h"
#include "ui/bidi_text.h"
#include "ui/elided_label.h"
#include "ui/painted_parts.h"
#include "ui/ui_components.h"
#include "support/test_server.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QDir>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QLabel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

namespace testutil {

namespace {
constexpr int kTickMs = 5;
}  // namespace

void resetApp(TestServer* server) {
  static QTemporaryDir dir;
  static int n = 0;
  Preferences::instance().useFileForTests(dir.filePath(QStringLiteral("prefs-%1.ini").arg(++n)));
  ApiClient::setBaseUrl(server ? server->apiUrl() : QUrl(QStringLiteral("http://127.0.0.1:9/api")));
  ApiClient::setTimeouts(0);
  clearToastHistory();
  // A fresh app remembers no write whose answer never came.
  kit::forgetOutcomes();
}

std::unique_ptr<TestServer> freshServer() {
  auto server = std::make_unique<TestServer>();
  resetApp(server.get());
  return server;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // The loop sleeps until an event comes, and a short tick wakes it for what changes without one
  // (a worker thread's state): a wait costs next to no processor time, which the programs running
  // beside it on a two-core machine need.
  QTimer tick;
  tick.start(kTickMs);
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // As the application's own loop (and QTest::qWait) would, run deleteLater()s too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void pauseUntil(const std::function<bool()>& pred, int timeoutMs) { (void)waitUntil(pred, timeoutMs); }

void pause(int ms) { (void)waitUntil([] { return false; }, ms); }

bool held(bool result, const char* what, std::source_location where) {
  return QTest::qVerify(result, what, "did not happen in time", where.file_name(), int(where.line()));
}

namespace {
// Waits until `idle` holds, then runs what the last answers posted (a queued signal, a coroutine
// resumed through the event queue, a deleteLater) and looks again: a request that starts meanwhile
// ends the idle, and the wait goes on until a moment when nothing is left to start one.
bool idleOnceSettled(const std::function<bool()>& idle, int timeoutMs) {
  return waitUntil([&] {
    if (!idle()) return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return idle();
  }, timeoutMs);
}
}  // namespace

bool answersHandled(int timeoutMs) {
  return idleOnceSettled([] { return ApiClient::requestsInFlight() == 0; }, timeoutMs);
}

bool answersHandled(const TestServer& server, int timeoutMs) {
  return idleOnceSettled([&] { return server.deferredCount() == 0 && ApiClient::requestsInFlight() == 0; }, timeoutMs);
}

bool onlyHeldOut(const TestServer& server, int timeoutMs) {
  return idleOnceSettled([&] { return ApiClient::requestsInFlight() == server.deferredCount(); }, timeoutMs);
}

bool onlyHeldOut(int held, int timeoutMs) {
  return idleOnceSettled([held] { return ApiClient::requestsInFlight() == held; }, timeoutMs);
}

void settleLayouts() {
  // Each round delivers what the previous one posted (a layout asks its parent's in turn).
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

bool scrollToEndUntil(QAbstractScrollArea* area, const std::function<bool()>& done, int timeoutMs) {
  QScrollBar* bar = area->verticalScrollBar();
  // Looked at before each scroll as well: a scroll made after the awaited page came would ask
  // for the one after it, and the count waited for would be passed over.
  return waitUntil([&] {
    if (done()) return true;
    bar->setValue(bar->maximum());
    return done();
  }, timeoutMs);
}

QAbstractButton* findButton(QWidget* root, const QString& text) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
    if (b->isVisibleTo(root) && (b->text().contains(text) || b->toolTip() == text || b->accessibleName() == text ||
                                 b->objectName() == text))
      return b;
  return nullptr;
}

QDialog* visibleConfirm() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("confirmDialog")) return d;
  return nullptr;
}

QDialog* waitConfirm(int timeoutMs) {
  QDialog* found = nullptr;
  pauseUntil([&] { return (found = visibleConfirm()) != nullptr; }, timeoutMs);
  return found;
}

QLabel* findLabel(QWidget* root, const QString& text) {
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->isVisibleTo(root) && l->text().contains(text)) return l;
  return nullptr;
}

QList<QLabel*> labelsContaining(QWidget* root, const QString& text) {
  QList<QLabel*> out;
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->isVisibleTo(root) && l->text().contains(text)) out.append(l);
  return out;
}

bool hasText(QWidget* root, const QString& text) { return findLabel(root, text) || findButton(root, text); }

QLineEdit* findField(QWidget* root, const QString& placeholderOrObjectName) {
  for (QLineEdit* e : root->findChildren<QLineEdit*>())
    if (e->objectName() == placeholderOrObjectName || e->placeholderText() == placeholderOrObjectName ||
        e->accessibleName() == placeholderOrObjectName)
      return e;
  return nullptr;
}

QStringList toastTexts() {
  QStringList out;
  for (const ToastRecord& r : toastHistory()) out << r.message;
  return out;
}

QList<bool> toastKinds() {
  QList<bool> out;
  for (const ToastRecord& r : toastHistory()) out << r.success;
  return out;
}

void clearToasts() { clearToastHistory(); }

QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

bool grabToPng(QWidget* w, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return w->grab().save(path, "PNG");
}

void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QAbstractButton* b) {
  // A button that is not there fails the test function, not the whole program.
  if (!b) {
    QTest::qFail("pressed a button that is not on screen", __FILE__, __LINE__);
    return;
  }
  QTest::mouseClick(b, Qt::LeftButton);
  QCoreApplication::processEvents();
}

void choose(QComboBox* box, int index) {
  QVERIFY(box && index >= 0 && index < box->count());
  box->showPopup();
  QAbstractItemView* view = box->view();
  QVERIFY(waitUntil([view] { return view->isVisible(); }));
  // Moved to and taken with Return, as a keyboard user picks: a click this soon after the list
  // opened would be ignored as the release of the opening press.
  const QModelIndex entry = view->model()->index(index, box->modelColumn(), box->rootModelIndex());
  view->setCurrentIndex(entry);
  QTest::keyClick(view, Qt::Key_Return);
  QVERIFY(waitUntil([view] { return !view->isVisible(); }));
  QCoreApplication::processEvents();
}

QStringList doublyMirroredRows(QWidget* root) {
  QStringList found;
  for (QBoxLayout* row : root->findChildren<QBoxLayout*>()) {
    QWidget* owner = row->parentWidget();
    if (row->direction() == QBoxLayout::RightToLeft && owner && owner->layoutDirection() == Qt::RightToLeft)
      found << owner->metaObject()->className() + QStringLiteral(" ") + owner->objectName();
  }
  return found;
}

namespace {
// The width a line edit gives its text: its contents less its text margins, the icons of its
// actions (search, clear) at the sides and the two pixels it keeps on either side.
int placeholderRoom(QLineEdit* e) {
  QStyleOptionFrame panel;
  panel.initFrom(e);
  panel.rect = e->rect();
  panel.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, e) : 0;
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  if (e->isReadOnly()) panel.state |= QStyle::State_ReadOnly;
  QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &panel, e).marginsRemoved(e->textMargins());
  const int icon = e->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, e);
  const int perIcon = icon / 4 + icon + 6;
  for (QWidget* side : e->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!side->inherits("QLineEditIconButton") || !side->isVisibleTo(e)) continue;
    if (side->geometry().center().x() < e->width() / 2) r.setLeft(r.left() + perIcon);
    else r.setRight(r.right() - perIcon);
  }
  return r.width() - 4;
}
// The width a drop-down gives the entry it shows: its edit field (which a styled box's label takes
// whole) less its icon.
int comboTextRoom(QComboBox* c) {
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.editable = c->isEditable();
  opt.frame = c->hasFrame();
  opt.currentText = c->currentText();
  opt.currentIcon = c->itemIcon(c->currentIndex());
  opt.iconSize = c->iconSize();
  opt.subControls = QStyle::SC_All;
  int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
  if (!opt.currentIcon.isNull()) room -= opt.iconSize.width() + 4;
  return room;
}
}  // namespace

QStringList clippedWidgets(QWidget* root) {
  QStringList found;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
    const QString what = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ');
    if (qobject_cast<ElidedLabel*>(w)) {
      // Cuts its own text with an ellipsis.
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
      if (!l->wordWrap() && !l->text().isEmpty() && !rich) {
        const int need = l->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, l->text()).width();
        if (need > l->contentsRect().width() + 1)
          found << what + l->text() + QStringLiteral(" (%1 < %2 px)").arg(l->contentsRect().width()).arg(need);
      } else if (l->wordWrap() && !l->text().isEmpty() && !rich) {
        // A wrapped text needs the lines its width makes: fewer rows cut it at the top and bottom.
        const int need = l->heightForWidth(l->width());
        if (need > l->height() + 1)
          found << what + l->text() + QStringLiteral(" (%1 < %2 px high)").arg(l->height()).arg(need);
      }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // The clear and search buttons inside a field draw only their icon.
      const bool iconOnly = w->inherits("QLineEditIconButton");
      if (!iconOnly && !b->text().isEmpty() && b->width() < b->sizeHint().width()) found << what + b->text();
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
      if (w->height() < w->minimumSizeHint().height())
        found << what + w->accessibleName() +
                     QStringLiteral(" squeezed (%1 < %2 px)").arg(w->height()).arg(w->minimumSizeHint().height());
      if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->placeholderText().isEmpty()) {
        // The hint of an empty field is cut with an ellipsis where its room ends.
        const int room = placeholderRoom(e);
        const int need = e->fontMetrics().horizontalAdvance(e->placeholderText());
        if (need > room) found << what + e->placeholderText() + QStringLiteral(" hint cut (%1 < %2 px)").arg(room).arg(need);
      }
      if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable() && !c->currentText().isEmpty()) {
        // A drop-down cuts the entry it shows where its box ends, with no ellipsis.
        const int room = comboTextRoom(c);
        const int need = c->fontMetrics().horizontalAdvance(c->currentText());
        if (need > room) found << what + c->currentText() + QStringLiteral(" cut (%1 < %2 px)").arg(room).arg(need);
      }
    }
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || parent == root->parentWidget()) continue;
    auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
    if (area && area->viewport() == parent) {
      // Scrolled contents may reach past the view only the way it scrolls: wider than a view
      // without a sideways bar, their far side can never be seen.
      auto* scroll = qobject_cast<QScrollArea*>(area);
      if (scroll && scroll->widget() == w && w->width() > parent->width() && !area->property("scrollsSideways").toBool() &&
          !area->horizontalScrollBar()->isVisibleTo(area))
        found << what + w->objectName() +
                     QStringLiteral(" wider than its scroll area, which never scrolls sideways (%1 > %2 px)").arg(w->width()).arg(parent->width());
      continue;
    }
    if (!parent->rect().contains(w->geometry())) found << what + w->objectName() + QStringLiteral(" outside its parent");
  }
  return found;
}

QStringList paintedFaults(QWidget* root) {
  painted::Recording recording;
  root->grab();  // every visible widget paints, and says what it drew
  const QList<painted::Part> parts = recording.parts();
  // Texts may reach a little past their room at the top and bottom (the font's leading), and a
  // measured width runs a pixel or two over the advance the painter laid them out by.
  constexpr int kSlack = 3;
  constexpr int kSideSlack = 2;
  const auto quote = [](const painted::Part& p) {
    return (p.text ? QStringLiteral("text \"%1\"") : QStringLiteral("control \"%1\"")).arg(p.name.left(40));
  };
  QStringList found;
  for (int i = 0; i < parts.size(); ++i) {
    const painted::Part& a = parts[i];
    if (!a.widget || (a.widget != root && !a.widget->isVisibleTo(root))) continue;
    const QString where = QString::fromLatin1(a.widget->metaObject()->className()) + QLatin1Char(' ') +
                          a.widget->objectName() + QStringLiteral(": ");
    if (!a.box.adjusted(-kSideSlack, -kSlack, kSideSlack, kSlack).contains(a.rect))
      found << where + quote(a) + QStringLiteral(" reaches out of its card");
    if (a.text && (a.rect.width() > a.room.width() + kSideSlack || a.rect.height() > a.room.height() + 2 * kSlack))
      found << where + quote(a) + QStringLiteral(" is cut (needs %1x%2, has %3x%4)")
                                      .arg(a.rect.width()).arg(a.rect.height()).arg(a.room.width()).arg(a.room.height());
    for (int j = i + 1; j < parts.size(); ++j) {
      const painted::Part& b = parts[j];
      if (b.widget != a.widget || b.box != a.box || (!a.text && !b.text)) continue;
      const QRect both = a.rect.adjusted(kSideSlack, kSlack, -kSideSlack, -kSlack)
                             .intersected(b.rect.adjusted(kSideSlack, kSlack, -kSideSlack, -kSlack));
      if (both.isEmpty()) continue;
      // A text wholly inside a control is its label.
      if (!a.text && a.rect.contains(b.rect)) continue;
      if (!b.text && b.rect.contains(a.rect)) continue;
      found << where + quote(a) + QStringLiteral(" and ") + quote(b) + QStringLiteral(" are drawn over each other");
    }
  }
  found.removeDuplicates();
  return found;
}

QStringList sidewaysScrollBars(QWidget* root) {
  QStringList found;
  QList<QAbstractScrollArea*> areas = root->findChildren<QAbstractScrollArea*>();
  if (auto* self = qobject_cast<QAbstractScrollArea*>(root)) areas.prepend(self);
  for (QAbstractScrollArea* area : areas) {
    if (area != root && !area->isVisibleTo(root)) continue;
    if (area->property("scrollsSideways").toBool()) continue;
    const QScrollBar* bar = area->horizontalScrollBar();
    if (bar->isVisibleTo(area) && bar->maximum() > 0)
      found << QString::fromLatin1(area->metaObject()->className()) + QLatin1Char(' ') + area->objectName() +
                   QStringLiteral(" scrolls sideways");
  }
  return found;
}

QWidget* shownConfirm(int timeoutMs) {
  QWidget* shown = nullptr;
  pauseUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->objectName() == QLatin1String("confirmDialog")) shown = w;
        return shown != nullptr;
      },
      timeoutMs);
  return shown;
}

bool answerConfirm(const QString& button, int timeoutMs) {
  QWidget* dialog = shownConfirm(timeoutMs);
  QAbstractButton* b = dialog ? findButton(dialog, button) : nullptr;
  if (!b) return false;
  QPointer<QWidget> gone(dialog);
  click(b);
  // The dialog is deleted once its answer has reached whoever asked: then the answer is in effect.
  if (!waitUntil([&] { return !gone || !gone->isVisible(); })) return false;
  return waitUntil([&] { return !gone; });
}

QString readFromTheLeft(const QString& text, const QFont& font) {
  const QString shown = bidiLine(text);
  QTextLayout layout(shown, font);
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(100000);
  layout.endLayout();
  QList<std::pair<qreal, QChar>> placed;
  for (int i = 0; i < shown.size(); ++i) {
    if (shown.at(i).category() == QChar::Other_Format) continue;
    const QList<QGlyphRun> glyphs = line.glyphRuns(i, 1);
    if (glyphs.isEmpty() || glyphs.first().positions().isEmpty()) continue;
    placed.append({glyphs.first().positions().first().x(), shown.at(i)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QString out;
  for (const auto& [x, c] : placed) out += c;
  return out;
}

bool readsLeftToRight(QLineEdit* line) {
  if (!line) return false;
  QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
  QCoreApplication::sendEvent(line, &direction);
  const auto caretX = [line](int at) {
    line->setCursorPosition(at);
    return line->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x();
  };
  for (int at = 0; at < line->text().size(); ++at)
    if (!(caretX(at) < caretX(at + 1))) return false;
  return (line->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute)) == (Qt::AlignRight | Qt::AlignAbsolute);
}

}  // namespace testutil
