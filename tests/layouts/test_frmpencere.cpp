/*
 * Drives the Step 1 window through the window host and checks its controls, panels, layout
 * preview, dialogs and database upgrade. Before each test a scripted dialog service and a window
 * factory are installed; afterwards the host is reset, so tests share no window. Tests that need a
 * preview put the path of a fixture file, written once, into Text3, which makes the window read it
 * at once. Clicks and hovers then aim at points computed from the fixture's grid. Some steps call
 * the window's handlers directly, others send real key and mouse events to the controls.
 */
#include "Database.h"
#include "Dialogs.h"
#include "GridPreviewWidget.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "TableLayouts.h"
#include "Twips.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace brelunda;

namespace {

// The next control in tab order that takes focus by Tab; an editable list's own text box is part
// of the list.
QWidget* nextTab(QWidget* w) {
    // The focus chain is a ring, so the walk ends at w itself at the latest if w takes Tab focus.
    // Only the focus policy counts here: disabled controls and those on a hidden panel are
    // returned too, which the tab order test relies on.
    QWidget* next = w->nextInFocusChain();
    while (w->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

QRect twipRect(int left, int top, int width, int height) {
    return Twips::toPixels(left, top, width, height);
}

// Window k (1..10) sits alone on grid row 2k, columns 3 to 5.
QPoint centreOfWindow(int k) {
    // Grid cells are 105 twips apart, starting 120 from the left and 180 from the top; 45 more
    // leads into the cell. Window 7 is on row 14, so y is 105 * 13 + 180 + 45 = 1590 twips, and x
    // is 375 for each window. The sum is converted once, so rounding does not add up over the
    // rows.
    return QPoint(Twips::toPixels(105 * 2 + 120 + 45), Twips::toPixels(105 * (2 * k - 1) + 180 + 45));
}

} // namespace

class TestFrmPencere : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, while init and cleanup run around each test and around each data
    // row of a test.
    void initTestCase();
    void init();
    void cleanup();

    void windowAndControls_data();
    void windowAndControls();
    void fieldListsStartEmpty();
    void tabOrderFollowsTheTables();
    void panelSwitch();
    void photoFrameSwitch();
    void helpPictureKeepsTheDrawing();
    void enterAndEscape();
    void spaceClearsAFieldList();
    void clearCodingRow();
    void clickingWindowsFillsCodingRows();
    void hoverShowsTheWindowNumber();
    void choosingTheCurrentRow_data();
    void choosingTheCurrentRow();
    void emptyPathLeavesNothingToPick();
    void chooseLayoutFile();
    void chooseMissingLayoutFile();
    void photoFolder();
    void opensWithoutDatabase();
    void loadUpgradesTheDatabase();
    void reopenStartsOver();

private:
    frmPencere* open();
    void readFixture(frmPencere* w);
    // Borrowed pointer: the dialog service owns the object, and init sets a new one before each
    // test.
    ScriptedDialogs* m_dialogs = nullptr;
    // Holds the fixture and is deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
    QString m_fmt;
};

// Writes the layout file with ten windows that readFixture and the preview tests expect. The
// positions must stay in step with centreOfWindow.
void TestFrmPencere::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fmt = m_dir.filePath(QStringLiteral("on.fmt"));
    // The file is closed when f leaves scope, so its text is on disk before a test reads it.
    QFile f(m_fmt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("3=0=0=D=\r\n");
    // Both %1 marks take the same two-digit number: k = 7 writes 14=14=03=05=0=D=ABC=, a window on
    // row 14 alone, columns 3 to 5.
    for (int k = 1; k <= 10; ++k)
        f.write(QStringLiteral("%1=%1=03=05=0=D=ABC=\r\n").arg(2 * k, 2, 10, QChar(u'0')).toLatin1());
}

void TestFrmPencere::init() {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The pointer has to be taken before the move, which leaves the local unique_ptr empty.
    m_dialogs = dialogs.get();
    setDialogService(std::move(dialogs));
    WindowHost::instance().registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
}

// Controls released with deleteLater would otherwise wait for an event loop that does not run
// between tests, so their deletion is forced here before the next init.
void TestFrmPencere::cleanup() {
    WindowHost::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows the window through the host and returns the host's object for that name. The host keeps
// ownership; reopenStartsOver relies on getting the same object after a close.
frmPencere* TestFrmPencere::open() {
    WindowHost::instance().show(WindowNames::Step1);
    return WindowHost::instance().objectAs<frmPencere>(WindowNames::Step1);
}

// Setting the text is enough to load the file, with no button press. A failed compare returns only
// from this helper: the test is marked as failed, but its remaining steps still run.
void TestFrmPencere::readFixture(frmPencere* w) {
    w->Text3()->setText(m_fmt);
    QCOMPARE(int(w->fmtFile().WindowCount), 10);
}

// One row per control. An empty container means the form itself, positions are in twips relative
// to the container, and "shown" is the control's own state: Combo1(20) counts as shown although
// its panel Frame1(1) starts hidden.
void TestFrmPencere::windowAndControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("Combo2") << "Combo2"
                            << ""
                            << "" << twipRect(1800, 120, 3015, 315) << true << true;
    QTest::newRow("Text2") << "Text2"
                           << ""
                           << "" << twipRect(4920, 120, 975, 285) << true << false;
    QTest::newRow("Command1") << "Command1"
                              << ""
                              << "Kaydet" << twipRect(6240, 120, 1695, 375) << true << true;
    QTest::newRow("Command9") << "Command9"
                              << ""
                              << "Yardım" << twipRect(8280, 120, 1695, 375) << true << true;
    QTest::newRow("Frame1(0)") << "Frame1(0)"
                               << ""
                               << "Metin" << twipRect(120, 840, 5295, 7935) << true << true;
    QTest::newRow("Frame1(1)") << "Frame1(1)"
                               << ""
                               << "Kodlamalar" << twipRect(6000, 2640, 5295, 7935) << false << true;
    QTest::newRow("Frame3") << "Frame3"
                            << ""
                            << "Resim" << twipRect(8520, 600, 5295, 7935) << false << true;
    // Last of the 20 text rows: row i holds Text1(2i) and Text1(2i + 1), so row 19 ends with
    // Text1(39). Rows are 360 twips apart, which puts this one at 600 + 360 * 19 = 7440.
    QTest::newRow("Text1(39)") << "Text1(39)"
                               << "Frame1(0)"
                               << "" << twipRect(3000, 600 + 360 * 19, 855, 285) << true << true;
    QTest::newRow("Text4(19)") << "Text4(19)"
                               << "Frame1(0)"
                               << "" << twipRect(4080, 600 + 360 * 19, 495, 285) << true << true;
    QTest::newRow("Label1(24)") << "Label1(24)"
                                << "Frame1(0)"
                                << "Font Boyu" << twipRect(4080, 240, 855, 255) << true << true;
    QTest::newRow("Combo1(20)") << "Combo1(20)"
                                << "Frame1(1)"
                                << "" << twipRect(120, 600, 1695, 315) << true << true;
    // Coding row r uses Combo1(20 + r), Text1(80 + 2r), Command7(r) and Check1(r). Row 17 is the
    // last, hence Text1(114).
    QTest::newRow("Text1(114)") << "Text1(114)"
                                << "Frame1(1)"
                                << "" << twipRect(1920, 600 + 360 * 17, 1335, 285) << true << false;
    // The odd-numbered partner, Text1(81 + 2r), exists but is hidden and disabled.
    QTest::newRow("Text1(115)") << "Text1(115)"
                                << "Frame1(1)"
                                << "" << twipRect(4920, 600 + 360 * 17, 855, 285) << false << false;
    QTest::newRow("Command7(17)") << "Command7(17)"
                                  << "Frame1(1)"
                                  << "<-- Sil" << twipRect(3360, 600 + 360 * 17, 735, 255) << true << true;
    QTest::newRow("Check1(3)") << "Check1(3)"
                               << "Frame1(1)"
                               << "" << twipRect(4440, 600 + 360 * 3, 255, 255) << true << true;
    QTest::newRow("Label1(3)") << "Label1(3)"
                               << "Frame1(1)"
                               << "Başlık" << twipRect(4320, 240, 615, 255) << true << true;
    QTest::newRow("Label3") << "Label3"
                            << "Frame1(1)"
                            << "Sağdan Seçiniz  ------>" << twipRect(120, 7200, 4455, 375) << true << true;
    QTest::newRow("Label1(28)") << "Label1(28)"
                                << "Frame3"
                                << "Yükseklik (cm)" << twipRect(2880, 1320, 855, 375) << true << true;
    QTest::newRow("Text1(44)") << "Text1(44)"
                               << "Frame3"
                               << "" << twipRect(1800, 2640, 2055, 285) << true << true;
    QTest::newRow("Command10") << "Command10"
                               << "Frame3"
                               << "Seç" << twipRect(4080, 2640, 615, 255) << true << true;
    QTest::newRow("Frame2") << "Frame2"
                            << ""
                            << "Görüntü" << twipRect(5520, 840, 6855, 7935) << true << true;
    // Disabled at the start because the text panel is showing; panelSwitch covers how this
    // changes.
    QTest::newRow("Picture1") << "Picture1"
                              << "Frame2"
                              << "" << twipRect(0, 240, 5440, 7693) << true << false;
    QTest::newRow("Picture2") << "Picture2"
                              << "Frame2"
                              << "" << twipRect(0, 240, 5440, 7693) << false << true;
    QTest::newRow("Label5") << "Label5"
                            << "Frame2"
                            << "Pencere No" << twipRect(5640, 480, 975, 255) << true << true;
    QTest::newRow("Command2") << "Command2"
                              << ""
                              << "Kodlamalar" << twipRect(240, 9120, 1695, 375) << true << true;
    QTest::newRow("Command11") << "Command11"
                               << ""
                               << "Resim Bilgi Aç" << twipRect(240, 9600, 1695, 375) << true << true;
    QTest::newRow("Command4") << "Command4"
                              << ""
                              << "Çıkış" << twipRect(4080, 9240, 1695, 375) << true << true;
    QTest::newRow("Label2(1)") << "Label2(1)"
                               << ""
                               << "FMT" << twipRect(6000, 9240, 495, 255) << true << true;
    QTest::newRow("Text3") << "Text3"
                           << ""
                           << "" << twipRect(6600, 9240, 3615, 285) << true << true;
    QTest::newRow("Command6") << "Command6"
                              << ""
                              << "Seç" << twipRect(10320, 9240, 615, 255) << true << true;
    QTest::newRow("Command5") << "Command5"
                              << ""
                              << "İleri" << twipRect(11040, 9240, 1695, 375) << true << true;
}

void TestFrmPencere::windowAndControls() {
    frmPencere* w = open();
    QCOMPARE(w->form()->windowTitle(), QStringLiteral("Pencereler - Adım 1"));
    QCOMPARE(w->form()->size(), QSize(Twips::toPixels(13110), Twips::toPixels(10140)));

    QFETCH(QString, name);
    QWidget* c = w->control(name);
    // Stops the row before the checks below use a null pointer when the name is unknown.
    QVERIFY2(c, qPrintable(name));
    QCOMPARE(c->objectName(), name);
    QFETCH(QString, container);
    QCOMPARE(c->parentWidget(), container.isEmpty() ? w->form() : w->control(container));
    QFETCH(QString, caption);
    // Buttons, labels and group boxes each keep their caption under a different getter. For other
    // kinds, such as lists and text boxes, the caption column is left empty and is not compared.
    if (auto* b = qobject_cast<QPushButton*>(c))
        QCOMPARE(b->text(), caption);
    else if (auto* l = qobject_cast<QLabel*>(c))
        QCOMPARE(l->text(), caption);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        QCOMPARE(g->title(), caption);
    QTEST(c->geometry(), "geometry");
    // isVisible would also be false for a control on a hidden panel, so the control's own hidden
    // flag is tested instead.
    QTEST(!c->isHidden(), "shown");
    QTEST(c->isEnabled(), "enabled");
}

void TestFrmPencere::fieldListsStartEmpty() {
    frmPencere* w = open();
    for (int i = 0; i < 38; ++i) {
        // Index -1 means no choice, although the list is already filled.
        QCOMPARE(w->Combo1(i)->currentIndex(), -1);
        QVERIFY(!w->Combo1(i)->isEditable());
        // The first 20 lists belong to text rows and have 40 entries; the 18 coding lists have 39.
        // The two item checks below read the last entry of each kind, at index 39 and 38.
        QCOMPARE(w->Combo1(i)->count(), i < 20 ? 40 : 39);
    }
    QCOMPARE(w->Combo1(0)->itemText(39), QStringLiteral("Barkod"));
    QCOMPARE(w->Combo1(37)->itemText(38), QStringLiteral("Kapama 6"));
    QVERIFY(w->Combo2()->isEditable());
    // Label1(6 + r) is the cursor mark of coding row r: an arrow for the current row and dashes
    // for the others. Row 0 is current at the start.
    QCOMPARE(w->Label1(6)->text(), QStringLiteral("<-"));
    QCOMPARE(w->Label1(7)->text(), QStringLiteral("---"));
    QCOMPARE(w->Label4()->text(), QString());
}

// Checks one neighbour pair at a time. In a text row Text1(2i + 1) leads to Text4(i) and then to
// the next row's list; in a coding row the path is list, window number, clear button, check box.
void TestFrmPencere::tabOrderFollowsTheTables() {
    frmPencere* w = open();
    QCOMPARE(nextTab(w->Combo2()), w->Text2());
    // Text2 is disabled, so Tab itself would pass over it; its place in the chain is what is
    // checked here.
    QCOMPARE(nextTab(w->Text2()), w->button(QStringLiteral("Command1")));
    QCOMPARE(nextTab(w->Combo1(0)), w->Text1(0));
    QCOMPARE(nextTab(w->Text1(1)), w->Text4(0));
    QCOMPARE(nextTab(w->Text4(0)), w->Combo1(1));
    QCOMPARE(nextTab(w->Combo1(20)), w->Text1(80));
    QCOMPARE(nextTab(w->Text1(80)), w->Command7(0));
    QCOMPARE(nextTab(w->Command7(0)), w->Check1(0));
    QCOMPARE(nextTab(w->button(QStringLiteral("Command6"))), w->button(QStringLiteral("Command5")));
}

void TestFrmPencere::panelSwitch() {
    frmPencere* w = open();
    QPushButton* panel = w->button(QStringLiteral("Command2"));
    // Moves the cursor to coding row 15 - 6 = 9 and opens the photo frame, so the checks after the
    // switch can show that both are put back.
    w->Label1_Click(15);
    w->Command11_Click();
    QVERIFY(!w->Frame3()->isHidden());

    panel->click();
    // The button names the panel it would switch to, not the one on view.
    QCOMPARE(panel->text(), QStringLiteral("Metin"));
    QVERIFY(!w->Frame1(1)->isHidden());
    QVERIFY(w->Frame1(0)->isHidden());
    // The panel is created at 6000, 2640 twips and must be moved to the place of the text panel
    // when it is shown.
    QCOMPARE(w->Frame1(1)->pos(), QPoint(Twips::toPixels(120), Twips::toPixels(840)));
    // The preview takes mouse input only with the coding panel, since clicks there fill coding
    // rows.
    QVERIFY(w->Picture1()->isEnabled());
    QVERIFY(w->Frame3()->isHidden());
    QCOMPARE(w->button(QStringLiteral("Command11"))->text(), QStringLiteral("Resim Bilgi Aç"));
    // Switching resets the cursor from row 9 to row 0, and the marks must follow.
    QCOMPARE(w->CurrentCodingRow(), 0);
    QCOMPARE(w->Label1(6)->text(), QStringLiteral("<-"));
    QCOMPARE(w->Label1(15)->text(), QStringLiteral("---"));

    panel->click();
    QCOMPARE(panel->text(), QStringLiteral("Kodlamalar"));
    QVERIFY(!w->Frame1(0)->isHidden());
    QVERIFY(w->Frame1(1)->isHidden());
    QVERIFY(!w->Picture1()->isEnabled());
}

void TestFrmPencere::photoFrameSwitch() {
    frmPencere* w = open();
    QPushButton* photo = w->button(QStringLiteral("Command11"));
    photo->click();
    QVERIFY(!w->Frame3()->isHidden());
    // Frame3 is also created elsewhere, at 8520, 600 twips, and moves over the panel when opened.
    QCOMPARE(w->Frame3()->pos(), QPoint(Twips::toPixels(120), Twips::toPixels(840)));
    QCOMPARE(photo->text(), QStringLiteral("Resim Bilgi Kapa"));
    photo->click();
    QVERIFY(w->Frame3()->isHidden());
    QCOMPARE(photo->text(), QStringLiteral("Resim Bilgi Aç"));
}

void TestFrmPencere::helpPictureKeepsTheDrawing() {
    frmPencere* w = open();
    readFixture(w);
    // Grabbed after the fixture is read, so the image holds the drawn windows.
    const QImage before = w->Picture1()->grab().toImage();
    QPushButton* help = w->button(QStringLiteral("Command9"));

    help->click();
    QVERIFY(!w->Picture2()->isHidden());
    QCOMPARE(help->text(), QStringLiteral("Yardım Kapat"));
    // The size is in pixels, not twips, as it is the pixmap that is measured.
    QCOMPARE(w->Picture2()->pixmap().size(), QSize(350, 500));
    QCOMPARE(w->Picture2()->pos(), QPoint(0, Twips::toPixels(240)));

    help->click();
    QVERIFY(w->Picture2()->isHidden());
    QCOMPARE(help->text(), QStringLiteral("Yardım"));
    QCOMPARE(w->Picture1()->grab().toImage(), before);
    // Keeps the comparison above from passing on two blank images: a point just beside the centre
    // of window 1 must have been drawn on.
    QVERIFY(before.pixelColor(centreOfWindow(1) - QPoint(3, 3)) != QColor(Qt::white));
}

// Return in a text box or a list must act as a click on Command5, and Escape must close the
// window. With the code and path still empty, the click itself opens no further window.
void TestFrmPencere::enterAndEscape() {
    frmPencere* w = open();
    QSignalSpy forward(w->button(QStringLiteral("Command5")), &QPushButton::clicked);
    QTest::keyClick(w->Text1(0), Qt::Key_Return);
    QCOMPARE(forward.count(), 1);
    QTest::keyClick(w->Combo1(2), Qt::Key_Return);
    QCOMPARE(forward.count(), 2);
    QTest::keyClick(w->Combo2(), Qt::Key_Escape);
    // The window is unloaded only once its deferred deletion is delivered, so isLoaded is asked
    // after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w->isLoaded());
}

// The space bar takes back the choice of a list and nothing else: in text row 3 the boxes Text1(6)
// and Text4(3) keep their contents.
void TestFrmPencere::spaceClearsAFieldList() {
    frmPencere* w = open();
    w->Combo1(3)->setCurrentIndex(4);
    w->Text1(6)->setText(QStringLiteral("2,5"));
    w->Text4(3)->setText(QStringLiteral("12"));
    QTest::keyClick(w->Combo1(3), Qt::Key_Space);
    QCOMPARE(w->Combo1(3)->currentIndex(), -1);
    QCOMPARE(w->Combo1(3)->currentText(), QString());
    QCOMPARE(w->Text1(6)->text(), QStringLiteral("2,5"));
    QCOMPARE(w->Text4(3)->text(), QStringLiteral("12"));

    w->Combo1(30)->setCurrentIndex(2);
    QTest::keyClick(w->Combo1(30), Qt::Key_A);
    // A letter key may move the choice to another entry, so the test asks only that some entry is
    // still chosen.
    QVERIFY(w->Combo1(30)->currentIndex() >= 0);
    // Calls the handler directly for list 30; 32 is the key code of the space bar.
    w->Combo1_KeyUp(30, 32, 0);
    QCOMPARE(w->Combo1(30)->currentIndex(), -1);
}

void TestFrmPencere::clearCodingRow() {
    frmPencere* w = open();
    w->Combo1(25)->setCurrentIndex(3);
    w->Text1(90)->setText(QStringLiteral("12"));
    w->Text1(91)->setText(QStringLiteral("yedek"));
    w->Check1(5)->setChecked(true);
    // Clears row 5: Combo1(20 + 5) and Text1(80 + 2 * 5). The check box and the hidden box
    // Text1(91) must stay as they were.
    w->Command7(5)->click();
    QCOMPARE(w->Combo1(25)->currentIndex(), -1);
    QCOMPARE(w->Text1(90)->text(), QString());
    QVERIFY(w->Check1(5)->isChecked());
    QCOMPARE(w->Text1(91)->text(), QStringLiteral("yedek"));
}

// A click on a window in the preview writes its number into the current coding row and moves the
// cursor one row down, with the last row as the stop. Either mouse button works.
void TestFrmPencere::clickingWindowsFillsCodingRows() {
    frmPencere* w = open();
    readFixture(w);
    w->button(QStringLiteral("Command2"))->click();
    QTest::mouseClick(w->Picture1(), Qt::LeftButton, {}, centreOfWindow(7));
    QCOMPARE(w->Text1(80)->text(), QStringLiteral("7"));
    QCOMPARE(w->CurrentCodingRow(), 1);
    QCOMPARE(w->Label1(7)->text(), QStringLiteral("<-"));
    QCOMPARE(w->Label1(6)->text(), QStringLiteral("---"));

    // Label1(22) is the mark of row 22 - 6 = 16, the last but one.
    QTest::mouseClick(w->Label1(22), Qt::LeftButton);
    QCOMPARE(w->CurrentCodingRow(), 16);
    // 4 goes to row 16 and moves the cursor to row 17. 9 goes to row 17, where the cursor stays,
    // so 2 then replaces 9 in Text1(114).
    for (int k : {4, 9, 2})
        QTest::mouseClick(w->Picture1(), Qt::RightButton, {}, centreOfWindow(k));
    QCOMPARE(w->Text1(112)->text(), QStringLiteral("4"));
    QCOMPARE(w->Text1(114)->text(), QStringLiteral("2"));
    QCOMPARE(w->CurrentCodingRow(), 17);
    QCOMPARE(w->Label1(23)->text(), QStringLiteral("<-"));

    // Between two windows nothing is picked.
    QTest::mouseClick(w->Picture1(), Qt::LeftButton, {}, centreOfWindow(3) + QPoint(0, Twips::toPixels(105)));
    QCOMPARE(w->Text1(114)->text(), QStringLiteral("2"));
}

void TestFrmPencere::hoverShowsTheWindowNumber() {
    frmPencere* w = open();
    readFixture(w);
    w->button(QStringLiteral("Command2"))->click();
    // Built by hand so that it can be sent straight to the preview, without moving a real pointer,
    // and sent again later.
    QMouseEvent move(QEvent::MouseMove, centreOfWindow(5), w->Picture1()->mapToGlobal(centreOfWindow(5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->Picture1(), &move);
    QCOMPARE(w->Label4()->text(), QStringLiteral("5"));
    // The handler takes twips. At 10, 10 the point lies in the margin before the first cell, which
    // must empty the label.
    w->Picture1_MouseMove(0, 0, 10, 10);
    QCOMPARE(w->Label4()->text(), QString());
    // y is 715: (715 - 180) / 105 is a little over 5, so the sixth row, which is window 3. x gives
    // (400 - 120) / 105, about 2.7, so the third column, the first that window covers.
    w->Picture1_MouseMove(0, 0, 400, 105 * 5 + 180 + 10);
    QCOMPARE(w->Label4()->text(), QStringLiteral("3"));

    // The text panel disables the preview, so the label keeps its number.
    w->button(QStringLiteral("Command2"))->click();
    QCoreApplication::sendEvent(w->Picture1(), &move);
    // The event still points at window 5, so a delivered move would have changed the 3.
    QCOMPARE(w->Label4()->text(), QStringLiteral("3"));
}

// The expected row for a label is its index minus 6, held within 0 to 17: 10 gives 4, while 24 and
// 28 end at 17 and 5 ends at 0. A coding list gives its index minus 20; a text list leaves the
// cursor alone.
void TestFrmPencere::choosingTheCurrentRow_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    QTest::newRow("cursor label of row 4") << "label" << 10 << 4;
    QTest::newRow("heading Font Boyu") << "label" << 24 << 17;
    QTest::newRow("heading Pencere No") << "label" << 5 << 0;
    QTest::newRow("photo heading") << "label" << 28 << 17;
    QTest::newRow("field list of coding row 5") << "list" << 25 << 5;
    QTest::newRow("field list of coding row 17") << "list" << 37 << 17;
    QTest::newRow("field list of a text row") << "list" << 3 << 9;
}

void TestFrmPencere::choosingTheCurrentRow() {
    frmPencere* w = open();
    // Starts from row 9, which differs from the default, so an unchanged cursor can be told from a
    // reset one.
    w->Label1_Click(15);
    QFETCH(QString, how);
    QFETCH(int, index);
    if (how == u"label")
        QTest::mouseClick(w->Label1(index), Qt::LeftButton);
    else
        w->Combo1(index)->setCurrentIndex(2);
    QFETCH(int, row);
    QCOMPARE(w->CurrentCodingRow(), row);
    // Checks the marks of the 18 coding rows, so a second arrow left behind on the old row is
    // caught as well.
    for (int r = 0; r < 18; ++r)
        QCOMPARE(w->Label1(6 + r)->text(), r == row ? QStringLiteral("<-") : QStringLiteral("---"));
}

void TestFrmPencere::emptyPathLeavesNothingToPick() {
    frmPencere* w = open();
    readFixture(w);
    w->button(QStringLiteral("Command2"))->click();
    w->Text3()->clear();
    QCOMPARE(int(w->fmtFile().WindowCount), 0);
    QVERIFY(w->Picture1()->picture().isEmpty());
    // The shared run state must be reset along with the window's own data.
    QCOMPARE(runState().WindowType[1], QStringLiteral("0"));
    // Clicks where window 1 was drawn before; no number may be written.
    QTest::mouseClick(w->Picture1(), Qt::LeftButton, {}, centreOfWindow(1));
    QCOMPARE(w->Text1(80)->text(), QString());
    // A half-typed path names no file and must count as no layout, without stopping the typing.
    w->Text3()->setText(m_dir.filePath(QStringLiteral("on.fm")));
    QCOMPARE(int(w->fmtFile().WindowCount), 0);
}

void TestFrmPencere::chooseLayoutFile() {
    frmPencere* w = open();
    // Two scripted answers for three clicks: the third finds none left and stands for a cancelled
    // dialog, which must keep the path.
    m_dialogs->files << m_fmt << m_fmt;
    w->button(QStringLiteral("Command6"))->click();
    QCOMPARE(w->Text3()->text(), m_fmt);
    QCOMPARE(int(w->fmtFile().WindowCount), 10);
    QCOMPARE(m_dialogs->questions.constLast().filter, QStringLiteral("FMT Dosyaları (*.fmt)"));
    QVERIFY(m_dialogs->messages.isEmpty());
    // The dialog starts at the file chosen last.
    w->button(QStringLiteral("Command6"))->click();
    QCOMPARE(m_dialogs->questions.constLast().startPath, m_fmt);
    QVERIFY(!w->Picture1()->picture().isEmpty());

    w->button(QStringLiteral("Command6"))->click();
    QCOMPARE(w->Text3()->text(), m_fmt);
}

void TestFrmPencere::chooseMissingLayoutFile() {
    frmPencere* w = open();
    readFixture(w);
    const QString missing = m_dir.filePath(QStringLiteral("yok.fmt"));
    m_dialogs->files << missing;
    w->button(QStringLiteral("Command6"))->click();
    QCOMPARE(m_dialogs->messages, QStringList{missing + QStringLiteral(" isimli dosya bulunamadı")});
    // A file that is not there is reported, and the earlier path and its windows remain in use.
    QCOMPARE(w->Text3()->text(), m_fmt);
    QCOMPARE(int(w->fmtFile().WindowCount), 10);
}

// The second click has no scripted folder left. Unlike a cancelled layout choice, this empties the
// box.
void TestFrmPencere::photoFolder() {
    frmPencere* w = open();
    m_dialogs->folders << QStringLiteral("/resimler");
    w->button(QStringLiteral("Command10"))->click();
    QCOMPARE(w->Text1(44)->text(), QStringLiteral("/resimler"));
    w->button(QStringLiteral("Command10"))->click();
    QCOMPARE(w->Text1(44)->text(), QString());
}

void TestFrmPencere::opensWithoutDatabase() {
    // The database is looked for beside the executable. A file left there by another test would
    // make this one meaningless, so its absence is checked first.
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName));
    frmPencere* w = open();
    QVERIFY(w->isLoaded());
    QVERIFY(w->form()->isVisible());
    QCOMPARE(w->Combo2()->count(), 0);
}

void TestFrmPencere::loadUpgradesTheDatabase() {
    const QString path = QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName;
    QVERIFY(QFile::copy(QStringLiteral(DELIVERED_DB), path));
    // A copy takes over the permissions of its source, which may be read-only, and the upgrade has
    // to write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    open();
    const std::shared_ptr<Database> db = Database::open(path);
    // Kept in a variable because a failed QVERIFY returns at once and would leave the copy behind
    // for opensWithoutDatabase to trip over.
    const bool upgraded = db->hasTable(Sabit2Table) && db->hasTable(Sabit3Table);
    QFile::remove(path);
    QVERIFY(upgraded);
}

void TestFrmPencere::reopenStartsOver() {
    frmPencere* w = open();
    readFixture(w);
    w->button(QStringLiteral("Command2"))->click();
    QTest::mouseClick(w->Picture1(), Qt::LeftButton, {}, centreOfWindow(2));
    w->button(QStringLiteral("Command4"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing destroys the controls but not the window object, so w may still be used; its control
    // getters now return null.
    QVERIFY(!w->isLoaded());
    QVERIFY(!w->Combo2());

    // The same object comes back with new controls. Anything it keeps outside them, such as the
    // cursor row and the layout read, has to be reset on loading.
    QCOMPARE(open(), w);
    QCOMPARE(w->Text3()->text(), QString());
    QCOMPARE(w->Text1(80)->text(), QString());
    QCOMPARE(w->CurrentCodingRow(), 0);
    QCOMPARE(int(w->fmtFile().WindowCount), 0);
    QVERIFY(w->Picture1()->picture().isEmpty());
}

QTEST_MAIN(TestFrmPencere)
#include "test_frmpencere.moc"
