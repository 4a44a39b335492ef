/*
 * Checks barcodeText(), which wraps data as Code 128 text in code set B: start character, data,
 * check character, stop character. Data with a character outside that set must give no text at
 * all.
 */
#include "BarcodeText.h"

#include <QtTest>

using namespace brelunda;

class TestBarcodeText : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void noTextOutsideCodeSetB_data();
    void noTextOutsideCodeSetB();
};

void TestBarcodeText::text_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    // 104 + 65 + 2 x 66 + 3 x 67 = 502, and 502 mod 103 = 90, written as character 90 + 32 = 122,
    // "z".
    QTest::newRow("abc: check z") << "abc" << QStringLiteral("ÌabczÎ");
    // 104 + 17 + 2 x 16 + 3 x 16 = 201 mod 103 = 98. From 95 on the character is v + 100, here
    // 198, "Æ".
    QTest::newRow("100: check from 95 on") << "100" << QStringLiteral("Ì100ÆÎ");
    QTest::newRow("empty: check !") << "" << QStringLiteral("Ì!Î");
    // The blank is value 0 at position 1; "a" (65) at 2: 104 + 130 = 234, 234 mod 103 = 28 -> "<".
    QTest::newRow("leading blank counts") << " a" << QStringLiteral("Ì a<Î");
    // "~" is value 94, the last written as v + 32: 104 + 94 = 198 mod 103 = 95 -> "Ã".
    QTest::newRow("highest value") << "~" << QStringLiteral("Ì~ÃÎ");
    // 104 + 0 + 2 x 51 = 206 = 2 x 103: check value 0, the blank.
    QTest::newRow("check value 0") << QStringLiteral(" S") << QStringLiteral("Ì S Î");
}

void TestBarcodeText::text() {
    QFETCH(QString, data);
    QFETCH(QString, expected);
    const auto text = barcodeText(data);
    QVERIFY(text.has_value());
    QCOMPARE(*text, expected);
    // The three extra characters are start, check and stop.
    QCOMPARE(text->size(), data.size() + 3);
}

void TestBarcodeText::noTextOutsideCodeSetB_data() {
    QTest::addColumn<QString>("data");
    QTest::newRow("Turkish letter") << QStringLiteral("Ayşe");
    QTest::newRow("dotted capital I") << QStringLiteral("İ");
    QTest::newRow("control character") << QStringLiteral("a\tb");
    // DEL (127) comes right after "~" (126), so this row fixes the upper bound.
    QTest::newRow("DEL") << QStringLiteral("\x7F");
}

void TestBarcodeText::noTextOutsideCodeSetB() {
    QFETCH(QString, data);
    QVERIFY(!barcodeText(data).has_value());
}

QTEST_GUILESS_MAIN(TestBarcodeText)
#include "test_barcode_text.moc"
