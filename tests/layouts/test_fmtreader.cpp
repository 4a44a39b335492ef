/*
 * Feeds window description files to FmtReader::read and FmtReader::readFile and checks the window
 * table, header flag and counts they leave behind. Table-driven cases wrap a byte array in an
 * in-memory device and compare one window, turned into text by describe(), with an expected
 * string. The RunState and FmtFileState pair carries over from one read to the next, so cases that
 * read twice into the same pair show what a second file clears and what it keeps. Further cases go
 * through real paths to check unreadable input, size limits and running time.
 */
#include "FmtReader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace brelunda;

namespace {

// "first row,last row,first column,last column,type,charset,length" of window k.
QString describe(const RunState& s, int k) {
    // The three strings go into one arg() call, which fills their places in a single pass, so a
    // charset that itself holds "%7" is shown unchanged. A window that no file has filled reads
    // "0,0,0,0,0,,": its type is "0", while its charset and length are empty.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(s.WindowFirstRow[k])
        .arg(s.WindowLastRow[k])
        .arg(s.WindowFirstColumn[k])
        .arg(s.WindowLastColumn[k])
        .arg(s.WindowType[k], s.WindowCharset[k], s.WindowLength[k]);
}

// Neither state nor file is reset here. Calling it twice with the same pair is how a case
// exercises leftovers of the earlier file.
void readBytes(const QByteArray& bytes, RunState& state, FmtFileState& file) {
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FmtReader::read(buffer, state, file);
}

QByteArray windowLines(int count, const QByteArray& line) {
    // The header announces 10 timing rows, so a caller can expect TimingRowCount 10 however many
    // window lines follow.
    QByteArray out = "10=0=0=D=\r\n";
    for (int i = 0; i < count; ++i)
        out += line + "\r\n";
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order; a slot whose name ends in _data fills the
// table that the slot without the suffix is then run over, once per row.
class TestFmtReader : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void shorterFileKeepsCharsetAndLength();
    void otherTypeKeepsLength();
    void unreadableFileLeavesNothing_data();
    void unreadableFileLeavesNothing();
    void timingRowCountThatDoesNotFitKeepsItsValue();
    void bigFilesEndQuickly_data();
    void bigFilesEndQuickly();
    void garbageDoesNotCrash();
};

void TestFmtReader::reads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("windowCount");
    QTest::addColumn<int>("timingRows");
    QTest::addColumn<QString>("headerFlag");
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("expected");

    // Shared header of the cases below: 30 becomes the timing row count and the fourth field the
    // flag. Fields end with "=", so the next case, which drops the last one, expects an empty
    // flag.
    const QByteArray h = "30=0=0=D=\r\n";
    QTest::newRow("header with flag D") << h << 0 << 30 << "D" << 1 << "0,0,0,0,0,,";
    QTest::newRow("header flag without its =")
        << QByteArray("30=0=0=D\r\n") << 0 << 30 << "" << 1 << "0,0,0,0,0,,";
    QTest::newRow("header only, no line end")
        << QByteArray("7=0=0=X=") << 0 << 7 << "X" << 1 << "0,0,0,0,0,,";
    // A D window is measured across its columns: 7 - 3 + 1 = 5. The two rows 5 and 6 play no part
    // in the length.
    QTest::newRow("D window") << h + "05=06=03=07=0=D=ABCDE=\r\n"
                              << 1 << 30 << "D" << 1 << "5,6,3,7,D,ABCDE,5";
    QTest::newRow("one-digit first row keeps the column count") << h + "5=06=03=07=0=D=ABCDE=\r\n"
                                                                << 1 << 30 << "D" << 1 << "5,6,3,7,D,ABCDE,5";
    QTest::newRow("one-digit first column") << h + "05=06=3=07=0=D=ABCDE=\r\n"
                                            << 1 << 30 << "D" << 1 << "5,6,3,7,D,ABCDE,5";
    // A Y window is measured down its rows: 22 - 20 + 1 = 3, not the five columns 2 to 6.
    QTest::newRow("Y window counts rows") << h + "20=22=02=06=0=Y=ABCDE=\r\n"
                                          << 1 << 30 << "D" << 1 << "20,22,2,6,Y,ABCDE,3";
    // The expected length 1 is neither the three rows nor the five columns of this K window.
    QTest::newRow("K window") << h + "20=22=02=06=0=K=X=\r\n" << 1 << 30 << "D" << 1 << "20,22,2,6,K,X,1";
    QTest::newRow("option characters of a D window") << h + "05=06=03=07=0=D12=ABCDE=\r\n"
                                                     << 1 << 30 << "D" << 1 << "5,6,3,7,D,ABCDE,5";
    QTest::newRow("option characters of a Y window") << h + "20=22=02=06=0=Y7=ABCDE=\r\n"
                                                     << 1 << 30 << "D" << 1 << "20,22,2,6,Y,ABCDE,3";
    QTest::newRow("100 columns") << h + "01=10=01=100=0=D=0123456789=\r\n"
                                 << 1 << 30 << "D" << 1 << "1,10,1,100,D,0123456789,100";
    // The count is not clamped: 3 - 5 + 1 = -1.
    QTest::newRow("last row above first gives a negative count") << h + "05=03=03=07=0=Y=AB=\r\n"
                                                                 << 1 << 30 << "D" << 1 << "5,3,3,7,Y,AB,-1";
    QTest::newRow("slash before the first row") << h + "/05=06=03=07=0=D=ABCDE=\r\n"
                                                << 1 << 30 << "D" << 1 << "5,6,3,7,D,ABCDE,5";
    QTest::newRow("lower-case type") << h + "05=06=03=07=0=d=ABCDE=\r\n"
                                     << 1 << 30 << "D" << 1 << "5,6,3,7,D,ABCDE,5";
    // A field that is missing from a line takes its value from the line before, so window 2 comes
    // out equal to window 1 and still counts as a window.
    QTest::newRow("line of blanks repeats the previous window") << h + "05=06=03=07=0=D=ABCDE=\r\n   \r\n"
                                                                << 2 << 30 << "D" << 2 << "5,6,3,7,D,ABCDE,5";
    QTest::newRow("line without = repeats the previous window") << h + "05=06=03=07=0=D=ABCDE=\r\nxyz\r\n"
                                                                << 2 << 30 << "D" << 2 << "5,6,3,7,D,ABCDE,5";
    // Only the unterminated field is inherited: rows, columns and type come from the second line,
    // the charset ABCDE from the first. The length is 12 - 10 + 1 = 3.
    QTest::newRow("charset without its = is the previous one")
        << h + "05=06=03=07=0=D=ABCDE=\r\n10=12=01=02=0=Y=XYZ\r\n"
        << 2 << 30 << "D" << 2 << "10,12,1,2,Y,ABCDE,3";
    // With no window before it, the line inherits from the header by position: 30, 1, 2, and "D"
    // read as the number 0. The header has no type or charset field, so those stay empty, and
    // without a type no length is set.
    QTest::newRow("first window line falls back to the header fields")
        << QByteArray("30=1=2=D=\r\nxyz\r\n") << 1 << 30 << "D" << 1 << "30,1,2,0,,,";
    QTest::newRow("empty second line ends the file") << h + "\r\n05=06=03=07=0=D=ABCDE=\r\n"
                                                     << 0 << 30 << "D" << 1 << "0,0,0,0,0,,";
    // The K line after the empty one must not be reached, which is why window 2 is inspected and
    // expected untouched.
    QTest::newRow("empty line ends the windows")
        << h + "05=06=03=07=0=D=ABCDE=\r\n\r\n05=06=03=07=0=K=ABCDE=\r\n"
        << 1 << 30 << "D" << 2 << "0,0,0,0,0,,";
    QTest::newRow("bare LF line ends")
        << QByteArray("30=0=0=D=\n05=06=03=07=0=D=ABCDE=\n20=22=02=06=0=Y=AB=\n") << 2 << 30 << "D" << 2
        << "20,22,2,6,Y,AB,3";
    QTest::newRow("Windows-1254 letters")
        << h + "01=03=01=01=0=Y=\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6\xFE\xFC=\r\n"
        << 1 << 30 << "D" << 1 << "1,3,1,1,Y,ÇĞİÖŞÜçğıöşü,3";
    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4, 0.5 gives 0 and 1.5 gives 2. The length
    // uses the rounded columns, 2 - 0 + 1 = 3.
    QTest::newRow("halves go to the even neighbour") << h + "2.5=3.5=0.5=1.5=0=D=AB=\r\n"
                                                     << 1 << 30 << "D" << 1 << "2,4,0,2,D,AB,3";
    // Both 40000 and -40000 lie outside -32768 to 32767. The first column therefore counts as 0
    // and the length becomes 7 - 0 + 1 = 8.
    QTest::newRow("number beyond 16 bits stays 0") << h + "40000=06=-40000=07=0=D=ABCDE=\r\n"
                                                   << 1 << 30 << "D" << 1 << "0,6,0,7,D,ABCDE,8";
    QTest::newRow("blanks inside a number are skipped") << h + " 1 2=1 4=0 3=07=0=D=AB=\r\n"
                                                        << 1 << 30 << "D" << 1 << "12,14,3,7,D,AB,5";
    // Lines past the 500th are dropped without spoiling the last window kept, so window 500 is the
    // one compared.
    QTest::newRow("600 windows keep 500")
        << windowLines(600, "05=06=03=07=0=D=ABCDE=") << 500 << 10 << "D" << 500 << "5,6,3,7,D,ABCDE,5";
}

void TestFmtReader::reads() {
    QFETCH(QByteArray, file);
    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    readBytes(file, *state, fmt);
    QFETCH(int, window);
    // The casts give QTEST the same type as the int columns, which it needs to compare the two.
    QTEST(int(fmt.WindowCount), "windowCount");
    QTEST(int(fmt.TimingRowCount), "timingRows");
    QTEST(state->FmtHeaderFlag, "headerFlag");
    QTEST(describe(*state, window), "expected");
}

void TestFmtReader::shorterFileKeepsCharsetAndLength() {
    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    // Window 2 gets the charset XY and the length 22 - 20 + 1 = 3. The next file has one window
    // only, so its numbers and type are cleared while these two survive.
    readBytes("3=0=0=D=\r\n05=06=03=07=0=D=ABCDE=\r\n20=22=02=06=0=Y=XY=\r\n", *state, fmt);
    readBytes("3=0=0=D=\r\n01=01=01=02=0=K=Q=\r\n", *state, fmt);
    QCOMPARE(int(fmt.WindowCount), 1);
    QCOMPARE(describe(*state, 1), QStringLiteral("1,1,1,2,K,Q,1"));
    QCOMPARE(describe(*state, 2), QStringLiteral("0,0,0,0,0,XY,3"));
}

void TestFmtReader::otherTypeKeepsLength() {
    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    readBytes("3=0=0=D=\r\n05=06=03=07=0=D=ABCDE=\r\n", *state, fmt);
    // Type Z sets no length. The old 5 stays, although the new line covers two rows and nine
    // columns; the charset is replaced as usual.
    readBytes("3=0=0=D=\r\n01=02=01=09=0=Z=Q=\r\n", *state, fmt);
    QCOMPARE(describe(*state, 1), QStringLiteral("1,2,1,9,Z,Q,5"));
}

void TestFmtReader::unreadableFileLeavesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << QStringLiteral("yok/olmayan.fmt");
    QTest::newRow("folder") << QDir::tempPath();
    // Reading to the end would never finish on this device, so readFile has to give up by itself.
    QTest::newRow("device that never ends") << QStringLiteral("/dev/zero");
}

void TestFmtReader::unreadableFileLeavesNothing() {
    QFETCH(QString, path);
    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    // A good file comes first, so that the zeros expected below prove that the failed read cleared
    // them. Charset and length are left over, as with a shorter file.
    readBytes("30=0=0=D=\r\n05=06=03=07=0=D=ABCDE=\r\n", *state, fmt);
    FmtReader::readFile(path, *state, fmt);
    QCOMPARE(int(fmt.WindowCount), 0);
    QCOMPARE(int(fmt.TimingRowCount), 0);
    QCOMPARE(state->FmtHeaderFlag, QString());
    QCOMPARE(describe(*state, 1), QStringLiteral("0,0,0,0,0,ABCDE,5"));
}

void TestFmtReader::timingRowCountThatDoesNotFitKeepsItsValue() {
    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    readBytes("30=0=0=D=\r\n", *state, fmt);
    // 99999 does not fit into 16 bits, so the 30 of the first file stays. The rest of the file is
    // still read, hence one window.
    readBytes("99999=0=0=D=\r\n05=06=03=07=0=D=ABCDE=\r\n", *state, fmt);
    QCOMPARE(int(fmt.TimingRowCount), 30);
    QCOMPARE(int(fmt.WindowCount), 1);
}

void TestFmtReader::bigFilesEndQuickly_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("windowCount");
    QTest::addColumn<QString>("window2");

    QTest::newRow("100,000 lines") << windowLines(100000, "05=06=03=07=0=D=ABCDE=") << 500
                                   << "5,6,3,7,D,ABCDE,5";
    // The long line's character set loses its "=" where the line is cut, so it keeps the
    // previous one; the line after it is read as usual.
    QTest::newRow("line of 1 MB") << "10=0=0=D=\r\n05=06=03=07=0=D=" + QByteArray(1 << 20, 'A') +
                                         "=\r\n20=22=02=06=0=Y=XY=\r\n"
                                  << 2 << "20,22,2,6,Y,XY,3";
    // The bytes after the header form one overlong line, which still counts as a single window.
    QTest::newRow("1 MB without any line end")
        << "10=0=0=D=\r\n" + QByteArray(1 << 20, '=') << 1 << "0,0,0,0,0,,";
    // Each line is cut before the "=" that ends its charset, and no earlier window has one to
    // inherit, so the charset is empty. The length needs only the columns and is still 5.
    QTest::newRow("lines of 1 MB") << windowLines(50, "05=06=03=07=0=D=" + QByteArray(1 << 20, 'B') + "=")
                                   << 50 << "5,6,3,7,D,,5";
}

void TestFmtReader::bigFilesEndQuickly() {
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("buyuk.fmt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    // Closing flushes the buffered bytes to disk before readFile opens the same path.
    out.close();

    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    QElapsedTimer timer;
    timer.start();
    FmtReader::readFile(path, *state, fmt);
    // Generous: a read that scans the file once takes milliseconds, a quadratic one minutes.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    QTEST(int(fmt.WindowCount), "windowCount");
    QTEST(describe(*state, 2), "window2");
    QVERIFY(state->WindowCharset[2].size() <= FmtReader::MaxLineBytes);
}

void TestFmtReader::garbageDoesNotCrash() {
    QByteArray garbage;
    // A fixed seed makes the garbage the same on each run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        garbage += char(seed >> 24);
    }
    auto state = std::make_unique<RunState>();
    FmtFileState fmt;
    readBytes(garbage, *state, fmt);
    // Random bytes may happen to form windows, so only the bounds of the table can be asserted.
    QVERIFY(fmt.WindowCount >= 0 && fmt.WindowCount <= MaxWindows);
}

QTEST_GUILESS_MAIN(TestFmtReader)
#include "test_fmtreader.moc"
