// Hostile workbooks and real faults through the real Step 2 run and the real preview. Every run
// is a child process of this executable that shows Step 2, picks the workbook in the dialog and
// presses "Yazdır", as the operator does after Step 1's "İleri": a hang, a crash or a kill then
// ends only the child, and a run can be made as an unprivileged user.
#include "BiffBuilder.h"
#include "CompoundBomb.h"
#include "Database.h"
#include "Dialogs.h"
#include "PreCevap.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "SheetViewer.h"
#include "Step2Fixture.h"
#include "TableLayouts.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere2.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brelunda;

namespace {

// As first argument this makes the executable act as the child.
const char* const RunFlag = "--step2-run";
const QString Code = QStringLiteral("001");
// The columns in the order of the mapping that makeDatabase() saves.
const QStringList Header{"TC Kimlik No", "Öğrenci No", "Adı", "Soyadı"};
// The three sizes differ, so a count of students tells which list AnaKod holds.
constexpr int OldList = 25;
constexpr int ChosenList = 300;
constexpr int BigList = 10000;
constexpr uid_t Nobody = 65534;
constexpr int ChildTimeoutMs = 120000;
// Room left on the full disk: the rebuild's first pages fit, the new list does not.
constexpr qint64 RoomLeft = 16 * 1024;
// The 1 MiB bomb made the reader hold about 1 GiB; a whole run of 10,000 students peaks near 40 MiB.
constexpr rlim_t ChildDataLimit = rlim_t(256) << 20;

// A test row varies one of the two: a hostile book runs without a fault, and a fault runs with the
// plain class list.
enum class Book { ClassList, Bomb, Fifo, ZeroLink, Truncated, Password };
enum class Fault { None, ReadOnly, FullDisk, FileSizeLimit, Locked };

// The child: Step 2 after Step 1 handed over Ad and Soyad as text fields and TC and Numara after
// them. Writes one line: the messages at the pick and after "Yazdır", and the preview's sheets.
int runStep2(const QString& workbook) {
    WindowHost& host = WindowHost::instance();
    host.registerWindow(WindowNames::Step2, [] { return std::make_unique<frmPencere2>(); });
    host.registerWindow(WindowNames::Preview, [] { return std::make_unique<PreCevap>(); });
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The reference is taken before ownership moves to the dialog service, and it is good as long
    // as that service stays installed.
    ScriptedDialogs& dialogs = *scripted;
    dialogs.files << workbook;
    setDialogService(std::move(scripted));
    RunState& state = runState();
    // Table rows count from 1. With TextFieldCount at 2, Ad and Soyad are the text fields, and TC
    // and Numara lie behind them.
    const QStringList handedOver{"Ad", "Soyad", "TC", "Numara"};
    for (int i = 0; i < handedOver.size(); ++i)
        state.FieldTable[i + 1][0] = Cell(handedOver[i]);
    state.TextFieldCount = 2;
    state.CurrentFormTypeCode = Code;

    host.show(WindowNames::Step2);
    // The pick happens inside show(). Its messages are copied and cleared here, so that those
    // collected later belong to the button alone.
    const QStringList atPick = dialogs.messages;
    dialogs.messages.clear();
    auto* step2 = host.objectAs<frmPencere2>(WindowNames::Step2);
    QTest::mouseClick(step2->form()->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    auto* preview = host.objectAs<PreCevap>(WindowNames::Preview);
    const bool shown = preview->isLoaded();
    const QJsonObject told{{"pick", QJsonArray::fromStringList(atPick)},
                           {"run", QJsonArray::fromStringList(dialogs.messages)},
                           {"preview", shown},
                           {"sheets", shown ? preview->CRViewer1()->pageCount() : 0}};
    // The newline in front puts the report on a line of its own even after unfinished output, as
    // the parent reads just the last line.
    std::printf("\n%s\n", QJsonDocument(told).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    // The windows go while the QApplication still exists. A crash here comes after the report but
    // still shows in the exit status.
    host.reset();
    return 0;
}

// What the parent learned from one child. The defaults describe a run that did not end, and
// step2Run() returns them on a timeout.
struct Told {
    bool ended = false; // the child ran to its end by itself
    QStringList atPick;
    QStringList afterRun;
    bool preview = false;
    int sheets = 0;
};

// Zero means no limit, so a default setup starts an ordinary child.
struct ChildSetup {
    bool unprivileged = false;
    rlim_t fileSizeLimit = 0;
    rlim_t dataLimit = 0;
};

void startStep2(QProcess& child, const QString& workbook, const ChildSetup& setup) {
    // Errors go straight to the test's own output, while standard output is kept for the report.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The modifier runs in the child between fork and exec. Limits, user and ignored signals set
    // there survive the exec and leave the test process as it is.
    child.setChildProcessModifier([setup] {
        if (setup.fileSizeLimit) {
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // By default this signal ends the process. Ignored, it lets the write beyond the limit
            // fail with an error that the run can report.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        if (setup.dataLimit) {
            const rlimit limit{setup.dataLimit, setup.dataLimit};
            setrlimit(RLIMIT_DATA, &limit);
        }
        // The user id goes last, since without root the process could no longer change its groups.
        // If a step fails the child exits with 127, so it never runs on with more rights than the
        // test wants.
        if (setup.unprivileged && (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 ||
                                   setresuid(Nobody, Nobody, Nobody) != 0))
            _exit(127);
    });
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(RunFlag), workbook});
}

Told toldBy(QProcess& child) {
    Told told;
    // Needs a finished child. A normal exit with code 0 is not enough: without a readable report
    // the run still counts as not ended, two lines further down.
    told.ended = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    // split() gives at least one entry even for empty output, so constLast() has something to
    // return.
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject out = QJsonDocument::fromJson(lines.constLast()).object();
    told.ended = told.ended && !out.isEmpty();
    for (const QJsonValue& m : out.value(QStringLiteral("pick")).toArray())
        told.atPick << m.toString();
    for (const QJsonValue& m : out.value(QStringLiteral("run")).toArray())
        told.afterRun << m.toString();
    told.preview = out.value(QStringLiteral("preview")).toBool();
    told.sheets = out.value(QStringLiteral("sheets")).toInt();
    return told;
}

Told step2Run(const QString& workbook, const ChildSetup& setup = {}) {
    QProcess child;
    startStep2(child, workbook, setup);
    if (!child.waitForFinished(ChildTimeoutMs)) {
        // The second wait collects the killed child before QProcess is destroyed.
        child.kill();
        child.waitForFinished();
        return {};
    }
    return toldBy(child);
}

BiffBuilder classList(int students) {
    BiffBuilder book;
    for (int c = 0; c < Header.size(); ++c)
        book.text(0, c, Header[c]);
    // Row 0 is the header, so student i is in row i: student 1 has TC 10000000001 and number 1001.
    // The TC exceeds a 32-bit int but is exact as a double.
    for (int i = 1; i <= students; ++i) {
        book.number(i, 0, 10000000000.0 + i);
        book.number(i, 1, 1000 + i);
        book.text(i, 2, QStringLiteral("Öğrenci %1").arg(i));
        book.text(i, 3, QStringLiteral("SOYAD %1").arg(i));
    }
    return book;
}

} // namespace

Q_DECLARE_METATYPE(Book)
Q_DECLARE_METATYPE(Fault)

class TestStep2Faults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void killedImport_data();
    void killedImport();

private:
    // A fresh brelunda.mdb in the program folder, at `folder` (through a link) when given.
    void makeDatabase(const QString& folder = {});
    QString bookPath(const QString& name) const { return m_books.filePath(name); }
    QString writeBook(const QString& name, const QByteArray& bytes) const;
    QString hostileBook(Book book) const;
    bool mountSmallDisk();
    void fillDisk();
    int studentCount() const;
    QString integrity() const;
    // Runs the big import to its end and returns how long brelunda.mdb was being changed (ms).
    qint64 storeSpan();

    QString m_dbPath;
    QString m_journal;
    QTemporaryDir m_books;
    std::unique_ptr<QTemporaryDir> m_diskDir;
    bool m_mounted = false;
    // Path of a database holding the list of 25, made by the first killedImport row to run and
    // copied by each row.
    QString m_oldList;
    // Length of the big import's writing phase; negative until it is measured.
    qint64 m_storeSpanMs = -1;
};

void TestStep2Faults::initTestCase() {
    QVERIFY(m_books.isValid());
    // The unprivileged child reads the workbooks too.
    QVERIFY(QFile::setPermissions(m_books.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    // The child is this same executable, so its program folder is also the test's.
    m_dbPath = QDir(QCoreApplication::applicationDirPath()).filePath(DatabaseFileName);
    // SQLite keeps its rollback journal beside the database under this name. While the file
    // exists, a change is under way or was cut short.
    m_journal = m_dbPath + QStringLiteral("-journal");
    QVERIFY(classList(OldList).save(bookPath(QStringLiteral("eski.xls"))));
    QVERIFY(classList(ChosenList).save(bookPath(QStringLiteral("secilen.xls"))));
    QVERIFY(classList(BigList).save(bookPath(QStringLiteral("buyuk.xls"))));
}

void TestStep2Faults::init() {
    QFile::remove(m_dbPath);
    // A journal left by a killed child could be played back into the next database at this path,
    // so it goes too.
    QFile::remove(m_journal);
}

void TestStep2Faults::cleanup() {
    QFile::remove(m_dbPath);
    QFile::remove(m_journal);
    // The unmount comes before m_diskDir is deleted, as that folder is the mount point. MNT_DETACH
    // lets it succeed even while a file there is still in use.
    if (m_mounted)
        QCOMPARE(umount2(m_diskDir->path().toLocal8Bit().constData(), MNT_DETACH), 0);
    m_mounted = false;
    m_diskDir.reset();
}

void TestStep2Faults::makeDatabase(const QString& folder) {
    const QString path = folder.isEmpty() ? m_dbPath : QDir(folder).filePath(DatabaseFileName);
    auto db = makeFormTypeDatabase(path);
    // The last list is the saved column mapping, in the order of Header.
    writeSabitRow(*db, Code, {{"Ad", "2", "3"}, {"Soyad", "8", "3"}}, {}, {"TC", "Numara", "Ad", "Soyad"});
    if (!folder.isEmpty())
        QVERIFY(QFile::link(path, m_dbPath));
}

QString TestStep2Faults::writeBook(const QString& name, const QByteArray& bytes) const {
    QFile file(bookPath(name));
    // A write that falls short also gives the empty path, which the caller takes as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

QString TestStep2Faults::hostileBook(Book book) const {
    switch (book) {
    case Book::ClassList:
        return bookPath(QStringLiteral("secilen.xls"));
    case Book::Bomb:
        return writeBook(QStringLiteral("bomba.xls"), compoundBomb(1 << 20));
    case Book::Fifo: {
        // Opening a FIFO to read normally waits for a writer, and none ever comes, so a reader
        // that simply opens it would hang until the timeout.
        const QString path = bookPath(QStringLiteral("boru.xls"));
        return mkfifo(QFile::encodeName(path).constData(), 0644) == 0 ? path : QString();
    }
    case Book::ZeroLink: {
        // The device delivers bytes without end, so reading until the end of the file would never
        // finish.
        const QString path = bookPath(QStringLiteral("sifir.xls"));
        return QFile::link(QStringLiteral("/dev/zero"), path) ? path : QString();
    }
    case Book::Truncated: {
        // The beginning stays intact, so the expected message is that the file is damaged, not
        // that it is no workbook.
        const QByteArray whole = classList(OldList).file();
        return writeBook(QStringLiteral("yarim.xls"), whole.left(whole.size() / 2));
    }
    case Book::Password: {
        BiffBuilder locked = classList(OldList);
        // The cells themselves are not encrypted. The record alone must be enough for the run to
        // say that the file has a password.
        locked.globalsRecord(0x002F, QByteArray(54, '\x01'));
        return writeBook(QStringLiteral("parolali.xls"), locked.file());
    }
    }
    return {};
}

bool TestStep2Faults::mountSmallDisk() {
    m_diskDir = std::make_unique<QTemporaryDir>();
    // Mounting needs rights that the test may not have. On false the caller sets a file-size limit
    // instead.
    m_mounted = mount("tmpfs", m_diskDir->path().toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=1m,mode=0755") == 0;
    return m_mounted;
}

// Fills the small disk but for a little room.
void TestStep2Faults::fillDisk() {
    QFile filler(QDir(m_diskDir->path()).filePath(QStringLiteral("dolgu")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // write() may only fill QFile's buffer, so flush() is what meets the full disk. The loop ends
    // at the first of the two that fails.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // Cutting off 16 KiB frees four of the 4096-byte blocks.
    QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - RoomLeft)));
}

int TestStep2Faults::studentCount() const {
    return Database::open(m_dbPath)->openSnapshot(AnaKodTable)->recordCount();
}

QString TestStep2Faults::integrity() const {
    // Opened anew, so the check sees the file as the child left it, after SQLite has rolled back
    // an unfinished change.
    auto db = Database::open(m_dbPath);
    sqlite3_stmt* check = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db->handle(), "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
    // Finalizing a null statement does nothing, so this also holds when the prepare failed.
    sqlite3_finalize(check);
    return result;
}

void TestStep2Faults::hostileWorkbooks_data() {
    QTest::addColumn<Book>("book");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("atPick"); // %1 is the workbook; empty: nothing is said
    QTest::addColumn<QString>("afterRun");
    QTest::addColumn<int>("studentsAfter");

    const QString unreadable = QStringLiteral("%1 isimli dosya okunamadı: %2");
    const QString noSheets = QStringLiteral(". Hiçbir cevap kağıdı hazırlanmadı.");
    auto readFault = [&](const char* row, Book book, const char* cause) {
        // The first place is filled with "%1" itself, so the message keeps a slot for the path,
        // which is not known until the test runs.
        const QString told = unreadable.arg(QStringLiteral("%1"), QString::fromUtf8(cause));
        // A workbook that cannot be read leaves no students. A list that cannot be stored, as in
        // the rows further down, leaves the old 25.
        QTest::newRow(row) << book << Fault::None << told << told + noSheets << 0;
    };
    readFault("bomb", Book::Bomb, "dosya bozuk");
    readFault("FIFO", Book::Fifo, "dosya bir Excel çalışma kitabı değil");
    readFault("symlink to /dev/zero", Book::ZeroLink, "dosya bir Excel çalışma kitabı değil");
    readFault("truncated", Book::Truncated, "dosya bozuk");
    readFault("FILEPASS", Book::Password, "dosya parola ile korunuyor");

    const QString unstored = QStringLiteral("%1 isimli dosyadaki öğrenci listesi kaydedilemedi: ");
    auto storeFault = [&](const char* row, Fault fault, const char* cause) {
        // The workbook itself is good, so nothing is said at the pick.
        QTest::newRow(row) << Book::ClassList << fault << QString()
                           << unstored + QString::fromUtf8(cause) + noSheets << OldList;
    };
    storeFault("read-only database", Fault::ReadOnly, "veritabanı yazmaya izin vermiyor");
    storeFault("full file system", Fault::FullDisk, "diskte yer kalmadı");
    storeFault("file-size limit, as a disk quota sets", Fault::FileSizeLimit, "diskte yer kalmadı");
    storeFault("database locked by another program", Fault::Locked,
               "veritabanı başka bir program tarafından kullanılıyor");
}

// Every row first runs a good list of 25, so a stale list would show; the second run is told
// why no sheets are ready, leaves AnaKod with none or the old list whole, and shows no preview.
void TestStep2Faults::hostileWorkbooks() {
    QFETCH(Book, book);
    QFETCH(Fault, fault);
    QFETCH(QString, atPick);
    QFETCH(QString, afterRun);
    QFETCH(int, studentsAfter);

    ChildSetup setup;
    // The disk is mounted for this one fault, and before makeDatabase(), because the database has
    // to lie on it.
    const bool smallDisk = fault == Fault::FullDisk && mountSmallDisk();
    makeDatabase(smallDisk ? m_diskDir->path() : QString());
    const Told good = step2Run(bookPath(QStringLiteral("eski.xls")));
    QVERIFY(good.ended);
    QCOMPARE(good.afterRun, QStringList());
    QCOMPARE(good.sheets, OldList);
    QCOMPARE(studentCount(), OldList);

    const QString path = hostileBook(book);
    QVERIFY(!path.isEmpty());
    std::shared_ptr<Database> holder;
    switch (fault) {
    case Fault::None:
        break;
    case Fault::ReadOnly:
        // Root ignores file modes, so root makes the run as nobody.
        QVERIFY(QFile::setPermissions(m_dbPath, QFile::ReadOwner | QFile::ReadOther));
        setup.unprivileged = geteuid() == 0;
        break;
    case Fault::FullDisk:
    case Fault::FileSizeLimit:
        // The disk is filled only now, as the good run needed its room. The size limit lies a
        // little above the larger of the database and the workbook, so what is there still fits
        // but the 300 new students do not.
        if (smallDisk)
            fillDisk();
        else
            // The limit holds for every file the run writes, the reader's copy of the workbook too.
            setup.fileSizeLimit =
                rlim_t(qMax(QFileInfo(m_dbPath).size(), QFileInfo(path).size()) + RoomLeft + 123);
        break;
    case Fault::Locked:
        holder = Database::open(m_dbPath);
        // The transaction belongs to a connection in this process, so to the child it is another
        // program holding the database.
        holder->beginTransaction();
        break;
    }
    if (book == Book::Bomb)
        setup.dataLimit = ChildDataLimit;
#if defined(__SANITIZE_ADDRESS__)
    setup.dataLimit = 0; // the sanitizer's shadow memory counts as data
#endif
    const Told told = step2Run(path, setup);
    if (holder)
        holder->rollback();
    // Released before studentCount() and integrity() open the file again.
    holder.reset();
    QVERIFY2(told.ended, "the run did not end by itself");
    // Here the real path goes into the slot left in the expected text.
    QCOMPARE(told.atPick, atPick.isEmpty() ? QStringList() : QStringList{atPick.arg(path)});
    QCOMPARE(told.afterRun, QStringList{afterRun.arg(path)});
    QVERIFY(!told.preview);
    QCOMPARE(told.sheets, 0);
    QCOMPARE(studentCount(), studentsAfter);
    QCOMPARE(integrity(), QStringLiteral("ok"));
}

qint64 TestStep2Faults::storeSpan() {
    QProcess child;
    startStep2(child, bookPath(QStringLiteral("buyuk.xls")), {});
    QElapsedTimer clock;
    clock.start();
    qint64 first = -1;
    qint64 last = -1;
    // A wait of 0 ms returns at once but lets QProcess notice that the child has ended.
    while (!child.waitForFinished(0) && clock.elapsed() < ChildTimeoutMs) {
        if (QFile::exists(m_journal)) {
            // Updated at each sighting, so at the end it marks the last time the journal was
            // there.
            last = clock.elapsed();
            if (first < 0)
                first = last;
        }
        QThread::usleep(200);
    }
    const Told told = toldBy(child);
    // A run that failed, made the wrong number of sheets or never showed a journal gives -1, so no
    // kill is timed by a false span.
    if (!told.ended || told.sheets != BigList || first < 0)
        return -1;
    return last - first;
}

void TestStep2Faults::killedImport_data() {
    QTest::addColumn<double>("moment"); // share of the store's span before the kill; < 0: none
    QTest::newRow("not killed") << -1.0;
    QTest::newRow("as the file starts to change") << 0.0;
    QTest::newRow("a quarter into the store") << 0.25;
    QTest::newRow("half-way") << 0.5;
    QTest::newRow("three quarters into the store") << 0.75;
}

// A 10,000-student run killed at several moments after a run of 25: the file stays whole and
// holds either list whole, never a part of one and never none.
void TestStep2Faults::killedImport() {
    QFETCH(double, moment);
    if (m_oldList.isEmpty()) {
        makeDatabase();
        QCOMPARE(step2Run(bookPath(QStringLiteral("eski.xls"))).sheets, OldList);
        m_oldList = bookPath(QStringLiteral("eski.mdb"));
        QVERIFY(QFile::copy(m_dbPath, m_oldList));
        // QFile::copy() does not overwrite, so the target must be gone before the copy below.
        QFile::remove(m_dbPath);
    }
    QVERIFY(QFile::copy(m_oldList, m_dbPath));
    // The "not killed" row measures the span for the others. A row run by itself measures it
    // first.
    if (moment < 0 || m_storeSpanMs < 0) {
        m_storeSpanMs = storeSpan();
        QVERIFY2(m_storeSpanMs >= 0, "the big import did not run to its end");
        QCOMPARE(studentCount(), BigList);
        QCOMPARE(integrity(), QStringLiteral("ok"));
        if (moment < 0)
            return;
        // The measuring run stored 10,000 students, so the list of 25 is put back before the run
        // to be killed.
        QVERIFY(QFile::remove(m_dbPath));
        QVERIFY(QFile::copy(m_oldList, m_dbPath));
    }

    QProcess child;
    startStep2(child, bookPath(QStringLiteral("buyuk.xls")), {});
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(m_journal) && !child.waitForFinished(0) && clock.elapsed() < ChildTimeoutMs)
        QThread::usleep(200);
    QVERIFY2(QFile::exists(m_journal), "the run never changed the file");
    // Counted from the moment the journal was seen: with a span of 400 ms, 0.25 means a kill 100
    // ms later.
    const qint64 killAt = clock.elapsed() + qint64(moment * double(m_storeSpanMs));
    while (clock.elapsed() < killAt)
        QThread::usleep(200);
    child.kill();
    QVERIFY(child.waitForFinished());
    // Looked at before integrity() opens the database, as opening it can play the journal back and
    // remove it. A missing file has size 0.
    const bool inTheMiddle = QFileInfo(m_journal).size() > 0;

    QCOMPARE(integrity(), QStringLiteral("ok"));
    const int students = studentCount();
    // The kill may come just after the commit, so the new list is right too if it is complete.
    QVERIFY2(students == OldList || students == BigList, qPrintable(QString::number(students)));
    // A journal with content means that the change was not committed, so the old list has to come
    // back.
    if (inTheMiddle)
        QCOMPARE(students, OldList);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Decided before QTest sees the arguments, which would not know the flag. The child needs the
    // QApplication as well, since it shows real windows.
    if (argc == 3 && qstrcmp(argv[1], RunFlag) == 0)
        return runStep2(QString::fromLocal8Bit(argv[2]));
    TestStep2Faults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_step2_faults.moc"
