/*
 * Checks what Step 1 passes on when the user goes forward: the chosen field names, the number of
 * text fields and the form type code, written to the shared run state. A small window registered
 * under the Step 2 name copies the names it finds when activated, which shows that the state was
 * ready by then. Tests open Step 1 with a code and a layout path, choose fields by name, press
 * Command5 and compare the state with that copy. The run state outlives the windows, so init
 * resets what a test could inherit.
 */
#include "RunState.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace brelunda;

namespace {

// Stands in for the Step 2 window: records how it was shown and what it found handed over.
class Step2Window : public WindowObject {
public:
    Step2Window() : WindowObject(WindowNames::Step2) {}
    // Tells a first opening from a mere return to an open window.
    int loads = 0;
    int activations = 0;
    // Column 0 of the field table as it stood at the latest activation.
    QStringList names;

protected:
    FormWidget* createForm(QWidget* owner) override {
        return new FormWidget(QStringLiteral("Adım 2"), 3000, 2000, Qt::gray, owner);
    }
    void Form_Load() override { ++loads; }
    void Form_Activate() override {
        ++activations;
        // Activation can happen more than once; without this the names would pile up.
        names.clear();
        for (int row = 1; row < FieldTableRows; ++row)
            names << runState().FieldTable[row][0].toText();
    }
};

// Field names by row; an empty text leaves the row's list without a choice.
using Names = QStringList;

// Field kinds are counted from 1: kind(1) is the first list entry. k must lie within the list.
QString kind(int k) {
    return FieldKindList().at(k - 1);
}

// Rows 1..40 of the name column: `names` first, the rest empty.
QStringList column(const QStringList& names) {
    // A list that already has 40 names or more is returned unchanged.
    QStringList out = names;
    while (out.size() < 40)
        out << QString();
    return out;
}

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handOver_data();
    void handOver();
    void kindNumbersOfARunAreCleared();
    void emptyCodeOrPathOpensNothing_data();
    void emptyCodeOrPathOpensNothing();
    void opensStepTwoBesideStepOne();
    void handsOverTheEditorUnsaved();

private:
    frmPencere* open();
    void choose(frmPencere* w, const Names& textRows, const Names& codingRows);
    Step2Window* step2() { return WindowHost::instance().objectAs<Step2Window>(WindowNames::Step2); }
    QTemporaryDir m_dir;
    QString m_fmt;
};

void TestHandOver::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fmt = m_dir.filePath(QStringLiteral("form.fmt"));
    QFile f(m_fmt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One window is enough here, as these tests look at the hand-over and not at the preview.
    f.write("1=0=0=D=\r\n01=01=01=01=0=D=A=\r\n");
}

void TestHandOver::init() {
    WindowHost& host = WindowHost::instance();
    host.registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
    host.registerWindow(WindowNames::Step2, [] { return std::make_unique<Step2Window>(); });
    RunState& state = runState();
    // The field table needs no reset here, because going forward rewrites its name column in each
    // row from 1 on.
    state.TextFieldCount = 0;
    state.CurrentFormTypeCode.clear();
}

void TestHandOver::cleanup() {
    WindowHost::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmPencere* TestHandOver::open() {
    WindowHost::instance().show(WindowNames::Step1);
    frmPencere* w = WindowHost::instance().objectAs<frmPencere>(WindowNames::Step1);
    // Code and path must both be filled or Command5 opens nothing; emptyCodeOrPathOpensNothing
    // overwrites them. Text2 is closed to the user but can be set from code.
    w->Text2()->setText(QStringLiteral("007"));
    w->Text3()->setText(m_fmt);
    return w;
}

// An empty name is not in the list, so findText gives -1 and the row is left without a choice; a
// misspelt name does the same silently. Rows beyond the given names keep what they had.
void TestHandOver::choose(frmPencere* w, const Names& textRows, const Names& codingRows) {
    for (int i = 0; i < textRows.size(); ++i)
        w->Combo1(i)->setCurrentIndex(w->Combo1(i)->findText(textRows[i]));
    for (int r = 0; r < codingRows.size(); ++r) {
        // Coding lists follow the text lists in the same control array.
        QComboBox* list = w->Combo1(frmPencere::TextRows + r);
        list->setCurrentIndex(list->findText(codingRows[r]));
    }
}

void TestHandOver::handOver_data() {
    QTest::addColumn<Names>("textRows");
    QTest::addColumn<Names>("codingRows");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("textFieldCount");

    // Soyad comes after the gap and is dropped. The count is 2, and the coding fields follow
    // directly in row 3.
    QTest::newRow("a text row without a field ends the text rows")
        << Names{"TC", "Ad", "", "Soyad"} << Names{"Okul"} << column({"TC", "Ad", "Okul"}) << 2;
    // The repeated TC still uses up row 3 and counts, so the count is 3 and Salon goes to row 4.
    QTest::newRow("a repeated text row keeps its row empty")
        << Names{"TC", "Ad", "TC"} << Names{"Salon"} << column({"TC", "Ad", "", "Salon"}) << 3;
    // Coding rows behave differently: a name already used takes no row, so Sira and Okul move up
    // to rows 3 and 4.
    QTest::newRow("a coding row equal to a text row is left out")
        << Names{"TC", "Ad"} << Names{"Ad", "Sira", "TC", "Okul"} << column({"TC", "Ad", "Sira", "Okul"})
        << 2;
    QTest::newRow("repeated coding rows")
        << Names{"Numara"} << Names{"Kate1", "Kate1", "Kate2"} << column({"Numara", "Kate1", "Kate2"}) << 1;
    QTest::newRow("a coding row without a field ends the coding rows")
        << Names{"TC"} << Names{"Kate1", "", "Kate2"} << column({"TC", "Kate1"}) << 1;
    QTest::newRow("no text row") << Names{} << Names{"Okul", "Salon"} << column({"Okul", "Salon"}) << 0;
    QTest::newRow("nothing chosen") << Names{} << Names{} << column({}) << 0;

    Names text;
    Names coding;
    // Kinds 1 to 20 and 21 to 38 do not overlap, so nothing is dropped: 38 rows are filled and the
    // last two stay empty.
    for (int k = 1; k <= 20; ++k)
        text << kind(k);
    for (int k = 21; k <= 38; ++k)
        coding << kind(k);
    QTest::newRow("20 text rows and 18 coding rows") << text << coding << column(text + coding) << 20;
}

void TestHandOver::handOver() {
    QFETCH(Names, textRows);
    QFETCH(Names, codingRows);
    QFETCH(QStringList, expected);
    QFETCH(int, textFieldCount);
    frmPencere* w = open();
    choose(w, textRows, codingRows);
    w->Command5_Click();

    RunState& state = runState();
    QStringList names;
    for (int row = 1; row < FieldTableRows; ++row) {
        // Rows without a field must hold an empty text, not some other kind of cell.
        QVERIFY(state.FieldTable[row][0].isText());
        names << state.FieldTable[row][0].toText();
    }
    QCOMPARE(names, expected);
    QCOMPARE(int(state.TextFieldCount), textFieldCount);
    QCOMPARE(state.CurrentFormTypeCode, QStringLiteral("007"));
    QCOMPARE(step2()->names, expected);
}

void TestHandOver::kindNumbersOfARunAreCleared() {
    RunState& state = runState();
    // Gives each cell its own number, for example 32 in row 3, column 2, so a stray write shows up
    // in the checks below.
    for (int row = 1; row < FieldTableRows; ++row)
        for (int c = 0; c < FieldTableColumns; ++c)
            state.FieldTable[row][c] = Cell(row * 10 + c);
    frmPencere* w = open();
    choose(w, {"Ad"}, {"Soyad"});
    w->Command5_Click();
    QCOMPARE(state.FieldTable[1][0], Cell(QStringLiteral("Ad")));
    QCOMPARE(state.FieldTable[2][0], Cell(QStringLiteral("Soyad")));
    for (int row = 3; row < FieldTableRows; ++row)
        QCOMPARE(state.FieldTable[row][0], Cell(QString()));
    // Only the name column belongs to the hand-over; the other columns must keep their numbers.
    for (int row = 1; row < FieldTableRows; ++row)
        for (int c = 1; c < FieldTableColumns; ++c)
            QCOMPARE(state.FieldTable[row][c], Cell(row * 10 + c));
}

void TestHandOver::emptyCodeOrPathOpensNothing_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("path");
    QTest::newRow("no code") << ""
                             << "x.fmt";
    QTest::newRow("no layout file") << "004"
                                    << "";
}

void TestHandOver::emptyCodeOrPathOpensNothing() {
    QFETCH(QString, code);
    QFETCH(QString, path);
    RunState& state = runState();
    // Values that differ from what the hand-over would write, so a change can be seen.
    state.TextFieldCount = 5;
    state.CurrentFormTypeCode = QStringLiteral("003");
    state.FieldTable[1][0] = Cell(QStringLiteral("TC"));
    frmPencere* w = open();
    choose(w, {"Ad"}, {});
    w->Text2()->setText(code);
    w->Text3()->setText(path);
    w->button(QStringLiteral("Command5"))->click();
    // The old name is cleared even though the step stops, and the chosen Ad is not written; the
    // count and code stay untouched.
    QCOMPARE(state.FieldTable[1][0], Cell(QString()));
    QCOMPARE(int(state.TextFieldCount), 5);
    QCOMPARE(state.CurrentFormTypeCode, QStringLiteral("003"));
    QCOMPARE(step2()->loads, 0);
    QVERIFY(!step2()->isLoaded());
}

void TestHandOver::opensStepTwoBesideStepOne() {
    frmPencere* w = open();
    choose(w, {"TC"}, {});
    // Goes forward by the Return key instead of the button.
    QTest::keyClick(w->Combo2(), Qt::Key_Return);
    Step2Window* next = step2();
    QVERIFY(next->isLoaded());
    QVERIFY(next->form()->isVisible());
    QVERIFY(!next->form()->isModal());
    QVERIFY(w->form()->isVisible());
    QCOMPARE(next->loads, 1);

    // Again while Step 2 is open: new names in the state, the window is only brought forward.
    choose(w, {"Ad"}, {});
    w->Text2()->setText(QStringLiteral("008"));
    w->button(QStringLiteral("Command5"))->click();
    // Step 2 is not loaded a second time, yet the state holds the new name and code.
    QCOMPARE(next->loads, 1);
    QCOMPARE(runState().FieldTable[1][0], Cell(QStringLiteral("Ad")));
    QCOMPARE(runState().CurrentFormTypeCode, QStringLiteral("008"));
}

void TestHandOver::handsOverTheEditorUnsaved() {
    frmPencere* w = open();
    choose(w, {"TC", "Ad"}, {"Okul"});
    w->Command5_Click();
    QCOMPARE(int(runState().TextFieldCount), 2);
    // Without its second field the text part ends after TC. Okul moves from row 3 up to row 2, and
    // row 3 must be emptied so that no old name remains.
    w->Combo1(1)->setCurrentIndex(-1);
    w->Command5_Click();
    QCOMPARE(int(runState().TextFieldCount), 1);
    QCOMPARE(runState().FieldTable[2][0], Cell(QStringLiteral("Okul")));
    QCOMPARE(runState().FieldTable[3][0], Cell(QString()));
}

// Supplies this test's own main with a QApplication, so it runs as a separate program with its own
// run state.
QTEST_MAIN(TestHandOver)
#include "test_handover.moc"
