// The poster drawing by pixel probes, and the poster designer's copy, share and save.

#include "features/products/poster_drawing.h"
#include "features/products/product_poster_screen.h"
#include "platform/gallery_saver.h"
#include "support/fake_share.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>

namespace {

// The format has no alpha channel, so the picture is opaque and a probe that reads another colour
// has found something the poster drew over it.
QImage solid(QColor colour, int w = 60, int h = 40) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The flags come in three states on purpose: is_offer is true, is_popular is the number 1 and
// is_featured is missing. Only the sale price is given, so any other price type reads as 0, which
// choicesRedraw relies on.
Json productRow(const QString& photo = {}) {
  Json row{{"id", 7},           {"productName", "شاي أخضر الريف"}, {"productCode", "6201"},
           {"productStock", 12}, {"productSalePrice", {{"raw", 1500}, {"formatted", "1,500"}}},
           {"brand", "الريف"},   {"category", "مشروبات"},           {"is_offer", true}, {"is_popular", 1}};
  // Without a photo the key is left out altogether, so the screen has nothing to load and can be
  // ready at once.
  if (!photo.isEmpty()) row["photo"] = photo.toStdString();
  return row;
}

// How far a pixel leans to red: the photo shows through the overlay.
bool reddish(QRgb c) { return qRed(c) > qGreen(c) + 30 && qRed(c) > qBlue(c) + 30; }

// Pixels that differ between two images of one size, in a band of rows.
int differences(const QImage& a, const QImage& b, int fromRow, int toRow) {
  // The band runs from fromRow up to but not including toRow. The width is taken from a, so b must
  // be at least as large. Alpha counts too, because pixel() returns all four channels.
  int n = 0;
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

}  // namespace

// Two kinds of test share this class. The drawing tests call renderPoster directly and compare
// pixels, while the screen tests go through open() and then click buttons found by their text. The
// share sheet and the gallery are fakes that record their calls, so a test can check both what was
// handed over and that nothing was.
class ProductPosterTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  // Declared after server, so it is destroyed before it even without cleanup().
  std::unique_ptr<ProductPosterScreen> screen;
  // The two fakes are plain pointers that init() sets anew for each test; nothing here deletes
  // them through these pointers.
  FakeShareSheet* share = nullptr;
  FakeGallerySaver* gallery = nullptr;

  void open(const Json& row) {
    screen = std::make_unique<ProductPosterScreen>(row);
    screen->resize(900, 900);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
  }

 private Q_SLOTS:
  // Runs before each test and each data row, so the fakes are in place before open() builds a
  // screen.
  void init() {
    server = testutil::freshServer();
    share = FakeShareSheet::install();
    gallery = FakeGallerySaver::install();
  }
  // The screen goes first, while the server and the fakes it may still use exist. Resetting it is
  // harmless when a test has already done so, as shareWithoutPhoto does.
  void cleanup() {
    screen.reset();
    server.reset();
    ShareSheet::setInstance(nullptr);
    GallerySaver::setInstance(nullptr);
  }

  // Every template at every ratio: the photo shows through, and the price chip is drawn.
  void drawingProbes_data() {
    // The columns hold plain numbers that drawingProbes casts to the enums. Three templates by
    // three ratios make nine rows, named t0-r0 to t2-r2.
    QTest::addColumn<int>("templ");
    QTest::addColumn<int>("ratio");
    for (int t = 0; t < 3; ++t)
      for (int r = 0; r < 3; ++r) QTest::newRow(qPrintable(QString("t%1-r%2").arg(t).arg(r))) << t << r;
  }
  void drawingProbes() {
    QFETCH(int, templ);
    QFETCH(int, ratio);
    PosterOptions options;
    // The number is cast without a check, so a template or ratio added to the enums is drawn here
    // only once the loop bounds in the data function are raised too.
    options.templ = static_cast<PosterTemplate>(templ);
    options.ratio = static_cast<PosterRatio>(ratio);
    const PosterProduct product{productRow()};
    // Red leads the other channels by 190 here, far above the 30 that reddish() asks for. A
    // half-strength black overlay would leave about 110 against 15, which still passes.
    const QImage photo = solid(QColor(220, 30, 30));
    PosterInputs in = PosterInputs::from(product, options);
    const QImage withPrice = renderPoster(in, options.ratio, 360, 720, PosterBackground::photo, photo);
    QCOMPARE(withPrice.width(), 720);
    // The aspect is width over height, so the height follows from the width: at 9:16 it is 720 /
    // 0.5625 = 1280 rows.
    QCOMPARE(withPrice.height(), qRound(720 / posterAspect(options.ratio)));
    // The picture area between the top pills and the text block.
    QVERIFY(reddish(withPrice.pixel(withPrice.width() / 4, withPrice.height() * 2 / 5)));
    // Clipped to the rounded frame: the very corner is left clear.
    QCOMPARE(qAlpha(withPrice.pixel(0, 0)), 0);
    // Nothing but this switch changes between the two renders, so every differing pixel comes from
    // the price.
    in.showPrice = false;
    const QImage withoutPrice = renderPoster(in, options.ratio, 360, 720, PosterBackground::photo, photo);
    // The price must change the lower half clearly and leave the top fifth untouched. A price that
    // moved the pills at the top would fail the second check.
    QVERIFY(differences(withPrice, withoutPrice, withPrice.height() / 2, withPrice.height()) > 200);
    QCOMPARE(differences(withPrice, withoutPrice, 0, withPrice.height() / 5), 0);
  }

  void drawingWithoutPhoto() {
    PosterOptions options;
    PosterInputs in = PosterInputs::from(PosterProduct{productRow()}, options);
    const QImage plain = renderPoster(in, options.ratio, 360, 360, PosterBackground::plain, {});
    const QRgb c = plain.pixel(60, 120);
    QVERIFY(qRed(c) > 120 && qAbs(qRed(c) - qBlue(c)) < 8);  // white under the grey overlay
    // Badges: a flag reads on for true and 1 alike; none at all when every flag is off.
    QVERIFY(in.offer && in.popular && !in.featured);
    // A copy, so that the inputs with badges stay usable for the third render. Featured is already
    // off, so clearing two flags leaves no badge.
    PosterInputs none = in;
    none.offer = none.popular = false;
    const QImage noBadges = renderPoster(none, options.ratio, 360, 360, PosterBackground::plain, {});
    QVERIFY(differences(plain, noBadges, 0, 120) > 50);
    PosterInputs hidden = in;
    // The flags stay on here and only the switch is off; the result must match the poster without
    // flags pixel for pixel.
    hidden.showBadges = false;
    QCOMPARE(differences(noBadges, renderPoster(hidden, options.ratio, 360, 360, PosterBackground::plain, {}), 0, 450),
             0);
  }

  // Without a photo the preview is ready after the first frame; share hands over the PNG and the
  // caption, and the temporary file goes with the screen.
  void shareWithoutPhoto() {
    open(productRow());
    QVERIFY(testutil::waitUntil([&] { return screen->previewReady(); }));
    QVERIFY(testutil::hasText(screen.get(), "جاهز للمشاركة"));
    // Starts from the bottom so that the later check for 0 shows the share itself scrolled up.
    screen->scroller()->verticalScrollBar()->setValue(screen->scroller()->verticalScrollBar()->maximum());
    testutil::click(testutil::findButton(screen.get(), "مشاركة الآن"));
    QVERIFY(testutil::waitUntil([&] { return share->calls.size() == 1; }));
    QCOMPARE(screen->scroller()->verticalScrollBar()->value(), 0);  // scrolled back up first
    const FakeShareSheet::Call call = share->calls.front();
    QCOMPARE(call.files.size(), 1);
    QVERIFY(QFileInfo(call.files[0]).fileName().startsWith("product_post_"));
    QVERIFY(call.files[0].endsWith(".png"));
    QCOMPARE(call.text, screen->_buildCaption());
    QVERIFY(!QImage::fromData(call.firstFile, "PNG").isNull());
    // The path is copied before the reset, because the temporary folder belongs to the screen and
    // goes with it.
    const QString dir = screen->tempDir().path();
    screen.reset();
    QVERIFY(!QDir(dir).exists());
  }

  // A photo still arriving: share and save wait; copy works at once.
  void photoStillLoading() {
    // Held before the screen opens, so the photo cannot arrive before the loading state is
    // checked.
    server->defer("GET", "/pics/7.png");
    open(productRow(server->apiUrl().toString() + "/pics/7.png"));
    QVERIFY(server->waitFor("GET", "/pics/7.png"));
    QVERIFY(testutil::hasText(screen.get(), "جاري تحميل المعاينة…"));
    testutil::click(testutil::findButton(screen.get(), "مشاركة الآن"));
    testutil::click(testutil::findButton(screen.get(), "حفظ للمعرض"));
    // One notice for each of the two clicks; neither may reach the share sheet or the gallery.
    QVERIFY(testutil::waitUntil([] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts(),
             (QStringList{"انتظر… جاري تجهيز المعاينة", "انتظر… جاري تجهيز المعاينة"}));
    QVERIFY(share->calls.isEmpty() && gallery->calls.isEmpty());
    testutil::click(testutil::findButton(screen.get(), "نسخ الكابتشن"));
    QCOMPARE(QGuiApplication::clipboard()->text(), screen->_buildCaption());
    QCOMPARE(testutil::toastTexts().last(), QString("تم نسخ الكابتشن ✅"));
    // Answers the held request with a real PNG, after which the same screen turns ready with the
    // photo behind the poster.
    server->release(ScriptedAnswer::raw(testutil::pngBytes(solid(Qt::darkRed)), 200, "image/png"));
    QVERIFY(testutil::waitUntil([&] { return screen->previewReady(); }));
    QCOMPARE(screen->preview()->background(), PosterBackground::photo);
  }

  // A photo that cannot be loaded must not keep the preview waiting: it turns ready on the plain
  // background, so share and save remain usable.
  void photoFails() {
    server->on("GET", "/pics/8.png", ScriptedAnswer::raw("nope", 404));
    open(productRow(server->apiUrl().toString() + "/pics/8.png"));
    QVERIFY(testutil::waitUntil([&] { return screen->previewReady(); }));
    QCOMPARE(screen->preview()->background(), PosterBackground::plain);
  }

  void saveToGallery_data() {
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("saved") << true << R"({"isSuccess":true,"filePath":"/p/x.png"})"
                           << "تم حفظ الصورة في المعرض ✅\n/p/x.png";
    QTest::newRow("success key") << true << R"({"success":true})" << "تم حفظ الصورة في المعرض ✅";
    // When isSuccess is present it decides: false wins over the success value of 1 beside it.
    QTest::newRow("not saved") << true << R"({"isSuccess":false,"success":1})" << "فشل حفظ الصورة";
    QTest::newRow("refused") << false << "{}" << "تم رفض إذن المعرض";
  }
  void saveToGallery() {
    QFETCH(bool, granted);
    QFETCH(QString, answer);
    gallery->granted = granted;
    gallery->answer = json::parse(answer.toUtf8());
    open(productRow());
    QVERIFY(testutil::waitUntil([&] { return screen->previewReady(); }));
    testutil::click(testutil::findButton(screen.get(), "حفظ للمعرض"));
    QVERIFY(testutil::waitUntil([] { return !testutil::toastTexts().isEmpty(); }));
    QTEST(testutil::toastTexts().front(), "notice");
    // A refused permission must stop the save before the gallery is called at all.
    QCOMPARE(gallery->calls.size(), granted ? 1 : 0);
    if (granted) {
      QCOMPARE(gallery->calls[0].quality, 100);
      QVERIFY(gallery->calls[0].name.startsWith("product_post_شاي أخضر الريف_"));
      QVERIFY(!QImage::fromData(gallery->calls[0].png, "PNG").isNull());
    }
  }

  // The desktop saver writes a PNG that decodes, under a safe name inside the folder.
  void picturesFolderSaver() {
    QTemporaryDir dir;
    // The folder does not exist yet, so the saver has to create it before it can write.
    PicturesFolderSaver saver(dir.filePath("Pictures"));
    QVERIFY(QCoro::waitFor(saver.requestAccess()));
    // The slashes and the colon would lead out of the folder or be refused as a file name. Each
    // becomes an underscore while the dots stay, so "../a/b:c" turns into ".._a_b_c".
    const Json answer = QCoro::waitFor(saver.savePng(testutil::pngBytes(solid(Qt::blue)), "product_post_../a/b:c_1", 100));
    QCOMPARE(answer.value("isSuccess", false), true);
    const QString path = json::text(json::at(answer, "filePath"));
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.filePath("Pictures")).absolutePath());
    QCOMPARE(QFileInfo(path).fileName(), QString("product_post_.._a_b_c_1.png"));
    QVERIFY(!QImage(path).isNull());
    const Json again = QCoro::waitFor(saver.savePng(testutil::pngBytes(solid(Qt::blue)), "product_post_../a/b:c_1", 100));
    QVERIFY(json::text(json::at(again, "filePath")) != path);  // never overwrites
  }

  void choicesRedraw() {
    open(productRow());
    // Taken by value before the click, since the preview changes its own size.
    const QSize before = screen->preview()->size();
    testutil::click(testutil::findButton(screen.get(), "9:16"));
    QCOMPARE(screen->options().ratio, PosterRatio::story9x16);
    QVERIFY(screen->preview()->height() > before.height());
    testutil::click(testutil::findButton(screen.get(), "جملة"));
    QCOMPARE(screen->options().priceType, PriceType::wholesale);
    // The row has no wholesale price, and the caption shows 0 rather than falling back to the sale
    // price of 1500.
    QVERIFY(screen->_buildCaption().contains("سعر الجملة: 0 د.ع"));
    testutil::click(testutil::findButton(screen.get(), "المخزون"));
    QVERIFY(screen->_buildCaption().contains("المتوفر: 12"));
    // An emptied first field keeps its line in the caption, so the text begins with the line
    // break.
    screen->field(0)->setText("");
    QVERIFY(screen->_buildCaption().startsWith("\n"));
  }
};

KESTROVA_TEST(ProductPosterTest)
#include "product_poster_test.moc"
