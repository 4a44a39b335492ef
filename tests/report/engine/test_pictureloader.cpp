/*
 * Checks that pictures are read from disk into images no larger than their frame needs, and that a
 * cache in front of the loader avoids repeated decoding. Fixtures are encoded in memory, some are
 * then damaged, and they are written to a temporary directory and read back through
 * PictureLoader::load or PictureCache. Frames are given in twips (1440 to the inch) and become
 * pixel limits at 300 dpi. A test with a `_data` partner runs once per row of it.
 */
#include "PictureLoader.h"
#include "ReportError.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

using namespace brelunda;

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A JPEG whose frame header claims 20,000 x 20,000 pixels; its scan holds a 64 x 48 picture.
QByteArray hugeJpeg() {
    QByteArray bytes = encoded(filled(64, 48, Qt::darkGreen), "JPEG");
    // FF C0 marks the baseline frame header. A 2-byte length and a 1-byte precision follow it, so
    // height starts at +5 and width at +7. Both are big-endian: 20000 is 0x4E20 and is stored as
    // 4E 20.
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    Q_ASSERT(sof > 0);
    for (int offset : {5, 7}) {
        bytes[sof + offset] = char(20000 >> 8);
        bytes[sof + offset + 1] = char(20000 & 0xFF);
    }
    return bytes;
}

// A BMP header for 20,000 x 20,000 pixels of 32 bits with almost no pixel data behind it.
QByteArray hugeBmp() {
    QByteArray bytes = encoded(filled(4, 4, Qt::blue), "BMP");
    auto put32 = [&](int at, qint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // BMP keeps the width at byte 18 and the height at byte 22, low byte first, so 20000 becomes
    // 20 4E 00 00.
    put32(18, 20000);
    put32(22, 20000);
    return bytes;
}

// On Linux this is the peak in kilobytes. The peak never falls, so the difference of two readings
// tells how far it rose in between, not how much memory is in use now.
long maxResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT
private slots:
    void readsBmpAndJpeg_data();
    void readsBmpAndJpeg();
    void decodesNoLargerThanTheFrame();
    void hugeImagesKeepMemoryBounded_data();
    void hugeImagesKeepMemoryBounded();
    void badFilesFailCleanly_data();
    void badFilesFailCleanly();
    void cacheDecodesAFileOnce();
    void cachePicksUpAChangedFile();
    void cacheRemembersFailuresUntilTheFileChanges();

private:
    // The file is closed when `f` goes out of scope, so its content is flushed before the caller
    // uses the path. Writing the same name again replaces the earlier fixture, which the cache
    // tests rely on.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

void TestPictureLoader::readsBmpAndJpeg_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("bmp") << "cover.bmp" << encoded(filled(46, 80, Qt::gray), "BMP");
    QTest::newRow("jpeg") << "12345.jpg" << encoded(filled(46, 80, Qt::gray), "JPEG");
    // The extension contradicts the content here, so the format has to be found from the bytes.
    QTest::newRow("jpeg named .bmp") << "odd.bmp" << encoded(filled(46, 80, Qt::gray), "JPEG");
}

void TestPictureLoader::readsBmpAndJpeg() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // This frame allows 287 x 500 pixels, more than the picture has.
    const QImage image = PictureLoader::load(write(name, bytes), QSize(1380, 2400));
    QCOMPARE(image.size(), QSize(46, 80)); // smaller than the frame: not enlarged
    // JPEG is lossy, so the grey may differ by a few levels.
    QVERIFY(qAbs(qGray(image.pixel(20, 40)) - qGray(QColor(Qt::gray).rgb())) < 8);
}

void TestPictureLoader::decodesNoLargerThanTheFrame() {
    const QString path = write(QStringLiteral("big.jpg"), encoded(filled(2000, 1500, Qt::red), "JPEG"));
    // 2836 twips at 300 dpi are 590 pixels.
    QCOMPARE(PictureLoader::load(path, QSize(2836, 2836)).size(), QSize(590, 590));
    // 1380 * 300 / 1440 is 287.5, cut to 287. The height would allow 3000 pixels but the source
    // has only 1500 rows. Each axis is limited on its own, so the aspect ratio is not kept.
    QCOMPARE(PictureLoader::load(path, QSize(1380, 14400)).size(), QSize(287, 1500));
    QCOMPARE(PictureLoader::load(path, QSize(0, 0)).size(), QSize(1, 1));
}

void TestPictureLoader::hugeImagesKeepMemoryBounded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("JPEG of 20000 x 20000") << hugeJpeg();
    QTest::newRow("BMP of 20000 x 20000") << hugeBmp();
}

// Fully decoded at 4 bytes a pixel, either picture would take 1.6 GB, far above the limit. Both a
// reduced image and a PictureUnreadable error are accepted; what counts is the growth of the peak.
void TestPictureLoader::hugeImagesKeepMemoryBounded() {
    QFETCH(QByteArray, bytes);
    const QString path = write(QStringLiteral("huge.img"), bytes);
    const long before = maxResidentKb();
    try {
        const QImage image = PictureLoader::load(path, QSize(2836, 2836));
        QVERIFY(image.width() <= 590 && image.height() <= 590);
    } catch (const ReportError& e) {
        QCOMPARE(e.code(), ReportErrorCode::PictureUnreadable);
    }
    QVERIFY2(maxResidentKb() - before < 300 * 1024, "decoding took more than 300 MB");
}

void TestPictureLoader::badFilesFailCleanly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = encoded(filled(300, 200, Qt::blue), "JPEG");
    QTest::newRow("empty file") << "empty.jpg" << QByteArray();
    QTest::newRow("text file named .jpg") << "note.jpg" << QByteArray("Bu bir fotoğraf değil.\n");
    QTest::newRow("JPEG cut before its scan") << "cut.jpg" << jpeg.left(100);
    // Twenty bytes end in the middle of the width field, which covers bytes 18 to 21.
    QTest::newRow("BMP cut inside its header")
        << "cut.bmp" << encoded(filled(30, 30, Qt::blue), "BMP").left(20);
    QTest::newRow("random bytes") << "noise.bmp" << QByteArray(4096, '\x5A');
    QTest::newRow("missing file") << "" << QByteArray();
}

void TestPictureLoader::badFilesFailCleanly() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // An empty name stands for the missing file: the path is built but nothing is written there.
    const QString path = name.isEmpty() ? m_dir.filePath(QStringLiteral("yok.jpg")) : write(name, bytes);
    try {
        PictureLoader::load(path, QSize(2836, 2836));
        QFAIL("an unreadable picture was loaded");
    } catch (const ReportError& e) {
        QCOMPARE(e.code(), ReportErrorCode::PictureUnreadable);
    }
}

void TestPictureLoader::cacheDecodesAFileOnce() {
    const QString path = write(QStringLiteral("bualani.bmp"), encoded(filled(23, 40, Qt::darkGray), "BMP"));
    PictureCache cache;
    // Copies of a QImage share their cacheKey, while a fresh decode gets a new one, so equal keys
    // show that the stored image was handed out.
    QImage first = cache.load(path, QSize(1380, 1200));
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(cache.load(path, QSize(1380, 1200)).cacheKey(), first.cacheKey());
    QCOMPARE(cache.decodeCount(), 1);
    // Another frame is decoded separately, even though the 23 x 40 picture fits both frames
    // unreduced.
    cache.load(path, QSize(1380, 2400));
    QCOMPARE(cache.decodeCount(), 2);
}

void TestPictureLoader::cachePicksUpAChangedFile() {
    const QString path = write(QStringLiteral("changing.bmp"), encoded(filled(23, 40, Qt::black), "BMP"));
    PictureCache cache;
    QCOMPARE(qGray(cache.load(path, QSize(1380, 1200)).pixel(5, 5)), 0);
    write(QStringLiteral("changing.bmp"), encoded(filled(23, 40, Qt::white), "BMP"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Both versions have the same dimensions and can be written within one tick of the file clock.
    // Moving the time 5 seconds ahead makes the change certain to show.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(qGray(cache.load(path, QSize(1380, 1200)).pixel(5, 5)), 255);
    QCOMPARE(cache.decodeCount(), 2);
}

void TestPictureLoader::cacheRemembersFailuresUntilTheFileChanges() {
    const QString path = write(QStringLiteral("later.bmp"), QByteArray("not yet"));
    PictureCache cache;
    for (int i = 0; i < 3; ++i)
        QVERIFY_THROWS_EXCEPTION(ReportError, cache.load(path, QSize(1380, 1200)));
    // A failed decode counts once; the two later calls throw again without another attempt.
    QCOMPARE(cache.decodeCount(), 1);
    write(QStringLiteral("later.bmp"), encoded(filled(23, 40, Qt::black), "BMP"));
    QCOMPARE(cache.load(path, QSize(1380, 1200)).size(), QSize(23, 40));
    // A deleted file must fail even though its picture was loaded successfully just before.
    QFile::remove(path);
    QVERIFY_THROWS_EXCEPTION(ReportError, cache.load(path, QSize(1380, 1200)));
}

QTEST_MAIN(TestPictureLoader)
#include "test_pictureloader.moc"
