/*
 * Pins down how typed text becomes a number and how a number becomes a 16-bit integer.
 * ParseDecimalComma reads text with a decimal comma, leadingNumber reads the longest number at the
 * start of a text with a decimal point, and toInt16 rounds and checks the range. Most tests are
 * tables of input and expected result; one feeds random text to both parsers.
 */
#include "Numbers.h"
#include "RunStateError.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

using namespace brelunda;

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void parseDecimalComma_data();
    void parseDecimalComma();
    void parseDecimalCommaKeepsCallerText();
    void leadingNumber_data();
    void leadingNumber();
    void leadingNumberIgnoresLocale();
    void randomTextNeverFails();
    void toInt16_data();
    void toInt16();
};

void TestNumbers::parseDecimalComma_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma decimal") << "2,5" << 2.5;
    // Points are dropped and the comma becomes the decimal point: "1.234,5" is read as 1234.5. By
    // the same rule "2.5" gives 25.
    QTest::newRow("thousands point") << "1.234,5" << 1234.5;
    QTest::newRow("point is thousands") << "2.5" << 25.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("blanks around comma") << "3 , 5" << 3.5;
    QTest::newRow("negative") << "-1,25" << -1.25;
    QTest::newRow("second comma stops") << "1,2,3" << 1.2;
    // The semicolon turns into a point as well, so "1;2,5" reads as "1.2.5" and ends at the second
    // point with 1.2.
    QTest::newRow("first semicolon becomes point") << "1;2,5" << 1.2;
    QTest::newRow("whole number") << "3" << 3.0;
    QTest::newRow("trailing letters") << "12cm" << 12.0;
}

void TestNumbers::parseDecimalComma() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ParseDecimalComma(text), expected);
}

void TestNumbers::parseDecimalCommaKeepsCallerText() {
    // Parsing treats points and commas specially, but that must leave no trace in the caller's
    // string.
    const QString text = QStringLiteral("1.234,5");
    ParseDecimalComma(text);
    QCOMPARE(text, QStringLiteral("1.234,5"));
}

void TestNumbers::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "42" << 42.0;
    // Spaces, tabs and line feeds are skipped even between digits, whereas a carriage return ends
    // the number, as the next two rows show.
    QTest::newRow("blanks anywhere") << " 1 2\t3\n" << 123.0;
    QTest::newRow("carriage return is no blank") << "1\r2" << 1.0;
    QTest::newRow("carriage return before the number") << "\r5" << 0.0;
    QTest::newRow("decimal") << "2.75x" << 2.75;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("comma stops") << "2,5" << 2.0;
    QTest::newRow("sign") << "-7" << -7.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("exponent E") << "1.5E3" << 1500.0;
    // The letter d marks an exponent just as e does: 2 times 10 squared is 200.
    QTest::newRow("exponent d lower") << "2d2" << 200.0;
    QTest::newRow("exponent negative") << "5e-1" << 0.5;
    QTest::newRow("dangling exponent") << "5e" << 5.0;
    QTest::newRow("hex") << "&HFF" << 255.0;
    // Hexadecimal digits: 1 * 16 + 10 = 26.
    QTest::newRow("hex lower") << "&h1a" << 26.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    // 8 is no octal digit, so reading ends after the 1.
    QTest::newRow("octal stops at 8") << "&O18" << 1.0;
    QTest::newRow("nothing") << "abc" << 0.0;
    QTest::newRow("only sign") << "-" << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    // Too large for a double, yet the result is 0 and not infinity; randomTextNeverFails relies on
    // this.
    QTest::newRow("overflow gives 0") << "1e999" << 0.0;
}

void TestNumbers::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    // The qualifier is needed because the test method of the same name hides the function inside
    // this class.
    QCOMPARE(brelunda::leadingNumber(text), expected);
}

void TestNumbers::leadingNumberIgnoresLocale() {
    // Turkish writes a decimal comma, so a parser that followed the locale would stop at the point
    // and give 2.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    setlocale(LC_ALL, "tr_TR.UTF-8");
    QCOMPARE(brelunda::leadingNumber(u"2.5"), 2.5);
    setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

void TestNumbers::randomTextNeverFails() {
    // A fixed seed makes a failing text come up again on the next run.
    QRandomGenerator rng(20261227);
    const QString alphabet = QStringLiteral("0123456789.,;+-eEdDhHoO& \t\nxİış");
    for (int i = 0; i < 20000; ++i) {
        QString s;
        // The upper bound is exclusive: lengths run from 0 to 39, so empty text is tried too.
        const int len = rng.bounded(0, 40);
        for (int j = 0; j < len; ++j)
            s.append(alphabet[rng.bounded(alphabet.size())]);
        QVERIFY2(std::isfinite(brelunda::leadingNumber(s)), qPrintable(s));
        QVERIFY2(std::isfinite(ParseDecimalComma(s)), qPrintable(s));
    }
}

void TestNumbers::toInt16_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("fits");
    // A half goes to the even neighbour: 1417.5 gives 1418 and 850.5 gives 850.
    QTest::newRow("half to even down") << 1417.5 << 1418 << true;
    QTest::newRow("half to even up") << 850.5 << 850 << true;
    QTest::newRow("max") << 32767.0 << 32767 << true;
    QTest::newRow("min") << -32768.0 << -32768 << true;
    // Rounding comes before the range check matters: 32767.6 rounds to 32768, one above the
    // largest value.
    QTest::newRow("over") << 32767.6 << 0 << false;
    // The product is about 32772.6, beyond 32767.
    QTest::newRow("57.80 cm") << 57.80 * 567 << 0 << false;
    QTest::newRow("under") << -32769.0 << 0 << false;
}

void TestNumbers::toInt16() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(bool, fits);
    if (fits)
        QCOMPARE(int(brelunda::toInt16(value)), expected);
    else
        QVERIFY_THROWS_EXCEPTION(RunStateError, brelunda::toInt16(value));
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
