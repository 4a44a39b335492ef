/*
 * Checks how the bytes of an .xls file become column names, records and cell texts, and with which
 * DbErrorCode a bad file is refused. Sheets come from fixtures by several writers, from
 * BiffBuilder, which sets single cells or raw records, or from a good compound file with chosen
 * values overwritten. Most tests open the result with Workbook and compare the text that cellText
 * makes of its cells. Sheet row 0 gives the column names, so record n is sheet row n + 1 in every
 * expectation.
 */
#include "../store/FailureOf.h"
#include "BiffBuilder.h"
#include "CompoundBomb.h"
#include "DbError.h"
#include "SingleStreamFile.h"
#include "StudentImport.h"
#include "Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace brelunda;

// Needed so that Qt Test can carry the error code as a data column and fetch it again. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(brelunda::DbErrorCode)

namespace {

QString fixture(const char* name) {
    return QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name);
}

// A file that cannot be opened gives an empty array and no failure, so a caller that depends on
// the content has to check for that, as badInput_data does.
QByteArray readFixture(const char* name) {
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives one text for each column of the sheet, with a blank for an empty cell, so an expected list
// has to be as long as the sheet is wide.
QStringList recordTexts(const Workbook& book, int record) {
    QStringList out;
    for (int c = 0; c < book.columnCount(); ++c)
        out << cellText(book.cell(record, c), book.isTextColumn(c));
    return out;
}

// A small workbook's compound file with 32-bit values written over it. Its layout: 4096-byte
// sectors, sector 0 the FAT, sector 1 the directory, sector 2 the one sector of "Workbook".
QByteArray patched(QByteArray file, std::initializer_list<std::pair<qint64, quint32>> values) {
    // The array is a copy, so the caller's file stays as it was and can be patched again. Offsets
    // are not checked: each needs four bytes inside the file.
    for (const auto& [at, value] : values)
        qToLittleEndian(value, file.data() + at);
    return file;
}
// The header takes up the first 4096 bytes, so sector n starts at (n + 1) * 4096: the FAT at 4096
// and the directory at 8192. The FAT entry of sector n is at FatAt + 4 * n, and directory entry n
// is at DirectoryAt + 128 * n.
constexpr qint64 FatAt = 4096;
constexpr qint64 DirectoryAt = 8192;
constexpr qint64 EntrySize = 128;

// EngineFailed stands for "opened without an error", so no row of badInput_data may expect that
// code.
DbErrorCode openError(const QByteArray& bytes) {
    try {
        Workbook::fromBytes(bytes);
    } catch (const DbError& e) {
        return e.code();
    }
    return DbErrorCode::EngineFailed;
}

} // namespace

// The class has no members, so the tests do not depend on one another and any of them can be run
// alone.
class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void producersAgree_data();
    void producersAgree();
    void cellTexts_data();
    void cellTexts();
    void rkNumbers_data();
    void rkNumbers();
    void aLaterCellReplacesAnEarlierOne();
    void datesAndTimes_data();
    void datesAndTimes();
    void dateFormats_data();
    void dateFormats();
    void biff5CodePages_data();
    void biff5CodePages();
    void badInput_data();
    void badInput();
    void missingFile();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void symlinkToAWorkbookOpens();
    void longTextsKeepTheirOwnText();
    void formulasAndMergedCells();
    void headerOnly();
    void widestAndLongestSheets();
    void columnNamesAndTypes();
    void opensOnlyTheFirstWorksheet();
    void readCellGivesWhatCellGives();
};

void TestWorkbook::producersAgree_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("biff");
    QTest::newRow("xlwt BIFF8") << fixture("students_biff8.xls") << 8;
    QTest::newRow("SheetJS BIFF5, code page 1254") << fixture("students_biff5.xls") << 5;
    QTest::newRow("SheetJS BIFF5, no code page") << fixture("students_biff5_nocodepage.xls") << 5;
    QTest::newRow("SheetJS BIFF8 in the mini stream") << fixture("students_ministream.xls") << 8;
    QTest::newRow("LibreOffice BIFF8") << fixture("students_libreoffice.xls") << 8;
}

void TestWorkbook::producersAgree() {
    QFETCH(QString, file);
    QFETCH(int, biff);
    const auto book = Workbook::open(file);
    QCOMPARE(book->biffVersion(), biff);
    QCOMPARE(book->columnNames(),
             QStringList({"TC", "Numara", "Ad", "Soyad", "Puan", "Kapama", "Tarih", "Barkod", "Evet"}));
    // Unlike the import, the workbook does not stop at an empty row: record 3 is counted and
    // reported as empty, and record 4 behind it can still be read.
    QCOMPARE(book->recordCount(), 5);
    QCOMPARE(recordTexts(*book, 0),
             QStringList({"12345678901", "0042", "Şükrü", "Öztürk ", "2.5", "A", "27.12.2026", "abc", "1"}));
    QCOMPARE(recordTexts(*book, 1),
             QStringList({"10000000146", " 7", "Ayşe", "Çelik", "100", "x", "02.01.2027", "100", "0"}));
    QCOMPARE(recordTexts(*book, 2),
             QStringList({"98765432109", "123", "İlker", "Işık", "-3.25", "a", "28.02.2026", " ", "1"}));
    QVERIFY(book->recordIsEmpty(3));
    QCOMPARE(recordTexts(*book, 4),
             QStringList({"55555555555", "999", "Gizli", "Satır", "1", "E", "01.01.2026", "x", "0"}));
}

void TestWorkbook::cellTexts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 0 << "42";
    QTest::newRow("11-digit number") << 1 << "12345678901";
    QTest::newRow("15-digit number") << 2 << "123456789012345";
    QTest::newRow("decimal with a point") << 3 << "2.5";
    QTest::newRow("no binary noise") << 4 << "0.3";
    QTest::newRow("leading zeros and blanks kept") << 5 << " 007 ";
    QTest::newRow("empty cell") << 6 << " ";
    QTest::newRow("date") << 7 << "27.12.2026";
    QTest::newRow("date with time") << 8 << "27.12.2026 12:00:00";
    QTest::newRow("true") << 9 << "1";
    QTest::newRow("false") << 10 << "0";
    QTest::newRow("error value") << 11 << " ";
    QTest::newRow("formula number") << 12 << "84";
    QTest::newRow("formula text") << 13 << "birleşik";
    QTest::newRow("formula never calculated") << 14 << " ";
    QTest::newRow("16 digits") << 15 << "1.23456789012346E+15";
    QTest::newRow("negative zero") << 16 << "0";
    QTest::newRow("date format beyond the last date") << 17 << "2000000000";
    QTest::newRow("date format on a negative number") << 18 << "-5";
}

void TestWorkbook::cellTexts() {
    QFETCH(int, column);
    QFETCH(QString, expected);
    BiffBuilder b;
    // Data column c of cellTexts_data names the sheet column that is read, so a new case needs the
    // same number here, a cell below and a higher loop bound.
    for (int c = 0; c <= 18; ++c)
        b.text(0, c, QStringLiteral("C%1").arg(c));
    b.number(1, 0, 42);
    b.number(1, 1, 12345678901.0);
    b.number(1, 2, 123456789012345.0);
    b.number(1, 3, 2.5);
    // The sum is stored as 0.30000000000000004. Fifteen significant digits turn it back into 0.3.
    b.number(1, 4, 0.1 + 0.2);
    b.text(1, 5, QStringLiteral(" 007 "));
    // 46383 is the day number of 27.12.2026, and the half added in the next line is noon. The last
    // argument picks the cell format: 16 shows a date, 17 a date with its time.
    b.number(1, 7, 46383, 16);
    b.number(1, 8, 46383.5, 17);
    b.boolean(1, 9, true);
    b.boolean(1, 10, false);
    b.error(1, 11, 0x07);
    b.formulaNumber(1, 12, 84);
    b.formulaText(1, 13, QStringLiteral("birleşik"));
    b.formulaNoResult(1, 14);
    // Sixteen digits are one more than the text keeps, so the value is rounded to fifteen and
    // written with an exponent.
    b.number(1, 15, 1234567890123456.0);
    b.number(1, 16, -0.0);
    // The format asks for a date, but the number lies beyond 31.12.9999, so the plain number is
    // shown; the negative one in the next line is treated the same way.
    b.number(1, 17, 2e9, 16);
    b.number(1, 18, -5, 16);
    const auto book = Workbook::fromBytes(b.file());
    QCOMPARE(cellText(book->cell(0, column), book->isTextColumn(column)), expected);
}

void TestWorkbook::rkNumbers_data() {
    QTest::addColumn<quint32>("rk");
    QTest::addColumn<QString>("expected");
    // The two low bits say how to read an RK value. Bit 1 marks a whole number in the upper 30
    // bits, and bit 0 asks for a division by 100: 1234 << 2 | 3 is 1234 / 100 = 12.34.
    QTest::newRow("whole number") << quint32(42 << 2 | 2) << "42";
    // Multiplied by 4, not shifted, because the number is negative; the reader has to keep the
    // sign when it drops the two bits: -28 | 2 is -26, and -26 / 4 rounded down is -7.
    QTest::newRow("negative whole number") << quint32(-7 * 4 | 2) << "-7";
    QTest::newRow("whole number / 100") << quint32(1234 << 2 | 3) << "12.34";
    // Without bit 1 the value is the upper half of a double whose lower half is zero. 0x40040000
    // begins 2.5, and 0x40590000 begins 100, which bit 0 then turns into 1.
    QTest::newRow("double's high half") << quint32(0x40040000) << "2.5";
    QTest::newRow("double's high half / 100") << quint32(0x40590000 | 1) << "1";
}

// RK is the compact number form most writers use; MULRK holds several of them in one record.
void TestWorkbook::rkNumbers() {
    QFETCH(quint32, rk);
    QFETCH(QString, expected);
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Tek"));
    b.text(0, 2, QStringLiteral("Son"));
    // An RK record is ten bytes: row, column and format with two bytes each, then the value. Bytes
    // 2 and 3 stay zero, which is column 0.
    QByteArray single(10, '\0');
    qToLittleEndian<quint16>(1, single.data());
    qToLittleEndian<quint16>(15, single.data() + 4);
    qToLittleEndian<quint32>(rk, single.data() + 6);
    b.sheetRecord(0x027E, single);
    // A MULRK record holds the row, the first column, a format and a value for each cell, and the
    // last column: 4 + 3 * 6 + 2 = 24 bytes. Here it covers columns 0 to 2 of row 2.
    QByteArray several(6 + 3 * 6, '\0');
    qToLittleEndian<quint16>(2, several.data());
    for (int k = 0; k < 3; ++k) {
        qToLittleEndian<quint16>(15, several.data() + 4 + 6 * k);
        // The first two cells hold the whole numbers 0 and 1 and the third the value under test,
        // so a wrong step between the cells would show in column 1 or 2.
        qToLittleEndian<quint32>(k == 2 ? rk : quint32(k << 2 | 2), several.data() + 6 + 6 * k);
    }
    qToLittleEndian<quint16>(2, several.data() + several.size() - 2);
    b.sheetRecord(0x00BD, several);
    const auto book = Workbook::fromBytes(b.file());
    QCOMPARE(cellText(book->cell(0, 0), false), expected);
    QCOMPARE(cellText(book->cell(1, 1), false), QStringLiteral("1"));
    QCOMPARE(cellText(book->cell(1, 2), false), expected);
}

void TestWorkbook::aLaterCellReplacesAnEarlierOne() {
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Ad"));
    b.text(1, 0, QStringLiteral("eski"));
    b.number(2, 0, 1);
    // The second value for row 1 is added after row 2 has begun, so the reader may not count on
    // cells arriving in row order.
    b.number(1, 0, 5);
    const auto book = Workbook::fromBytes(b.file());
    QCOMPARE(recordTexts(*book, 0), QStringList{QStringLiteral("5")});
    QCOMPARE(recordTexts(*book, 1), QStringList{QStringLiteral("1")});
}

void TestWorkbook::datesAndTimes_data() {
    QTest::addColumn<double>("serial");
    QTest::addColumn<int>("xf");
    QTest::addColumn<bool>("dates1904");
    QTest::addColumn<QString>("expected");
    const int date = 16, dateTime = 17, time = 18;
    // Day 60 is a 29.02.1900 that never existed, but sheets show it. Days before it count from
    // 31.12.1899, so 59 is 28.02.1900; days after it count from 30.12.1899, so 61 is 01.03.1900.
    QTest::newRow("1900-02-28") << 59.0 << date << false << "28.02.1900";
    QTest::newRow("the 1900 leap day the sheet shows") << 60.0 << date << false << "29.02.1900";
    QTest::newRow("1900-03-01") << 61.0 << date << false << "01.03.1900";
    QTest::newRow("2024-02-29") << 45351.0 << date << false << "29.02.2024";
    QTest::newRow("2100-02-28") << 73109.0 << date << false << "28.02.2100";
    QTest::newRow("2100-03-01: 2100 is no leap year") << 73110.0 << date << false << "01.03.2100";
    // The last day that is shown as a date; one more and the cell falls back to its number.
    QTest::newRow("9999-12-31") << 2958465.0 << date << false << "31.12.9999";
    QTest::newRow("after 9999-12-31: the number") << 2958466.0 << date << false << "2958466";
    // The 1904 system starts at 0 and runs 1462 days behind the other one: 73110 - 1462 = 71648 is
    // the same 01.03.2100.
    QTest::newRow("1904 system: its first day") << 0.0 << date << true << "01.01.1904";
    QTest::newRow("1904 system: 2100-03-01") << 71648.0 << date << true << "01.03.2100";
    QTest::newRow("1904 system: 9999-12-31") << 2957003.0 << date << true << "31.12.9999";
    QTest::newRow("1904 system: after 9999-12-31") << 2957004.0 << date << true << "2957004";
    QTest::newRow("date with a time") << 46383.75 << dateTime << false << "27.12.2026 18:00:00";
    // A time of midnight is left out, so a date with time looks like a plain date here.
    QTest::newRow("date with midnight") << 46383.0 << dateTime << false << "27.12.2026";
    QTest::newRow("time of day") << 0.5 << time << false << "12:00:00";
    QTest::newRow("time of a dated value") << 46383.25 << time << false << "06:00:00";
    // Times are rounded to whole seconds: 86399.4 seconds become 23:59:59, and the 0.6 of a second
    // past noon in the next row becomes a full one.
    QTest::newRow("time rounded down") << 46383 + 86399.4 / 86400 << time << false << "23:59:59";
    QTest::newRow("time rounded up") << 0.5 + 0.6 / 86400 << time << false << "12:00:01";
    // A hundred-thousandth of a second before midnight rounds to 86400 seconds, a full day. The
    // date then has to move on to the 28th as well, while a time alone starts again at 00:00:00.
    const double almostMidnight = 46383 + 86399.99999 / 86400;
    QTest::newRow("time rounding to midnight") << almostMidnight << time << false << "00:00:00";
    QTest::newRow("date and time rounding into the next day")
        << almostMidnight << dateTime << false << "28.12.2026";
    QTest::newRow("date rounding into the next day") << almostMidnight << date << false << "28.12.2026";
}

void TestWorkbook::datesAndTimes() {
    QFETCH(double, serial);
    QFETCH(int, xf);
    QFETCH(bool, dates1904);
    QFETCH(QString, expected);
    BiffBuilder b;
    if (dates1904)
        b.use1904Dates();
    b.text(0, 0, QStringLiteral("Tarih"));
    b.number(1, 0, serial, xf);
    const auto book = Workbook::fromBytes(b.file());
    // cellText, for a column that is not a text column, and valueText must give the same text for
    // every date and time.
    QCOMPARE(cellText(book->cell(0, 0), false), expected);
    QCOMPARE(valueText(book->cell(0, 0)), expected);
}

void TestWorkbook::dateFormats_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("biff");
    QTest::addColumn<QString>("expected");
    // The value is noon on a known day, so the text shows which parts were taken from it. The
    // format decides only between date, date with time, time and number; the layout is fixed,
    // which is why "yyyy" alone still gives the whole date.
    const QString date = QStringLiteral("27.12.2026"), dateTime = QStringLiteral("27.12.2026 12:00:00"),
                  time = QStringLiteral("12:00:00"), number = QStringLiteral("46383.5");
    QTest::newRow("day, month, year") << "dd.mm.yyyy" << 8 << date;
    QTest::newRow("BIFF5") << "dd.mm.yyyy" << 5 << date;
    QTest::newRow("locale prefix") << "[$-41F]d mmmm yyyy" << 8 << date;
    QTest::newRow("month name alone") << "mmmm" << 8 << date;
    QTest::newRow("year alone") << "yyyy" << 8 << date;
    QTest::newRow("date and time") << "d.m.yy h:mm" << 8 << dateTime;
    // A day is enough to count as a date, while "mm" next to hours or seconds means minutes:
    // "mm:ss" below is a time, not a month.
    QTest::newRow("day and time, no year") << "dd.mm hh:mm" << 8 << dateTime;
    QTest::newRow("hours and minutes") << "hh:mm" << 8 << time;
    QTest::newRow("minutes and seconds") << "mm:ss" << 8 << time;
    QTest::newRow("elapsed hours") << "[h]:mm:ss" << 8 << time;
    QTest::newRow("12-hour clock") << "h AM/PM" << 5 << time;
    // From here on the codes contain letters such as d, h or s that are no date parts: in quotes,
    // after a backslash, after the _ and * signs, or within brackets as in "[Red]". Each has to
    // stay a number.
    QTest::newRow("letters in quotes") << "0.00 \"days\"" << 8 << number;
    QTest::newRow("escaped letters") << "0\\d\\h" << 8 << number;
    QTest::newRow("padding and fill characters") << "0_d*s" << 8 << number;
    QTest::newRow("currency in brackets") << "#,##0.00 [$TL-41F]" << 8 << number;
    QTest::newRow("colour and condition") << "[Red][<0]0.00;0.00" << 8 << number;
    QTest::newRow("General") << "General" << 8 << number;
}

void TestWorkbook::dateFormats() {
    QFETCH(QString, code);
    QFETCH(int, biff);
    QFETCH(QString, expected);
    BiffBuilder b(biff);
    // The builder returns the index of the new cell format, which is what number() takes as its
    // last argument.
    const int xf = b.numberFormat(code);
    b.text(0, 0, QStringLiteral("Tarih"));
    b.number(1, 0, 46383.5, xf);
    const auto book = Workbook::fromBytes(b.file());
    QCOMPARE(cellText(book->cell(0, 0), false), expected);
}

void TestWorkbook::biff5CodePages_data() {
    QTest::addColumn<int>("codepage");
    QTest::addColumn<QString>("text");
    // BIFF5 stores texts as single bytes, so the same bytes mean different letters under different
    // code pages.
    QTest::newRow("Windows-1254") << 1254 << "Şükrü İlker Işık Çağla";
    QTest::newRow("no code page: Windows-1254") << 0 << "Şükrü İlker Işık Çağla";
    // The bytes of "Ýýþ" would read "İış" in Windows-1254, so this row fails if the file's code
    // page is ignored and the Turkish one is used throughout.
    QTest::newRow("Windows-1252") << 1252 << "Ýýþ Þ Ð";
    QTest::newRow("Windows-1251") << 1251 << "Привет";
    QTest::newRow("Windows-1250") << 1250 << "Łódź";
}

void TestWorkbook::biff5CodePages() {
    QFETCH(int, codepage);
    QFETCH(QString, text);
    BiffBuilder b(5);
    b.setCodepage(codepage);
    b.text(0, 0, QStringLiteral("Ad"));
    b.text(1, 0, text);
    const auto book = Workbook::fromBytes(b.file());
    QCOMPARE(book->biffVersion(), 5);
    QCOMPARE(cellText(book->cell(0, 0), true), text);
}

void TestWorkbook::badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DbErrorCode>("code");
    const QByteArray good = readFixture("students_biff8.xls");
    // Without the fixture the cut files below would be empty and give another code than the one
    // expected, so the data function stops here.
    QVERIFY(!good.isEmpty());

    QTest::newRow("text file") << QByteArray("TC;Ad\n1;Ali\n") << DbErrorCode::NotAWorkbook;
    QTest::newRow("empty file") << QByteArray() << DbErrorCode::NotAWorkbook;
    // The length is passed because the signature contains zero bytes, at which a plain C string
    // would end.
    QTest::newRow("xlsx") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(600, 'x')
                          << DbErrorCode::NotAWorkbook;
    // The compound file signature is still there in both cut files, so they count as damaged
    // workbooks and not as some other kind of file.
    QTest::newRow("truncated file") << good.left(good.size() / 2) << DbErrorCode::Damaged;
    QTest::newRow("header only") << good.left(512) << DbErrorCode::Damaged;

    QByteArray loop = good;
    // Offset 0x30 of the compound file header holds the first sector of the directory; the value
    // written here lies far beyond the end of the file.
    qToLittleEndian<quint32>(0x7FFFFFF0, loop.data() + 0x30);
    QTest::newRow("directory sector out of range") << loop << DbErrorCode::Damaged;

    BiffBuilder protectedBook;
    // Record 0x002F is FILEPASS. Its presence alone marks the workbook as encrypted; the 54 bytes
    // in it carry no real key data.
    protectedBook.globalsRecord(0x002F, QByteArray(54, '\x01'));
    protectedBook.text(0, 0, QStringLiteral("TC"));
    QTest::newRow("password-protected") << protectedBook.file() << DbErrorCode::PasswordProtected;

    BiffBuilder cut;
    cut.text(0, 0, QStringLiteral("TC"));
    cut.number(1, 0, 1);
    const QByteArray stream = cut.stream();
    // An EOF record is four bytes long, so taking off nine reaches into the record in front of it.
    QTest::newRow("stream cut inside a record")
        << singleStreamFile(QStringLiteral("Workbook"), stream.left(stream.size() - 9))
        << DbErrorCode::Damaged;

    BiffBuilder badString;
    // A LABEL record for row 0 and column 0 that announces 0x7FFF characters of 16 bits but has
    // only two bytes left. The literal is split after \x01 because "a" and "b" are hex digits and
    // would be read as part of the escape.
    badString.sheetRecord(0x0204, QByteArray("\0\0\0\0\x0F\0\xFF\x7F\x01"
                                             "ab",
                                             11));
    QTest::newRow("text longer than its record") << badString.file() << DbErrorCode::Damaged;

    BiffBuilder badIndex;
    // A LABELSST cell that asks for shared text number 9, although no text was added to this
    // workbook.
    badIndex.sheetRecord(0x00FD, QByteArray("\0\0\0\0\x0F\0\x09\0\0\0", 10));
    QTest::newRow("shared string that is not there") << badIndex.file() << DbErrorCode::Damaged;

    QByteArray biff4 = QByteArray("\x09\x04\x06\0\0\0\x10\0\0\0\x0A\0\0\0", 14);
    QTest::newRow("BIFF4") << singleStreamFile(QStringLiteral("Book"), biff4) << DbErrorCode::NotAWorkbook;

    BiffBuilder small;
    small.text(0, 0, QStringLiteral("TC"));
    const QByteArray smallFile = small.file();
    // Sector 2 follows itself in the FAT, and the stream's size is raised to 8192. One sector
    // would have satisfied the 4096 bytes; now the reader has to take the second step and comes
    // back to sector 2.
    QTest::newRow("stream chain meets a sector twice")
        << patched(smallFile, {{FatAt + 4 * 2, 2}, {DirectoryAt + EntrySize + 0x78, 8192}})
        << DbErrorCode::Damaged;
    // Entry 1 is the "Workbook" stream. Its right sibling (0x48) becomes entry 2, which gets no
    // siblings of its own and the same start sector 2 (0x74) with a size of 4096 bytes (0x78).
    QByteArray shared = patched(smallFile, {{DirectoryAt + EntrySize + 0x48, 2},
                                            {DirectoryAt + 2 * EntrySize + 0x44, 0xFFFFFFFF},
                                            {DirectoryAt + 2 * EntrySize + 0x48, 0xFFFFFFFF},
                                            {DirectoryAt + 2 * EntrySize + 0x74, 2},
                                            {DirectoryAt + 2 * EntrySize + 0x78, 4096}});
    // The new entry also needs a name and a type to count: "D" takes four bytes with its
    // terminator, two for each 16-bit character, and type 2 is a stream.
    shared[DirectoryAt + 2 * EntrySize] = 'D';
    qToLittleEndian<quint16>(4, shared.data() + DirectoryAt + 2 * EntrySize + 0x40);
    shared[DirectoryAt + 2 * EntrySize + 0x42] = 2;
    QTest::newRow("two streams claim one sector") << shared << DbErrorCode::Damaged;
    QTest::newRow("directory chain looping on itself, 1 MiB")
        << compoundBomb(1 << 20) << DbErrorCode::Damaged;
    QTest::newRow("directory chain looping on itself, 4 MiB")
        << compoundBomb(4 << 20) << DbErrorCode::Damaged;
    QFile seed(QStringLiteral(TEST_DATA_DIR "/../../fuzz/corpus/fuzz_workbook/bomb_1mib.xls"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QTest::newRow("the fuzz seed of that shape") << seed.readAll() << DbErrorCode::Damaged;

    // A BIFF8 globals section with nothing in it: the BOF header and its first four bytes, twelve
    // zero bytes to complete the sixteen, then EOF. The workbook is well formed but lists no
    // sheet.
    QByteArray globalsOnly =
        QByteArray("\x09\x08\x10\0\0\x06\x05\0", 8) + QByteArray(12, '\0') + QByteArray("\x0A\0\0\0", 4);
    QTest::newRow("no worksheet") << singleStreamFile(QStringLiteral("Workbook"), globalsOnly)
                                  << DbErrorCode::TableMissing;
}

void TestWorkbook::badInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(DbErrorCode, code);
    QCOMPARE(openError(bytes), code);
}

void TestWorkbook::missingFile() {
    QTemporaryDir dir;
    try {
        Workbook::open(dir.filePath(QStringLiteral("yok.xls")));
        QFAIL("opened a missing file");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), DbErrorCode::FileMissing);
    }
}

void TestWorkbook::onlyRegularFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO with a workbook behind it") << "fifo";
    QTest::newRow("symlink to /dev/zero") << "zero";
    QTest::newRow("folder") << "folder";
}

// None of these may block or be read: a FIFO would hold the window until something writes to it,
// and /dev/zero never ends.
void TestWorkbook::onlyRegularFiles() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xls"));
    std::thread writer;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Whoever opens the FIFO gets a good workbook, so reading it would open "successfully".
        writer = std::thread([path] {
            // Opening a FIFO for writing waits until someone opens it for reading, which is why
            // this runs on a thread of its own.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            const QByteArray good = readFixture("students_biff8.xls");
            if (fd >= 0 && ::write(fd, good.constData(), size_t(good.size())) >= 0)
                ::close(fd);
        });
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("liste.xls")));
    }
    // Stays in place if the open succeeds, which then fails the comparison at the end.
    DbErrorCode code = DbErrorCode::EngineFailed;
    try {
        Workbook::open(path);
    } catch (const DbError& e) {
        code = e.code();
    }
    if (writer.joinable()) {
        // Releases the writer, which is still waiting for a reader when the FIFO was refused.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    // Compared last because a failing QCOMPARE leaves the function, and destroying a thread that
    // has not been joined ends the program.
    QCOMPARE(code, DbErrorCode::NotAWorkbook);
}

void TestWorkbook::symlinkToAWorkbookOpens() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xls"));
    // A link is judged by what it points to: this one leads to a regular file and opens, while the
    // one to /dev/zero is refused.
    QVERIFY(QFile::link(fixture("students_biff8.xls"), path));
    QCOMPARE(Workbook::open(path)->recordCount(), 5);
}

void TestWorkbook::longTextsKeepTheirOwnText() {
    const auto book = Workbook::open(fixture("long_text.xls"));
    // 32767 letters are far more than one record can hold (8224 bytes in BIFF8), so the text has
    // to be put together from several. The short "Kaya" between two long texts shows that no cell
    // takes over part of its neighbour.
    QCOMPARE(recordTexts(*book, 0),
             QStringList({"Ali", QStringLiteral("Çankaya ").repeated(40), "Kaya", QString(32767, u'ş')}));
    QCOMPARE(recordTexts(*book, 1), QStringList({"Veli", QString(255, u'x'), "Demir", QString(20000, u'y')}));
}

void TestWorkbook::formulasAndMergedCells() {
    const auto book = Workbook::open(fixture("formulas_merged.xls"));
    QCOMPARE(book->columnNames(), QStringList({"Sayi", "Iki", "Birlesik", "Not"}));
    // xlwt stores no result for its formulas; a merged cell holds its value in its first cell.
    QCOMPARE(recordTexts(*book, 0), QStringList({"21", " ", "birleşik", "ilk"}));
    QCOMPARE(recordTexts(*book, 1), QStringList({"5", " ", " ", "ikinci"}));
}

void TestWorkbook::headerOnly() {
    const auto book = Workbook::open(fixture("header_only.xls"));
    QCOMPARE(book->columnNames(), QStringList({"TC", "Ad"}));
    QCOMPARE(book->recordCount(), 0);

    // A worksheet without cells is valid and simply has no columns, unlike a workbook without a
    // worksheet, which gives TableMissing.
    const auto empty = Workbook::fromBytes(BiffBuilder().file());
    QCOMPARE(empty->columnCount(), 0);
    QCOMPARE(empty->recordCount(), 0);
}

void TestWorkbook::widestAndLongestSheets() {
    BiffBuilder wide;
    // 256 columns and 65536 rows are the limits of the BIFF8 format, so these sheets use the
    // highest indexes a cell can have.
    for (int c = 0; c < 256; ++c)
        wide.text(0, c, QStringLiteral("S%1").arg(c));
    wide.number(1, 255, 7);
    auto book = Workbook::fromBytes(wide.file());
    QCOMPARE(book->columnCount(), 256);
    QCOMPARE(book->columnName(255), QStringLiteral("S255"));
    QCOMPARE(cellText(book->cell(0, 255), false), QStringLiteral("7"));
    QVERIFY(book->cell(0, 0).isEmpty());

    BiffBuilder tall;
    tall.text(0, 0, QStringLiteral("Numara"));
    // Each number equals its sheet row, so record 65534 has to show 65535; being off by one row
    // would be seen at once.
    for (int r = 1; r < 65536; ++r)
        tall.number(r, 0, r);
    book = Workbook::fromBytes(tall.file());
    QCOMPARE(book->recordCount(), 65535);
    QCOMPARE(cellText(book->cell(65534, 0), false), QStringLiteral("65535"));

    BiffBuilder corner;
    corner.text(0, 0, QStringLiteral("TC"));
    // A single cell in the last corner sets the size of the whole sheet. The records before it are
    // counted too, but are empty.
    corner.number(65535, 255, 1);
    book = Workbook::fromBytes(corner.file());
    QCOMPARE(book->recordCount(), 65535);
    QCOMPARE(book->columnCount(), 256);
    QVERIFY(book->recordIsEmpty(0));
    QVERIFY(!book->recordIsEmpty(65534));
}

void TestWorkbook::columnNamesAndTypes() {
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Numara"));
    b.number(0, 1, 2026);
    // Column 2 gets no name in row 0 and is called "F3" after its position counted from 1, while
    // the number in column 1 is turned into the name "2026".
    b.text(0, 3, QStringLiteral("Ad"));
    b.number(1, 0, 5);
    // One text among the numbers makes column 0 a text column. The name in row 0 does not count,
    // or column 0 would be one in any case.
    b.text(2, 0, QStringLiteral("5a"));
    b.number(1, 1, 1);
    b.number(1, 2, 1);
    const auto book = Workbook::fromBytes(b.file());
    QCOMPARE(book->columnNames(), QStringList({"Numara", "2026", "F3", "Ad"}));
    QVERIFY(book->isTextColumn(0));
    QVERIFY(!book->isTextColumn(1));
    QCOMPARE(book->columnPosition(QStringLiteral("numara")), 0);
    QCOMPARE(book->columnPosition(QStringLiteral("AD")), 3);
    QCOMPARE(book->columnPosition(QStringLiteral("Soyad")), -1);
}

void TestWorkbook::opensOnlyTheFirstWorksheet() {
    // The fixtures hold a second sheet "Diğer" whose single column would otherwise show.
    const auto book = Workbook::open(fixture("students_ministream.xls"));
    QCOMPARE(book->columnPosition(QStringLiteral("Başka")), -1);
}

// One cell read into row after row, as the import reads, holds each time what cell() gives:
// texts longer and shorter than the one before, cells of other kinds between them, and a text
// kept from an earlier read, which stays as it was.
void TestWorkbook::readCellGivesWhatCellGives() {
    const QString first = QStringLiteral("Şükrü Öztürk");
    BiffBuilder b;
    for (int c = 0; c < 3; ++c)
        b.text(0, c, QStringLiteral("S%1").arg(c));
    b.text(1, 0, first);
    b.text(1, 1, QStringLiteral("Ali"));
    b.text(1, 2, QStringLiteral("uzun bir metin, öncekinden uzun"));
    b.text(2, 0, QStringLiteral("x"));
    b.number(2, 1, 46383.5, 17);
    b.number(2, 2, 2.5);
    b.text(3, 0, QString());
    b.text(3, 1, QStringLiteral("Veli"));
    const auto book = Workbook::fromBytes(b.file());
    // The same cell object goes through the whole sheet, so whatever a read fails to reset shows
    // up in a later cell, such as the text "x" in the date to its right.
    WorkbookCell into;
    QString kept;
    for (int r = 0; r < book->recordCount(); ++r) {
        for (int c = 0; c < book->columnCount(); ++c) {
            book->readCell(r, c, into);
            const WorkbookCell cell = book->cell(r, c);
            QCOMPARE(into.type, cell.type);
            QCOMPARE(into.number, cell.number);
            QCOMPARE(into.text, cell.text);
            // QString treats null and empty as equal, so the comparison above would miss a
            // difference between them.
            QCOMPARE(into.text.isNull(), cell.text.isNull());
            QCOMPARE(std::tie(into.date.year, into.date.month, into.date.day, into.date.hour,
                              into.date.minute, into.date.second),
                     std::tie(cell.date.year, cell.date.month, cell.date.day, cell.date.hour,
                              cell.date.minute, cell.date.second));
            // The copy shares its characters with the cell until one of them changes. If a later
            // read wrote into that buffer without detaching, the kept text would change as well,
            // so it is compared after every cell.
            if (r == 0 && c == 0)
                kept = into.text;
            QCOMPARE(kept, first);
        }
    }
    // There are three records and three columns, so index 3 is the first one out of range in both
    // directions, and each direction has its own error code.
    QCOMPARE(failureOf([&] { book->readCell(3, 0, into); }), DbErrorCode::NoCurrentRow);
    QCOMPARE(failureOf([&] { book->readCell(0, 3, into); }), DbErrorCode::FieldMissing);
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
