/*
 * Drives the second wizard window through a real window host and checks what it displays, stores
 * and reports. Each test starts from a freshly built database, a two-student workbook and a reset
 * run state, with scripted dialogs answering the file question. Tests show the window, work its
 * controls or call its click handlers, then read back widgets, dialog messages, the shared run
 * state and the stored rows. The run hands over to a fake preview whose load counters reveal
 * whether sheets were displayed. Leaving for another window and returning gives a further
 * activation without a new load, a difference many tests depend on.
 */
#include "Attempt.h"
#include "ControlSpec.h"
#include "Dialogs.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "Step2Fixture.h"
#include "TableLayouts.h"
#include "Twips.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace brelunda;

namespace {

// Gives the host an empty form to display for the first step, so that a test can leave the window
// under test without unloading it.
class PlainWindow : public WindowObject {
public:
    explicit PlainWindow(const QString& name) : WindowObject(name) {}

protected:
    FormWidget* createForm(QWidget* owner) override {
        return new FormWidget(name(), 3000, 2000, QColor(), owner);
    }
};

// Stands in for the preview: its load step counts the students it would select.
class FakePreview : public WindowObject {
public:
    FakePreview() : WindowObject(WindowNames::Preview) {}
    int loads = 0;
    int unloads = 0;
    // Minus one means that no count was obtained, which keeps a failed read apart from a table
    // holding zero students.
    int rowsSeen = -1;

protected:
    FormWidget* createForm(QWidget* owner) override {
        return new FormWidget(QStringLiteral("Cevap Kağıtları"), 3000, 2000, QColor(), owner);
    }
    // The count is set back to -1 before the read, so a failure inside attempt cannot leave the
    // number from an earlier load standing. The database is opened by name here and not taken from
    // the tested window, so the figure is what a separate reader finds.
    void Form_Load() override {
        ++loads;
        rowsSeen = -1;
        attempt(
            [&] { rowsSeen = Database::open(DatabaseFileName)->openSnapshot(AnaKodTable)->recordCount(); });
    }
    void Form_Unload() override { ++unloads; }
};

// Five names against 31 mapping rows: rows 0 to 4 get a preselected target, the rest start empty.
// The order matches the columns of the workbook written in init.
const QStringList HandedOver{"TC", "Numara", "Ad", "Soyad", "Okul"};

} // namespace

class TestStep2Window : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, but init and cleanup surround every test and every row of a
    // data-driven test, so no data row sees what the previous one stored.
    void initTestCase();
    void init();
    void cleanup();

    void design_data();
    void design();
    void firstActivationAsksAndOffersTheHandedOverNames();
    void cancelledQuestionWaitsForTheNextLoad();
    void runWithoutAWorkbookPreparesNoSheets();
    void missingWorkbookIsReported();
    void savedMappingComesBackAtEveryActivation();
    void laterActivationWithoutSavedRowKeepsTheChoices();
    void workbookColumnsListed_data();
    void workbookColumnsListed();
    void unreadableWorkbookListsNothing();
    void photoAndBarcodeChoices_data();
    void photoAndBarcodeChoices();
    void spaceClearsATargetList_data();
    void spaceClearsATargetList();
    void groupingOptions();
    void escEndsTheProgram();
    void enterInTheTopOffsetStartsTheRun();
    void runWhilePreviewIsOpenShowsTheNewStudents();
    void workbookRenamedBeforeTheRun();
    void unreadablePickIsToldAtOnce();
    void failedRunAfterAGoodOneShowsNoSheet();
    void refusedRowAmongGoodOnes();
    void exitClosesOnlyThisWindow();

private:
    frmPencere2* show();
    // Step 2 stays loaded behind the other window, so the next show() activates it again without
    // asking for a file.
    void switchAway() { WindowHost::instance().show(WindowNames::Step1); }
    // Goes through a real mouse event, whereas tests calling Command3_Click directly skip the
    // button and its signal connection.
    void pressRun() { QTest::mouseClick(control<QPushButton>("Command3"), Qt::LeftButton); }
    // Looks the widget up by object name among the form's descendants, which includes those inside
    // the frame. A name or type that does not match gives null, and the callers dereference the
    // result unchecked.
    template <typename T> T* control(const QString& name) const {
        return m_window->form()->findChild<T*>(name);
    }
    // Indexes 0 to 30 are the mapping rows, 31 is the hidden kind list, 32 the photo target and 33
    // the barcode target.
    QComboBox* combo(int i) const { return control<QComboBox>(arrayName(QStringLiteral("Combo1"), i)); }
    QLineEdit* text1(int i) const { return control<QLineEdit>(arrayName(QStringLiteral("Text1"), i)); }
    void handOver(const QStringList& names, int textFields);
    QString workbook() const { return m_dir.filePath(QStringLiteral("sınıf.xls")); }

    // Lives as long as the test object, so files written by one test are still there in the next;
    // init writes the workbook anew for that reason.
    QTemporaryDir m_dir;
    QString m_dbPath;
    std::shared_ptr<Database> m_db;
    // Borrowed: the installed dialog service owns the object, and init replaces both together.
    ScriptedDialogs* m_dialogs = nullptr;
    // Borrowed from the host and set by show(). It stays usable after the window is unloaded, but
    // not after the host is reset.
    frmPencere2* m_window = nullptr;
};

// The path must lead to the same file that FakePreview opens by its bare name, otherwise its
// counts would not reflect the test's database.
void TestStep2Window::initTestCase() {
    m_dbPath = QDir(QCoreApplication::applicationDirPath()).filePath(DatabaseFileName);
}

// The host is reset before the windows are registered, so that each test begins with new window
// objects. RunState is replaced before handOver because handOver fills only part of it, and stale
// offsets or grouping values would otherwise carry over.
void TestStep2Window::init() {
    WindowHost& host = WindowHost::instance();
    host.reset();
    host.registerWindow(WindowNames::Step1, [] { return std::make_unique<PlainWindow>(WindowNames::Step1); });
    host.registerWindow(WindowNames::Step2, [] { return std::make_unique<frmPencere2>(); });
    host.registerWindow(WindowNames::Preview, [] { return std::make_unique<FakePreview>(); });
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    m_dialogs = dialogs.get();
    setDialogService(std::move(dialogs));

    QFile::remove(m_dbPath);
    m_db = makeFormTypeDatabase(m_dbPath);
    runState() = RunState();
    handOver(HandedOver, 3);
    QVERIFY(writeWorkbook(workbook(), {"TC Kimlik No", "Öğrenci No", "Adı", "Soyadı", "Okul"},
                          {{"#12345678901", "#1001", "Şule", "ÇELİK", "#34012"},
                           {"#10000000146", "#1002", "İbrahim", "ÖZTÜRK", "#34027"}}));
    // Queues the answer to the file question. Tests needing another answer, or a cancel given as
    // an empty string, replace the list before they call show().
    m_dialogs->files << workbook();
}

// Windows go first, then the pending deleteLater calls are carried out at once so that no form
// survives into the next test. The test's own database handle is released before the file is
// removed, since some platforms refuse to delete an open file.
void TestStep2Window::cleanup() {
    WindowHost::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_window = nullptr;
    m_db.reset();
    QFile::remove(m_dbPath);
}

frmPencere2* TestStep2Window::show() {
    WindowHost& host = WindowHost::instance();
    host.show(WindowNames::Step2);
    m_window = host.objectAs<frmPencere2>(WindowNames::Step2);
    return m_window;
}

// Table slots count from 1 and the names from 0, so slot 3 takes names[2], "Ad". All 40 slots are
// written, which blanks those past the end of the list. The form type "001" is the key under which
// the tests save their mapping rows.
void TestStep2Window::handOver(const QStringList& names, int textFields) {
    RunState& state = runState();
    for (int i = 1; i <= 40; ++i)
        state.FieldTable[i][0] = Cell(i <= names.size() ? names[i - 1] : QString());
    state.TextFieldCount = textFields;
    state.CurrentFormTypeCode = QStringLiteral("001");
}

// The rectangles are in twips and relative to the parent, with QRect serving merely as a holder
// for four numbers. That is why "end program" and "no grouping" can share the position 4920, 240:
// one lies on the form, the other in the frame. Mapping rows are 360 twips apart from 600 down, so
// row 19 is at 600 + 19 * 360 = 7440; row 20 starts the second column at 600 again.
void TestStep2Window::design_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<bool>("visible");

    QTest::newRow("note") << "Label1(4)"
                          << "Sadece Kodlamalar için" << QRect(1560, 0, 2535, 255) << false << true;
    QTest::newRow("top offset") << "Text2(0)"
                                << "" << QRect(840, 240, 1335, 285) << false << true;
    QTest::newRow("left caption") << "Label2(1)"
                                  << "Sol" << QRect(2400, 240, 375, 255) << false << true;
    QTest::newRow("end program") << "Command1"
                                 << "&Program Sonu" << QRect(4920, 240, 1695, 375) << false << true;
    QTest::newRow("kind list") << "Combo1(31)"
                               << "" << QRect(7560, 360, 1695, 315) << false << false;
    QTest::newRow("frame") << "Frame1(0)"
                           << "Metin" << QRect(120, 960, 10935, 7935) << false << true;
    QTest::newRow("right-align heading") << "Label1(3)"
                                         << "Sağa Yasla" << QRect(3480, 120, 495, 375) << true << true;
    QTest::newRow("no grouping") << "Command2"
                                 << "Gruplama Yok" << QRect(4920, 240, 1935, 255) << true << true;
    QTest::newRow("row 0 name") << "Text1(0)"
                                << "" << QRect(240, 600, 1335, 285) << true << true;
    QTest::newRow("row 19 target") << "Combo1(19)"
                                   << "" << QRect(1800, 7440, 1695, 315) << true << true;
    QTest::newRow("row 19 right-align") << "Check1(19)"
                                        << "" << QRect(3600, 7440, 255, 255) << true << true;
    QTest::newRow("row 7 grouping") << "Option1(7)"
                                    << "" << QRect(4200, 3120, 255, 195) << true << true;
    QTest::newRow("grouping value") << "Text2(2)"
                                    << "" << QRect(4560, 600, 1335, 285) << true << false;
    QTest::newRow("row 20 name") << "Text1(20)"
                                 << "" << QRect(6960, 600, 1335, 285) << true << true;
    QTest::newRow("row 30 target") << "Combo1(30)"
                                   << "" << QRect(8400, 4200, 1695, 315) << true << true;
    QTest::newRow("photo caption") << "Label1(5)"
                                   << "Resim alanı" << QRect(8040, 5760, 975, 255) << true << true;
    QTest::newRow("photo column") << "Combo2"
                                  << "" << QRect(6960, 6120, 1335, 315) << true << true;
    QTest::newRow("barcode target") << "Combo1(33)"
                                    << "" << QRect(8400, 7080, 1695, 315) << true << true;
    QTest::newRow("run") << "Command3"
                         << "Yazdır" << QRect(240, 9240, 1695, 375) << false << true;
    QTest::newRow("exit") << "Command4"
                          << "Çıkış" << QRect(3000, 9240, 1695, 375) << false << true;
}

void TestStep2Window::design() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, inFrame);
    QFETCH(bool, visible);
    // With the file question cancelled, no workbook headers fill the name boxes, so their expected
    // text is empty.
    m_dialogs->files = {QString()};
    show();
    FormWidget* form = m_window->form();
    QCOMPARE(form->windowTitle(), QStringLiteral("Pencereler - Adım 2"));
    QCOMPARE(form->size(), QSize(745, 667));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(255, 192, 128));

    auto* w = form->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(w->parentWidget()->objectName(), inFrame ? QStringLiteral("Frame1(0)") : QString());
    // isVisibleTo asks about the widget's own state within the form, whether or not the form
    // itself is on screen.
    QCOMPARE(w->isVisibleTo(form), visible);
    // Stays empty for combo boxes, check boxes and radio buttons, so their data rows carry an
    // empty caption and their text is not compared.
    QString shown;
    if (auto* l = qobject_cast<QLabel*>(w))
        shown = l->text();
    else if (auto* b = qobject_cast<QPushButton*>(w))
        shown = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        shown = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        shown = e->text();
    QCOMPARE(shown, caption);
}

// Covers the first load: one file question, targets offered from the handed-over names, column
// names taken from the workbook. The two sources differ visibly in row 2, where the box reads
// "Adı" and the target "Ad".
void TestStep2Window::firstActivationAsksAndOffersTheHandedOverNames() {
    runState().StoredTopOffset = Cell("1,5");
    runState().StoredLeftOffset = Cell("0,3");
    show();
    QCOMPARE(m_dialogs->questions.size(), 1);
    QCOMPARE(m_dialogs->questions[0].title, QStringLiteral("Dosya Aç"));
    QCOMPARE(m_dialogs->questions[0].filter, QStringLiteral("Excel Dosyaları (*.xls)"));
    QCOMPARE(m_dialogs->questions[0].startPath, QString());
    QVERIFY(m_dialogs->questions[0].pathMustExist);
    QCOMPARE(m_window->session().ExcelPath, workbook());

    for (int r = 0; r < 31; ++r) {
        QCOMPARE(combo(r)->count(), 5);
        QCOMPARE(combo(r)->itemText(4), QStringLiteral("Okul"));
        QCOMPARE(combo(r)->currentText(), r < 5 ? HandedOver[r] : QString());
    }
    // The kind list and the photo target offer 40 entries, independent of the five names handed
    // over to the mapping rows.
    QCOMPARE(combo(31)->count(), 40);
    QCOMPARE(combo(31)->itemText(39), QStringLiteral("Barkod"));
    QCOMPARE(combo(32)->count(), 40);
    QCOMPARE(text1(2)->text(), QStringLiteral("Adı"));
    QCOMPARE(control<QLineEdit>("Text2(0)")->text(), QStringLiteral("1,5"));
    QCOMPARE(control<QLineEdit>("Text2(1)")->text(), QStringLiteral("0,3"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Separates activation from loading. Coming back from another window asks nothing, so the question
// count stays at 1; closing with Command4 and showing again asks anew. The third question starts
// at the workbook picked before, which shows that the path outlives the closing of the window.
void TestStep2Window::cancelledQuestionWaitsForTheNextLoad() {
    m_dialogs->files = {QString()};
    show();
    QCOMPARE(combo(0)->count(), 0);
    QCOMPARE(text1(0)->text(), QString());
    switchAway();
    show();
    QCOMPARE(m_dialogs->questions.size(), 1);
    QCOMPARE(combo(0)->count(), 0);

    m_window->Command4_Click();
    m_dialogs->files = {workbook()};
    show();
    QCOMPARE(m_dialogs->questions.size(), 2);
    QCOMPARE(combo(0)->count(), 5);
    m_window->Command4_Click();
    m_dialogs->files = {QString()};
    show();
    QCOMPARE(m_dialogs->questions.size(), 3);
    QCOMPARE(m_dialogs->questions[2].startPath, workbook());
}

void TestStep2Window::runWithoutAWorkbookPreparesNoSheets() {
    m_dialogs->files = {QString()};
    show();
    pressRun();
    QCOMPARE(m_dialogs->messages,
             QStringList{QStringLiteral("Excel dosyası seçilmedi. Hiçbir cevap kağıdı hazırlanmadı.")});
    // The host returns the preview object even though it was never loaded, so its counter can be
    // read as 0.
    QCOMPARE(WindowHost::instance().objectAs<FakePreview>(WindowNames::Preview)->loads, 0);
}

// A file that does not exist leaves even the target lists empty, unlike an existing but unreadable
// one, where the names are still offered.
void TestStep2Window::missingWorkbookIsReported() {
    const QString gone = m_dir.filePath(QStringLiteral("yok.xls"));
    m_dialogs->files = {gone};
    show();
    QCOMPARE(m_dialogs->messages, QStringList{gone + QStringLiteral(" isimli dosya bulunamadı")});
    QCOMPARE(combo(0)->count(), 0);
    QCOMPARE(control<QComboBox>("Combo2")->count(), 0);
}

void TestStep2Window::savedMappingComesBackAtEveryActivation() {
    // Position in the last list is the mapping row. "numara" selects "Numara" despite the
    // different case, "Bilinmez" is not among the offered names and selects nothing, and the
    // single space in row 6 stands for no target.
    writeSabitRow(*m_db, QStringLiteral("001"), {}, {}, {"numara", "Ad", "Bilinmez", "", "", "", " ", "TC"});
    show();
    QCOMPARE(combo(0)->currentText(), QStringLiteral("Numara"));
    QCOMPARE(combo(1)->currentText(), QStringLiteral("Ad"));
    QCOMPARE(combo(2)->currentText(), QString());
    QCOMPARE(combo(6)->currentText(), QString());
    QCOMPARE(combo(7)->currentText(), QStringLiteral("TC"));

    // Two edits with different outcomes on return: row 0 has a saved target and goes back to
    // "Numara", while row 6 has only a blank saved and keeps the operator's "Okul".
    combo(0)->setCurrentIndex(0);
    combo(6)->setCurrentIndex(4);
    switchAway();
    show();
    QCOMPARE(combo(0)->currentText(), QStringLiteral("Numara"));
    QCOMPARE(combo(6)->currentText(), QStringLiteral("Okul"));
}

// Without a saved row, the preselection by position is not repeated on return: the cleared row 0
// stays clear, the changed row 1 keeps "Okul", and the untouched row 2 still has its first
// preselection.
void TestStep2Window::laterActivationWithoutSavedRowKeepsTheChoices() {
    show();
    combo(0)->setCurrentIndex(-1);
    combo(1)->setCurrentIndex(4);
    switchAway();
    show();
    QCOMPARE(combo(0)->currentText(), QString());
    QCOMPARE(combo(1)->currentText(), QStringLiteral("Okul"));
    QCOMPARE(combo(2)->currentText(), QStringLiteral("Ad"));
}

// There are 31 mapping rows, so a sheet of 40 columns is listed up to column 31, and one of 5
// columns leaves the remaining rows blank.
void TestStep2Window::workbookColumnsListed_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("listed");
    QTest::newRow("40 columns") << 40 << 31;
    QTest::newRow("5 columns") << 5 << 5;
}

void TestStep2Window::workbookColumnsListed() {
    QFETCH(int, columns);
    QFETCH(int, listed);
    QStringList header;
    QStringList row;
    for (int c = 1; c <= columns; ++c) {
        header << QStringLiteral("Sütun %1").arg(c);
        row << QStringLiteral("#%1").arg(c);
    }
    QVERIFY(writeWorkbook(workbook(), header, {row}));
    show();
    for (int r = 0; r < 31; ++r)
        QCOMPARE(text1(r)->text(), r < listed ? header[r] : QString());
    QCOMPARE(control<QComboBox>("Combo2")->count(), listed);
    QCOMPARE(control<QComboBox>("Combo3")->count(), listed);
    // ExcelColumns counts from 1, the header list from 0: with 40 columns, entry 31 is header[30],
    // "Sütun 31".
    QCOMPARE(m_window->ExcelColumns()[listed], header[listed - 1]);
}

// The file is damaged after a good load, so the second activation has to read it again to notice.
// The photo column list is emptied and the workbook connection dropped, but the row names and the
// target list keep what the first reading gave them.
void TestStep2Window::unreadableWorkbookListsNothing() {
    show();
    QCOMPARE(text1(0)->text(), QStringLiteral("TC Kimlik No"));
    QFile broken(workbook());
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("bu bir çalışma kitabı değil");
    broken.close();
    switchAway();
    show();
    QCOMPARE(control<QComboBox>("Combo2")->count(), 0);
    QCOMPARE(text1(0)->text(), QStringLiteral("TC Kimlik No"));
    QCOMPARE(combo(0)->count(), 5);
    QVERIFY(!m_window->session().ExcelDatabase);
}

// Either edge being non-zero is enough to enable the photo choices; only a left and top of 0
// together disable them.
void TestStep2Window::photoAndBarcodeChoices_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no photo area") << 0 << 0 << false;
    QTest::newRow("left edge only") << 567 << 0 << true;
    QTest::newRow("top edge only") << 0 << 120 << true;
}

void TestStep2Window::photoAndBarcodeChoices() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, enabled);
    runState().PictureLeft = left;
    runState().PictureTop = top;
    // The values go to the photo column, photo target, barcode column and barcode target in that
    // order. "Fotoğraf" is no column of this workbook and still appears, as the photo column list
    // accepts free text, while the target "numara" is matched to the list entry "Numara". Saved
    // values are filled in even when the photo list is disabled.
    writeSabit3Row(*m_db, QStringLiteral("001"), "Fotoğraf", "numara", "Öğrenci No", "Barkod");
    show();
    auto* photo = control<QComboBox>("Combo2");
    QCOMPARE(photo->isEnabled(), enabled);
    QCOMPARE(control<QLabel>("Label1(5)")->isEnabled(), enabled);
    QCOMPARE(photo->currentText(), QStringLiteral("Fotoğraf"));
    QCOMPARE(combo(32)->currentText(), QStringLiteral("Numara"));
    QCOMPARE(control<QComboBox>("Combo3")->currentText(), QStringLiteral("Öğrenci No"));
    QCOMPARE(combo(33)->currentText(), QStringLiteral("Barkod"));

    // Both edits are lost on return, because the saved row is applied again at each activation.
    photo->setEditText(QStringLiteral("elle yazıldı"));
    combo(32)->setCurrentIndex(0);
    switchAway();
    show();
    QCOMPARE(photo->currentText(), QStringLiteral("Fotoğraf"));
    QCOMPARE(combo(32)->currentText(), QStringLiteral("Numara"));
}

void TestStep2Window::spaceClearsATargetList_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("mapping row") << 3;
    QTest::newRow("photo target") << 32;
    QTest::newRow("barcode target") << 33;
}

void TestStep2Window::spaceClearsATargetList() {
    QFETCH(int, index);
    show();
    // An entry is selected first so that the key has something to clear; afterwards the index must
    // be -1, not merely another entry.
    combo(index)->setCurrentIndex(1);
    QTest::keyClick(combo(index), Qt::Key_Space);
    QCOMPARE(combo(index)->currentIndex(), -1);
    QCOMPARE(combo(index)->currentText(), QString());
}

// One value box serves all 20 options and moves to the row of the chosen one: option 7 puts it at
// 600 + 7 * 360 = 3120 twips. Removing the grouping hides the box and unchecks every option but
// keeps the typed text, so "101" is back when option 2 is chosen.
void TestStep2Window::groupingOptions() {
    show();
    auto* value = control<QLineEdit>("Text2(2)");
    auto* option7 = control<QRadioButton>("Option1(7)");
    option7->click();
    QVERIFY(value->isVisibleTo(m_window->form()));
    QCOMPARE(value->y(), Twips::toPixels(3120));
    value->setText(QStringLiteral("101"));

    m_window->Command2_Click();
    QVERIFY(!value->isVisibleTo(m_window->form()));
    for (int k = 0; k < 20; ++k)
        QVERIFY(!control<QRadioButton>(arrayName(QStringLiteral("Option1"), k))->isChecked());

    control<QRadioButton>("Option1(2)")->click();
    QVERIFY(value->isVisibleTo(m_window->form()));
    QCOMPARE(value->y(), Twips::toPixels(600 + 2 * 360));
    QCOMPARE(value->text(), QStringLiteral("101"));
    QVERIFY(!option7->isChecked());

    // The run records the target chosen in row 2, "Ad", and not the workbook's column name "Adı".
    m_window->Command3_Click();
    QCOMPARE(runState().GroupField, QStringLiteral("Ad"));
    QCOMPARE(runState().GroupValue, QStringLiteral("101"));
}

void TestStep2Window::escEndsTheProgram() {
    show();
    // The key goes to a child control rather than the form, so this also shows that Esc works
    // while a list has the focus.
    QTest::keyClick(combo(0), Qt::Key_Escape);
    QVERIFY(WindowHost::instance().programEnded());
}

// Follows one run from the Return key to the stored rows: preview loaded, offset converted,
// mapping saved, students imported in workbook order.
void TestStep2Window::enterInTheTopOffsetStartsTheRun() {
    writeSabitRow(*m_db, QStringLiteral("001"), {{"Ad", "2,5", "3"}}, {{"TC", "1"}}, {"TC", "Numara", "Ad"});
    show();
    auto* top = control<QLineEdit>("Text2(0)");
    top->setText(QStringLiteral("1,2"));
    top->setFocus();
    QTest::keyClick(top, Qt::Key_Return);

    auto* preview = WindowHost::instance().objectAs<FakePreview>(WindowNames::Preview);
    QCOMPARE(preview->loads, 1);
    QCOMPARE(preview->rowsSeen, 2);
    // "1,2" is read with a decimal comma, and 1.2 * 567 = 680.4 twips.
    QCOMPARE(runState().TopOffsetTwips.toNumber(), 680.4);
    // The run rewrites the handed-over table: slot 1 held the name "TC" and now holds the number
    // 3. Tests must therefore not expect the original names after a run.
    QVERIFY(runState().FieldTable[1][0] == Cell(3));
    QVERIFY(m_window->isLoaded());

    auto sabit = m_db->openTable(SabitTable);
    QCOMPARE(sabit->value(QStringLiteral("Ust")), DbValue(QStringLiteral("1,2")));
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1 + 2), DbValue(QStringLiteral("Ad")));
    // Row 5 has no target and is saved as a single space, the same form of blank that a later
    // activation reads back.
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1 + 5), DbValue(QStringLiteral(" ")));
    const auto rows = anaKodRows(*m_db);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[1][2], QStringLiteral("İbrahim"));
}

// An open preview has to be unloaded and loaded again to count the new students. One unload and
// two loads prove that, while the same object moves from 2 rows to 3.
void TestStep2Window::runWhilePreviewIsOpenShowsTheNewStudents() {
    show();
    m_window->Command3_Click();
    auto* preview = WindowHost::instance().objectAs<FakePreview>(WindowNames::Preview);
    QCOMPARE(preview->rowsSeen, 2);
    QVERIFY(preview->isLoaded());

    QVERIFY(writeWorkbook(workbook(), {"TC Kimlik No", "Öğrenci No", "Adı"},
                          {{"#1", "#1", "A"}, {"#2", "#2", "B"}, {"#3", "#3", "C"}}));
    show();
    m_window->Command3_Click();
    QCOMPARE(preview->unloads, 1);
    QCOMPARE(preview->loads, 2);
    QCOMPARE(preview->rowsSeen, 3);
    QVERIFY(preview->isLoaded());
    QVERIFY(preview->form()->isVisible());
}

// The copy read at the activation is not imported in place of a file that has gone since.
void TestStep2Window::workbookRenamedBeforeTheRun() {
    show();
    QVERIFY(QFile::rename(workbook(), m_dir.filePath(QStringLiteral("başka.xls"))));
    pressRun();
    const QString told =
        workbook() +
        QStringLiteral(" isimli dosya okunamadı: dosya bulunamadı. Hiçbir cevap kağıdı hazırlanmadı.");
    QCOMPARE(m_dialogs->messages, QStringList{told});
    // The table exists but is empty, so a failed import leaves no students behind to be previewed.
    QVERIFY(m_db->hasTable(AnaKodTable));
    QCOMPARE(anaKodRows(*m_db).size(), size_t(0));
    QVERIFY(!m_window->session().ExcelDatabase);
    QCOMPARE(WindowHost::instance().objectAs<FakePreview>(WindowNames::Preview)->loads, 0);

    // The next activation lists no columns and adds no message of its own; the operator is told
    // again only when the run is repeated.
    switchAway();
    show();
    QCOMPARE(control<QComboBox>("Combo2")->count(), 0);
    QCOMPARE(m_dialogs->messages.size(), 1);
    pressRun();
    QCOMPARE(m_dialogs->messages, QStringList({told, told}));
}

// The file exists but is not a workbook. The targets are offered all the same, and the message
// lacks the sentence about sheets because nothing has been run yet.
void TestStep2Window::unreadablePickIsToldAtOnce() {
    QFile text(workbook());
    QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write("TC;Ad\n1;Ali\n");
    text.close();
    show();
    QCOMPARE(m_dialogs->messages,
             QStringList{workbook() +
                         QStringLiteral(" isimli dosya okunamadı: dosya bir Excel çalışma kitabı değil")});
    QCOMPARE(combo(0)->count(), 5);
    QCOMPARE(control<QComboBox>("Combo2")->count(), 0);
}

// The preview of the good run is closed, and the failed run shows none in its place.
void TestStep2Window::failedRunAfterAGoodOneShowsNoSheet() {
    show();
    pressRun();
    auto* preview = WindowHost::instance().objectAs<FakePreview>(WindowNames::Preview);
    QCOMPARE(preview->rowsSeen, 2);

    // ReadWrite keeps the content, so that resize leaves the first half of a real workbook. The
    // window is not activated again before the second run, which means the run itself must read
    // the file afresh.
    QFile cut(workbook());
    QVERIFY(cut.open(QIODevice::ReadWrite));
    QVERIFY(cut.resize(cut.size() / 2));
    cut.close();
    pressRun();
    QCOMPARE(m_dialogs->messages,
             QStringList{workbook() + QStringLiteral(" isimli dosya okunamadı: dosya bozuk. Hiçbir cevap "
                                                     "kağıdı hazırlanmadı.")});
    // One unload without a second load: the old preview was closed and not reopened. The students
    // of the good run are gone from the table as well.
    QCOMPARE(preview->unloads, 1);
    QCOMPARE(preview->loads, 1);
    QVERIFY(!preview->isLoaded());
    QCOMPARE(anaKodRows(*m_db).size(), size_t(0));
}

// The store takes records of at most 1,200 bytes here: the student with long texts in 24 columns
// is refused, the students around it are stored and previewed, and the operator is told.
void TestStep2Window::refusedRowAmongGoodOnes() {
    const QStringList names = FieldKindList().mid(0, 24);
    handOver(names, 0);
    QStringList header;
    QStringList crowded;
    for (int c = 0; c < names.size(); ++c) {
        header << names[c];
        // The letter takes two bytes, so even at 50 letters in each of the 24 columns the texts
        // come to 2,400 bytes, twice the limit set below.
        crowded << QString(names[c] == u"Adres" || names[c] == u"eposta" ? 255 : 50, u'ş');
    }
    QVERIFY(writeWorkbook(workbook(), header, {{"#1", "#101", "Ali"}, crowded, {"#3", "#103", "Veli"}}));
    show();
    // SQLite keeps this limit per connection, so it must be set on the one the window's session
    // holds. That is reachable only after show() has set m_window, and the limit must be in place
    // before the run.
    sqlite3_limit(m_window->session().database->handle(), SQLITE_LIMIT_LENGTH, 1200);
    pressRun();
    QCOMPARE(m_dialogs->messages, QStringList{QStringLiteral("1 öğrenci kaydedilemedi")});
    // The refused student leaves no gap: "Veli", third in the workbook, is the second stored row.
    const auto rows = anaKodRows(*m_db);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0][2], QStringLiteral("Ali"));
    QCOMPARE(rows[1][2], QStringLiteral("Veli"));
    QCOMPARE(WindowHost::instance().objectAs<FakePreview>(WindowNames::Preview)->rowsSeen, 2);
}

// Both windows are loaded before the exit, so closing one can be told apart from ending the
// program. The picked path remains in the session of the unloaded window.
void TestStep2Window::exitClosesOnlyThisWindow() {
    show();
    WindowHost::instance().show(WindowNames::Step1);
    show();
    m_window->Command4_Click();
    QVERIFY(!m_window->isLoaded());
    QVERIFY(WindowHost::instance().object(WindowNames::Step1)->isLoaded());
    QVERIFY(!WindowHost::instance().programEnded());
    QCOMPARE(m_window->session().ExcelPath, workbook());
}

// The macro supplies the main function with the application object that widgets need. The moc
// include below it is required because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestStep2Window)
#include "test_step2window.moc"
