// The shared widgets: the date picker, the switch, icon buttons, the wheel over value controls,
// the focus ring and Escape on pushed pages; and the fonts every test draws with.

#include "features/shared/barcode_scan_screen.h"
#include "features/startup/store_manager_app.h"
#include "platform/date_picker.h"
#include "ui/bidi_text.h"
#include "ui/entry/product_grid.h"
#include "ui/icons.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/painted_parts.h"
#include "ui/searchable_picker.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "support/bundled_fonts.h"
#include "support/fake_barcode_scanner.h"
#include "support/scanner_keys.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace {

struct Picked {
  bool done = false;
  std::optional<QDate> day;
};

QCoro::Task<> pickInto(Picked* out, QWidget* host, QDate initial) {
  out->day = co_await pickDate(host, initial, QDate(2020, 1, 1), QDate(2030, 12, 31));
  out->done = true;
}

QDialog* shownPicker() {
  QDialog* found = nullptr;
  return testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("date_picker_dialog") && w->isVisible()) found = qobject_cast<QDialog*>(w);
    return found != nullptr;
  }) ? found : nullptr;
}

QImage shot(QWidget* w) {
  QImage image(w->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
  return image;
}

// Pixels that differ between two pictures of one widget, as one rectangle.
QRect changed(const QImage& a, const QImage& b) {
  QRect r;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
  return r;
}

int pixelsNear(const QImage& image, const QColor& c) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 40) ++n;
    }
  return n;
}

// A card that paints a price and a quantity bar, and a "-" button at its edge.
class PlantedCard final : public QWidget {
 public:
  QRect price{10, 60, 180, 22};
  QRect bar{10, 86, 180, 20};
  QRect minus{160, 10, 30, 30};
  QString priceText = QStringLiteral("4,500.00 د.ع");

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    painted::Box card(&p, QRect(0, 0, 200, 110));
    drawBidiText(&p, price, Qt::AlignLeft | Qt::AlignVCenter, priceText);
    p.fillRect(bar, Palette::primary);
    painted::control(&p, bar, QStringLiteral("quantity bar"));
    p.fillRect(minus, Palette::muted);
    painted::control(&p, minus, QStringLiteral("-"));
  }
};

void turnWheel(QWidget* target, int steps) {
  const QPoint at = target->rect().center();
  QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

}  // namespace

class WidgetsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::resetApp(); }

  // The buttons sit under the whole month, in Arabic, and the keyboard picks a day.
  void datePickerShowsTheMonthAndItsButtons() {
    QWidget host;
    host.resize(700, 600);
    host.show();
    Picked picked;
    QCoro::Task<> task = pickInto(&picked, &host, QDate(2026, 3, 11));
    QDialog* dialog = shownPicker();
    QVERIFY(dialog);
    auto* calendar = dialog->findChild<QCalendarWidget*>();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(calendar && buttons);
    QVERIFY(dialog->layout()->indexOf(buttons) >= 0);
    QVERIFY(dialog->rect().contains(buttons->geometry()));
    QVERIFY(buttons->geometry().top() >= calendar->geometry().bottom());
    auto* grid = calendar->findChild<QTableView*>();
    const int lastRow = grid->model()->rowCount() - 1;
    QVERIFY2(grid->rowViewportPosition(lastRow) + grid->rowHeight(lastRow) <= grid->viewport()->height(),
             "the last week row is cut off");
    QCOMPARE(calendar->locale().language(), QLocale::Arabic);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("اختر التاريخ"));
    QStringList texts;
    for (QAbstractButton* b : buttons->buttons()) texts << b->text();
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("إلغاء"), QStringLiteral("تم")}));
    QVERIFY(testutil::clippedWidgets(dialog).isEmpty());

    // Right to left: the right arrow goes to the day before, the left arrow to the day after.
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 10));
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 19));
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(testutil::waitUntil([&] { return picked.done; }));
    QCOMPARE(picked.day, std::optional<QDate>(QDate(2026, 3, 19)));

    // Escape cancels; "تم" takes the day shown.
    Picked cancelled;
    QCoro::Task<> second = pickInto(&cancelled, &host, QDate(2026, 3, 11));
    QVERIFY(dialog = shownPicker());
    QTest::keyClick(dialog->findChild<QCalendarWidget*>()->findChild<QTableView*>(), Qt::Key_Escape);
    QVERIFY(testutil::waitUntil([&] { return cancelled.done; }));
    QVERIFY(!cancelled.day);
    Picked byButton;
    QCoro::Task<> third = pickInto(&byButton, &host, QDate(2026, 3, 11));
    QVERIFY(dialog = shownPicker());
    // Only the row's button: a month name such as "سبتمبر" holds the same letters.
    testutil::click(testutil::findButton(dialog->findChild<QDialogButtonBox*>(), QStringLiteral("تم")));
    QVERIFY(testutil::waitUntil([&] { return byButton.done; }));
    QCOMPARE(byButton.day, std::optional<QDate>(QDate(2026, 3, 11)));
  }

  // Each label is drawn right beside its own switch's track, on the side after it, however wide
  // the cells are; pressing a label toggles its own switch and nothing else.
  void switchLabelsSitBesideTheirOwnTracks() {
    QWidget row;
    row.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(&row);
    QList<ToggleSwitch*> switches;
    for (const QString& t : {QStringLiteral("عرض"), QStringLiteral("شائع"), QStringLiteral("مميز")}) {
      auto* s = new ToggleSwitch(t);
      s->setFixedWidth(220);  // wider than its content, as in a stretched row
      layout->addWidget(s);
      switches << s;
    }
    row.resize(720, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    const QImage all = shot(&row);
    for (int i = 0; i < switches.size(); ++i) {
      ToggleSwitch* s = switches[i];
      const QString text = s->text();
      s->setText(QString());
      const QRect ink = changed(all, shot(&row));
      s->setText(text);
      QVERIFY2(ink.isValid(), "the label left no ink");
      // Nearest track: its own.
      int nearest = -1;
      double best = 1e9;
      for (int k = 0; k < switches.size(); ++k) {
        const QRect track(switches[k]->mapTo(&row, switches[k]->trackRect().topLeft()), switches[k]->trackRect().size());
        const double d = std::abs(QPointF(ink.center()).x() - QPointF(track.center()).x());
        if (d < best) best = d, nearest = k;
      }
      QCOMPARE(nearest, i);
      // After the track in reading order (to its left), with a small gap.
      const QRect track(s->mapTo(&row, s->trackRect().topLeft()), s->trackRect().size());
      QVERIFY(ink.right() < track.left());
      QVERIFY2(track.left() - ink.right() <= 16, qPrintable(QString::number(track.left() - ink.right())));
      // A press on the ink toggles this switch only.
      QTest::mouseClick(s, Qt::LeftButton, {}, s->mapFrom(&row, ink.center()));
      for (int k = 0; k < switches.size(); ++k) QCOMPARE(switches[k]->isChecked(), k == i);
      s->setChecked(false);
      // The empty end of the cell does nothing.
      QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(4, s->height() / 2));
      QVERIFY(!s->isChecked());
    }
  }

  // Icon and label sit together in the middle of a wide button.
  void iconButtonsCentreIconAndLabelTogether() {
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    page.resize(460, 80);
    auto* button = new QPushButton(appIcon(QStringLiteral("save"), Qt::white), QStringLiteral("حفظ المصروف"), &page);
    button->setGeometry(10, 10, 440, 50);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage image = button->grab().toImage();
    const QColor fill = image.pixelColor(6, image.height() / 2);
    // Columns holding anything but the fill, away from the rounded corners.
    QList<bool> inked(image.width(), false);
    for (int x = 14; x < image.width() - 14; ++x)
      for (int y = 8; y < image.height() - 8; ++y)
        if (image.pixelColor(x, y) != fill) inked[x] = true;
    const int first = int(inked.indexOf(true));
    const int last = int(inked.lastIndexOf(true));
    QVERIFY(first > 0 && last > first);
    QVERIFY2(std::abs(first - (image.width() - 1 - last)) <= 6,
             qPrintable(QStringLiteral("ink from %1 to %2 of %3").arg(first).arg(last).arg(image.width())));
    int gap = 0, widest = 0;
    for (int x = first; x <= last; ++x) {
      gap = inked[x] ? 0 : gap + 1;
      widest = std::max(widest, gap);
    }
    QVERIFY2(widest <= 14, qPrintable(QStringLiteral("a gap of %1 px between icon and label").arg(widest)));
  }

  // A turn of the wheel over a drop-down or a spin box scrolls the page and leaves the value:
  // a closed drop-down never takes it, focused or just picked with the mouse; a spin box takes it
  // only while the user is typing in it.
  void wheelScrollsThePageOverUnfocusedControls() {
    QScrollArea area;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* other = new QLineEdit;
    auto* combo = new QComboBox;
    combo->addItems({"أ", "ب", "ج", "د"});
    combo->setCurrentIndex(1);
    auto* spin = new QSpinBox;
    spin->setValue(5);
    column->addWidget(other);
    column->addWidget(combo);
    column->addWidget(spin);
    column->addSpacing(1500);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.resize(300, 240);
    area.show();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(spin->focusPolicy(), Qt::StrongFocus);
    other->setFocus();
    QScrollBar* bar = area.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QLineEdit* spinText = spin->findChild<QLineEdit*>();  // what lies under the pointer

    turnWheel(combo, 1);
    QCOMPARE(combo->currentIndex(), 1);
    const int afterCombo = bar->value();
    QVERIFY(afterCombo > 0);
    turnWheel(spinText, 1);
    QCOMPARE(spin->value(), 5);
    QVERIFY(bar->value() > afterCombo);

    // Focused, the drop-down still lets the page scroll.
    bar->setValue(0);
    combo->setFocus();
    QVERIFY(combo->hasFocus());
    turnWheel(combo, 1);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(bar->value() > 0);

    // Just picked with the mouse: it keeps the focus, and the next turn is the page's.
    bar->setValue(0);
    other->setFocus();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QRect third = list->visualRect(combo->model()->index(2, 0));
    // The list ignores a release that comes too soon after it opened: click until it takes one.
    QTRY_VERIFY((QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center()), !list->isVisible()));
    QCOMPARE(combo->currentIndex(), 2);
    QVERIFY(combo->hasFocus());
    turnWheel(combo, 1);
    QCOMPARE(combo->currentIndex(), 2);
    QVERIFY(bar->value() > 0);

    // A spin box focused by a click but not typed in lets the page scroll.
    bar->setValue(0);
    QTest::mouseClick(spinText, Qt::LeftButton);
    QVERIFY(spin->hasFocus());
    turnWheel(spinText, 1);
    QCOMPARE(spin->value(), 5);
    QVERIFY(bar->value() > 0);

    // Typing in it hands it the wheel, until the focus leaves.
    const int scrolled = bar->value();
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 6);
    // A turn the text field leaves reaches the spin box (only a real turn travels up by itself).
    turnWheel(spinText, 1);
    QCOMPARE(bar->value(), scrolled);
    turnWheel(spin, 1);  // a turn down steps down
    QCOMPARE(spin->value(), 5);
    QCOMPARE(bar->value(), scrolled);
    QTest::keyClick(spin, Qt::Key_Tab);
    QVERIFY(!spin->hasFocus());
    spin->setFocus();
    bar->setValue(0);
    turnWheel(spinText, 1);
    turnWheel(spin, 1);
    QCOMPARE(spin->value(), 5);
    QVERIFY(bar->value() > 0);
  }

  // The focus ring shows when the keyboard moved the focus, not after a click.
  void focusRingFollowsTheKeyboard() {
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&page);
    auto* first = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("حفظ"));
    column->addWidget(first);
    column->addWidget(button);
    page.resize(300, 140);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QVERIFY(pixelsNear(button->grab().toImage(), Palette::information) > 40);
    page.setAttribute(Qt::WA_KeyboardFocusChange, false);
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->hasFocus());
    QCOMPARE(pixelsNear(button->grab().toImage(), Palette::information), 0);
  }

  // The layout check sees inside painted cards: a price under the quantity bar, a control past
  // the card's edge and a cut price fail it; the same card laid out right passes.
  void paintedFaultsAreFound() {
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    page.resize(260, 140);
    auto* card = new PlantedCard;
    card->setParent(&page);
    card->setGeometry(10, 10, 220, 120);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(testutil::paintedFaults(&page).join(" | "), QString());

    card->bar.moveTop(64);  // the price lies under the bar
    QStringList faults = testutil::paintedFaults(&page);
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains(QStringLiteral("drawn over each other")), qPrintable(faults.first()));
    card->bar.moveTop(86);

    card->minus.moveLeft(190);  // 20 px outside the 200 px card
    faults = testutil::paintedFaults(&page);
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains(QStringLiteral("reaches out of its card")), qPrintable(faults.first()));
    card->minus.moveLeft(160);

    card->price.setWidth(40);  // the price does not fit its room (and runs past the card's start)
    faults = testutil::paintedFaults(&page);
    QCOMPARE(faults.filter(QStringLiteral("is cut")).size(), 1);
  }

  // The entries' product cards and rows say what they drew: each card's name, price and
  // quantity bar with its buttons belong to that card, and a grid laid out right has no fault.
  void productCardsReportTheirParts_data() {
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("width");
    QTest::newRow("cards 520") << false << 520;
    QTest::newRow("cards 300") << false << 300;
    QTest::newRow("rows 420") << true << 420;
  }
  void productCardsReportTheirParts() {
    QFETCH(bool, rows);
    QFETCH(int, width);
    std::vector<SaleProductRow> products;
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
      SaleProductRow row;
      row.name = QStringLiteral("منتج %1 بالاسم الطويل جداً للعرض").arg(i + 1);
      row.stock = i + 3;
      products.push_back(row);
      shown.push_back(i);
    }
    ProductCardSettings settings;
    settings.look = rows ? ProductCardSettings::Look::Row : ProductCardSettings::Look::Card;
    settings.price = [](const SaleProductRow&, int) { return QStringLiteral("4,500.00 د.ع"); };
    settings.subtitle = settings.price;
    settings.quantity = [](const SaleProductRow&) { return 2.0; };
    ProductGrid grid(settings);
    grid.setLayoutDirection(Qt::RightToLeft);
    grid.setSource(&products, &shown);
    grid.resize(width, 700);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(testutil::paintedFaults(&grid).join(" | "), QString());

    painted::Recording recording;
    grid.grab();
    const QList<painted::Part> parts = recording.parts();
    for (int row = 0; row < int(shown.size()); ++row) {
      const QRect card = grid.cardGeometry(row).card;
      QStringList texts, controls;
      for (const painted::Part& part : parts) {
        if (part.widget != grid.viewport() || part.box != card) continue;
        (part.text ? texts : controls) << part.name;
      }
      QVERIFY2(!texts.filter(QStringLiteral("منتج %1").arg(row + 1)).isEmpty(), qPrintable(texts.join(" / ")));
      QVERIFY2(texts.contains(QStringLiteral("4,500.00 د.ع")), qPrintable(texts.join(" / ")));
      QVERIFY(controls.contains(QStringLiteral("+")));
      if (!rows) {
        QVERIFY(texts.contains(QStringLiteral("2")));
        for (const char* control : {"picture", "quantity bar", "-"})
          QVERIFY2(controls.contains(QLatin1String(control)), control);
      }
    }
  }

  // A scanner on USB types the code and Enter faster than a person: the scan page takes it as
  // it takes a camera capture, once. Keys typed at a human pace are not a code.
  void keyboardBurstsAreCodes_data() {
    QTest::addColumn<QString>("keys");   // characters, "\n" for Enter, "⇧" for Shift, "←" for an arrow
    QTest::addColumn<QList<int>>("gaps");  // ms before each key
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("a scan") << "6281000123\n" << QList<int>(11, 8) << QStringList{"6281000123"};
    QTest::newRow("letters and signs") << "INV-12/A\n" << QList<int>(9, 15) << QStringList{"INV-12/A"};
    QTest::newRow("typed by hand") << "1234\n" << QList<int>(5, 180) << QStringList{};
    QTest::newRow("a pause inside") << "12345\n" << QList<int>{0, 10, 10, 300, 10, 10} << QStringList{};
    QTest::newRow("hand then scan") << "99\n777\n" << QList<int>{0, 200, 200, 500, 5, 5, 5} << QStringList{"777"};
    QTest::newRow("too short") << "12\n" << QList<int>(3, 5) << QStringList{};
    QTest::newRow("two scans") << "111\n222\n" << QList<int>{0, 5, 5, 5, 400, 5, 5, 5} << QStringList{"111", "222"};
    // Shift goes with its key: the pause is the one between characters.
    QTest::newRow("capitals and signs with Shift") << "⇧S⇧K7-⇧$\n" << QList<int>{0, 0, 40, 0, 40, 40, 40, 0, 40, 40}
                                                   << QStringList{"SK7-$"};
    // A held Shift repeats on some systems: it does not make hand typing a burst.
    QTest::newRow("Shift held while typing by hand") << "⇧A⇧⇧⇧B⇧⇧⇧C\n" << QList<int>{0, 5, 30, 30, 30, 30, 30, 30, 30, 30, 5}
                                                     << QStringList{};
    QTest::newRow("an arrow inside") << "123←456\n" << QList<int>(8, 5) << QStringList{"456"};
  }
  void keyboardBurstsAreCodes() {
    QFETCH(QString, keys);
    QFETCH(QList<int>, gaps);
    QFETCH(QStringList, codes);
    KeyboardBurst burst;
    QStringList read;
    qint64 t = 1000;
    for (int i = 0; i < keys.size(); ++i) {
      t += gaps.value(i);
      int key = 0;
      QString text(keys[i]);
      if (keys[i] == QLatin1Char('\n')) key = Qt::Key_Return;
      if (keys[i] == QChar(u'⇧')) key = Qt::Key_Shift;
      if (keys[i] == QChar(u'←')) key = Qt::Key_Left;
      if (key) text.clear();
      if (auto code = burst.feed(key, text, t)) read << *code;
    }
    QCOMPARE(read, codes);
  }

  void scanPageTakesAKeyboardScan() {
    FakeBarcodeScanner::install();
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    auto* nav = new Navigator(&window);
    l->addWidget(nav);
    nav->replaceAll(new QWidget);
    window.resize(500, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVariant result;
    int resolved = 0;
    auto run = [&](BarcodeScanScreen* page) -> QCoro::Task<> {
      result = co_await nav->push(page);
      ++resolved;
    };
    auto* page = new BarcodeScanScreen;
    QCoro::Task<> pushed = run(page);
    QVERIFY(testutil::waitUntil([&] { return page->isVisible(); }));
    testutil::scannerTypes(QStringLiteral("6281000123"), 5);
    testutil::scannerTypes(QStringLiteral("999"), 5);  // a second scan finds the page closing: one result
    QVERIFY(testutil::waitUntil([&] { return resolved == 1; }));
    QCOMPARE(result.toString(), QStringLiteral("6281000123"));
    FakeBarcodeScanner::uninstall();
  }

  // The tests draw with the bundled fonts only, whatever the machine has: every family a text can
  // ask for (the generic ones included) draws from assets/fonts, and so does a character none of
  // them has (a direction mark, an emoji, a Chinese letter).
  void drawsWithTheBundledFontsOnly() {
    if (!testutil::bundledFontsOnly()) QSKIP("KESTROVA_TEST_MACHINE_FONTS asks for the machine's fonts");
    // A font file is known by its name table (family, style, version).
    QList<QByteArray> bundled;
    for (const QFileInfo& file : QDir(QStringLiteral(KESTROVA_SOURCE_DIR "/assets/fonts")).entryInfoList({QStringLiteral("*.ttf")}))
      bundled << QRawFont(file.filePath(), 12).fontTable("name");
    QVERIFY(bundled.size() >= 3 && !bundled.contains(QByteArray()));
    QList<QFont> fonts{TextStyle::bodyMedium(), QFont(QStringLiteral("sans-serif")), QFont(QStringLiteral("monospace"))};
    for (const QString& family : QFontDatabase::families()) fonts << QFont(family);
    for (const QFont& font : fonts) {
      QTextLayout layout(bidiLine(QStringLiteral("طلب ORD-2 ✅ 漢字 Ω ₹ ١٢")), font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      const QList<QGlyphRun> runs = layout.glyphRuns();
      QVERIFY(!runs.isEmpty());
      for (const QGlyphRun& run : runs)
        QVERIFY2(bundled.contains(run.rawFont().fontTable("name")),
                 qPrintable(font.family() + QStringLiteral(" draws with ") + run.rawFont().familyName()));
    }
  }

  // Enter picks the current row of a customer picker (the first one shown, or the one the arrows
  // went to) and of a sheet of choices.
  void pickersTakeEnter() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* picker = new SearchablePicker(QStringLiteral("العميل"), QStringLiteral("people"), QStringLiteral("بحث"), &window);
    picker->setEntries({QStringLiteral("زبون نقدي"), QStringLiteral("علي حسن"), QStringLiteral("علي كريم"), QStringLiteral("سارة")});
    picker->setGeometry(10, 10, 300, 52);
    window.resize(500, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QList<int> picked;
    connect(picker, &SearchablePicker::picked, this, [&](int i) { picked << i; });
    QCoro::Task<> first = picker->open();
    QLineEdit* search = nullptr;
    QVERIFY(testutil::waitUntil([&] { return (search = window.findChild<QLineEdit*>(QStringLiteral("بحث"))) && search->hasFocus(); }));
    search->setText(QStringLiteral("علي"));  // typed: the list keeps the two matches
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(testutil::waitUntil([&] { return picked.size() == 1; }));
    QCOMPARE(picked.first(), 2);

    // A sheet of rows: the first row holds the keyboard, Down moves, Enter picks.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    QList<QPushButton*> rows;
    for (const char* t : {"Batch No: 1", "Batch No: 2", "Batch No: 3"}) column->addWidget(rows.emplace_back(new QPushButton(QString::fromLatin1(t))));
    auto* sheet = new BottomSheet(&window, content);
    for (int i = 0; i < rows.size(); ++i) connect(rows[i], &QPushButton::clicked, sheet, [sheet, i] { sheet->close(i); });
    QVariant chosen;
    bool done = false;
    auto wait = [&]() -> QCoro::Task<> {
      chosen = co_await sheet->exec();
      done = true;
    };
    QCoro::Task<> second = wait();
    QVERIFY(testutil::waitUntil([&] { return rows[0]->hasFocus(); }));
    QTest::keyClick(rows[0], Qt::Key_Down);
    QVERIFY(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Return);
    QVERIFY(testutil::waitUntil([&] { return done; }));
    QCOMPARE(chosen.toInt(), 1);
  }

  // The window opens at its preferred size where the screen has room, else over the whole room.
  void windowFitsTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1040) << QRect(312, 86, 1280, 820);
    QTest::newRow("1366x768 with a task bar") << QRect(0, 0, 1366, 728) << QRect(0, 0, 1366, 728);
    QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
    QTest::newRow("second screen") << QRect(1920, 0, 2560, 1400) << QRect(1920 + 632, 266, 1280, 820);
  }
  void windowFitsTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(StoreManagerApp::initialGeometry(available), expected);
  }

  // A notice never covers a button: a page's bottom bar, or an open sheet's save.
  void noticesStayClearOfButtons() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    column->addStretch(1);
    auto* pay = new QPushButton(QStringLiteral("دفع وحفظ"));
    pay->setMinimumHeight(56);
    column->addWidget(pay);
    window.resize(700, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto toastRect = [&] {
      for (QFrame* f : window.findChildren<QFrame*>(QStringLiteral("toast")))
        if (f->isVisible()) return QRect(f->mapTo(&window, QPoint()), f->size());
      return QRect();
    };
    const auto on = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
    showToast(&window, QStringLiteral("تم الحفظ"));
    QVERIFY(testutil::waitUntil([&] { return toastRect().isValid(); }));
    QVERIFY(!toastRect().intersects(on(pay)));
    QVERIFY(toastRect().top() > window.height() / 2);  // still at the bottom, just above the bar
    QVERIFY(testutil::waitUntil([&] { return !toastRect().isValid(); }, 5000));

    auto* content = new QWidget;
    auto* fields = new QVBoxLayout(content);
    fields->addWidget(new QLineEdit);
    auto* save = new QPushButton(QStringLiteral("حفظ"));
    fields->addWidget(save);
    auto* sheet = new BottomSheet(&window, content);
    QCoro::Task<QVariant> open = sheet->exec();
    QVERIFY(testutil::waitUntil([&] { return save->isVisible(); }));
    showToast(&window, QStringLiteral("⚠️ فشل الحفظ"), false);
    QVERIFY(testutil::waitUntil([&] { return toastRect().isValid(); }));
    QVERIFY(!toastRect().intersects(on(save)));
    sheet->close(QVariant());
  }

  // Escape does what the pushed page's back button does: an untouched page goes back at once;
  // from a field with typed work it asks first, and "إلغاء" keeps the page and what was typed.
  // The first page stays.
  void escapeClosesPushedPages() {
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(&window);
    l->addWidget(nav);
    auto* root = new QWidget;
    nav->replaceAll(root);
    window.resize(500, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto pushPage = [&](QLineEdit** field) {
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      column->addWidget(new AppBar(page, QStringLiteral("صفحة")));
      *field = new QLineEdit;
      column->addWidget(*field);
      auto* edits = new UserEdits(page);
      edits->scan();
      new LeaveGuard(page, kDiscardChangesText, [edits] { return edits->touched() ? Held::Work : Held::Nothing; });
      nav->pushPage(page);
      (*field)->setFocus();
    };
    QLineEdit* field = nullptr;
    pushPage(&field);
    QTRY_COMPARE(nav->depth(), 2);
    field->setText(QStringLiteral("من البرنامج"));  // not typed by the user: no work
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_COMPARE(nav->depth(), 1);

    pushPage(&field);
    QTRY_COMPARE(nav->depth(), 2);
    QTest::keyClicks(field, QStringLiteral("9999"));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QCOMPARE(nav->depth(), 2);
    QCOMPARE(field->text(), QStringLiteral("9999"));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QTRY_COMPARE(nav->depth(), 1);
    QTest::keyClick(nav->top(), Qt::Key_Escape);
    QCOMPARE(nav->depth(), 1);
  }
};

KESTROVA_TEST(WidgetsTest)
#include "widgets_test.moc"
