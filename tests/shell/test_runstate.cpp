/*
 * Tests the program's run state: its 16-bit fields, the Cell values that can be empty, a number or
 * text, and the list that numbers the field kinds. Tests that assign values use a RunState of
 * their own, which leaves the shared one from runState() untouched for startsEmpty().
 */
#include "Attempt.h"
#include "RunState.h"

#include <QtTest>

using namespace brelunda;
// Test columns are stored in QVariant, which needs the type declared at global scope.
Q_DECLARE_METATYPE(brelunda::Cell)

class TestRunState : public QObject {
    Q_OBJECT
private slots:
    void int16AssignmentThatDoesNotFitKeepsOldValue();
    void cellComparison_data();
    void cellComparison();
    void cellConversions();
    void fieldKindList();
    void startsEmpty();
};

void TestRunState::int16AssignmentThatDoesNotFitKeepsOldValue() {
    RunState state;
    state.PictureWidth = 1418.0;
    // The product is about 32772.6, above the 16-bit maximum of 32767, so the assignment throws
    // and attempt() gives false. The conversion has to fail before the field is written.
    QVERIFY(!attempt([&] { state.PictureWidth = 57.80 * 567; }));
    QCOMPARE(state.PictureWidth.value(), qint16(1418));
    state.PictureWidth = 2.5 * 567; // 1417.5 rounds to the even neighbour
    QCOMPARE(state.PictureWidth.value(), qint16(1418));
}

void TestRunState::cellComparison_data() {
    QTest::addColumn<Cell>("a");
    QTest::addColumn<Cell>("b");
    QTest::addColumn<bool>("equal");
    // An empty cell equals 0 and also empty text, in either order, but a number does not equal its
    // own text, and texts compare with letter case.
    QTest::newRow("empty = 0") << Cell() << Cell(0) << true;
    QTest::newRow("empty = empty text") << Cell() << Cell(QString()) << true;
    QTest::newRow("0 = empty") << Cell(0) << Cell() << true;
    QTest::newRow("empty != 1") << Cell() << Cell(1) << false;
    QTest::newRow("empty != text") << Cell() << Cell("a") << false;
    QTest::newRow("numbers") << Cell(2.5) << Cell(2.5) << true;
    QTest::newRow("number != its text") << Cell(1) << Cell("1") << false;
    QTest::newRow("texts exact") << Cell("Ad") << Cell("ad") << false;
    QTest::newRow("texts equal") << Cell("Ad") << Cell("Ad") << true;
}

void TestRunState::cellComparison() {
    QFETCH(Cell, a);
    QFETCH(Cell, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
}

void TestRunState::cellConversions() {
    QCOMPARE(Cell().toNumber(), 0.0);
    QCOMPARE(Cell(" 12 ").toNumber(), 12.0);
    // Text that is no number is an error here, unlike in leadingNumber, which gives 0 for it.
    QVERIFY_THROWS_EXCEPTION(RunStateError, Cell("abc").toNumber());
    QCOMPARE(Cell(850.5).toText(), QStringLiteral("850.5"));
    // Beyond 32 bits and beyond six digits: the text must keep all the digits and use no exponent.
    QCOMPARE(Cell(12345678901.0).toText(), QStringLiteral("12345678901"));
    QCOMPARE(Cell().toText(), QString());
}

void TestRunState::fieldKindList() {
    const QStringList& list = FieldKindList();
    QCOMPARE(list.size(), 40);
    // Numbers start at 1, which leaves 0 free to mean an unknown name. Names must match exactly:
    // "Kapama 1" gives 34, while "Kapama1" without the blank gives 0.
    QCOMPARE(fieldKindOf(QStringLiteral("TC")), 1);
    QCOMPARE(fieldKindOf(QStringLiteral("Ad")), 3);
    QCOMPARE(fieldKindOf(QStringLiteral("Okul")), 10);
    QCOMPARE(fieldKindOf(QStringLiteral("Ders1k")), 19);
    QCOMPARE(fieldKindOf(QStringLiteral("eposta")), 24);
    QCOMPARE(fieldKindOf(QStringLiteral("rezerve9")), 33);
    QCOMPARE(fieldKindOf(QStringLiteral("Kapama 1")), 34);
    QCOMPARE(fieldKindOf(QStringLiteral("Barkod")), 40);
    QCOMPARE(fieldKindOf(QStringLiteral("Kapama1")), 0);
    QCOMPARE(fieldKindOf(QStringLiteral("Kate5")), 0);
}

void TestRunState::startsEmpty() {
    const RunState& s = runState();
    QVERIFY(s.FieldTable[40][4].isEmpty());
    QCOMPARE(s.TextFieldCount.value(), qint16(0));
    QVERIFY(s.WindowType[500].isEmpty());
    // This holds for an empty cell as well as for a stored 0, because the two compare equal.
    QVERIFY(s.PrinterOrientation == Cell(0));
}

QTEST_APPLESS_MAIN(TestRunState)
#include "test_runstate.moc"
