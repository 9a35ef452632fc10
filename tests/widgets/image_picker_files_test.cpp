// What the desktop picker makes of the files its dialog gave: pictures come back re-encoded, and a
// file that is no picture says so instead of passing for "nothing picked".

#include "platform/image_picker.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QWidget>

namespace {
// Writes small files into a temporary folder, hands their paths to the picker as a dialog would,
// and checks both what comes back and which toasts appear. Each data row names files by kind,
// file() turns a kind into a path, and takePicked gets one path or a list. Toasts are shared
// between rows, so they are cleared before each one.
const QString kNotAPicture = QStringLiteral("الملف المختار ليس صورة");
const QString kSomeNotPictures = QStringLiteral("بعض الملفات المختارة ليست صوراً ولم تُضف");
}  // namespace

class ImagePickerFilesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

  // Files by kind: "png" a real picture, "text" words under a picture's name, "empty" nothing at all.
  QString file(const QString& kind) {
    if (kind == QLatin1String("png")) {
      QImage photo(12, 8, QImage::Format_RGB32);
      photo.fill(QColor(30, 90, 160));
      // The name is fixed, so asking for "png" twice rewrites one file and gives the same path
      // twice.
      const QString path = dir.filePath(QStringLiteral("photo.png"));
      photo.save(path, "PNG");
      return path;
    }
    const QString path = dir.filePath(kind + QStringLiteral(".jpg"));
    QFile f(path);
    // Opening for writing creates the file, so "empty" exists with zero bytes; the destructor
    // flushes and closes it before the caller reads it.
    f.open(QIODevice::WriteOnly);
    if (kind == QLatin1String("text")) f.write("invoice 2024-03\nnot a picture\n");
    return path;
  }

 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  void oneFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("picked");
    QTest::newRow("picture") << "png" << true;
    QTest::newRow("text named .jpg") << "text" << false;
    QTest::newRow("empty file") << "empty" << false;
  }
  void oneFile() {
    QFETCH(QString, kind);
    QFETCH(bool, picked);
    QWidget window;
    window.resize(600, 400);
    window.show();
    const std::optional<QString> got = QtImagePicker::takePicked(&window, file(kind), 85);
    // A mismatch returns from the test here, so *got below is read only when it holds a path.
    QCOMPARE(got.has_value(), picked);
    if (picked) {
      // The source was saved as PNG, so "jpeg" shows that the result was re-encoded rather than
      // passed through.
      QCOMPARE(QImageReader(*got).format(), QByteArray("jpeg"));
      QVERIFY(testutil::toastTexts().isEmpty());
    } else {
      QCOMPARE(testutil::toastTexts(), QStringList{kNotAPicture});
      QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    }
  }

  void severalFiles_data() {
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("picked");
    QTest::addColumn<QStringList>("notices");
    // Both entries are the same path, and two results are still expected: duplicates are not
    // merged.
    QTest::newRow("all pictures") << QStringList{"png", "png"} << 2 << QStringList{};
    QTest::newRow("one of two no picture") << QStringList{"png", "text"} << 1 << QStringList{kSomeNotPictures};
    QTest::newRow("the only one no picture") << QStringList{"text"} << 0 << QStringList{kNotAPicture};
    // An empty list stays silent, unlike a lone bad file, which gives none back but one notice.
    QTest::newRow("cancelled") << QStringList{} << 0 << QStringList{};
  }
  void severalFiles() {
    QFETCH(QStringList, kinds);
    QFETCH(int, picked);
    QFETCH(QStringList, notices);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QStringList paths;
    for (const QString& kind : kinds) paths << file(kind);
    const QStringList got = QtImagePicker::takePicked(&window, paths, 85);
    QCOMPARE(got.size(), picked);
    for (const QString& path : got) QVERIFY(QImageReader(path).canRead());
    QCOMPARE(testutil::toastTexts(), notices);
  }
};

KESTROVA_TEST(ImagePickerFilesTest)
#include "image_picker_files_test.moc"
