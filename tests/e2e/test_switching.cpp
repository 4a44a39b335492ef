// Switching between the windows as the operator does, offscreen: Step 1, Step 2 and the preview
// made active by the platform, the way a click on them does. Every return to Step 2 restores the
// mapping and the photo and barcode choices saved for the form type that Step 1 handed over last,
// and "Yazdır" stores what Step 2 shows under that form type.
#include "Ana.h"
#include "BarcodeFont.h"
#include "ControlSpec.h"
#include "Database.h"
#include "Dialogs.h"
#include "PreCevap.h"
#include "ScriptedDialogs.h"
#include "SheetViewer.h"
#include "Step2Fixture.h"
#include "TableLayouts.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"
#include "frmPencere2.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace brelunda;

namespace {

const QString LayoutFile = QStringLiteral(RESOURCES_DIR "/ornek.fmt");

// What one form type keeps for Step 2: the targets of workbook columns 1..4 and its photo and
// barcode choices.
struct SavedChoices {
    QString code;
    QString name;
    QStringList targets;
    QString photoColumn;
    QString photoTarget;
    QString barcodeColumn;
};

// Both form types place the same four fields, so the lists of the first hand-over offer what
// either one maps to.
const SavedChoices A{
    QStringLiteral("001"),
    QStringLiteral("ARA"),
    {QStringLiteral("TC"), QStringLiteral("Numara"), QStringLiteral("Ad"), QStringLiteral("Soyad")},
    QStringLiteral("Öğrenci No"),
    QStringLiteral("Numara"),
    QStringLiteral("Öğrenci No")};
const SavedChoices B{
    QStringLiteral("002"),
    QStringLiteral("FİNAL"),
    {QStringLiteral("Numara"), QStringLiteral("TC"), QStringLiteral("Soyad"), QStringLiteral("Ad")},
    QStringLiteral("TC Kimlik No"),
    QStringLiteral("TC"),
    QStringLiteral("TC Kimlik No")};

QString programFile(const QString& name) {
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

void saveFormType(Database& db, const SavedChoices& saved) {
    auto kod = db.openTable(KodTable);
    kod->addNew();
    kod->setValue(QStringLiteral("Sec_Kod"), saved.code);
    kod->setValue(QStringLiteral("Sec_Ad"), saved.name);
    kod->update();
    writeSabitRow(
        db, saved.code,
        {{QStringLiteral("Ad"), QStringLiteral("12"), QStringLiteral("2")},
         {QStringLiteral("Soyad"), QStringLiteral("12"), QStringLiteral("2,7")}},
        {{QStringLiteral("TC"), QStringLiteral("1")}, {QStringLiteral("Numara"), QStringLiteral("2")}},
        saved.targets);
    auto sabit = db.openTable(SabitTable);
    sabit->setIndex(SecKodIndex);
    sabit->seek(saved.code);
    sabit->edit();
    sabit->setValue(QStringLiteral("FMT"), LayoutFile);
    sabit->update();
    writeSabit3Row(db, saved.code, saved.photoColumn, saved.photoTarget, saved.barcodeColumn,
                   QStringLiteral("Barkod"));
}

QString stored(const QString& table, const QString& code, const QVariant& column) {
    return storedValue(*Database::open(programFile(DatabaseFileName)), table, code, column);
}

template <typename T> T* child(WindowObject* window, const QString& name) {
    T* w = window && window->form() ? window->form()->findChild<T*>(name) : nullptr;
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

QComboBox* target(WindowObject* step2, int row) {
    return child<QComboBox>(step2, arrayName(QStringLiteral("Combo1"), row));
}

// The platform makes the window active, as a click on its title bar does, once it has delivered
// what it still had to tell, as it has between two actions of the operator.
bool clickOnto(WindowObject* window) {
    QCoreApplication::processEvents();
    QWidget* form = window->form();
    form->activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == form; });
}

void click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types a form-type name into Step 1's box, one keystroke after another.
void typeName(frmPencere* step1, const QString& name) {
    QComboBox* box = step1->Combo2();
    box->setFocus();
    box->clearEditText();
    QTest::keyClicks(box, name);
}

} // namespace

class TestSwitching : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedDialogs* m_dialogs = nullptr;
    int m_students = 0;

    WindowHost& host() { return WindowHost::instance(); }
    frmPencere* step1() { return host().objectAs<frmPencere>(WindowNames::Step1); }
    frmPencere2* step2() { return host().objectAs<frmPencere2>(WindowNames::Step2); }

    // What Step 2 shows of the form type's saved choices.
    void verifyStepTwoShows(const SavedChoices& saved) {
        for (int r = 0; r < saved.targets.size(); ++r)
            QCOMPARE(target(step2(), r)->currentText(), saved.targets[r]);
        QCOMPARE(child<QComboBox>(step2(), QStringLiteral("Combo2"))->currentText(), saved.photoColumn);
        QCOMPARE(target(step2(), 32)->currentText(), saved.photoTarget);
        QCOMPARE(child<QComboBox>(step2(), QStringLiteral("Combo3"))->currentText(), saved.barcodeColumn);
    }

    // "Bilgi" in the start window, then the form type typed into Step 1 and "İleri".
    void handOver(const QString& typed) {
        if (!step1() || !step1()->isLoaded()) {
            host().show(WindowNames::Start);
            click(child<QPushButton>(host().object(WindowNames::Start), QStringLiteral("Command1")));
        }
        QVERIFY(clickOnto(step1()));
        typeName(step1(), typed);
        QVERIFY(!step1()->Text2()->text().isEmpty());
        click(step1()->button(QStringLiteral("Command5")));
        QVERIFY(step2() && step2()->isLoaded());
    }

private slots:
    void initTestCase() {
        QVERIFY(BarcodeFont::install());
        QFile::remove(programFile(QStringLiteral("bualani.bmp")));
        QVERIFY(QFile::copy(QStringLiteral(RESOURCES_DIR "/bualani.bmp"),
                            programFile(QStringLiteral("bualani.bmp"))));
        const QString workbook = m_dir.filePath(QStringLiteral("sınıf.xls"));
        const std::vector<QStringList> students{{"#12345678901", "#1001", "Şule", "ÇELİK"},
                                                {"#10000000146", "#1002", "İbrahim", "ÖZTÜRK"},
                                                {"#10000000250", "#1003", "Ayşe", "YILMAZ"}};
        m_students = int(students.size());
        QVERIFY(writeWorkbook(workbook, {"TC Kimlik No", "Öğrenci No", "Adı", "Soyadı"}, students));
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs->fileAnswer = [workbook](const ScriptedDialogs::FileQuestion&) { return workbook; };
        m_dialogs = dialogs.get();
        setDialogService(std::move(dialogs));
    }

    void init() {
        host().reset();
        host().registerWindow(WindowNames::Start, [] { return std::make_unique<Ana>(); });
        host().registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
        host().registerWindow(WindowNames::Step2, [] { return std::make_unique<frmPencere2>(); });
        host().registerWindow(WindowNames::Preview, [] { return std::make_unique<PreCevap>(); });
        QFile::remove(programFile(DatabaseFileName));
        std::shared_ptr<Database> db = makeFormTypeDatabase(programFile(DatabaseFileName));
        saveFormType(*db, A);
        saveFormType(*db, B);
        m_dialogs->questions.clear();
        m_dialogs->messages.clear();
    }

    void cleanup() {
        host().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(programFile(DatabaseFileName));
    }

    // Back in Step 2 by a click, from Step 1 or from the preview: choices not yet run are
    // replaced by the saved ones again.
    void clickingBackToStepTwoRestoresTheSavedChoices() {
        handOver(QStringLiteral("ara"));
        verifyStepTwoShows(A);
        target(step2(), 0)->setCurrentIndex(target(step2(), 0)->findText(QStringLiteral("Soyad")));
        child<QComboBox>(step2(), QStringLiteral("Combo3"))->setEditText(QStringLiteral("Adı"));

        QVERIFY(clickOnto(step1()));
        QVERIFY(clickOnto(step2()));
        verifyStepTwoShows(A);

        click(child<QPushButton>(step2(), QStringLiteral("Command3")));
        WindowObject* preview = host().object(WindowNames::Preview);
        QVERIFY(preview && preview->isLoaded());
        target(step2(), 1)->setCurrentIndex(-1);
        QVERIFY(clickOnto(preview));
        QVERIFY(clickOnto(step2()));
        verifyStepTwoShows(A);
        QCOMPARE(m_dialogs->questions.size(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // Form type A handed over, back to Step 1, form type B handed over: Step 2 shows B's saved
    // choices, and "Yazdır" stores them under B and leaves A's as they were.
    void theNextFormTypeHandedOverIsTheOneShown() {
        handOver(QStringLiteral("ara"));
        verifyStepTwoShows(A);

        handOver(QStringLiteral("final"));
        QCOMPARE(runState().CurrentFormTypeCode, B.code);
        verifyStepTwoShows(B);

        click(child<QPushButton>(step2(), QStringLiteral("Command3")));
        auto* preview = host().objectAs<PreCevap>(WindowNames::Preview);
        QVERIFY(preview && preview->isLoaded());
        QCOMPARE(preview->CRViewer1()->pageCount(), m_students);
        for (int k = 0; k < B.targets.size(); ++k) {
            QCOMPARE(stored(SabitTable, B.code, SabitPos::ColumnTarget1 + k), B.targets[k]);
            QCOMPARE(stored(SabitTable, A.code, SabitPos::ColumnTarget1 + k), A.targets[k]);
        }
        QCOMPARE(stored(Sabit3Table, B.code, QStringLiteral("BarkodExc")), B.barcodeColumn);
        QCOMPARE(stored(Sabit3Table, B.code, QStringLiteral("ResimAln")), B.photoTarget);
        QCOMPARE(stored(Sabit3Table, A.code, QStringLiteral("BarkodExc")), A.barcodeColumn);
        QCOMPARE(m_dialogs->questions.size(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
    }
};

QTEST_MAIN(TestSwitching)
#include "test_switching.moc"
