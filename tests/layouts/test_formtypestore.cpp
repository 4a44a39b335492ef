/*
 * Drives the Step 1 window frmPencere as an operator would, by typing names, filling boxes and
 * clicking buttons, and checks what reaches the database tables and what comes back. init() puts a
 * fresh copy of the delivered database beside the program before each case, and cleanup() tears
 * down the windows first and the file after them. Between the two, helpers prepare rows directly
 * through Database, and the cases read the tables back the same way. The global RunState and the
 * scripted dialogs outlive a single case, so cases set or clear the parts they look at.
 * FaultInPlace makes the database refuse work for the length of a scope.
 */
#include "Database.h"
#include "Dialogs.h"
#include "GridPreviewWidget.h"
#include "LockHolder.h"
#include "PlainUser.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "Step2Fixture.h"
#include "TableLayouts.h"
#include "TurkishText.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace brelunda;

namespace {

// A Kod_001 row written as "code=name"; a name of "<null>" stores no name.
using Registered = QStringList;

// The file sits next to the test program, which is also the folder the window makes current when
// it is activated.
QString databasePath() {
    return QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName;
}

std::shared_ptr<Database> db() {
    return Database::open(databasePath());
}

// Read-only for whoever runs: permissions first, then for the super-user the immutable
// attribute, which also binds a descriptor opened before. Returns whether the file has the state
// asked for.
bool setWritable(bool writable) {
    const QString path = databasePath();
    // Cases that delete the database still pass through cleanup(). Returning here also keeps the
    // ReadWrite probe below from creating an empty file.
    if (!QFile::exists(path))
        return true;
    // The immutable attribute has to go first, since a file that carries it refuses a change of
    // permissions as well.
    if (writable && !plainuser::boundByFileModes())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    QFile::setPermissions(path, writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
    // If the file still opens for writing, permissions do not bind this user, and only then is the
    // attribute needed.
    if (!writable && QFile(path).open(QIODevice::ReadWrite))
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
    // Judged by a real attempt to open the file, so a chattr that is missing or refused shows up
    // as false.
    return QFile(path).open(QIODevice::ReadWrite) == writable;
}

int rowCount(const QString& table) {
    return db()->openTable(table)->recordCount();
}

// Values of every row of `table` in stored order, one row per entry.
QList<QStringList> rows(const QString& table) {
    QList<QStringList> out;
    std::unique_ptr<Recordset> rs = db()->openTable(table);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        QStringList row;
        // A null is spelled "<null>" so that comparisons can tell it from an empty string.
        for (int i = 0; i < rs->fieldCount(); ++i)
            row << rs->value(i).value_or(QStringLiteral("<null>"));
        out << row;
    }
    return out;
}

// Columns that are not listed get no value here, which lets a case build a partly filled row.
void addRow(Database& database, const QString& table, const QList<std::pair<QString, QString>>& values) {
    std::unique_ptr<Recordset> rs = database.openTable(table);
    rs->addNew();
    for (const auto& [column, value] : values)
        rs->setValue(column, value);
    rs->update();
}

void registerAll(const Registered& registered) {
    std::shared_ptr<Database> database = db();
    std::unique_ptr<Recordset> rs = database->openTable(KodTable);
    // One transaction covers the whole list, which matters for lastCode() with its up to 999 rows.
    // Rows are added in list order, and some cases depend on that order.
    database->beginTransaction();
    for (const QString& entry : registered) {
        const QString code = entry.section(u'=', 0, 0);
        // Everything after the first "=" belongs to the name, so a name may itself contain "=".
        const QString name = entry.section(u'=', 1);
        rs->addNew();
        rs->setValue(QStringLiteral("Sec_Kod"), code);
        rs->setValue(QStringLiteral("Sec_Ad"), name == QStringLiteral("<null>") ? DbValue() : DbValue(name));
        rs->update();
    }
    database->commit();
}

// The column is a QVariant so that callers can give either a position or a name. A missing row
// comes back as "<no row>" and a null as "<null>", so neither passes for an empty value.
QString stored(const QString& table, const QString& code, const QVariant& column) {
    return storedValue(*db(), table, code, column);
}

// A file that cannot be opened gives the same empty array as an empty file; callers check
// existence separately where it matters.
QByteArray fileBytes() {
    QFile file(databasePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What keeps a save from being stored.
enum class Fault { Locked, LockedForReading, ReadOnly, Full, Damaged };

// A fault in place for as long as the object lives.
class FaultInPlace {
public:
    // A constructor cannot report failure, so callers must check inPlace() before relying on the
    // fault.
    explicit FaultInPlace(Fault fault) : m_fault(fault) {
        switch (fault) {
        case Fault::Locked:
        case Fault::LockedForReading:
            // The write lock still lets the window read the tables, while the exclusive one blocks
            // reading too. Both are expected to end in the cause Busy.
            m_lock.emplace(databasePath(),
                           fault == Fault::Locked ? LockHolder::Kind::Write : LockHolder::Kind::Exclusive);
            m_inPlace = m_lock->isHeld();
            break;
        case Fault::ReadOnly:
            m_inPlace = setWritable(false);
            break;
        case Fault::Full:
            // No file may hold more than a byte, so every write fails as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            // The old limit is kept for the destructor. The signal is ignored because its default
            // action would end the process; with it ignored, the write call returns an error
            // instead.
            getrlimit(RLIMIT_FSIZE, &m_limit);
            {
                // Only the soft limit is lowered. The hard limit stays as it was, so a process
                // without privileges can raise the soft one again.
                rlimit full = m_limit;
                full.rlim_cur = 1;
                m_inPlace = setrlimit(RLIMIT_FSIZE, &full) == 0;
            }
            break;
        case Fault::Damaged:
            // The damage is permanent: the destructor does not repair the file, and the next
            // init() replaces it.
            m_inPlace = damageTable(SabitTable);
            break;
        }
    }
    // Undoes what outlives the object, namely file permissions and the process limit. A lock needs
    // no line here, because it is released when m_lock is destroyed.
    ~FaultInPlace() {
        if (m_fault == Fault::ReadOnly)
            setWritable(true);
        if (m_fault == Fault::Full)
            setrlimit(RLIMIT_FSIZE, &m_limit);
    }
    // A copy would lift the fault when the first of the two objects dies, while the other still
    // claims that it is in place.
    FaultInPlace(const FaultInPlace&) = delete;
    FaultInPlace& operator=(const FaultInPlace&) = delete;
    bool inPlace() const { return m_inPlace; }

private:
    // Overwrites the table's first page with bytes that are no page at all, and counts the change
    // in the file's header, as any writer does, so that no connection trusts its cached pages.
    static bool damageTable(const QString& table) {
        // SQLite itself is asked where the table starts, through a read-only connection that is
        // closed again before the file is changed. If opening or preparing fails, no row is found
        // and the page stays 0.
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                           "WHERE name = ?1 COLLATE NOCASE",
                           -1, &query, nullptr);
        // The UTF-8 bytes are held in a variable because constData() points into them. The query
        // ignores ASCII case, so the constant need not match the spelling in the schema.
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(query, 1, name.constData(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(query) == SQLITE_ROW;
        const qint64 page = found ? sqlite3_column_int64(query, 0) : 0;
        const qint64 pageSize = found ? sqlite3_column_int64(query, 1) : 0;
        sqlite3_finalize(query);
        sqlite3_close(db);
        // Offset of the file change counter in an SQLite header, stored as four bytes, most
        // significant first.
        constexpr qint64 ChangeCounter = 24;
        QFile file(databasePath());
        // Page 1 holds the file header and the schema, so a result of 1 or less is rejected:
        // overwriting it would destroy the whole database rather than one table.
        if (page <= 1 || !file.open(QIODevice::ReadWrite) || !file.seek(ChangeCounter))
            return false;
        const QByteArray counter = file.read(4);
        quint32 changes = qFromBigEndian<quint32>(counter.constData()) + 1;
        char bumped[4];
        qToBigEndian(changes, bumped);
        // Pages are numbered from 1, so page 3 of 4096 bytes starts at 2 * 4096 = 8192. The chain
        // stops at the first step that fails. A page beginning with 0xff has no valid b-tree type,
        // which SQLite reports as corruption.
        return file.seek(ChangeCounter) && file.write(bumped, 4) == 4 && file.seek((page - 1) * pageSize) &&
               file.write(QByteArray(pageSize, '\xff')) == pageSize;
    }

    Fault m_fault;
    bool m_inPlace = false;
    // Optional because just two of the faults take a lock.
    std::optional<LockHolder> m_lock;
    // Filled for Fault::Full only, and read back by the destructor under the same condition.
    rlimit m_limit{};
};

// A second window whose sole use is to take the activation away from Step 1, so that showing Step
// 1 again counts as a new activation.
class OtherWindow : public WindowObject {
public:
    OtherWindow() : WindowObject(QStringLiteral("other")) {}

protected:
    FormWidget* createForm(QWidget* owner) override {
        return new FormWidget(QStringLiteral("other"), 3000, 2000, Qt::gray, owner);
    }
};

} // namespace

// initTestCase() runs once, init() and cleanup() around each case and around each data row. The
// small private helpers stand for operator actions and act on a window obtained from open().
class TestFormTypeStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstActivationListsInStoredOrder();
    void activationEntersTheProgramFolder();
    void codeAllocation_data();
    void codeAllocation();
    void everyKeystrokeLoadsAsTyped();
    void choosingAnEntryLoadsIt();
    void roundTripOfAFullLayout();
    void loadingEmptiesTheEditorButFontsAndPhoto();
    void loadingSelectsStoredNamesIgnoringCase();
    void loadingMakesTheLastCodingListCurrent();
    void savingTwiceAddsNoRow();
    void savingKeepsTheStepTwoColumns();
    void fontSizes_data();
    void fontSizes();
    void photoArea_data();
    void photoArea();
    void upperSaveRegistersOnly();
    void names_data();
    void names();
    void nameTooLongRegistersNothing();
    void lastCode_data();
    void lastCode();
    void emptyCodeStoresNothing();
    void readOnlyDatabase();
    void failedSaveTellsTheOperator_data();
    void failedSaveTellsTheOperator();
    void madeReadOnlyWhileConnected();
    void databaseDeletedWhileOpen();
    void emptyFileIsLeftEmpty();
    void saveWithoutADatabaseTellsTheOperator_data();
    void saveWithoutADatabaseTellsTheOperator();

private:
    frmPencere* open();
    void close(frmPencere* w);
    void type(frmPencere* w, const QString& name);
    void saveWithLeftEdge(frmPencere* w, const QString& name, const QString& left);
    void fillLayout(frmPencere* w);
    QTemporaryDir m_dir;
    QString m_fmt;
    // Not owned: the dialog service holds the object, and this pointer is kept for reading the
    // recorded messages.
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestFormTypeStore::initTestCase() {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The pointer has to be taken before the move, after which the local unique_ptr is empty.
    m_dialogs = dialogs.get();
    setDialogService(std::move(dialogs));
    QVERIFY(m_dir.isValid());
    m_fmt = m_dir.filePath(QStringLiteral("form.fmt"));
    QFile f(m_fmt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Three timing rows and twenty windows. Window k sits on row k + 1, so the first line is
    // "02=02=03=05=0=D=ABC=" and the last starts with "21=21". The count of 20 is what later cases
    // look for.
    f.write("3=0=0=D=\r\n");
    for (int k = 1; k <= 20; ++k)
        f.write(QStringLiteral("%1=%1=03=05=0=D=ABC=\r\n").arg(k + 1, 2, 10, QChar(u'0')).toLatin1());
}

void TestFormTypeStore::init() {
    // QFile::copy refuses to overwrite, so a file left by an aborted run has to go first.
    QFile::remove(databasePath());
    QVERIFY(QFile::copy(QStringLiteral(DELIVERED_DB), databasePath()));
    // The copy takes over the permissions of its source, which may be read-only.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    WindowHost::instance().registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
    // RunState is global and survives from case to case. The photo area is zeroed so that no case
    // sees numbers left by another.
    RunState& state = runState();
    state.PictureLeft = 0;
    state.PictureTop = 0;
    state.PictureWidth = 0;
    state.PictureHeight = 0;
}

void TestFormTypeStore::cleanup() {
    m_dialogs->messages.clear();
    WindowHost::instance().reset();
    // No event loop runs between cases, so objects waiting for deleteLater() are deleted here,
    // before the database file goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An immutable file cannot be removed, so this has to come before the remove. It covers cases
    // that failed while the file was read-only.
    setWritable(true);
    QFile::remove(databasePath());
}

// Creates the window on the first call and shows the existing one on later calls, until close()
// has ended it.
frmPencere* TestFormTypeStore::open() {
    WindowHost::instance().show(WindowNames::Step1);
    return WindowHost::instance().objectAs<frmPencere>(WindowNames::Step1);
}

void TestFormTypeStore::close(frmPencere* w) {
    w->button(QStringLiteral("Command4"))->click();
    // Carries out the pending deletion at once, so that the next open() builds a new window.
    // Callers take a new pointer from open() afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestFormTypeStore::type(frmPencere* w, const QString& name) {
    // Replaces the whole text in one change, unlike key presses. Setting the text that is already
    // there is no change and loads nothing, so cases that want a reload type another name in
    // between.
    w->Combo2()->setEditText(name);
}

// Loads form type `name`, types `left` into text row 1's left edge and saves with the lower "Kaydet".
void TestFormTypeStore::saveWithLeftEdge(frmPencere* w, const QString& name, const QString& left) {
    // The name has to come first, because loading it empties the position boxes.
    type(w, name);
    w->Text1(0)->setText(left);
    w->button(QStringLiteral("Command3"))->click();
}

// Every box of the editor, each with a value of its own.
void TestFormTypeStore::fillLayout(frmPencere* w) {
    // Text row i uses Text1(2i) for the left edge, Text1(2i + 1) for the top and Text4(i) for the
    // font size. Row 3 gets "3,5", "4" and "11".
    for (int i = 0; i < frmPencere::TextRows; ++i) {
        w->Combo1(i)->setCurrentIndex(i);
        w->Text1(2 * i)->setText(QStringLiteral("%1,5").arg(i));
        w->Text1(2 * i + 1)->setText(QString::number(i + 1));
        w->Text4(i)->setText(QString::number(i + 8));
    }
    // Coding row r takes list entry 20 + r, so together with the text rows each field kind from 0
    // to 37 is chosen once. Its boxes are Text1(80 + 2r) and Text1(81 + 2r), and every third row
    // is ticked.
    for (int r = 0; r < frmPencere::CodingRows; ++r) {
        w->Combo1(frmPencere::TextRows + r)->setCurrentIndex(20 + r);
        w->Text1(80 + 2 * r)->setText(QString::number(r + 1));
        w->Text1(81 + 2 * r)->setText(QStringLiteral("y%1").arg(r));
        w->Check1(r)->setChecked(r % 3 == 0);
    }
    // The photo boxes in order are top, left, height, width and folder. Four different numbers
    // make a mix-up of any two visible.
    w->Text1(40)->setText(QStringLiteral("1,5"));
    w->Text1(41)->setText(QStringLiteral("2,5"));
    w->Text1(42)->setText(QStringLiteral("4"));
    w->Text1(43)->setText(QStringLiteral("3,25"));
    w->Text1(44)->setText(QStringLiteral("/fotoğraflar/sınıf 9"));
    w->Text3()->setText(m_fmt);
}

void TestFormTypeStore::firstActivationListsInStoredOrder() {
    // Registered before the window opens, since the list is filled on its first activation. BETA
    // stands first because the table's order counts, not the code or the alphabet, and the row
    // without a name is left out.
    registerAll({QStringLiteral("002=BETA"), QStringLiteral("003=<null>"), QStringLiteral("001=ALFA")});
    frmPencere* w = open();
    QComboBox* names = w->Combo2();
    QCOMPARE(names->count(), 2);
    QCOMPARE(names->itemText(0), QStringLiteral("BETA"));
    QCOMPARE(names->itemText(1), QStringLiteral("ALFA"));
    QCOMPARE(names->currentText(), QString());
    QCOMPARE(w->Text2()->text(), QString());
}

void TestFormTypeStore::activationEntersTheProgramFolder() {
    registerAll({QStringLiteral("001=ALFA")});
    frmPencere* w = open();
    QCOMPARE(w->Combo2()->count(), 1);

    // Activated again after another window: the folder is set again, the list is not refilled.
    registerAll({QStringLiteral("002=BETA")});
    WindowHost::instance().registerWindow(QStringLiteral("other"),
                                          [] { return std::make_unique<OtherWindow>(); });
    WindowHost::instance().show(QStringLiteral("other"));
    // Moves the current folder away, so that the check after open() shows the activation setting
    // it again.
    QDir::setCurrent(m_dir.path());
    QCOMPARE(open(), w);
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
    // BETA is in the table by now, but a window that is only activated again keeps its old list.
    QCOMPARE(w->Combo2()->count(), 1);
}

void TestFormTypeStore::codeAllocation_data() {
    QTest::addColumn<Registered>("registered");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");

    const Registered two{QStringLiteral("001=ALFA"), QStringLiteral("002=BETA")};
    // Nine codes bring the next one to two digits, so padding must give "010" and not "0010".
    Registered nine;
    for (int k = 1; k <= 9; ++k)
        nine << QStringLiteral("00%1=F%1").arg(k);
    QTest::newRow("first name on an empty table") << Registered() << "alfa"
                                                  << "001";
    QTest::newRow("registered name in lower case") << two << "beta"
                                                   << "002";
    QTest::newRow("third name") << two << "gama"
                                << "003";
    QTest::newRow("after 009") << nine << "yeni"
                               << "010";
    // The next code is the highest plus one: neither the free 002, nor the row count plus one, nor
    // the successor of the last stored row.
    QTest::newRow("after a gap") << Registered{QStringLiteral("005=E"), QStringLiteral("001=A")} << "z"
                                 << "006";
    QTest::newRow("empty name") << two << ""
                                << "003";
    // A null name is not equal to the empty name typed, yet its code 004 still counts towards the
    // highest, which gives 005.
    QTest::newRow("a row without a name matches nothing")
        << Registered{QStringLiteral("004=<null>"), QStringLiteral("001=A")} << ""
        << "005";
    // Names are compared in Turkish upper case: "istanbul" becomes "İSTANBUL" and matches, while
    // "ıstanbul" in the next row becomes "ISTANBUL" and does not.
    QTest::newRow("Turkish i") << Registered{QStringLiteral("001=İSTANBUL")} << "istanbul"
                               << "001";
    QTest::newRow("dotless ı is another letter") << Registered{QStringLiteral("001=İSTANBUL")} << "ıstanbul"
                                                 << "002";
    // A pattern match in the query would take "%" as a wildcard and wrongly find A%B here.
    QTest::newRow("percent is a letter") << Registered{QStringLiteral("001=A%B")} << "AXB"
                                         << "002";
}

void TestFormTypeStore::codeAllocation() {
    QFETCH(Registered, registered);
    QFETCH(QString, typed);
    QFETCH(QString, code);
    registerAll(registered);
    frmPencere* w = open();
    // Moves the box off its initial empty text, so that the rows that type an empty name also
    // cause a change.
    type(w, QStringLiteral("x"));
    type(w, typed);
    QCOMPARE(w->Text2()->text(), code);
    // Typing a name shows its future code but registers nothing; that is left to the save buttons.
    QCOMPARE(rowCount(KodTable), int(registered.size()));
}

void TestFormTypeStore::everyKeystrokeLoadsAsTyped() {
    registerAll({QStringLiteral("001=AB"), QStringLiteral("002=ABCD")});
    frmPencere* w = open();
    w->form()->activateWindow();
    w->Combo2()->setFocus();
    // The window system may grant the focus late, so the check is retried instead of made once.
    QTRY_VERIFY(w->Combo2()->hasFocus());
    // Real key presses, because an editable combo box could complete "ab" to a listed name. The
    // text must stay as typed, in lower case, while the code of AB is found.
    QTest::keyClicks(w->Combo2(), QStringLiteral("ab"));
    QCOMPARE(w->Combo2()->currentText(), QStringLiteral("ab"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));
    QTest::keyClick(w->Combo2(), Qt::Key_C);
    QCOMPARE(w->Combo2()->currentText(), QStringLiteral("abc"));
    // "abc" is the beginning of ABCD but not equal to it, so it counts as a new name.
    QCOMPARE(w->Text2()->text(), QStringLiteral("003"));
    // An editable combo box by default inserts the typed text as a new entry on Return; the list
    // must stay at two.
    QTest::keyClick(w->Combo2(), Qt::Key_Return);
    QCOMPARE(w->Combo2()->count(), 2);
}

void TestFormTypeStore::choosingAnEntryLoadsIt() {
    registerAll({QStringLiteral("001=ALFA"), QStringLiteral("002=BETA")});
    {
        // The block lets go of the database handle before the window is opened.
        std::shared_ptr<Database> database = db();
        // The layout row belongs to the second code only, so finding the path in Text3 proves that
        // the second entry was loaded.
        addRow(*database, SabitTable,
               {{QStringLiteral("Sec_Kod"), QStringLiteral("002")}, {QStringLiteral("FMT"), m_fmt}});
    }
    frmPencere* w = open();
    // Nothing is selected at first: the first Down reaches ALFA, the second BETA.
    QTest::keyClick(w->Combo2(), Qt::Key_Down);
    QTest::keyClick(w->Combo2(), Qt::Key_Down);
    QCOMPARE(w->Combo2()->currentText(), QStringLiteral("BETA"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    QCOMPARE(w->Text3()->text(), m_fmt);
    // Choosing the entry also reads the file that the path names, not just the path itself.
    QCOMPARE(int(w->fmtFile().WindowCount), 20);
}

void TestFormTypeStore::roundTripOfAFullLayout() {
    frmPencere* w = open();
    type(w, QStringLiteral("deneme"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));
    fillLayout(w);
    w->button(QStringLiteral("Command3"))->click();
    close(w);

    RunState& state = runState();
    // Values that cannot come from this layout, so the numbers checked later must have been
    // written by the load.
    state.PictureLeft = 7;
    state.PictureFolder = QStringLiteral("eski");
    w = open();
    QCOMPARE(w->Combo2()->count(), 1);
    QCOMPARE(w->Combo2()->itemText(0), QStringLiteral("DENEME"));
    w->Combo2()->setCurrentIndex(0);
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));

    for (int i = 0; i < frmPencere::TextRows; ++i) {
        QCOMPARE(w->Combo1(i)->currentIndex(), i);
        QCOMPARE(w->Text1(2 * i)->text(), QStringLiteral("%1,5").arg(i));
        QCOMPARE(w->Text1(2 * i + 1)->text(), QString::number(i + 1));
        QCOMPARE(w->Text4(i)->text(), QString::number(i + 8));
    }
    for (int r = 0; r < frmPencere::CodingRows; ++r) {
        QCOMPARE(w->Combo1(frmPencere::TextRows + r)->currentIndex(), 20 + r);
        QCOMPARE(w->Text1(80 + 2 * r)->text(), QString::number(r + 1));
        QCOMPARE(w->Text1(81 + 2 * r)->text(), QStringLiteral("y%1").arg(r));
        QCOMPARE(w->Check1(r)->isChecked(), r % 3 == 0);
    }
    QCOMPARE(w->Text1(40)->text(), QStringLiteral("1,5"));
    QCOMPARE(w->Text1(41)->text(), QStringLiteral("2,5"));
    QCOMPARE(w->Text1(42)->text(), QStringLiteral("4"));
    QCOMPARE(w->Text1(43)->text(), QStringLiteral("3,25"));
    QCOMPARE(w->Text1(44)->text(), QStringLiteral("/fotoğraflar/sınıf 9"));
    QCOMPARE(w->Text3()->text(), m_fmt);
    QCOMPARE(int(w->fmtFile().WindowCount), 20);
    QVERIFY(!w->Picture1()->picture().isEmpty());

    // Centimetres times 567, rounded half to even: 2,5 gives 1417.5 and so 1418, 1,5 gives 850.5
    // and so 850, 3,25 gives 1842.75 and so 1843, and 4 gives 2268.
    QCOMPARE(int(state.PictureLeft), 1418);
    QCOMPARE(int(state.PictureTop), 850);
    QCOMPARE(int(state.PictureWidth), 1843);
    QCOMPARE(int(state.PictureHeight), 2268);
    QCOMPARE(state.PictureFolder, QStringLiteral("/fotoğraflar/sınıf 9"));
    // Step 1 has saved no offset, and the state holds it as an empty text rather than as a number.
    QVERIFY(state.StoredTopOffset.isText());
    QCOMPARE(state.StoredTopOffset.toText(), QString());

    // Stored as typed, by the columns' positions.
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::TextFieldName1), QStringLiteral("TC"));
    // The positions run on by row, so adding 2 reaches the third text row, whose left edge was
    // typed as "2,5".
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::TextFieldLeft1 + 2), QStringLiteral("2,5"));
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::TextFieldTop1 + 19), QStringLiteral("20"));
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::CodingFieldName1 + 17),
             FieldKindList().at(37));
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::CodingWindowNo1 + 11), QStringLiteral("12"));
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::CodingSpare1), QStringLiteral("y0"));
    // Columns 1 to 18 hold the ticks of the coding rows: row 0 is ticked, row 1 is not. Columns 19
    // and 20 have no row in the editor and store 0. The font sizes start at column 21 with the 8
    // of text row 0.
    QCOMPARE(stored(Sabit2Table, QStringLiteral("001"), 1), QStringLiteral("1"));
    QCOMPARE(stored(Sabit2Table, QStringLiteral("001"), 2), QStringLiteral("0"));
    QCOMPARE(stored(Sabit2Table, QStringLiteral("001"), 19), QStringLiteral("0"));
    QCOMPARE(stored(Sabit2Table, QStringLiteral("001"), 20), QStringLiteral("0"));
    QCOMPARE(stored(Sabit2Table, QStringLiteral("001"), 21), QStringLiteral("8"));
    QCOMPARE(stored(Sabit3Table, QStringLiteral("001"), QStringLiteral("ResimGen")), QStringLiteral("3,25"));

    // The reloaded form type goes on to Step 2.
    w->button(QStringLiteral("Command5"))->click();
    QCOMPARE(state.CurrentFormTypeCode, QStringLiteral("001"));
    // FieldTable counts from 1 and puts the coding rows after the 20 text rows, so the last coding
    // row is entry 20 + 18 = 38.
    QCOMPARE(int(state.TextFieldCount), 20);
    QCOMPARE(state.FieldTable[1][0], Cell(QStringLiteral("TC")));
    QCOMPARE(state.FieldTable[38][0], Cell(FieldKindList().at(37)));
}

void TestFormTypeStore::loadingEmptiesTheEditorButFontsAndPhoto() {
    frmPencere* w = open();
    type(w, QStringLiteral("bir"));
    // Nothing is saved in between, so whatever is still in the boxes after the next name was kept
    // by the load itself.
    fillLayout(w);
    type(w, QStringLiteral("iki"));
    for (int i = 0; i < frmPencere::TextRows; ++i) {
        QCOMPARE(w->Combo1(i)->currentIndex(), -1);
        QCOMPARE(w->Text1(2 * i)->text(), QString());
        QCOMPARE(w->Text1(2 * i + 1)->text(), QString());
        QCOMPARE(w->Text4(i)->text(), QString::number(i + 8));
    }
    for (int r = 0; r < frmPencere::CodingRows; ++r) {
        QCOMPARE(w->Combo1(frmPencere::TextRows + r)->currentIndex(), -1);
        QCOMPARE(w->Text1(80 + 2 * r)->text(), QString());
        QCOMPARE(w->Text1(81 + 2 * r)->text(), QString());
        QVERIFY(!w->Check1(r)->isChecked());
    }
    QCOMPARE(w->Text1(41)->text(), QStringLiteral("2,5"));
    QCOMPARE(w->Text1(44)->text(), QStringLiteral("/fotoğraflar/sınıf 9"));
    QCOMPARE(w->Text3()->text(), QString());
    QVERIFY(w->Picture1()->picture().isEmpty());
    // No Sabit3 row: the state is 0 until a save computes it from the boxes.
    QCOMPARE(int(runState().PictureLeft), 0);
    QCOMPARE(runState().PictureFolder, QString());
}

void TestFormTypeStore::loadingSelectsStoredNamesIgnoringCase() {
    registerAll({QStringLiteral("001=A")});
    {
        std::shared_ptr<Database> database = db();
        // "soyad" differs in case only, "Yok" is in no list, and "SİRA" equals "Sira" only under
        // Turkish rules, where the capital of i is İ.
        addRow(*database, SabitTable,
               {{QStringLiteral("Sec_Kod"), QStringLiteral("001")},
                {QStringLiteral("TextFieldName1"), QStringLiteral("soyad")},
                {QStringLiteral("TextFieldName2"), QStringLiteral("Yok")},
                {QStringLiteral("TextFieldLeft2"), QStringLiteral("3")},
                {QStringLiteral("CodingFieldName1"), QStringLiteral("SİRA")},
                {QStringLiteral("CodingFieldName2"), QStringLiteral("Barkod")}});
    }
    frmPencere* w = open();
    type(w, QStringLiteral("a"));
    QCOMPARE(w->Combo1(0)->currentText(), QStringLiteral("Soyad"));
    QCOMPARE(w->Combo1(1)->currentIndex(), -1);
    // The position is loaded even though the name beside it selects nothing.
    QCOMPARE(w->Text1(2)->text(), QStringLiteral("3"));
    QCOMPARE(w->Combo1(20)->currentText(), QStringLiteral("Sira"));
    // The coding lists have no Barkod.
    QCOMPARE(w->Combo1(21)->currentIndex(), -1);
}

void TestFormTypeStore::loadingMakesTheLastCodingListCurrent() {
    frmPencere* w = open();
    type(w, QStringLiteral("a"));
    for (int r = 0; r < 3; ++r)
        w->Combo1(frmPencere::TextRows + r)->setCurrentIndex(r);
    w->button(QStringLiteral("Command3"))->click();
    type(w, QStringLiteral("b"));
    // Label 6 + r belongs to coding row r, so this click makes row 10 current and the value 2
    // below can only come from the load.
    w->Label1_Click(6 + 10);
    QCOMPARE(w->CurrentCodingRow(), 10);
    type(w, QStringLiteral("a"));
    // Rows 0 to 2 have stored names, and the last of them becomes current.
    QCOMPARE(w->CurrentCodingRow(), 2);
    QCOMPARE(w->Label1(6 + 2)->text(), QStringLiteral("<-"));
}

void TestFormTypeStore::savingTwiceAddsNoRow() {
    frmPencere* w = open();
    type(w, QStringLiteral("a"));
    fillLayout(w);
    w->button(QStringLiteral("Command3"))->click();
    for (const QString& table : {KodTable, SabitTable, Sabit2Table, Sabit3Table})
        QCOMPARE(rowCount(table), 1);

    // A changed value shows whether the second save rewrites the existing row or leaves it alone.
    w->Text1(0)->setText(QStringLiteral("9,75"));
    w->button(QStringLiteral("Command3"))->click();
    for (const QString& table : {KodTable, SabitTable, Sabit2Table, Sabit3Table})
        QCOMPARE(rowCount(table), 1);
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::TextFieldLeft1), QStringLiteral("9,75"));

    // A new code must add one row per table and leave the rows of 001 as they were.
    type(w, QStringLiteral("b"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    w->button(QStringLiteral("Command3"))->click();
    for (const QString& table : {KodTable, SabitTable, Sabit2Table, Sabit3Table})
        QCOMPARE(rowCount(table), 2);
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::TextFieldLeft1), QStringLiteral("9,75"));
}

void TestFormTypeStore::savingKeepsTheStepTwoColumns() {
    // Opened before the row exists, so the form type is missing from the list and is reached by
    // typing its name.
    open();
    registerAll({QStringLiteral("001=A")});
    {
        std::shared_ptr<Database> database = db();
        QList<std::pair<QString, QString>> sabit{{QStringLiteral("Sec_Kod"), QStringLiteral("001")},
                                                 {QStringLiteral("Ust"), QStringLiteral("0,5")},
                                                 {QStringLiteral("Sol"), QStringLiteral("-0,25")}};
        // Opened just to turn column positions into names, which addRow() needs. The 31 columns
        // get "c1" to "c31", so a shifted or swapped column would be noticed.
        std::unique_ptr<Recordset> rs = database->openTable(SabitTable);
        for (int k = 1; k <= 31; ++k)
            sabit.append({rs->fieldName(SabitPos::ColumnTarget1 + k - 1), QStringLiteral("c%1").arg(k)});
        addRow(*database, SabitTable, sabit);
        addRow(*database, Sabit3Table,
               {{QStringLiteral("Sec_Kod"), QStringLiteral("001")},
                {QStringLiteral("ResimExc"), QStringLiteral("foto")},
                {QStringLiteral("BarkodAln"), QStringLiteral("Barkod")}});
    }
    frmPencere* w = WindowHost::instance().objectAs<frmPencere>(WindowNames::Step1);
    type(w, QStringLiteral("A"));
    QCOMPARE(runState().StoredTopOffset, Cell(QStringLiteral("0,5")));
    QCOMPARE(runState().StoredLeftOffset, Cell(QStringLiteral("-0,25")));
    // Changes every box that Step 1 stores, so the second save really rewrites the rows that hold
    // the other columns.
    fillLayout(w);
    w->button(QStringLiteral("Command3"))->click();

    QCOMPARE(stored(SabitTable, QStringLiteral("001"), QStringLiteral("Ust")), QStringLiteral("0,5"));
    QCOMPARE(stored(SabitTable, QStringLiteral("001"), QStringLiteral("Sol")), QStringLiteral("-0,25"));
    for (int k = 1; k <= 31; ++k)
        QCOMPARE(stored(SabitTable, QStringLiteral("001"), SabitPos::ColumnTarget1 + k - 1),
                 QStringLiteral("c%1").arg(k));
    QCOMPARE(stored(Sabit3Table, QStringLiteral("001"), QStringLiteral("ResimExc")), QStringLiteral("foto"));
    QCOMPARE(stored(Sabit3Table, QStringLiteral("001"), QStringLiteral("BarkodAln")),
             QStringLiteral("Barkod"));
    // A Step 1 column in the same Sabit3 row, checked to show that the row was updated and not
    // merely skipped.
    QCOMPARE(stored(Sabit3Table, QStringLiteral("001"), QStringLiteral("ResimSol")), QStringLiteral("2,5"));
    QCOMPARE(rowCount(KodTable), 1);
}

void TestFormTypeStore::fontSizes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reloaded");
    QTest::newRow("empty") << ""
                           << "0"
                           << "10";
    QTest::newRow("zero") << "0"
                          << "0"
                          << "10";
    QTest::newRow("letters") << "abc"
                             << "0"
                             << "10";
    QTest::newRow("twelve") << "12"
                            << "12"
                            << "12";
    QTest::newRow("leading number") << "9 pt"
                                    << "9"
                                    << "9";
    // Three digits do not fit the column, so a null is stored. On loading, null and 0 both turn
    // into the default of 10.
    QTest::newRow("too wide for the column") << "100"
                                             << "<null>"
                                             << "10";
}

void TestFormTypeStore::fontSizes() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, reloaded);
    frmPencere* w = open();
    type(w, QStringLiteral("a"));
    w->Text4(4)->setText(typed);
    w->button(QStringLiteral("Command3"))->click();
    // The leading :: is needed because QFETCH has declared a local variable called stored, which
    // hides the function.
    QCOMPARE(::stored(Sabit2Table, QStringLiteral("001"), 21 + 4), stored);
    // Loading a name without saved sizes keeps the font boxes, so without this value the old text
    // could pass for a reloaded one.
    w->Text4(4)->setText(QStringLiteral("77"));
    type(w, QString());
    type(w, QStringLiteral("a"));
    QCOMPARE(w->Text4(4)->text(), reloaded);
}

void TestFormTypeStore::photoArea_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("twips");
    QTest::addColumn<bool>("fits");
    // One centimetre is 567 twips here, and halves go to the even neighbour: 2.5 * 567 = 1417.5
    // gives 1418.
    QTest::newRow("2,5 cm, half to even") << "2,5" << 1418 << true;
    QTest::newRow("1,5 cm, half to even") << "1,5" << 850 << true;
    // 57.79 * 567 = 32766.93 rounds to 32767, the largest 16-bit number. The 57,8 below gives
    // 32772.6 and is too large.
    QTest::newRow("57,79 cm, the largest") << "57,79" << 32767 << true;
    QTest::newRow("negative") << "-2,5" << -1418 << true;
    QTest::newRow("empty") << "" << 0 << true;
    QTest::newRow("letters") << "abc" << 0 << true;
    // The comma is the decimal sign, so "2.5" is read as 25, and 25 * 567 = 14175.
    QTest::newRow("point is a thousands separator") << "2.5" << 14175 << true;
    QTest::newRow("57,8 cm does not fit") << "57,8" << 0 << false;
    QTest::newRow("far too large") << "1e300" << 0 << false;
}

void TestFormTypeStore::photoArea() {
    QFETCH(QString, typed);
    QFETCH(int, twips);
    QFETCH(bool, fits);
    frmPencere* w = open();
    type(w, QStringLiteral("a"));
    for (int i = 40; i <= 43; ++i)
        w->Text1(i)->setText(typed);
    RunState& state = runState();
    // Four different values from before the save. If the typed number does not fit, all four must
    // still be there afterwards.
    state.PictureLeft = 11;
    state.PictureTop = 12;
    state.PictureWidth = 13;
    state.PictureHeight = 14;
    w->button(QStringLiteral("Command3"))->click();
    const QList<int> expected = fits ? QList<int>{twips, twips, twips, twips} : QList<int>{11, 12, 13, 14};
    QCOMPARE((QList<int>{state.PictureLeft, state.PictureTop, state.PictureWidth, state.PictureHeight}),
             expected);
    QCOMPARE(w->Text1(41)->text(), typed);

    // Loading leaves the photo boxes alone when there is nothing stored, so they are cleared by
    // hand to make the reload visible.
    for (int i = 40; i <= 43; ++i)
        w->Text1(i)->clear();
    type(w, QString());
    type(w, QStringLiteral("a"));
    // After a reload a number that does not fit leaves 0 and not the 11 to 14 from before, which
    // is why the twips column says 0 for those rows.
    QCOMPARE((QList<int>{state.PictureLeft, state.PictureTop, state.PictureWidth, state.PictureHeight}),
             (QList<int>{twips, twips, twips, twips}));
    // The text is stored as typed, even when its value does not fit the state.
    QCOMPARE(w->Text1(42)->text(), typed);
}

void TestFormTypeStore::upperSaveRegistersOnly() {
    frmPencere* w = open();
    type(w, QStringLiteral("istanbul ili"));
    w->Text1(0)->setText(QStringLiteral("1"));
    w->Text4(0)->setText(QStringLiteral("14"));
    // Stores the code and the upper-case name only; the left edge and the font size typed above
    // reach no table.
    w->button(QStringLiteral("Command1"))->click();
    QCOMPARE(rows(KodTable), (QList<QStringList>{{QStringLiteral("001"), QStringLiteral("İSTANBUL İLİ")}}));
    QCOMPARE(rowCount(SabitTable), 0);
    QCOMPARE(rowCount(Sabit2Table), 0);
    // The open window's list is not extended by a save; the name appears once the window is closed
    // and opened again.
    QCOMPARE(w->Combo2()->count(), 0);

    // Another spelling with the same Turkish capitals leads to the registered code, so the second
    // save adds no row.
    type(w, QStringLiteral("İstanbul İli"));
    w->button(QStringLiteral("Command1"))->click();
    QCOMPARE(rowCount(KodTable), 1);
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));
    QCOMPARE(w->Text1(0)->text(), QString());
    QCOMPARE(w->Text4(0)->text(), QStringLiteral("14"));

    close(w);
    w = open();
    QCOMPARE(w->Combo2()->count(), 1);
    QCOMPARE(w->Combo2()->itemText(0), QStringLiteral("İSTANBUL İLİ"));
}

// Names that would break a query glued together from text, or act as wildcards in one; each must
// come back letter for letter.
void TestFormTypeStore::names_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << "O'NEİL'İN FORMU";
    QTest::newRow("quotes") << "\"ÇİFT\" VE 'TEK'";
    QTest::newRow("percent and underscore") << "%_%";
    QTest::newRow("SQL") << "'); DROP TABLE SABIT; --";
    QTest::newRow("Turkish letters") << "ĞÜŞİÖÇ IĞDIR ışık";
    // The longest name that can be stored. Each letter takes two bytes in UTF-8, so the limit
    // counts characters, not bytes.
    QTest::newRow("255 characters") << QString(255, QChar(u'Ş'));
}

void TestFormTypeStore::names() {
    QFETCH(QString, name);
    registerAll({QStringLiteral("001=A")});
    frmPencere* w = open();
    type(w, name);
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    w->Text1(0)->setText(QStringLiteral("5"));
    w->button(QStringLiteral("Command3"))->click();
    close(w);

    w = open();
    QCOMPARE(w->Combo2()->count(), 2);
    QCOMPARE(w->Combo2()->itemText(1), turkishUpper(name));
    // Leaves the name and returns to it, so that the code and the left edge are looked up again
    // with the special characters.
    type(w, QStringLiteral("a"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));
    type(w, name);
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    QCOMPARE(w->Text1(0)->text(), QStringLiteral("5"));
    QVERIFY(db()->hasTable(SabitTable));
    QCOMPARE(rowCount(SabitTable), 1);
}

void TestFormTypeStore::nameTooLongRegistersNothing() {
    registerAll({QStringLiteral("001=A")});
    frmPencere* w = open();
    saveWithLeftEdge(w, QStringLiteral("a"), QStringLiteral("1"));

    // Far over the 255 characters that fit. A code is still offered, since the length matters only
    // when saving.
    type(w, QString(300, QChar(u'x')));
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    w->Text1(0)->setText(QStringLiteral("9"));
    w->button(QStringLiteral("Command1"))->click();
    // The lower button must store no layout when the name cannot be registered, otherwise rows
    // without a name would remain under 002.
    w->button(QStringLiteral("Command3"))->click();
    QCOMPARE(rows(KodTable), (QList<QStringList>{{QStringLiteral("001"), QStringLiteral("A")}}));
    // Its layout is not left behind under "002" for the next new name to inherit.
    QCOMPARE(rowCount(SabitTable), 1);
    type(w, QStringLiteral("YENİ"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    QCOMPARE(w->Text1(0)->text(), QString());

    type(w, QStringLiteral("A"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));
    QCOMPARE(w->Text1(0)->text(), QStringLiteral("1"));
}

void TestFormTypeStore::lastCode_data() {
    QTest::addColumn<int>("registered");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("saved");
    QTest::newRow("the 999th form type") << 998 << "999" << true;
    // The code would need a fourth digit. It is shown to the operator, but neither button may
    // store it.
    QTest::newRow("no 1000th form type") << 999 << "1000" << false;
}

void TestFormTypeStore::lastCode() {
    QFETCH(int, registered);
    QFETCH(QString, code);
    QFETCH(bool, saved);
    Registered all;
    // Codes are padded to three digits, so the list runs from "001=F1" to at most "999=F999".
    for (int k = 1; k <= registered; ++k)
        all << QStringLiteral("%1=F%2").arg(k, 3, 10, QChar(u'0')).arg(k);
    registerAll(all);
    frmPencere* w = open();
    // Gives each layout table one row of its own, so a later save that strayed into another code
    // would change a count or a value.
    type(w, QStringLiteral("F1"));
    w->button(QStringLiteral("Command3"))->click();

    type(w, QStringLiteral("son"));
    QCOMPARE(w->Text2()->text(), code);
    fillLayout(w);
    w->button(QStringLiteral("Command3"))->click();
    w->button(QStringLiteral("Command1"))->click();

    const int added = saved ? 1 : 0;
    QCOMPARE(rowCount(KodTable), registered + added);
    for (const QString& table : {SabitTable, Sabit2Table, Sabit3Table}) {
        QCOMPARE(rowCount(table), 1 + added);
        // Looks at the codes themselves and not just the counts, so a "1000" cut down to "100"
        // would be caught.
        for (const QStringList& row : rows(table))
            QVERIFY2(row.at(0) == QStringLiteral("001") || row.at(0) == code, qPrintable(row.at(0)));
    }
    type(w, QStringLiteral("F1"));
    // F1 was saved with empty boxes. Text here would mean that the full layout of the refused save
    // had landed in its row.
    QCOMPARE(w->Text1(0)->text(), QString());
    QCOMPARE(w->Text3()->text(), QString());
}

void TestFormTypeStore::emptyCodeStoresNothing() {
    frmPencere* w = open();
    // No name has been typed yet, so there is no code to save under, and even a completely filled
    // editor must leave all four tables empty.
    QCOMPARE(w->Text2()->text(), QString());
    fillLayout(w);
    w->button(QStringLiteral("Command3"))->click();
    for (const QString& table : {KodTable, SabitTable, Sabit2Table, Sabit3Table})
        QCOMPARE(rowCount(table), 0);
}

void TestFormTypeStore::readOnlyDatabase() {
    BRELUNDA_RUN_AS_PLAIN_USER();
    registerAll({QStringLiteral("001=A")});
    frmPencere* w = open();
    saveWithLeftEdge(w, QStringLiteral("a"), QStringLiteral("1"));

    // The window stays open across the change, so the saves below run into a file that was
    // writable a moment ago.
    QVERIFY(setWritable(false));
    type(w, QStringLiteral("b"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    w->button(QStringLiteral("Command3"))->click();
    w->button(QStringLiteral("Command1"))->click();
    // Overwriting an existing form type has to fail just like adding one. The visit to b
    // afterwards forces a reload, which must bring back the stored 1.
    saveWithLeftEdge(w, QStringLiteral("a"), QStringLiteral("2"));
    type(w, QStringLiteral("b"));
    type(w, QStringLiteral("a"));
    QCOMPARE(w->Text1(0)->text(), QStringLiteral("1"));
    QCOMPARE(rowCount(KodTable), 1);

    QVERIFY(setWritable(true));
    // The same window, without being reopened, must be able to save again once the file is
    // writable.
    type(w, QStringLiteral("b"));
    w->button(QStringLiteral("Command3"))->click();
    QCOMPARE(rowCount(KodTable), 2);
    QCOMPARE(rowCount(SabitTable), 2);
}

// Lets the two enums travel through the test data table. The declarations must stand at global
// scope and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(brelunda::DbErrorCode)

void TestFormTypeStore::failedSaveTellsTheOperator_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<DbErrorCode>("cause");
    // A null-terminated name is what addRow() needs for its "%s", hence the plain const char
    // pointer.
    const struct {
        const char* name;
        Fault fault;
        DbErrorCode cause;
    } faults[] = {{"locked by another program", Fault::Locked, DbErrorCode::Busy},
                  {"locked for reading too", Fault::LockedForReading, DbErrorCode::Busy},
                  {"read-only", Fault::ReadOnly, DbErrorCode::WriteRefused},
                  {"full", Fault::Full, DbErrorCode::DiskFull},
                  {"damaged", Fault::Damaged, DbErrorCode::Damaged}};
    // Five faults times two buttons make ten rows. The upper button is included in the damage
    // case, although the damaged table is one it does not store into.
    for (const auto& f : faults) {
        QTest::addRow("%s, lower Kaydet", f.name) << f.fault << "Command3" << f.cause;
        QTest::addRow("%s, upper Kaydet", f.name) << f.fault << "Command1" << f.cause;
    }
}

// A "Kaydet" that the database refuses says so once, with the cause, and stores nothing; once the
// fault is gone the same click saves, and says nothing.
void TestFormTypeStore::failedSaveTellsTheOperator() {
    QFETCH(Fault, fault);
    QFETCH(QString, button);
    QFETCH(DbErrorCode, cause);
    // Of the five faults only this one depends on file permissions, so the others run as whichever
    // user started the program.
    if (fault == Fault::ReadOnly)
        BRELUNDA_RUN_AS_PLAIN_USER();
    registerAll({QStringLiteral("001=A")});
    frmPencere* w = open();
    saveWithLeftEdge(w, QStringLiteral("a"), QStringLiteral("1"));
    {
        const FaultInPlace inPlace(fault);
        QVERIFY(inPlace.inPlace());
        // Taken after the fault is in place, because the damage itself changes the file.
        const QByteArray before = fileBytes();
        type(w, QStringLiteral("b"));
        w->Text1(0)->setText(QStringLiteral("5"));
        w->button(button)->click();
        // Comparing the whole list checks the wording, the cause and that there was exactly one
        // message.
        QCOMPARE(m_dialogs->messages,
                 QStringList{QStringLiteral("Form çeşidi kaydedilemedi: %1").arg(causeText(cause))});
        QVERIFY(fileBytes() == before);
    }
    // The end of the scope does not repair a damaged page, so there is no working database to go
    // on with.
    if (fault == Fault::Damaged)
        return;

    // The box still shows "b" from the refused save; without a different text in between, typing
    // it again would load nothing.
    type(w, QString());
    type(w, QStringLiteral("b"));
    w->Text1(0)->setText(QStringLiteral("7"));
    w->button(button)->click();
    // Still the one message from before: the successful save adds none.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(rows(KodTable), (QList<QStringList>{{QStringLiteral("001"), QStringLiteral("A")},
                                                 {QStringLiteral("002"), QStringLiteral("B")}}));
    // The upper button registers the name without a layout, so for it the table has no row under
    // 002.
    QCOMPARE(stored(SabitTable, QStringLiteral("002"), SabitPos::TextFieldLeft1),
             button == QStringLiteral("Command3") ? QStringLiteral("7") : QStringLiteral("<no row>"));
    type(w, QStringLiteral("a"));
    QCOMPARE(w->Text1(0)->text(), QStringLiteral("1"));
}

void TestFormTypeStore::madeReadOnlyWhileConnected() {
    frmPencere* w = open();
    saveWithLeftEdge(w, QStringLiteral("a"), QStringLiteral("1"));

    // Only the immutable attribute stops writes through the connection already open.
    if (!setWritable(false))
        QSKIP("The database file cannot be made read-only here");
    w->Text1(0)->setText(QStringLiteral("2"));
    w->button(QStringLiteral("Command3"))->click();
    // Changes the name while the file is still read-only, so that returning to "a" below is a
    // reload that discards the 2 left in the box.
    type(w, QStringLiteral("b"));

    QVERIFY(setWritable(true));
    type(w, QStringLiteral("a"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("001"));
    QCOMPARE(w->Text1(0)->text(), QStringLiteral("1"));
    QCOMPARE(rowCount(KodTable), 1);
    QCOMPARE(rowCount(SabitTable), 1);
}

void TestFormTypeStore::databaseDeletedWhileOpen() {
    registerAll({QStringLiteral("001=A"), QStringLiteral("002=B")});
    frmPencere* w = open();
    saveWithLeftEdge(w, QStringLiteral("b"), QStringLiteral("4"));
    type(w, QStringLiteral("a"));

    // On POSIX systems a removed file stays readable through connections that are already open, so
    // loading goes on working from the old content.
    QVERIFY(QFile::remove(databasePath()));
    type(w, QStringLiteral("b"));
    QCOMPARE(w->Text2()->text(), QStringLiteral("002"));
    QCOMPARE(w->Text1(0)->text(), QStringLiteral("4"));
    // Neither button may create a new file in place of the deleted one; the last check of the case
    // confirms it.
    w->button(QStringLiteral("Command3"))->click();
    w->button(QStringLiteral("Command1"))->click();
    type(w, QStringLiteral("c"));
    // The highest code is still 002, so the refused saves have changed nothing in the connection's
    // view either.
    QCOMPARE(w->Text2()->text(), QStringLiteral("003"));
    QVERIFY(!QFile::exists(databasePath()));
}

// A "brelunda.mdb" of no bytes is no database: Step 1 neither upgrades it nor saves into it.
void TestFormTypeStore::emptyFileIsLeftEmpty() {
    QFile::remove(databasePath());
    // Opening for writing creates the file with no bytes in it, after the delivered copy has been
    // removed.
    QFile empty(databasePath());
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    frmPencere* w = open();
    QCOMPARE(w->Combo2()->count(), 0);
    saveWithLeftEdge(w, QStringLiteral("a"), QStringLiteral("1"));
    w->button(QStringLiteral("Command1"))->click();
    close(w);
    // A size of 0 shows that no page was written, and the missing journal that no write was left
    // half done.
    QCOMPARE(QFileInfo(databasePath()).size(), 0);
    QVERIFY(!QFile::exists(databasePath() + QStringLiteral("-journal")));
}

void TestFormTypeStore::saveWithoutADatabaseTellsTheOperator_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("button");
    QTest::addColumn<DbErrorCode>("cause");
    // Three states of the file times two buttons make six rows. Only the absent file counts as
    // FileMissing; one that exists but holds no database is OpenFailed.
    const struct {
        const char* name;
        QByteArray content;
        bool present;
        DbErrorCode cause;
    } files[] = {{"no file", {}, false, DbErrorCode::FileMissing},
                 {"empty file", {}, true, DbErrorCode::OpenFailed},
                 {"no database", QByteArray(4096, 'x'), true, DbErrorCode::OpenFailed}};
    for (const auto& f : files) {
        QTest::addRow("%s, lower Kaydet", f.name) << f.content << f.present << "Command3" << f.cause;
        QTest::addRow("%s, upper Kaydet", f.name) << f.content << f.present << "Command1" << f.cause;
    }
}

// Without a database to save into, a "Kaydet" stores nothing and says so once, with the cause.
void TestFormTypeStore::saveWithoutADatabaseTellsTheOperator() {
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(QString, button);
    QFETCH(DbErrorCode, cause);
    QFile::remove(databasePath());
    // The file object ends with the block, which flushes and closes it before the window looks for
    // a database.
    if (present) {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The window has to open and accept typing even without a database; the complaint comes with
    // the click and not earlier.
    frmPencere* w = open();
    type(w, QStringLiteral("a"));
    w->Text1(0)->setText(QStringLiteral("1"));
    w->button(button)->click();
    QCOMPARE(m_dialogs->messages,
             QStringList{QStringLiteral("Form çeşidi kaydedilemedi: %1").arg(causeText(cause))});
    close(w);
    // A refused save must neither create the missing file nor touch one that was there.
    QCOMPARE(QFile::exists(databasePath()), present);
    if (present)
        QVERIFY(fileBytes() == content);
}

// Starts a full QApplication, which the widgets need.
QTEST_MAIN(TestFormTypeStore)
#include "test_formtypestore.moc"
